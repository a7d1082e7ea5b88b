#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <optional>

#include "FileDialog.h"

/** Decides where preset files live and writes them.

    A preset file holds exactly the processor's state block, so saving a preset
    writes the bytes of getStateInformation() to a file. The manager is created
    inside the processor's constructor: it creates the preset folder when it is
    missing and writes the "Default" preset when no such file exists.

    The preset box reads the folder and the extension, fills presetFiles in its
    item order, and calls savePresetInternal() from its Save button.
*/
class ProcessorPresetManager
{
public:
    /** What the save dialog is asked to show. */
    using SaveDialogOptions = FileDialogOptions;

    /** Asks where to save: returns the chosen file, or nothing when cancelled.
        The default runs the operating system's native dialog modally; tests put
        their own function here so that no dialog ever opens.
    */
    using SaveDialog = FileDialog;

    /** Sets the two preset properties on the parameter tree's state, creates
        the folder when missing and writes Default<extension> when no such file
        exists there. Runs on the thread that constructs the processor.
    */
    ProcessorPresetManager (juce::AudioProcessor& processor,
                            juce::AudioProcessorValueTreeState* apvts,
                            const juce::File& presetFolder,
                            const juce::String& presetExtension);

    /** Writes the current state to the target, asking for it with the save
        dialog when the target's path is empty.

        The preset name and the modified flag are set first (name, then flag),
        telling every listener of the state except listenerToExclude (null: every
        listener), so the written state already carries them. A cancelled
        dialog still sets them, to the empty name and false, and writes nothing.

        The new content goes to a temporary file beside the target, which then
        replaces the target in one step: the target ends up holding exactly one
        state block, or keeps its old content when the write fails.
    */
    void savePresetInternal (juce::ValueTree::Listener* listenerToExclude, juce::File target);

    /** True while a save takes the state (savePresetInternal) or the processor
        replaces it (setStateInformation). What the parameter tree writes into
        its state meanwhile, pending values for the save or settled values into
        a restored tree, belongs to that save or restore and is no edit of the
        preset: the preset box leaves the modified flag alone.
    */
    bool isTakingOrReplacingState() const noexcept   { return takingOrReplacingState.load(); }

    /** Raises isTakingOrReplacingState() for its lifetime. */
    class ScopedStateTransfer
    {
    public:
        explicit ScopedStateTransfer (ProcessorPresetManager& m)
            : flag (m.takingOrReplacingState), previous (flag.exchange (true)) {}

        ~ScopedStateTransfer()   { flag.store (previous); }

    private:
        std::atomic<bool>& flag;
        const bool previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedStateTransfer)
    };

    //==============================================================================
    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState* apvts;

    const juce::Identifier presetModifiedId { "Preset_Has_Been_Modified" };
    const juce::Identifier currentPresetId { "Current_Selected_Preset" };

    /** The preset files in the preset box's item order; filled by the box. */
    juce::Array<juce::File> presetFiles;

    juce::File presetFolder;
    juce::String presetExtension;

    SaveDialog saveDialog { runNativeFileDialog };

private:
    std::optional<juce::File> askForTarget() const;

    // A host may restore the state on a thread of its own.
    std::atomic<bool> takingOrReplacingState { false };

    static void replaceFileWithData (const juce::File& target, const juce::MemoryBlock& data);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorPresetManager)
};
