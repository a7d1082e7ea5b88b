#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "support/ProcessorTestSupport.h"

#include <cmath>

using namespace talv::test;

// A host that sends a block longer than the maximum it gave prepareToPlay gets
// it processed as consecutive chunks of the prepared size, exactly as if it
// had sent those chunks itself: the output, the level records and the switch
// sequence match a processor that was sent the chunks, and nothing allocates.

namespace
{
    constexpr int preparedSize = 512;

    int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (a.getSample (channel, i) != b.getSample (channel, i))
                    return i;

        return -1;
    }

    std::unique_ptr<PellumAudioProcessor> preparedProcessor (double rate, bool ultra)
    {
        auto p = makeProcessor();
        setParameter (*p, ParameterIDs::ultra, ultra ? 1.0f : 0.0f);
        setParameter (*p, ParameterIDs::drive, 0.7f);
        setParameter (*p, ParameterIDs::hf, 6.0f);
        setParameter (*p, ParameterIDs::lphpOn, 1.0f);
        talv::test::prepare (*p, rate, preparedSize);
        return p;
    }
}

TEST (OversizedBlocks, RunAsTheChunksAHostCouldHaveSentAtEveryRate)
{
    // 1.02, 1.5, 2 and a sample, and 8 times the prepared size.
    const int lengths[] = { 522, 768, 2 * preparedSize + 1, 8 * preparedSize };

    for (auto rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 32000.0 })
    {
        for (auto ultra : { false, true })
        {
            SCOPED_TRACE (juce::String (rate) + (ultra ? " Hz, Ultra Mode on" : " Hz, Ultra Mode off"));

            auto oversized = preparedProcessor (rate, ultra);
            auto chunked = preparedProcessor (rate, ultra);
            juce::Random random (7);
            juce::MidiBuffer midi;
            int blockNumber = 0;

            // Each length a few times, so that the start-up switch sequence,
            // a drive-type change and the gain ramps run across the chunks.
            for (auto length : lengths)
            {
                for (int repeat = 0; repeat < 4; ++repeat, ++blockNumber)
                {
                    if (blockNumber == 5)
                    {
                        setParameter (*oversized, ParameterIDs::driveType, 2.0f);
                        setParameter (*chunked, ParameterIDs::driveType, 2.0f);
                    }

                    juce::AudioBuffer<float> block (2, length);
                    fillWithNoise (block, random);
                    juce::AudioBuffer<float> reference;
                    reference.makeCopyOf (block);

                    if (AllocationCounter::isAvailable())
                        AllocationCounter::start();

                    oversized->processBlock (block, midi);

                    if (AllocationCounter::isAvailable())
                    {
                        EXPECT_EQ (AllocationCounter::stop(), 0) << "block of " << length;
                    }

                    processInBlocks (*chunked, reference, preparedSize);

                    ASSERT_TRUE (allFinite (block)) << "block of " << length;
                    ASSERT_EQ (firstDifference (block, reference), -1) << "block of " << length;
                    EXPECT_EQ (oversized->leftLevel.rms.load(), chunked->leftLevel.rms.load());
                    EXPECT_EQ (oversized->rightLevel.peak.load(), chunked->rightLevel.peak.load());
                    EXPECT_EQ (oversized->modelSwitchCountdown.load(), chunked->modelSwitchCountdown.load());
                }
            }
        }
    }
}

// Prepared for 64 samples, a block of 256 in "Ultra Mode" and a mono block
// far beyond the prepared size, with "Power Switch" off and on.
TEST (OversizedBlocks, SmallPreparedSizesAndMonoAreChunkedToo)
{
    for (auto numChannels : { 1, 2 })
    {
        auto p = makeProcessor (numChannels);
        setParameter (*p, ParameterIDs::ultra, 1.0f);
        talv::test::prepare (*p, 48000.0, 64);

        juce::Random random (3);
        juce::MidiBuffer midi;

        for (auto power : { 1.0f, 0.0f, 1.0f })
        {
            setParameter (*p, ParameterIDs::power, power);

            for (auto length : { 256, 4099 })
            {
                juce::AudioBuffer<float> block (numChannels, length);
                fillWithNoise (block, random);

                if (AllocationCounter::isAvailable())
                    AllocationCounter::start();

                p->processBlock (block, midi);

                if (AllocationCounter::isAvailable())
                {
                    EXPECT_EQ (AllocationCounter::stop(), 0) << numChannels << " channels, " << length;
                }

                EXPECT_TRUE (allFinite (block)) << numChannels << " channels, " << length;
            }
        }
    }
}
