#include <gtest/gtest.h>

#include "StateVariableFilter.h"
#include "EqualiserTables.h"
#include "support/FilterResponse.h"

using talv::dsp::StateVariableFilter;

namespace
{
    using Type = StateVariableFilter::Type;

    juce::dsp::ProcessSpec specFor (double sampleRate, juce::uint32 channels = 1)
    {
        return { sampleRate, 512, channels };
    }

    /** The filter's impulse response on channel 0 with fixed settings. */
    std::vector<float> svfImpulse (Type type, double sampleRate, float cutoff, float q, float gain, int length = 1 << 15)
    {
        StateVariableFilter filter (type);
        filter.prepare (specFor (sampleRate));
        filter.setParameters (cutoff, q, gain);
        return FilterResponse::impulseResponse ([&] (float x) { return filter.processSample (0, x); }, length);
    }

    double analyticDecibels (Type type, double sampleRate, double cutoff, double q, double gain, double frequency)
    {
        return FilterResponse::analyticDecibels (type == Type::lowShelf ? FilterResponse::Shape::lowShelf : FilterResponse::Shape::bell,
                                                 sampleRate, cutoff, q, gain, frequency);
    }

    struct ResponseCase
    {
        Type type;
        double sampleRate;
        float cutoff, q, decibels;
    };
}

// The measured response matches the trapezoidal shelf and bell at frequencies
// around and far from the cutoff.
TEST (StateVariableFilter, ResponseMatchesTheAnalyticShelfAndBell)
{
    const ResponseCase cases[] = {
        { Type::bell,      44100.0, 1000.0f,   0.55f, 10.0f },
        { Type::bell,      48000.0, 8000.0f,   0.1f, -10.0f },
        { Type::bell,      44100.0, 180.0f,    1.0f, -10.0f },
        { Type::bell,      96000.0, 18000.0f,  0.3f,  16.0f },
        { Type::bell,      44100.0, 18000.0f,  0.1f, -16.0f },
        { Type::lowShelf,  44100.0, 113.882f,  0.567f, 16.0f },
        { Type::lowShelf,  48000.0, 610.0f,    0.367f, -16.0f },
        { Type::lowShelf, 192000.0, 235.0f,    0.1f,   6.0f },
    };

    for (const auto& c : cases)
    {
        const auto gain = EqualiserTables::decibelsToBandGain (c.decibels);
        const auto response = svfImpulse (c.type, c.sampleRate, c.cutoff, c.q, gain);

        for (const auto frequency : { 20.0, 0.5 * c.cutoff, (double) c.cutoff, 2.0 * c.cutoff, 0.4 * c.sampleRate })
        {
            SCOPED_TRACE (testing::Message() << (c.type == Type::bell ? "bell " : "shelf ") << c.cutoff << " Hz, Q "
                                             << c.q << ", " << c.decibels << " dB at " << c.sampleRate << ", measured at " << frequency);
            EXPECT_NEAR (FilterResponse::magnitudeDecibels (response, frequency, c.sampleRate),
                         analyticDecibels (c.type, c.sampleRate, c.cutoff, c.q, gain, frequency), 0.02);
        }
    }
}

// A bell reaches its gain at the cutoff; a shelf its gain well below the
// cutoff and unity well above it.
TEST (StateVariableFilter, BellPeaksAtTheGainAndShelfPlateausAtGainAndUnity)
{
    for (const auto decibels : { -16.0f, -10.0f, -3.0f, 4.5f, 10.0f, 16.0f })
    {
        SCOPED_TRACE (decibels);
        const auto gain = EqualiserTables::decibelsToBandGain (decibels);

        const auto bell = svfImpulse (Type::bell, 48000.0, 1500.0f, 0.7f, gain);
        EXPECT_NEAR (FilterResponse::magnitudeDecibels (bell, 1500.0, 48000.0), decibels, 0.01);
        EXPECT_NEAR (FilterResponse::magnitudeDecibels (bell, 20.0, 48000.0), 0.0, 0.05);

        const auto shelf = svfImpulse (Type::lowShelf, 48000.0, 404.205f, 0.3f, gain);
        EXPECT_NEAR (FilterResponse::magnitudeDecibels (shelf, 5.0, 48000.0), decibels, 0.05);
        EXPECT_NEAR (FilterResponse::magnitudeDecibels (shelf, 20000.0, 48000.0), 0.0, 0.05);
    }
}

