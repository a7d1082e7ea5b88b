#pragma once

#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <vector>

// Helpers shared by the equaliser's filter tests.
namespace FilterResponse
{
    inline constexpr double pi = 3.14159265358979323846;

    /** The impulse response of a per-sample process function. */
    inline std::vector<float> impulseResponse (const std::function<float (float)>& process, int length)
    {
        std::vector<float> response ((size_t) length);

        for (int n = 0; n < length; ++n)
            response[(size_t) n] = process (n == 0 ? 1.0f : 0.0f);

        return response;
    }

    /** The magnitude in dB of an impulse response at one frequency. */
    inline double magnitudeDecibels (const std::vector<float>& response, double frequency, double sampleRate)
    {
        std::complex<double> sum;
        const auto omega = 2.0 * pi * frequency / sampleRate;

        for (size_t n = 0; n < response.size(); ++n)
            sum += (double) response[n] * std::polar (1.0, -omega * (double) n);

        return 20.0 * std::log10 (std::abs (sum));
    }

    enum class Shape { lowShelf, bell };

    /** The analogue prototype of the trapezoidal shelf and bell, evaluated
        through the bilinear map that prewarps at the cutoff. */
    inline double analyticDecibels (Shape shape, double sampleRate, double cutoff, double q, double gain, double frequency)
    {
        const auto w = std::tan (pi * frequency / sampleRate) / std::tan (pi * cutoff / sampleRate);
        const std::complex<double> s (0.0, w);
        const auto A = std::sqrt (gain);

        std::complex<double> h;

        if (shape == Shape::lowShelf)
            h = A * (s * s + std::sqrt (A) / q * s + A) / (A * s * s + std::sqrt (A) / q * s + 1.0);
        else
            h = (s * s + A / q * s + 1.0) / (s * s + s / (A * q) + 1.0);

        return 20.0 * std::log10 (std::abs (h));
    }

    /** Uniform white noise in [-1, 1] from a fixed seed. */
    inline std::vector<float> whiteNoise (int length, unsigned seed = 1234)
    {
        std::mt19937 generator (seed);
        std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
        std::vector<float> noise ((size_t) length);

        for (auto& sample : noise)
            sample = distribution (generator);

        return noise;
    }
}
