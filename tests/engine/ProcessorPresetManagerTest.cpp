/*
 * Tests the processor's preset manager inside a temporary home folder. Construction must create
 * the preset folder chain and a Default preset holding the default state, while leaving an
 * existing file or directory in its place alone and carrying on when nothing can be created.
 * Saving goes through `savePresetInternal`, with the dialog swapped for a lambda that records its
 * options. The saved file must hold exactly the bytes of `getStateInformation`, with the name
 * property set and the modified flag cleared. The failure tests cap the file size or make the
 * folder read-only, then check that the old preset survives byte for byte.
 */
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "PluginProcessor.h"
#include "support/HostParameters.h"
#include "support/ScopedHome.h"

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

#if JUCE_LINUX
 #include <sys/fsuid.h>
#endif

using namespace talv::test;

namespace
{
    // These state-tree properties hold the current preset name and the modified flag; the tests
    // compare against them and the recorder filters on them.
    const juce::Identifier nameId { "Current_Selected_Preset" };
    const juce::Identifier modifiedId { "Preset_Has_Been_Modified" };

    using talv::test::ScopedHome;

    // Serialises the processor state; a saved preset must equal these bytes exactly.
    juce::MemoryBlock stateOf (PellumAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    juce::MemoryBlock contentOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    // Parses a preset file as a binary ValueTree so its properties and parameter children can be
    // checked.
    juce::ValueTree treeOf (const juce::File& file)
    {
        const auto block = contentOf (file);
        return juce::ValueTree::readFromData (block.getData(), block.getSize());
    }

    // Every entry below the folder, hidden ones included, as sorted relative paths.
    juce::StringArray listing (const juce::File& folder)
    {
        juce::StringArray names;

        for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
            names.add (entry.getRelativePathFrom (folder));

        // `sort (false)` is case-sensitive, giving a fixed order so that joined listings can be
        // compared as strings.
        names.sort (false);
        return names;
    }

    // Records which of the two preset properties it was told about, in order.
    struct PresetPropertyRecorder : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
        {
            // Any other property change is ignored, so `heard` shows only the order of the two
            // preset notifications.
            if (property == nameId || property == modifiedId)
                heard.push_back (property);
        }

        std::vector<juce::Identifier> heard;
    };

    // The fixed place below the home folder where the manager is expected to keep its presets.
    juce::File documentsPresetFolder (const juce::File& home)
    {
        return home.getChildFile ("Documents/Orvenmark/Presets/TALV");
    }
}

//==============================================================================
// The processor's construction: preset folder and "Default" preset.

class PresetManagerConstruction : public ::testing::Test
{
protected:
    // Declared before `presetFolder`, so the temporary home exists when the folder path is derived
    // from it.
    ScopedHome home;
    const juce::File presetFolder = documentsPresetFolder (home.folder);
};

TEST_F (PresetManagerConstruction, CreatesTheFolderChainAndWritesDefaultWithDefaultState)
{
    // Starting without a Documents folder proves that the processor created the whole chain.
    ASSERT_FALSE (home.folder.getChildFile ("Documents").exists());

    auto pOwner = std::make_unique<PellumAudioProcessor>();
    auto& p = *pOwner;

    EXPECT_EQ (p.presetManager->presetFolder, presetFolder);
    EXPECT_EQ (p.presetManager->presetExtension, ".tmv");
    // The list of preset files is empty right after construction, even though Default.tmv has just
    // been written.
    EXPECT_TRUE (p.presetManager->presetFiles.isEmpty());

    // Nothing but the folder chain and the one preset appears in the home folder.
    EXPECT_EQ (listing (home.folder).joinIntoString ("|"),
               "Documents|Documents/Orvenmark|Documents/Orvenmark/Presets|"
               "Documents/Orvenmark/Presets/TALV|Documents/Orvenmark/Presets/TALV/Default.tmv");

    const auto defaultPreset = presetFolder.getChildFile ("Default.tmv");
    ASSERT_TRUE (defaultPreset.existsAsFile());
    // Byte-for-byte equality with the live state, not just an equivalent tree.
    EXPECT_TRUE (contentOf (defaultPreset) == stateOf (p));

    const auto tree = treeOf (defaultPreset);
    // Exactly two properties in a fixed order: the name first, then the flag as a real bool that
    // is false.
    ASSERT_EQ (tree.getNumProperties(), 2);
    EXPECT_EQ (tree.getPropertyName (0), nameId);
    EXPECT_EQ (tree.getPropertyName (1), modifiedId);
    EXPECT_EQ (tree[nameId].toString(), "Default");
    EXPECT_TRUE (tree[modifiedId].isBool());
    EXPECT_FALSE ((bool) tree[modifiedId]);

    // One child per parameter, each storing the plain default value, which is why the normalised
    // default goes through `convertFrom0to1`.
    ASSERT_EQ (tree.getNumChildren(), p.getParameters().size());
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        ASSERT_NE (ranged, nullptr);
        const auto child = tree.getChildWithProperty ("id", ranged->getParameterID());
        ASSERT_TRUE (child.isValid()) << ranged->getParameterID();
        EXPECT_FLOAT_EQ ((float) child["value"], ranged->convertFrom0to1 (ranged->getDefaultValue()))
            << ranged->getParameterID();
    }
}

