/*
 * Checks that processing never touches the heap by bracketing code with AllocationCounter::start()
 * and stop(), where stop() returns how many allocations happened since start(). The first test
 * shows the counter sees both operator new and a JUCE buffer's storage; the second drives fresh
 * processors through rates, channel counts, parameter modes, short blocks and a model switch,
 * summing the count over every processBlock call. Both tests skip when the counter reports it is
 * unavailable.
 */
#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "support/ProcessorTestSupport.h"

using namespace talv::test;

TEST (RealTimeSafety, TheAllocationCounterSeesAllocations)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "allocations are not counted in sanitizer builds";

    // One through operator new, one through JUCE's heap blocks (malloc).
    AllocationCounter::start();
    // make_unique of a 100-int vector makes at least two allocations, the vector object and its
    // element storage, hence the check for 2 or more.
    auto numbers = std::make_unique<std::vector<int>> (100);
    const auto afterNew = AllocationCounter::stop();

    AllocationCounter::start();
    juce::AudioBuffer<float> buffer (2, 512);
    const auto afterBuffer = AllocationCounter::stop();

    EXPECT_GE (afterNew, 2);
    EXPECT_GE (afterBuffer, 1);
    // Both objects are read after their windows close: 100 elements plus 512 samples give 612.
    EXPECT_EQ (numbers->size() + (size_t) buffer.getNumSamples(), 612u);
}

// Many blocks in every mode, at the model bank's rates, mono and stereo,
// with drive-type and "Ultra Mode" changes and switch sequences on the way:
// processBlock never allocates.
TEST (RealTimeSafety, ProcessBlockNeverAllocates)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "allocations are not counted in sanitizer builds";

    for (auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (auto numChannels : { 1, 2 })
        {
            // A new processor for each rate and channel count, prepared for blocks of up to 512
            // samples.
            auto p = makeProcessor (numChannels);
            talv::test::prepare (*p, rate, 512);

            juce::AudioBuffer<float> buffer (numChannels, 512);
            // shortBlock refers to the first 100 samples of buffer's own channels without
            // allocating, so every third block (block 2, 5, 8, …) is 100 samples long.
            juce::AudioBuffer<float> shortBlock (buffer.getArrayOfWritePointers(), numChannels, 0, 100);
            juce::Random random (1);
            juce::MidiBuffer midi;

            struct Mode { float ultra, driveOn, driveType; };
            const Mode modes[] = {
                { 0.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 2.0f }, { 0.0f, 1.0f, 3.0f },
                { 0.0f, 0.0f, 3.0f }, { 1.0f, 0.0f, 1.0f }, { 1.0f, 1.0f, 1.0f },
            };

            long allocations = 0;

            for (const auto& mode : modes)
            {
                setParameter (*p, ParameterIDs::ultra, mode.ultra);
                setParameter (*p, ParameterIDs::driveOn, mode.driveOn);
                setParameter (*p, ParameterIDs::driveType, mode.driveType);
                // drymix is set to 50 in every mode, after the mode's own three switches.
                setParameter (*p, ParameterIDs::drymix, 50.0f);

                for (int block = 0; block < 20; ++block)
                {
                    for (int channel = 0; channel < numChannels; ++channel)
                        for (int i = 0; i < 512; ++i)
                            buffer.setSample (channel, i, random.nextFloat() - 0.5f);

                    // Set before block 15 of each mode, so the switch count of 12 is running
                    // through the last five blocks of all seven modes.
                    if (block == 15)
                        p->modelSwitchCountdown = 12;   // a switch from the editor

                    // Only the processBlock call sits inside the window; filling the buffer and
                    // setting parameters happen outside it and are not counted.
                    AllocationCounter::start();
                    p->processBlock (block % 3 == 2 ? shortBlock : buffer, midi);
                    allocations += AllocationCounter::stop();
                }
            }

            // The total covers 7 modes times 20 blocks, 140 calls per rate and channel count.
            EXPECT_EQ (allocations, 0) << rate << " Hz, " << numChannels << " channel(s)";
        }
    }
}
