#include <gtest/gtest.h>

#include "DriveModel.h"
#include "DriveStage.h"
#include "support/AudioBuffers.h"
#include "support/NeuralTestData.h"

#include <memory>

// The drive stage on its own: the current pair over the processed share, the
// oversamplers that keep the dry share aligned with it in "Ultra Mode", and
// the latency delay that stands in for them elsewhere.

using namespace talv::test;

namespace
{
    int latencyOf (int order)
    {
        juce::dsp::Oversampling<float> reference (2, (size_t) order, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        return (int) reference.getLatencyInSamples();
    }

    /** A stage prepared with oversamplers of the order, whose latency the
        tests need to be above 0.
    */
    std::unique_ptr<DriveStage> preparedStage (int order, const juce::dsp::ProcessSpec& spec)
    {
        auto stage = std::make_unique<DriveStage>();
        stage->setOversamplingOrder (order);
        stage->prepare (spec);
        EXPECT_GT (stage->getLatencyInSamples(), 0);
        return stage;
    }

    std::unique_ptr<RT_LSTM> loadedModel (const char* fixture)
    {
        auto model = std::make_unique<RT_LSTM>();
        model->load_json (neural_test_data::loadBlock (fixture));
        return model;
    }
}

// The oversamplers are built at the order set before preparation, for the
// spec's channels; the latency is their whole samples, and the latency
// delay holds a block back by exactly that many.
TEST (DriveStage, LatencyIsTheOversamplersWholeSamplesAndTheDelayKeepsIt)
{
    for (const auto order : { 0, 1, 2 })
    {
        for (const auto numChannels : { 1, 2 })
        {
            SCOPED_TRACE (testing::Message() << "order " << order << ", " << numChannels << " channels");

            DriveStage stage;
            stage.setOversamplingOrder (order);
            stage.prepare ({ 48000.0, 256, (juce::uint32) numChannels });

            EXPECT_EQ (stage.getLatencyInSamples(), latencyOf (order));
            EXPECT_EQ ((int) stage.getWetOversampler()->getOversamplingFactor(), 1 << order);
            EXPECT_EQ ((int) stage.getDryOversampler()->numChannels, numChannels);

            const auto latency = stage.getLatencyInSamples();
            const auto first = noise (numChannels, 256, 1), second = noise (numChannels, 256, 2);
            auto a = copyOf (first), b = copyOf (second);
            stage.alignInput (a, false);
            stage.alignInput (b, false);

            for (int channel = 0; channel < numChannels; ++channel)
                for (int i = 0; i < 256; ++i)
                {
                    ASSERT_EQ (a.getSample (channel, i), i < latency ? 0.0f : first.getSample (channel, i - latency));
                    ASSERT_EQ (b.getSample (channel, i), i < latency ? first.getSample (channel, 256 - latency + i)
                                                                     : second.getSample (channel, i - latency));
                }
        }
    }
}

// While the oversamplers are in the road the block passes the latency delay
// untouched, but the line hears it: leaving the oversamplers, the next
// block continues from the signal's own history.
TEST (DriveStage, OversampledBlocksFeedTheDelayLine)
{
    auto stage = preparedStage (2, { 48000.0, 128, 2 });
    const auto latency = stage->getLatencyInSamples();

    const auto first = noise (2, 128, 3), second = noise (2, 128, 4);
    auto a = copyOf (first), b = copyOf (second);

    stage->alignInput (a, true);
    EXPECT_EQ (largestDifference (a, first), 0.0f);

    stage->alignInput (b, false);
    EXPECT_EQ (b.getSample (1, 0), first.getSample (1, 128 - latency));
    EXPECT_EQ (b.getSample (1, latency), second.getSample (1, 0));
}

// In "Ultra Mode" both shares pass oversamplers of the same build: with no
// model pair, the processed and the dry share leave identical. Without
// "Ultra Mode" and without a pair the processed share passes unchanged.
TEST (DriveStage, UltraModeTakesBothSharesThroughTheSameOversampling)
{
    auto stage = preparedStage (2, { 44100.0, 512, 2 });

    const auto input = noise (2, 512, 5);
    auto processed = copyOf (input), dry = copyOf (input);

    stage->process (processed, dry, 0.5f, true);
    EXPECT_EQ (largestDifference (processed, dry), 0.0f);
    EXPECT_GT (largestDifference (processed, input), 0.01f) << "the oversamplers filter and delay both shares";

    auto plain = copyOf (input), untouchedDry = copyOf (input);
    stage->process (plain, untouchedDry, 0.5f, false);
    EXPECT_EQ (largestDifference (plain, input), 0.0f);
    EXPECT_EQ (largestDifference (untouchedDry, input), 0.0f);

    juce::AudioBuffer<float> empty (2, 0), emptyDry (2, 0);
    stage->process (empty, emptyDry, 0.5f, true);
}

// Channel 0 runs through the left model and channel 1 through the right one,
// at the host rate without "Ultra Mode"; a pair made current at once is
// used from the next block, and its recurrent state is cleared by preparation.
TEST (DriveStage, EachChannelRunsThroughItsModelOfTheCurrentPair)
{
    auto model = loadedModel ("lstm_input1.json");
    RT_LSTM blank;   // zero weights: passes its input

    DriveStage stage;
    stage.prepare ({ 48000.0, 256, 2 });
    EXPECT_FALSE (stage.isModelSelected());

    stage.makeModelPairCurrent (*model, blank);
    EXPECT_TRUE (stage.isModelSelected());
    EXPECT_FALSE (stage.isModelConditioned());

    const auto input = noise (2, 256, 6);
    auto processed = copyOf (input), dry = copyOf (input);
    stage.process (processed, dry, 0.5f, false);

    auto expected = copyOf (input);
    auto reference = loadedModel ("lstm_input1.json");
    reference->process (expected.getReadPointer (0), expected.getWritePointer (0), 256);

    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ (processed.getSample (0, i), expected.getSample (0, i));
        ASSERT_EQ (processed.getSample (1, i), input.getSample (1, i));
    }

