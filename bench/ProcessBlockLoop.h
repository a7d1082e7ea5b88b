#pragma once

#include <benchmark/benchmark.h>

#include "PluginProcessor.h"

/** Times the whole processBlock of a prepared processor on copies of one
    source block: a second of audio first, past the start-up switch sequence
    and the gain ramps, then one block per benchmark iteration.
*/
inline void timeProcessBlock (benchmark::State& state, PellumAudioProcessor& processor,
                              const juce::AudioBuffer<float>& source, double sampleRate)
{
    juce::AudioBuffer<float> buffer (source.getNumChannels(), source.getNumSamples());
    juce::MidiBuffer midi;

    for (int i = 0; i < (int) sampleRate / source.getNumSamples(); ++i)
    {
        buffer.makeCopyOf (source, true);
        processor.processBlock (buffer, midi);
    }

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}
