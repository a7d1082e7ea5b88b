/*
 * Checks how PresetLookAndFeel colours, fonts, places and paints the preset combo box and its
 * popup items, mostly by drawing into offscreen ARGB images and reading pixels back. drawItem
 * renders one popup item into a transparent image, and anyInk and strongestTextPixel then probe
 * regions of that image. Because each image starts fully clear, any nonzero alpha must have been
 * painted by the look. The layout tests check the highlight, tick column, text start, sub-menu
 * arrow and separator row as pixel regions whose bounds come from the item size.
 */
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "PresetLookAndFeel.h"

using quellwyn::license::PresetLookAndFeel;

namespace
{
    // Every item is drawn at 400 by 40, and the tick column, the arrow end and separator row 20
    // used below are all worked out from these sizes.
    constexpr int itemWidth = 400, itemHeight = 40;

    // The last Image argument clears the new image to transparent. The shortcut text, icon and
    // text colour are passed empty or null, so only the look's own defaults take part in the
    // drawing.
    juce::Image drawItem (PresetLookAndFeel& look, bool separator, bool active, bool highlighted,
                          bool ticked, bool subMenu, const juce::String& text = "Preset")
    {
        juce::Image image (juce::Image::ARGB, itemWidth, itemHeight, true);
        juce::Graphics g (image);
        look.drawPopupMenuItem (g, { 0, 0, itemWidth, itemHeight }, separator, active, highlighted,
                                ticked, subMenu, text, {}, nullptr, nullptr);
        return image;
    }

    // True when any pixel of the area is not fully transparent.
    bool anyInk (const juce::Image& image, juce::Rectangle<int> area)
    {
        // Scans row by row and returns at the first pixel with any alpha, so an empty area gives
        // false.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return true;

        return false;
    }

    // The most opaque pixel of the text region (the middle of the item).
    juce::Colour strongestTextPixel (const juce::Image& image)
    {
        // Starts fully transparent, so the first pixel with any alpha replaces it. Only strictly
        // greater alpha wins, so on a tie the first pixel found is kept.
        juce::Colour best (0x00000000);

        // The window is x 25 to 149 and y 5 to 34: past the tick column and clear of the item's
        // edge rows.
        for (int y = 5; y < itemHeight - 5; ++y)
            for (int x = 25; x < 150; ++x)
                if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                    best = image.getPixelAt (x, y);

        return best;
    }
}

TEST (PresetLookAndFeel, ColoursAndTheTransparentBox)
{
    PresetLookAndFeel look;

    EXPECT_EQ (look.findColour (juce::ComboBox::outlineColourId).getARGB(), 0x00000000u);
    EXPECT_EQ (look.findColour (juce::ComboBox::backgroundColourId).getARGB(), 0x00000000u);
    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff3e4042u);
    EXPECT_EQ (look.cornerSize, 0.0f);

    juce::Image image (juce::Image::ARGB, 50, 30, true);
    {
        juce::Graphics g (image);
        // The fill is checked at both corners and at the centre, so any inset or rounded corner
        // would leave a corner pixel transparent and fail.
        look.drawPopupMenuBackground (g, 50, 30);
    }

    for (auto [x, y] : { std::pair { 0, 0 }, { 49, 29 }, { 25, 15 } })
        EXPECT_EQ (image.getPixelAt (x, y).getARGB(), 0xff253333u);
}

TEST (PresetLookAndFeel, EmbeddedFontForTheBoxAndItsItems)
{
    PresetLookAndFeel look;
    juce::ComboBox box;

    const auto embedded = PresetLookAndFeel::getEmbeddedFont();
    EXPECT_TRUE (embedded.getTypefaceName().startsWith ("Manrope")) << embedded.getTypefaceName();
    EXPECT_FLOAT_EQ (embedded.getHeight(), 14.0f);

    const auto boxFont = look.getComboBoxFont (box);
    EXPECT_EQ (boxFont.getTypefaceName(), embedded.getTypefaceName());
    // The embedded font itself is 14 high, but the box asks for the same typeface at 35, so the
    // box text is scaled up from the embedded font.
    EXPECT_FLOAT_EQ (boxFont.getHeight(), 35.0f);
}

