#include <benchmark/benchmark.h>

#include "PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <malloc.h>
#include <memory>

// What a host waits for when it creates the plug-in: the whole processor's
// construction, and the part of it that loads the twenty drive models into
// the bank's 40 slots. "heap_bytes" is the heap one instance keeps while it
// lives (the processor object itself, the model bank inside it, the parameter
// tree and the rest); "object_bytes" is the size of the object alone.

namespace
{
    size_t heapInUse()
    {
        return mallinfo2().uordblks;
    }
}

static void ProcessorConstruction (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;

    for (auto _ : state)
    {
        auto processor = std::make_unique<PellumAudioProcessor>();
        benchmark::DoNotOptimize (processor.get());

        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }

    const auto before = heapInUse();
    auto processor = std::make_unique<PellumAudioProcessor>();
    state.counters["heap_bytes"] = (double) (heapInUse() - before);
    state.counters["object_bytes"] = (double) sizeof (PellumAudioProcessor);
}

static void ModelBankLoad (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto bank = std::make_unique<ModelBank>();
        state.ResumeTiming();

        bank->loadEmbeddedModels();
        benchmark::DoNotOptimize (bank.get());

        state.PauseTiming();
        bank.reset();
        state.ResumeTiming();
    }

    state.counters["object_bytes"] = (double) sizeof (ModelBank);
}

BENCHMARK (ProcessorConstruction)->Unit (benchmark::kMillisecond);
BENCHMARK (ModelBankLoad)->Unit (benchmark::kMillisecond);
