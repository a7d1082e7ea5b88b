#include "FileDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

std::optional<juce::File> runNativeFileDialog (const FileDialogOptions& options)
{
    juce::FileChooser chooser (options.title, options.initialFile, options.filePatterns,
                               true,        // the operating system's own dialog
                               false,       // file packages are not folders
                               nullptr);    // no parent component

    if (! chooser.showDialog (options.flags, nullptr))
        return {};

    return chooser.getResult();
}
