/*
 * Exercises the preset combo box against a real processor whose preset folder lies in a temporary
 * home. The fixture writes preset files through the preset manager and builds a box whose load
 * dialog, like the manager's save dialog, only counts its calls. It reads the preset name and the
 * modified flag straight from the processor's parameter state. The first tests pin down how the
 * folder is listed: sub-folder items come first in file-system order, presets are sorted by
 * upper-case path, ids are assigned depth first, and links and depth are bounded. The rest follow
 * the flag, which the box sets while it exists and shows as a trailing "*" only after a rebuild,
 * through loading, saving, deleting and stepping; some of these apply at once and others only when
 * the message loop runs. The last group runs the box inside an editor, clicks its four buttons and
 * checks host state restores, including one made from another thread.
 */
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "PluginProcessor.h"
#include "support/HostParameters.h"
#include "support/ScopedHome.h"
#include "PresetBox.h"
#include "support/EditorTestSupport.h"

#include <thread>
#include <unistd.h>

namespace
{
    // The preset name and the modified flag live as properties on the root of the processor's
    // parameter state under these identifiers, and the tests read and write them there directly.
    const juce::Identifier nameId { "Current_Selected_Preset" };
    const juce::Identifier modifiedId { "Preset_Has_Been_Modified" };

    using talv::test::ScopedHome;

    // One popup-menu item, reduced to what the tests compare. operator== and operator<< let gtest
    // compare whole vectors and print the entries that differ.
    struct MenuEntry
    {
        juce::String text;
        int id;
        bool isSubMenu, enabled;

        bool operator== (const MenuEntry& o) const
        {
            return text == o.text && id == o.id && isSubMenu == o.isSubMenu && enabled == o.enabled;
        }
    };

    std::ostream& operator<< (std::ostream& os, const MenuEntry& e)
    {
        return os << (e.isSubMenu ? "sub " : "item ") << e.text << " #" << e.id << (e.enabled ? "" : " (disabled)");
    }

    std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
    {
        std::vector<MenuEntry> entries;

        // The iterator is built without recursion, so only the menu's own level is listed and each
        // sub-menu shows as a single entry.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            entries.push_back ({ item.text, item.itemID, item.subMenu != nullptr, item.isEnabled });
        }

        return entries;
    }

    const juce::PopupMenu& subMenuOf (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == text && it.getItem().subMenu != nullptr)
                return *it.getItem().subMenu;

        // A missing sub-menu fails the test but returns a static empty menu, so chained lookups
        // keep running and the returned reference stays valid.
        ADD_FAILURE() << "no sub-menu " << text;
        static const juce::PopupMenu none;
        return none;
    }

    // The sub-folders of a folder in the order that the file system lists them.
    juce::StringArray listedFolders (const juce::File& folder)
    {
        juce::StringArray names;

        // Builds expectations in the order the file system gives, which the box keeps, so the
        // tests do not depend on alphabetical folder order.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findDirectories))
            names.add (entry.getFile().getFileName());

        return names;
    }

    void runMessageLoop()
    {
        // 50 ms of dispatching lets the asynchronous change notifications posted by the box be
        // delivered.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    // Members are initialised in declaration order. The temporary home comes first, so the
    // processor's preset folder is created inside it, and manager and folder can only be taken
    // once the processor exists.
    class PresetBoxTest : public ::testing::Test
    {
    protected:
        ScopedHome home;
        std::unique_ptr<PellumAudioProcessor> processor = std::make_unique<PellumAudioProcessor>();
        ProcessorPresetManager& manager = *processor->presetManager;
        const juce::File folder = manager.presetFolder;

        void TearDown() override
        {
            // A dialog must never open in a test.
            EXPECT_EQ (unexpectedDialogs, 0);
        }

        int unexpectedDialogs = 0;

        // Both dialogs are replaced by counters, so any dialog a test did not answer itself shows
        // up in TearDown as a failure.
        std::unique_ptr<PresetBox> makeBox()
        {
            auto box = std::make_unique<PresetBox> (manager);
            box->loadDialog = [this] (const PresetBox::LoadDialogOptions&) { ++unexpectedDialogs; return std::optional<juce::File>(); };
            manager.saveDialog = [this] (const ProcessorPresetManager::SaveDialogOptions&) { ++unexpectedDialogs; return std::optional<juce::File>(); };
            return box;
        }

        // juce::ValueTree is a shared handle, so properties set on the returned tree change the
        // live state. After a load replaces the state, the next call returns the new tree.
        juce::ValueTree state() const { return processor->apvts->state; }

        float parameter (const char* id) const                { return talv::test::plainValue (*processor, id); }
        // Sets the plain value and has the parameter tree copy it into its state, as a knob move
        // eventually does. The pending-change test uses talv::test::setParameter instead, which
        // leaves that copy undone.
        void setParameter (const char* id, float plainValue)  { talv::test::setParameterAndCopyState (*processor, id, plainValue); }

        // Writes a preset holding the given drive amount (every other parameter
        // at its current value), under the file's name and unmodified.
        juce::File writePreset (const juce::String& relativePath, float drive = 0.5f)
        {
            // Relative paths may climb out of the folder, as "../Elsewhere.tmv" does.
            const auto file = folder.getChildFile (relativePath);
            file.getParentDirectory().createDirectory();

            const auto before = parameter ("driveKnob");
            setParameter ("driveKnob", drive);
            manager.savePresetInternal (nullptr, file);
            // Putting drive back keeps the live state as it was, so later presets and checks see
            // only their own changes.
            setParameter ("driveKnob", before);
            return file;
        }

        void setPresetProperties (const juce::String& name, bool modified)
        {
            state().setProperty (nameId, name, nullptr);
            state().setProperty (modifiedId, modified, nullptr);
        }

        juce::StringArray presetFileNames() const
        {
            juce::StringArray names;

            // Relative paths in the order of presetFiles, which is also the order of the items.
            for (const auto& f : manager.presetFiles)
                names.add (f.getRelativePathFrom (folder));

            return names;
        }
    };
}

