/*
 * Checks how the processor saves and restores its state as a TALV tree with two preset properties
 * and one PARAM child per parameter, and what a listening host hears. The helpers wrap
 * getStateInformation and setStateInformation and convert between blocks and trees, so a test can
 * edit a saved tree by hand before restoring it. The restore tests cover a fresh instance,
 * unreadable data, out-of-range, missing and unknown children, and a tree of another type. The
 * host tests use a listener that counts announcements, updates and gestures. An LV2 wrapper must
 * hear every value, while VST3 and standalone wrappers hear only changes.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "support/HostParameters.h"
#include "support/ScopedHome.h"
#include "support/EditorTestSupport.h"

#include <map>

using namespace talv::test;

namespace
{
    // The serialised state as a host would store it; the round-trip tests compare these blocks
    // byte for byte.
    juce::MemoryBlock stateOf (PellumAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    juce::ValueTree treeOf (const juce::MemoryBlock& block)
    {
        return juce::ValueTree::readFromData (block.getData(), block.getSize());
    }

    juce::MemoryBlock blockOf (const juce::ValueTree& tree)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream stream (block, false);
        tree.writeToStream (stream);
        return block;
    }

    void restore (PellumAudioProcessor& p, const juce::MemoryBlock& block)
    {
        // setStateInformation takes an int size, so the block's size is narrowed.
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    float value (PellumAudioProcessor& p, const char* id)
    {
        return p.apvts->getRawParameterValue (id)->load();
    }

    /** What a plug-in wrapper hears from the processor and passes to its host. */
    struct HostRecorder : juce::AudioProcessorListener
    {
        // Both the count and the last value are kept for each index, so a test can check that a
        // parameter was announced exactly once and with which value.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            ++announcements[index];
            lastValues[index] = value;
        }

        // audioProcessorChanged covers latency, parameter-info and display updates; begin and end
        // gestures share one counter, so any gesture makes it non-zero.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override   { ++updates; }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override   { ++gestures; }

        std::map<int, int> announcements;
        std::map<int, float> lastValues;
        int updates = 0, gestures = 0;
    };

    /** Processors made meanwhile are made as the given plug-in wrapper makes them. */
    struct ScopedWrapperType
    {
        // The next processor constructed reports this wrapper type; the destructor resets it to
        // undefined so that processors made in later tests have no wrapper type.
        explicit ScopedWrapperType (juce::AudioProcessor::WrapperType type)
        {
            juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        }

        ~ScopedWrapperType()
        {
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        }
    };
}

TEST (PluginState, FreshTreeHoldsTypePresetPropertiesAndOneChildPerParameter)
{
    auto pOwner = std::make_unique<PellumAudioProcessor>();
    auto& p = *pOwner;
    const auto tree = treeOf (stateOf (p));

    EXPECT_EQ (tree.getType().toString(), "TALV");
    EXPECT_EQ (tree.getProperty ("Current_Selected_Preset").toString(), "Default");
    ASSERT_TRUE (tree.hasProperty ("Preset_Has_Been_Modified"));
    // The flag must be present and false on a fresh instance; being absent would fail here.
    EXPECT_FALSE ((bool) tree.getProperty ("Preset_Has_Been_Modified"));

    ASSERT_EQ (tree.getNumChildren(), 25);
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        // Children are looked up by their id property rather than by position, so their order in
        // the tree does not matter.
        const auto child = tree.getChildWithProperty ("id", ranged->getParameterID());
        ASSERT_TRUE (child.isValid()) << ranged->getParameterID();
        EXPECT_EQ (child.getType().toString(), "PARAM");
        EXPECT_FLOAT_EQ ((float) child.getProperty ("value"),
                         ranged->convertFrom0to1 (ranged->getDefaultValue()));
    }
}

