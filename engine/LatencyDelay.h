#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/**
    A delay of a whole number of samples on every channel of a block, in place.

    The processor reports the oversamplers' latency to the host in every mode,
    so that the host's delay compensation never changes when "Ultra Mode" or
    the drive is switched. Whenever the oversamplers are not in the road this
    delay stands in for them, so that the output arrives as late as the host
    expects. While the oversamplers do the delaying, write() keeps feeding the
    line without changing the block, so that its history is the signal's own
    when the road switches back.
*/
class LatencyDelay
{
public:
    /** Sizes the line for the channel count and the delay, and clears it. */
    void prepare (int numChannels, int delayInSamples)
    {
        delay = juce::jmax (0, delayInSamples);
        channels = juce::jmax (0, numChannels);
        line.assign ((size_t) (delay * channels), 0.0f);
        position = 0;
    }

    /** Clears the line: the next delay samples of output are silent. */
    void reset() noexcept
    {
        std::fill (line.begin(), line.end(), 0.0f);
        position = 0;
    }

    /** Delays every prepared channel of the block; further channels are left alone. */
    void process (juce::AudioBuffer<float>& buffer) noexcept         { run (buffer, &buffer); }

    /** Feeds the block into the line and leaves the block as it is. */
    void write (const juce::AudioBuffer<float>& buffer) noexcept     { run (buffer, nullptr); }

    int getDelayInSamples() const noexcept { return delay; }

private:
    // Writes the input into the line and, with an output, the line's oldest
    // samples into the output; input and output may be the same buffer.
    void run (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>* output) noexcept
    {
        const auto numSamples = input.getNumSamples();

        if (delay == 0 || numSamples == 0)
            return;

        const auto numChannels = juce::jmin (channels, input.getNumChannels());

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto* in = input.getReadPointer (channel);
            auto* out = output != nullptr ? output->getWritePointer (channel) : nullptr;
            auto* history = line.data() + (size_t) (channel * delay);
            auto index = position;

            for (int i = 0; i < numSamples; ++i)
            {
                const auto delayed = history[index];
                history[index] = in[i];

                if (out != nullptr)
                    out[i] = delayed;

                if (++index == delay)
                    index = 0;
            }
        }

        position = (int) (((juce::int64) position + numSamples) % delay);
    }

    std::vector<float> line;
    int delay = 0, channels = 0, position = 0;
};
