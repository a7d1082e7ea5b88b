/*
 * Owns the detectors behind the two meters and writes their readings into the Level records given
 * at construction. prepare must come before process, and reset reuses the spec that prepare kept.
 */
#include "LevelMeters.h"

LevelMeters::LevelMeters (Level& left, Level& right) noexcept
    : leftLevel (left), rightLevel (right)
{
}

void LevelMeters::prepare (const juce::dsp::ProcessSpec& spec)
{
    preparedSpec = spec;
    mono = spec.numChannels < 2;

    leftRmsDetector.prepare (spec);
    rightRmsDetector.prepare (spec);
    leftPeakDetector.prepare (spec);
    rightPeakDetector.prepare (spec);
}

void LevelMeters::reset() noexcept
{
    // Clearing is done by preparing again with the kept spec.
    leftRmsDetector.prepare (preparedSpec);
    rightRmsDetector.prepare (preparedSpec);
    leftPeakDetector.prepare (preparedSpec);
    rightPeakDetector.prepare (preparedSpec);
}

void LevelMeters::process (const juce::AudioBuffer<float>& buffer) noexcept
{
    const auto rightChannel = mono ? 0 : 1;
    const auto numSamples = buffer.getNumSamples();

    // The readers only ever want the newest value of each reading, and no
    // other data travels with them: relaxed stores suffice, and cost no more
    // than plain ones.
    constexpr auto order = std::memory_order_relaxed;

    leftLevel.rms.store (leftRmsDetector.processBlockRms (buffer.getRMSLevel (0, 0, numSamples)), order);
    rightLevel.rms.store (rightRmsDetector.processBlockRms (buffer.getRMSLevel (rightChannel, 0, numSamples)), order);

    // Without samples the peak locals would still be 0, so the peak records are left unwritten
    // rather than dropped to 0.
    if (numSamples == 0)
        return;

    const auto* left = buffer.getReadPointer (0);
    const auto* right = buffer.getReadPointer (rightChannel);

    auto leftPeak = 0.0f, rightPeak = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        // The followers still see every sample, so their envelopes follow peaks inside the block
        // even though only the last value is published.
        leftPeak = leftPeakDetector.processSample (left[i]);
        rightPeak = rightPeakDetector.processSample (right[i]);
    }

    leftLevel.peak.store (leftPeak, order);
    rightLevel.peak.store (rightPeak, order);
}
