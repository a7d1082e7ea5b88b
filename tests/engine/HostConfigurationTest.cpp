#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "support/ProcessorTestSupport.h"

#include <cmath>

using namespace talv::test;

// Every host configuration a plug-in may meet: each sample rate (one test per
// rate, so that they run side by side), each maximum block size with shorter
// blocks and empty blocks in between, mono and stereo, "Ultra Mode" on and off,
// every drive type and every switch on or off. A full-scale sine with the trims
// at 0 dB and every band flat must come out finite and below +12 dBFS, no block
// may allocate, and the latency reported is always the wet oversampler's.
namespace
{
    constexpr double rates[] { 8000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0,
                               96000.0, 176400.0, 192000.0, 384000.0 };
    constexpr int largestBlock = 4096;
    constexpr int blockSizes[] { 1, 17, 64, 512, largestBlock };

    const float outputLimit = juce::Decibels::decibelsToGain (12.0f);

    const char* const switchIds[] { ParameterIDs::driveOn, ParameterIDs::lphpOn, ParameterIDs::hfOn,
                                    ParameterIDs::lfOn, ParameterIDs::hmOn, ParameterIDs::lmOn };

    // The latency that an oversampler of the given order, built as the
    // processor builds its own, reports truncated to whole samples.
    int oversamplerLatency (int numChannels, int order)
    {
        juce::dsp::Oversampling<float> reference ((size_t) numChannels, (size_t) order,
                                                  juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                  true, false);
        return (int) reference.getLatencyInSamples();
    }

    // The order that a rate of the model bank's groups gets; -1 elsewhere,
    // where the order of the previous preparation stays.
    int expectedOrderFor (double rate)
    {
        if (rate == 44100.0 || rate == 48000.0)    return 2;
        if (rate == 88200.0 || rate == 96000.0)    return 1;
        if (rate == 176400.0 || rate == 192000.0)  return 0;
        return -1;
    }

    // Fills the buffer with a full-scale 997 Hz sine going on from the given sample.
    void fillSine (juce::AudioBuffer<float>& buffer, double rate, int64_t& position)
    {
        const auto step = juce::MathConstants<double>::twoPi * 997.0 / rate;

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto value = (float) std::sin (step * (double) (position + i));

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.setSample (channel, i, value);
        }

        position += buffer.getNumSamples();
    }

    struct Outcome
    {
        float peak = 0.0f;
        bool finite = true;
        long allocations = 0;
    };

    // Processes about numSamples of sine in blocks of the maximum size, shorter
    // ones and empty ones, and records the peak, whether every sample was
    // finite, and the allocations made inside processBlock.
    Outcome run (PellumAudioProcessor& p, juce::AudioBuffer<float>& storage, double rate, int blockSize, int numSamples)
    {
        const int lengths[] { blockSize, 0, juce::jmax (1, blockSize / 3), blockSize, juce::jmax (1, blockSize - 1) };
        const auto countAllocations = AllocationCounter::isAvailable();

        Outcome outcome;
        juce::MidiBuffer midi;
        int64_t position = 0;

        for (int done = 0, index = 0; done < numSamples; ++index)
        {
            const auto length = lengths[index % 5];
            juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), storage.getNumChannels(), 0, length);
            fillSine (block, rate, position);

            if (countAllocations)
                AllocationCounter::start();

            p.processBlock (block, midi);

            if (countAllocations)
                outcome.allocations += AllocationCounter::stop();

            for (int channel = 0; channel < block.getNumChannels(); ++channel)
            {
                const auto* samples = block.getReadPointer (channel);

                for (int i = 0; i < length; ++i)
                {
                    outcome.finite = outcome.finite && std::isfinite (samples[i]);
                    outcome.peak = juce::jmax (outcome.peak, std::abs (samples[i]));
                }
            }

            done += length;
        }

        return outcome;
    }

    class HostConfiguration : public ::testing::TestWithParam<double> {};
}

TEST_P (HostConfiguration, OutputIsFiniteBoundedAndAllocationFreeWithTheLatencyOfTheOversampler)
{
    const auto rate = GetParam();

    for (auto numChannels : { 1, 2 })
    {
        auto p = makeProcessor (numChannels);
        juce::AudioBuffer<float> storage (p->getTotalNumOutputChannels(), largestBlock);
        float highestPeak = 0.0f;
        talv::test::prepare (*p, rate, blockSizes[0]);

        for (auto blockSize : blockSizes)
        {
            // A tenth of a second per configuration at the common rates, half
            // that at the others (a quarter at 384 kHz), and three blocks at
            // least, so that a whole block follows the three-block fade-in. With a largest block of one sample the
            // level meter's window holds 0.3 s worth of blocks, summed in every
            // block: there a block costs as much as a long one, so those get
            // 64 samples.
            const auto seconds = (rate == 44100.0 || rate == 48000.0) ? 0.1 : rate > 192000.0 ? 0.025 : 0.05;
            const auto numSamples = blockSize == 1 ? 64 : juce::jmax (3 * blockSize, (int) (rate * seconds));

            for (auto powerOn : { true, false })
            for (auto switchesOn : { true, false })
            for (auto ultra : { false, true })
            for (int driveType = 0; driveType < 4; ++driveType)
            {
                // With the power off the rest does not reach the audio: once is enough.
                if (! powerOn && (switchesOn || ultra || driveType > 0))
                    continue;

                SCOPED_TRACE (testing::Message() << rate << " Hz, " << numChannels << " channel(s), blocks of "
                                                 << blockSize << ", power " << powerOn << ", switches " << switchesOn
                                                 << ", Ultra Mode " << ultra << ", drive type " << driveType);

                setParameter (*p, ParameterIDs::power, powerOn ? 1.0f : 0.0f);
                setParameter (*p, ParameterIDs::ultra, ultra ? 1.0f : 0.0f);
                setParameter (*p, ParameterIDs::driveType, (float) driveType);

                for (auto* id : switchIds)
                    setParameter (*p, id, switchesOn ? 1.0f : 0.0f);

                // An empty block first takes the new settings in (as a host
                // that changed them and then re-prepares): preparation then
                // selects the model pair at once and every gain starts at its
                // target, so the measured blocks run at full level after the
                // three-block fade-in.
                juce::AudioBuffer<float> empty (numChannels, 0);
                process (*p, empty);
                talv::test::prepare (*p, rate, blockSize);

                const auto order = Access::oversamplingOrder (*p);

                if (expectedOrderFor (rate) >= 0)
                {
                    EXPECT_EQ (order, expectedOrderFor (rate));
                }

                EXPECT_EQ (p->getLatencySamples(), oversamplerLatency (numChannels, order));

                if (rate == 176400.0 || rate == 192000.0)
                {
                    EXPECT_EQ (p->getLatencySamples(), 0);
                }

                const auto outcome = run (*p, storage, rate, blockSize, numSamples);

                EXPECT_TRUE (outcome.finite);
                EXPECT_LT (outcome.peak, outputLimit);
                EXPECT_EQ (outcome.allocations, 0);

                highestPeak = juce::jmax (highestPeak, outcome.peak);
            }
        }

        RecordProperty ((numChannels == 1 ? "monoPeakDecibels" : "stereoPeakDecibels"),
                        juce::String (juce::Decibels::gainToDecibels (highestPeak), 2).toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P (EveryRate, HostConfiguration, ::testing::ValuesIn (rates),
                          [] (const ::testing::TestParamInfo<double>& info)
                          {
                              return std::to_string ((int) info.param) + "Hz";
                          });
