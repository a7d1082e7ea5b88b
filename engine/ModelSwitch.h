#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The model-switch sequence: twelve blocks in which the processed share fades
    out in quarter steps (12 to 9), stays silent while the new model pair takes
    over (8 to 5) and fades back in (4 to 1). The processor counts the steps
    down in modelSwitchCountdown and runs one per powered block.
*/
namespace ModelSwitch
{
    /** The counter value that starts the whole sequence. */
    inline constexpr int fullSequence = 12;

    /** The counter value that runs the last three steps alone: a fade-in after preparation. */
    inline constexpr int fadeInOnly = 3;

    /** The step in which the target pair replaces the current one. */
    inline constexpr int swapStep = 8;

    /** True for the steps that fade (12 to 9 and 4 to 1), false for the silent ones. */
    inline bool isFadeStep (int step) noexcept    { return step > swapStep || (step >= 1 && step <= 4); }

    /** The gain a fading step starts from: 1.0, 0.75, 0.5, 0.25 going down, 0, 0.25, 0.5, 0.75 going up. */
    inline float fadeStartGain (int step) noexcept
    {
        return step > swapStep ? (float) (step - swapStep) * 0.25f
                               : (float) (4 - step) * 0.25f;
    }

    /** Multiplies every channel by a straight line from startGain, moving a
        quarter over the block (down for the steps 12 to 9, up for 4 to 1); the
        last sample is one step short of the end, where the next block starts.
        Leaves an empty buffer, or one marked as cleared, alone.
    */
    inline void fade (juce::AudioBuffer<float>& buffer, float startGain, bool fadeUp) noexcept
    {
        const auto numSamples = buffer.getNumSamples();

        if (numSamples == 0 || buffer.hasBeenCleared())
            return;

        const auto step = 0.25f / (float) numSamples;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            auto* samples = buffer.getWritePointer (channel);
            auto gain = startGain;

            for (int i = 0; i < numSamples; ++i)
            {
                samples[i] *= gain;
                gain = fadeUp ? gain + step : gain - step;
            }
        }
    }
}
