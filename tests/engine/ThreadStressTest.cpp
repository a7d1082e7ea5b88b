// Three threads on one processor, as in a host: an audio thread running
// processBlock without pause, an automation thread setting all parameters at
// random, and the message thread opening and closing the editor, moving its
// sliders, flipping its switches, stepping through presets and saving and
// restoring the state. Run under ThreadSanitizer it shows data races; in any
// build it shows crashes, deadlocks and non-finite output.

#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "PresetBox.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int maximumBlockSize = 512;
    constexpr auto runTime = std::chrono::seconds (3);

    /** Every component of the given type below the parent, at any depth. */
    template <typename ComponentType>
    std::vector<ComponentType*> findAll (juce::Component& parent)
    {
        std::vector<ComponentType*> found;

        std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                if (auto* wanted = dynamic_cast<ComponentType*> (child))
                    found.push_back (wanted);

                visit (*child);
            }
        };

        visit (parent);
        return found;
    }

    /** Runs body (keepRunning) on a thread of its own; stop(), or the
        destructor, asks the body to end and waits for it.
    */
    class StoppableThread
    {
    public:
        explicit StoppableThread (std::function<void (const std::atomic<bool>&)> body)
            : thread ([this, b = std::move (body)] { b (keepRunning); }) {}

        ~StoppableThread()  { stop(); }

        void stop()
        {
            keepRunning = false;

            if (thread.joinable())
                thread.join();
        }

    private:
        std::atomic<bool> keepRunning { true };
        std::thread thread;
    };

    /** Runs processBlock on its own thread with blocks of varying length
        (1 to the maximum) and a signal of noise and sine, and checks every
        output sample.
    */
    class AudioThread
    {
    public:
        explicit AudioThread (PellumAudioProcessor& p) : processor (p) {}

        void stop()     { thread.stop(); }

        std::atomic<int> blocks { 0 };
        std::atomic<int> nonFiniteBlocks { 0 };

    private:
        void run (const std::atomic<bool>& keepRunning)
        {
            juce::ScopedNoDenormals noDenormals;
            juce::Random random (1);
            juce::AudioBuffer<float> storage (2, maximumBlockSize);
            juce::MidiBuffer midi;
            double phase = 0.0;

            while (keepRunning)
            {
                const auto numSamples = random.nextInt (8) == 0 ? 1 + random.nextInt (maximumBlockSize)
                                                                : maximumBlockSize;
                juce::AudioBuffer<float> buffer (storage.getArrayOfWritePointers(), 2, numSamples);

                for (int s = 0; s < numSamples; ++s)
                {
                    const auto sine = (float) std::sin (phase);
                    phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / sampleRate;

                    for (int ch = 0; ch < 2; ++ch)
                        buffer.setSample (ch, s, 0.5f * sine + 0.25f * (random.nextFloat() * 2.0f - 1.0f));
                }

                processor.processBlock (buffer, midi);

                bool finite = true;

                for (int ch = 0; ch < 2; ++ch)
                    for (int s = 0; s < numSamples; ++s)
                        finite = finite && std::isfinite (buffer.getSample (ch, s));

                if (! finite)
                    ++nonFiniteBlocks;

                ++blocks;
            }
        }

        PellumAudioProcessor& processor;
        StoppableThread thread { [this] (const std::atomic<bool>& keepRunning) { run (keepRunning); } };  // last: starts running
    };

    /** Sets a random parameter to a random value without pause, as host
        automation does, from a thread that is neither the audio nor the
        message thread.
    */
    class AutomationThread
    {
    public:
        explicit AutomationThread (PellumAudioProcessor& p) : processor (p) {}

        void stop()     { thread.stop(); }

        std::atomic<int> changes { 0 };

    private:
        void run (const std::atomic<bool>& keepRunning)
        {
            juce::Random random (2);
            const auto& parameters = processor.getParameters();

            while (keepRunning)
            {
                auto* parameter = parameters[random.nextInt (parameters.size())];
                parameter->setValueNotifyingHost (random.nextFloat());
                ++changes;

                if (random.nextInt (16) == 0)
                    std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        }

        PellumAudioProcessor& processor;
        StoppableThread thread { [this] (const std::atomic<bool>& keepRunning) { run (keepRunning); } };  // last: starts running
    };

    /** Message-thread work on an open editor: sliders moved through their
        attachments, switches flipped, presets stepped through the preset box,
        a snapshot painted.
    */
    struct EditorWork
    {
        int sliderMoves = 0, switchFlips = 0, presetSteps = 0;
    };

    void workTheEditor (juce::AudioProcessorEditor& editor, juce::Random& random, EditorWork& work)
    {
        for (auto* box : findAll<PresetBox> (editor))
            box->loadDialog = [] (const PresetBox::LoadDialogOptions&) { return std::optional<juce::File>(); };

        for (int step = 0; step < 5; ++step)
        {
            for (auto* slider : findAll<juce::Slider> (editor))
                if (random.nextInt (3) == 0)
                {
                    slider->setValue (slider->proportionOfLengthToValue (random.nextDouble()), juce::sendNotificationSync);
                    ++work.sliderMoves;
                }

            for (auto* button : findAll<juce::Button> (editor))
                if (button->getClickingTogglesState() && random.nextInt (4) == 0)
                {
                    button->setToggleState (! button->getToggleState(), juce::sendNotificationSync);
                    ++work.switchFlips;
                }

            for (auto* box : findAll<PresetBox> (editor))
            {
                switch (random.nextInt (4))
                {
                    case 0:  box->nextPreset(); break;
                    case 1:  box->previousPreset(); break;
                    case 2:  box->savePreset(); break;      // through the save dialog below: no window opens
                    default: box->refreshMenu(); break;
                }

                ++work.presetSteps;
            }

            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        // Paints every control with the values the threads left behind.
        juce::ignoreUnused (editor.createComponentSnapshot (editor.getLocalBounds()));
    }
}

TEST (ThreadStress, AudioAutomationAndMessageThreadsRunTogether)
{
    auto processorOwner = std::make_unique<PellumAudioProcessor>();
    auto& processor = *processorOwner;
    processor.setPlayConfigDetails (2, 2, sampleRate, maximumBlockSize);
    processor.prepareToPlay (sampleRate, maximumBlockSize);

    // Saving a preset asks where to: here, one file of the test's preset folder.
    const auto saveTarget = processor.presetManager->presetFolder.getChildFile ("Stress" + processor.presetManager->presetExtension);
    processor.presetManager->saveDialog = [saveTarget] (const ProcessorPresetManager::SaveDialogOptions&)
    {
        return std::optional<juce::File> (saveTarget);
    };

    juce::MemoryBlock firstState;
    processor.getStateInformation (firstState);

    juce::Random random (3);
    int editorsOpened = 0, stateRestores = 0;
    EditorWork work;

    {
        AudioThread audio (processor);
        AutomationThread automation (processor);

        const auto end = std::chrono::steady_clock::now() + runTime;

        while (std::chrono::steady_clock::now() < end)
        {
            // Open the editor as a host does, work it, close it.
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
            ASSERT_NE (editor.get(), nullptr);
            ++editorsOpened;

            workTheEditor (*editor, random, work);

            processor.editorBeingDeleted (editor.get());
            editor.reset();

            // Save and restore the state with no editor open, and with one.
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            processor.setStateInformation (firstState.getData(), (int) firstState.getSize());
            processor.setStateInformation (state.getData(), (int) state.getSize());
            ++stateRestores;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        audio.stop();
        automation.stop();

        EXPECT_EQ (audio.nonFiniteBlocks.load(), 0) << "of " << audio.blocks.load() << " blocks";
        EXPECT_GT (audio.blocks.load(), 0);
        EXPECT_GT (automation.changes.load(), 0);

        std::cout << "Blocks: " << audio.blocks.load() << ", automation changes: " << automation.changes.load() << std::endl;
    }

    EXPECT_GT (editorsOpened, 0);
    EXPECT_GT (stateRestores, 0);

    std::cout << "Editors opened: " << editorsOpened << ", slider moves: " << work.sliderMoves
              << ", switch flips: " << work.switchFlips << ", preset steps: " << work.presetSteps
              << ", state restores: " << stateRestores << std::endl;

    // The last async updates reach a processor that is still there.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    processor.releaseResources();
}
