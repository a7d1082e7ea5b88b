#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include "DriveModel.h"

#include <cmath>
#include <memory>
#include <random>
#include <vector>

// The drive network's per-sample cost: RT_LSTM::process with one and with two
// inputs, on each step kernel this processor can run (argument: 0 portable,
// 1 SSE2, 2 AVX2+FMA, 3 AVX-512). "per_sample" is the time per sample.

namespace
{
    using talv::nn::InstructionSet;

    constexpr int blockSize = 512;

    // Random weights of a trained model's size: the step's cost does not depend
    // on their values, but saturated or silent gates should not flatter it.
    template <int NumInputs>
    void fillWithRandomWeights (talv::nn::LstmNetwork<NumInputs>& network, unsigned seed)
    {
        std::mt19937 generator (seed);
        std::uniform_real_distribution<float> weight (-0.4f, 0.4f);
        auto& w = network.lstm.weights;

        for (auto& column : w.recurrent)
            for (auto& x : column)
                x = weight (generator);

        for (auto& column : w.input)
            for (auto& x : column)
                x = weight (generator);

        for (auto& x : w.bias)
            x = weight (generator);

        for (auto& x : network.dense.weights.weights)
            x = weight (generator);
    }

    std::vector<float> testSignal()
    {
        std::vector<float> x (blockSize);

        for (int i = 0; i < blockSize; ++i)
            x[(size_t) i] = 0.8f * std::sin (0.031f * (float) i) + 0.2f * std::sin (0.57f * (float) i);

        return x;
    }

    bool prepareKernel (benchmark::State& state, InstructionSet& set)
    {
        set = (InstructionSet) state.range (0);

        if (! talv::nn::isAvailable (set))
        {
            state.SkipWithError ("kernel not available on this processor");
            return false;
        }

        state.SetLabel (talv::nn::getKernel (set).name);
        return true;
    }

    void reportPerSample (benchmark::State& state)
    {
        state.counters["per_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

static void RTLstmProcessOneInput (benchmark::State& state)
{
    InstructionSet set;

    if (! prepareKernel (state, set))
        return;

    juce::ScopedNoDenormals noDenormals;
    auto lstm = std::make_unique<RT_LSTM>();
    fillWithRandomWeights (lstm->network1, 1);
    lstm->network1.setKernel (talv::nn::getKernel (set));

    auto buffer = testSignal();
    const auto input = buffer;

    for (auto _ : state)
    {
        lstm->process (input.data(), buffer.data(), blockSize);
        benchmark::DoNotOptimize (buffer.data());
        benchmark::ClobberMemory();
    }

    reportPerSample (state);
}

static void RTLstmProcessTwoInputs (benchmark::State& state)
{
    InstructionSet set;

    if (! prepareKernel (state, set))
        return;

    juce::ScopedNoDenormals noDenormals;
    auto lstm = std::make_unique<RT_LSTM>();
    fillWithRandomWeights (lstm->network2, 2);
    lstm->network2.setKernel (talv::nn::getKernel (set));

    auto buffer = testSignal();
    const auto input = buffer;
    int block = 0;

    for (auto _ : state)
    {
        // A drive amount that moves every other block, so the ramp runs too.
        const auto drive = (block++ / 2) % 2 == 0 ? 0.25f : 0.75f;
        lstm->process (input.data(), drive, buffer.data(), blockSize);
        benchmark::DoNotOptimize (buffer.data());
        benchmark::ClobberMemory();
    }

    reportPerSample (state);
}

BENCHMARK (RTLstmProcessOneInput)->DenseRange (0, 3);
BENCHMARK (RTLstmProcessTwoInputs)->DenseRange (0, 3);
