#include "ProcessorPresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

ProcessorPresetManager::ProcessorPresetManager (juce::AudioProcessor& processorToUse,
                                                juce::AudioProcessorValueTreeState* parameterTree,
                                                const juce::File& folder,
                                                const juce::String& extension)
    : processor (processorToUse),
      apvts (parameterTree),
      presetFolder (folder),
      presetExtension (extension)
{
    // createDirectory() makes the missing parent folders too. If it fails, the
    // saves below simply find no folder to write into.
    if (! presetFolder.exists())
        presetFolder.createDirectory();

    // Every new instance starts on the "Default" preset, unmodified. Setting the
    // name first also makes it the first property of the state's root.
    apvts->state.setProperty (currentPresetId, "Default", nullptr);
    apvts->state.setProperty (presetModifiedId, false, nullptr);

    // The "Default" preset is written only when it is missing: an existing one
    // is never overwritten, and a folder of that name is left alone.
    const auto defaultPreset = presetFolder.getChildFile ("Default" + presetExtension);

    if (! defaultPreset.existsAsFile())
        savePresetInternal (nullptr, defaultPreset);
}

//==============================================================================
void ProcessorPresetManager::savePresetInternal (juce::ValueTree::Listener* listenerToExclude, juce::File target)
{
    if (target.getFullPathName().isEmpty())
        target = askForTarget().value_or (juce::File());

    // The name and the flag are set before the state is taken, so the preset
    // carries its own name and a cleared flag. A cancelled dialog leaves the
    // target empty: the name becomes the empty text.
    apvts->state.setPropertyExcludingListener (listenerToExclude, currentPresetId,
                                               target.getFileNameWithoutExtension(), nullptr);
    apvts->state.setPropertyExcludingListener (listenerToExclude, presetModifiedId, false, nullptr);

    if (target.getFullPathName().isEmpty())
        return;

    // Taking the state first writes any parameter change that the parameter
    // tree has not yet copied into it; the preset carries that change, so it
    // does not mark the preset modified again.
    juce::MemoryBlock state;

    {
        const ScopedStateTransfer taking (*this);
        processor.getStateInformation (state);
    }

    replaceFileWithData (target, state);
}

std::optional<juce::File> ProcessorPresetManager::askForTarget() const
{
    SaveDialogOptions options;
    options.title = "Choose output file location...";
    options.initialFile = presetFolder.getNonexistentChildFile ("New Preset", presetExtension, true);
    options.filePatterns = "*" + presetExtension;
    options.flags = juce::FileBrowserComponent::saveMode
                  | juce::FileBrowserComponent::canSelectFiles
                  | juce::FileBrowserComponent::warnAboutOverwriting;

    if (saveDialog == nullptr)
        return {};

    return saveDialog (options);
}

// Writes the block to a hidden temporary file beside the target and then moves
// it over the target in one step. Whatever fails on the way (the folder cannot
// be written, the disk is full), the target keeps its old content and the
// temporary file is removed again. A target that is a folder is left alone.
void ProcessorPresetManager::replaceFileWithData (const juce::File& target, const juce::MemoryBlock& data)
{
    if (target.isDirectory())
        return;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    bool written = false;

    {
        juce::FileOutputStream stream (temporary.getFile(), 16384);

        if (! stream.openedOk())
            return;

        written = data.isEmpty() || stream.write (data.getData(), data.getSize());
        stream.flush();
        written = written && stream.getStatus().wasOk();
    }

    // A short write (a full disk, a file size limit) can leave the stream's
    // status clean, so the size on disk is the final word.
    if (written && temporary.getFile().getSize() == (juce::int64) data.getSize())
        temporary.overwriteTargetFileWithTemporary();
}
