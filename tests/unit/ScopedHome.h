#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace talv::test
{
    /** Gives one test a fresh HOME, and with it a fresh documents folder, in
        which a processor creates its preset folder and "Default" preset.
        The previous HOME comes back when the test ends.
    */
    class ScopedHome
    {
    public:
        ScopedHome()
            : previous (juce::SystemStats::getEnvironmentVariable ("HOME", {})),
              folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("talv-test-home-" + juce::Uuid().toString()))
        {
            folder.createDirectory();
            setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        }

        ~ScopedHome()
        {
            setenv ("HOME", previous.toRawUTF8(), 1);
            folder.deleteRecursively();
        }

        const juce::String previous;
        const juce::File folder;
    };
}
