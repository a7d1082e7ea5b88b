// A preset folder built to make the listing explode, as the preset fuzzer's
// trees can: a chain of folders in which each holds two links to the next one.
// There is no loop, but 3^13 ways lead down to the one preset at the bottom;
// the listing must still end promptly.

#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "PresetBox.h"

TEST (HostilePresetFolder, LinksThatFanOutDoNotMakeTheListingExplode)
{
    auto processorOwner = std::make_unique<PellumAudioProcessor>();
    auto& processor = *processorOwner;
    auto& manager = *processor.presetManager;

    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("talv-fan-out-" + juce::Uuid().toString());
    constexpr int depth = 14;

    juce::Array<juce::File> chain { root };
    for (int level = 1; level < depth; ++level)
        chain.add (chain.getLast().getChildFile ("level" + juce::String (level)));

    ASSERT_TRUE (chain.getLast().createDirectory().wasOk());
    ASSERT_TRUE (chain.getLast().getChildFile ("Bottom" + manager.presetExtension).replaceWithText ("x"));

    for (int level = 0; level + 1 < depth; ++level)
        for (auto name : { "a", "b" })
            ASSERT_TRUE (chain[level + 1].createSymbolicLink (chain[level].getChildFile (name), false));

    manager.presetFolder = root;

    {
        PresetBox box (manager);

        // The real path finds the preset, and the links find it again, but
        // only until the listing has entered its limit of folders.
        EXPECT_GE (manager.presetFiles.size(), 1);
        EXPECT_LE (manager.presetFiles.size(), PresetBox::maximumFoldersListed + 1);
        EXPECT_EQ (box.getNumItems(), manager.presetFiles.size());
    }

    root.deleteRecursively();
}
