#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

/** What a preset file dialog is asked to show. */
struct FileDialogOptions
{
    juce::String title;
    juce::File initialFile;
    juce::String filePatterns;
    int flags = 0;          // juce::FileBrowserComponent flags
};

/** Asks the user for a file: returns the chosen file, or nothing when cancelled.
    The preset code holds one of these so that tests can answer in place of the
    native dialog, which must never open in a test.
*/
using FileDialog = std::function<std::optional<juce::File> (const FileDialogOptions&)>;

/** Runs the operating system's native dialog modally, with no parent component. */
std::optional<juce::File> runNativeFileDialog (const FileDialogOptions& options);
