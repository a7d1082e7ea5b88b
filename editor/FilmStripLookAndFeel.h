#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace quellwyn::license
{

/** What the film-strip looks share: the choice of a knob's frame and its drawing.

    A film strip stacks every picture of a knob top to bottom in frames of
    equal height. A knob shows frame ceil(n x K), where n is its value as a
    linear proportion of its range and K the look's frame scale, stretched over
    the whole slider. Skew and the proportion JUCE passes in are not used, so
    the frame follows the value itself.
*/
namespace FilmStrip
{
    /** ceil(n x frameScale) for the slider's value at proportion n of its range. */
    int frameForValue (const juce::Slider& slider, int frameScale);

    /** The trims' bipolar mapping: 64 - frame left of the centre, frame itself from 65 on. */
    int bipolarFrame (int frame);

    /** Draws frame `frame` of a strip of numFrames frames into (0, 0, width, height),
        stretched on each axis. An invalid strip draws nothing.
    */
    void drawFrame (juce::Graphics& g, const juce::Image& strip, int numFrames, int frame,
                    int width, int height);
}

//==============================================================================
/** A rotary knob drawn as one frame of an embedded film strip. The named looks
    below differ only in their picture, their frame count and frame scale, and
    (for the trims) the bipolar frame order.

    Knobs shown smaller than the strip's frames are drawn from copies of the
    strip reduced to the size they take on screen (see PictureReduction): the
    owner calls prepareForKnobSizes whenever that size changes. The full-size
    strip is kept only while some knob shows it at full size; otherwise it is
    let go, and taken from the image cache again (decoded anew if the cache
    has let it go too) when a later size needs it.
*/
class FilmStripLookAndFeel : public juce::LookAndFeel_V4
{
public:
    enum class FrameOrder { linear, bipolar };

    FilmStripLookAndFeel (const void* pngData, int pngSize, int numFrames, int frameScale,
                          FrameOrder order = FrameOrder::linear);
    ~FilmStripLookAndFeel() override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

    /** Makes the reduced strips for knobs of these sizes (their own, unscaled
        bounds) drawn at `scale` screen pixels per pixel of theirs, and drops
        the copies of sizes no longer listed. Never called while painting.
    */
    void prepareForKnobSizes (const std::vector<juce::Point<int>>& knobSizes, float scale);

    /** The picture a knob of this size is drawn from: its reduced strip, or
        the full-size strip.
    */
    const juce::Image& stripFor (juce::Point<int> knobSize) const;

    const int numFrames;
    const int frameScale;

private:
    struct ScaledStrip
    {
        juce::Point<int> knobSize;
        juce::Image strip;          // invalid where the full-size strip is shown
    };

    const void* const pngData;
    const int pngSize;

    juce::Image filmStrip;
    juce::Point<int> frameSize;
    std::vector<ScaledStrip> scaledStrips;
    const FrameOrder frameOrder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripLookAndFeel)
};

/** The drive knob: 60 frames of 381 x 370, reaching its last frame. */
struct CustomLookAndFeelA : FilmStripLookAndFeel { CustomLookAndFeelA(); };

/** The LF and HF gain knobs: 60 frames of 273 x 280; frame 59 is never drawn. */
struct CustomLookAndFeelB : FilmStripLookAndFeel { CustomLookAndFeelB(); };

/** The mid gain and Q knobs and the LP and HP knobs: 60 frames of 235 x 224. */
struct CustomLookAndFeelC : FilmStripLookAndFeel { CustomLookAndFeelC(); };

/** The LF and HF frequency selectors: 4 positions of 281 x 207. */
struct CustomLookAndFeelD : FilmStripLookAndFeel { CustomLookAndFeelD(); };

/** The drive-type selector: 4 positions of 240 x 199. */
struct CustomLookAndFeelE : FilmStripLookAndFeel { CustomLookAndFeelE(); };

/** The LM and HM frequency selectors: 5 positions of 218 x 259. */
struct CustomLookAndFeelF : FilmStripLookAndFeel { CustomLookAndFeelF(); };

/** The input and output trims: a bipolar strip of 130 frames of 64 x 64.

    Frame 0 is the centre, frames 1 to 64 fill the ring out to the far left,
    frame 65 is the centre again and frames 66 to 129 fill it out to the far
    right. A value's frame f (0 to 128) is shown as 64 - f below 65 and as f
    from 65 on, so the far-right frame 129 is never drawn. */
struct CustomLookAndFeelBI : FilmStripLookAndFeel { CustomLookAndFeelBI(); };

/** The dry mix knob: a ring of 60 frames of 64 x 64 filling up; frame 59 is never drawn. */
struct CustomLookAndFeelKn : FilmStripLookAndFeel { CustomLookAndFeelKn(); };

/** A ring of 60 frames of 64 x 64 emptying as the value rises; no knob uses it. */
struct CustomLookAndFeelREV : FilmStripLookAndFeel { CustomLookAndFeelREV(); };

} // namespace quellwyn::license
