#include "PluginProcessor.h"

#include "MakeupLevel.h"

PellumAudioProcessor::PellumAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    modelBank.loadEmbeddedModels();

    apvts = std::make_unique<juce::AudioProcessorValueTreeState> (*this, nullptr, "TALV", generateLayout());

    // The preset folder in the user's documents; the manager creates it when
    // missing and writes the "Default" preset when that file is missing.
    const auto presetFolder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                  .getChildFile ("Orvenmark/Presets/TALV/");
    presetManager = std::make_unique<ProcessorPresetManager> (*this, apvts.get(), presetFolder, ".tmv");

    for (int slot = 0; slot < numParameterSlots; ++slot)
        rawParameterValues[(size_t) slot] = apvts->getRawParameterValue (parameterIdForSlot[slot]);
}

PellumAudioProcessor::~PellumAudioProcessor() = default;

//==============================================================================
const juce::String PellumAudioProcessor::getName() const    { return "TALV"; }
double PellumAudioProcessor::getTailLengthSeconds() const   { return 0.0; }
bool PellumAudioProcessor::acceptsMidi() const              { return false; }
bool PellumAudioProcessor::producesMidi() const             { return false; }
bool PellumAudioProcessor::isMidiEffect() const             { return false; }

int PellumAudioProcessor::getNumPrograms()                          { return 1; }
int PellumAudioProcessor::getCurrentProgram()                       { return 0; }
void PellumAudioProcessor::setCurrentProgram (int)                  {}
const juce::String PellumAudioProcessor::getProgramName (int)       { return {}; }
void PellumAudioProcessor::changeProgramName (int, const juce::String&) {}

bool PellumAudioProcessor::hasEditor() const { return true; }

bool PellumAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

// The processor never listens to a tree; the override exists for the base class only.
void PellumAudioProcessor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) {}

//==============================================================================
namespace
{
    constexpr double fixedHighPassCorner = 7.0;
    constexpr double gainRampSeconds = 0.5;

    constexpr double fixedLowPassCorner = 20000.0;

    // Decibels to gain for the trims and the make-up level; -100 dB and below is silence.
    float decibelsToGain (float decibels)
    {
        return juce::Decibels::decibelsToGain (decibels, -100.0f);
    }

    // A gain stage over a block. JUCE's blocks refuse to hand out samples of
    // an empty block, and a block of zero samples has nothing to ramp anyway.
    void applyGain (juce::dsp::Gain<float>& gain, juce::dsp::AudioBlock<float>& block)
    {
        if (block.getNumSamples() > 0)
            gain.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
}

void PellumAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    fixedHighPass.setCornerFrequency (sampleRate, fixedHighPassCorner);
    fixedLowPass.setCornerFrequency (sampleRate, FixedButterworthFilter::stableLowPassCorner (sampleRate, fixedLowPassCorner));

    // A host that promises blocks of 0 samples still gets room for one, so
    // that whatever it sends can be processed in chunks.
    preparedBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);

    const auto numChannels = getTotalNumOutputChannels();
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) preparedBlockSize, (juce::uint32) numChannels };

    fixedHighPass.prepare (spec);
    fixedLowPass.prepare (spec);

    // Selection comes first: it sets the order of the oversamplers that the
    // drive stage builds.
    selectModels (sampleRate,
                  rawParameterValues[ultraSlot]->load() != 0.0f,
                  ModelBank::driveTypeFrom (rawParameterValues[driveTypeSlot]->load()),
                  Selection::atOnce);

    driveStage.prepare (spec);
    equaliser.prepare (spec);

    // The meters count their window in blocks of the size the host promised,
    // none when it promised none.
    levelMeters.prepare ({ sampleRate, (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock), (juce::uint32) numChannels });

    for (auto* gain : { &inputGain, &driveGain, &outputGain, &dryGain, &wetGain, &makeupGain })
    {
        gain->prepare (spec);
        gain->setRampDurationSeconds (gainRampSeconds);
    }

    dryBuffer.setSize (numChannels, preparedBlockSize);

    // Reported whether or not "Ultra Mode" is on, so that the host's delay
    // compensation does not change when the switch does.
    setLatencySamples (driveStage.getLatencyInSamples());

    isPrepared = true;
    modelSwitch.prepare (spec);

    announceParameterValuesToLv2Host();
}

void PellumAudioProcessor::releaseResources()
{
    equaliser.reset();

    fixedHighPass.reset();
    fixedLowPass.reset();

    isPrepared = false;
}

//==============================================================================
void PellumAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! isPrepared)
        return;

    // Restored on every way out of the block, an exception included.
    juce::ScopedNoDenormals noDenormals;

    // Hosts do not always keep to the largest block they announced. A longer
    // block runs as consecutive chunks of the prepared size (the last one
    // shorter), exactly as if the host had sent them one after another: each
    // chunk reads the parameters, steps the switch sequence and the ramps and
    // measures the levels as a block of its own.
    const auto numSamples = buffer.getNumSamples();

    if (numSamples <= preparedBlockSize)
    {
        processChunk (buffer);
        return;
    }

    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                                        start, juce::jmin (preparedBlockSize, numSamples - start));
        processChunk (chunk);
    }
}