TEST (PluginState, RoundTripIntoAFreshInstanceChangesNothing)
{
    auto firstOwner = std::make_unique<PellumAudioProcessor>();
    auto& first = *firstOwner;
    setParameter (first, "driveKnob", 0.75f);
    setParameter (first, "LFFreqKnob", 3.0f);
    setParameter (first, "ultraButton", 1.0f);

    // The save right after the change must carry it, without waiting for the
    // parameter tree's timer to copy the values into the tree.
    const auto saved = stateOf (first);

    auto secondOwner = std::make_unique<PellumAudioProcessor>();
    auto& second = *secondOwner;
    restore (second, saved);

    EXPECT_FLOAT_EQ (value (second, "driveKnob"), 0.75f);
    EXPECT_EQ (value (second, "LFFreqKnob"), 3.0f);
    EXPECT_EQ (value (second, "ultraButton"), 1.0f);
    // The tree comparison shows the same content; the byte comparison also requires the second
    // instance to write exactly the same bytes.
    EXPECT_TRUE (treeOf (stateOf (second)).isEquivalentTo (treeOf (saved)));
    EXPECT_EQ (stateOf (second), saved);
}

TEST (PluginState, UnreadableBlocksAreIgnored)
{
    auto pOwner = std::make_unique<PellumAudioProcessor>();
    auto& p = *pOwner;
    setParameter (p, "HFKnob", 5.0f);
    p.apvts->state.setProperty ("Current_Selected_Preset", "Mine", nullptr);
    const auto before = stateOf (p);

    p.setStateInformation (nullptr, 0);
    // A block that begins with a zero byte; like the null pointer and the empty block, it must
    // leave both the values and the hand-set preset name untouched.
    const char zeroLed[] = { 0, 'T', 'A', 'L', 'V', 0 };
    p.setStateInformation (zeroLed, (int) sizeof (zeroLed));
    juce::MemoryBlock empty;
    restore (p, empty);

    EXPECT_FLOAT_EQ (value (p, "HFKnob"), 5.0f);
    EXPECT_EQ (stateOf (p), before);
}

TEST (PluginState, RestoreClampsAddsMissingChildrenAndKeepsUnknownOnes)
{
    auto sourceOwner = std::make_unique<PellumAudioProcessor>();
    auto& source = *sourceOwner;
    auto tree = treeOf (stateOf (source));

    tree.getChildWithProperty ("id", "outtrimKnob").setProperty ("value", 40.0, nullptr);   // out of range
    tree.getChildWithProperty ("id", "hpKnob").setProperty ("value", 55.04, nullptr);       // between steps
    tree.removeChild (tree.getChildWithProperty ("id", "driveKnob"), nullptr);              // missing
    tree.getChildWithProperty ("id", "LMQKnob").removeProperty ("value", nullptr);          // no value
    juce::ValueTree unknown ("PARAM");
    unknown.setProperty ("id", "retiredKnob", nullptr).setProperty ("value", 1.0, nullptr);
    tree.appendChild (unknown, nullptr);

    auto pOwner = std::make_unique<PellumAudioProcessor>();
    auto& p = *pOwner;
    setParameter (p, "driveKnob", 0.5f);
    setParameter (p, "LMQKnob", 0.9f);
    restore (p, blockOf (tree));

    // Traced: 40 clamps to the range end 12, 55.04 snaps to the 0.1 step 55.0, and driveKnob,
    // whose child is gone, keeps the 0.5 set beforehand. LMQKnob, whose child lacks a value,
    // returns to its default 0.55 rather than keeping 0.9.
    EXPECT_EQ (value (p, "outtrimKnob"), 12.0f);
    EXPECT_FLOAT_EQ (value (p, "hpKnob"), 55.0f);
    EXPECT_FLOAT_EQ (value (p, "driveKnob"), 0.5f);
    EXPECT_FLOAT_EQ (value (p, "LMQKnob"), 0.55f);

    const auto written = treeOf (stateOf (p));
    EXPECT_TRUE (written.getChildWithProperty ("id", "driveKnob").isValid());
    EXPECT_TRUE (written.getChildWithProperty ("id", "retiredKnob").isValid());
    // 26 children: the 25 parameters, with driveKnob's child written again, plus the unknown
    // retiredKnob child carried through.
    EXPECT_EQ (written.getNumChildren(), 26);
}

TEST (PluginState, TreeOfAnotherTypeIsTakenWithItsProperties)
{
    juce::ValueTree tree ("OTHER");
    tree.setProperty ("Current_Selected_Preset", "Imported", nullptr);

    auto pOwner = std::make_unique<PellumAudioProcessor>();
    auto& p = *pOwner;
    restore (p, blockOf (tree));

    const auto written = treeOf (stateOf (p));
    // The foreign tree is taken whole: its type and preset property are written back, no modified
    // flag is added, and the 25 parameter children are still present.
    EXPECT_EQ (written.getType().toString(), "OTHER");
    EXPECT_EQ (written.getProperty ("Current_Selected_Preset").toString(), "Imported");
    EXPECT_FALSE (written.hasProperty ("Preset_Has_Been_Modified"));
    EXPECT_EQ (written.getNumChildren(), 25);
}

