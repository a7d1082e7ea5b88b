#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>

#include "PeakLevelDetector.h"
#include "RMSLevelDetector.h"

/**
    Peak and RMS levels of the output for the editor's two meters: a peak
    follower with a 0.1 s release and a windowed RMS per meter, the right one
    fed by channel 0 when the spec has a single channel.

    The audio thread publishes both readings of each meter once per block,
    after the block's last sample; the meters poll them on the message thread
    and only need the newest values.
*/
class LevelMeters
{
public:
    /** One meter's readings, written by the audio thread, read by a meter. */
    struct Level
    {
        std::atomic<float> peak { 0.0f };
        std::atomic<float> rms { 0.0f };
    };

    /** The meters publish into the two records they are given, which must
        outlive them.
    */
    LevelMeters (Level& left, Level& right) noexcept;

    /** Sizes the RMS windows for the spec's rate and maximum block size and
        clears them, sets the peak followers' release for the rate and clears
        their envelopes. The records keep their values.
    */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears the RMS windows and the peak envelopes. */
    void reset() noexcept;

    /** Measures one block and publishes its readings. A block of zero samples
        counts towards the RMS window and leaves the peaks as they are.
    */
    void process (const juce::AudioBuffer<float>& buffer) noexcept;

private:
    Level& leftLevel;
    Level& rightLevel;

    PeakLevelDetector leftPeakDetector { releaseTimeSeconds }, rightPeakDetector { releaseTimeSeconds };
    RMSLevelDetector leftRmsDetector, rightRmsDetector;

    juce::dsp::ProcessSpec preparedSpec {};
    bool mono = false;

    static constexpr float releaseTimeSeconds = 0.1f;

    JUCE_DECLARE_NON_COPYABLE (LevelMeters)
};
