#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

/** How the equaliser hands new targets to its linear ramps. */
namespace EqualiserRampTargets
{
    /** True when two targets are the same value to within float rounding:
        for finite values a difference of at most the smallest normal float
        or of at most epsilon times the larger magnitude; otherwise exactly
        equal.
    */
    inline bool isSameTarget (float a, float b) noexcept
    {
        if (! std::isfinite (a) || ! std::isfinite (b))
            return a == b;

        const auto difference = std::abs (a - b);

        return difference <= std::numeric_limits<float>::min()
            || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
    }

    /** Gives a ramp a new target. A target that only differs by rounding
        from the present one leaves a running ramp alone instead of starting
        a new full-length one.
    */
    template <typename Ramp>
    void setRampTarget (Ramp& ramp, float target) noexcept
    {
        if (! isSameTarget (target, ramp.getTargetValue()))
            ramp.setTargetValue (target);
    }

    /** Gives a band's gain ramp a new target only when the gain differs from
        the last one it was given (kept in lastGain).
    */
    template <typename Ramp>
    void setGainTargetOnChange (Ramp& ramp, float& lastGain, float gain) noexcept
    {
        if (gain != lastGain)
        {
            setRampTarget (ramp, gain);
            lastGain = gain;
        }
    }
}
