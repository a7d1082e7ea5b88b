#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/** Shows one frame of a vertical film strip, chosen by a watched value.

    The value is a linear magnitude (0 = silence, 1 = full scale). The strip is
    full at half scale: with n frames, frame k covers the values from k / 2n to
    (k + 1) / 2n, and every value from (n - 1) / 2n upward shows the last frame.

    The owner sets filmStrip and numFrames and starts the timer; each tick
    repaints the component, which reads the value afresh.
*/
class FilmStripComponent : public juce::Component,
                           public juce::Timer
{
public:
    FilmStripComponent (std::atomic<float>& valueToWatch, float opacityToDrawWith);
    ~FilmStripComponent() override;

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    /** The frame that a value shows on a strip of the given number of frames. */
    static int frameForValue (float value, size_t numberOfFrames);

    std::atomic<float>& value;

    /** numFrames frames of equal height stacked from the top (frame 0) down. */
    juce::Image filmStrip;
    size_t numFrames = 0;

    float opacity;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripComponent)
};