// An existing Default.tmv holding arbitrary text must survive two constructions. The first
// processor is scoped so it is destroyed before the second is built. Changing drive on it is
// expected to leave the name as Default and the flag false.
TEST_F (PresetManagerConstruction, LeavesAnExistingDefaultUntouched)
{
    ASSERT_TRUE (presetFolder.createDirectory().wasOk());
    const auto defaultPreset = presetFolder.getChildFile ("Default.tmv");
    ASSERT_TRUE (defaultPreset.replaceWithText ("whatever the user left here"));

    {
        PellumAudioProcessor p;
        setParameter (p, ParameterIDs::drive, 0.7f);
        EXPECT_EQ (p.apvts->state[nameId].toString(), "Default");
        EXPECT_FALSE ((bool) p.apvts->state[modifiedId]);
    }

    const auto second = std::make_unique<PellumAudioProcessor>();

    EXPECT_EQ (defaultPreset.loadFileAsString(), "whatever the user left here");
    EXPECT_EQ (listing (presetFolder).joinIntoString ("|"), "Default.tmv");
}

// A directory with the preset's name must be kept together with its contents, while the state is
// still named Default.
TEST_F (PresetManagerConstruction, ToleratesAFolderNamedLikeTheDefaultPreset)
{
    const auto folderNamedDefault = presetFolder.getChildFile ("Default.tmv");
    ASSERT_TRUE (folderNamedDefault.createDirectory().wasOk());
    ASSERT_TRUE (folderNamedDefault.getChildFile ("inside.tmv").replaceWithText ("kept"));

    auto pOwner = std::make_unique<PellumAudioProcessor>();
    auto& p = *pOwner;

    EXPECT_TRUE (folderNamedDefault.isDirectory());
    EXPECT_EQ (listing (presetFolder).joinIntoString ("|"), "Default.tmv|Default.tmv/inside.tmv");
    EXPECT_EQ (folderNamedDefault.getChildFile ("inside.tmv").loadFileAsString(), "kept");
    EXPECT_EQ (p.apvts->state[nameId].toString(), "Default");
    EXPECT_FALSE ((bool) p.apvts->state[modifiedId]);
}

// With Documents being a plain file, construction must add nothing to the home folder and still
// name the state Default.
TEST_F (PresetManagerConstruction, WorksOnWithoutAFolderItCannotCreate)
{
    // The documents folder is a plain file here, so nothing can be created below it.
    ASSERT_TRUE (home.folder.getChildFile ("Documents").replaceWithText ("not a folder"));

    auto pOwner = std::make_unique<PellumAudioProcessor>();
    auto& p = *pOwner;

    EXPECT_EQ (listing (home.folder).joinIntoString ("|"), "Documents");
    EXPECT_EQ (home.folder.getChildFile ("Documents").loadFileAsString(), "not a folder");
    EXPECT_EQ (p.apvts->state[nameId].toString(), "Default");
    EXPECT_FALSE ((bool) p.apvts->state[modifiedId]);
}

