/*
 * Checks that each film-strip look draws the right frame of its strip image for a slider's value.
 * A Strip pairs a look factory with its image, frame count and the range of the knobs that use it,
 * and frameCases pairs values of a strip with the frame expected for them. drawKnob has the look
 * paint a slider into an empty image the size of one frame, and that picture must equal, pixel for
 * pixel, the frame cut from the strip by frameArea. On a mismatch, matchingFrames names the frames
 * the picture does equal. Separate tests show that the slider's skew leaves the frame unchanged,
 * and that a knob larger than a frame gets the whole frame stretched over it.
 */
#include "support/EditorTestSupport.h"

#include "FilmStripLookAndFeel.h"

using namespace talv::test;
using namespace quellwyn::license;

namespace
{
    struct Strip
    {
        // A factory rather than a look, so each case draws with a new look and no state carries
        // over from one case to the next.
        std::function<std::unique_ptr<juce::LookAndFeel_V4>()> makeLook;
        const char* file;
        int numFrames;
        double start, end, interval;   // the range of the knobs that use the look
    };

    template <typename Look>
    std::function<std::unique_ptr<juce::LookAndFeel_V4>()> maker()
    {
        return [] { return std::make_unique<Look>(); };
    }

    const Strip stripA   { maker<CustomLookAndFeelA>(),   "knob_drive.png",          60,   0.1,     1.0, 0.0001 };
    const Strip stripB   { maker<CustomLookAndFeelB>(),   "knob_shelf_gain.png",     60, -16.0,    16.0, 0.001 };
    const Strip stripC   { maker<CustomLookAndFeelC>(),   "knob_mid.png",            60, -10.0,    10.0, 0.001 };
    const Strip stripD   { maker<CustomLookAndFeelD>(),   "selector_shelf_freq.png",  4,   0.0,     3.0, 1.0 };
    const Strip stripE   { maker<CustomLookAndFeelE>(),   "selector_drive_type.png",  4,   0.0,     3.0, 1.0 };
    const Strip stripF   { maker<CustomLookAndFeelF>(),   "selector_mid_freq.png",    5,   0.0,     4.0, 1.0 };
    const Strip stripBI  { maker<CustomLookAndFeelBI>(),  "knob_trim_bipolar.png",  130, -12.0,    12.0, 0.1 };
    const Strip stripKn  { maker<CustomLookAndFeelKn>(),  "knob_ring.png",           60,   0.0,   100.0, 0.001 };
    const Strip stripREV { maker<CustomLookAndFeelREV>(), "knob_ring_reverse.png",   60,   0.0,   100.0, 0.001 };

    struct FrameCase
    {
        // A reference is enough here because every Strip it points to is a const at namespace
        // scope and lives for the whole run.
        const Strip& strip;
        double value;
        int frame;      // the strip frame that must be drawn
    };

    // The cases for the trim strip show its bipolar order: negative values count down from frame
    // 64 at -12 to frame 0 at zero, and positive values count up from frame 65 to frame 128.
    const FrameCase frameCases[] = {
        // Start, smallest step above it (the ceiling), end.
        { stripA,    0.1,     0 }, { stripA,    0.1001,  1 }, { stripA,    1.0,   59 },
        { stripB,  -16.0,     0 }, { stripB,  -15.999,   1 }, { stripB,   16.0,   58 },
        { stripC,  -10.0,     0 }, { stripC,   -9.999,   1 }, { stripC,   10.0,   59 },
        { stripKn,   0.0,     0 }, { stripKn,   0.001,   1 }, { stripKn, 100.0,   58 },
        { stripREV,  0.0,     0 }, { stripREV,  0.001,   1 }, { stripREV, 100.0,  58 },
        // Middles: exactly on a frame, or just past one.
        { stripB,    0.0,    29 }, { stripB,   -0.5,    29 }, { stripB,    0.001, 30 },
        { stripC,    0.0,    30 }, { stripKn,  50.0,    29 },
        // The drive knob's default.
        { stripA,    0.1524,  4 },
        // Stepped selectors: the frame is the position.
        { stripD, 0.0, 0 }, { stripD, 1.0, 1 }, { stripD, 2.0, 2 }, { stripD, 3.0, 3 },
        { stripE, 0.0, 0 }, { stripE, 1.0, 1 }, { stripE, 2.0, 2 }, { stripE, 3.0, 3 },
        { stripF, 0.0, 0 }, { stripF, 1.0, 1 }, { stripF, 2.0, 2 }, { stripF, 3.0, 3 }, { stripF, 4.0, 4 },
        // The trims' bipolar mapping.
        { stripBI, -12.0,  64 }, { stripBI, -11.9,  63 }, { stripBI,  -0.2,  1 }, { stripBI, -0.1, 0 },
        { stripBI,   0.0,   0 }, { stripBI,   0.1,  65 }, { stripBI,   0.2, 66 },
        { stripBI,  11.9, 128 }, { stripBI,  12.0, 128 },
    };

