#include <gtest/gtest.h>

#include "EqualiserTables.h"

using namespace EqualiserTables;

// At position 2 the HF frequency moves 125 Hz per dB of HF gain around 10 kHz.
TEST (EqualiserTables, HighBandFrequencyTracksTheGainAtPositionTwo)
{
    const std::pair<float, float> cases[] = { { -16.0f, 8000.0f }, { -8.0f, 9000.0f }, { 0.0f, 10000.0f },
                                              { 3.2f, 10400.0f }, { 16.0f, 12000.0f } };

    for (const auto& [decibels, frequency] : cases)
        EXPECT_FLOAT_EQ (highBandFrequency (2.0f, decibels), frequency) << decibels;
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
