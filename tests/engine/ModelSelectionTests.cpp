/*
 * Tests how the processor picks a left and right model pair from the bank and how each pick starts
 * the switch sequence counted in modelSwitchCountdown. The pick depends on the rate group, on
 * "Ultra Mode" and on the drive type. The helpers set parameters before preparing, because
 * preparation itself makes a selection, and they map a pair pointer back to its bank slot. The
 * cases run from preparation through the first block to changes while running, while powered off,
 * and at rates outside the groups.
 */
#include <gtest/gtest.h>

#include "support/ProcessorTestSupport.h"

using namespace talv::test;

namespace
{
    // The left slot a processor's pair pointer refers to, or -1 for none.
    int slotOf (PellumAudioProcessor& p, const RT_LSTM* model)
    {
        // A linear scan comparing addresses, so a null pointer matches no slot and yields -1.
        for (int k = 0; k < ModelBank::numSlots; ++k)
            if (&Access::slot (p, k) == model)
                return k;

        return -1;
    }

    void prepareWith (PellumAudioProcessor& p, double rate, bool ultra, int driveType, int blockSize = 64)
    {
        // Set before preparing so that the selection made during preparation sees these values.
        setParameter (p, ParameterIDs::ultra, ultra ? 1.0f : 0.0f);
        setParameter (p, ParameterIDs::driveType, (float) driveType);
        talv::test::prepare (p, rate, blockSize);
    }

    void processSilentBlock (PellumAudioProcessor& p, int blockSize = 64)
    {
        juce::AudioBuffer<float> buffer (p.getTotalNumOutputChannels(), blockSize);
        buffer.clear();
        process (p, buffer);
    }
}

TEST (ModelSelection, PreparationSelectsByRateGroupUltraModeAndDriveType)
{
    struct Case { double rate; bool ultra; int driveType; int expectedSlot; int expectedFactor; };
    // Without ultra, the slot is 4 × group + type, so 88200 Hz with type 3 gives 4 × 2 + 3 = 11 at
    // factor 2. Ultra selects the group 4 pair at any rate, for example type 2 gives 18. 176400 Hz
    // shares group 4. Only exact group rates match, so 44100.5 Hz selects nothing.
    const Case cases[] = {
        { 44100.0,   false, 0,  0, 4 },
        { 48000.0,   false, 2,  6, 4 },
        { 48000.0,   true,  2, 18, 4 },
        { 88200.0,   false, 3, 11, 2 },
        { 96000.0,   false, 1, 13, 2 },
        { 96000.0,   true,  1, 17, 2 },
        { 176400.0,  false, 1, 17, 1 },
        { 192000.0,  false, 1, 17, 1 },
        { 192000.0,  true,  3, 19, 1 },
        { 32000.0,   true,  2, 18, 2 },    // outside the groups: the order stays at twice
        { 32000.0,   false, 2, -1, 2 },
        { 44100.5,   false, 0, -1, 2 },
        { 47999.99,  false, 1, -1, 2 },
        { 192000.01, false, 3, -1, 2 },
    };

    for (const auto& c : cases)
    {
        auto p = makeProcessor();
        prepareWith (*p, c.rate, c.ultra, c.driveType);

        const auto what = "rate " + std::to_string (c.rate) + (c.ultra ? " ultra" : "") + " type " + std::to_string (c.driveType);
        EXPECT_EQ (slotOf (*p, Access::currentLeft (*p)), c.expectedSlot) << what;
        // The right slot is always the left one plus 22; with no pair both are -1.
        EXPECT_EQ (slotOf (*p, Access::currentRight (*p)), c.expectedSlot < 0 ? -1 : c.expectedSlot + 22) << what;
        EXPECT_EQ (Access::currentLeft (*p), Access::targetLeft (*p)) << what;
        EXPECT_EQ (Access::modelSelected (*p), c.expectedSlot >= 0) << what;
        EXPECT_EQ ((int) Access::wetOversampler (*p)->getOversamplingFactor(), c.expectedFactor) << what;
        EXPECT_EQ ((int) Access::dryOversampler (*p)->getOversamplingFactor(), c.expectedFactor) << what;
        // Preparation leaves the countdown at 3 in every case, even with no pair chosen, and
        // leaves a selection pending for the first block.
        EXPECT_EQ (p->modelSwitchCountdown.load(), 3) << what;
        EXPECT_TRUE (Access::modelChangePending (*p)) << what;
    }
}

TEST (ModelSelection, FirstPoweredBlockRunsTheFullSequenceWhereAPairCanBeChosen)
{
    struct Case { double rate; bool ultra; int countdownAfterFirstBlock; };
    // Where a pair is chosen, the first block restarts the sequence at 12 and steps it to 11;
    // otherwise it only steps the fade-in from 3 to 2.
    const Case cases[] = {
        { 48000.0, false, 11 },
        { 32000.0, true,  11 },
        { 32000.0, false,  2 },   // nothing to select: the fade-in of preparation runs
    };

    for (const auto& c : cases)
    {
        auto p = makeProcessor();
        prepareWith (*p, c.rate, c.ultra, 1);
        auto* currentBefore = Access::currentLeft (*p);

        processSilentBlock (*p);

        EXPECT_EQ (p->modelSwitchCountdown.load(), c.countdownAfterFirstBlock) << c.rate;
        EXPECT_FALSE (Access::modelChangePending (*p)) << c.rate;
        EXPECT_EQ (Access::targetLeft (*p), currentBefore) << "the settings did not change, nor does the pair";
    }
}

