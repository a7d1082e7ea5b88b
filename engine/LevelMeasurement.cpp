/*
 * Measures each output block for the editor's meters: one RMS reading per block from the buffer's
 * RMS, and a peak follower run over every sample. prepareLevelDetectors must have set both up for
 * the rate first.
 */
#include "PluginProcessor.h"

// Peak and RMS levels of the output, for the editor's meters.

void PellumAudioProcessor::prepareLevelDetectors (double sampleRate, int maximumBlockSize)
{
    leftRmsDetector.initialize ((float) sampleRate, (float) maximumBlockSize);
    rightRmsDetector.initialize ((float) sampleRate, (float) maximumBlockSize);

    // The peak followers are built on the first preparation only; later preparations reuse them.
    if (leftPeakDetector == nullptr || rightPeakDetector == nullptr)
    {
        leftPeakDetector = std::make_unique<PeakLevelDetector> (0.1f);
        rightPeakDetector = std::make_unique<PeakLevelDetector> (0.1f);
    }

    leftPeakDetector->prepare ((float) sampleRate);
    rightPeakDetector->prepare ((float) sampleRate);
}

void PellumAudioProcessor::measureLevels (const juce::AudioBuffer<float>& buffer)
{
    // A mono output feeds channel 0 to both meters.
    const auto rightChannel = getTotalNumOutputChannels() < 2 ? 0 : 1;
    const auto numSamples = buffer.getNumSamples();

    leftLevel.rms = leftRmsDetector.processBlockRms (buffer.getRMSLevel (0, 0, numSamples));
    rightLevel.rms = rightRmsDetector.processBlockRms (buffer.getRMSLevel (rightChannel, 0, numSamples));

    const auto* left = buffer.getReadPointer (0);
    const auto* right = buffer.getReadPointer (rightChannel);

    for (int i = 0; i < numSamples; ++i)
    {
        // Each sample overwrites the reading, so after the block it holds the follower's value
        // after the last sample.
        leftLevel.peak = leftPeakDetector->processSample (left[i]);
        rightLevel.peak = rightPeakDetector->processSample (right[i]);
    }
}
