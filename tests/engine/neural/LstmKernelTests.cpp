/*
 * Checks the LSTM kernel dispatch in talv::nn against reference data. Each kernel the running
 * processor supports is set on RT_LSTM networks loaded from JSON documents and must reproduce the
 * stored one-input and two-input outputs within a small absolute error, block after block. Further
 * tests check that dispatch gives each available set its own kernel, that a network left at its
 * default runs the best kernel, and that a NaN sample does not spoil the samples after it. Each
 * network is loaded with load_json before setKernel and process are called; unavailable sets are
 * skipped.
 */
#include <gtest/gtest.h>

#include "support/NeuralTestData.h"
#include "DriveModel.h"

#include <cmath>
#include <memory>
#include <set>

using namespace neural_test_data;
using talv::nn::InstructionSet;

namespace
{
    // Largest absolute per-sample difference allowed from the reference output.
    constexpr float tolerance = 1.0e-5f;

    // Each set is paired with the name its kernel must report; every test iterates this table, so
    // a set missing here is never exercised.
    const std::pair<InstructionSet, const char*> instructionSets[] = {
        { InstructionSet::portable, "portable" },
        { InstructionSet::sse2, "SSE2" },
        { InstructionSet::avx2, "AVX2+FMA" },
        { InstructionSet::avx512, "AVX-512" },
    };

    // Once a non-finite sample in a sets the result to INFINITY, max keeps it there, so the
    // tolerance check fails. Only a is checked for finiteness, and b must be at least as long as
    // a.
    float maxAbsDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        float worst = 0.0f;

        for (size_t i = 0; i < a.size(); ++i)
            worst = std::isfinite (a[i]) ? std::max (worst, std::abs (a[i] - b[i])) : INFINITY;

        return worst;
    }
}

// Every kernel this processor can run computes what PyTorch computes, on a
// signal that drives the gates into saturation, block after block.
TEST (LstmKernels, EveryAvailableKernelMatchesPyTorch)
{
    const auto signal = loadSignal();
    const auto numSamples = (int) signal.input.size();
    ASSERT_EQ (signal.output1.size(), signal.input.size());
    // One conditioning value per block: the number of conditioning values times blockSize must
    // equal the sample count, so the block loop below covers every sample exactly once.
    ASSERT_EQ ((int) signal.conditioning.size() * signal.blockSize, numSamples);

    const auto document1 = loadBlock ("lstm_input1.json");
    const auto document2 = loadBlock ("lstm_input2.json");
    int numRun = 0;

    for (const auto& [set, name] : instructionSets)
    {
        if (! talv::nn::isAvailable (set))
        {
            std::cout << "[          ] kernel " << name << ": not available on this processor\n";
            continue;
        }

        const auto& kernel = talv::nn::getKernel (set);
        EXPECT_STREQ (kernel.name, name);

        auto lstm = std::make_unique<RT_LSTM>();
        lstm->load_json (document1);
        // The one-input network's kernel is set through network1, the two-input network's through
        // network2.
        lstm->network1.setKernel (kernel);

        auto conditioned = std::make_unique<RT_LSTM>();
        conditioned->load_json (document2);
        conditioned->network2.setKernel (kernel);

        std::vector<float> out1 ((size_t) numSamples), out2 ((size_t) numSamples);

        // Both networks keep their state across blocks; the conditioned one also gets block b's
        // conditioning value with its samples.
        for (int b = 0; b * signal.blockSize < numSamples; ++b)
        {
            const auto start = (size_t) (b * signal.blockSize);
            lstm->process (signal.input.data() + start, out1.data() + start, signal.blockSize);
            conditioned->process (signal.input.data() + start, signal.conditioning[(size_t) b],
                                  out2.data() + start, signal.blockSize);
        }

        const auto error1 = maxAbsDifference (out1, signal.output1);
        const auto error2 = maxAbsDifference (out2, signal.output2);
        EXPECT_LT (error1, tolerance) << name << ", one input";
        EXPECT_LT (error2, tolerance) << name << ", two inputs";
        // The measured errors are printed even when the checks pass.
        std::cout << "[          ] kernel " << name << ": max error " << error1 << " (1 input), "
                  << error2 << " (2 inputs)\n";
        ++numRun;
    }

    // The chosen best set must itself pass the availability check.
    EXPECT_TRUE (talv::nn::isAvailable (talv::nn::getBestInstructionSet()));
    EXPECT_GE (numRun, 1);
}