//==============================================================================
TEST_F (PresetBoxTest, OpensOnTheCurrentPresetWithoutLoading)
{
    auto box = makeBox();

    EXPECT_EQ (box->getTextWhenNothingSelected(), "No Preset Selected");
    EXPECT_EQ (box->getTextWhenNoChoicesAvailable(), "No Presets In Directory");
    EXPECT_EQ (box->getName(), "");

    // The fresh folder holds only the Default.tmv that the manager provides.
    ASSERT_EQ (box->getNumItems(), 1);
    EXPECT_EQ (box->getText(), "Default");
    EXPECT_EQ (box->getSelectedItemIndex(), 0);
    EXPECT_EQ (manager.presetFiles, juce::Array<juce::File> { folder.getChildFile ("Default.tmv") });

    // Nothing was selected before the first rebuild, so nothing is loaded.
    setParameter ("driveKnob", 0.8f);
    // Any load would arrive asynchronously, so the loop must run before drive is checked.
    runMessageLoop();
    EXPECT_FLOAT_EQ (parameter ("driveKnob"), 0.8f);
}

TEST_F (PresetBoxTest, MenuListsSubFoldersFirstThenSortedPresetsWithDepthFirstIds)
{
    // With Default.tmv gone, the only items are the presets written here.
    folder.getChildFile ("Default.tmv").deleteFile();
    // The presets are written out of order, so any sorting seen comes from the box.
    writePreset ("B/b2.tmv");
    writePreset ("B/b1.tmv");
    writePreset ("A/a1.tmv");
    writePreset ("z.tmv");
    writePreset ("a.tmv");

    const auto folders = listedFolders (folder);
    // Guards the expectation loop below, which visits exactly these two folders.
    ASSERT_EQ (folders.size(), 2);

    auto box = makeBox();
    const auto& root = *box->getRootMenu();

    // The sub-folders keep the file system's order; their items come first.
    std::map<juce::String, juce::StringArray> inside { { "A", { "a1" } }, { "B", { "b1", "b2" } } };
    std::vector<MenuEntry> expectedRoot;
    juce::StringArray expectedFiles;
    // Ids start at 1 and run depth first. With A listed before B, a1 gets 1, b1 gets 2 and b2 gets
    // 3, then the root's a gets 4 and z gets 5. Sub-menu entries themselves carry id 0.
    int id = 1;

    for (const auto& sub : folders)
    {
        expectedRoot.push_back ({ sub, 0, true, true });
        std::vector<MenuEntry> expectedSub;

        for (const auto& name : inside[sub])
        {
            expectedSub.push_back ({ name, id++, false, true });
            expectedFiles.add (sub + "/" + name + ".tmv");
        }

        EXPECT_EQ (entriesOf (subMenuOf (root, sub)), expectedSub);
    }

    expectedRoot.push_back ({ "a", id++, false, true });
    expectedRoot.push_back ({ "z", id++, false, true });
    expectedFiles.addArray (juce::StringArray { "a.tmv", "z.tmv" });

    EXPECT_EQ (entriesOf (root), expectedRoot);
    EXPECT_EQ (presetFileNames(), expectedFiles);

    // Item index i, id i + 1 and presetFiles[i] describe the same file.
    ASSERT_EQ (box->getNumItems(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (box->getItemId (i), i + 1);
        EXPECT_EQ (box->getItemText (i), manager.presetFiles[i].getFileNameWithoutExtension());
    }

    // A rebuild starts the ids from 1 again and refills the list.
    box->refreshMenu();
    // refreshMenu rebuilds everything; a counter or list left over from before would show here as
    // ids past 5 or as files listed twice.
    EXPECT_EQ (box->getItemId (0), 1);
    EXPECT_EQ (presetFileNames(), expectedFiles);
}

TEST_F (PresetBoxTest, PresetsSortByPathInUpperCase)
{
    folder.getChildFile ("Default.tmv").deleteFile();

    for (auto name : { "a_", "az", "B", "aY", "a1", "a b", "a" })
        writePreset (juce::String (name) + ".tmv");

    // Paths are compared in upper case with their extension. '.' (0x2E) sorts before digits and
    // letters, so "a" precedes "a1", and a space (0x20) sorts before the dot. '_' (0x5F) sorts
    // after 'Z' (0x5A), so "az" precedes "a_", while "B" still follows every name that starts with
    // A.
    auto box = makeBox();

    juce::StringArray texts;
    for (int i = 0; i < box->getNumItems(); ++i)
        texts.add (box->getItemText (i));

    // Space before dot before digits before letters before the underscore.
    EXPECT_EQ (texts, juce::StringArray ({ "a b", "a", "a1", "aY", "az", "a_", "B" }));
}

TEST_F (PresetBoxTest, WhatCountsAsAPresetOrASubMenu)
{
    // The extension is matched without regard to case.
    writePreset ("x.TMV");
    writePreset (".hidden.tmv");
    // A folder named like a preset is listed as an item, not as a sub-menu.
    folder.getChildFile ("y.tmv").createDirectory();
    // The sub-menu shows this folder's name without the part after the dot.
    writePreset ("Drums.old/kick.tmv");
    // A folder that holds no presets appears as a disabled sub-menu.
    folder.getChildFile ("Empty").createDirectory();
    // Files with other extensions are left out.
    folder.getChildFile ("notes.txt").replaceWithText ("not a preset");
    writePreset ("Deep/er/still/bottom.tmv");

    auto box = makeBox();
    const auto entries = entriesOf (*box->getRootMenu());

    juce::StringArray items, subMenus;
    for (const auto& e : entries)
        (e.isSubMenu ? subMenus : items).add (e.text + (e.enabled ? "" : " (disabled)"));

    EXPECT_EQ (items, juce::StringArray ({ ".hidden", "Default", "x", "y" }));
    // Sub-menus keep the file system's order, so they are sorted before the comparison.
    subMenus.sort (false);
    EXPECT_EQ (subMenus, juce::StringArray ({ "Deep", "Drums", "Empty (disabled)" }));

    const auto& still = subMenuOf (subMenuOf (subMenuOf (*box->getRootMenu(), "Deep"), "er"), "still");
    // The chain nests one sub-menu per folder, down to the preset.
    EXPECT_EQ (entriesOf (still), std::vector<MenuEntry> ({ { "bottom", 1, false, true } }));

    // Choosing the folder named like a preset reads no bytes and loads nothing.
    setParameter ("driveKnob", 0.8f);
    box->setText ("y", juce::sendNotificationSync);
    ASSERT_EQ (box->getText(), "y");
    ASSERT_NE (box->getSelectedItemIndex(), -1);
    EXPECT_FLOAT_EQ (parameter ("driveKnob"), 0.8f);
}

TEST_F (PresetBoxTest, SymbolicLinkCyclesAreCutAndOtherLinksFollowed)
{
    writePreset ("A/a1.tmv");
    writePreset ("B/b1.tmv");

    const auto linkTo = [this] (const char* target, const char* link)
    {
        // POSIX symlink stores the target text as given, so a relative target resolves from the
        // link's own folder: "../B" inside A names the preset folder's B.
        ASSERT_EQ (symlink (target, folder.getChildFile (link).getFullPathName().toRawUTF8()), 0) << link;
    };

    linkTo ("..", "A/up");                                  // the preset folder itself
    linkTo (".", "A/self");
    // An absolute path back to the preset folder, which is an ancestor of B.
    linkTo (folder.getFullPathName().toRawUTF8(), "B/root");
    linkTo ("../B", "A/toB");                               // not on the way down: followed

    auto box = makeBox();
    const auto& a = subMenuOf (*box->getRootMenu(), "A");
    const auto& b = subMenuOf (*box->getRootMenu(), "B");

    const auto shape = [] (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;
        for (const auto& e : entriesOf (menu))
            texts.add ((e.isSubMenu ? "sub " : "") + e.text);
        return texts;
    };

    // up and self lead back to the preset folder or to A itself and are left out. toB leads off
    // the current path, so it lists B's preset again under its own path.
    EXPECT_EQ (shape (a), juce::StringArray ({ "sub toB", "a1" }));
    EXPECT_EQ (shape (subMenuOf (a, "toB")), juce::StringArray { "b1" });
    EXPECT_EQ (shape (b), juce::StringArray { "b1" });

    auto files = presetFileNames();
    files.sort (false);
    // b1 appears under both paths, so presetFiles holds the same file twice.
    EXPECT_EQ (files, juce::StringArray ({ "A/a1.tmv", "A/toB/b1.tmv", "B/b1.tmv", "Default.tmv" }));
}

TEST_F (PresetBoxTest, ListingDepthIsBounded)
{
    auto level = folder;

    // The chain goes four levels deeper than the listing descends, with one preset on each level,
    // so the levels past the limit must be dropped.
    for (int depth = 1; depth <= PresetBox::maximumFolderDepth + 4; ++depth)
    {
        level = level.getChildFile ("d" + juce::String (depth));
        writePreset (level.getChildFile ("p" + juce::String (depth) + ".tmv").getRelativePathFrom (folder));
    }

    auto box = makeBox();

    // Default at the top and one preset on each of the levels below it.
    EXPECT_EQ (box->getNumItems(), PresetBox::maximumFolderDepth + 1);
    // A sub-folder's items come before its parent's own presets, so the first item is the deepest
    // one listed: the preset at level maximumFolderDepth.
    EXPECT_EQ (box->getItemText (0), "p" + juce::String (PresetBox::maximumFolderDepth));
}

//==============================================================================
TEST_F (PresetBoxTest, ModifiedMarking)
{
    writePreset ("Other.tmv");
    // The state starts unmarked on Default, so any mark seen below comes from the steps that
    // follow.
    setPresetProperties ("Default", false);
    auto box = makeBox();

    // The preset properties themselves do not mark.
    state().setProperty (nameId, "Other", nullptr);
    // Switching the name away and back again must not set the flag.
    state().setProperty (nameId, "Default", nullptr);
    EXPECT_FALSE ((bool) state()[modifiedId]);

    // A knob marks at once, but the "*" waits for the next rebuild.
    setParameter ("LFKnob", 3.0f);
    EXPECT_TRUE ((bool) state()[modifiedId]);
    EXPECT_EQ (box->getText(), "Default");

    box->refreshMenu();
    // The rebuild appends "*" to the name, and since no item carries that text, nothing is
    // selected.
    EXPECT_EQ (box->getText(), "Default*");
    EXPECT_EQ (box->getSelectedItemIndex(), -1);

    // A name that is not listed shows the mark alone.
    state().setProperty (nameId, "Gone", nullptr);
    box->refreshMenu();
    EXPECT_EQ (box->getText(), "*");

    // Without a box nothing marks the state.
    box.reset();
    state().setProperty (modifiedId, false, nullptr);
    setParameter ("LFKnob", -3.0f);
    // The marking comes from the box listening to the state, so it stops once the box is gone.
    EXPECT_FALSE ((bool) state()[modifiedId]);
}

TEST_F (PresetBoxTest, ChoosingAPresetLoadsItAndRebindsTheValues)
{
    // Written before LFKnob is raised, so the file holds LFKnob's earlier value.
    const auto warm = writePreset ("Warm.tmv", 0.7f);
    setParameter ("LFKnob", 2.0f);
    setPresetProperties ("Default", false);

    auto box = makeBox();
    // A handle to the state from before the load, kept to show that the load replaces the tree
    // rather than editing it.
    const auto oldState = state();

    // A synchronous notification selects the item and runs the load before setText returns.
    box->setText ("Warm", juce::sendNotificationSync);

    EXPECT_FLOAT_EQ (parameter ("driveKnob"), 0.7f);
    EXPECT_FLOAT_EQ (parameter ("LFKnob"), 0.0f);          // the file's value
    EXPECT_NE (state(), oldState);
    EXPECT_EQ (state()[nameId].toString(), "Warm");
    EXPECT_FALSE ((bool) state()[modifiedId]);
    EXPECT_EQ (box->getText(), "Warm");

    // The marking now writes to the loaded state, not to the replaced one.
    setParameter ("LFKnob", 4.0f);
    EXPECT_TRUE ((bool) state()[modifiedId]);
    EXPECT_FALSE ((bool) oldState[modifiedId]);

    // Save and Delete go through the rebound Values too.
    box->deletePreset();
    EXPECT_FALSE (warm.exists());
    EXPECT_EQ (state()[nameId].toString(), "");
    EXPECT_FALSE ((bool) state()[modifiedId]);
}

TEST_F (PresetBoxTest, LoadedPresetKeepsTheFilesFlag)
{
    // A stepped parameter stored between its steps is snapped on load, and the
    // parameter tree writes the snapped value back into the new state while the
    // load runs: that write must not mark the freshly loaded preset.
    auto tree = processor->apvts->copyState();
    // 1.4 lies between two steps of the stepped driveType parameter, so loading snaps it to 1.0.
    tree.getChildWithProperty ("id", "driveTypeKnob").setProperty ("value", 1.4f, nullptr);
    tree.setProperty (nameId, "Odd", nullptr);
    tree.setProperty (modifiedId, false, nullptr);

    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    ASSERT_TRUE (folder.getChildFile ("Odd.tmv").replaceWithData (stream.getData(), stream.getDataSize()));

    auto box = makeBox();
    box->setText ("Odd", juce::sendNotificationSync);

    EXPECT_FLOAT_EQ (parameter ("driveTypeKnob"), 1.0f);
    EXPECT_FALSE ((bool) state()[modifiedId]);
    EXPECT_EQ (state()[nameId].toString(), "Odd");
}

TEST_F (PresetBoxTest, ChoosingTheMarkedPresetReloadsIt)
{
    writePreset ("Warm.tmv", 0.7f);
    auto box = makeBox();

    box->setText ("Warm", juce::sendNotificationSync);
    setParameter ("driveKnob", 0.2f);
    box->refreshMenu();
    runMessageLoop();                                       // a marked name reloads nothing
    ASSERT_EQ (box->getText(), "Warm*");
    ASSERT_FLOAT_EQ (parameter ("driveKnob"), 0.2f);

    // The popup applies a choice asynchronously.
    box->setSelectedId (box->getItemId (1), juce::sendNotificationAsync);
    runMessageLoop();

    EXPECT_EQ (box->getText(), "Warm");
    EXPECT_FLOAT_EQ (parameter ("driveKnob"), 0.7f);
    EXPECT_FALSE ((bool) state()[modifiedId]);
}

TEST_F (PresetBoxTest, VanishedPresetAsksForAFile)
{
    const auto warm = writePreset ("Warm.tmv", 0.7f);
    // Written outside the preset folder, so it is no item and can be reached only through the
    // dialog.
    const auto elsewhere = writePreset ("../Elsewhere.tmv", 0.3f);
    auto box = makeBox();
    // Deleted after the listing, so Warm is still an item whose file is gone.
    warm.deleteFile();

    std::vector<PresetBox::LoadDialogOptions> asked;
    std::optional<juce::File> answer;
    box->loadDialog = [&] (const PresetBox::LoadDialogOptions& o) { asked.push_back (o); return answer; };

    // Cancelled: nothing is loaded and the vanished item stays shown.
    box->setText ("Warm", juce::sendNotificationSync);
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].title, "Choose preset...");
    // The dialog opens on the preset folder and offers only .tmv files.
    EXPECT_EQ (asked[0].initialFile, folder);
    EXPECT_EQ (asked[0].filePatterns, "*.tmv");
    EXPECT_EQ (asked[0].flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
    EXPECT_EQ (box->getText(), "Warm");
    EXPECT_NE (parameter ("driveKnob"), 0.3f);

    // Answered: the chosen file is loaded.
    answer = elsewhere;
    // Switching to Default first makes the second choice of Warm a change again, so the box asks
    // once more.
    box->setText ("Default", juce::sendNotificationSync);
    box->setText ("Warm", juce::sendNotificationSync);
    EXPECT_EQ (asked.size(), 2u);
    EXPECT_FLOAT_EQ (parameter ("driveKnob"), 0.3f);
    // The loaded name comes from the chosen file, not from the item's text.
    EXPECT_EQ (state()[nameId].toString(), "Elsewhere");
}