//==============================================================================
// What the host hears.

TEST (PluginState, AnLv2HostHearsEveryValueAfterPreparationAndAfterARestore)
{
    const ScopedWrapperType lv2 (juce::AudioProcessor::wrapperType_LV2);
    auto pOwner = std::make_unique<PellumAudioProcessor>();
    auto& p = *pOwner;
    // Without this check, a wrapper type that was not applied would run the non-LV2 path and fail
    // for the wrong reason.
    ASSERT_EQ (p.wrapperType, juce::AudioProcessor::wrapperType_LV2);

    setParameter (p, "driveKnob", 0.75f);
    const auto saved = stateOf (p);

    HostRecorder host;
    p.addListener (&host);

    const auto expectEveryValueOnce = [&]
    {
        // A map as large as the parameter list, with each index at exactly one announcement, means
        // no parameter was told twice and no other index was told at all.
        ASSERT_EQ ((int) host.announcements.size(), p.getParameters().size());

        for (auto* param : p.getParameters())
        {
            SCOPED_TRACE (param->getName (100));
            EXPECT_EQ (host.announcements[param->getParameterIndex()], 1);
            EXPECT_EQ (host.lastValues[param->getParameterIndex()], param->getValue());
        }

        // Values only: nothing that a host would take for an edit.
        EXPECT_EQ (host.gestures, 0);
    };

    // The wrapper prepares the processor right after creating it.
    p.prepareToPlay (48000.0, 512);
    expectEveryValueOnce();

    // A restore that changes nothing still tells every value.
    host = {};
    // The counters were reset just before, so only this restore counts; the saved state matches
    // the current one, yet every value must still be told.
    restore (p, saved);
    expectEveryValueOnce();
    // Telling values must not come with an audioProcessorChanged call.
    EXPECT_EQ (host.updates, 0);

    p.removeListener (&host);
}

TEST (PluginState, OtherHostsHearOnlyChangedValuesAndNoUpdateFromARestore)
{
    talv::test::ScopedHome home;

    for (const auto type : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_Standalone })
    {
        SCOPED_TRACE ((int) type);
        const ScopedWrapperType wrapper (type);
        // The ScopedWrapperType is built first, so this processor takes the wrapper type of the
        // current loop pass.
        PellumAudioProcessor p;

        // The defaults are saved before the two changes, so restoring them later changes exactly
        // drive and power.
        const auto defaults = stateOf (p);
        setParameter (p, "driveKnob", 0.75f);
        setParameter (p, "powerButton", 0.0f);      // with the editor open, its switch follows
        const auto changed = stateOf (p);

        HostRecorder host;
        p.addListener (&host);

        // These hosts ask for the values themselves: preparing tells none, and
        // restoring the same state again has nothing to tell.
        p.prepareToPlay (48000.0, 512);
        // The restored state equals the current one, so these wrappers must hear nothing from
        // either the preparation or the restore.
        restore (p, changed);
        EXPECT_TRUE (host.announcements.empty());
        host = {};

        // With the editor open, the preset box and the switches react to the
        // restore, but nothing asks the host for a restart: no latency,
        // parameter-info or display update, and no gesture.
        const auto drive = p.apvts->getParameter ("driveKnob");
        const auto power = p.apvts->getParameter ("powerButton");
        {
            // The editor stays open during the restore, and queued messages are delivered so that
            // its reactions run before editorBeingDeleted is called and it goes out of scope.
            talv::test::Editor editor (p, talv::test::settingsOptionsIn (home.folder.getChildFile ("settings")));
            restore (p, defaults);
            talv::test::deliverMessages();
            p.editorBeingDeleted (&editor);
        }

        // Exactly one announcement each for drive and power, the only two values that differ
        // between the changed state and the defaults.
        EXPECT_EQ (host.announcements, (std::map<int, int> { { drive->getParameterIndex(), 1 }, { power->getParameterIndex(), 1 } }));
        EXPECT_EQ (host.updates, 0);
        EXPECT_EQ (host.gestures, 0);

        p.removeListener (&host);
    }
}
