/*
 * Checks the level meter and its film-strip children. FilmStripComponent maps an atomic value to
 * one frame of a vertical strip and paints that frame at its opacity. The tests read the painted
 * frame back from a strip in which each frame carries its own index in the red channel.
 * MeterComponent stacks a clip light under a peak strip and an RMS strip, each bound to a field of
 * the processor's level record. Its own timer shows or hides the clip light from those fields, and
 * the tests drive that timer either directly or through the message loop.
 */
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "MeterComponent.h"

#include <cmath>

namespace
{
    constexpr int frameHeight = 4;

    // A strip whose frame k is filled with the colour (k, 255 - k, 7): the drawn
    // frame can be read back from one pixel.
    juce::Image makeNumberedStrip (int numFrames)
    {
        // Four pixels wide and frameHeight rows per frame, cleared to transparent; the red value k
        // stays below 256 for the 141 frames used here.
        juce::Image strip (juce::Image::ARGB, 4, numFrames * frameHeight, true);
        juce::Graphics g (strip);

        for (int k = 0; k < numFrames; ++k)
        {
            g.setColour (juce::Colour ((juce::uint8) k, (juce::uint8) (255 - k), (juce::uint8) 7));
            g.fillRect (0, k * frameHeight, 4, frameHeight);
        }

        return strip;
    }

    // Paints the strip into a transparent picture and returns its centre pixel.
    juce::Colour paintedCentre (FilmStripComponent& strip)
    {
        // Whichever frame is chosen is stretched over the whole 8 x 16 bounds, so the centre pixel
        // always lies inside it.
        strip.setSize (8, 16);
        juce::Image target (juce::Image::ARGB, 8, 16, true);
        {
            juce::Graphics g (target);
            strip.paint (g);
        }
        return target.getPixelAt (4, 8);
    }

    FilmStripComponent* stripOf (MeterComponent& meter, int childIndex)
    {
        // Yields nullptr when the child is not a film strip, which the callers assert against.
        return dynamic_cast<FilmStripComponent*> (meter.getChildComponent (childIndex));
    }

    bool clipLightShown (MeterComponent& meter)
    {
        // Child 0 is the clip light, as the construction test checks.
        return meter.getChildComponent (0)->isVisible();
    }
}

TEST (FilmStripComponent, ChoosesTheFrameLinearlyAndFullAtHalfScale)
{
    struct Case { float value; int frame; };
    // The cases follow value × 282 rounded down and capped at frame 140. For example, 0.25 gives
    // 70.5 and so frame 70, 1.5/282 gives frame 1, and 0.5 gives 141, which is held at 140.
    const Case cases[] = {
        { 0.0f, 0 },
        { -0.3f, 0 },                                   // negatives read as silence
        { -1.0e30f, 0 },
        { 0.25f, 70 },
        { 1.5f / 282.0f, 1 },
        { 0.99f / 282.0f, 0 },
        { 1.0f / 282.0f, 0 },                           // 1/282 * 282 is just below 1 in floats
        { 139.5f / 282.0f, 139 },
        { 140.0f / 282.0f, 140 },
        { 0.5f, 140 },
        { 1.0f, 140 },
        { 40.0f, 140 },
    };

    std::atomic<float> value { 0.0f };
    FilmStripComponent strip (value, 1.0f);
    strip.filmStrip = makeNumberedStrip (141);
    strip.numFrames = 141;

    for (const auto& c : cases)
    {
        // The component reads the shared atomic when it paints, so it sees each case without any
        // further call.
        value = c.value;
        EXPECT_EQ (FilmStripComponent::frameForValue (c.value, 141), c.frame) << c.value;

        const auto pixel = paintedCentre (strip);
        // Full alpha shows that one opaque frame was drawn, not a blend of two frames.
        EXPECT_EQ (pixel.getAlpha(), 255) << c.value;
        EXPECT_EQ ((int) pixel.getRed(), c.frame) << "painted frame for " << c.value;
        EXPECT_EQ ((int) pixel.getGreen(), 255 - c.frame) << "painted frame for " << c.value;
    }
}

TEST (FilmStripComponent, DrawsWithItsOpacityAndNothingWithoutAPicture)
{
    std::atomic<float> value { 0.1f };

    FilmStripComponent bare (value, 1.0f);
    EXPECT_TRUE (paintedCentre (bare).isTransparent());

    FilmStripComponent faint (value, 0.5f);
    faint.filmStrip = makeNumberedStrip (141);
    faint.numFrames = 141;

    const auto pixel = paintedCentre (faint);
    // Half opacity halves the alpha, while the colour channels still name frame 28; the tolerance
    // covers rounding.
    EXPECT_NEAR ((int) pixel.getAlpha(), 128, 2);
    EXPECT_EQ ((int) pixel.getRed(), 28);                // 0.1 * 282 = 28.2
}

