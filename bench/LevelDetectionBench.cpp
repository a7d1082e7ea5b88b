#include <benchmark/benchmark.h>

#include "PluginProcessor.h"
#include "support/HostParameters.h"
#include "RMSLevelDetector.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <vector>

// Level detection with one-sample blocks, where the RMS window of 0.3 s holds
// one entry per sample: 57,600 at 192 kHz, 115,200 at 384 kHz. A real-time
// block of one sample lasts 5.2 us at 192 kHz and 2.6 us at 384 kHz.
using talv::test::setParameter;

namespace
{
    // The detector as it was: it summed its whole window in single precision
    // for every block, so a block cost grew with the window's length. Kept
    // here only to measure against.
    class WindowSummingRmsDetector
    {
    public:
        void prepare (const juce::dsp::ProcessSpec& spec)
        {
            history.assign (RMSLevelDetector::windowLengthInBlocks ((float) spec.sampleRate, (float) spec.maximumBlockSize), 0.0f);
            writeIndex = 0;
        }

        float processBlockRms (float blockRms) noexcept
        {
            const auto length = history.size();

            if (length == 0)
                return 0.0f;

            history[writeIndex] = blockRms * blockRms;
            writeIndex = (writeIndex + 1) % length;

            auto sum = 0.0f;

            for (auto meanSquare : history)
                sum += meanSquare;

            return std::sqrt (sum / (float) length);
        }

    private:
        size_t writeIndex = 0;
        std::vector<float> history;
    };

    template <typename Detector>
    void rmsDetectorBench (benchmark::State& state, float sampleRate)
    {
        Detector detector;
        detector.prepare ({ (double) sampleRate, 1, 1 });

        juce::Random random (1);
        std::vector<float> levels (4096);
        for (auto& level : levels)
            level = random.nextFloat();

        size_t i = 0;

        for (auto _ : state)
        {
            benchmark::DoNotOptimize (detector.processBlockRms (levels[i]));
            i = (i + 1) & (levels.size() - 1);
        }
    }

    void oldRmsDetectorBench (benchmark::State& state, float sampleRate)    { rmsDetectorBench<WindowSummingRmsDetector> (state, sampleRate); }
    void rmsLevelDetectorBench (benchmark::State& state, float sampleRate)  { rmsDetectorBench<RMSLevelDetector> (state, sampleRate); }

    // The whole processBlock with one-sample stereo blocks, the drive off (so
    // that the road is the filters, the equaliser, the mix and the meters).
    void oneSampleProcessBlockBench (benchmark::State& state, double sampleRate)
    {
        juce::ScopedJuceInitialiser_GUI juce;

        auto processor = std::make_unique<PellumAudioProcessor>();
        setParameter (*processor, ParameterIDs::driveOn, 0.0f);
        processor->prepareToPlay (sampleRate, 1);

        juce::AudioBuffer<float> buffer (2, 1);
        juce::MidiBuffer midi;
        juce::Random random (1);

        for (int i = 0; i < 20000; ++i)
        {
            buffer.setSample (0, 0, random.nextFloat() - 0.5f);
            buffer.setSample (1, 0, random.nextFloat() - 0.5f);
            processor->processBlock (buffer, midi);
        }

        for (auto _ : state)
        {
            buffer.setSample (0, 0, random.nextFloat() - 0.5f);
            buffer.setSample (1, 0, random.nextFloat() - 0.5f);
            processor->processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.counters["realtime_factor"] = benchmark::Counter ((double) state.iterations() / sampleRate,
                                                                benchmark::Counter::kIsRate);
    }
}

BENCHMARK_CAPTURE (oldRmsDetectorBench, window_summing_192k, 192000.0f)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (oldRmsDetectorBench, window_summing_384k, 384000.0f)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (rmsLevelDetectorBench, running_sum_192k, 192000.0f)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (rmsLevelDetectorBench, running_sum_384k, 384000.0f)->Unit (benchmark::kMicrosecond);

BENCHMARK_CAPTURE (oneSampleProcessBlockBench, stereo_192k_drive_off, 192000.0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (oneSampleProcessBlockBench, stereo_384k_drive_off, 384000.0)->Unit (benchmark::kMicrosecond);
