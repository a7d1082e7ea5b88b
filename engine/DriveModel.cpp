#include "DriveModel.h"

#include "neural/TorchLoaders.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

namespace
{
    // "input_size" as an int: an integer as it is, a floating-point number
    // truncated toward zero, a boolean as 0 or 1; any other type raises the
    // library's type_error. A number beyond int's range ends at the nearer end
    // of it (and so loads nothing): converting it as it is would be undefined
    // for a floating-point number, and would wrap an integer round onto a size
    // that loads.
    int readInputSize (const nlohmann::json& value)
    {
        constexpr auto lowest = std::numeric_limits<int>::min();
        constexpr auto highest = std::numeric_limits<int>::max();

        if (value.is_number_float())
        {
            const auto number = value.get<double>();

            if (! (number > (double) lowest - 1.0))
                return lowest;

            if (! (number < (double) highest + 1.0))
                return highest;

            return (int) number;
        }

        if (value.is_number_unsigned())
            return (int) std::min<std::uint64_t> (value.get<std::uint64_t>(), (std::uint64_t) highest);

        if (value.is_number_integer())
            return (int) std::clamp<std::int64_t> (value.get<std::int64_t>(), lowest, highest);

        return value.get<int>();
    }

    template <int NumInputs>
    void loadNetwork (const nlohmann::json& stateDict, talv::nn::LstmNetwork<NumInputs>& network)
    {
        talv::nn::loadLstm (stateDict, "rec.", network.lstm);
        talv::nn::loadDense (stateDict, "lin.", network.dense);
    }

    template <int NumInputs>
    void setNetwork (const talv::nn::TorchWeights& weights, talv::nn::LstmNetwork<NumInputs>& network) noexcept
    {
        talv::nn::setLstm (weights, network.lstm);
        talv::nn::setDense (weights, network.dense);
    }
}

bool RT_LSTM::loadPlainDocument (const char* text, size_t size)
{
    const auto contents = std::make_unique<talv::nn::ModelDocumentContents>();

    if (! talv::nn::readModelDocument (text, size, *contents))
        return false;

    // The text of a number, true or false, which the library converts as
    // it would in the whole document.
    const auto inputSize = readInputSize (nlohmann::json::parse (contents->inputSize));
    const auto loadsNetwork = inputSize >= 1 && inputSize <= 3;

    if (loadsNetwork && contents->numInputs != inputSize)
        return false;

    input_size = inputSize;

    switch (input_size)
    {
        case 1:  setNetwork (contents->weights, network1); break;
        case 2:  setNetwork (contents->weights, network2); break;
        case 3:  setNetwork (contents->weights, network3); break;
        default: break;
    }

    return true;
}

void RT_LSTM::load_json (const juce::MemoryBlock& document)
{
    const auto* text = static_cast<const char*> (document.getData());

    // A document in the plain form the embedded ones have is read in one
    // pass; any other text goes to the JSON library, which reads every form
    // and raises the errors.
    if (loadPlainDocument (text, document.getSize()))
        return;

    const auto model = nlohmann::json::parse (std::string (text, text + document.getSize()));

    input_size = readInputSize (model.at (nlohmann::json::json_pointer ("/model_data/input_size")));

    switch (input_size)
    {
        case 1:  loadNetwork (model.at ("state_dict"), network1); break;
        case 2:  loadNetwork (model.at ("state_dict"), network2); break;
        case 3:  loadNetwork (model.at ("state_dict"), network3); break;
        default: break;
    }
}

void RT_LSTM::load_weights_from (const RT_LSTM& loaded) noexcept
{
    input_size = loaded.input_size;
    network1.loadWeightsFrom (loaded.network1);
    network2.loadWeightsFrom (loaded.network2);
    network3.loadWeightsFrom (loaded.network3);
}

void RT_LSTM::reset() noexcept
{
    if (input_size == 1)
        network1.reset();
    else
        network2.reset();
}

void RT_LSTM::process (const float* input, float* output, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = input[i];
        output[i] = network1.forward (&x) + x;
    }
}

void RT_LSTM::process (const float* input, float conditioning, float* output, int numSamples) noexcept
{
    // A new value is reached over the block: the first sample moves one step
    // away from the previous value, the last lands on the new one. A NaN on
    // either side counts as a change.
    conditioning_changed = (conditioning != last_conditioning);

    if (conditioning_changed)
        conditioning_step = (conditioning - last_conditioning) / (float) numSamples;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = input[i];

        // The product is rounded on its own before the addition.
        const auto rampOffset = (float) (i + 1) * conditioning_step;

        conditioned_frame[0] = x;
        conditioned_frame[1] = conditioning_changed ? rampOffset + last_conditioning : conditioning;

        output[i] = network2.forward (conditioned_frame) + x;
    }

    last_conditioning = conditioning;
}