TEST (ModelSelection, DriveTypeChangeSetsTheTargetAndSwapsAtStepEight)
{
    auto p = makeProcessor();
    prepareWith (*p, 44100.0, false, 1);

    // Twelve blocks run the sequence out: the first block restarts at 12 and counts to 11, and the
    // next eleven bring it to 0.
    for (int i = 0; i < 12; ++i)
        processSilentBlock (*p);

    ASSERT_EQ (p->modelSwitchCountdown.load(), 0);
    ASSERT_EQ (slotOf (*p, Access::currentLeft (*p)), 1);

    setParameter (*p, ParameterIDs::driveType, 2.0f);
    processSilentBlock (*p);

    // 44100 Hz is group 0, so type 2 maps to slots 2 and 2 + 22 = 24.
    EXPECT_EQ (slotOf (*p, Access::targetLeft (*p)), 2);
    EXPECT_EQ (slotOf (*p, Access::targetRight (*p)), 24);
    EXPECT_EQ (p->modelSwitchCountdown.load(), 11);

    // Steps 11, 10 and 9 still run the old pair; step 8 swaps.
    for (int step = 11; step > 8; --step)
    {
        processSilentBlock (*p);
        EXPECT_EQ (slotOf (*p, Access::currentLeft (*p)), 1) << "after step " << step;
    }

    processSilentBlock (*p);
    EXPECT_EQ (slotOf (*p, Access::currentLeft (*p)), 2);
    EXPECT_EQ (slotOf (*p, Access::currentRight (*p)), 24);
}

TEST (ModelSelection, UltraModeOnAndOffInConsecutiveBlocksSelectsTwice)
{
    auto p = makeProcessor();
    prepareWith (*p, 48000.0, false, 0);

    for (int i = 0; i < 12; ++i)
        processSilentBlock (*p);

    setParameter (*p, ParameterIDs::ultra, 1.0f);
    processSilentBlock (*p);
    // Ultra at 48 kHz moves to the group 4 pair, 16 + 0.
    EXPECT_EQ (slotOf (*p, Access::targetLeft (*p)), 16);
    EXPECT_EQ (p->modelSwitchCountdown.load(), 11);

    setParameter (*p, ParameterIDs::ultra, 0.0f);
    processSilentBlock (*p);
    // Without ultra, 48 kHz is group 1, slot 4; the new selection restarts the count at 12, so it
    // is 11 again after the block.
    EXPECT_EQ (slotOf (*p, Access::targetLeft (*p)), 4);
    EXPECT_EQ (p->modelSwitchCountdown.load(), 11) << "the second selection restarts the sequence";
}

TEST (ModelSelection, ChangesWhilePoweredOffAreSeenByTheFirstPoweredBlock)
{
    auto p = makeProcessor();
    prepareWith (*p, 96000.0, false, 0);

    for (int i = 0; i < 12; ++i)
        processSilentBlock (*p);

    // While powered off, blocks neither detect changes nor advance the sequence, so the target
    // stays at 96 kHz type 0, slot 12.
    setParameter (*p, ParameterIDs::power, 0.0f);
    setParameter (*p, ParameterIDs::driveType, 3.0f);
    setParameter (*p, ParameterIDs::ultra, 1.0f);

    for (int i = 0; i < 5; ++i)
        processSilentBlock (*p);

    EXPECT_EQ (slotOf (*p, Access::targetLeft (*p)), 12);
    EXPECT_EQ (p->modelSwitchCountdown.load(), 0);

    setParameter (*p, ParameterIDs::power, 1.0f);
    processSilentBlock (*p);

    // Ultra on with type 3 gives 16 + 3 = 19.
    EXPECT_EQ (slotOf (*p, Access::targetLeft (*p)), 19) << "one selection for the state then";
    EXPECT_EQ (p->modelSwitchCountdown.load(), 11);
}

TEST (ModelSelection, OutsideTheGroupsUltraModeOffKeepsTheGroupFourPair)
{
    auto p = makeProcessor();
    // 32000 Hz has no group, so only ultra can pick a pair here: 16 + 2 = 18.
    prepareWith (*p, 32000.0, true, 2);

    for (int i = 0; i < 12; ++i)
        processSilentBlock (*p);

    ASSERT_EQ (slotOf (*p, Access::currentLeft (*p)), 18);

    setParameter (*p, ParameterIDs::ultra, 0.0f);

    for (int i = 0; i < 12; ++i)
        processSilentBlock (*p);

    EXPECT_EQ (slotOf (*p, Access::currentLeft (*p)), 18);
    EXPECT_EQ (slotOf (*p, Access::targetLeft (*p)), 18);
    EXPECT_EQ (p->modelSwitchCountdown.load(), 0) << "no selection, so no sequence";
}

TEST (ModelSelection, NeverReachesTheTwoEmptySlotsOfEachChannel)
{
    // One processor is prepared again for every combination, so leftovers from an earlier
    // combination would also be caught.
    auto p = makeProcessor();

    for (auto rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 32000.0 })
    {
        for (auto ultra : { false, true })
        {
            for (int driveType = 0; driveType < 4; ++driveType)
            {
                prepareWith (*p, rate, ultra, driveType);
                processSilentBlock (*p);

                for (auto* model : { Access::currentLeft (*p), Access::currentRight (*p),
                                     Access::targetLeft (*p), Access::targetRight (*p) })
                {
                    const auto slot = slotOf (*p, model);
                    // Slots 20, 21 and their right counterparts 42, 43 must never be chosen; a
                    // null pointer gives -1 and passes.
                    EXPECT_TRUE (slot != 20 && slot != 21 && slot != 42 && slot != 43) << rate << " " << ultra << " " << driveType;
                }
            }
        }
    }
}
