/*
 * Gives the tests static accessors to PellumAudioProcessor's private state. They cover the model
 * bank, the drive stage's current model pair and flags, the model switch's target pair, the
 * oversamplers, the dry buffer, the fixed filters and the makeup gain. Setters place a model pair
 * directly as current or as target, and one call runs a single step of the model-switch sequence
 * on a buffer.
 */
#pragma once

#include "PluginProcessor.h"

/** Reaches the processor's private members for the tests. */
struct PellumAudioProcessorTestAccess
{
    using Processor = PellumAudioProcessor;

    // Model bank and selection.
    static RT_LSTM& slot (Processor& p, int index)                { return p.modelBank[index]; }
    // The current pair is the one the drive stage runs, while the target pair is what the model
    // switch holds.
    static RT_LSTM* currentLeft (const Processor& p)              { return p.driveStage.getCurrentModelL(); }
    static RT_LSTM* currentRight (const Processor& p)             { return p.driveStage.getCurrentModelR(); }
    static RT_LSTM* targetLeft (const Processor& p)               { return p.modelSwitch.getTargetModelL(); }
    static RT_LSTM* targetRight (const Processor& p)              { return p.modelSwitch.getTargetModelR(); }
    static bool modelSelected (const Processor& p)                { return p.driveStage.isModelSelected(); }
    static bool modelConditioned (const Processor& p)             { return p.driveStage.isModelConditioned(); }
    static bool modelChangePending (const Processor& p)           { return p.modelSwitch.isModelChangePending(); }
    static int oversamplingOrder (const Processor& p)             { return p.driveStage.getOversamplingOrder(); }

    // Both pointers are dereferenced, so they must be non-null, for example the addresses of
    // slot() entries.
    static void setCurrentPair (Processor& p, RT_LSTM* left, RT_LSTM* right)  { p.driveStage.makeModelPairCurrent (*left, *right); }
    static void setTargetPair (Processor& p, RT_LSTM* left, RT_LSTM* right)   { p.modelSwitch.setTargetModelPair (*left, *right); }

    // Preparation and the road.
    static bool isPrepared (const Processor& p)                                { return p.isPrepared; }
    static juce::dsp::Oversampling<float>* wetOversampler (const Processor& p) { return p.driveStage.getWetOversampler(); }
    static juce::dsp::Oversampling<float>* dryOversampler (const Processor& p) { return p.driveStage.getDryOversampler(); }
    static const juce::AudioBuffer<float>& dryBuffer (const Processor& p)      { return p.dryBuffer; }
    static FixedButterworthFilter& fixedHighPass (Processor& p)                { return p.fixedHighPass; }
    static FixedButterworthFilter& fixedLowPass (Processor& p)                 { return p.fixedLowPass; }
    static juce::dsp::Gain<float>& makeupGain (Processor& p)                   { return p.makeupGain; }

    // Model-switch sequence.
    static void runModelSwitchStep (Processor& p, juce::AudioBuffer<float>& buffer) { p.runModelSwitchStep (buffer); }
};
