#include <benchmark/benchmark.h>

#include "Equaliser.h"
#include "PluginProcessor.h"
#include "ProcessBlockLoop.h"
#include "support/HostParameters.h"

#include <juce_events/juce_events.h>

#include <random>

// The shipped equaliser on stereo blocks of 512 samples at 48 kHz, every band
// and the first-order filters switched on, with its coefficients worked out
// every sample (as it once did) and only while a band's ramps move (as it
// ships). With idle knobs every ramp stands still; with moving knobs a band's
// gain changes every block, so its ramps never arrive.

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    using Updates = Equaliser::CoefficientUpdates;

    ParameterValues equaliserSettings()
    {
        ParameterValues values {};
        values[lfSlot] = 6.0f;
        values[hfSlot] = -3.0f;
        values[lmSlot] = 2.5f;
        values[hmSlot] = -4.0f;
        values[lfFreqSlot] = 1.0f;
        values[hfFreqSlot] = 2.0f;
        values[lmFreqSlot] = 2.0f;
        values[hmFreqSlot] = 2.0f;
        values[lmQSlot] = 0.55f;
        values[hmQSlot] = 0.4f;
        values[lpSlot] = 16000.0f;
        values[hpSlot] = 40.0f;

        for (auto slot : { lphpOnSlot, lfOnSlot, hfOnSlot, lmOnSlot, hmOnSlot })
            values[(size_t) slot] = 1.0f;

        return values;
    }

    juce::AudioBuffer<float> noiseBlock()
    {
        juce::AudioBuffer<float> source (2, blockSize);
        std::mt19937 generator (7);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                source.setSample (channel, i, noise (generator));

        return source;
    }

    void equaliserBench (benchmark::State& state, Updates updates, bool knobsMoving)
    {
        Equaliser equaliser;
        equaliser.setCoefficientUpdates (updates);
        equaliser.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });

        auto values = equaliserSettings();
        const auto source = noiseBlock();
        juce::AudioBuffer<float> buffer (2, blockSize);

        juce::ScopedNoDenormals noDenormals;

        // Past the first ramps from 0 to the settings.
        for (int i = 0; i < (int) sampleRate / blockSize + 1; ++i)
        {
            buffer.makeCopyOf (source, true);
            equaliser.setParameters (values);
            equaliser.process (buffer);
        }

        auto block = 0;

        for (auto _ : state)
        {
            if (knobsMoving)
                values[hmSlot] = (++block & 1) != 0 ? -4.0f : -3.5f;

            buffer.makeCopyOf (source, true);
            equaliser.setParameters (values);
            equaliser.process (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.SetItemsProcessed (state.iterations() * blockSize);
    }

    // The whole processBlock with the drive off, so that the equaliser's share
    // stands out: every stage switched on, or every equaliser stage off.
    void ProcessBlockDriveOff (benchmark::State& state, bool equaliserStagesOn)
    {
        juce::ScopedJuceInitialiser_GUI juce;

        auto processor = std::make_unique<PellumAudioProcessor>();
        const auto set = [&] (const char* id, float value) { talv::test::setParameter (*processor, id, value); };

        set (ParameterIDs::driveOn, 0.0f);
        set (ParameterIDs::lf, 6.0f);
        set (ParameterIDs::hm, -4.0f);

        for (const auto* id : { ParameterIDs::lphpOn, ParameterIDs::lfOn, ParameterIDs::hfOn, ParameterIDs::lmOn, ParameterIDs::hmOn })
            set (id, equaliserStagesOn ? 1.0f : 0.0f);

        processor->prepareToPlay (sampleRate, blockSize);

        timeProcessBlock (state, *processor, noiseBlock(), sampleRate);

        state.SetItemsProcessed (state.iterations() * blockSize);
    }
}

BENCHMARK_CAPTURE (equaliserBench, idle_knobs_every_sample,        Updates::everySample,    false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (equaliserBench, idle_knobs_while_ramps_move,    Updates::whileRampsMove, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (equaliserBench, moving_knobs_every_sample,      Updates::everySample,    true)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (equaliserBench, moving_knobs_while_ramps_move,  Updates::whileRampsMove, true)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (ProcessBlockDriveOff, equaliser_on_48k, true)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (ProcessBlockDriveOff, equaliser_off_48k, false)->Unit (benchmark::kMicrosecond);
