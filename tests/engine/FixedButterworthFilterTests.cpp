/*
 * Tests a fixed two-pole filter section in its high-pass and low-pass forms. The helpers evaluate
 * its transfer function on the unit circle and find its pole radii directly from getCoefficients,
 * so corner gain, passband gain and stability are checked without running audio. Other tests
 * stream noise and then DC through both filters at many host rates, check the corner that
 * stableLowPassCorner picks, and compare the processor's own low-pass with a fresh 20 kHz design
 * at 42 kHz. A last test checks that reset clears every channel's state. Wherever a filter is both
 * configured and prepared, setCornerFrequency is called before prepare.
 */
#include <gtest/gtest.h>

#include "FixedButterworthFilter.h"
#include "support/ProcessorTestSupport.h"

#include <cmath>
#include <complex>

namespace
{
    // Magnitude of the section's response at a frequency, from its coefficients.
    double magnitudeAt (const FixedButterworthFilter& filter, double frequency, double sampleRate)
    {
        // The denominator is written as 1 + a1 z^-1 + a2 z^-2, so a1 and a2 are read as already
        // divided by a0.
        const auto [b0, b1, b2, a1, a2] = filter.getCoefficients();
        const auto w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
        // z1 is z^-1 on the unit circle: at half the rate, w is pi, so z1 = -1 and z2 = 1.
        const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
        return std::abs ((b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2));
    }

    double largestPoleMagnitude (const FixedButterworthFilter& filter)
    {
        const auto [b0, b1, b2, a1, a2] = filter.getCoefficients();
        juce::ignoreUnused (b0, b1, b2);
        // The poles are the roots of z^2 + a1 z + a2. The discriminant is made complex so that a
        // conjugate pair (a1^2 < 4 a2) comes out of sqrt instead of NaN.
        const auto discriminant = std::complex<double> (a1 * a1 - 4.0 * a2);
        const auto root = std::sqrt (discriminant);
        return juce::jmax (std::abs ((-a1 + root) / 2.0), std::abs ((-a1 - root) / 2.0));
    }

    // 40000.5 sits just above the 40 kHz boundary where 20 kHz stops lying below half the rate.
    constexpr double hostRates[] = { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 40000.0, 40000.5, 42000.0,
                                     44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 };
}

