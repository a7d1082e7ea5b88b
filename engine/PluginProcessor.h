#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

#include "DriveStage.h"
#include "Equaliser.h"
#include "FixedButterworthFilter.h"
#include "LevelMeters.h"
#include "ModelBank.h"
#include "ModelSwitch.h"
#include "ParameterIDs.h"
#include "ProcessorPresetManager.h"

/** TALV's audio engine: a channel equaliser with a neural drive stage.

    The processor owns the parameter tree, the drive models, the preset
    manager and the stages of the road: the gains, the drive stage, the fixed
    filters, the equaliser, the model-switch sequence and the level meters,
    which publish into the level records that the editor's meters read.
*/
class PellumAudioProcessor : public juce::AudioProcessor,
                             public juce::ValueTree::Listener
{
public:
    /** Output level of one channel, written by the audio thread, read by a meter. */
    using Level = LevelMeters::Level;

    PellumAudioProcessor();
    ~PellumAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    // Defined in the plug-in's entry file (plugin/PluginEntry.cpp): the engine
    // never includes the editor.
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    //==============================================================================
    // Reached by the editor.
    Level leftLevel, rightLevel;

    std::atomic<int> modelSwitchCountdown { 0 };

    std::unique_ptr<juce::AudioProcessorValueTreeState> apvts;
    std::unique_ptr<ProcessorPresetManager> presetManager;

private:
    friend struct PellumAudioProcessorTestAccess;

    static juce::AudioProcessorValueTreeState::ParameterLayout generateLayout();

    // The road of one block no longer than the prepared maximum.
    void processChunk (juce::AudioBuffer<float>& buffer);

    // Model selection: the pair for the drive type, "Ultra Mode" and the
    // sample rate, made current at once on preparation, or made the target
    // of a switch sequence when a powered block sees a change.
    enum class Selection { atOnce, throughSwitchSequence };
    void selectModels (double sampleRate, bool ultraMode, int driveType, Selection selection);

    // One step of the model-switch sequence, and the swap at its step 8.
    void runModelSwitchStep (juce::AudioBuffer<float>& buffer);
    void swapToTargetModels();

    // An LV2 host learns every parameter's value (after preparation and restore).
    void announceParameterValuesToLv2Host();

    //==============================================================================
    ModelBank modelBank;

    // Second-order Butterworth at 7 Hz and 20 kHz, in double precision so
    // that they stay stable at every rate.
    FixedButterworthFilter fixedHighPass { FixedButterworthFilter::Type::highPass };
    FixedButterworthFilter fixedLowPass { FixedButterworthFilter::Type::lowPass };

    juce::dsp::Gain<float> driveGain, inputGain, outputGain, dryGain, wetGain, makeupGain;

    DriveStage driveStage;
    Equaliser equaliser;
    ModelSwitch modelSwitch { modelSwitchCountdown };
    LevelMeters levelMeters { leftLevel, rightLevel };

    bool isPrepared = false;

    // The longest block the road processes at once: the maximum block size
    // given to prepareToPlay (at least 1). Longer blocks run in chunks.
    int preparedBlockSize = 0;

    juce::AudioBuffer<float> dryBuffer;

    std::array<std::atomic<float>*, numParameterSlots> rawParameterValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PellumAudioProcessor)
};
