#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace talv::test
{
    /** Points HOME at a new, empty folder in the temporary folder, with the
        XDG overrides of the documents and settings folders cleared, so that
        the "Default" preset a processor writes and the settings file an
        editor keeps land inside it and never in the user's real folders.
        Returns the folder; the caller removes it when done.
    */
    inline juce::File moveHomeToFreshFolder (const juce::String& namePrefix)
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile (namePrefix + juce::Uuid().toString());
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_DOCUMENTS_DIR");
        unsetenv ("XDG_CONFIG_HOME");
        return folder;
    }
}
