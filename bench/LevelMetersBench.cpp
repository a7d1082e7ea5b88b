/*
 * Times the level meters against a struct that writes both peak readings after every sample, both
 * driven by one fixed stereo noise block of 512 samples at 48 kHz. Each iteration processes that
 * block once, and items processed count 512 per iteration, so the report gives samples per second
 * on each channel.
 */
#include <benchmark/benchmark.h>

#include "LevelMeters.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The level meters on stereo blocks of 512 samples at 48 kHz: as shipped,
// publishing each reading once per block with a relaxed store, against the
// measurement as it was, which stored both peaks after every sample with
// sequentially consistent stores. Both follow the same detectors.
namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    // Seed 1 makes both benchmarks see the same samples, each in [-0.5, 0.5) since nextFloat
    // returns a value from 0 up to but not including 1.
    juce::AudioBuffer<float> noiseBlock()
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::Random random (1);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (channel, i, random.nextFloat() - 0.5f);

        return block;
    }

    // The measurement as it was, kept here only to measure against.
    struct PerSamplePublishing
    {
        // Two loops because the RMS and peak detectors are different types, and one initializer
        // list of pointers must hold a single type.
        PerSamplePublishing()
        {
            const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) blockSize, 2 };

            for (auto* detector : { &leftRms, &rightRms })
                detector->prepare (spec);

            for (auto* detector : { &leftPeak, &rightPeak })
                detector->prepare (spec);
        }

        // Each channel's block RMS goes through its RMS detector once, while the peak fields are
        // overwritten after every sample, so after the loop they hold the last sample's reading.
        void process (const juce::AudioBuffer<float>& buffer) noexcept
        {
            const auto numSamples = buffer.getNumSamples();

            leftLevel.rms = leftRms.processBlockRms (buffer.getRMSLevel (0, 0, numSamples));
            rightLevel.rms = rightRms.processBlockRms (buffer.getRMSLevel (1, 0, numSamples));

            const auto* left = buffer.getReadPointer (0);
            const auto* right = buffer.getReadPointer (1);

            for (int i = 0; i < numSamples; ++i)
            {
                leftLevel.peak = leftPeak.processSample (left[i]);
                rightLevel.peak = rightPeak.processSample (right[i]);
            }
        }

        LevelMeters::Level leftLevel, rightLevel;
        PeakLevelDetector leftPeak { 0.1f }, rightPeak { 0.1f };
        RMSLevelDetector leftRms, rightRms;
    };

    void perSamplePublishingBench (benchmark::State& state)
    {
        PerSamplePublishing meters;
        const auto block = noiseBlock();

        for (auto _ : state)
        {
            meters.process (block);
            // ClobberMemory makes the compiler treat the stores into the level fields as observed,
            // so they cannot be dropped as dead writes.
            benchmark::ClobberMemory();
        }

        state.SetItemsProcessed (state.iterations() * blockSize);
    }

    void levelMetersBench (benchmark::State& state)
    {
        LevelMeters::Level left, right;
        // The meters write into left and right; these are declared first so they outlive the
        // meters.
        LevelMeters meters (left, right);
        meters.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
        const auto block = noiseBlock();

        for (auto _ : state)
        {
            meters.process (block);
            benchmark::ClobberMemory();
        }

        state.SetItemsProcessed (state.iterations() * blockSize);
    }
}

// Name replaces the function names in the report, so both rows sit under "LevelMeters/".
BENCHMARK (perSamplePublishingBench)->Name ("LevelMeters/per_sample_seq_cst_stores")->Unit (benchmark::kMicrosecond);
BENCHMARK (levelMetersBench)->Name ("LevelMeters/once_per_block_relaxed_stores")->Unit (benchmark::kMicrosecond);