//==============================================================================
TEST_F (PresetBoxTest, SaveConfirmedWritesSelectsAndReloads)
{
    auto box = makeBox();
    const auto target = folder.getChildFile ("Mine.tmv");
    // The dialog is answered with Mine.tmv at once.
    manager.saveDialog = [&] (const ProcessorPresetManager::SaveDialogOptions&) { return std::optional<juce::File> (target); };

    setParameter ("driveKnob", 0.6f);
    // The drive change has marked the state before the save.
    ASSERT_TRUE ((bool) state()[modifiedId]);
    box->savePreset();

    ASSERT_TRUE (target.existsAsFile());
    EXPECT_EQ (state()[nameId].toString(), "Mine");
    EXPECT_FALSE ((bool) state()[modifiedId]);
    EXPECT_EQ (box->getText(), "Mine");
    // The sorted items are Default and Mine, so the new file sits at index 1.
    EXPECT_EQ (box->getSelectedItemIndex(), 1);

    // The box showed "Default" before: the saved preset is loaded again from
    // disk once the rebuild's notification arrives.
    auto tree = processor->apvts->copyState();
    tree.getChildWithProperty ("id", "driveKnob").setProperty ("value", 0.25f, nullptr);
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    // The file is rewritten with drive 0.25 before the queued notification is delivered, so a
    // drive of 0.25 afterwards shows the preset was read back from disk.
    target.replaceWithData (stream.getData(), stream.getDataSize());

    runMessageLoop();
    EXPECT_FLOAT_EQ (parameter ("driveKnob"), 0.25f);
}

