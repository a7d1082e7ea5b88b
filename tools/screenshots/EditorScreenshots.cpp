// Renders the editor's screenshots for the README into a folder (docs/ by
// default): the window at its smallest size, at its opening size and at full
// size, and at half size with the meters showing a level. The window is
// rendered by JUCE's own painting, exactly as a host would show it.
//
// Usage (on a display): talv_screenshots [folder]; scripts/screenshots.sh
// builds it and runs it on a virtual display.

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "ParameterIDs.h"

#include "support/FreshHome.h"
#include "support/HostParameters.h"

#include <iostream>

using talv::test::setParameter;

namespace
{
    using Editor = quellwyn::license::PellumAudioProcessorEditor;

    bool writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        return out.openedOk() && png.writeImageToStream (image, out);
    }

    int run (const juce::File& folder)
    {
        // The processor writes its "Default" preset and the editor its
        // settings: both go to a folder of their own, never the user's.
        const auto home = talv::test::moveHomeToFreshFolder ("talv-screenshots-");
        auto options = quellwyn::license::EditorSettings::fileOptions();
        options.folderName = home.getFullPathName();

        int failures = 0;
        {
            PellumAudioProcessor processor;

            const auto shoot = [&] (int width, int height, const juce::String& name)
            {
                Editor editor (processor, options);
                editor.setSize (width, height);
                // Let the meters' timers tick once: the clip light stays lit
                // from their construction until then.
                juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
                const auto file = folder.getChildFile (name);
                const auto written = writePng (editor.createComponentSnapshot (editor.getLocalBounds()), file);
                std::cout << (written ? "wrote " : "could not write ") << file.getFullPathName() << std::endl;
                failures += written ? 0 : 1;
                processor.editorBeingDeleted (&editor);
            };

            shoot (424, 512, "editor-424x512.png");
            shoot (594, 717, "editor-594x717.png");
            shoot (1698, 2050, "editor-full-size.png");

            // A mix in progress: some drive and EQ, the meters showing a
            // healthy level with the peaks above the RMS bars.
            setParameter (processor, ParameterIDs::drive, 0.45f);
            setParameter (processor, ParameterIDs::driveType, 1.0f);
            setParameter (processor, ParameterIDs::hf, 3.0f);
            setParameter (processor, ParameterIDs::lm, -2.5f);
            setParameter (processor, ParameterIDs::outtrim, -1.5f);
            processor.leftLevel.peak = 0.36f;
            processor.leftLevel.rms = 0.17f;
            processor.rightLevel.peak = 0.31f;
            processor.rightLevel.rms = 0.15f;
            shoot (849, 1025, "meters-playing.png");
        }

        home.deleteRecursively();
        return failures == 0 ? 0 : 1;
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "docs");

    if (! folder.isDirectory())
    {
        std::cerr << "no folder " << folder.getFullPathName() << std::endl;
        return 1;
    }

    return run (folder);
}