    juce::Rectangle<int> frameArea (const juce::Image& strip, int numFrames, int frame)
    {
        // Integer division, so every frame gets the same height. The trim strip's frames are 64
        // high, which puts frame 32 at y = 32 x 64 = 2048.
        const auto frameHeight = strip.getHeight() / numFrames;
        return { 0, frame * frameHeight, strip.getWidth(), frameHeight };
    }

    /** What the look draws for the slider into an image of one frame's size. */
    juce::Image drawKnob (juce::LookAndFeel_V4& look, juce::Slider& slider, int width, int height)
    {
        // The image starts fully transparent, so any pixel the look leaves alone still matches a
        // transparent pixel of the frame.
        juce::Image drawn (juce::Image::ARGB, width, height, true);
        juce::Graphics g (drawn);
        // x and y are not the frame's origin: the look always draws at (0, 0).
        look.drawRotarySlider (g, 7, 5, width, height, 0.5f, 0.0f, 1.0f, slider);
        return drawn;
    }

    juce::String matchingFrames (const juce::Image& drawn, const juce::Image& strip, int numFrames)
    {
        juce::StringArray frames;
        for (int i = 0; i < numFrames; ++i)
            if (samePixels (drawn, areaOf (strip, frameArea (strip, numFrames, i))))
                frames.add (juce::String (i));
        // Gives an empty string when no frame matches, which points to a picture that is not taken
        // from the strip at all.
        return frames.joinIntoString (",");
    }
}

TEST (FilmStripLooks, EachValueDrawsItsFrameOfTheStrip)
{
    for (const auto& c : frameCases)
    {
        SCOPED_TRACE (juce::String (c.strip.file) + " at " + juce::String (c.value));

        const auto strip = picture (c.strip.file);
        auto look = c.strip.makeLook();

        juce::Slider slider;
        slider.setRange (c.strip.start, c.strip.end, c.strip.interval);
        // dontSendNotification sets the value without calling any listeners, and the look reads
        // the value straight from the slider.
        slider.setValue (c.value, juce::dontSendNotification);

        const auto expectedArea = frameArea (strip, c.strip.numFrames, c.frame);
        const auto drawn = drawKnob (*look, slider, expectedArea.getWidth(), expectedArea.getHeight());

        EXPECT_TRUE (samePixels (drawn, areaOf (strip, expectedArea)))
            << "drawn picture matches frames: " << matchingFrames (drawn, strip, c.strip.numFrames);
    }
}

TEST (FilmStripLooks, SkewOfTheRangeDoesNotMoveTheFrame)
{
    // The frame follows the value linearly, whatever the slider's skew.
    const auto strip = picture ("knob_mid.png");
    CustomLookAndFeelC look;

    juce::Slider slider;
    // Zero interval and skew 0.25, so 50 lies well past the middle of the slider's travel, yet the
    // frame must still be the one for a proportion of 0.5.
    slider.setNormalisableRange ({ 0.0, 100.0, 0.0, 0.25 });
    slider.setValue (50.0, juce::dontSendNotification);

    const auto expectedArea = frameArea (strip, 60, 30);   // ceil (0.5 x 59)
    EXPECT_TRUE (samePixels (drawKnob (look, slider, expectedArea.getWidth(), expectedArea.getHeight()),
                             areaOf (strip, expectedArea)));
}

TEST (FilmStripLooks, FrameIsStretchedOverTheWholeKnob)
{
    const auto strip = picture ("knob_trim_bipolar.png");
    CustomLookAndFeelBI look;

    juce::Slider slider;
    slider.setRange (-12.0, 12.0, 0.1);
    slider.setValue (-6.0, juce::dontSendNotification);

    // 75 x 75 knob: the 64 x 64 frame fills it, nothing is letterboxed.
    const auto drawn = drawKnob (look, slider, 75, 75);
    const auto frame = areaOf (strip, frameArea (strip, 130, 32));   // ceil (0.25 x 128) = 32 -> 64 - 32

    juce::Image expected (juce::Image::ARGB, 75, 75, true);
    {
        juce::Graphics g (expected);
        // Scales the full 64 x 64 frame onto 75 x 75, the same stretch the look has to apply for
        // its picture to match.
        g.drawImage (frame, 0, 0, 75, 75, 0, 0, 64, 64);
    }
    EXPECT_TRUE (samePixels (drawn, expected));
}
