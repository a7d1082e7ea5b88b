#pragma once

#include "FreshHome.h"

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
              folder (moveHomeToFreshFolder ("talv-test-home-"))
        {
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
