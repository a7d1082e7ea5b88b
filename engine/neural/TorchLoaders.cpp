#include "TorchLoaders.h"

#include <stdexcept>

namespace talv::nn
{
namespace
{

using json = nlohmann::json;

[[noreturn]] void throwShapeError (const std::string& key, const std::string& expected)
{
    throw std::invalid_argument ("model weights \"" + key + "\": expected " + expected);
}

/** The member key, checked to be an array of `rows` arrays of `columns` elements. */
const json& getMatrix (const json& stateDict, const std::string& key, size_t rows, size_t columns)
{
    const auto& matrix = stateDict.at (key);
    auto isValid = matrix.is_array() && matrix.size() == rows;

    for (size_t r = 0; isValid && r < rows; ++r)
        isValid = matrix[r].is_array() && matrix[r].size() == columns;

    if (! isValid)
        throwShapeError (key, "an array of " + std::to_string (rows) + " arrays of " + std::to_string (columns) + " numbers");

    return matrix;
}

/** The member key, checked to be an array of `size` elements. */
const json& getVector (const json& stateDict, const std::string& key, size_t size)
{
    const auto& vector = stateDict.at (key);

    if (! (vector.is_array() && vector.size() == size))
        throwShapeError (key, "an array of " + std::to_string (size) + " numbers");

    return vector;
}

} // namespace

/** Where PyTorch's gate row r goes in the kernels' layout, and its scale. */
int arrangedRow (int r) noexcept        { return lstmGateRow (r / lstmUnits, r % lstmUnits); }
float rowScale (int r) noexcept         { return lstmGateScale (r / lstmUnits); }

template <int NumInputs>
void loadLstm (const json& stateDict, const std::string& prefix, LstmLayer<NumInputs>& layer)
{
    auto& w = layer.weights;

    // PyTorch stores one row per gate row; the layer keeps one column per
    // input, its rows arranged and scaled for the kernels (LstmKernel.h).
    const auto& inputWeights = getMatrix (stateDict, prefix + "weight_ih_l0", lstmGateRows, NumInputs);

    for (int r = 0; r < lstmGateRows; ++r)
        for (int k = 0; k < NumInputs; ++k)
            w.input[k][arrangedRow (r)] = rowScale (r) * inputWeights[(size_t) r][(size_t) k].template get<float>();

    const auto& recurrentWeights = getMatrix (stateDict, prefix + "weight_hh_l0", lstmGateRows, lstmUnits);

    for (int r = 0; r < lstmGateRows; ++r)
        for (int j = 0; j < lstmUnits; ++j)
            w.recurrent[j][arrangedRow (r)] = rowScale (r) * recurrentWeights[(size_t) r][(size_t) j].template get<float>();

    const auto& inputBias = getVector (stateDict, prefix + "bias_ih_l0", lstmGateRows);

    for (int r = 0; r < lstmGateRows; ++r)
        w.bias[arrangedRow (r)] = rowScale (r) * inputBias[(size_t) r].template get<float>();

    // Scaled by a power of two, the sum of the scaled biases is the scaled sum.
    const auto& recurrentBias = getVector (stateDict, prefix + "bias_hh_l0", lstmGateRows);

    for (int r = 0; r < lstmGateRows; ++r)
        w.bias[arrangedRow (r)] += rowScale (r) * recurrentBias[(size_t) r].template get<float>();
}

void loadDense (const json& stateDict, const std::string& prefix, DenseLayer& layer)
{
    const auto& weights = getMatrix (stateDict, prefix + "weight", 1, lstmUnits);

    for (int j = 0; j < lstmUnits; ++j)
        layer.weights.weights[j] = weights[0][(size_t) j].get<float>();

    layer.weights.bias = getVector (stateDict, prefix + "bias", 1)[0].get<float>();
}

template void loadLstm<1> (const json&, const std::string&, LstmLayer<1>&);
template void loadLstm<2> (const json&, const std::string&, LstmLayer<2>&);
template void loadLstm<3> (const json&, const std::string&, LstmLayer<3>&);

} // namespace talv::nn
