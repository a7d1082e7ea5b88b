#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

#include "FixedButterworthFilter.h"
#include "LatencyDelay.h"
#include "ModelBank.h"
#include "ParameterIDs.h"
#include "OnePoleTPTFilter.h"
#include "PeakLevelDetector.h"
#include "RMSLevelDetector.h"
#include "StateVariableFilter.h"
#include "ProcessorPresetManager.h"

/** TALV's audio engine: a channel equaliser with a neural drive stage.

    The processor owns the parameter tree, the drive models, the filters, gain
    stages and oversamplers of the signal chain, the level records that the
    editor's meters read, and the preset manager.
*/
class PellumAudioProcessor : public juce::AudioProcessor,
                             public juce::ValueTree::Listener
{
public:
    /** Output level of one channel, written by the audio thread, read by a meter. */
    struct Level
    {
        std::atomic<float> peak { 0.0f };
        std::atomic<float> rms { 0.0f };
    };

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

    // Equaliser, first-order filters and level detection: the steps of
    // preparation, release and the block road that belong to them.
    void prepareFirstOrderFilters (double sampleRate, int numChannels);
    void prepareBandFilters (const juce::dsp::ProcessSpec& spec);
    void prepareLevelDetectors (double sampleRate, int maximumBlockSize);
    void resetEqualiserSmoothers (double sampleRate);
    void releaseEqualiser();
    void processEqualiser (juce::AudioBuffer<float>& buffer, const ParameterValues& values);
    void measureLevels (const juce::AudioBuffer<float>& buffer);

    // Model selection and the model-switch sequence.
    void makeModelPairCurrent (int slot);
    void setTargetModelPair (int slot);
    void selectModelsForPreparation (double sampleRate);
    void detectModelChange (bool ultraMode, int driveType);
    void runModelSwitchStep (juce::AudioBuffer<float>& buffer);
    void swapToTargetModels();

    // The drive stage: the current model pair over a block, channel 0 through
    // the left model and channel 1 through the right one.
    void runModels (juce::dsp::AudioBlock<float> block, float drive);

    // An LV2 host learns every parameter's value (after preparation and restore).
    void announceParameterValuesToLv2Host();

    //==============================================================================
    OnePoleTPTFilter lpFilter, hpFilter;

    ModelBank modelBank;

    bool modelConditioned = false;
    bool modelSelected = false;

    std::unique_ptr<PeakLevelDetector> leftPeakDetector, rightPeakDetector;
    RMSLevelDetector leftRmsDetector, rightRmsDetector;

    RT_LSTM* currentModelL = nullptr;
    RT_LSTM* currentModelR = nullptr;
    RT_LSTM* targetModelL = nullptr;
    RT_LSTM* targetModelR = nullptr;

    // Second-order Butterworth at 7 Hz and 20 kHz, in double precision so
    // that they stay stable at every rate.
    FixedButterworthFilter fixedHighPass { FixedButterworthFilter::Type::highPass };
    FixedButterworthFilter fixedLowPass { FixedButterworthFilter::Type::lowPass };

    juce::dsp::Gain<float> driveGain, inputGain, outputGain, dryGain, wetGain, makeupGain;

    using BandFilter = talv::dsp::StateVariableFilter;
    BandFilter lfFilter { BandFilter::Type::lowShelf }, hfFilter { BandFilter::Type::bell },
               lmFilter { BandFilter::Type::bell }, hmFilter { BandFilter::Type::bell };

    bool modelChangePending = true;
    bool lastUltraMode = false;
    int lastDriveType = 0;

    float lastHFGain = 0.0f, lastLFGain = 0.0f, lastHMGain = 0.0f, lastLMGain = 0.0f;

    int oversamplingOrder = 1;
    std::unique_ptr<juce::dsp::Oversampling<float>> wetOversampler, dryOversampler;

    // Delays the road by the reported latency whenever the oversamplers are
    // not in it: drive or "Ultra Mode" off, "Power Switch" off, host bypass.
    LatencyDelay latencyDelay;

    bool isPrepared = false;

    // The longest block the road processes at once: the maximum block size
    // given to prepareToPlay (at least 1). Longer blocks run in chunks.
    int preparedBlockSize = 0;

    juce::AudioBuffer<float> dryBuffer;

    using LinearRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    LinearRamp hfGainSmoother, lfGainSmoother, hfFreqSmoother, lfFreqSmoother, hfQSmoother, lfQSmoother,
               hmGainSmoother, lmGainSmoother, hmFreqSmoother, lmFreqSmoother, hmQSmoother, lmQSmoother;

    std::array<std::atomic<float>*, numParameterSlots> rawParameterValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PellumAudioProcessor)
};
