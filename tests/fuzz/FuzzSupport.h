#pragma once

#include "support/FreshHome.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

namespace talv::fuzz
{
    /** Brings JUCE's message manager up for the fuzzing process, as a host
        does, and gives the process a fresh home folder: every processor writes
        its "Default" preset into the user's documents, and a fuzzing run must
        never touch the real ones. Call it once, from LLVMFuzzerInitialize.

        JUCE and the objects a target keeps between inputs are left alive when
        the process exits: JUCE's own statics, made as it runs, are gone by the
        time an exit handler or a static destructor could shut it down. Only
        the home folder is removed.
    */
    inline void initialiseProcess()
    {
        static const juce::File* home = nullptr;

        if (home != nullptr)
            return;

        home = new juce::File (test::moveHomeToFreshFolder ("talv-fuzz-home-"));
        std::atexit ([] { home->deleteRecursively(); });

        [[maybe_unused]] static const auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    }

    /** Stops the run with a message when an invariant is broken: libFuzzer
        keeps the input that got here and reports it as a crash.
    */
    [[noreturn]] inline void fail (const char* what, const juce::String& detail = {})
    {
        std::fprintf (stderr, "Invariant broken: %s %s\n", what, detail.toRawUTF8());
        std::abort();
    }
}