TEST_F (PresetBoxTest, SaveWithAParameterChangePendingWritesTheNewValueUnmarked)
{
    auto box = makeBox();
    const auto target = folder.getChildFile ("Mine.tmv");
    manager.saveDialog = [&] (const ProcessorPresetManager::SaveDialogOptions&) { return std::optional<juce::File> (target); };

    // As automation or a knob leaves it: the new value is in the parameter,
    // but the parameter tree has not yet copied it into its state.
    talv::test::setParameter (*processor, "driveKnob", 0.6f);
    ASSERT_FALSE ((bool) state()[modifiedId]);

    box->savePreset();

    juce::MemoryBlock written;
    ASSERT_TRUE (target.loadFileAsData (written));
    const auto tree = juce::ValueTree::readFromData (written.getData(), written.getSize());

    // The save took the parameter's value, not the older one still held in the tree.
    EXPECT_FLOAT_EQ ((float) tree.getChildWithProperty ("id", "driveKnob")["value"], 0.6f);
    EXPECT_EQ (tree[nameId].toString(), "Mine");
    EXPECT_FALSE ((bool) tree[modifiedId]);
    EXPECT_FALSE ((bool) state()[modifiedId]);
    EXPECT_EQ (box->getText(), "Mine");

    // A change after the save marks the preset again.
    setParameter ("driveKnob", 0.3f);
    EXPECT_TRUE ((bool) state()[modifiedId]);
}