//==============================================================================
// Saving through savePresetInternal, with the save dialog replaced by a fake.

class PresetSaving : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every dialog request is recorded, and `dialogAnswer` is returned; an empty optional acts
        // as a cancelled dialog.
        manager.saveDialog = [this] (const ProcessorPresetManager::SaveDialogOptions& options)
        {
            dialogRequests.push_back (options);
            return dialogAnswer;
        };
    }

    // Declared before the processor, so the processor's constructor already sees the temporary
    // home.
    ScopedHome home;
    PellumAudioProcessor processor;
    ProcessorPresetManager& manager { *processor.presetManager };
    // The state member itself: listeners belong to the tree object they were added to.
    juce::ValueTree& state() { return processor.apvts->state; }

    // Stays empty unless a test sets it, so the dialog is treated as cancelled by default.
    std::optional<juce::File> dialogAnswer;
    std::vector<ProcessorPresetManager::SaveDialogOptions> dialogRequests;
};

TEST_F (PresetSaving, OverwritingAPresetLeavesExactlyTheNewState)
{
    // The old preset is longer than a state block, so leftovers of it would show.
    const auto mine = manager.presetFolder.getChildFile ("Mine.tmv");
    // The old preset is 4000 × 11 = 44000 bytes of text.
    ASSERT_TRUE (mine.replaceWithText (juce::String::repeatedString ("old preset ", 4000)));

    setParameter (processor, ParameterIDs::drive, 0.5f);
    dialogAnswer = mine;
    // An empty target makes the manager ask the dialog, which answers with `mine`.
    manager.savePresetInternal (nullptr, {});

    ASSERT_EQ (dialogRequests.size(), 1u);
    EXPECT_TRUE (contentOf (mine) == stateOf (processor));
    const auto tree = treeOf (mine);
    // The stored name is the file name without its extension.
    EXPECT_EQ (tree[nameId].toString(), "Mine");
    EXPECT_FALSE ((bool) tree[modifiedId]);
    EXPECT_FLOAT_EQ ((float) tree.getChildWithProperty ("id", ParameterIDs::drive)["value"], 0.5f);

    // A target given by the caller is written without asking.
    const auto other = manager.presetFolder.getChildFile ("Other.tmv");
    // A given target skips the dialog, so the request count stays at 1.
    manager.savePresetInternal (nullptr, other);

    EXPECT_EQ (dialogRequests.size(), 1u);
    EXPECT_TRUE (contentOf (other) == stateOf (processor));
    EXPECT_EQ (treeOf (other)[nameId].toString(), "Other");

    // No temporary file is left behind.
    EXPECT_EQ (listing (manager.presetFolder).joinIntoString ("|"), "Default.tmv|Mine.tmv|Other.tmv");
}

TEST_F (PresetSaving, CancelledDialogClearsNameAndFlagAndWritesNothing)
{
    state().setProperty (nameId, "Mine", nullptr);
    state().setProperty (modifiedId, true, nullptr);
    const auto before = listing (home.folder);
    const auto defaultContent = contentOf (manager.presetFolder.getChildFile ("Default.tmv"));

    dialogAnswer = std::nullopt;
    // Cancelling is expected to reset the name to an empty string and the flag to bool false, with
    // no file created or changed anywhere under home.
    manager.savePresetInternal (nullptr, {});

    EXPECT_EQ (dialogRequests.size(), 1u);
    EXPECT_EQ (state()[nameId].toString(), "");
    EXPECT_TRUE (state()[modifiedId].isBool());
    EXPECT_FALSE ((bool) state()[modifiedId]);
    EXPECT_EQ (listing (home.folder), before);
    EXPECT_TRUE (contentOf (manager.presetFolder.getChildFile ("Default.tmv")) == defaultContent);
}

