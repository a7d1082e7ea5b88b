#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include "EqualiserRampTargets.h"

using namespace EqualiserRampTargets;

namespace
{
    using LinearRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    /** A ramp prepared as the equaliser prepares its twelve, standing at value. */
    LinearRamp preparedRamp (double sampleRate, float value)
    {
        LinearRamp ramp;
        ramp.setCurrentAndTargetValue (value);
        ramp.reset (sampleRate, 0.5);
        return ramp;
    }

    int stepsUntilSettled (LinearRamp& ramp)
    {
        int steps = 0;

        while (ramp.isSmoothing())
        {
            ramp.getNextValue();
            ++steps;
        }

        return steps;
    }
}

// A new target ramps linearly from the present value over floor (0.5 * rate)
// samples and lands exactly on the target.
TEST (EqualiserRamp, RampLengthIsHalfASecondOfSamples)
{
    for (const auto rate : { 8000.0, 44100.0, 48000.0, 88200.0, 192000.0, 22050.5 })
    {
        SCOPED_TRACE (rate);
        auto ramp = preparedRamp (rate, 180.0f);
        setRampTarget (ramp, 1000.0f);

        const auto length = (int) std::floor (0.5 * rate);
        const auto halfway = length / 2;

        for (int i = 0; i < halfway; ++i)
            ramp.getNextValue();

        // Single-precision steps accumulate a little rounding over a long ramp.
        EXPECT_NEAR (ramp.getCurrentValue(), 180.0f + 820.0f * (float) halfway / (float) length, 0.5f);
        EXPECT_EQ (stepsUntilSettled (ramp), length - halfway);
        EXPECT_EQ (ramp.getCurrentValue(), 1000.0f);
    }
}

// A different target during a ramp restarts a full-length ramp from the value
// reached; the same target again, or one that differs only by rounding,
// leaves the running ramp alone.
TEST (EqualiserRamp, RestartRules)
{
    const auto length = 22050;

    auto ramp = preparedRamp (44100.0, 800.0f);
    setRampTarget (ramp, 8000.0f);

    for (int i = 0; i < 1000; ++i)
        ramp.getNextValue();

    const auto reached = ramp.getCurrentValue();

    setRampTarget (ramp, 8000.0f);
    setRampTarget (ramp, std::nextafter (8000.0f, 9000.0f));
    EXPECT_EQ (stepsUntilSettled (ramp), length - 1000);
    EXPECT_EQ (ramp.getTargetValue(), 8000.0f);

    ramp = preparedRamp (44100.0, 800.0f);
    setRampTarget (ramp, 8000.0f);

    for (int i = 0; i < 1000; ++i)
        ramp.getNextValue();

    setRampTarget (ramp, 3000.0f);
    EXPECT_FLOAT_EQ (ramp.getNextValue(), reached + (3000.0f - reached) / (float) length);
    EXPECT_EQ (stepsUntilSettled (ramp), length - 1);
    EXPECT_EQ (ramp.getCurrentValue(), 3000.0f);
}

// A gain ramp hears of a gain only when it differs from the last one given,
// even when the ramp itself was moved elsewhere meanwhile.
TEST (EqualiserRamp, GainTargetsOnlyOnAChange)
{
    auto ramp = preparedRamp (44100.0, 0.0f);
    float lastGain = 0.0f;

    setGainTargetOnChange (ramp, lastGain, 2.0f);
    EXPECT_EQ (ramp.getTargetValue(), 2.0f);
    EXPECT_EQ (lastGain, 2.0f);

    // A release leaves the ramp heading for 1.0; the same gain is not given again.
    ramp.reset (1);
    setRampTarget (ramp, 1.0f);
    ramp.reset (44100.0, 0.5);
    EXPECT_EQ (ramp.getCurrentValue(), 1.0f);

    setGainTargetOnChange (ramp, lastGain, 2.0f);
    EXPECT_EQ (ramp.getTargetValue(), 1.0f);
    EXPECT_FALSE (ramp.isSmoothing());

    setGainTargetOnChange (ramp, lastGain, 2.5f);
    EXPECT_EQ (ramp.getTargetValue(), 2.5f);
    EXPECT_TRUE (ramp.isSmoothing());
}

TEST (EqualiserRamp, SameTargetTolerance)
{
    EXPECT_TRUE (isSameTarget (1.0f, 1.0f));
    EXPECT_TRUE (isSameTarget (1000.0f, std::nextafter (1000.0f, 2000.0f)));
    EXPECT_FALSE (isSameTarget (1000.0f, 1000.25f));
    EXPECT_TRUE (isSameTarget (0.0f, std::numeric_limits<float>::denorm_min()));
    EXPECT_FALSE (isSameTarget (0.0f, 1.0e-30f));
    EXPECT_TRUE (isSameTarget (std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()));
    EXPECT_FALSE (isSameTarget (std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max()));
}
