#include <benchmark/benchmark.h>

#include "PluginProcessor.h"
#include "ProcessBlockLoop.h"
#include "support/AudioBuffers.h"
#include "support/HostParameters.h"

#include <juce_events/juce_events.h>

// The whole processBlock on stereo blocks of 512 samples, with the drive on
// and the default settings otherwise. The "realtime_factor" counter gives the
// seconds of audio processed per second of CPU on one core.
using talv::test::setParameter;

namespace
{
    void processBlockBench (benchmark::State& state, double sampleRate, bool ultraMode)
    {
        juce::ScopedJuceInitialiser_GUI juce;

        constexpr int blockSize = 512;
        auto processor = std::make_unique<PellumAudioProcessor>();
        setParameter (*processor, ParameterIDs::ultra, ultraMode ? 1.0f : 0.0f);
        setParameter (*processor, ParameterIDs::drive, 0.6f);
        processor->prepareToPlay (sampleRate, blockSize);

        timeProcessBlock (state, *processor, talv::test::noise (2, blockSize, 1), sampleRate);

        state.counters["realtime_factor"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                                benchmark::Counter::kIsRate);
    }
}

BENCHMARK_CAPTURE (processBlockBench, stereo_44k1_ultra_off, 44100.0, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlockBench, stereo_44k1_ultra_on,  44100.0, true)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlockBench, stereo_48k_ultra_off,  48000.0, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlockBench, stereo_48k_ultra_on,   48000.0, true)->Unit (benchmark::kMicrosecond);
