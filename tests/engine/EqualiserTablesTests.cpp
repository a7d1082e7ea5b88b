#include <gtest/gtest.h>

#include "EqualiserTables.h"

using namespace EqualiserTables;

TEST (EqualiserTables, BandFrequenciesByPosition)
{
    const std::array<float, 4> lf { 113.882f, 235.0f, 404.205f, 610.0f };
    const std::array<float, 5> lm { 180.0f, 240.0f, 500.0f, 700.0f, 1000.0f };
    const std::array<float, 5> hm { 800.0f, 1500.0f, 3000.0f, 5000.0f, 8000.0f };

    for (int p = 0; p < 4; ++p)
        EXPECT_EQ (lowShelfFrequency ((float) p), lf[(size_t) p]) << p;

    for (int p = 0; p < 5; ++p)
    {
        EXPECT_EQ (lowMidFrequency ((float) p), lm[(size_t) p]) << p;
        EXPECT_EQ (highMidFrequency ((float) p), hm[(size_t) p]) << p;
    }

    EXPECT_EQ (highBandFrequency (0.0f, 5.0f), 5000.0f);
    EXPECT_EQ (highBandFrequency (1.0f, 5.0f), 8000.0f);
    EXPECT_EQ (highBandFrequency (3.0f, 5.0f), 18000.0f);
}

// At position 2 the HF frequency moves 125 Hz per dB of HF gain around 10 kHz.
TEST (EqualiserTables, HighBandFrequencyTracksTheGainAtPositionTwo)
{
    const std::pair<float, float> cases[] = { { -16.0f, 8000.0f }, { -8.0f, 9000.0f }, { 0.0f, 10000.0f },
                                              { 3.2f, 10400.0f }, { 16.0f, 12000.0f } };

    for (const auto& [decibels, frequency] : cases)
        EXPECT_FLOAT_EQ (highBandFrequency (2.0f, decibels), frequency) << decibels;
}

// The Q values that the band shapes rest on, from the formulas' own constants.
TEST (EqualiserTables, QFormulasGiveTheirKnownValues)
{
    EXPECT_FLOAT_EQ (lowShelfQ (1.0f, 0.0f), 0.1f);
    EXPECT_NEAR (lowShelfQ (1.0f, 16.0f), 0.567f, 5.0e-4f);
    EXPECT_NEAR (lowShelfQ (1.0f, -16.0f), 0.367f, 5.0e-4f);
    EXPECT_NEAR (lowShelfQ (1.0f, -3.427f), 1.0e-5f, 1.0e-6f);

    EXPECT_FLOAT_EQ (highBandQ (0.0f), 0.1f);
    EXPECT_NEAR (highBandQ (-16.0f), 0.1f, 1.0e-7f);
    EXPECT_NEAR (highBandQ (16.0f), 0.3f, 1.0e-7f);
    EXPECT_NEAR (highBandQ (-8.0f), 7.45e-9f, 1.0e-11f);

    // The two LF slope constants are one single-precision step apart, the HF
    // one a step above 0.2.
    EXPECT_EQ (std::nextafter (lowShelfQSlopeTopPosition, 1.0f), lowShelfQSlope);
    EXPECT_EQ (std::nextafter (0.2f, 1.0f), highBandQSlope);

    // Only position 3 takes the smaller LF slope.
    EXPECT_EQ (lowShelfQ (0.0f, 12.0f), lowShelfQ (2.0f, 12.0f));
    EXPECT_EQ (lowShelfQ (3.0f, 12.0f), (float) ((double) 12.0f * (double) lowShelfQSlopeTopPosition / 16.0 + (double) 0.1f));
    EXPECT_EQ (lowShelfQ (1.0f, 12.0f), (float) ((double) 12.0f * (double) lowShelfQSlope / 16.0 + (double) 0.1f));
}

// Across every value the gain knobs can take the LF and HF Q stay above 0.
TEST (EqualiserTables, QFormulasNeverReachZero)
{
    for (int step = -16000; step <= 16000; ++step)
    {
        const auto decibels = (float) step * 0.001f;

        ASSERT_GT (highBandQ (decibels), 0.0f) << decibels;

        for (const auto position : { 0.0f, 3.0f })
            ASSERT_GT (lowShelfQ (position, decibels), 0.0f) << decibels;
    }
}

TEST (EqualiserTables, BandGainIsTenToTheDecibelsOverTwenty)
{
    for (const auto decibels : { -16.0f, -10.0f, -3.427f, 0.0f, 6.0f, 16.0f })
        EXPECT_FLOAT_EQ (decibelsToBandGain (decibels), (float) std::pow (10.0, decibels / 20.0)) << decibels;

    EXPECT_EQ (decibelsToBandGain (0.0f), 1.0f);
}