TEST (MeterComponent, BuildsRmsOverPeakOverClipLightFromTheEmbeddedPictures)
{
    PellumAudioProcessor::Level level;
    MeterComponent meter (level);

    ASSERT_EQ (meter.getNumChildComponents(), 3);
    ASSERT_NE (dynamic_cast<juce::ImageComponent*> (meter.getChildComponent (0)), nullptr);

    auto* peak = stripOf (meter, 1);
    auto* rms = stripOf (meter, 2);
    ASSERT_NE (peak, nullptr);
    ASSERT_NE (rms, nullptr);

    // These are address checks: the strips hold the record's own atomics, not copies of them.
    EXPECT_EQ (&peak->value, &level.peak);
    EXPECT_EQ (&rms->value, &level.rms);
    EXPECT_EQ (peak->opacity, 0.5f);
    EXPECT_EQ (rms->opacity, 1.0f);

    for (auto* strip : { peak, rms })
    {
        EXPECT_EQ (strip->numFrames, (size_t) 141);
        EXPECT_EQ (strip->filmStrip.getWidth(), 4);
        EXPECT_EQ (strip->filmStrip.getHeight(), 19740);
        EXPECT_TRUE (strip->isVisible());
        EXPECT_TRUE (strip->isTimerRunning());
        EXPECT_EQ (strip->getTimerInterval(), 33);
    }

    // One decoded picture shared by both strips (and by every meter).
    MeterComponent other (level);
    // juce::Image equality compares the shared pixel data, so these checks pass only when both
    // strips and the second meter draw from one picture.
    EXPECT_EQ (peak->filmStrip, rms->filmStrip);
    EXPECT_EQ (peak->filmStrip, stripOf (other, 1)->filmStrip);

    EXPECT_TRUE (meter.isTimerRunning());
    EXPECT_EQ (meter.getTimerInterval(), 33);

    // Lit from construction until the meter's first tick.
    EXPECT_TRUE (clipLightShown (meter));

    // The strips fill the meter, and the clip light keeps the meter's size but sits 63 pixels
    // above its top.
    meter.setBounds (0, 0, 32, 147);
    EXPECT_EQ (meter.getChildComponent (0)->getBounds(), juce::Rectangle<int> (0, -63, 32, 147));
    EXPECT_EQ (peak->getBounds(), juce::Rectangle<int> (0, 0, 32, 147));
    EXPECT_EQ (rms->getBounds(), juce::Rectangle<int> (0, 0, 32, 147));
}

TEST (MeterComponent, ClipLightThresholds)
{
    const auto nearest = 0.494273f;                       // lies just above 0.494273
    ASSERT_GT ((double) nearest, 0.494273);
    // One float toward zero, so nearest and below bracket the peak threshold as tightly as floats
    // allow.
    const auto below = std::nextafter (nearest, 0.0f);
    const auto aboveOne = std::nextafter (1.0f, 2.0f);

    struct Case { float peak, rms; bool lit; };
    // The light is expected lit when the peak reaches nearest or the RMS exceeds 1.0. An RMS of
    // exactly 1.0, or negative values for both, leaves it dark.
    const Case cases[] = {
        { 0.0f,    0.0f,     false },
        { below,   0.0f,     false },
        { nearest, 0.0f,     true },
        { 0.9f,    0.2f,     true },
        { below,   1.0f,     false },                     // rms of exactly full scale
        { 0.0f,    aboveOne, true },
        { below,   aboveOne, true },
        { nearest, 5.0f,     true },
        { -2.0f,   -2.0f,    false },
    };

    PellumAudioProcessor::Level level;
    MeterComponent meter (level);

    for (const auto& c : cases)
    {
        level.peak = c.peak;
        level.rms = c.rms;
        // One tick is run by hand through the juce::Timer base, where timerCallback is public, so
        // no message loop is needed.
        static_cast<juce::Timer&> (meter).timerCallback();
        EXPECT_EQ (clipLightShown (meter), c.lit) << "peak " << c.peak << ", rms " << c.rms;
    }
}

TEST (MeterComponent, TimersFollowTheLevelRecord)
{
    PellumAudioProcessor::Level level;
    MeterComponent meter (level);
    meter.setBounds (0, 0, 32, 147);

    auto* mm = juce::MessageManager::getInstance();

    level.peak = 0.0f;
    // 150 ms of dispatching lets the 33 ms timer tick several times, so each wait sees the light
    // follow the new peak.
    mm->runDispatchLoopUntil (150);
    EXPECT_FALSE (clipLightShown (meter));

    level.peak = 0.8f;
    mm->runDispatchLoopUntil (150);
    EXPECT_TRUE (clipLightShown (meter));

    level.peak = 0.1f;
    mm->runDispatchLoopUntil (150);
    EXPECT_FALSE (clipLightShown (meter));
}
