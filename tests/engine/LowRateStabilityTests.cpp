#include <gtest/gtest.h>

#include "StateVariableFilter.h"
#include "OnePoleTPTFilter.h"
#include "EqualiserTables.h"
#include "support/FilterResponse.h"

using talv::dsp::StateVariableFilter;

namespace
{
    const double sampleRates[] = { 8000.0, 11025.0, 22050.0, 32000.0, 44100.0, 384000.0 };

    struct BandSetting
    {
        StateVariableFilter::Type type;
        float cutoff, q, decibels;
    };

    // The extremes the knobs allow: the highest band frequencies, the largest
    // and the near-zero Q, full boost and cut.
    const BandSetting extremeSettings[] = {
        { StateVariableFilter::Type::bell,     18000.0f, 0.3f,                               16.0f },
        { StateVariableFilter::Type::bell,     18000.0f, EqualiserTables::highBandQ (-8.0f), -8.0f },
        { StateVariableFilter::Type::bell,     12000.0f, 0.3f,                               16.0f },
        { StateVariableFilter::Type::bell,      8000.0f, 1.0f,                               10.0f },
        { StateVariableFilter::Type::bell,      8000.0f, 1.0f,                              -10.0f },
        { StateVariableFilter::Type::bell,      5000.0f, 0.1f,                               10.0f },
        { StateVariableFilter::Type::lowShelf,   610.0f, EqualiserTables::lowShelfQ (3.0f, 16.0f), 16.0f },
        { StateVariableFilter::Type::lowShelf,   610.0f, EqualiserTables::lowShelfQ (3.0f, -3.427f), -3.427f },
    };

    float largestMagnitude (const std::vector<float>& signal)
    {
        auto largest = 0.0f;

        for (const auto x : signal)
        {
            if (! std::isfinite (x))
                return std::numeric_limits<float>::infinity();

            largest = std::max (largest, std::abs (x));
        }

        return largest;
    }
}

// Band frequencies at or above half the rate are held below it, so white
// noise through every extreme band setting stays finite and bounded at every
// rate from 8 kHz up.
TEST (LowRateStability, BandsStayBoundedAtEveryRate)
{
    const auto noise = FilterResponse::whiteNoise (2 * 384000);

    for (const auto rate : sampleRates)
        for (const auto& setting : extremeSettings)
        {
            SCOPED_TRACE (testing::Message() << setting.cutoff << " Hz, Q " << setting.q << ", " << setting.decibels << " dB at " << rate);

            StateVariableFilter filter (setting.type);
            filter.prepare ({ rate, 512, 1 });
            filter.setParameters (setting.cutoff, setting.q, EqualiserTables::decibelsToBandGain (setting.decibels));

            std::vector<float> output (noise.size());
            for (size_t i = 0; i < noise.size(); ++i)
                output[i] = filter.processSample (0, noise[i]);

            // A +16 dB band scales by about 6.3; noise peaks stay well inside 20.
            EXPECT_LT (largestMagnitude (output), 20.0f);
        }
}

// The same while the cutoff sweeps every sample across and beyond half the rate.
TEST (LowRateStability, BandsStayBoundedWhileTheCutoffSweeps)
{
    const auto noise = FilterResponse::whiteNoise (200000);

    for (const auto rate : sampleRates)
        for (const auto type : { StateVariableFilter::Type::bell, StateVariableFilter::Type::lowShelf })
        {
            SCOPED_TRACE (rate);
            StateVariableFilter filter (type);
            filter.prepare ({ rate, 512, 1 });

            std::vector<float> output (noise.size());
            for (size_t i = 0; i < noise.size(); ++i)
            {
                const auto phase = (float) (i % 20000) / 20000.0f;
                filter.setParameters (20.0f + phase * 30000.0f, 0.3f, EqualiserTables::decibelsToBandGain (16.0f));
                output[i] = filter.processSample (0, noise[i]);
            }

            EXPECT_LT (largestMagnitude (output), 20.0f);
        }
}

// The first-order filters with the highest cutoffs of their knobs stay
// bounded too: the absolute sum of either impulse response is at most 2.
TEST (LowRateStability, FirstOrderFiltersStayBoundedAtEveryRate)
{
    const auto noise = FilterResponse::whiteNoise (2 * 384000);

    for (const auto rate : sampleRates)
        for (const auto cutoff : { 100.0f, 8000.0f, 20000.0f })
        {
            SCOPED_TRACE (testing::Message() << cutoff << " Hz at " << rate);

            OnePoleTPTFilter filter;
            filter.prepare ({ rate, 512, 2 });
            filter.setCutoff (cutoff);

            std::vector<float> lowPass (noise.size()), highPass (noise.size());
            for (size_t i = 0; i < noise.size(); ++i)
            {
                lowPass[i] = filter.processLowPass (0, noise[i]);
                highPass[i] = filter.processHighPass (1, noise[i]);
            }

            EXPECT_LE (largestMagnitude (lowPass), 2.0f);
            EXPECT_LE (largestMagnitude (highPass), 2.0f);
        }
}

// The bound holds cutoffs at 0.46 of the rate: any cutoff above it sounds
// exactly as the bound does, one below it does not (so no knob setting is
// touched at 44.1 kHz and above, where 20 kHz stays 3 dB down: see
// OnePoleTPTFilter.MeasuredHalfPowerPointIsTheCutoff).
TEST (LowRateStability, CutoffIsHeldAtTheBound)
{
    EXPECT_NEAR (std::tan (talv::dsp::maxPrewarpAngle), 7.92, 0.01);

    const auto lowPassImpulse = [] (double rate, float cutoff) {
        OnePoleTPTFilter filter;
        filter.prepare ({ rate, 512, 1 });
        filter.setCutoff (cutoff);
        return FilterResponse::impulseResponse ([&] (float x) { return filter.processLowPass (0, x); }, 64);
    };

    for (const auto rate : { 8000.0, 22050.0, 32000.0 })
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        const auto held = lowPassImpulse (rate, (float) rate);

        for (const auto cutoff : { (float) rate * 0.461f, (float) rate * 0.5f, 20000.0f })
            EXPECT_EQ (lowPassImpulse (rate, cutoff), held) << cutoff << " Hz";

        EXPECT_NE (lowPassImpulse (rate, (float) rate * 0.459f), held);
    }
}
