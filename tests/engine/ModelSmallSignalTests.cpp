#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include "ModelBank.h"

#include <cmath>
#include <complex>
#include <random>
#include <vector>

// Quiet passages, fades and reverb tails meet a drive model far below its
// knee, where it must act as a plain linear filter: no narrow resonance that
// whistles on quiet material, and the same gain whatever the level. Every
// embedded model is measured at its own rate with white noise, its transfer
// function estimated by averaged cross-spectra.

namespace
{
    constexpr double groupRates[ModelBank::numRateGroups] { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    constexpr int segmentsAveraged = 16;
    constexpr double lowestHz = 20.0;
    constexpr double highestHz = 20000.0;

    struct SmallSignalResponse
    {
        std::vector<double> power;   // |H|^2 per bin
        double binHz = 0.0;
        double gainDb = 0.0;         // output over input power from 20 Hz to 20 kHz
    };

    // A frequency resolution of about 6 Hz at every rate.
    int fftOrderFor (double rate)
    {
        return (int) std::ceil (std::log2 (rate / 6.0));
    }

    SmallSignalResponse measure (RT_LSTM& model, double rate, double levelDb)
    {
        const int order = fftOrderFor (rate);
        const int size = 1 << order;
        const int hop = size / 2;
        const int settle = (int) (0.1 * rate);
        const int length = settle + hop * (segmentsAveraged + 1);

        // White noise at the given RMS level (uniform: RMS = amplitude / sqrt 3).
        std::mt19937 random (1234);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
        const auto amplitude = (float) (std::sqrt (3.0) * std::pow (10.0, levelDb / 20.0));
        std::vector<float> input ((size_t) length), output ((size_t) length);
        for (auto& s : input)
            s = amplitude * uniform (random);

        model.reset();
        model.process (input.data(), output.data(), length);

        juce::dsp::FFT fft (order);
        std::vector<float> window ((size_t) size);
        for (int i = 0; i < size; ++i)
            window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / size));

        const int bins = size / 2 + 1;
        std::vector<double> inputPower ((size_t) bins, 0.0), outputPower ((size_t) bins, 0.0);
        std::vector<std::complex<double>> cross ((size_t) bins);
        std::vector<std::complex<float>> x ((size_t) size), y ((size_t) size), xs ((size_t) size), ys ((size_t) size);

        for (int segment = 0; segment < segmentsAveraged; ++segment)
        {
            const auto start = (size_t) (settle + segment * hop);
            for (size_t i = 0; i < (size_t) size; ++i)
            {
                x[i] = { input[start + i] * window[i], 0.0f };
                y[i] = { output[start + i] * window[i], 0.0f };
            }
            fft.perform (x.data(), xs.data(), false);
            fft.perform (y.data(), ys.data(), false);
            for (size_t k = 0; k < (size_t) bins; ++k)
            {
                const std::complex<double> a (xs[k]), b (ys[k]);
                inputPower[k] += std::norm (a);
                outputPower[k] += std::norm (b);
                cross[k] += std::conj (a) * b;
            }
        }

        SmallSignalResponse response;
        response.binHz = rate / size;
        response.power.resize ((size_t) bins);
        double bandIn = 0.0, bandOut = 0.0;
        for (size_t k = 1; k < (size_t) bins; ++k)
        {
            response.power[k] = std::norm (cross[k] / inputPower[k]);
            const auto hz = (double) k * response.binHz;
            if (hz >= lowestHz && hz <= highestHz)
            {
                bandIn += inputPower[k];
                bandOut += outputPower[k];
            }
        }
        response.gainDb = 10.0 * std::log10 (bandOut / bandIn);
        return response;
    }

    // The highest point of the response over its own 1-octave average around
    // that point, in dB, from 20 Hz to 20 kHz (or just under half the rate).
    double narrowestPeakDb (const SmallSignalResponse& response, double rate)
    {
        const auto top = std::min (highestHz, 0.45 * rate);
        const auto binOf = [&] (double hz) { return (size_t) std::llround (hz / response.binHz); };
        double worst = -1000.0;

        for (auto k = binOf (lowestHz); k <= binOf (top); ++k)
        {
            const auto hz = (double) k * response.binHz;
            const auto from = std::max ((size_t) 1, binOf (hz / std::sqrt (2.0)));
            const auto to = std::min (response.power.size() - 1, binOf (hz * std::sqrt (2.0)));
            double sum = 0.0;
            for (auto j = from; j <= to; ++j)
                sum += response.power[j];
            const auto smoothed = sum / (double) (to - from + 1);
            worst = std::max (worst, 10.0 * std::log10 (response.power[k] / smoothed));
        }
        return worst;
    }
}

TEST (DriveModelSmallSignal, QuietNoiseMeetsNoResonanceAndTheSameGainAtEveryLevel)
{
    auto bank = std::make_unique<ModelBank>();
    bank->loadEmbeddedModels();

    for (int group = 0; group < ModelBank::numRateGroups; ++group)
    {
        for (int type = 0; type < ModelBank::numDriveTypes; ++type)
        {
            SCOPED_TRACE ("rate group " + std::to_string (group) + ", drive type " + std::to_string (type));
            auto& model = bank->leftModel (ModelBank::slotFor (group, type));
            const auto rate = groupRates[group];

            for (const auto level : { -80.0, -60.0 })
                EXPECT_LE (narrowestPeakDb (measure (model, rate, level), rate), 3.0) << "at " << level << " dBFS";

            const auto quiet = measure (model, rate, -80.0).gainDb;
            const auto louder = measure (model, rate, -50.0).gainDb;
            EXPECT_NEAR (quiet, louder, 1.0) << "gain at -80 dBFS " << quiet << " dB, at -50 dBFS " << louder << " dB";
        }
    }
}
