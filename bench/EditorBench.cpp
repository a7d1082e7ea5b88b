#include <benchmark/benchmark.h>

#include "PluginEditor.h"
#include "PluginProcessor.h"

// Opening the editor as a host does: construction at the stored size and the
// first paint of the whole window. "cold" empties JUCE's image cache before
// each opening, so every picture is decoded again (the first opening in a
// session); "warm" reopens while the decoded pictures are still cached.
// Run on a display (the editor needs one): xvfb-run -a talv_bench --benchmark_filter=editor
namespace
{
    void editorOpening (benchmark::State& state, bool coldCache)
    {
        juce::ScopedJuceInitialiser_GUI juce;

        const auto settingsFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                        .getChildFile ("talv-editor-bench-" + juce::Uuid().toString());
        auto options = quellwyn::license::EditorSettings::fileOptions();
        options.folderName = settingsFolder.getFullPathName();

        auto processor = std::make_unique<PellumAudioProcessor>();

        const auto open = [&]
        {
            auto editor = std::make_unique<quellwyn::license::PellumAudioProcessorEditor> (*processor, options);
            auto window = editor->createComponentSnapshot (editor->getLocalBounds());
            benchmark::DoNotOptimize (window.getPixelData());
            return editor;
        };

        const auto close = [&] (std::unique_ptr<quellwyn::license::PellumAudioProcessorEditor> editor)
        {
            processor->editorBeingDeleted (editor.get());
        };

        if (! coldCache)
            close (open());

        for (auto _ : state)
        {
            if (coldCache)
            {
                state.PauseTiming();
                juce::ImageCache::releaseUnusedImages();
                state.ResumeTiming();
            }

            auto editor = open();

            state.PauseTiming();
            close (std::move (editor));
            state.ResumeTiming();
        }

        processor.reset();
        settingsFolder.deleteRecursively();
    }

    // One step of dragging the corner grip: a new width, so every reduced
    // copy is made anew (the full-size pictures still cached), and a paint.
    void editorResizeStep (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juce;

        const auto settingsFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                        .getChildFile ("talv-editor-bench-" + juce::Uuid().toString());
        auto options = quellwyn::license::EditorSettings::fileOptions();
        options.folderName = settingsFolder.getFullPathName();

        auto processor = std::make_unique<PellumAudioProcessor>();
        auto editor = std::make_unique<quellwyn::license::PellumAudioProcessorEditor> (*processor, options);
        auto width = editor->getWidth();

        for (auto _ : state)
        {
            width = width >= 800 ? 594 : width + 1;
            editor->setSize (width, width * 2050 / 1698);
            auto window = editor->createComponentSnapshot (editor->getLocalBounds());
            benchmark::DoNotOptimize (window.getPixelData());
        }

        processor->editorBeingDeleted (editor.get());
        editor.reset();
        processor.reset();
        settingsFolder.deleteRecursively();
    }
}

BENCHMARK_CAPTURE (editorOpening, cold, true)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK_CAPTURE (editorOpening, warm, false)->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (editorResizeStep)->Unit (benchmark::kMillisecond)->Iterations (20);
