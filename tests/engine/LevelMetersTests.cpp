#include <gtest/gtest.h>

#include "support/FilterResponse.h"
#include "LevelMeters.h"

#include <cmath>

// The meters as the processor runs them: one measurement per block of the
// final output, published into the two level records.

namespace
{
    struct Meters
    {
        explicit Meters (int channels, int maximumBlockSize = 512, double rate = 44100.0)
            : numChannels (channels), blockSize (maximumBlockSize)
        {
            meters.prepare ({ rate, (juce::uint32) maximumBlockSize, (juce::uint32) channels });
        }

        /** Measures the signal in blocks of the prepared size. */
        void run (juce::AudioBuffer<float> signal)
        {
            for (int start = 0; start < signal.getNumSamples(); start += blockSize)
            {
                const auto n = juce::jmin (blockSize, signal.getNumSamples() - start);
                const juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, n);
                meters.process (block);
            }
        }

        int numChannels, blockSize;
        LevelMeters::Level left, right;
        LevelMeters meters { left, right };
    };

    juce::AudioBuffer<float> noise (int numChannels, int length, unsigned seed = 99)
    {
        juce::AudioBuffer<float> buffer (numChannels, length);

        for (int c = 0; c < numChannels; ++c)
        {
            const auto channel = FilterResponse::whiteNoise (length, seed + (unsigned) c);

            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, 0.25f * channel[(size_t) i]);
        }

        return buffer;
    }
}

// With a mono output both meters follow channel 0; with stereo each its own.
TEST (LevelMeters, MonoFeedsBothRecordsStereoEachItsOwn)
{
    Meters mono (1);
    mono.run (noise (1, 44100));

    EXPECT_GT (mono.left.rms.load(), 0.01f);
    EXPECT_EQ (mono.left.rms.load(), mono.right.rms.load());
    EXPECT_EQ (mono.left.peak.load(), mono.right.peak.load());

    Meters stereo (2);
    auto stereoInput = noise (2, 44100);
    stereoInput.applyGain (1, 0, 44100, 0.1f);

    stereo.run (stereoInput);
    EXPECT_GT (stereo.left.rms.load(), 5.0f * stereo.right.rms.load());
    EXPECT_GT (stereo.right.rms.load(), 0.0f);
}

// The records hold, after each block, exactly what detectors fed sample by
// sample and block by block read after the block's last sample.
TEST (LevelMeters, EachBlockPublishesTheDetectorsReadingsAfterItsLastSample)
{
    const juce::dsp::ProcessSpec spec { 48000.0, 480, 2 };
    Meters stereo (2, 480, 48000.0);

    PeakLevelDetector peaks[] { PeakLevelDetector (0.1f), PeakLevelDetector (0.1f) };
    RMSLevelDetector windows[2];

    for (int c = 0; c < 2; ++c)
    {
        peaks[c].prepare (spec);
        windows[c].prepare (spec);
    }

    auto signal = noise (2, 48000, 7);
    signal.applyGainRamp (0, 0, 48000, 1.0f, 0.0f);

    for (int start = 0; start < 48000; start += 480)
    {
        const juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, 480);
        stereo.meters.process (block);

        LevelMeters::Level* records[] { &stereo.left, &stereo.right };

        for (int c = 0; c < 2; ++c)
        {
            auto peak = 0.0f;

            for (int i = 0; i < 480; ++i)
                peak = peaks[c].processSample (block.getSample (c, i));

            ASSERT_EQ (records[c]->peak.load(), peak) << "block at " << start << ", channel " << c;
            ASSERT_EQ (records[c]->rms.load(), windows[c].processBlockRms (block.getRMSLevel (c, 0, 480)));
        }
    }
}

// With a window of 0 blocks the RMS reads 0 while the peak works.
TEST (LevelMeters, EmptyWindowReadsZero)
{
    Meters hugeBlocks (2, 16384);
    hugeBlocks.run (noise (2, 44100 * 2));

    EXPECT_EQ (hugeBlocks.left.rms.load(), 0.0f);
    EXPECT_EQ (hugeBlocks.right.rms.load(), 0.0f);
    EXPECT_GT (hugeBlocks.left.peak.load(), 0.0f);
}

// A block of zero samples takes a zero mean square into the RMS window and
// keeps the peak; preparing again leaves the records alone, and reset and
// preparation both start the readings afresh.
TEST (LevelMeters, EmptyBlocksPreparationAndReset)
{
    Meters meters (2);
    meters.run (noise (2, 44100));

    const auto peak = meters.left.peak.load();
    const auto rms = meters.left.rms.load();

    juce::AudioBuffer<float> empty (2, 0);
    meters.meters.process (empty);

    EXPECT_EQ (meters.left.peak.load(), peak);
    EXPECT_LT (meters.left.rms.load(), rms);
    EXPECT_GT (meters.left.rms.load(), 0.9f * rms);

    const auto rmsAfterEmptyBlock = meters.left.rms.load();
    meters.meters.prepare ({ 44100.0, 512, 2 });
    EXPECT_EQ (meters.left.peak.load(), peak);
    EXPECT_EQ (meters.left.rms.load(), rmsAfterEmptyBlock);

    // After a reset, or a preparation, the meters read a block as fresh ones do.
    juce::AudioBuffer<float> quiet (2, 512);
    quiet.clear();
    quiet.setSample (0, 0, 0.01f);

    Meters fresh (2);
    fresh.meters.process (quiet);

    for (auto restart : { 0, 1 })
    {
        meters.run (noise (2, 44100));

        if (restart == 0)
            meters.meters.reset();
        else
            meters.meters.prepare ({ 44100.0, 512, 2 });

        meters.meters.process (quiet);
        EXPECT_EQ (meters.left.peak.load(), fresh.left.peak.load()) << restart;
        EXPECT_EQ (meters.left.rms.load(), fresh.left.rms.load()) << restart;
    }
}
