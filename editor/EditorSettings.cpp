/*
 * Builds the settings file's options and converts between a window size and its stored width
 * ratio.
 */
#include "EditorSettings.h"

namespace quellwyn::license
{

juce::PropertiesFile::Options EditorSettings::fileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "TALV";
    options.filenameSuffix = "settings";
    // Left empty here; a caller may set its own folder, as the editor bench does with a temporary
    // one.
    options.folderName = {};
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = true;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = saveDelayMs;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

double EditorSettings::sizeRatioFor (int windowWidth, int artworkWidth)
{
    // The division happens in float and is then widened, e.g. 594 / 1698 gives about 0.3498.
    return (double) ((float) windowWidth / (float) artworkWidth);
}

juce::Rectangle<int> EditorSettings::windowSizeFor (double sizeRatio, int artworkWidth, int artworkHeight)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also yields an
    // empty rectangle.
    if (! (sizeRatio > 0.0))
        return {};

    const auto width = juce::roundToInt (artworkWidth * sizeRatio);
    // Height comes from the rounded width: ratio 0.35 on 1698 x 2050 artwork gives width
    // round(594.3) = 594 and height round(717.14) = 717.
    const auto height = juce::roundToInt (width * (double) artworkHeight / (double) artworkWidth);
    return { width, height };
}

} // namespace quellwyn::license
