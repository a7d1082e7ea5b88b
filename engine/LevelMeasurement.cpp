#include "PluginProcessor.h"

// Peak and RMS levels of the output, for the editor's meters.

void PellumAudioProcessor::prepareLevelDetectors (double, int) {}
void PellumAudioProcessor::measureLevels (const juce::AudioBuffer<float>&) {}
