#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

#include "ProcessorPresetManager.h"

/** The editor's combo box for presets.

    Lists the preset folder as a menu, sub-folders as sub-menus; shows the name
    of the current preset, with a trailing "*" when the state was changed after
    it was saved or loaded; marks the state as changed whenever any other
    property of the parameter tree changes; and loads the chosen preset file
    through the processor's setStateInformation().

    It also carries the click handlers of the four preset buttons beside it:
    savePreset(), deletePreset(), previousPreset() and nextPreset().
*/
class PresetBox : public juce::ComboBox,
                  public juce::ValueTree::Listener
{
public:
    /** What the load dialog is asked to show. */
    using LoadDialogOptions = FileDialogOptions;

    /** Asks for a preset to load when the chosen one has vanished: returns the
        chosen file, or nothing when cancelled. The default runs the operating
        system's native dialog modally; tests put their own function here so
        that no dialog ever opens.
    */
    using LoadDialog = FileDialog;

    explicit PresetBox (ProcessorPresetManager& presetManager);
    ~PresetBox() override;

    /** Rebuilds the menu and the manager's presetFiles, and sets the shown text
        from the preset properties.
    */
    void refreshMenu();

    /** Adds the folder's sub-folders (as sub-menus, in listing order) and then
        its presets (sorted by path without regard to case) to the menu, giving
        the presets their ids depth-first and appending their files to the
        manager's presetFiles.
    */
    void populateMenu (juce::PopupMenu& menu, const juce::File& folder);

    /** Binds the two Values to the preset properties of the parameter tree's
        current state; needed again whenever the tree is replaced.
    */
    void updateValueRefs();

    /** Marks the preset modified when any other property of the state changes. */
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    /** The parameter tree took a new state tree (a host's restore or a load):
        binds the Values to it and, unless the box is loading a preset itself,
        shows the new tree's preset name and modified mark, on the message
        thread (a host may restore the state on a thread of its own).
    */
    void valueTreeRedirected (juce::ValueTree&) override;

    //==============================================================================
    // Click handlers of the preset buttons.

    /** Saves through the manager's save dialog, then rebuilds the menu. */
    void savePreset();

    /** Deletes the selected preset's file, without asking. */
    void deletePreset();

    /** Selects the previous preset, wrapping from the first to the last. */
    void previousPreset();

    /** Selects the next preset, wrapping from the last to the first. */
    void nextPreset();

    //==============================================================================
    LoadDialog loadDialog { runNativeFileDialog };

    /** Listing safety: symbolic links are followed, but a folder already open on
        the way down from the preset folder (same canonical path) is not entered
        again, and no more than this many folder levels below the preset folder
        are listed.
    */
    static constexpr int maximumFolderDepth = 16;

    /** Listing safety: links to sibling folders can make the same folders
        reachable along exponentially many ways without any loop; one listing
        enters no more than this many folders.
    */
    static constexpr int maximumFoldersListed = 4096;

private:
    void loadSelectedPreset();
    void showCurrentPreset();
    void populateMenu (juce::PopupMenu& menu, const juce::File& folder, juce::StringArray& openFolders, int& foldersLeft);

    ProcessorPresetManager& manager;

    bool loadingPreset = false;
    int nextItemId = 1;

    juce::File presetFolder;
    juce::String presetExtension;

    juce::Value presetModifiedValue;
    juce::Value currentPresetValue;

    // Shows the current preset from the message thread when a host restored
    // the state on a thread of its own.
    struct PresetShower : juce::AsyncUpdater
    {
        explicit PresetShower (PresetBox& b) : box (b) {}
        ~PresetShower() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { box.showCurrentPreset(); }

        PresetBox& box;
    };

    PresetShower presetShower { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBox)
};
