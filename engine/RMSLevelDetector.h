#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

/**
    A sliding-window RMS over about 0.3 s of whole blocks, for a level meter.

    Each block contributes its mean square once, whatever its length, so the
    window is counted in blocks of the spec's maximum block size.
    A window of 0 blocks (blocks longer than the window, or no block size at
    all) always reads 0.

    The window's sum is kept running in double precision, so a block costs
    the same whatever the window's length: with one-sample blocks at high
    rates the window holds tens of thousands of entries. Each time as many
    blocks as the window holds have passed, the sum is replaced by one built
    from those very blocks by additions alone, so the rounding of the
    subtractions never builds up, also across hours of metering.
*/
class RMSLevelDetector
{
public:
    /** Sizes the window for the spec's rate and maximum block size and clears it. */
    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        history.assign (windowLengthInBlocks ((float) spec.sampleRate, (float) spec.maximumBlockSize), 0.0f);
        writeIndex = 0;
        windowSum = 0.0;
        freshSum = 0.0;
        freshCount = 0;
    }

    /** Records one block's RMS and returns the RMS over the window. */
    float processBlockRms (float blockRms) noexcept
    {
        const auto length = history.size();

        if (length == 0)
            return 0.0f;

        // A block beyond the float range (or not a number) counts as the
        // largest float, which keeps the sums finite.
        const auto squared = blockRms * blockRms;
        const auto meanSquare = squared <= std::numeric_limits<float>::max() ? squared : std::numeric_limits<float>::max();

        windowSum += (double) meanSquare - (double) history[writeIndex];
        history[writeIndex] = meanSquare;

        if (++writeIndex == length)
            writeIndex = 0;

        freshSum += (double) meanSquare;

        if (++freshCount == length)
        {
            windowSum = freshSum;
            freshSum = 0.0;
            freshCount = 0;
        }

        return (float) std::sqrt (std::max (0.0, windowSum) / (double) length);
    }

    size_t getWindowLength() const noexcept { return history.size(); }

    /** The number of whole blocks of blockSize samples in 0.3 s. */
    static size_t windowLengthInBlocks (float sampleRate, float blockSize) noexcept
    {
        // Without a block size (or without a rate) there is no whole block to
        // count; the division would run off to infinity.
        if (! (blockSize > 0.0f) || ! (sampleRate > 0.0f))
            return 0;

        const auto blocks = (sampleRate * 300.0f) / (blockSize * 1000.0f);
        return (size_t) std::trunc (blocks);
    }

private:
    size_t writeIndex = 0;
    std::vector<float> history;

    double windowSum = 0.0;     // the sum of history, kept running
    double freshSum = 0.0;      // the sum of the entries written since the last renewal
    size_t freshCount = 0;      // how many those are
};
