#include <benchmark/benchmark.h>

#include "PluginEditor.h"
#include "PluginProcessor.h"

// The editor's window as a host opens and resizes it. Run on a display (the
// editor needs one): xvfb-run -a talv_bench --benchmark_filter=editor
namespace
{
    using Editor = quellwyn::license::PellumAudioProcessorEditor;

    /** A processor, and editors opened on it with their settings in a folder
        of their own (the window opens at the default size, 594 x 717).
    */
    struct EditorHost
    {
        EditorHost()
        {
            options.folderName = settingsFolder.getFullPathName();
        }

        ~EditorHost()
        {
            processor.reset();
            settingsFolder.deleteRecursively();
        }

        /** Opens an editor and paints the whole window once, as it first shows. */
        std::unique_ptr<Editor> open()
        {
            auto editor = std::make_unique<Editor> (*processor, options);
            paint (*editor);
            return editor;
        }

        void close (std::unique_ptr<Editor> editor)
        {
            processor->editorBeingDeleted (editor.get());
        }

        static void paint (Editor& editor)
        {
            auto window = editor.createComponentSnapshot (editor.getLocalBounds());
            benchmark::DoNotOptimize (window.getPixelData());
        }

        juce::ScopedJuceInitialiser_GUI juce;
        juce::File settingsFolder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                        .getChildFile ("talv-editor-bench-" + juce::Uuid().toString()) };
        juce::PropertiesFile::Options options { quellwyn::license::EditorSettings::fileOptions() };
        std::unique_ptr<PellumAudioProcessor> processor { std::make_unique<PellumAudioProcessor>() };
    };

    // Construction and the first paint. "cold" empties JUCE's image cache
    // before each opening, so every picture is decoded again (the first
    // opening in a session); "warm" reopens while the pictures are cached.
    void editorOpening (benchmark::State& state, bool coldCache)
    {
        EditorHost host;

        if (! coldCache)
            host.close (host.open());

        for (auto _ : state)
        {
            if (coldCache)
            {
                state.PauseTiming();
                juce::ImageCache::releaseUnusedImages();
                state.ResumeTiming();
            }

            auto editor = host.open();

            state.PauseTiming();
            host.close (std::move (editor));
            state.ResumeTiming();
        }
    }

    // One step of dragging the corner grip: a new width, so every reduced
    // copy is made anew (the full-size pictures still cached), and a paint.
    void editorResizeStep (benchmark::State& state)
    {
        EditorHost host;
        auto editor = host.open();
        auto width = editor->getWidth();

        for (auto _ : state)
        {
            width = width >= 800 ? 594 : width + 1;
            editor->setSize (width, width * 2050 / 1698);
            EditorHost::paint (*editor);
        }

        host.close (std::move (editor));
    }
}

BENCHMARK_CAPTURE (editorOpening, cold, true)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK_CAPTURE (editorOpening, warm, false)->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (editorResizeStep)->Unit (benchmark::kMillisecond)->Iterations (20);
