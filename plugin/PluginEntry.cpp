// Where the engine and the editor meet: the plug-in wrappers create one
// processor per instance through createPluginFilter, and the processor opens
// its window through createEditor. Nothing in the engine includes the editor.

#include "PluginEditor.h"
#include "PluginProcessor.h"

juce::AudioProcessorEditor* PellumAudioProcessor::createEditor()
{
    return new quellwyn::license::PellumAudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PellumAudioProcessor();
}
