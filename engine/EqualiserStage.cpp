#include "PluginProcessor.h"

// The equaliser bands and the first-order low-pass and high-pass of the road.

void PellumAudioProcessor::prepareFirstOrderFilters (double, int) {}
void PellumAudioProcessor::prepareBandFilters (const juce::dsp::ProcessSpec&) {}
void PellumAudioProcessor::resetEqualiserSmoothers (double) {}
void PellumAudioProcessor::releaseEqualiser() {}
void PellumAudioProcessor::processEqualiser (juce::AudioBuffer<float>&, const ParameterValues&) {}