TEST_F (PresetBoxTest, SaveUnderANameListedEarlierSelectsTheEarlierItem)
{
    // Sub-folder items precede root presets, so Sub/Mine becomes item 0.
    writePreset ("Sub/Mine.tmv", 0.2f);
    auto box = makeBox();
    const auto target = folder.getChildFile ("Mine.tmv");
    manager.saveDialog = [&] (const ProcessorPresetManager::SaveDialogOptions&) { return std::optional<juce::File> (target); };

    setParameter ("driveKnob", 0.6f);
    box->savePreset();
    // Selecting by name finds the first item called Mine, which is the one in Sub.
    EXPECT_EQ (box->getSelectedItemIndex(), 0);
    EXPECT_EQ (manager.presetFiles[0], folder.getChildFile ("Sub/Mine.tmv"));

    runMessageLoop();
    // The queued reload then reads Sub/Mine.tmv, so drive returns to 0.2 rather than the saved
    // 0.6.
    EXPECT_FLOAT_EQ (parameter ("driveKnob"), 0.2f);
}

TEST_F (PresetBoxTest, SaveCancelledClearsNameAndFlagOnly)
{
    auto box = makeBox();
    int asked = 0;
    manager.saveDialog = [&] (const ProcessorPresetManager::SaveDialogOptions&) { ++asked; return std::optional<juce::File>(); };

    setParameter ("driveKnob", 0.6f);
    // Counted recursively, so a file written anywhere below the folder would show.
    const auto before = folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*").size();
    box->savePreset();

    EXPECT_EQ (asked, 1);
    EXPECT_EQ (state()[nameId].toString(), "");
    EXPECT_FALSE ((bool) state()[modifiedId]);
    EXPECT_EQ (box->getText(), "");
    EXPECT_EQ (box->getSelectedItemIndex(), -1);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*").size(), before);

    runMessageLoop();
    // Nothing is loaded afterwards: drive keeps the value it had before the save.
    EXPECT_FLOAT_EQ (parameter ("driveKnob"), 0.6f);
}