// With a gain of 1 both forms pass any signal unchanged, for any cutoff and Q,
// down to the near-zero Q that the LF and HF formulas reach.
TEST (StateVariableFilter, UnityGainPassesTheSignalUnchanged)
{
    const auto noise = FilterResponse::whiteNoise (20000);

    for (const auto type : { Type::lowShelf, Type::bell })
        for (const auto cutoff : { 20.0f, 1000.0f, 18000.0f })
            for (const auto q : { 7.45e-9f, 0.1f, 1.0f })
            {
                SCOPED_TRACE (testing::Message() << (type == Type::bell ? "bell " : "shelf ") << cutoff << " Hz, Q " << q);

                StateVariableFilter filter (type);
                filter.prepare (specFor (44100.0));
                filter.setParameters (cutoff, q, 1.0f);

                auto largestError = 0.0f;

                for (const auto x : noise)
                    largestError = std::max (largestError, std::abs (filter.processSample (0, x) - x));

                EXPECT_LT (largestError, 1.0e-5f);
            }
}

// At the gains where the Q formulas come close to 0 the bands act as a plain
// broadband gain: the HF bell at -8 dB gives -8 dB, the LF shelf at -3.427 dB
// half of that.
TEST (StateVariableFilter, NearZeroQActsAsBroadbandGain)
{
    struct Case { Type type; float cutoff, q, decibels, expectedDecibels; };

    const Case cases[] = {
        { Type::bell,     10000.0f, EqualiserTables::highBandQ (-8.0f),        -8.0f,   -8.0f },
        { Type::bell,     18000.0f, EqualiserTables::highBandQ (-8.0f),        -8.0f,   -8.0f },
        { Type::lowShelf,   235.0f, EqualiserTables::lowShelfQ (1.0f, -3.427f), -3.427f, -3.427f / 2.0f },
    };

    for (const auto& c : cases)
    {
        const auto response = svfImpulse (c.type, 44100.0, c.cutoff, c.q, EqualiserTables::decibelsToBandGain (c.decibels));

        for (const auto frequency : { 50.0, 235.0, 1000.0, 10000.0, 18000.0 })
        {
            SCOPED_TRACE (testing::Message() << c.cutoff << " Hz, Q " << c.q << ", at " << frequency);
            EXPECT_NEAR (FilterResponse::magnitudeDecibels (response, frequency, 44100.0), c.expectedDecibels, 0.02);
        }
    }
}

// Preparing sets the sample period, gives every channel two cleared states
// and keeps the cutoff, Q and gain; channels run on their own states, and
// reset clears them. Each is heard against a fresh filter's impulse response.
TEST (StateVariableFilter, PrepareAndResetHandleEachChannelsStates)
{
    constexpr int length = 256;
    const auto impulseOn = [&] (StateVariableFilter& filter, int channel) {
        return FilterResponse::impulseResponse ([&] (float x) { return filter.processSample (channel, x); }, length);
    };

    // At its defaults (1000 Hz, Q 1/sqrt 2, gain 1) the bell passes the signal.
    StateVariableFilter filter (Type::bell);
    filter.prepare (specFor (44100.0));
    EXPECT_NEAR (filter.processSample (0, 0.5f), 0.5f, 1.0e-6f);

    filter.prepare (specFor (96000.0, 2));
    filter.setParameters (1000.0f, 0.5f, 2.0f);
    const auto at96k = svfImpulse (Type::bell, 96000.0, 1000.0f, 0.5f, 2.0f, length);
    EXPECT_EQ (impulseOn (filter, 0), at96k);
    EXPECT_EQ (impulseOn (filter, 1), at96k);

    filter.processSample (0, 1.0f);
    filter.processSample (1, 1.0f);
    filter.reset();
    EXPECT_EQ (impulseOn (filter, 0), at96k);
    EXPECT_EQ (impulseOn (filter, 1), at96k);

    filter.processSample (0, 1.0f);
    filter.prepare (specFor (48000.0, 1));
    EXPECT_EQ (impulseOn (filter, 0), svfImpulse (Type::bell, 48000.0, 1000.0f, 0.5f, 2.0f, length));
}
