#include <gtest/gtest.h>

#include "PeakLevelDetector.h"
#include "RMSLevelDetector.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// In silence one sample of -0.8 reads 0.8 at once, then falls by the release
// decay per sample, to 0.8/e after 0.1 s.
TEST (PeakLevelDetector, InstantAttackAndExponentialRelease)
{
    for (const auto rate : { 44100.0f, 48000.0f })
    {
        SCOPED_TRACE (rate);
        PeakLevelDetector detector (0.1f);
        detector.prepare ({ rate, 512, 1 });

        EXPECT_EQ (detector.processSample (0.0f), 0.0f);
        EXPECT_EQ (detector.processSample (-0.8f), 0.8f);

        auto previous = 0.8f;
        const auto releaseSamples = (int) std::lround (0.1f * rate);

        for (int i = 0; i < releaseSamples; ++i)
        {
            const auto reading = detector.processSample (0.0f);
            ASSERT_NEAR (reading, previous * detector.releaseDecay, 1.0e-7f);
            previous = reading;
        }

        EXPECT_NEAR (previous, 0.8f / std::exp (1.0f), 1.0e-4f);

        // A louder sample is taken at once, whatever the envelope.
        EXPECT_EQ (detector.processSample (0.5f), 0.5f);
    }
}

// One detector prepared at one rate after another: each preparation starts it
// from silence, and at every rate a peak falls to 1/e in a tenth of a second
// and to 1/e^2 in two; the first silent sample after a peak takes about
// 2.27e-4 of it at 44.1 kHz and 2.08e-4 at 48 kHz.
TEST (PeakLevelDetector, ReleaseTakesATenthOfASecondAtEveryRate)
{
    struct Case { float rate; float firstStepShare; };
    const Case cases[] = { { 44100.0f, 2.27e-4f }, { 48000.0f, 2.08e-4f }, { 96000.0f, 0.0f }, { 192000.0f, 0.0f } };

    PeakLevelDetector detector (0.1f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        detector.prepare ({ c.rate, 512, 1 });
        EXPECT_EQ (detector.processSample (0.0f), 0.0f);
        ASSERT_EQ (detector.processSample (1.0f), 1.0f);

        const auto tenthOfASecond = (int) std::lround (0.1f * c.rate);
        auto reading = detector.processSample (0.0f);

        if (c.firstStepShare > 0.0f)
        {
            EXPECT_NEAR (1.0f - reading, c.firstStepShare, 0.01e-4f);
        }

        for (int i = 1; i < tenthOfASecond; ++i)
            reading = detector.processSample (0.0f);
        EXPECT_NEAR (reading, std::exp (-1.0f), 1.0e-4f);

        for (int i = 0; i < tenthOfASecond; ++i)
            reading = detector.processSample (0.0f);
        EXPECT_NEAR (reading, std::exp (-2.0f), 1.0e-4f);
    }
}

// An input equal to the envelope takes the release coefficient.
TEST (PeakLevelDetector, EqualInputTakesTheRelease)
{
    PeakLevelDetector detector (0.1f);
    detector.prepare ({ 44100.0, 512, 1 });
    detector.processSample (0.5f);
    EXPECT_EQ (detector.lastCoefficient, 1.0f);

    EXPECT_EQ (detector.processSample (-0.5f), 0.5f);
    EXPECT_EQ (detector.lastCoefficient, detector.releaseCoefficient);
    EXPECT_EQ (detector.lastInput, 0.5f);
}

// The window holds the whole maximum-size blocks in 0.3 s; without a block
// size it holds none instead of dividing by zero.
TEST (RMSLevelDetector, WindowLengthInWholeBlocks)
{
    struct Case { float rate, blockSize; size_t blocks; };
    const Case cases[] = { { 44100.0f, 512.0f, 25 }, { 48000.0f, 480.0f, 30 }, { 192000.0f, 512.0f, 112 },
                           { 44100.0f, 16384.0f, 0 }, { 44100.0f, 0.0f, 0 }, { 48000.0f, 1.0f, 14400 } };

    for (const auto& c : cases)
    {
        RMSLevelDetector detector;
        EXPECT_EQ (detector.getWindowLength(), 0u);

        detector.prepare ({ c.rate, (juce::uint32) c.blockSize, 1 });
        EXPECT_EQ (detector.getWindowLength(), c.blocks) << c.rate << " Hz, blocks of " << c.blockSize;
    }
}

