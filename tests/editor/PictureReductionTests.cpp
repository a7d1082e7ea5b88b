#include "support/EditorTestSupport.h"

#include "FilmStripLookAndFeel.h"
#include "PictureReduction.h"

using namespace talv::test;
using namespace quellwyn::license;

namespace
{
    juce::Image stripOfRows (juce::Image::PixelFormat format, int width, const std::vector<std::vector<juce::Colour>>& rows)
    {
        juce::Image image (format, width, (int) rows.size(), true);
        for (int y = 0; y < (int) rows.size(); ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelAt (x, y, rows[(size_t) y][(size_t) x]);
        return image;
    }

    juce::Colour grey (int level) { return juce::Colour::greyLevel ((float) level / 255.0f); }
}

TEST (PictureReduction, ReducedSizeIsRoundedAndNeverLargerThanTheFrame)
{
    struct Case { juce::Point<int> frame; juce::Point<float> drawn; juce::Point<int> expected; };
    const Case cases[] = {
        { { 381, 370 }, { 133.28f, 129.43f }, { 133, 129 } },
        { { 381, 370 }, { 381.0f, 370.0f },   { 381, 370 } },
        { { 64, 64 },   { 75.0f, 75.0f },     { 64, 64 } },     // enlarged: left to the renderer
        { { 4, 140 },   { 11.2f, 51.4f },     { 4, 51 } },      // one axis reduced, the other not
        { { 100, 87 },  { 0.2f, 0.0f },       { 1, 1 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PictureReduction::reducedFrameSize (c.frame, c.drawn), c.expected) << c.drawn.toString();
}

TEST (PictureReduction, EachPixelIsTheCoverageWeightedMeanOfItsAreaFrameByFrame)
{
    // Two frames of 3 x 2. Frame 0: a ramp across; frame 1: a 1-pixel checker.
    const auto strip = stripOfRows (juce::Image::RGB, 3, {
        { grey (0), grey (90), grey (180) },
        { grey (0), grey (90), grey (180) },
        { grey (255), grey (0), grey (255) },
        { grey (0), grey (255), grey (0) },
    });

    const auto reduced = PictureReduction::reduceFrames (strip, 2, { 2, 1 });
    ASSERT_EQ (reduced.getFormat(), juce::Image::RGB);
    ASSERT_EQ (reduced.getBounds(), juce::Rectangle<int> (0, 0, 2, 2));

    // Across 3 -> 2 each new pixel covers 1.5 old ones: (0 + 90 / 2) / 1.5
    // and (90 / 2 + 180) / 1.5.
    EXPECT_EQ (reduced.getPixelAt (0, 0).getRed(), 30);
    EXPECT_EQ (reduced.getPixelAt (1, 0).getRed(), 150);

    // The checker averages to mid grey, and neither frame bleeds into the other.
    EXPECT_EQ (reduced.getPixelAt (0, 1).getRed(), 128);   // (255 + 255 / 2) / 3 = 127.5
    EXPECT_EQ (reduced.getPixelAt (1, 1).getRed(), 128);
}

TEST (PictureReduction, TransparentEdgesAverageWithoutDarkFringes)
{
    // Premultiplied ARGB: half of the area opaque white, half transparent
    // gives half-transparent white, not grey.
    const auto strip = stripOfRows (juce::Image::ARGB, 2, { { juce::Colours::white, juce::Colours::transparentBlack } });
    const auto pixel = PictureReduction::reduceFrames (strip, 1, { 1, 1 }).getPixelAt (0, 0);

    EXPECT_NEAR ((int) pixel.getAlpha(), 128, 1);
    EXPECT_EQ (pixel.getRed(), 255);
}

TEST (PictureReduction, LookDrawsTheValuesFrameFromTheCopyForItsSizeAndLetsTheFullStripGo)
{
    CustomLookAndFeelC look;
    const juce::Point<int> fullSize { 235, 224 }, qSize { 119, 114 };
    const auto fullStrip = look.stripFor (fullSize);
    ASSERT_EQ (fullStrip.getHeight(), 13440);

    // At full scale the full-size knob draws the strip itself; the Q knob,
    // half as large, gets a copy of its own.
    look.prepareForKnobSizes ({ fullSize, qSize }, 1.0f);
    EXPECT_EQ (look.stripFor (fullSize), fullStrip);
    EXPECT_EQ (look.stripFor (qSize).getBounds(), juce::Rectangle<int> (0, 0, 119, 114 * 60));

    // At the opening scale neither shows the full strip: both draw copies
    // and the look holds the full-size strip no longer.
    look.prepareForKnobSizes ({ fullSize, qSize }, 0.35f);
    const auto reduced = look.stripFor (fullSize);
    EXPECT_EQ (reduced.getBounds(), juce::Rectangle<int> (0, 0, 82, 78 * 60));
    EXPECT_EQ (fullStrip.getReferenceCount(), 2);   // this test's copy and the image cache's

    // The frame for a value is the same frame as before, from the copy.
    juce::Slider slider;
    slider.setRange (-10.0, 10.0, 0.001);
    slider.setValue (0.0, juce::dontSendNotification);   // frame 30

    juce::Image drawn (juce::Image::ARGB, 82, 78, true);
    {
        juce::Graphics g (drawn);
        look.drawRotarySlider (g, 0, 0, 235, 224, 0.5f, 0.0f, 1.0f, slider);
    }

    juce::Image expected (juce::Image::ARGB, 82, 78, true);
    {
        juce::Graphics g (expected);
        g.drawImage (reduced, 0, 0, 235, 224, 0, 30 * 78, 82, 78);
    }

    EXPECT_TRUE (samePixels (drawn, expected));
}
