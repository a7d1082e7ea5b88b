#include "PresetLookAndFeel.h"

#include "BinaryData.h"

#include <cmath>

namespace quellwyn::license
{

PresetLookAndFeel::PresetLookAndFeel()
{
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff3e4042));
}

PresetLookAndFeel::~PresetLookAndFeel() = default;

// Every filled shape of this look has corners of cornerSize; without a radius
// it is a plain rectangle, with crisp edges.
void PresetLookAndFeel::fillShape (juce::Graphics& g, juce::Rectangle<int> area) const
{
    if (cornerSize > 0.0f)
        g.fillRoundedRectangle (area.toFloat(), cornerSize);
    else
        g.fillRect (area);
}

// A fresh typeface is made from the embedded data every time a font is needed.
juce::Font PresetLookAndFeel::getEmbeddedFont()
{
    return juce::Font (juce::Typeface::createSystemTypefaceFor (BinaryData::ManropeSemiBold_ttf,
                                                                (size_t) BinaryData::ManropeSemiBold_ttfSize));
}

void PresetLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (juce::Colour (popupFill));
    fillShape (g, { 0, 0, width, height });
}

void PresetLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                           bool isSeparator, bool isActive, bool isHighlighted,
                                           bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& /*shortcutKeyText*/,
                                           const juce::Drawable* icon, const juce::Colour* /*textColour*/)
{
    if (isSeparator)
    {
        // A faint one-pixel line across the middle of the separator's row.
        auto r = area.reduced (5, 0);
        const auto offset = (int) std::nearbyint ((float) r.getHeight() * 0.5f - 0.5f);
        r.removeFromTop (offset);

        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x4c));
        fillShape (g, r.removeFromTop (1));
        return;
    }

    auto r = area.reduced (1);

    // Inactive items are drawn in white like the others; they are just never
    // highlighted.
    if (isHighlighted && isActive)
    {
        g.setColour (juce::Colour (highlightedItemFill));
        fillShape (g, r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (juce::Colours::white);
    }

    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getEmbeddedFont();

    if (font.getHeight() > maximumItemTextHeight)
        font.setHeight (maximumItemTextHeight);

    g.setFont (font);

    // Every item's text starts after the tick column, ticked or not.
    const auto iconArea = r.removeFromLeft (juce::jmin (15, r.getWidth())).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea,
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
        r.removeFromLeft (juce::jmin (6, r.getWidth()));
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5.0f, 0.0f), true));
    }

    if (hasSubMenu)
    {
        // The arrow is sized from the base look's menu font, not the embedded one.
        const auto arrowHeight = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight (juce::jmin (r.getWidth(), (int) arrowHeight)).getX();
        const auto centreY = (float) (r.getY() + r.getHeight() / 2);

        juce::Path arrow;
        arrow.startNewSubPath (x, centreY - arrowHeight * 0.5f);
        arrow.lineTo (x + arrowHeight * 0.6f, centreY);
        arrow.lineTo (x, centreY + arrowHeight * 0.5f);

        g.strokePath (arrow, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    r.removeFromRight (juce::jmin (3, r.getWidth()));
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1, 0.0f);
}

juce::Font PresetLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return getEmbeddedFont().withHeight (boxTextHeight);
}

juce::PopupMenu::Options PresetLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label& label)
{
    const auto labelArea = label.getScreenBounds();
    const auto target = labelArea.withX (labelArea.getX() + popupTargetOffset).withWidth (popupTargetWidth);

    return juce::PopupMenu::Options().withMinimumWidth (popupMinimumWidth)
                                     .withTargetScreenArea (target);
}

} // namespace quellwyn::license