TEST_F (PresetBoxTest, DeleteRemovesTheSelectedFileOnly)
{
    const auto warm = writePreset ("Warm.tmv", 0.7f);
    auto box = makeBox();

    box->setText ("Warm", juce::sendNotificationSync);
    setParameter ("driveKnob", 0.4f);

    // While the mark is shown nothing is selected: Delete does nothing.
    box->refreshMenu();
    ASSERT_EQ (box->getText(), "Warm*");
    box->deletePreset();
    EXPECT_TRUE (warm.existsAsFile());
    EXPECT_TRUE ((bool) state()[modifiedId]);
    EXPECT_EQ (box->getText(), "Warm*");

    // Selected: the file goes, the name and the flag are cleared, the
    // parameters stay.
    box->setText ("Warm", juce::dontSendNotification);
    box->deletePreset();
    EXPECT_FALSE (warm.exists());
    EXPECT_TRUE (folder.getChildFile ("Default.tmv").existsAsFile());
    EXPECT_EQ (state()[nameId].toString(), "");
    EXPECT_FALSE ((bool) state()[modifiedId]);
    EXPECT_EQ (box->getText(), "");
    EXPECT_EQ (box->getSelectedItemIndex(), -1);
    // After the rebuild, only Default is left.
    EXPECT_EQ (box->getNumItems(), 1);
    EXPECT_EQ (presetFileNames(), juce::StringArray { "Default.tmv" });

    runMessageLoop();
    EXPECT_FLOAT_EQ (parameter ("driveKnob"), 0.4f);

    // Nothing selected: nothing happens.
    box->deletePreset();
    EXPECT_TRUE (folder.getChildFile ("Default.tmv").existsAsFile());
}

TEST_F (PresetBoxTest, PreviousAndNextWrapAndLoad)
{
    writePreset ("a.tmv", 0.2f);
    writePreset ("c.tmv", 0.3f);                            // items: a, c, Default
    auto box = makeBox();
    ASSERT_EQ (box->getNumItems(), 3);

    struct Case { int from; bool next; int to; };
    // Next from the last item wraps to 0, and previous from the first wraps to 2. From unlisted
    // text (from -1), next takes the first item and previous the last.
    const Case cases[] = {
        { 0, true, 1 }, { 2, true, 0 }, { -1, true, 0 },
        { 1, false, 0 }, { 0, false, 2 }, { -1, false, 2 },
    };

    for (const auto& c : cases)
    {
        if (c.from < 0)
            box->setText ("not listed", juce::dontSendNotification);
        else
            box->setSelectedItemIndex (c.from, juce::dontSendNotification);

        // Drive is set to 0.9 before the step, so a load that ran at once would show up as a
        // change here.
        setParameter ("driveKnob", 0.9f);
        c.next ? box->nextPreset() : box->previousPreset();

        EXPECT_EQ (box->getSelectedItemIndex(), c.to) << c.from << (c.next ? " next" : " previous");

        // The load follows asynchronously.
        EXPECT_FLOAT_EQ (parameter ("driveKnob"), 0.9f);
        runMessageLoop();
        // The loaded preset's name matches the item stepped to.
        EXPECT_EQ (state()[nameId].toString(), box->getItemText (c.to));
    }
}

TEST_F (PresetBoxTest, PreviousAndNextWithOneOrNoPresets)
{
    auto box = makeBox();
    ASSERT_EQ (box->getNumItems(), 1);

    int loads = 0;
    // Counting onChange calls catches any selection change or load that the steps might post.
    box->onChange = [&] { ++loads; };

    box->nextPreset();
    box->previousPreset();
    runMessageLoop();
    // With one item, stepping either way stays on it and posts nothing.
    EXPECT_EQ (loads, 0);
    EXPECT_EQ (box->getText(), "Default");

    folder.getChildFile ("Default.tmv").deleteFile();
    // After a rebuild with an empty folder, the box keeps the old name as plain text.
    box->refreshMenu();
    runMessageLoop();
    loads = 0;
    ASSERT_EQ (box->getNumItems(), 0);
    ASSERT_EQ (box->getText(), "Default");                  // shown as plain text

    box->nextPreset();
    runMessageLoop();
    // Next leaves the plain text as it is; the previous step below clears it.
    EXPECT_EQ (box->getText(), "Default");

    box->previousPreset();
    EXPECT_EQ (box->getText(), "");
}

