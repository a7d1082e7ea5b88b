#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "FilterFrequencyLimit.h"

namespace talv::dsp
{

/**
    A trapezoidal state-variable filter in low-shelf or bell form, in single
    precision, for the equaliser's bands.

    The filter integrates with the trapezoidal rule and mixes its high-pass,
    band-pass and low-pass parts into the shelf or bell. With a linear gain
    of 1 both forms pass the signal unchanged for any cutoff and Q, and
    because the structure stays stable while its coefficients move, cutoff,
    Q and gain may be changed every sample.

    The low shelf has the gain G well below the cutoff and unity well above;
    the bell has the gain G at the cutoff and unity far from it.
*/
class StateVariableFilter
{
public:
    enum class Type
    {
        lowShelf,
        bell
    };

    explicit StateVariableFilter (Type filterType) noexcept
        : type (filterType)
    {
        updateCoefficients();
    }

    /** Sets the sample period, gives every channel of the spec two cleared
        integrator states and recomputes the coefficients.
    */
    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        samplePeriod = (float) (1.0 / spec.sampleRate);
        s1.assign (spec.numChannels, 0.0f);
        s2.assign (spec.numChannels, 0.0f);
        updateCoefficients();
    }

    /** Clears both integrator states of every channel. */
    void reset() noexcept
    {
        std::fill (s1.begin(), s1.end(), 0.0f);
        std::fill (s2.begin(), s2.end(), 0.0f);
    }

    /** Sets cutoff (Hz), Q and linear gain together and recomputes the
        coefficients once. The cutoff is held below half the sample rate
        (see FilterFrequencyLimit.h).
    */
    void setParameters (float newCutoffHz, float newQ, float newLinearGain) noexcept
    {
        cutoff = newCutoffHz;
        q = newQ;
        gain = newLinearGain;
        updateCoefficients();
    }

    /** Runs one sample of one channel through the filter. */
    float processSample (int channel, float x) noexcept
    {
        auto& state1 = s1[(size_t) channel];
        auto& state2 = s2[(size_t) channel];

        const auto d = x - state2;
        const auto hp = a1 * d - ak * state1;
        const auto bp = a1 * state1 + a2 * d;
        const auto lp = state2 + a2 * state1 + a3 * d;

        state1 = 2.0f * bp - state1;
        state2 = 2.0f * lp - state2;

        if (type == Type::lowShelf)
            return k0A * bp + Asq * lp + hp;

        return hp + lp + k0A * bp;
    }


private:
    void updateCoefficients() noexcept
    {
        const auto angle = std::min (cutoff * pi * samplePeriod, maxPrewarpAngle);
        const auto g0 = std::tan (angle);
        const auto k0 = 1.0f / q;
        const auto A = std::sqrt (gain);
        const auto sqrtA = std::sqrt (A);

        // The shelf moves its prewarped cutoff by the fourth root of the gain,
        // the bell narrows or widens its damping by the square root.
        const auto g = type == Type::lowShelf ? g0 / sqrtA : g0;
        const auto k = type == Type::lowShelf ? k0 : k0 / A;

        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
        ak = (g + k) * a1;
        k0A = k0 * A;
        Asq = A * A;
    }

    const Type type;

    float cutoff = 1000.0f;
    float q = 0.70710678f;
    float gain = 1.0f;
    float samplePeriod = (float) (1.0 / 44100.0);

    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, ak = 0.0f, k0A = 0.0f, Asq = 0.0f;

    std::vector<float> s1, s2;
};

} // namespace talv::dsp