    EXPECT_EQ (largestDifference (dry, input), 0.0f);

    // A new preparation clears the model's state: the same block gives the same output again.
    stage.prepare ({ 48000.0, 256, 2 });
    auto again = copyOf (input);
    stage.process (again, dry, 0.5f, false);
    EXPECT_EQ (largestDifference (again, processed), 0.0f);
}

// The swap takes the target pair over with its conditioning; without a target
// the current pair stays.
TEST (DriveStage, SwapTakesTheTargetOverOrKeepsThePair)
{
    auto conditioned = loadedModel ("lstm_input2.json");
    RT_LSTM plain;

    DriveStage stage;
    stage.makeModelPairCurrent (plain, plain);

    stage.swapToModelPair (nullptr, nullptr);
    EXPECT_EQ (stage.getCurrentModelL(), &plain);

    stage.swapToModelPair (conditioned.get(), &plain);
    EXPECT_EQ (stage.getCurrentModelL(), conditioned.get());
    EXPECT_EQ (stage.getCurrentModelR(), &plain);
    EXPECT_TRUE (stage.isModelConditioned());
}

// Reset clears the latency delay's line.
TEST (DriveStage, ResetClearsTheDelayLine)
{
    auto stage = preparedStage (1, { 96000.0, 64, 1 });
    const auto latency = stage->getLatencyInSamples();

    auto loud = noise (1, 64, 7);
    stage->alignInput (loud, false);
    stage->reset();

    auto next = noise (1, 64, 8);
    const auto original = copyOf (next);
    stage->alignInput (next, false);

    for (int i = 0; i < latency; ++i)
        EXPECT_EQ (next.getSample (0, i), 0.0f);

    EXPECT_EQ (next.getSample (0, latency), original.getSample (0, 0));
}
