#pragma once

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

/** The LSTM fixture written by tests/fixtures/neural/make_lstm_fixture.py:
    two model documents (input size 1 and 2) and a test signal with PyTorch's
    outputs for it.
*/
namespace neural_test_data
{
    inline juce::File fixtureFile (const char* name)
    {
        return juce::File (TALV_TEST_DATA_DIR).getChildFile ("fixtures/neural").getChildFile (name);
    }

    inline juce::MemoryBlock loadBlock (const char* name)
    {
        juce::MemoryBlock block;
        fixtureFile (name).loadFileAsData (block);
        return block;
    }

    inline nlohmann::json loadJson (const char* name)
    {
        return nlohmann::json::parse (fixtureFile (name).loadFileAsString().toStdString());
    }

    inline juce::MemoryBlock toBlock (const std::string& text)
    {
        return juce::MemoryBlock (text.data(), text.size());
    }

    inline juce::MemoryBlock toBlock (const nlohmann::json& document)
    {
        return toBlock (document.dump());
    }

    /** Runs a loaded model over a block with the process overload its input
        size calls for, the two-input one at the given conditioning value.
    */
    template <class Model>
    std::vector<float> processed (Model& model, const std::vector<float>& input, float conditioning)
    {
        std::vector<float> output (input.size());

        if (model.input_size == 2)
            model.process (input.data(), conditioning, output.data(), (int) input.size());
        else
            model.process (input.data(), output.data(), (int) input.size());

        return output;
    }

    struct Signal
    {
        int blockSize = 0;
        std::vector<float> conditioning;   // one value per block
        std::vector<float> input, output1, output2;
    };

    inline Signal loadSignal()
    {
        const auto json = loadJson ("lstm_signal.json");
        Signal s;
        s.blockSize = json.at ("block_size").get<int>();
        s.conditioning = json.at ("conditioning").get<std::vector<float>>();
        s.input = json.at ("input").get<std::vector<float>>();
        s.output1 = json.at ("output1").get<std::vector<float>>();
        s.output2 = json.at ("output2").get<std::vector<float>>();
        return s;
    }
}