TEST_F (PresetSaving, DialogProposesTheFirstFreeNewPresetName)
{
    struct Case { const char* existing; const char* proposed; };
    const Case cases[] = {
        { nullptr,                "New Preset.tmv" },
        { "New Preset.tmv",       "New Preset(2).tmv" },
        { "New Preset(2).tmv",    "New Preset(3).tmv" },
    };

    // Files accumulate over the cases, and `dialogAnswer` stays empty, so no save writes anything.
    // Each proposal therefore depends only on the files added so far: none gives "New Preset.tmv",
    // then "(2)", then "(3)".
    for (const auto& c : cases)
    {
        if (c.existing != nullptr)
        {
            ASSERT_TRUE (manager.presetFolder.getChildFile (c.existing).replaceWithText ("x"));
        }

        manager.savePresetInternal (nullptr, {});

        ASSERT_FALSE (dialogRequests.empty());
        EXPECT_EQ (dialogRequests.back().initialFile, manager.presetFolder.getChildFile (c.proposed)) << c.proposed;
    }

    // The title, pattern and flags are checked once, on the first request.
    const auto& options = dialogRequests.front();
    EXPECT_EQ (options.title, "Choose output file location...");
    EXPECT_EQ (options.filePatterns, "*.tmv");
    EXPECT_EQ (options.flags, juce::FileBrowserComponent::saveMode
                            | juce::FileBrowserComponent::canSelectFiles
                            | juce::FileBrowserComponent::warnAboutOverwriting);
}

// A listener passed to `savePresetInternal` hears neither property change. Others hear the name
// first and then the flag.
TEST_F (PresetSaving, ExcludedListenerHearsNeitherPropertyOthersHearNameThenFlag)
{
    PresetPropertyRecorder excluded, other;
    state().addListener (&excluded);
    state().addListener (&other);

    state().setProperty (nameId, "Before", nullptr);
    state().setProperty (modifiedId, true, nullptr);
    // Cleared so that only the notifications caused by the save are compared.
    excluded.heard.clear();
    other.heard.clear();

    const auto target = manager.presetFolder.getChildFile ("Mine.tmv");
    manager.savePresetInternal (&excluded, target);

    EXPECT_TRUE (excluded.heard.empty());
    EXPECT_EQ (other.heard, (std::vector<juce::Identifier> { nameId, modifiedId }));
    EXPECT_EQ (state()[nameId].toString(), "Mine");
    EXPECT_FALSE ((bool) state()[modifiedId]);
    EXPECT_EQ (treeOf (target)[nameId].toString(), "Mine");

    // Without a listener to leave out, every listener is told.
    state().setProperty (modifiedId, true, nullptr);
    excluded.heard.clear();
    other.heard.clear();
    manager.savePresetInternal (nullptr, manager.presetFolder.getChildFile ("Yours.tmv"));

    EXPECT_EQ (excluded.heard, (std::vector<juce::Identifier> { nameId, modifiedId }));
    EXPECT_EQ (other.heard, (std::vector<juce::Identifier> { nameId, modifiedId }));

    state().removeListener (&excluded);
    state().removeListener (&other);
}

//==============================================================================
// A save that cannot complete keeps the old preset as it was.

namespace
{
    // Lowers the largest file size this process may write, as a stand-in for a
    // full disk: writes past the limit fail instead of raising a signal.
    class ScopedFileSizeLimit
    {
    public:
        // Saves the current limit and SIGXFSZ handler, then ignores the signal. A write past the
        // soft limit then fails with an error instead of ending the process. Only the soft limit
        // is lowered.
        explicit ScopedFileSizeLimit (rlim_t bytes)
        {
            getrlimit (RLIMIT_FSIZE, &previous);
            previousHandler = std::signal (SIGXFSZ, SIG_IGN);
            auto limited = previous;
            limited.rlim_cur = bytes;
            setrlimit (RLIMIT_FSIZE, &limited);
        }

        ~ScopedFileSizeLimit()
        {
            // Restores the limit before the handler, so the signal is still ignored while a lower
            // limit is in force.
            setrlimit (RLIMIT_FSIZE, &previous);
            std::signal (SIGXFSZ, previousHandler);
        }

    private:
        rlimit previous {};
        void (*previousHandler) (int) = nullptr;
    };