TEST (FixedFilters, KeepTheButterworthCornersWhereTheRateAllows)
{
    for (auto rate : { 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
    {
        FixedButterworthFilter highPass (FixedButterworthFilter::Type::highPass);
        FixedButterworthFilter lowPass (FixedButterworthFilter::Type::lowPass);
        highPass.setCornerFrequency (rate, 7.0);
        lowPass.setCornerFrequency (rate, 20000.0);

        // A second-order Butterworth passes 1/sqrt(2), about -3.01 dB, at its corner.
        const auto halfPower = std::sqrt (0.5);
        EXPECT_NEAR (magnitudeAt (highPass, 7.0, rate), halfPower, 1.0e-6) << rate;
        EXPECT_NEAR (magnitudeAt (highPass, 1000.0, rate), 1.0, 1.0e-4) << rate;
        EXPECT_NEAR (magnitudeAt (lowPass, 20000.0, rate), halfPower, 1.0e-6) << rate;
        EXPECT_NEAR (magnitudeAt (lowPass, 1000.0, rate), 1.0, 1.0e-3) << rate;
        EXPECT_LT (largestPoleMagnitude (highPass), 1.0) << rate;
        EXPECT_LT (largestPoleMagnitude (lowPass), 1.0) << rate;
    }
}

// Twenty seconds of full-scale noise and then of full-scale DC through both
// filters at every rate a host may use: the output stays bounded, and the
// high-pass removes the DC.
TEST (FixedFilters, StayStableAtEveryHostRate)
{
    for (auto rate : hostRates)
    {
        FixedButterworthFilter highPass (FixedButterworthFilter::Type::highPass);
        FixedButterworthFilter lowPass (FixedButterworthFilter::Type::lowPass);
        highPass.setCornerFrequency (rate, 7.0);
        // At 40 kHz and below, the low-pass corner moves to 0.46 of the rate: 3680 Hz at 8 kHz.
        lowPass.setCornerFrequency (rate, FixedButterworthFilter::stableLowPassCorner (rate, 20000.0));

        const juce::dsp::ProcessSpec spec { rate, 4096, 1 };
        highPass.prepare (spec);
        lowPass.prepare (spec);

        juce::AudioBuffer<float> block (1, 4096);
        juce::Random random (42);
        // At 48 kHz: 20 * 48000 / 4096 = 234.375, truncated to 234 blocks of noise followed by 234
        // blocks of DC.
        const auto numBlocks = (int) (20.0 * rate / block.getNumSamples());
        auto largest = 0.0f;

        for (int b = 0; b < 2 * numBlocks; ++b)
        {
            const auto noise = b < numBlocks;
            auto* samples = block.getWritePointer (0);

            for (int i = 0; i < block.getNumSamples(); ++i)
                samples[i] = noise ? (random.nextBool() ? 1.0f : -1.0f) : 1.0f;

            // The block is processed in place, high-pass first, so the DC is removed before the
            // low-pass sees it.
            highPass.process (block, block.getNumSamples());
            lowPass.process (block, block.getNumSamples());

            largest = juce::jmax (largest, block.getMagnitude (0, 0, block.getNumSamples()));
            // Stops at the first non-finite block, because the running maximum could never recover
            // from it.
            ASSERT_TRUE (std::isfinite (largest)) << rate;
        }

        EXPECT_LT (largest, 4.0f) << rate;
        // Only the final block is measured: after twenty seconds of DC, the 7 Hz high-pass output
        // must have decayed below 1e-4.
        EXPECT_LT (block.getMagnitude (0, 0, block.getNumSamples()), 1.0e-4f) << "DC left at " << rate;
    }
}

// The 20 kHz low-pass is stable in double precision at every rate above
// 40 kHz, where 20 kHz lies below half the rate: there it keeps its corner.
// At 40 kHz and below it moves to 0.46 of the rate.
TEST (FixedFilters, TheLowPassKeepsTwentyKilohertzWhereverItsDesignIsStable)
{
    struct Case { double rate; double corner; };
    // EXPECT_EQ compares exactly, so the corner returned must equal 0.46 * rate with the same
    // rounding. 40000 itself is lowered because 20 kHz is then exactly half the rate.
    const Case cases[] = { { 32000.0, 0.46 * 32000.0 }, { 39999.0, 0.46 * 39999.0 }, { 40000.0, 0.46 * 40000.0 },
                           { 40000.5, 20000.0 }, { 40001.0, 20000.0 }, { 41000.0, 20000.0 }, { 42000.0, 20000.0 },
                           { 43478.0, 20000.0 }, { 43500.0, 20000.0 }, { 44100.0, 20000.0 } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (FixedButterworthFilter::stableLowPassCorner (c.rate, 20000.0), c.corner) << c.rate;

        FixedButterworthFilter lowPass (FixedButterworthFilter::Type::lowPass);
        lowPass.setCornerFrequency (c.rate, c.corner);
        EXPECT_TRUE (lowPass.isStable()) << c.rate;
        EXPECT_LT (largestPoleMagnitude (lowPass), 1.0) << c.rate;
    }

    // A corner above half the rate is never kept.
    EXPECT_EQ (FixedButterworthFilter::stableLowPassCorner (40000.0, 25000.0), 0.46 * 40000.0);
}

// At 42 kHz the processor's fixed low-pass is the 20 kHz design: 18 kHz
// passes with about -0.05 dB, not the -0.39 dB of a corner lowered to 19.32 kHz.
TEST (FixedFilters, TheProcessorKeepsTwentyKilohertzAtFortyTwoKilohertz)
{
    auto p = talv::test::makeProcessor();
    talv::test::prepare (*p, 42000.0, 512);

    FixedButterworthFilter expected (FixedButterworthFilter::Type::lowPass);
    expected.setCornerFrequency (42000.0, 20000.0);

    const auto& lowPass = talv::test::Access::fixedLowPass (*p);
    // Exact equality shows that the processor used a 20000 Hz corner and not a lowered one.
    EXPECT_EQ (lowPass.getCoefficients(), expected.getCoefficients());
    EXPECT_NEAR (juce::Decibels::gainToDecibels (magnitudeAt (lowPass, 18000.0, 42000.0)), -0.05, 0.02);
}

TEST (FixedFilters, ResetClearsTheStateOfEveryChannel)
{
    FixedButterworthFilter highPass (FixedButterworthFilter::Type::highPass);
    highPass.setCornerFrequency (48000.0, 7.0);
    highPass.prepare ({ 48000.0, 64, 2 });

    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    block.setSample (0, 0, 1.0f);
    block.setSample (1, 0, -1.0f);
    // Opposite impulses leave non-zero state in both channels.
    highPass.process (block, 64);

    highPass.reset();
    block.clear();
    highPass.process (block, 64);

    // The magnitude is taken across both channels, so it is zero only if reset cleared each
    // channel's state.
    EXPECT_EQ (block.getMagnitude (0, 64), 0.0f);
}