// A steady amplitude reads itself once the window is full; k silent blocks
// later the reading is a * sqrt ((N - k) / N), reaching 0 after N blocks.
TEST (RMSLevelDetector, SteadySignalThenSilence)
{
    RMSLevelDetector detector;
    detector.prepare ({ 44100.0f, 512, 1 });
    const auto n = detector.getWindowLength();
    ASSERT_EQ (n, 25u);

    const auto amplitude = 0.6f;
    float reading = 0.0f;

    for (size_t block = 1; block <= n; ++block)
    {
        reading = detector.processBlockRms (amplitude);
        EXPECT_NEAR (reading, amplitude * std::sqrt ((float) block / (float) n), 1.0e-6f) << block;
    }

    EXPECT_NEAR (reading, amplitude, 1.0e-6f);

    for (size_t k = 1; k <= n; ++k)
    {
        reading = detector.processBlockRms (0.0f);
        EXPECT_NEAR (reading, amplitude * std::sqrt ((float) (n - k) / (float) n), 1.0e-6f) << k;
    }

    EXPECT_EQ (reading, 0.0f);

    // Initialising again clears the window.
    detector.processBlockRms (1.0f);
    detector.prepare ({ 44100.0f, 512, 1 });
    EXPECT_NEAR (detector.processBlockRms (0.0f), 0.0f, 0.0f);
}

TEST (RMSLevelDetector, EmptyWindowAlwaysReadsZero)
{
    for (const auto blockSize : { 0.0f, 16384.0f })
    {
        RMSLevelDetector detector;
        detector.prepare ({ 44100.0f, (juce::uint32) blockSize, 1 });

        for (int block = 0; block < 3; ++block)
            EXPECT_EQ (detector.processBlockRms (0.9f), 0.0f) << blockSize;
    }

    RMSLevelDetector neverInitialised;
    EXPECT_EQ (neverInitialised.processBlockRms (0.9f), 0.0f);
}

// With one-sample blocks at 192 kHz the window holds 57,600 blocks. Over
// three windows of readings with levels spread across 100 dB, each reading
// stays within float rounding (a few parts in ten million) of the exact RMS
// of its window, and a window of silence after them reads exactly 0.
TEST (RMSLevelDetector, LongWindowsStayWithinFloatRoundingOfTheExactRms)
{
    for (auto sampleRate : { 192000.0f, 384000.0f })
    {
        RMSLevelDetector detector;
        detector.prepare ({ sampleRate, 1, 1 });
        const auto n = detector.getWindowLength();
        ASSERT_EQ (n, (size_t) (0.3f * sampleRate));

        std::vector<double> window (n, 0.0);
        std::mt19937 random (11);
        std::uniform_real_distribution<float> uniform (0.0f, 1.0f);
        auto worst = 0.0;

        for (size_t block = 0; block < 3 * n; ++block)
        {
            // Bursts from -100 dB to 0 dB, changing every few hundred blocks.
            const auto level = std::pow (10.0f, -5.0f * (float) ((block / 300) % 7) / 6.0f);
            const auto blockRms = level * uniform (random);
            const auto reading = detector.processBlockRms (blockRms);

            window[block % n] = (double) (blockRms * blockRms);

            if (block % 97 == 0 || block + 1 == 3 * n)
            {
                long double sum = 0.0L;
                for (auto meanSquare : window)
                    sum += meanSquare;

                const auto exact = (double) std::sqrt (sum / (long double) n);
                worst = std::max (worst, std::abs (reading - exact) / exact);
            }
        }

        EXPECT_LT (worst, 3.0e-7) << sampleRate;

        for (size_t block = 0; block < n; ++block)
            detector.processBlockRms (0.0f);

        EXPECT_EQ (detector.processBlockRms (0.0f), 0.0f) << sampleRate;
    }
}
