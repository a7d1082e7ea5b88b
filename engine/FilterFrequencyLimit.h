#pragma once

namespace talv::dsp
{
    /** The highest cutoff the equaliser's filters accept, as a share of the
        sample rate.

        The trapezoidal filters prewarp their cutoff with tan (pi * f / rate),
        which runs off to infinity at half the rate and turns negative beyond
        it, so a band or cutoff above half the rate makes a filter unstable.
        Every filter therefore holds its cutoff at or below this share of the
        rate. At 44.1 kHz and above no setting of the knobs reaches it (the
        highest, the 20 kHz low-pass, sits at 0.4535 of 44.1 kHz), so only
        lower rates are affected.
    */
    inline constexpr float maxCutoffShareOfSampleRate = 0.46f;

    /** Single-precision pi, as the filters' cutoff arithmetic uses it. */
    inline constexpr float pi = 3.1415927f;

    /** The largest tangent argument pi * f * T that the filters use. */
    inline constexpr float maxPrewarpAngle = maxCutoffShareOfSampleRate * pi;
}