// The dispatch hands out the kernel asked for, never a stand-in, and the best
// one is what a new network runs.
TEST (LstmKernels, DispatchGivesEachAvailableKernelItself)
{
    // If dispatch handed two sets the same kernel, their names would collapse in the set and its
    // size would fall below the available count.
    std::set<std::string> names;

    for (const auto& [set, name] : instructionSets)
        if (talv::nn::isAvailable (set))
            names.insert (talv::nn::getKernel (set).name);

    int numAvailable = 0;

    for (const auto& entry : instructionSets)
        numAvailable += talv::nn::isAvailable (entry.first) ? 1 : 0;

    EXPECT_EQ ((int) names.size(), numAvailable);
    // Compares addresses: the best kernel must be the very object dispatch returns for the best
    // set.
    EXPECT_EQ (&talv::nn::getBestKernel(), &talv::nn::getKernel (talv::nn::getBestInstructionSet()));

#if defined (__x86_64__)
    // SSE2 is part of the x86-64 baseline, so there it is always available and the best set is
    // never the portable one.
    EXPECT_TRUE (talv::nn::isAvailable (InstructionSet::sse2));
    EXPECT_NE (talv::nn::getBestInstructionSet(), InstructionSet::portable);
#endif
}

// A network constructed without a choice runs the best kernel: bit for bit
// what that kernel gives, and not what the plain C++ one gives.
TEST (LstmKernels, NewNetworksRunTheBestKernel)
{
    const auto document = loadBlock ("lstm_input1.json");
    const auto signal = loadSignal();
    const auto numSamples = (int) signal.input.size();

    // A null kernel leaves the network on whatever kernel it was constructed with.
    auto outputWith = [&] (const talv::nn::LstmKernel* kernel)
    {
        auto lstm = std::make_unique<RT_LSTM>();
        lstm->load_json (document);

        if (kernel != nullptr)
            lstm->network1.setKernel (*kernel);

        std::vector<float> out ((size_t) numSamples);
        lstm->process (signal.input.data(), out.data(), numSamples);
        return out;
    };

    const auto byDefault = outputWith (nullptr);
    // Exact vector equality, so the default must match the best kernel bit for bit.
    EXPECT_EQ (byDefault, outputWith (&talv::nn::getBestKernel()));

    // Only meaningful when the best set is not portable; otherwise both runs would use the same
    // kernel.
    if (talv::nn::getBestInstructionSet() != InstructionSet::portable)
    {
        EXPECT_NE (byDefault, outputWith (&talv::nn::getKernel (InstructionSet::portable)));
    }
}

// A NaN input sample gives a NaN output sample, but leaves no NaN in the
// recurrent state: the activations clamp it like any out-of-range sum, so
// the following samples come out finite on every kernel.
TEST (LstmKernels, NetworkRecoversFromANaNSample)
{
    const auto document = loadBlock ("lstm_input1.json");
    const auto signal = loadSignal();
    // The first 64 samples of the signal, with a NaN at index 10.
    std::vector<float> input (signal.input.begin(), signal.input.begin() + 64);
    input[10] = NAN;

    for (const auto& [set, name] : instructionSets)
    {
        if (! talv::nn::isAvailable (set))
            continue;

        auto lstm = std::make_unique<RT_LSTM>();
        lstm->load_json (document);
        lstm->network1.setKernel (talv::nn::getKernel (set));

        std::vector<float> out (input.size());
        lstm->process (input.data(), out.data(), (int) input.size());

        EXPECT_TRUE (std::isnan (out[10])) << name;

        // ASSERT ends the test at the first non-finite sample after the NaN.
        for (size_t i = 11; i < out.size(); ++i)
            ASSERT_TRUE (std::isfinite (out[i])) << name << ", sample " << i;
    }
}
