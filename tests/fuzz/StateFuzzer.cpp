// Feeds arbitrary bytes to setStateInformation(), as a host restoring a
// damaged session or a user loading a damaged preset file would. The restore
// must not crash, hang or read out of bounds, and must leave the processor in
// a valid state: every parameter finite and inside its range, a state that
// saves and reads back, and finite output from the next blocks.

#include "FuzzSupport.h"
#include "PluginProcessor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace
{
    constexpr int blockSize = 64;

    struct Instance
    {
        Instance()
        {
            processor.setPlayConfigDetails (2, 2, 48000.0, blockSize);
            processor.prepareToPlay (48000.0, blockSize);
        }

        PellumAudioProcessor processor;
        juce::AudioBuffer<float> buffer { 2, blockSize };
        juce::MidiBuffer midi;
    };

    Instance* instance = nullptr;      // kept until the process exits

    void checkParameters (PellumAudioProcessor& processor)
    {
        for (auto* param : processor.getParameters())
        {
            auto* ranged = static_cast<juce::RangedAudioParameter*> (param);
            const auto normalised = param->getValue();

            if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
                talv::fuzz::fail ("a parameter's normalised value is outside 0..1:", ranged->getParameterID());

            const auto raw = processor.apvts->getRawParameterValue (ranged->getParameterID())->load();
            const auto& range = ranged->getNormalisableRange();

            if (! std::isfinite (raw) || raw < range.start || raw > range.end)
                talv::fuzz::fail ("a parameter's plain value is outside its range:", ranged->getParameterID());
        }
    }

    void checkStateReadsBack (PellumAudioProcessor& processor)
    {
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);

        const auto tree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());

        if (! tree.isValid() || tree.getNumChildren() < processor.getParameters().size())
            talv::fuzz::fail ("the saved state does not read back with every parameter");
    }

    void checkOutputIsFinite (Instance& i)
    {
        for (int block = 0; block < 4; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < blockSize; ++s)
                    i.buffer.setSample (ch, s, std::sin (0.05f * (float) (s + block * blockSize)) * 0.5f);

            i.processor.processBlock (i.buffer, i.midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < blockSize; ++s)
                    if (! std::isfinite (i.buffer.getSample (ch, s)))
                        talv::fuzz::fail ("the output is not finite");
        }
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    talv::fuzz::initialiseProcess();
    instance = new Instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& processor = instance->processor;

    processor.setStateInformation (data, (int) size);

    checkParameters (processor);
    checkStateReadsBack (processor);
    checkOutputIsFinite (*instance);
    return 0;
}
