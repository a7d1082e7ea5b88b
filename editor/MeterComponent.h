#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "FilmStripComponent.h"
#include "PluginProcessor.h"

/** The level meter of one output channel.

    An RMS strip drawn opaque in front of a peak strip drawn at half opacity,
    both in front of a clip light. The strips repaint every 33 ms; the meter's
    own timer shows the clip light while the peak reaches about -6.12 dBFS or
    the RMS level goes above full scale. The meter only reads the record.
*/
class MeterComponent : public juce::Component,
                       public juce::Timer
{
public:
    explicit MeterComponent (PellumAudioProcessor::Level& levelToShow);
    ~MeterComponent() override;

    void resized() override;
    void timerCallback() override;

    /** Gives both strips a copy of the strip picture reduced for the meter's
        size at `scale` screen pixels per pixel of its own (see
        PictureReduction). Called once the meter has its size, whenever the
        scale changes; never while painting.
    */
    void prepareForScale (float scale);

    /** Peaks above this light the clip light (compared in double precision). */
    static constexpr double clipPeakThreshold = 0.494273;

    /** How often the strips repaint and the clip light is updated. */
    static constexpr int refreshIntervalMs = 33;

    /** The strip picture holds this many frames. */
    static constexpr size_t stripFrames = 141;

private:
    PellumAudioProcessor::Level& level;

    // The strip picture as decoded, shared through the image cache; the
    // strips draw it, or a reduced copy of it.
    juce::Image fullSizeStrip;

    juce::ImageComponent clipIndicator;
    FilmStripComponent peakStrip;
    FilmStripComponent rmsStrip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterComponent)
};
