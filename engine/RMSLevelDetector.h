#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

/**
    A sliding-window RMS over about 0.3 s of whole blocks, for a level meter.

    Each block contributes its mean square once, whatever its length, so the
    window is counted in blocks of the maximum size given to initialize().
    A window of 0 blocks (blocks longer than the window, or no block size at
    all) always reads 0.
*/
class RMSLevelDetector
{
public:
    /** Sizes the window for the rate and maximum block size and clears it. */
    void initialize (float sampleRate, float blockSize)
    {
        history.assign (windowLengthInBlocks (sampleRate, blockSize), 0.0f);
        writeIndex = 0;
    }

    /** Records one block's RMS and returns the RMS over the window. */
    float processBlockRms (float blockRms) noexcept
    {
        const auto length = history.size();

        if (length == 0)
            return 0.0f;

        history[writeIndex] = blockRms * blockRms;
        writeIndex = (writeIndex + 1) % length;

        auto sum = 0.0f;

        for (auto meanSquare : history)
            sum += meanSquare;

        return std::sqrt (sum / (float) length);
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
};