// While the host bypasses the plug-in, the input passes as it came, but as
// late as the latency the host compensates for.
void PellumAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    if (isPrepared)
        driveStage.alignInput (buffer, false);
}

void PellumAudioProcessor::processChunk (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    ParameterValues values;

    for (size_t slot = 0; slot < values.size(); ++slot)
        values[slot] = rawParameterValues[slot]->load();

    // Switched off, the block leaves as it came, only delayed by the latency
    // that the host compensates; nothing else moves.
    if (values[powerSlot] == 0.0f)
    {
        driveStage.alignInput (buffer, false);
        return;
    }

    const auto driveOn = values[driveOnSlot] != 0.0f;
    const auto ultraMode = values[ultraSlot] != 0.0f;
    const auto drive = values[driveSlot];
    const auto driveType = ModelBank::driveTypeFrom (values[driveTypeSlot]);
    const auto makeup = MakeupLevel::constantsForDriveType[(size_t) driveType];

    if (modelSwitch.detectModelChange (ultraMode, driveType))
        selectModels (getSampleRate(), ultraMode, driveType, Selection::throughSwitchSequence);

    // Without the oversamplers in the road, the drive stage holds the block
    // back by the latency they would have added.
    driveStage.alignInput (buffer, driveOn && ultraMode);

    dryBuffer.makeCopyOf (buffer, true);

    driveGain.setGainLinear (driveOn ? drive : 1.0f);
    inputGain.setGainLinear (decibelsToGain (values[intrimSlot]));

    juce::dsp::AudioBlock<float> mainBlock (buffer);
    juce::dsp::AudioBlock<float> dryBlock (dryBuffer);

    applyGain (inputGain, mainBlock);
    applyGain (driveGain, mainBlock);

    if (driveOn)
        driveStage.process (buffer, dryBuffer, drive, ultraMode);

    fixedHighPass.process (buffer, numSamples);
    fixedLowPass.process (buffer, numSamples);

    equaliser.setParameters (values);
    equaliser.process (buffer);

    runModelSwitchStep (buffer);

    const auto mix = values[drymixSlot] / 100.0f;
    const auto makeupLevel = MakeupLevel::decibels (makeup.range, driveOn ? makeup.offset : 0.0f, drive);

    dryGain.setGainLinear (1.0f - mix);
    makeupGain.setGainLinear (decibelsToGain (makeupLevel));
    wetGain.setGainLinear (mix);
    outputGain.setGainLinear (decibelsToGain (values[outtrimSlot]));

    applyGain (wetGain, mainBlock);

    if (driveOn)
        applyGain (makeupGain, mainBlock);

    applyGain (dryGain, dryBlock);

    const auto numDrySamples = juce::jmin (numSamples, dryBuffer.getNumSamples());

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        juce::FloatVectorOperations::add (buffer.getWritePointer (channel), dryBuffer.getReadPointer (channel), numDrySamples);

    applyGain (outputGain, mainBlock);

    levelMeters.process (buffer);
}

//==============================================================================
// Which model pair runs: by drive type, "Ultra Mode" and the sample rate's
// group; in "Ultra Mode" the group-4 models run at every rate, behind the
// oversampler. A rate of a group also sets the oversampling order that the
// next preparation builds. At a rate outside the groups with "Ultra Mode"
// off nothing is selected.
void PellumAudioProcessor::selectModels (double sampleRate, bool ultraMode, int driveType, Selection selection)
{
    const auto rateGroup = ModelBank::rateGroupFor (sampleRate);

    if (rateGroup >= 0)
        driveStage.setOversamplingOrder (ModelBank::oversamplingOrderFor (rateGroup));

    if (! ultraMode && rateGroup < 0)
        return;

    const auto slot = ModelBank::slotFor (ultraMode ? ModelBank::ultraRateGroup : rateGroup, driveType);
    auto& left = modelBank.leftModel (slot);
    auto& right = modelBank.rightModel (slot);

    modelSwitch.setTargetModelPair (left, right);

    if (selection == Selection::atOnce)
    {
        driveStage.makeModelPairCurrent (left, right);
    }
    else
    {
        driveStage.setModelSelected();
        modelSwitch.start();
    }
}

void PellumAudioProcessor::runModelSwitchStep (juce::AudioBuffer<float>& buffer)
{
    if (modelSwitch.process (buffer))
        swapToTargetModels();
}

// The 7 Hz high-pass starts afresh with the new pair, so that the step
// between the two models' outputs does not ring through it.
void PellumAudioProcessor::swapToTargetModels()
{
    driveStage.swapToModelPair (modelSwitch.getTargetModelL(), modelSwitch.getTargetModelR());
    fixedHighPass.reset();
}
