#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// Test signals and comparisons of whole buffers, shared by the tests, the
// benchmarks and the host tool.
namespace talv::test
{
    /** Fills every channel with uniform noise of the given peak level. */
    inline void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, float level = 0.5f)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, level * (random.nextFloat() * 2.0f - 1.0f));
    }

    /** A buffer of uniform noise from a fixed seed. */
    inline juce::AudioBuffer<float> noise (int numChannels, int numSamples, int seed, float level = 0.5f)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        juce::Random random (seed);
        fillWithNoise (buffer, random, level);
        return buffer;
    }

    inline juce::AudioBuffer<float> copyOf (const juce::AudioBuffer<float>& source)
    {
        juce::AudioBuffer<float> copy;
        copy.makeCopyOf (source);
        return copy;
    }

    /** The largest difference between two buffers of one size, from a sample on. */
    inline float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start = 0)
    {
        auto largest = 0.0f;

        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            for (int i = start; i < a.getNumSamples(); ++i)
                largest = juce::jmax (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));

        return largest;
    }

    /** True when no sample is infinite or NaN. */
    inline bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    return false;

        return true;
    }
}
