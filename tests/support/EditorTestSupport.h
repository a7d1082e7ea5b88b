#pragma once

#include <gtest/gtest.h>

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include "HostParameters.h"

#include <memory>

namespace quellwyn::license
{
    /** Reaches the editor's members that have no public accessor. */
    struct PellumAudioProcessorEditorTestAccess
    {
        static auto& mirrors (PellumAudioProcessorEditor& e)              { return e.toggleMirror; }
        static juce::ApplicationProperties& properties (PellumAudioProcessorEditor& e) { return e.properties; }
    };
}

namespace talv::test
{
    using Editor = quellwyn::license::PellumAudioProcessorEditor;
    using EditorAccess = quellwyn::license::PellumAudioProcessorEditorTestAccess;

    /** The editor's settings options, with both settings files (shared and
        per-user) in one folder of the test's own.
    */
    inline juce::PropertiesFile::Options settingsOptionsIn (const juce::File& folder)
    {
        auto options = quellwyn::license::EditorSettings::fileOptions();
        options.folderName = folder.getFullPathName();
        return options;
    }

    /** A processor, a fresh settings folder and editors opened on them. */
    class EditorFixture : public ::testing::Test
    {
    protected:
        void TearDown() override
        {
            closeEditor();
            settingsFolder.deleteRecursively();
        }

        Editor& openEditor()
        {
            closeEditor();
            editor = std::make_unique<Editor> (processor, settingsOptionsIn (settingsFolder));
            return *editor;
        }

        void closeEditor()
        {
            if (editor != nullptr)
            {
                processor.editorBeingDeleted (editor.get());
                editor.reset();
            }
        }

        juce::File settingsFile() const { return settingsFolder.getChildFile ("TALV.settings"); }

        /** Writes a settings file as an earlier editor would have left it. */
        void storeSizeRatio (const juce::var& ratio)
        {
            juce::PropertiesFile file (settingsOptionsIn (settingsFolder));
            file.setValue (quellwyn::license::EditorSettings::sizeRatioKey, ratio);
            ASSERT_TRUE (file.save());
        }

        /** The ratio the settings file on disk holds, or -1 without one. */
        double storedSizeRatio() const
        {
            if (! settingsFile().existsAsFile())
                return -1.0;

            juce::PropertiesFile file (settingsOptionsIn (settingsFolder));
            return file.getDoubleValue (quellwyn::license::EditorSettings::sizeRatioKey, -1.0);
        }

        /** The editor's child of the given component name. */
        juce::Component& child (const juce::String& name)
        {
            for (auto* c : editor->getChildren())
                if (c->getName() == name)
                    return *c;

            ADD_FAILURE() << "no child named " << name;
            return *editor;
        }

        template <typename ComponentType>
        ComponentType& childAs (const juce::String& name)
        {
            auto* c = dynamic_cast<ComponentType*> (&child (name));
            if (c == nullptr)
                throw std::runtime_error (("unexpected type of " + name).toStdString());
            return *c;
        }

        juce::RangedAudioParameter& parameter (const char* id)  { return talv::test::parameter (processor, id); }
        void setParameter (const char* id, float plainValue)   { talv::test::setParameter (processor, id, plainValue); }

        PellumAudioProcessor processor;
        juce::File settingsFolder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                        .getChildFile ("talv-editor-settings-" + juce::Uuid().toString()) };
        std::unique_ptr<Editor> editor;
    };

    /** True when the two images have the same size and identical pixels. */
    inline bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
            return false;

        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (da.getPixelColour (x, y).getARGB() != db.getPixelColour (x, y).getARGB())
                    return false;

        return true;
    }

    /** A copy of one area of a picture, as an ARGB image of its own. */
    inline juce::Image areaOf (const juce::Image& picture, juce::Rectangle<int> area)
    {
        juce::Image copy (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics g (copy);
        g.drawImageAt (picture.getClippedImage (area), 0, 0);
        return copy;
    }

    /** One of the editor's pictures, decoded from its file in the source tree. */
    inline juce::Image picture (const char* fileName)
    {
        const auto file = juce::File (TALV_TEST_DATA_DIR).getSiblingFile ("resources")
                                                        .getChildFile ("images")
                                                        .getChildFile (fileName);
        auto image = juce::ImageFileFormat::loadFrom (file);
        if (! image.isValid())
            throw std::runtime_error (("cannot read " + file.getFullPathName()).toStdString());
        return image;
    }

    /** A mouse event on the component, at a position given in its own
        coordinates, for a press that started at downPosition.
    */
    inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position,
                                        juce::Point<float> downPosition,
                                        juce::ModifierKeys mods, int clicks)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation,
                                 juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY,
                                 &c, &c, now, downPosition, now, clicks, false);
    }

    /** Runs the message loop for a while, so posted messages get delivered. */
    inline void deliverMessages (int milliseconds = 50)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }
}
