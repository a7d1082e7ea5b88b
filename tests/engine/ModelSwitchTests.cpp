#include <gtest/gtest.h>

#include "support/ProcessorTestSupport.h"

using namespace talv::test;

namespace
{
    juce::AudioBuffer<float> ones (int numChannels, int numSamples)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int channel = 0; channel < numChannels; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 1.0f, numSamples);

        return buffer;
    }

    // A sequence on its own, counting in its own counter.
    struct Sequence
    {
        std::atomic<int> countdown { 0 };
        ModelSwitch modelSwitch { countdown };
    };

    std::unique_ptr<PellumAudioProcessor> preparedProcessor (double rate, int blockSize, int numChannels = 2)
    {
        auto p = makeProcessor (numChannels);
        talv::test::prepare (*p, rate, blockSize);
        return p;
    }
}

TEST (ModelSwitch, FadesInSixteenthsOverTwelveBlocksOfFourSamples)
{
    const int expectedSixteenths[12][4] = {
        { 16, 15, 14, 13 }, { 12, 11, 10, 9 }, { 8, 7, 6, 5 }, { 4, 3, 2, 1 },
        { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 },
        { 0, 1, 2, 3 }, { 4, 5, 6, 7 }, { 8, 9, 10, 11 }, { 12, 13, 14, 15 },
    };

    for (auto numChannels : { 1, 2 })
    {
        Sequence p;
        p.modelSwitch.start();

        for (int block = 0; block < 12; ++block)
        {
            auto buffer = ones (numChannels, 4);
            EXPECT_EQ (p.modelSwitch.process (buffer), block == 4) << "the swap comes with step 8";

            for (int channel = 0; channel < numChannels; ++channel)
                for (int i = 0; i < 4; ++i)
                    EXPECT_EQ (buffer.getSample (channel, i), (float) expectedSixteenths[block][i] / 16.0f)
                        << "block " << block << " channel " << channel << " sample " << i;
        }

        EXPECT_EQ (p.countdown.load(), 0);

        auto buffer = ones (numChannels, 4);
        EXPECT_FALSE (p.modelSwitch.process (buffer));
        EXPECT_EQ (p.countdown.load(), 0) << "the counter never goes below 0";
        EXPECT_EQ (buffer.getSample (0, 3), 1.0f) << "an idle step leaves the block alone";
    }
}

TEST (ModelSwitch, EachFadeMovesAQuarterAcrossTheBlock)
{
    // With an odd block length the step is not a round number: the fade still
    // starts exactly on its quarter and ends one step short of the next.
    Sequence p;
    const auto step = 0.25f / 441.0f;

    struct Case { int counter; float first; float last; };
    const Case cases[] = {
        { 12, 1.0f,  1.0f - 440.0f * step },
        { 10, 0.5f,  0.5f - 440.0f * step },
        { 4,  0.0f,  0.0f + 440.0f * step },
        { 1,  0.75f, 0.75f + 440.0f * step },
    };

    for (const auto& c : cases)
    {
        p.countdown = c.counter;
        auto buffer = ones (2, 441);
        p.modelSwitch.process (buffer);

        EXPECT_EQ (buffer.getSample (1, 0), c.first) << c.counter;
        EXPECT_NEAR (buffer.getSample (1, 440), c.last, 1.0e-5f) << c.counter;
    }
}

TEST (ModelSwitch, ZeroSampleBlockStillAdvancesAndSwaps)
{
    auto p = preparedProcessor (44100.0, 64);
    auto* newLeft = &Access::slot (*p, 2);
    auto* newRight = &Access::slot (*p, 24);
    Access::setTargetPair (*p, newLeft, newRight);

    // Leave the 7 Hz high-pass ringing, so that its reset shows.
    auto impulse = ones (2, 64);
    Access::fixedHighPass (*p).process (impulse, 64);

    p->modelSwitchCountdown = 8;
    juce::AudioBuffer<float> empty (2, 0);
    Access::runModelSwitchStep (*p, empty);

    EXPECT_EQ (p->modelSwitchCountdown.load(), 7);
    EXPECT_EQ (Access::currentLeft (*p), newLeft);
    EXPECT_EQ (Access::currentRight (*p), newRight);

    juce::AudioBuffer<float> silence (2, 64);
    silence.clear();
    Access::fixedHighPass (*p).process (silence, 64);
    EXPECT_EQ (silence.getMagnitude (0, 64), 0.0f) << "the high-pass was reset";
}

TEST (ModelSwitch, SwapWithoutATargetKeepsThePointersEmpty)
{
    auto p = preparedProcessor (32000.0, 64);   // no group, "Ultra Mode" off: nothing selected
    ASSERT_EQ (Access::targetLeft (*p), nullptr);

    p->modelSwitchCountdown = 8;
    auto buffer = ones (2, 64);
    Access::runModelSwitchStep (*p, buffer);

    EXPECT_EQ (Access::currentLeft (*p), nullptr);
    EXPECT_EQ (Access::currentRight (*p), nullptr);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
    EXPECT_EQ (p->modelSwitchCountdown.load(), 7);
}

