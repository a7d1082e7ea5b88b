#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

/** One second-order Butterworth section, high-pass or low-pass, with one state
    per channel: the fixed 7 Hz high-pass and 20 kHz low-pass of the road.

    The response is that of JUCE's makeHighPass and makeLowPass, but the
    coefficients and the states are kept in double precision. A 7 Hz corner
    puts both poles within about 2 * pi * 7 / sampleRate of z = 1; in single
    precision that distance is lost at 192 kHz and above, the poles land on or
    outside the unit circle and the output runs away. In double precision the
    section stays stable at any rate a host may use.

    The samples themselves stay in single precision: each one is widened,
    filtered and rounded back.
*/
class FixedButterworthFilter
{
public:
    enum class Type { highPass, lowPass };

    explicit FixedButterworthFilter (Type filterType) noexcept : type (filterType) {}

    /** Designs the section for the sample rate and corner frequency. The corner
        must lie below half the sample rate. States are left as they are.
    */
    void setCornerFrequency (double sampleRate, double cornerFrequency) noexcept;

    /** The corner a low-pass can keep at this rate: the wanted corner itself
        wherever the design for it is stable in double precision, which holds
        for every corner below half the rate (for 20 kHz, at every rate above
        40 kHz); otherwise 0.46 of the rate, safely below half of it.
    */
    static double stableLowPassCorner (double sampleRate, double wantedCorner) noexcept;

    /** True when both poles of the section lie inside the unit circle. */
    bool isStable() const noexcept;

    /** Sizes the per-channel states for the prepared channel count and clears them. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears every channel's state. */
    void reset() noexcept;

    /** Filters the first numSamples samples of the buffer's channels in place,
        each channel through its own state; channels beyond the prepared count
        are left alone.
    */
    void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    /** The normalised coefficients b0, b1, b2, a1, a2 (a0 is 1). */
    const std::array<double, 5>& getCoefficients() const noexcept { return coefficients; }

private:
    struct ChannelState
    {
        double s1 = 0.0, s2 = 0.0;
    };

    Type type;
    std::array<double, 5> coefficients { 1.0, 0.0, 0.0, 0.0, 0.0 };
    std::vector<ChannelState> states;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FixedButterworthFilter)
};
