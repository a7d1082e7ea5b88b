#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace quellwyn::license
{

/** The editor's settings file: one key, the window width relative to the artwork.

    A JUCE properties file in XML named "TALV.settings", kept in the folder
    shared by all users when it can be written there and in the user's own
    otherwise (on macOS the "Application Support" folders of the two Libraries).
    A change is saved 3 s after it was made, and when the editor closes.
*/
struct EditorSettings
{
    /** The options the editor opens its settings with. */
    static juce::PropertiesFile::Options fileOptions();

    static constexpr const char* sizeRatioKey = "sizeRatio";
    static constexpr double defaultSizeRatio = 0.35;
    static constexpr int saveDelayMs = 3000;
};

} // namespace quellwyn::license