//==============================================================================
// The box and its buttons inside the editor window.
namespace
{
    class PresetBoxInEditorTest : public PresetBoxTest
    {
    protected:
        void SetUp() override
        {
            // A real editor built on the fixture's processor, with its settings kept in the
            // temporary home.
            editor = std::make_unique<talv::test::Editor> (*processor, talv::test::settingsOptionsIn (home.folder.getChildFile ("settings")));
            // The first PresetBox among the editor's direct children.
            box = findChild<PresetBox> ([] (auto&) { return true; });
            ASSERT_NE (box, nullptr);
            // The editor made this box, not makeBox, so its load dialog is replaced here.
            box->loadDialog = [this] (const PresetBox::LoadDialogOptions&) { ++unexpectedDialogs; return std::optional<juce::File>(); };
        }

        void TearDown() override
        {
            // The processor is told about the editor before the editor is destroyed.
            processor->editorBeingDeleted (editor.get());
            editor.reset();
            PresetBoxTest::TearDown();
        }

        template <typename Type, typename Predicate>
        Type* findChild (Predicate&& matches)
        {
            // getChildren lists only direct children; deeper components are not searched.
            for (auto* child : editor->getChildren())
                if (auto* typed = dynamic_cast<Type*> (child))
                    if (matches (*typed))
                        return typed;

            return nullptr;
        }

        void click (const juce::String& buttonName)
        {
            auto* button = findChild<juce::Button> ([&] (juce::Button& b) { return b.getName() == buttonName; });
            ASSERT_NE (button, nullptr) << buttonName;
            ASSERT_TRUE (button->onClick != nullptr) << buttonName;
            // Calling onClick directly runs the handler at once, with no click message to deliver.
            button->onClick();
        }

        std::unique_ptr<talv::test::Editor> editor;
        PresetBox* box = nullptr;
    };
}

TEST_F (PresetBoxInEditorTest, PresetLoadThatFlipsThreeSwitchesStartsOneSwitchSequence)
{
    const auto tree = processor->apvts->copyState();
    auto preset = tree.createCopy();

    // All three switches are on in the current state, so a preset with them off flips all three in
    // a single load.
    for (auto id : { "HFButton", "LFButton", "DriveButton" })
    {
        ASSERT_TRUE ((bool) tree.getChildWithProperty ("id", id)["value"]) << id;
        preset.getChildWithProperty ("id", id).setProperty ("value", 0.0f, nullptr);
    }

    juce::MemoryOutputStream stream;
    preset.writeToStream (stream);
    ASSERT_TRUE (folder.getChildFile ("Dark.tmv").replaceWithData (stream.getData(), stream.getDataSize()));
    box->refreshMenu();
    runMessageLoop();

    // Cleared first, so the value read after the load comes from this load alone.
    processor->modelSwitchCountdown = 0;
    box->setText ("Dark", juce::sendNotificationSync);
    runMessageLoop();

    EXPECT_FALSE (processor->apvts->getRawParameterValue ("DriveButton")->load() > 0.5f);
    EXPECT_EQ (processor->modelSwitchCountdown.load(), 12);
}

TEST_F (PresetBoxInEditorTest, TheFourButtonsDriveTheBox)
{
    writePreset ("a.tmv", 0.2f);
    setPresetProperties ("Default", false);
    box->refreshMenu();                                     // items: a, Default
    runMessageLoop();
    ASSERT_EQ (box->getText(), "Default");

    // From Default, the last item, next wraps to a and loads its drive of 0.2.
    click ("Next Preset Button");
    runMessageLoop();
    EXPECT_EQ (box->getText(), "a");
    EXPECT_FLOAT_EQ (parameter ("driveKnob"), 0.2f);

    click ("Previous Preset Button");
    runMessageLoop();
    EXPECT_EQ (box->getText(), "Default");

    const auto target = folder.getChildFile ("Saved.tmv");
    manager.saveDialog = [&] (const ProcessorPresetManager::SaveDialogOptions&) { return std::optional<juce::File> (target); };
    click ("Save Button");
    runMessageLoop();
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_EQ (box->getText(), "Saved");

    click ("Delete Button");
    // Delete takes effect without the message loop.
    EXPECT_FALSE (target.exists());
    EXPECT_EQ (box->getText(), "");
}

