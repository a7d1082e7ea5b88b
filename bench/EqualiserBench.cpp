#include <benchmark/benchmark.h>

#include "EqualiserTables.h"
#include "OnePoleTPTFilter.h"
#include "PluginProcessor.h"
#include "StateVariableFilter.h"

#include <juce_events/juce_events.h>

#include <random>

// The equaliser's per-sample work, split into its two halves: advancing the
// twelve ramps and recomputing the six filters' coefficients, and running
// the six-stage chain on a stereo block. Both run once per sample in the
// processor; the split shows what the per-sample coefficient updates cost.

namespace
{
    using BandFilter = talv::dsp::StateVariableFilter;
    using LinearRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    struct EqualiserFixture
    {
        EqualiserFixture()
        {
            const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) blockSize, 2 };

            for (auto* band : { &lf, &hf, &lm, &hm })
                band->prepare (spec);

            lp.prepare (sampleRate, 2);
            hp.prepare (sampleRate, 2);

            // Ramps in motion, as after a knob move: each step does real work.
            for (auto& ramp : ramps)
            {
                ramp.reset (sampleRate, 0.5);
                ramp.setCurrentAndTargetValue (0.5f);
                ramp.setTargetValue (1000.0f);
            }

            std::mt19937 generator (7);
            std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    source.setSample (channel, i, noise (generator));

            lf.setParameters (235.0f, 0.3f, 2.0f);
            hf.setParameters (10000.0f, 0.2f, 0.5f);
            lm.setParameters (500.0f, 0.55f, 1.5f);
            hm.setParameters (3000.0f, 0.4f, 0.7f);
            hp.setCutoff (40.0f);
            lp.setCutoff (16000.0f);
        }

        // Twelve ramp steps, four band updates and two first-order updates.
        void updateCoefficients() noexcept
        {
            float v[12];

            for (size_t r = 0; r < 12; ++r)
                v[r] = ramps[r].getNextValue();

            // Keep the values in the filters' working range while the ramps run.
            lf.setParameters (100.0f + v[3] * 0.5f, 0.1f + v[5] * 1.0e-4f, 0.5f + v[1] * 1.0e-3f);
            hf.setParameters (5000.0f + v[2], 0.1f + v[4] * 1.0e-4f, 0.5f + v[0] * 1.0e-3f);
            lm.setParameters (180.0f + v[9] * 0.5f, 0.1f + v[11] * 1.0e-4f, 0.5f + v[7] * 1.0e-3f);
            hm.setParameters (800.0f + v[8], 0.1f + v[10] * 1.0e-4f, 0.5f + v[6] * 1.0e-3f);
            hp.setCutoff (40.0f);
            lp.setCutoff (16000.0f);
        }

        void filterSample (float* const* channels, int i) noexcept
        {
            for (int channel = 0; channel < 2; ++channel)
            {
                auto x = channels[channel][i];
                x = hp.processHighPass (channel, x);
                x = lf.processSample (channel, x);
                x = lm.processSample (channel, x);
                x = hm.processSample (channel, x);
                x = hf.processSample (channel, x);
                x = lp.processLowPass (channel, x);
                channels[channel][i] = x;
            }
        }

        void rewindRamps() noexcept
        {
            for (auto& ramp : ramps)
                if (! ramp.isSmoothing())
                {
                    ramp.setCurrentAndTargetValue (0.5f);
                    ramp.setTargetValue (1000.0f);
                }
        }

        BandFilter lf { BandFilter::Type::lowShelf }, hf { BandFilter::Type::bell },
                   lm { BandFilter::Type::bell }, hm { BandFilter::Type::bell };
        OnePoleTPTFilter lp, hp;
        std::array<LinearRamp, 12> ramps;
        juce::AudioBuffer<float> source { 2, blockSize }, buffer { 2, blockSize };
    };

    void EqualiserCoefficientUpdates (benchmark::State& state)
    {
        EqualiserFixture fixture;
        juce::ScopedNoDenormals noDenormals;

        for (auto _ : state)
        {
            for (int i = 0; i < blockSize; ++i)
                fixture.updateCoefficients();

            fixture.rewindRamps();
            benchmark::ClobberMemory();
        }

        state.SetItemsProcessed (state.iterations() * blockSize);
    }

    void EqualiserChainStereo (benchmark::State& state)
    {
        EqualiserFixture fixture;
        auto* const* channels = fixture.buffer.getArrayOfWritePointers();

        juce::ScopedNoDenormals noDenormals;

        for (auto _ : state)
        {
            fixture.buffer.makeCopyOf (fixture.source, true);

            for (int i = 0; i < blockSize; ++i)
                fixture.filterSample (channels, i);

            benchmark::ClobberMemory();
        }

        state.SetItemsProcessed (state.iterations() * blockSize);
    }

    void EqualiserStageStereo (benchmark::State& state)
    {
        EqualiserFixture fixture;
        auto* const* channels = fixture.buffer.getArrayOfWritePointers();

        juce::ScopedNoDenormals noDenormals;

        for (auto _ : state)
        {
            fixture.buffer.makeCopyOf (fixture.source, true);

            for (int i = 0; i < blockSize; ++i)
            {
                fixture.updateCoefficients();
                fixture.filterSample (channels, i);
            }

            fixture.rewindRamps();
            benchmark::ClobberMemory();
        }

        state.SetItemsProcessed (state.iterations() * blockSize);
    }
}

namespace
{
    // The whole processBlock with the drive off, so that the equaliser's share
    // stands out: every stage switched on, or every equaliser stage off (the
    // ramps and coefficient updates still run then, only the filtering stops).
    void ProcessBlockDriveOff (benchmark::State& state, bool equaliserStagesOn)
    {
        juce::ScopedJuceInitialiser_GUI juce;

        auto processor = std::make_unique<PellumAudioProcessor>();
        const auto set = [&] (const char* id, float value) {
            auto* parameter = processor->apvts->getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        };

        set (ParameterIDs::driveOn, 0.0f);
        set (ParameterIDs::lf, 6.0f);
        set (ParameterIDs::hm, -4.0f);

        for (const auto* id : { ParameterIDs::lphpOn, ParameterIDs::lfOn, ParameterIDs::hfOn, ParameterIDs::lmOn, ParameterIDs::hmOn })
            set (id, equaliserStagesOn ? 1.0f : 0.0f);

        processor->prepareToPlay (sampleRate, blockSize);

        EqualiserFixture signal;
        juce::MidiBuffer midi;

        for (int i = 0; i < (int) sampleRate / blockSize; ++i)
        {
            signal.buffer.makeCopyOf (signal.source, true);
            processor->processBlock (signal.buffer, midi);
        }

        for (auto _ : state)
        {
            signal.buffer.makeCopyOf (signal.source, true);
            processor->processBlock (signal.buffer, midi);
            benchmark::DoNotOptimize (signal.buffer.getReadPointer (0));
        }

        state.SetItemsProcessed (state.iterations() * blockSize);
    }
}

BENCHMARK (EqualiserCoefficientUpdates);
BENCHMARK (EqualiserChainStereo);
BENCHMARK (EqualiserStageStereo);
BENCHMARK_CAPTURE (ProcessBlockDriveOff, equaliser_on_48k, true);
BENCHMARK_CAPTURE (ProcessBlockDriveOff, equaliser_off_48k, false);
