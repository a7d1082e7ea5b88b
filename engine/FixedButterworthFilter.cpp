/*
 * Designs, checks and runs one second-order section. setCornerFrequency takes JUCE's coefficient
 * design and normalises it into the five doubles that process uses, isStable tests those doubles,
 * and prepare sizes one pair of states per channel. Until a corner is set, the coefficients pass
 * the signal through unchanged.
 */
#include "FixedButterworthFilter.h"

void FixedButterworthFilter::setCornerFrequency (double sampleRate, double cornerFrequency) noexcept
{
    using Design = juce::dsp::IIR::ArrayCoefficients<double>;

    // JUCE's designs return b0, b1, b2, a0, a1, a2 with a0 already 1.
    const auto c = type == Type::highPass ? Design::makeHighPass (sampleRate, cornerFrequency)
                                          : Design::makeLowPass (sampleRate, cornerFrequency);

    coefficients = { c[0] / c[3], c[1] / c[3], c[2] / c[3], c[4] / c[3], c[5] / c[3] };
}

double FixedButterworthFilter::stableLowPassCorner (double sampleRate, double wantedCorner) noexcept
{
    constexpr auto fallbackShareOfSampleRate = 0.46;

    // Corners at or above half the rate skip the design; for example, a wanted 20 kHz at a 32 kHz
    // rate falls back to 0.46 * 32000 = 14720 Hz.
    if (wantedCorner < 0.5 * sampleRate)
    {
        FixedButterworthFilter design (Type::lowPass);
        design.setCornerFrequency (sampleRate, wantedCorner);

        if (design.isStable())
            return wantedCorner;
    }

    return fallbackShareOfSampleRate * sampleRate;
}

bool FixedButterworthFilter::isStable() const noexcept
{
    // The stability triangle of a second-order denominator 1 + a1 z^-1 + a2 z^-2.
    const auto a1 = coefficients[3], a2 = coefficients[4];
    // The tests are strict, so a pole lying exactly on the unit circle counts as unstable.
    return std::abs (a2) < 1.0 && std::abs (a1) < 1.0 + a2;
}

void FixedButterworthFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    states.assign (spec.numChannels, ChannelState {});
}

void FixedButterworthFilter::reset() noexcept
{
    for (auto& state : states)
        state = {};
}

void FixedButterworthFilter::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto [b0, b1, b2, a1, a2] = coefficients;
    const auto numChannels = juce::jmin (buffer.getNumChannels(), (int) states.size());

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        // Each channel's state is copied into locals and written back after the loop, so a channel
        // keeps its history from block to block.
        auto [s1, s2] = states[(size_t) channel];

        // Transposed direct form II.
        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = (double) samples[i];
            const auto y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            samples[i] = (float) y;
        }

        states[(size_t) channel] = { s1, s2 };
    }
}
