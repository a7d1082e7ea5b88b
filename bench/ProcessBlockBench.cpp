#include <benchmark/benchmark.h>

#include "PluginProcessor.h"

#include <juce_events/juce_events.h>

// The whole processBlock on stereo blocks of 512 samples, with the drive on
// and the default settings otherwise. The "realtime_factor" counter gives the
// seconds of audio processed per second of CPU on one core.
namespace
{
    void setParameter (PellumAudioProcessor& p, const char* id, float plainValue)
    {
        auto* parameter = p.apvts->getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    void processBlockBench (benchmark::State& state, double sampleRate, bool ultraMode)
    {
        juce::ScopedJuceInitialiser_GUI juce;

        constexpr int blockSize = 512;
        auto processor = std::make_unique<PellumAudioProcessor>();
        setParameter (*processor, ParameterIDs::ultra, ultraMode ? 1.0f : 0.0f);
        setParameter (*processor, ParameterIDs::drive, 0.6f);
        processor->prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> source (2, blockSize), buffer (2, blockSize);
        juce::Random random (1);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                source.setSample (channel, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

        juce::MidiBuffer midi;

        // Past the start-up switch sequence and the gain ramps.
        for (int i = 0; i < (int) sampleRate / blockSize; ++i)
        {
            buffer.makeCopyOf (source, true);
            processor->processBlock (buffer, midi);
        }

        for (auto _ : state)
        {
            buffer.makeCopyOf (source, true);
            processor->processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.counters["realtime_factor"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                                benchmark::Counter::kIsRate);
    }
}

BENCHMARK_CAPTURE (processBlockBench, stereo_44k1_ultra_off, 44100.0, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlockBench, stereo_44k1_ultra_on,  44100.0, true)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlockBench, stereo_48k_ultra_off,  48000.0, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlockBench, stereo_48k_ultra_on,   48000.0, true)->Unit (benchmark::kMicrosecond);