// Through the whole road: at mix 100 the output is silent during the steps 8
// to 5; at mix 40 the dry share alone is heard then, unchanged.
TEST (ModelSwitch, SilentStepsLeaveTheDryShareAlone)
{
    for (auto mix : { 100.0f, 40.0f })
    {
        auto p = preparedProcessor (48000.0, 256);
        switchEqualiserOff (*p);
        setParameter (*p, ParameterIDs::driveOn, 0.0f);
        setParameter (*p, ParameterIDs::drymix, mix);
        settle (*p, 256);

        p->modelSwitchCountdown = 12;

        for (int step = 12; step >= 1; --step)
        {
            auto buffer = ones (2, 256);
            process (*p, buffer);

            if (step <= 8 && step >= 5)
            {
                const auto expectedDry = 1.0f - mix / 100.0f;

                for (int i = 0; i < 256; ++i)
                    ASSERT_FLOAT_EQ (buffer.getSample (0, i), expectedDry) << "mix " << mix << " step " << step;
            }
        }
    }
}

// A drive-type change during the silent steps restarts the sequence at full
// level in the block that sees it, and the next step 8 swaps to the newest pair.
TEST (ModelSwitch, RestartDuringTheSilentStepsFadesOutFromFullLevel)
{
    auto p = preparedProcessor (44100.0, 4);
    switchEqualiserOff (*p);
    setParameter (*p, ParameterIDs::driveOn, 0.0f);
    settle (*p, 4);

    setParameter (*p, ParameterIDs::driveType, 1.0f);

    for (int step = 12; step >= 6; --step)
    {
        juce::AudioBuffer<float> buffer (2, 4);
        buffer.clear();
        process (*p, buffer);
    }

    ASSERT_EQ (p->modelSwitchCountdown.load(), 5);
    ASSERT_EQ (Access::currentLeft (*p), &Access::slot (*p, 1));

    setParameter (*p, ParameterIDs::driveType, 3.0f);

    juce::AudioBuffer<float> first (2, 4);
    first.clear();
    process (*p, first);
    EXPECT_EQ (Access::targetLeft (*p), &Access::slot (*p, 3));
    EXPECT_EQ (p->modelSwitchCountdown.load(), 11);

    for (int step = 11; step > 8; --step)
    {
        juce::AudioBuffer<float> buffer (2, 4);
        buffer.clear();
        process (*p, buffer);
        EXPECT_EQ (Access::currentLeft (*p), &Access::slot (*p, 1));
    }

    juce::AudioBuffer<float> swapBlock (2, 4);
    swapBlock.clear();
    process (*p, swapBlock);
    EXPECT_EQ (Access::currentLeft (*p), &Access::slot (*p, 3));
    EXPECT_EQ (Access::currentRight (*p), &Access::slot (*p, 25));
}

TEST (ModelSwitch, RestartFromTheEditorPlaysTheWholeFadeAgain)
{
    Sequence p;
    p.countdown = 6;

    auto silentStep = ones (2, 4);
    p.modelSwitch.process (silentStep);
    EXPECT_EQ (silentStep.getMagnitude (0, 4), 0.0f);

    p.countdown = 12;   // as a switch handler stores it

    auto restart = ones (2, 4);
    p.modelSwitch.process (restart);
    EXPECT_EQ (restart.getSample (0, 0), 1.0f);
    EXPECT_EQ (restart.getSample (0, 3), 13.0f / 16.0f);
}

// Preparation arms the three-block fade-in over a sequence under way; reset
// stops a sequence.
TEST (ModelSwitch, PreparationArmsTheFadeInAndResetStops)
{
    Sequence p;
    p.countdown = 9;
    p.modelSwitch.prepare ({ 48000.0, 512, 2 });
    EXPECT_EQ (p.countdown.load(), ModelSwitch::fadeInOnly);

    auto buffer = ones (2, 4);
    p.modelSwitch.process (buffer);
    EXPECT_EQ (buffer.getSample (1, 0), 0.25f);

    p.modelSwitch.reset();
    EXPECT_EQ (p.countdown.load(), 0);
}

// A selection is due after construction, and afterwards only when "Ultra
// Mode" or the drive type changed since the last block that asked; changes
// that come and go between two asks count as none.
TEST (ModelSwitch, ChangeDetection)
{
    Sequence p;
    EXPECT_TRUE (p.modelSwitch.isModelChangePending());

    struct Step { bool ultra; int driveType; bool due; };
    const Step steps[] = {
        { false, 0, true },     // pending since construction
        { false, 0, false },
        { false, 2, true },
        { true,  2, true },
        { true,  3, true },
        { false, 0, true },     // both at once: one selection
        { false, 0, false },
    };

    for (const auto& step : steps)
    {
        EXPECT_EQ (p.modelSwitch.detectModelChange (step.ultra, step.driveType), step.due) << step.ultra << " " << step.driveType;
        EXPECT_FALSE (p.modelSwitch.isModelChangePending());
    }

    EXPECT_EQ (p.countdown.load(), 0) << "detection alone starts no sequence";
}
