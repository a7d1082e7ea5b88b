#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>

/**
    The equaliser's band frequencies by knob position, its Q formulas and its
    decibel-to-gain conversion.

    The LF and HF Q and the HF frequency at position 2 follow the band gain.
    They are evaluated in double precision from the single-precision gain and
    constants, rounded to single precision, and made positive last.
*/
namespace EqualiserTables
{
    inline constexpr std::array<float, 4> lowShelfFrequencies  { 113.882f, 235.0f, 404.205f, 610.0f };
    inline constexpr std::array<float, 5> lowMidFrequencies    { 180.0f, 240.0f, 500.0f, 700.0f, 1000.0f };
    inline constexpr std::array<float, 5> highMidFrequencies   { 800.0f, 1500.0f, 3000.0f, 5000.0f, 8000.0f };
    inline constexpr std::array<float, 4> highBandFrequencies  { 5000.0f, 8000.0f, 0.0f, 18000.0f };

    // The HF position at which the frequency follows the HF gain instead of the table.
    inline constexpr int highBandTrackingPosition = 2;

    // Slope constants of the LF Q: positions 0 to 2 use the first, position 3
    // the second, one single-precision step below it.
    inline constexpr float lowShelfQSlope = 0.46692702f;
    inline constexpr float lowShelfQSlopeTopPosition = 0.46692699f;

    // Slope constant of the HF Q: one single-precision step above 0.2.
    inline constexpr float highBandQSlope = 0.20000002f;

    inline constexpr float qAtZeroDecibels = 0.1f;

    /** A stepped knob's raw value as a table index, kept within the table. */
    template <size_t size>
    int positionIndex (float rawPosition) noexcept
    {
        return juce::jlimit (0, (int) size - 1, (int) rawPosition);
    }

    /** The linear gain of a band gain in dB. */
    inline float decibelsToBandGain (float decibels) noexcept
    {
        return std::pow (10.0f, decibels / 20.0f);
    }

    inline float lowShelfFrequency (float rawPosition) noexcept
    {
        return lowShelfFrequencies[(size_t) positionIndex<4> (rawPosition)];
    }

    inline float lowMidFrequency (float rawPosition) noexcept
    {
        return lowMidFrequencies[(size_t) positionIndex<5> (rawPosition)];
    }

    inline float highMidFrequency (float rawPosition) noexcept
    {
        return highMidFrequencies[(size_t) positionIndex<5> (rawPosition)];
    }

    /** The HF frequency; at position 2 it moves 125 Hz per dB of HF gain
        around 10 kHz.
    */
    inline float highBandFrequency (float rawPosition, float highBandDecibels) noexcept
    {
        const auto position = positionIndex<4> (rawPosition);

        if (position == highBandTrackingPosition)
            return std::abs ((float) ((double) 2000.0f * (double) highBandDecibels / (double) 16.0f
                                      + (double) 10000.0f));

        return highBandFrequencies[(size_t) position];
    }

    /** The LF Q: 0.1 at 0 dB, wider with boost and cut, near 0 at -3.427 dB. */
    inline float lowShelfQ (float rawPosition, float lowShelfDecibels) noexcept
    {
        const auto slope = positionIndex<4> (rawPosition) == 3 ? lowShelfQSlopeTopPosition : lowShelfQSlope;

        return std::abs ((float) ((double) lowShelfDecibels * (double) slope / (double) 16.0f
                                  + (double) qAtZeroDecibels));
    }

    /** The HF Q: 0.1 at 0 dB and -16 dB, 0.3 at +16 dB, near 0 at -8 dB. */
    inline float highBandQ (float highBandDecibels) noexcept
    {
        return std::abs ((float) ((double) highBandDecibels * (double) highBandQSlope / (double) 16.0f
                                  + (double) qAtZeroDecibels));
    }
}
