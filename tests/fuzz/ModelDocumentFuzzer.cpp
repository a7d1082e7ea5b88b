// Feeds arbitrary documents to RT_LSTM::load_json(). A document either loads
// or throws one of the errors the loader documents (nlohmann::json's
// exceptions, std::invalid_argument); anything else escaping, a crash or a
// read out of bounds is a fault. A loaded network then runs a short block.

#include "RTNeuralLSTM.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace
{
    // Large enough that it stays outside the stack.
    std::unique_ptr<RT_LSTM> model;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    model = std::make_unique<RT_LSTM>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const juce::MemoryBlock document (data, size);

    try
    {
        model->load_json (document);
    }
    catch (const nlohmann::json::exception&)
    {
        return 0;
    }
    catch (const std::invalid_argument&)
    {
        return 0;
    }

    float block[32];

    for (int i = 0; i < 32; ++i)
        block[i] = (float) (i % 8) / 8.0f - 0.5f;

    model->reset();

    if (model->input_size == 1)
        model->process (block, block, 32);
    else if (model->input_size == 2)
        model->process (block, 0.5f, block, 32);

    return 0;
}