TEST_F (PresetBoxInEditorTest, AfterAHostRestoreTheBoxShowsAndWritesTheLiveState)
{
    const auto hfGain = [this] { return parameter ("HFKnob"); };

    setParameter ("HFKnob", 0.0f);
    // A holds an HF gain of 0 and C holds 12.8, so the HF gain shows which preset is live.
    writePreset ("A.tmv");
    setParameter ("HFKnob", 12.8f);
    writePreset ("C.tmv");
    setParameter ("HFKnob", 0.0f);
    box->refreshMenu();                                     // items: A, C, Default
    runMessageLoop();

    box->setText ("C", juce::sendNotificationSync);
    ASSERT_FLOAT_EQ (hfGain(), 12.8f);
    ASSERT_EQ (box->getText(), "C");

    // The host restores a state that holds preset "A" (as its project saved it).
    juce::MemoryBlock hostState;
    ASSERT_TRUE (folder.getChildFile ("A.tmv").loadFileAsData (hostState));
    // The host hands over A's bytes, which carry A's name and flag along with its values.
    processor->setStateInformation (hostState.getData(), (int) hostState.getSize());
    // The box picks up the restore through the message loop.
    runMessageLoop();

    EXPECT_FLOAT_EQ (hfGain(), 0.0f);
    EXPECT_EQ (box->getText(), "A");
    EXPECT_EQ (box->getSelectedItemIndex(), 0);
    EXPECT_FALSE ((bool) state()[modifiedId]);

    // A change marks the live state, the one the host saves.
    setParameter ("driveKnob", 0.4f);
    EXPECT_TRUE ((bool) state()[modifiedId]);
    {
        juce::MemoryBlock saved;
        // What the host would save holds A's name with the mark set, so a saved project keeps
        // both.
        processor->getStateInformation (saved);
        const auto tree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
        EXPECT_EQ (tree[nameId].toString(), "A");
        EXPECT_TRUE ((bool) tree[modifiedId]);
    }

    // Save as "D": the box shows "D", and what it reloads is what was saved.
    const auto target = folder.getChildFile ("D.tmv");
    manager.saveDialog = [&] (const ProcessorPresetManager::SaveDialogOptions&) { return std::optional<juce::File> (target); };
    click ("Save Button");
    runMessageLoop();

    EXPECT_EQ (box->getText(), "D");
    // HF stays at 0 and drive at 0.4: the reloaded D holds the restored values plus the change.
    EXPECT_FLOAT_EQ (hfGain(), 0.0f);
    EXPECT_FLOAT_EQ (parameter ("driveKnob"), 0.4f);
    EXPECT_EQ (state()[nameId].toString(), "D");
    EXPECT_FALSE ((bool) state()[modifiedId]);

    // Load and step go on from the live state.
    box->setText ("C", juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (hfGain(), 12.8f);
    EXPECT_EQ (state()[nameId].toString(), "C");

    click ("Next Preset Button");                           // items: A, C, D, Default
    runMessageLoop();
    // Next from C, at index 1, goes to D.
    EXPECT_EQ (box->getText(), "D");
    EXPECT_EQ (state()[nameId].toString(), "D");
    EXPECT_FLOAT_EQ (hfGain(), 0.0f);

    // After stepping, a knob marks the state that is now in use.
    setParameter ("LFKnob", 2.0f);
    EXPECT_TRUE ((bool) state()[modifiedId]);
}

TEST_F (PresetBoxInEditorTest, AHostRestoreShowsTheRestoredMarkAndAddsNone)
{
    writePreset ("A.tmv");
    setPresetProperties ("Default", false);
    box->refreshMenu();
    runMessageLoop();
    ASSERT_EQ (box->getText(), "Default");

    struct Case { bool modified; float storedDriveType, driveType; const char* shown; };

    // Each case restores A with a stored flag and a driveType value that lies between steps. The
    // shown text follows the stored flag alone, with "*" only when the flag was set.
    for (const auto& c : { Case { true, 2.4f, 2.0f, "A*" }, Case { false, 1.4f, 1.0f, "A" } })
    {
        SCOPED_TRACE (c.shown);

        // Stored between two steps of a stepped parameter: the parameter tree
        // writes the snapped value into the restored state as it takes it,
        // which is no change made to the preset.
        auto tree = processor->apvts->copyState();
        tree.setProperty (nameId, "A", nullptr);
        tree.setProperty (modifiedId, c.modified, nullptr);
        tree.getChildWithProperty ("id", "driveTypeKnob").setProperty ("value", c.storedDriveType, nullptr);

        juce::MemoryOutputStream stream;
        tree.writeToStream (stream);
        processor->setStateInformation (stream.getData(), (int) stream.getDataSize());
        runMessageLoop();

        // The stored value is snapped down to its step.
        EXPECT_FLOAT_EQ (parameter ("driveTypeKnob"), c.driveType);
        EXPECT_EQ ((bool) state()[modifiedId], c.modified);
        EXPECT_EQ (box->getText(), c.shown);
    }
}

TEST_F (PresetBoxInEditorTest, AHostRestoreOnAThreadOfItsOwnIsShownOnTheMessageThread)
{
    writePreset ("A.tmv");
    setPresetProperties ("Default", false);
    box->refreshMenu();
    runMessageLoop();
    ASSERT_EQ (box->getText(), "Default");

    juce::MemoryBlock hostState;
    ASSERT_TRUE (folder.getChildFile ("A.tmv").loadFileAsData (hostState));

    // As a host whose main thread is not the message thread restores it.
    std::thread host ([&] { processor->setStateInformation (hostState.getData(), (int) hostState.getSize()); });
    // The thread is joined before the checks, so the restore has finished when the box is read.
    host.join();

    // The component was left alone on the host's thread ...
    EXPECT_EQ (box->getText(), "Default");
    // The state already holds A's name; only the component's update waits.
    EXPECT_EQ (state()[nameId].toString(), "A");

    // ... and shows the restored preset once the message thread runs.
    runMessageLoop();
    EXPECT_EQ (box->getText(), "A");
    EXPECT_EQ (box->getSelectedItemIndex(), 0);

    setParameter ("driveKnob", 0.4f);
    // After the update, marking writes to the restored state.
    EXPECT_TRUE ((bool) state()[modifiedId]);
}
