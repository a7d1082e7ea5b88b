#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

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

    /** The ratio stored for a window of the given width: the width over the
        artwork's, in single precision as the window's scale.
    */
    static double sizeRatioFor (int windowWidth, int artworkWidth);

    /** The window size that a stored ratio stands for, for artwork of the given
        size: the width rounded to the nearest pixel (the ratio was stored in
        single precision, so the product can fall a hair short of the width it
        was stored for), and the height that the fixed aspect ratio gives that
        width, as when the window was resized. No size limits apply; a ratio of
        0 or less, or one that does not read as a number, gives 0 by 0.
    */
    static juce::Rectangle<int> windowSizeFor (double sizeRatio, int artworkWidth, int artworkHeight);
};

} // namespace quellwyn::license
