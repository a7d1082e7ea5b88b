#include <gtest/gtest.h>

#include "PeakLevelDetector.h"
#include "RMSLevelDetector.h"

#include <cmath>

// In silence one sample of -0.8 reads 0.8 at once, then falls by the release
// decay per sample, to 0.8/e after 0.1 s.
TEST (PeakLevelDetector, InstantAttackAndExponentialRelease)
{
    for (const auto rate : { 44100.0f, 48000.0f })
    {
        SCOPED_TRACE (rate);
        PeakLevelDetector detector (0.1f);
        detector.prepare (rate);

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

TEST (PeakLevelDetector, ReleaseCoefficientsFollowTheRate)
{
    PeakLevelDetector detector (0.1f);

    detector.prepare (44100.0f);
    EXPECT_NEAR (detector.releaseCoefficient, 2.27e-4f, 0.01e-4f);
    EXPECT_EQ (detector.releaseCoefficient, 1.0f - detector.releaseDecay);
    EXPECT_EQ (detector.attackCoefficient, 1.0f);

    detector.processSample (1.0f);
    detector.prepare (48000.0f);
    EXPECT_NEAR (detector.releaseCoefficient, 2.08e-4f, 0.01e-4f);
    EXPECT_EQ (detector.envelope, 0.0f);
    EXPECT_EQ (detector.releaseTime, 0.1f);
    EXPECT_EQ (detector.sampleRate, 48000.0f);
}

// An input equal to the envelope takes the release coefficient.
TEST (PeakLevelDetector, EqualInputTakesTheRelease)
{
    PeakLevelDetector detector (0.1f);
    detector.prepare (44100.0f);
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

        detector.initialize (c.rate, c.blockSize);
        EXPECT_EQ (detector.getWindowLength(), c.blocks) << c.rate << " Hz, blocks of " << c.blockSize;
    }
}

// A steady amplitude reads itself once the window is full; k silent blocks
// later the reading is a * sqrt ((N - k) / N), reaching 0 after N blocks.
TEST (RMSLevelDetector, SteadySignalThenSilence)
{
    RMSLevelDetector detector;
    detector.initialize (44100.0f, 512.0f);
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
    detector.initialize (44100.0f, 512.0f);
    EXPECT_NEAR (detector.processBlockRms (0.0f), 0.0f, 0.0f);
}

TEST (RMSLevelDetector, EmptyWindowAlwaysReadsZero)
{
    for (const auto blockSize : { 0.0f, 16384.0f })
    {
        RMSLevelDetector detector;
        detector.initialize (44100.0f, blockSize);

        for (int block = 0; block < 3; ++block)
            EXPECT_EQ (detector.processBlockRms (0.9f), 0.0f) << blockSize;
    }

    RMSLevelDetector neverInitialised;
    EXPECT_EQ (neverInitialised.processBlockRms (0.9f), 0.0f);
}
