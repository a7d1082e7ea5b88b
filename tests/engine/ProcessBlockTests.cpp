#include <gtest/gtest.h>

#include "support/ProcessorTestSupport.h"

#include <cmath>

#if JUCE_INTEL
 #include <xmmintrin.h>
#endif

using namespace talv::test;

namespace
{
    juce::AudioBuffer<float> sine (int numChannels, int numSamples, double frequency, double rate)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (channel, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));

        return buffer;
    }

    // The whole floating-point control state of the calling thread, where it can be read.
    unsigned int floatingPointMode()
    {
       #if JUCE_INTEL
        return _mm_getcsr();
       #else
        return juce::FloatVectorOperations::areDenormalsDisabled() ? 1u : 0u;
       #endif
    }

    std::unique_ptr<PellumAudioProcessor> settledProcessor (double rate, int blockSize,
                                                            std::initializer_list<std::pair<const char*, float>> settings,
                                                            int numChannels = 2)
    {
        auto p = makeProcessor (numChannels);
        switchEqualiserOff (*p);

        for (const auto& [id, value] : settings)
            setParameter (*p, id, value);

        talv::test::prepare (*p, rate, blockSize);
        settle (*p, blockSize);
        return p;
    }
}

// Switched off, the block leaves as it came, only as late as the latency the
// host compensates; no other state moves.
TEST (ProcessBlock, PowerOffDelaysTheBlockByTheLatencyAndLeavesEveryStateAlone)
{
    auto reference = settledProcessor (48000.0, 256, {});
    auto p = settledProcessor (48000.0, 256, {});
    const auto latency = p->getLatencySamples();
    ASSERT_GT (latency, 0);

    setParameter (*p, ParameterIDs::power, 0.0f);
    setParameter (*p, ParameterIDs::drive, 0.8f);    // a ramp target that must not move yet
    p->modelSwitchCountdown = 5;
    p->leftLevel.rms = 0.125f;
    p->rightLevel.peak = 0.25f;

    // The line holds the silence of the settling blocks at first.
    auto previous = noise (2, 256, -1);
    previous.clear();

    for (int block = 0; block < 20; ++block)
    {
        auto buffer = noise (2, 256, block);
        const auto original = copyOf (buffer);
        process (*p, buffer);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 256; ++i)
            {
                const auto expected = i < latency ? previous.getSample (channel, 256 - latency + i)
                                                  : original.getSample (channel, i - latency);
                ASSERT_EQ (buffer.getSample (channel, i), expected) << "block " << block << ", sample " << i;
            }

        previous = original;
    }

    EXPECT_EQ (p->modelSwitchCountdown.load(), 5);
    EXPECT_EQ (p->leftLevel.rms.load(), 0.125f);
    EXPECT_EQ (p->rightLevel.peak.load(), 0.25f);

    // A silent block refills the delay with silence, as the reference has it;
    // back on, the processor carries on exactly where it stopped.
    auto silence = noise (2, 256, 0);
    silence.clear();
    process (*p, silence);

    setParameter (*p, ParameterIDs::power, 1.0f);
    p->modelSwitchCountdown = 0;
    setParameter (*reference, ParameterIDs::drive, 0.8f);

    auto a = noise (2, 256, 99), b = noise (2, 256, 99);
    process (*reference, a);
    process (*p, b);
    EXPECT_EQ (largestDifference (a, b), 0.0f);
}

TEST (ProcessBlock, DriveOffRunsNoOversamplerAndNoModel)
{
    // With the drive off "Ultra Mode" makes no difference at all: no
    // oversampling, the same whole-sample delay, and the drive type does not
    // matter either.
    auto plain = settledProcessor (48000.0, 256, { { ParameterIDs::driveOn, 0.0f } });
    auto ultra = settledProcessor (48000.0, 256, { { ParameterIDs::driveOn, 0.0f }, { ParameterIDs::ultra, 1.0f } });
    auto otherType = settledProcessor (48000.0, 256, { { ParameterIDs::driveOn, 0.0f }, { ParameterIDs::driveType, 3.0f } });

    for (int block = 0; block < 8; ++block)
    {
        auto a = noise (2, 256, block), b = copyOf (a), c = copyOf (a);
        process (*plain, a);
        process (*ultra, b);
        process (*otherType, c);
        EXPECT_EQ (largestDifference (a, b), 0.0f);
        EXPECT_EQ (largestDifference (a, c), 0.0f);
    }
}

