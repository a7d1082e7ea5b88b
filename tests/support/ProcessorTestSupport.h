#pragma once

#include "AudioBuffers.h"
#include "HostParameters.h"
#include "ProcessorTestAccess.h"

#include <cmath>
#include <memory>

// Helpers for driving a whole processor through its signal path in tests.
namespace talv::test
{
    using Access = PellumAudioProcessorTestAccess;

    /** A processor with a mono or stereo layout. It is built on the heap:
        its model bank alone takes several megabytes.
    */
    inline std::unique_ptr<PellumAudioProcessor> makeProcessor (int numChannels = 2)
    {
        auto processor = std::make_unique<PellumAudioProcessor>();

        if (numChannels == 1)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::mono());
            processor->setBusesLayout (layout);
        }

        return processor;
    }

    /** Prepares the processor as a host wrapper does: the rate and block size
        are set on the processor first, then prepareToPlay is called.
    */
    inline void prepare (PellumAudioProcessor& p, double sampleRate, int blockSize)
    {
        p.setRateAndBufferSizeDetails (sampleRate, blockSize);
        p.prepareToPlay (sampleRate, blockSize);
    }

    /** Turns every equaliser band off, so that the processed share passes
        only the gains, the drive stage and the fixed filters.
    */
    inline void switchEqualiserOff (PellumAudioProcessor& p)
    {
        for (auto* id : { ParameterIDs::hfOn, ParameterIDs::lfOn, ParameterIDs::hmOn, ParameterIDs::lmOn, ParameterIDs::lphpOn })
            setParameter (p, id, 0.0f);
    }

    /** Processes one block in place. */
    inline void process (PellumAudioProcessor& p, juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
    }

    /** Processes a signal through the processor in blocks of blockSize samples. */
    inline void processInBlocks (PellumAudioProcessor& p, juce::AudioBuffer<float>& signal, int blockSize)
    {
        juce::MidiBuffer midi;

        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
        {
            const auto length = juce::jmin (blockSize, signal.getNumSamples() - start);
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
            p.processBlock (block, midi);
        }
    }

    /** Runs silent blocks until every gain ramp has arrived and the
        model-switch sequence is over.
    */
    inline void settle (PellumAudioProcessor& p, int blockSize)
    {
        juce::AudioBuffer<float> silence (p.getTotalNumOutputChannels(), juce::jmax (1, blockSize));
        const auto numBlocks = juce::jmax (16, (int) std::ceil (0.6 * p.getSampleRate() / blockSize));

        for (int i = 0; i < numBlocks; ++i)
        {
            silence.clear();
            process (p, silence);
        }
    }
}
