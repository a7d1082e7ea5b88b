// Preset files from outside (copied from another machine, cut short by a full
// disc, damaged in transfer, or not presets at all), chosen in the preset box:
// none crashes or hangs, and the plug-in is left in a valid state, with every
// parameter finite and in its range and a state that saves and reads back.

#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "PresetBox.h"
#include "support/HostParameters.h"
#include "support/ScopedHome.h"

#include <cmath>
#include <unistd.h>

using talv::test::ScopedHome;

namespace
{
    // JUCE's tree reader asserts ("trying to read corrupted data") when a
    // damaged block gives a property an empty name, and then skips that
    // property: the reader's own diagnosis of the damage, expected here. This
    // logger counts those and passes every other message on.
    class CorruptDataAssertionCounter : public juce::Logger
    {
    public:
        CorruptDataAssertionCounter()     { juce::Logger::setCurrentLogger (this); }
        ~CorruptDataAssertionCounter() override { juce::Logger::setCurrentLogger (previous); }

        int count = 0;

    private:
        void logMessage (const juce::String& message) override
        {
            if (message.contains ("JUCE Assertion failure in juce_ValueTree.cpp"))
                ++count;
            else if (previous != nullptr)
                previous->writeToLog (message);
        }

        juce::Logger* const previous = juce::Logger::getCurrentLogger();
    };

    class HostilePresetFile : public ::testing::Test
    {
    protected:
        ScopedHome home;
        std::unique_ptr<PellumAudioProcessor> processor = std::make_unique<PellumAudioProcessor>();
        ProcessorPresetManager& manager = *processor->presetManager;
        const juce::File damaged = manager.presetFolder.getChildFile ("Damaged" + manager.presetExtension);
        std::unique_ptr<PresetBox> box;
        std::unique_ptr<PellumAudioProcessor> reloaded = std::make_unique<PellumAudioProcessor>();
        int dialogs = 0;

        void SetUp() override
        {
            // A valid preset to damage, with the drive away from its default.
            setParameter (ParameterIDs::drive, 0.7f);
            manager.savePresetInternal (nullptr, damaged);
            setParameter (ParameterIDs::drive, 0.3f);

            box = std::make_unique<PresetBox> (manager);
            box->loadDialog = [this] (const PresetBox::LoadDialogOptions&) { ++dialogs; return std::optional<juce::File>(); };
            manager.saveDialog = [this] (const ProcessorPresetManager::SaveDialogOptions&) { ++dialogs; return std::optional<juce::File>(); };
        }

        void TearDown() override
        {
            box.reset();
            EXPECT_EQ (dialogs, 0);
        }

        void setParameter (const char* id, float plainValue)  { talv::test::setParameterAndCopyState (*processor, id, plainValue); }

        float plainValue (const char* id) const
        {
            return processor->apvts->getRawParameterValue (id)->load();
        }

        // Writes the data into the preset file and chooses it in the box.
        void load (const juce::MemoryBlock& data)
        {
            // (replaceWithData would delete the file for no data.)
            damaged.deleteFile();
            ASSERT_TRUE (damaged.create());

            if (data.getSize() > 0)
            {
                ASSERT_TRUE (juce::FileOutputStream (damaged).write (data.getData(), data.getSize()));
            }

            ASSERT_EQ (damaged.getSize(), (juce::int64) data.getSize());
            box->setSelectedId (0, juce::dontSendNotification);
            box->setText ("Damaged", juce::sendNotificationSync);
        }

        // Every parameter finite and in its range, and the state saves and
        // reads back into a second processor with the same values.
        void expectValidState (const std::string& what)
        {
            SCOPED_TRACE (what);
            EXPECT_EQ (dialogs, 0);

            for (auto* param : processor->getParameters())
            {
                auto* ranged = static_cast<juce::RangedAudioParameter*> (param);
                const auto id = ranged->getParameterID();
                const auto value = plainValue (id.toRawUTF8());
                const auto& range = ranged->getNormalisableRange();

                ASSERT_TRUE (std::isfinite (value)) << id;
                EXPECT_GE (value, range.start) << id;
                EXPECT_LE (value, range.end) << id;
            }

            juce::MemoryBlock saved;
            processor->getStateInformation (saved);

            reloaded->setStateInformation (saved.getData(), (int) saved.getSize());

            for (auto* id : parameterIdForSlot)
                EXPECT_EQ (reloaded->apvts->getRawParameterValue (id)->load(), plainValue (id)) << id;
        }
    };
}

TEST_F (HostilePresetFile, TruncatedBitFlippedAndOversizedFilesLeaveAValidState)
{
    CorruptDataAssertionCounter corruptDataAssertions;
    juce::MemoryBlock original;
    ASSERT_TRUE (damaged.loadFileAsData (original));
    ASSERT_GT (original.getSize(), 100u);

    // The undamaged file loads: the box really reaches the processor.
    load (original);
    ASSERT_FLOAT_EQ (plainValue (ParameterIDs::drive), 0.7f);

    const auto size = original.getSize();

    // Cut short at every length.
    for (size_t length = 0; length < size; ++length)
    {
        load (juce::MemoryBlock (original.getData(), length));
        expectValidState ("truncated to " + std::to_string (length) + " bytes");
    }

    // One to eight random bits flipped.
    juce::Random random (31);

    for (int i = 0; i < 400; ++i)
    {
        auto copy = original;
        auto* bytes = static_cast<unsigned char*> (copy.getData());

        for (int flips = 1 + random.nextInt (8); flips > 0; --flips)
            bytes[random.nextInt ((int) size)] ^= (unsigned char) (1u << random.nextInt (8));

        load (copy);
        expectValidState ("bit-flip variant " + std::to_string (i));
    }

    // Oversized: the preset followed by a megabyte of noise, and sixteen
    // megabytes of noise alone.
    for (auto [prefix, extraBytes] : { std::pair { true, 1 << 20 }, std::pair { false, 16 << 20 } })
    {
        juce::MemoryBlock data;

        if (prefix)
            data = original;

        juce::MemoryBlock noise ((size_t) extraBytes);
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        data.append (noise.getData(), noise.getSize());

        load (data);
        expectValidState (std::string (prefix ? "preset with a megabyte of noise after it" : "sixteen megabytes of noise"));
    }

    // After all of that the undamaged preset still loads.
    setParameter (ParameterIDs::drive, 0.3f);
    load (original);
    EXPECT_FLOAT_EQ (plainValue (ParameterIDs::drive), 0.7f);

    RecordProperty ("presetBytes", (int) size);
    RecordProperty ("corruptDataAssertions", corruptDataAssertions.count);
}