TEST (PresetLookAndFeel, PopupOptionsAimRightOfTheBoxText)
{
    PresetLookAndFeel look;
    juce::Component parent;
    parent.setBounds (100, 200, 600, 300);

    juce::ComboBox box;
    parent.addAndMakeVisible (box);
    box.setBounds (10, 20, 370, 110);

    juce::Label label;
    box.addAndMakeVisible (label);
    label.setBounds (5, 6, 300, 90);

    // The label's screen bounds are read before the options are built. The expected target is that
    // area moved 50 pixels right and 500 wide, keeping its y and height.
    const auto labelArea = label.getScreenBounds();
    const auto options = look.getOptionsForComboBoxPopupMenu (box, label);

    // The minimum width of 800 is wider than the 370-pixel box, so the popup can extend past the
    // box.
    EXPECT_EQ (options.getMinimumWidth(), 800);
    EXPECT_EQ (options.getTargetScreenArea(),
               juce::Rectangle<int> (labelArea.getX() + 50, labelArea.getY(), 500, labelArea.getHeight()));
    EXPECT_EQ (options.getTargetComponent(), nullptr);
    EXPECT_EQ (options.getMaximumNumColumns(), 0);
    EXPECT_EQ (options.getStandardItemHeight(), 0);
}

TEST (PresetLookAndFeel, ItemDrawing)
{
    PresetLookAndFeel look;
    const auto highlightFill = juce::Colour (0xff576169);

    // Highlight only for an active item; texts white whether active or not.
    struct Case { bool active, highlighted, filled; };
    // Of the four active and highlighted combinations, only active plus highlighted gets the fill.
    for (const auto& c : { Case { true, true, true }, Case { true, false, false },
                           Case { false, true, false }, Case { false, false, false } })
    {
        const auto image = drawItem (look, false, c.active, c.highlighted, false, false);

        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "the item's outer pixel row stays clear";
        // Pixels (1,1) and (398,38) lie just inside the one-pixel clear border. They equal the
        // highlight colour exactly only when the item is filled.
        EXPECT_EQ (image.getPixelAt (1, 1) == highlightFill, c.filled);
        EXPECT_EQ (image.getPixelAt (itemWidth - 2, itemHeight - 2) == highlightFill, c.filled);

        if (! c.filled)
        {
            // Text is probed only on unfilled items, because on a filled item the strongest pixel
            // could be the opaque fill rather than the glyphs.
            const auto text = strongestTextPixel (image);
            EXPECT_EQ (text.getARGB(), 0xffffffffu) << "active " << c.active;
        }
    }

    // Tick in the 15-pixel column after the 5-pixel inset, only when ticked.
    const juce::Rectangle<int> tickColumn (6, 1, 15, itemHeight - 2);
    // Empty text means only the tick can put ink into the column, which spans x 6 to 20.
    EXPECT_TRUE (anyInk (drawItem (look, false, true, false, true, false, ""), tickColumn));
    EXPECT_FALSE (anyInk (drawItem (look, false, true, false, false, false, ""), tickColumn));

    // The text starts after that column, ticked or not.
    EXPECT_FALSE (anyInk (drawItem (look, false, true, false, false, false, "WWWW"), { 0, 0, 21, itemHeight }));
    // The 5-pixel inset, one border pixel and the 15-pixel tick column add up to 21, so ink from
    // "WWWW" first appears at x 21 or later.
    EXPECT_TRUE (anyInk (drawItem (look, false, true, false, false, false, "WWWW"), { 21, 0, 30, itemHeight }));

    // Sub-menu arrow at the right end.
    const juce::Rectangle<int> arrowEnd (itemWidth - 30, 0, 30, itemHeight);
    // Empty text again, so any ink within the last 30 pixels comes from the arrow.
    EXPECT_TRUE (anyInk (drawItem (look, false, true, false, false, true, ""), arrowEnd));
    EXPECT_FALSE (anyInk (drawItem (look, false, true, false, false, false, ""), arrowEnd));

    // A separator is one faint row across the middle, 5 pixels in from each side.
    const auto separator = drawItem (look, true, true, true, false, false);
    const auto line = separator.getPixelAt (itemWidth / 2, 20);     // 19.5 rounds to the even 20
    // The line's alpha is the faint value 0x4c. Its colour matches the popup text colour once both
    // are made opaque.
    EXPECT_EQ (line.getAlpha(), 0x4c);
    EXPECT_EQ (line.withAlpha ((juce::uint8) 0xff),
               look.findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0xff));
    // Rows 0 to 19 and 21 to 39 stay clear, and on row 20 the ink runs from x 5 to x 394
    // inclusive.
    EXPECT_FALSE (anyInk (separator, { 0, 0, itemWidth, 20 }));
    EXPECT_FALSE (anyInk (separator, { 0, 21, itemWidth, itemHeight - 21 }));
    EXPECT_FALSE (anyInk (separator, { 0, 20, 5, 1 }));
    EXPECT_FALSE (anyInk (separator, { itemWidth - 5, 20, 5, 1 }));
    EXPECT_TRUE (anyInk (separator, { 5, 20, 1, 1 }));
    EXPECT_TRUE (anyInk (separator, { itemWidth - 6, 20, 1, 1 }));
}
