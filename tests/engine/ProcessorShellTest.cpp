/*
 * Tests PellumAudioProcessor's host-facing surface without preparing it: which bus layouts it
 * accepts, the buses it starts with, its fixed answers to host queries and program calls, and that
 * an unprepared processBlock leaves the audio and the level meters untouched. Each test builds its
 * own processor on the heap and works through a reference to it. The layout helper turns an input
 * and output channel set into the BusesLayout that the table-driven layout test feeds to
 * isBusesLayoutSupported.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"

namespace
{
    using Set = juce::AudioChannelSet;

    // A disabled input set adds no input bus at all, so the "no input bus" case yields an empty
    // inputBuses array rather than a zero-channel bus; the output always gets exactly one bus.
    juce::AudioProcessor::BusesLayout layout (Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        if (! in.isDisabled())
            l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    }
}

TEST (ProcessorShell, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    auto pOwner = std::make_unique<PellumAudioProcessor>();
    auto& p = *pOwner;

    // Each row's what string is streamed into the failure message, so a failing row names itself.
    struct Case { Set in, out; bool accepted; const char* what; };
    // Only matching mono or stereo pairs pass; two discrete channels fail although they match
    // stereo's channel count, so the check compares channel sets, not counts.
    const Case cases[] = {
        { Set::stereo(),           Set::stereo(),           true,  "stereo to stereo" },
        { Set::mono(),             Set::mono(),             true,  "mono to mono" },
        { Set::mono(),             Set::stereo(),           false, "mono to stereo" },
        { Set::stereo(),           Set::mono(),             false, "stereo to mono" },
        { Set::disabled(),         Set::stereo(),           false, "no input bus" },
        { Set::create5point1(),    Set::create5point1(),    false, "5.1 to 5.1" },
        { Set::createLCR(),        Set::createLCR(),        false, "LCR to LCR" },
        { Set::discreteChannels(2), Set::discreteChannels(2), false, "two discrete channels" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (p.isBusesLayoutSupported (layout (c.in, c.out)), c.accepted) << c.what;
}

TEST (ProcessorShell, StartsWithStereoBusesNamedInputAndOutput)
{
    auto pOwner = std::make_unique<PellumAudioProcessor>();
    auto& p = *pOwner;

    // ASSERT rather than EXPECT, so the getBus (…, 0) dereferences below are never reached when a
    // bus is missing.
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_TRUE (p.getBus (true, 0)->isEnabled());
}

TEST (ProcessorShell, AnswersTheHostsQuestions)
{
    auto pOwner = std::make_unique<PellumAudioProcessor>();
    auto& p = *pOwner;

    EXPECT_EQ (p.getName(), "TALV");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    EXPECT_EQ (p.getBypassParameter(), nullptr);

    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // With a single program both calls have no visible effect: the index stays 0, and every name,
    // including the out-of-range index 5, reads as an empty string.
    p.setCurrentProgram (3);
    p.changeProgramName (0, "Renamed");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), juce::String());
    EXPECT_EQ (p.getProgramName (5), juce::String());
}

TEST (ProcessorShell, BlockBeforePreparationPassesUntouched)
{
    auto pOwner = std::make_unique<PellumAudioProcessor>();
    auto& p = *pOwner;

    // 2 channels of 256 samples in [-1, 1), from a fixed seed so every run sees the same signal.
    juce::AudioBuffer<float> buffer (2, 256);
    juce::Random random (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

    juce::AudioBuffer<float> original;
    original.makeCopyOf (buffer);

    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));

    // The level meters are atomics read with load(); after an unprepared block they still hold 0.
    EXPECT_EQ (p.leftLevel.peak.load(), 0.0f);
    EXPECT_EQ (p.rightLevel.rms.load(), 0.0f);
}
