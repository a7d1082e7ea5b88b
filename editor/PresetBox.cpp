#include "PresetBox.h"

#include <algorithm>

#if ! JUCE_WINDOWS
 #include <climits>
 #include <cstdlib>
#endif

namespace
{
    // The folder's path with every symbolic link and every "." and ".." resolved,
    // so that two ways to the same folder compare equal.
    juce::String canonicalPath (const juce::File& folder)
    {
       #if ! JUCE_WINDOWS
        char resolved[PATH_MAX];

        if (realpath (folder.getFullPathName().toRawUTF8(), resolved) != nullptr)
            return juce::String::fromUTF8 (resolved);
       #endif

        return folder.getFullPathName();
    }
}

PresetBox::PresetBox (ProcessorPresetManager& presetManager)
    : juce::ComboBox (juce::String()),
      manager (presetManager),
      presetFolder (presetManager.presetFolder),
      presetExtension (presetManager.presetExtension)
{
    setTextWhenNothingSelected ("No Preset Selected");
    setTextWhenNoChoicesAvailable ("No Presets In Directory");

    onChange = [this] { loadSelectedPreset(); };

    updateValueRefs();
    manager.apvts->state.addListener (this);

    // The box is still empty and unselected here, so this first rebuild posts
    // no change notification: opening the editor loads nothing.
    refreshMenu();
}

PresetBox::~PresetBox()
{
    manager.apvts->state.removeListener (this);
}

//==============================================================================
void PresetBox::refreshMenu()
{
    manager.presetFiles.clear();

    // If something was selected or shown, this posts a change notification,
    // which reloads whatever the rebuild below selects.
    clear (juce::sendNotificationAsync);

    populateMenu (*getRootMenu(), presetFolder);
    nextItemId = 1;

    showCurrentPreset();
}

void PresetBox::showCurrentPreset()
{
    // Selects the first item of that name, or shows the name as plain text.
    setText (currentPresetValue.toString(), juce::dontSendNotification);

    // No item carries a trailing "*", so the marked name is shown unselected.
    if ((bool) presetModifiedValue.getValue())
        setText (getItemText (getSelectedItemIndex()) + "*", juce::dontSendNotification);
}

void PresetBox::populateMenu (juce::PopupMenu& menu, const juce::File& folder)
{
    juce::StringArray openFolders;
    int foldersLeft = maximumFoldersListed;
    populateMenu (menu, folder, openFolders, foldersLeft);
}

void PresetBox::populateMenu (juce::PopupMenu& menu, const juce::File& folder, juce::StringArray& openFolders, int& foldersLeft)
{
    openFolders.add (canonicalPath (folder));

    juce::Array<juce::File> presets;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();

        // The extension test comes first: a folder named like a preset is listed
        // as a preset.
        if (file.hasFileExtension (presetExtension))
        {
            presets.add (file);
            continue;
        }

        if (! file.isDirectory())
            continue;

        // Links are followed, but a link back to a folder that is already open on
        // the way down would recurse without end, and a chain of links can lead
        // arbitrarily deep: such folders are left out.
        if (openFolders.size() > maximumFolderDepth || foldersLeft <= 0 || openFolders.contains (canonicalPath (file)))
            continue;

        --foldersLeft;

        // The sub-folder's presets get their ids before this folder's own.
        juce::PopupMenu subMenu;
        populateMenu (subMenu, file, openFolders, foldersLeft);
        menu.addSubMenu (file.getFileNameWithoutExtension(), subMenu);
    }

    openFolders.remove (openFolders.size() - 1);

    // Sorted by path, each character compared in upper case.
    std::stable_sort (presets.begin(), presets.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName().toUpperCase() < b.getFullPathName().toUpperCase();
    });

    for (const auto& preset : presets)
    {
        menu.addItem (nextItemId++, preset.getFileNameWithoutExtension(), true, false);
        manager.presetFiles.add (preset);
    }
}

void PresetBox::updateValueRefs()
{
    auto& state = manager.apvts->state;
    currentPresetValue.referTo (state.getPropertyAsValue (manager.currentPresetId, nullptr, true));
    presetModifiedValue.referTo (state.getPropertyAsValue (manager.presetModifiedId, nullptr, true));
}

void PresetBox::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (loadingPreset || manager.isTakingOrReplacingState())
        return;

    if (property == manager.currentPresetId || property == manager.presetModifiedId)
        return;

    if (! (bool) presetModifiedValue.getValue())
        presetModifiedValue = true;
}

void PresetBox::valueTreeRedirected (juce::ValueTree&)
{
    // Without this the Values would keep the replaced tree: the box would show
    // and mark a state that no longer exists, and save and step from it.
    updateValueRefs();

    // A load of the box's own keeps showing the chosen item's name.
    if (loadingPreset)
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
        showCurrentPreset();
    else
        presetShower.triggerAsyncUpdate();
}

//==============================================================================
void PresetBox::loadSelectedPreset()
{
    // The load replaces the whole state; nothing it changes counts as a change
    // made to the preset.
    const juce::ScopedValueSetter<bool> loading (loadingPreset, true);

    const auto index = getSelectedItemIndex();

    if (index < 0)
        return;

    auto file = index < manager.presetFiles.size() ? manager.presetFiles.getReference (index) : juce::File();

    if (! file.exists())
    {
        LoadDialogOptions options;
        options.title = "Choose preset...";
        options.initialFile = manager.presetFolder;
        options.filePatterns = "*" + manager.presetExtension;
        options.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

        if (loadDialog != nullptr)
            if (auto chosen = loadDialog (options))
                file = *chosen;
    }

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return;

    juce::MemoryBlock data;
    stream.readIntoMemoryBlock (data);

    // An invalid block is ignored by the processor. A valid one gives the
    // parameter tree a new state tree, to which valueTreeRedirected() binds
    // the Values; the listener stays, as it belongs to the tree's state member.
    manager.processor.setStateInformation (data.getData(), (int) data.getSize());
}

//==============================================================================
void PresetBox::savePreset()
{
    manager.savePresetInternal (this, juce::File());
    refreshMenu();
}

void PresetBox::deletePreset()
{
    const auto index = getSelectedItemIndex();
    const auto file = juce::isPositiveAndBelow (index, manager.presetFiles.size())
                          ? manager.presetFiles.getReference (index)
                          : juce::File();

    if (! file.existsAsFile())
        return;

    file.deleteFile();

    presetModifiedValue = false;
    currentPresetValue = juce::String();

    refreshMenu();
    setSelectedItemIndex (-1, juce::sendNotificationSync);
}

void PresetBox::previousPreset()
{
    // From the first item, or with nothing selected, go to the last; with no
    // items this selects id 0, which clears the shown text.
    auto index = getSelectedItemIndex();

    if (index <= 0)
        index = getNumItems();

    setSelectedId (getItemId (index - 1), juce::sendNotificationAsync);
}

void PresetBox::nextPreset()
{
    const auto numItems = getNumItems();

    if (numItems == 0)
        return;

    // From the last item, or with nothing selected (-1), go to the first.
    setSelectedId (getItemId ((getSelectedItemIndex() + 1) % numItems), juce::sendNotificationAsync);
}
