// Feeds arbitrary documents to RT_LSTM::load_json(). A document either loads
// or throws one of the errors the loader documents (nlohmann::json's
// exceptions, std::invalid_argument); anything else escaping, a crash or a
// read out of bounds is a fault. A loaded network then runs a short block.
// A document the quick reader reads must be one the JSON library reads to
// the same numbers.

#include "DriveModel.h"
#include "neural/ModelDocumentReader.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace
{
    // Large enough that they stay outside the stack.
    std::unique_ptr<RT_LSTM> model;
    std::unique_ptr<talv::nn::ModelDocumentContents> contents;

    bool sameBits (float a, const nlohmann::json& number)
    {
        const auto b = number.get<float>();
        return std::memcmp (&a, &b, sizeof (float)) == 0;
    }

    // The quick reader's numbers against the library's reading of the same text.
    void checkQuickReading (const std::uint8_t* data, std::size_t size)
    {
        if (! talv::nn::readModelDocument (reinterpret_cast<const char*> (data), size, *contents))
            return;

        const auto document = nlohmann::json::parse (data, data + size);
        bool same = nlohmann::json::parse (contents->inputSize) == document.at ("model_data").at ("input_size");

        if (contents->numInputs > 0)
        {
            const auto& d = document.at ("state_dict");
            const auto& w = contents->weights;

            for (size_t r = 0; r < 160; ++r)
            {
                for (size_t k = 0; k < (size_t) contents->numInputs; ++k)
                    same = same && sameBits (w.inputWeights[r][k], d.at ("rec.weight_ih_l0").at (r).at (k));

                for (size_t j = 0; j < 40; ++j)
                    same = same && sameBits (w.recurrentWeights[r][j], d.at ("rec.weight_hh_l0").at (r).at (j));

                same = same && sameBits (w.inputBias[r], d.at ("rec.bias_ih_l0").at (r))
                            && sameBits (w.recurrentBias[r], d.at ("rec.bias_hh_l0").at (r));
            }

            for (size_t j = 0; j < 40; ++j)
                same = same && sameBits (w.denseWeights[j], d.at ("lin.weight").at (0).at (j));

            same = same && sameBits (w.denseBias, d.at ("lin.bias").at (0));
        }

        if (! same)
            std::abort();
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    model = std::make_unique<RT_LSTM>();
    contents = std::make_unique<talv::nn::ModelDocumentContents>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    checkQuickReading (data, size);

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