TEST (ProcessBlock, AtMixZeroOnlyTheOutputTrimActs)
{
    auto quiet = settledProcessor (44100.0, 128, { { ParameterIDs::drymix, 0.0f }, { ParameterIDs::intrim, -12.0f }, { ParameterIDs::outtrim, 6.0f } });
    auto loud = settledProcessor (44100.0, 128, { { ParameterIDs::drymix, 0.0f }, { ParameterIDs::intrim, 12.0f }, { ParameterIDs::outtrim, 6.0f } });

    const auto outputGain = juce::Decibels::decibelsToGain (6.0f);
    auto a = noise (2, 128, 5), b = copyOf (a);
    const auto input = copyOf (a);
    process (*quiet, a);
    process (*loud, b);

    EXPECT_EQ (largestDifference (a, b), 0.0f);

    // The dry share arrives as late as the reported latency, after the
    // silence of the settling blocks.
    const auto latency = quiet->getLatencySamples();

    for (int i = 0; i < 128; ++i)
        ASSERT_FLOAT_EQ (a.getSample (1, i), i < latency ? 0.0f : input.getSample (1, i - latency) * outputGain);
}

TEST (ProcessBlock, RemovesDcFromTheProcessedShareOnly)
{
    for (auto driveOn : { 0.0f, 1.0f })
    {
        auto p = settledProcessor (48000.0, 480, { { ParameterIDs::drymix, 50.0f }, { ParameterIDs::driveOn, driveOn } });
        Access::setCurrentPair (*p, &Access::slot (*p, 20), &Access::slot (*p, 42));

        juce::AudioBuffer<float> dc (2, 480);

        for (int block = 0; block < 100; ++block)   // one second
        {
            for (int channel = 0; channel < 2; ++channel)
                juce::FloatVectorOperations::fill (dc.getWritePointer (channel), 0.5f, 480);

            process (*p, dc);
        }

        // What is left is the dry half of the DC.
        EXPECT_NEAR (dc.getSample (0, 479), 0.25f, 1.0e-4f) << "drive " << driveOn;
        EXPECT_NEAR (dc.getSample (1, 0), 0.25f, 1.0e-4f) << "drive " << driveOn;
    }
}

TEST (ProcessBlock, AtMixHundredOnlyTheProcessedShareIsHeard)
{
    auto p = settledProcessor (96000.0, 512, { { ParameterIDs::driveOn, 0.0f } });

    juce::AudioBuffer<float> dc (2, 512);

    for (int block = 0; block < 190; ++block)   // about one second
    {
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (dc.getWritePointer (channel), 0.5f, 512);

        process (*p, dc);
    }

    EXPECT_LT (dc.getMagnitude (0, 512), 1.0e-4f) << "no dry DC gets through";
}

// In "Ultra Mode" the dry share passes the same oversampling as the processed
// share, so the two reach the mix with the same delay: with the models
// bypassed the processed share alone (mix 100) and the dry share alone (mix
// 0) null against each other, apart from the gains and the fixed filters.
TEST (ProcessBlock, UltraModeDelaysTheDryShareLikeTheProcessedShare)
{
    const auto rate = 48000.0;
    const std::initializer_list<std::pair<const char*, float>> common { { ParameterIDs::ultra, 1.0f }, { ParameterIDs::drive, 1.0f } };

    auto wetOnly = settledProcessor (rate, 512, common);
    auto dryOnly = settledProcessor (rate, 512, common);
    setParameter (*dryOnly, ParameterIDs::drymix, 0.0f);
    settle (*dryOnly, 512);

    for (auto* p : { wetOnly.get(), dryOnly.get() })
        Access::setCurrentPair (*p, &Access::slot (*p, 20), &Access::slot (*p, 42));

    auto wet = sine (2, 48000, 300.0, rate), dry = copyOf (wet);
    processInBlocks (*wetOnly, wet, 512);
    processInBlocks (*dryOnly, dry, 512);

    // The processed share carries the make-up gain of drive type 0 at full drive.
    const auto makeup = Access::makeupGain (*wetOnly).getGainLinear();
    wet.applyGain (1.0f / makeup);

    auto residual = 0.0, level = 0.0;
    for (int i = 24000; i < 48000; ++i)
    {
        residual += std::pow (wet.getSample (0, i) - dry.getSample (0, i), 2.0);
        level += std::pow (dry.getSample (0, i), 2.0);
    }

    EXPECT_LT (10.0 * std::log10 (residual / level), -30.0);
}

TEST (ProcessBlock, EachStereoChannelRunsLikeAMonoProcessor)
{
    const std::initializer_list<std::pair<const char*, float>> settings { { ParameterIDs::ultra, 1.0f }, { ParameterIDs::drive, 0.7f } };
    auto stereo = settledProcessor (44100.0, 256, settings, 2);
    auto left = settledProcessor (44100.0, 256, settings, 1);
    auto right = settledProcessor (44100.0, 256, settings, 1);

    auto both = noise (2, 256 * 20, 11);
    juce::AudioBuffer<float> leftOnly (1, both.getNumSamples()), rightOnly (1, both.getNumSamples());
    leftOnly.copyFrom (0, 0, both, 0, 0, both.getNumSamples());
    rightOnly.copyFrom (0, 0, both, 1, 0, both.getNumSamples());

    processInBlocks (*stereo, both, 256);
    processInBlocks (*left, leftOnly, 256);
    processInBlocks (*right, rightOnly, 256);

    for (int i = 0; i < both.getNumSamples(); ++i)
    {
        ASSERT_NEAR (both.getSample (0, i), leftOnly.getSample (0, i), 1.0e-6f) << i;
        ASSERT_NEAR (both.getSample (1, i), rightOnly.getSample (0, i), 1.0e-6f) << i;
    }
}

