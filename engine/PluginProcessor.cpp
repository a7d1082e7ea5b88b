#include "PluginProcessor.h"
#include "PluginEditor.h"

PellumAudioProcessor::PellumAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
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

juce::AudioProcessorEditor* PellumAudioProcessor::createEditor()
{
    return new quellwyn::license::PellumAudioProcessorEditor (*this);
}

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
void PellumAudioProcessor::prepareToPlay (double, int)
{
    isPrepared = true;
}

void PellumAudioProcessor::releaseResources()
{
    isPrepared = false;
}

void PellumAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    if (! isPrepared)
        return;
}

//==============================================================================
// The plug-in wrappers create one processor per instance through this.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PellumAudioProcessor();
}
