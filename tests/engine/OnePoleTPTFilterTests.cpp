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

// The low-pass's measured -3 dB point: found by bisection of the response
// between a decade below and just above the cutoff, it lies on the cutoff at
// every rate, from 20 Hz to 20 kHz (prewarping keeps it there up high).
TEST (OnePoleTPTFilter, MeasuredHalfPowerPointIsTheCutoff)
{
    const auto halfPower = 10.0 * std::log10 (0.5);

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto cutoff : { 20.0f, 100.0f, 8000.0f, 20000.0f })
        {
            SCOPED_TRACE (testing::Message() << cutoff << " Hz at " << rate);
            const auto response = onePoleImpulse (Mode::lowPass, rate, cutoff);

            auto below = 0.1 * cutoff, above = std::min (1.1 * cutoff, 0.5 * rate);
            ASSERT_GT (FilterResponse::magnitudeDecibels (response, below, rate), halfPower);
            ASSERT_LT (FilterResponse::magnitudeDecibels (response, above, rate), halfPower);

            for (int step = 0; step < 40; ++step)
            {
                const auto middle = 0.5 * (below + above);
                (FilterResponse::magnitudeDecibels (response, middle, rate) > halfPower ? below : above) = middle;
            }

            EXPECT_NEAR (below, cutoff, 1.0e-4 * cutoff);
        }
}

// Preparing again keeps the state of a channel that exists and adds a cleared
// one; reset clears them all. Each is heard against a filter that was not
// prepared again, or a fresh one.
TEST (OnePoleTPTFilter, PrepareKeepsExistingStatesAndResetClearsThem)
{
    const auto prepared = [] (int numChannels) {
        OnePoleTPTFilter filter;
        filter.prepare ({ 48000.0, 512, (juce::uint32) numChannels });
        filter.setCutoff (1000.0f);
        return filter;
    };

    auto filter = prepared (1), untouched = prepared (1), fresh = prepared (2);
    filter.processLowPass (0, 1.0f);
    untouched.processLowPass (0, 1.0f);

    filter.prepare ({ 48000.0, 512, 2 });
    filter.setCutoff (1000.0f);
    EXPECT_EQ (filter.processLowPass (0, 0.0f), untouched.processLowPass (0, 0.0f));
    EXPECT_NE (filter.processLowPass (0, 0.0f), 0.0f);
    EXPECT_EQ (filter.processHighPass (1, 1.0f), fresh.processHighPass (1, 1.0f));

    filter.reset();
    for (int channel = 0; channel < 2; ++channel)
    {
        auto cleared = prepared (2);
        EXPECT_EQ (filter.processLowPass (channel, 0.5f), cleared.processLowPass (channel, 0.5f)) << channel;
    }
}
