#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>

/**
    A peak follower for a level meter: instant attack, exponential release.

    A sample louder than the envelope is taken at once; otherwise the
    envelope falls towards the input by the release decay per sample, so
    over silence it drops to 1/e of its height in releaseTime seconds.
*/
struct PeakLevelDetector
{
    explicit PeakLevelDetector (float releaseTimeSeconds) noexcept
        : releaseTime (releaseTimeSeconds)
    {
    }

    /** Stores the spec's rate, clears the envelope and derives the coefficients. */
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept
    {
        sampleRate = (float) spec.sampleRate;
        envelope = 0.0f;
        attackCoefficient = 1.0f;

        const auto releaseSamples = releaseTime * sampleRate;
        releaseDecay = std::exp (-1.0f / releaseSamples);
        releaseCoefficient = 1.0f - releaseDecay;
    }

    /** Advances the follower by one sample and returns the envelope. */
    float processSample (float x) noexcept
    {
        lastInput = std::abs (x);
        lastCoefficient = lastInput > envelope ? attackCoefficient : releaseCoefficient;
        envelope = envelope + (lastInput - envelope) * lastCoefficient;
        return envelope;
    }

    float sampleRate = 0.0f;
    float lastInput = 0.0f;
    float envelope = 0.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float lastCoefficient = 0.0f;
    float releaseDecay = 0.0f;
    float releaseTime = 0.0f;
};