TEST (ProcessBlock, MakeupFollowsDriveTypeAndAmount)
{
    auto p = settledProcessor (48000.0, 256, { { ParameterIDs::drive, 1.0f } });

    struct Case { float driveType; float drive; float driveOn; double decibels; };
    const Case cases[] = {
        { 0.0f, 1.0f, 1.0f, -9.680 },
        { 0.0f, 0.1f, 1.0f,  4.548 },
        { 3.0f, 1.0f, 1.0f, -13.127 },
        { 3.0f, 1.0f, 0.0f, -13.2861 + 5.84661 },   // drive off: no offset
    };

    for (const auto& c : cases)
    {
        setParameter (*p, ParameterIDs::driveType, c.driveType);
        setParameter (*p, ParameterIDs::drive, c.drive);
        setParameter (*p, ParameterIDs::driveOn, c.driveOn);

        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        process (*p, buffer);

        EXPECT_NEAR (juce::Decibels::gainToDecibels (Access::makeupGain (*p).getGainLinear()), c.decibels, 0.001)
            << c.driveType << " " << c.drive << " " << c.driveOn;
    }
}

TEST (ProcessBlock, ZeroSampleBlocksAdvanceOnlyTheSwitchSequence)
{
    for (auto ultra : { 0.0f, 1.0f })
    {
        auto p = settledProcessor (48000.0, 64, { { ParameterIDs::ultra, ultra } });
        p->modelSwitchCountdown = 12;

        juce::AudioBuffer<float> empty (2, 0);
        for (int i = 0; i < 12; ++i)
            process (*p, empty);

        EXPECT_EQ (p->modelSwitchCountdown.load(), 0);

        auto buffer = noise (2, 64, 1);
        process (*p, buffer);
        EXPECT_TRUE (std::isfinite (buffer.getMagnitude (0, 64)));
    }
}

// Full-scale noise, then DC, at rates from 8 kHz to 384 kHz: the road stays
// bounded (the fixed filters stay stable) and the DC leaves the processed share.
TEST (ProcessBlock, StaysStableAtEveryHostRate)
{
    for (auto rate : { 8000.0, 22050.0, 32000.0, 40000.0, 44100.0, 192000.0, 384000.0 })
    {
        auto p = settledProcessor (rate, 1024, { { ParameterIDs::drive, 1.0f } });
        auto largest = 0.0f;
        const auto numBlocks = (int) (3.0 * rate / 1024);

        for (int block = 0; block < 2 * numBlocks; ++block)
        {
            auto buffer = noise (2, 1024, block, 1.0f);

            if (block >= numBlocks)
                for (int channel = 0; channel < 2; ++channel)
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 1.0f, 1024);

            process (*p, buffer);
            largest = juce::jmax (largest, buffer.getMagnitude (0, 1024));
            ASSERT_TRUE (std::isfinite (largest)) << rate;

            if (block == 2 * numBlocks - 1)
            {
                EXPECT_LT (buffer.getMagnitude (0, 1024), 1.0e-3f) << "DC left at " << rate;
            }
        }

        EXPECT_LT (largest, 8.0f) << rate;
    }
}

TEST (ProcessBlock, RunsWithDenormalsFlushedAndRestoresTheFloatingPointMode)
{
    auto p = settledProcessor (48000.0, 64, { { ParameterIDs::drymix, 0.0f } });

    // Start from a mode that keeps denormals, so that the block's own setting shows.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (false);
    const auto before = floatingPointMode();
    ASSERT_FALSE (juce::FloatVectorOperations::areDenormalsDisabled());

    // The dry share alone, at gain 1: a denormal input comes out as 0 only
    // because the road treats it as 0.
    juce::AudioBuffer<float> tiny (2, 64);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (tiny.getWritePointer (channel), 1.0e-40f, 64);

    process (*p, tiny);
    EXPECT_EQ (tiny.getMagnitude (0, 64), 0.0f);
    EXPECT_EQ (floatingPointMode(), before);

    // The early way out, with the power off.
    setParameter (*p, ParameterIDs::power, 0.0f);
    process (*p, tiny);
    EXPECT_EQ (floatingPointMode(), before);
}
