#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "FilterFrequencyLimit.h"

/**
    A one-pole trapezoidal (topology-preserving) filter with a prewarped
    cutoff, serving as low-pass or high-pass according to the process call.

    Both outputs are the bilinear transform of the analogue one-pole and are
    3 dB down at the cutoff. The coefficients are cheap enough to recompute
    every sample; the per-channel integrator states are sized by prepare().
*/
class OnePoleTPTFilter
{
public:
    OnePoleTPTFilter() = default;

    /** Sets the sample period and sizes the channel states for the spec;
        states of channels that already exist keep their values.
    */
    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        samplePeriod = (float) (1.0 / spec.sampleRate);
        channelState.resize ((size_t) spec.numChannels, 0.0f);
    }

    /** Recomputes the integrator gain and the normaliser for a cutoff in Hz.
        The cutoff is held below half the sample rate (see FilterFrequencyLimit.h).
    */
    void setCutoff (float cutoffHz) noexcept
    {
        const auto angle = std::min (cutoffHz * talv::dsp::pi * samplePeriod, talv::dsp::maxPrewarpAngle);
        integratorGain = std::tan (angle);
        normaliser = 1.0f / (1.0f + integratorGain);
    }

    /** Runs one sample of a channel through the high-pass. */
    float processHighPass (int channel, float x) noexcept
    {
        auto& s = channelState[(size_t) channel];
        const auto y = normaliser * (x - s);
        s = 2.0f * (x - y) - s;
        return y;
    }

    /** Runs one sample of a channel through the low-pass. */
    float processLowPass (int channel, float x) noexcept
    {
        auto& s = channelState[(size_t) channel];
        const auto y = normaliser * (integratorGain * x + s);
        s = 2.0f * y - s;
        return y;
    }

    /** Clears the state of every channel. */
    void reset() noexcept
    {
        std::fill (channelState.begin(), channelState.end(), 0.0f);
    }

private:
    float samplePeriod = 0.0f;
    float integratorGain = 0.0f;
    float normaliser = 0.0f;
    std::vector<float> channelState;
};
