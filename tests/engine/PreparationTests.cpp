/*
 * Checks what preparing and releasing the processor does. The reported latency must equal that of
 * a reference oversampler whose order depends on the host rate, whether the ultra parameter is on
 * or off. A second prepare builds fresh oversamplers but raises no second latency notification.
 * Per-channel state follows the channel count, and a released processor passes blocks through
 * untouched. The tests drive the processor through the test-support helpers and read its internals
 * through Access.
 */
#include <gtest/gtest.h>

#include "support/ProcessorTestSupport.h"

using namespace talv::test;

namespace
{
    // Builds a two-channel half-band polyphase IIR oversampler with `order` stages and returns its
    // latency; order 0 has no stages, which is why the latency checked below is 0.
    int oversamplerLatency (int order)
    {
        juce::dsp::Oversampling<float> reference (2, (size_t) order, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        return (int) reference.getLatencyInSamples();
    }

    // Counts only the `audioProcessorChanged` calls whose details flag a latency change; parameter
    // changes are ignored.
    struct LatencyCounter : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.latencyChanged)
                ++notifications;
        }

        int notifications = 0;
    };
}

TEST (Preparation, ReportsTheOversamplersLatencyWhateverUltraModeIs)
{
    struct Case { double rate; int order; };
    // Each rate maps to the oversampler order it is expected to use: 44.1 and 48 kHz use 2, 88.2
    // and 96 kHz use 1, 176.4 and 192 kHz use 0, and 32 kHz uses 1.
    const Case cases[] = {
        { 44100.0, 2 }, { 48000.0, 2 }, { 88200.0, 1 }, { 96000.0, 1 },
        { 176400.0, 0 }, { 192000.0, 0 }, { 32000.0, 1 },
    };

    // Orders 1 and 2 must give different latencies, otherwise the comparison below could not tell
    // which order was chosen.
    ASSERT_GT (oversamplerLatency (2), oversamplerLatency (1));

    for (const auto& c : cases)
    {
        for (auto ultra : { false, true })
        {
            auto p = makeProcessor();
            setParameter (*p, ParameterIDs::ultra, ultra ? 1.0f : 0.0f);
            talv::test::prepare (*p, c.rate, 512);

            // The same latency is expected for both values of ultra.
            EXPECT_EQ (p->getLatencySamples(), oversamplerLatency (c.order)) << c.rate << (ultra ? " ultra" : "");
        }
    }

    EXPECT_EQ (oversamplerLatency (0), 0);
}

TEST (Preparation, RebuildsTheOversamplersEveryTimeAndTellsTheHostOnce)
{
    auto p = makeProcessor();
    LatencyCounter counter;
    // The listener is attached before the first prepare, so the single expected notification comes
    // from the first prepare changing the latency, not from the second.
    p->addListener (&counter);

    talv::test::prepare (*p, 48000.0, 512);
    const auto* firstWet = Access::wetOversampler (*p);
    const auto* firstDry = Access::dryOversampler (*p);
    const auto latency = p->getLatencySamples();

    talv::test::prepare (*p, 48000.0, 512);

    // Different addresses show that the oversamplers were rebuilt, not kept.
    EXPECT_NE (Access::wetOversampler (*p), firstWet);
    EXPECT_NE (Access::dryOversampler (*p), firstDry);
    EXPECT_EQ (p->getLatencySamples(), latency);
    EXPECT_EQ (counter.notifications, 1);
    // Each prepare is expected to leave the model-switch countdown at 3.
    EXPECT_EQ (p->modelSwitchCountdown.load(), 3);

    p->removeListener (&counter);
}

TEST (Preparation, SizesEveryChannelStateToTheLayout)
{
    for (auto numChannels : { 1, 2 })
    {
        auto p = makeProcessor (numChannels);
        talv::test::prepare (*p, 44100.0, 300);

        EXPECT_EQ ((int) Access::wetOversampler (*p)->numChannels, numChannels);
        EXPECT_EQ ((int) Access::dryOversampler (*p)->numChannels, numChannels);
        EXPECT_EQ (Access::dryBuffer (*p).getNumChannels(), numChannels);
        EXPECT_EQ (Access::dryBuffer (*p).getNumSamples(), 300);
    }
}

TEST (Preparation, ReleaseLeavesTheProcessorUnpreparedAndBlocksUntouched)
{
    auto p = makeProcessor();
    talv::test::prepare (*p, 48000.0, 128);
    // Settling first gives the processor real state, so that an untouched buffer after release
    // cannot be put down to an idle, never-used processor.
    settle (*p, 128);
    p->releaseResources();

    EXPECT_FALSE (Access::isPrepared (*p));

    juce::AudioBuffer<float> buffer (2, 128);
    // A fixed seed keeps the input identical from run to run.
    juce::Random random (3);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 128; ++i)
            buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

    juce::AudioBuffer<float> original;
    original.makeCopyOf (buffer);
    // A sentinel peak value; if it is still 0.25 afterwards, the block did not update the meter.
    p->leftLevel.peak = 0.25f;

    process (*p, buffer);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ (buffer.getSample (channel, i), original.getSample (channel, i));

    EXPECT_EQ (p->leftLevel.peak.load(), 0.25f);
}
