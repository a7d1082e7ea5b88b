#include <gtest/gtest.h>

#include "OnePoleTPTFilter.h"
#include "support/FilterResponse.h"

namespace
{
    enum class Mode { lowPass, highPass };

    std::vector<float> onePoleImpulse (Mode mode, double sampleRate, float cutoff)
    {
        OnePoleTPTFilter filter;
        filter.prepare ({ sampleRate, 512, 1 });
        filter.setCutoff (cutoff);

        return FilterResponse::impulseResponse ([&] (float x) {
            return mode == Mode::lowPass ? filter.processLowPass (0, x) : filter.processHighPass (0, x);
        }, 1 << 16);
    }
}

// Both outputs are 3 dB down at the cutoff; the low-pass passes 0 Hz and
// stops half the rate, the high-pass the reverse.
TEST (OnePoleTPTFilter, ThreeDecibelsDownAtTheCutoff)
{
    struct Case { double sampleRate; float cutoff; };
    const Case cases[] = { { 44100.0, 20.0f }, { 48000.0, 100.0f }, { 44100.0, 8000.0f }, { 44100.0, 20000.0f }, { 192000.0, 20000.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.cutoff << " Hz at " << c.sampleRate);
        const auto halfPower = 10.0 * std::log10 (0.5);

        const auto lowPass = onePoleImpulse (Mode::lowPass, c.sampleRate, c.cutoff);
        EXPECT_NEAR (FilterResponse::magnitudeDecibels (lowPass, c.cutoff, c.sampleRate), halfPower, 0.01);
        EXPECT_NEAR (FilterResponse::magnitudeDecibels (lowPass, 0.0, c.sampleRate), 0.0, 0.01);
        EXPECT_LT (FilterResponse::magnitudeDecibels (lowPass, 0.5 * c.sampleRate, c.sampleRate), -100.0);

        const auto highPass = onePoleImpulse (Mode::highPass, c.sampleRate, c.cutoff);
        EXPECT_NEAR (FilterResponse::magnitudeDecibels (highPass, c.cutoff, c.sampleRate), halfPower, 0.01);
        EXPECT_NEAR (FilterResponse::magnitudeDecibels (highPass, 0.5 * c.sampleRate, c.sampleRate), 0.0, 0.01);
    }
}

// A constant input: the high-pass decays to 0 and the low-pass settles on the
// input, within what single-precision states resolve at a 20 Hz cutoff.
TEST (OnePoleTPTFilter, ConstantInputSettles)
{
    OnePoleTPTFilter filter;
    filter.prepare ({ 44100.0, 512, 2 });
    filter.setCutoff (20.0f);

    float highPass = 1.0f, lowPass = 0.0f;

    for (int i = 0; i < 44100; ++i)
    {
        highPass = filter.processHighPass (0, 0.5f);
        lowPass = filter.processLowPass (1, 0.5f);
    }

    EXPECT_NEAR (highPass, 0.0f, 1.0e-4f);
    EXPECT_NEAR (lowPass, 0.5f, 1.0e-4f);
}

// The cutoff arithmetic is single precision with pi * f formed first.
TEST (OnePoleTPTFilter, IntegratorGainIsThePrewarpedTangent)
{
    OnePoleTPTFilter filter;
    EXPECT_EQ (filter.getSamplePeriod(), 0.0f);
    EXPECT_EQ (filter.getNumChannels(), 0);

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto cutoff : { 20.0f, 100.0f, 8000.0f, 20000.0f })
        {
            filter.prepare ({ rate, 512, 1 });
            filter.setCutoff (cutoff);
            const auto period = (float) (1.0 / rate);
            EXPECT_EQ (filter.getIntegratorGain(), std::tan (cutoff * 3.1415927f * period)) << cutoff << " Hz at " << rate;
        }
}

// Preparing again keeps the states of channels that exist, adds cleared ones
// and drops the rest; reset clears them all.
TEST (OnePoleTPTFilter, PrepareKeepsExistingStatesAndResetClearsThem)
{
    OnePoleTPTFilter filter;
    filter.prepare ({ 48000.0, 512, 1 });
    filter.setCutoff (1000.0f);
    filter.processLowPass (0, 1.0f);

    const auto state = filter.getState (0);
    ASSERT_NE (state, 0.0f);

    filter.prepare ({ 44100.0, 512, 2 });
    ASSERT_EQ (filter.getNumChannels(), 2);
    EXPECT_EQ (filter.getState (0), state);
    EXPECT_EQ (filter.getState (1), 0.0f);

    filter.processHighPass (1, 1.0f);
    filter.reset();
    EXPECT_EQ (filter.getState (0), 0.0f);
    EXPECT_EQ (filter.getState (1), 0.0f);
}