    // Root writes into read-only folders regardless of their permissions; while
    // this lives, file access on this thread is checked as an ordinary user who
    // owns the given file, as a user owns the presets they saved.
    class ScopedOrdinaryFileUser
    {
    public:
        // Acts only on Linux when running as root, and only if chown succeeds. The file is given
        // to the uid in `ordinaryUser`, and this thread's filesystem uid is switched to it. In
        // every other case nothing changes, and the folder may stay writable, which the test then
        // skips.
        explicit ScopedOrdinaryFileUser (const juce::File& ownFile)
        {
           #if JUCE_LINUX
            constexpr uid_t ordinaryUser = 65534;

            if (geteuid() == 0 && chown (ownFile.getFullPathName().toRawUTF8(), ordinaryUser, (gid_t) -1) == 0)
            {
                setfsuid (ordinaryUser);
                changed = true;
            }
           #else
            juce::ignoreUnused (ownFile);
           #endif
        }

        ~ScopedOrdinaryFileUser()
        {
           #if JUCE_LINUX
            // Switches back to uid 0 only if the constructor switched away from it.
            if (changed)
                setfsuid (0);
           #endif
        }

    private:
        bool changed = false;
    };

    // Creates and deletes a probe file to learn whether the current filesystem user can add
    // entries to the folder.
    bool canCreateFileIn (const juce::File& folder)
    {
        const auto probe = folder.getChildFile ("probe");
        const bool created = probe.create().wasOk();
        probe.deleteFile();
        return created;
    }
}

// The preset itself can be written but its folder cannot: the file can be
// neither deleted nor replaced, and the new state must not be appended to it.
TEST_F (PresetSaving, ReadOnlyFolderKeepsTheOldPreset)
{
    const auto mine = manager.presetFolder.getChildFile ("Mine.tmv");
    ASSERT_TRUE (mine.replaceWithText ("old preset"));
    const auto before = listing (manager.presetFolder);

    // Non-recursive: only the folder becomes read-only, not the preset inside it.
    ASSERT_TRUE (manager.presetFolder.setReadOnly (true, false));
    bool couldWrite = true;
    {
        ScopedOrdinaryFileUser ordinaryUser (mine);
        // Only the file itself must stay writable; the folder is what blocks delete and replace.
        EXPECT_TRUE (juce::FileOutputStream (mine).openedOk()) << "the preset itself should be writable";
        couldWrite = canCreateFileIn (manager.presetFolder);

        // The save runs inside the scope so the changed filesystem uid applies to it, and only
        // when the folder really refuses new files.
        if (! couldWrite)
            manager.savePresetInternal (nullptr, mine);
    }
    // Made writable again before any skip or check, so later file work under the home folder is
    // not blocked.
    manager.presetFolder.setReadOnly (false, false);

    if (couldWrite)
        GTEST_SKIP() << "the preset folder stays writable for this user";

    EXPECT_EQ (mine.loadFileAsString(), "old preset");
    EXPECT_EQ (listing (manager.presetFolder), before);
    // Although the file keeps its old content, the state is expected to carry the new name and a
    // cleared flag.
    EXPECT_EQ (state()[nameId].toString(), "Mine");
    EXPECT_FALSE ((bool) state()[modifiedId]);
}

TEST_F (PresetSaving, WriteCutShortKeepsTheOldPreset)
{
    const auto mine = manager.presetFolder.getChildFile ("Mine.tmv");
    ASSERT_TRUE (mine.replaceWithText ("old preset"));
    const auto before = listing (manager.presetFolder);
    // The state must be larger than the 64-byte cap so that the capped write is cut short.
    ASSERT_GT (stateOf (processor).getSize(), 64u);

    {
        // The cap lasts only for this save.
        ScopedFileSizeLimit limit (64);
        manager.savePresetInternal (nullptr, mine);
    }

    EXPECT_EQ (mine.loadFileAsString(), "old preset");
    EXPECT_EQ (listing (manager.presetFolder), before);

    // With room again, the same save goes through.
    manager.savePresetInternal (nullptr, mine);
    EXPECT_TRUE (contentOf (mine) == stateOf (processor));
}
