/*
 * Turns PyTorch weights for an LSTM layer and a dense layer into the layers' own layout, by two
 * routes that end in the same arranging steps. loadLstm and loadDense read each member from a
 * parsed JSON state dict, checking its shape first and then converting its numbers one by one.
 * setLstm and setDense take a TorchWeights that readModelDocument has already filled. For the
 * LSTM, both routes call the same four set and add functions in the same order, so a document
 * gives the same layer either way. Dense weights are copied as they are, with no rearranging or
 * scaling.
 */
#include "TorchLoaders.h"

#include <memory>
#include <stdexcept>

namespace talv::nn
{
namespace
{

using json = nlohmann::json;

[[noreturn]] void throwShapeError (const std::string& key, const std::string& expected)
{
    // The message names the full key and the shape it should have, for example "expected an array
    // of 160 arrays of 40 numbers" for the recurrent weights.
    throw std::invalid_argument ("model weights \"" + key + "\": expected " + expected);
}

/** The member key, checked to be an array of `rows` arrays of `columns` elements. */
const json& getMatrix (const json& stateDict, const std::string& key, size_t rows, size_t columns)
{
    // at raises nlohmann::json::out_of_range for a missing key; only the shape is checked here,
    // and the element types are checked when they are read.
    const auto& matrix = stateDict.at (key);
    auto isValid = matrix.is_array() && matrix.size() == rows;

    // isValid is part of the loop condition, so the loop stops at the first bad row and matrix[r]
    // is only indexed on an array of the right size.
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

/** Where PyTorch's gate row r goes in the kernels' layout, and its scale. */
int arrangedRow (int r) noexcept        { return lstmGateRow (r / lstmUnits, r % lstmUnits); }
float rowScale (int r) noexcept         { return lstmGateScale (r / lstmUnits); }

// PyTorch stores one row per gate row; the layer keeps one column per input,
// its rows arranged and scaled for the kernels (LstmKernel.h).
template <int NumInputs>
void setInputWeights (const TorchWeights& t, LstmWeights<NumInputs>& w) noexcept
{
    // Only the first NumInputs of the three columns in each TorchWeights row are read; any other
    // columns are ignored.
    for (int r = 0; r < lstmGateRows; ++r)
        for (int k = 0; k < NumInputs; ++k)
            w.input[k][arrangedRow (r)] = rowScale (r) * t.inputWeights[r][k];
}

template <int NumInputs>
void setRecurrentWeights (const TorchWeights& t, LstmWeights<NumInputs>& w) noexcept
{
    for (int r = 0; r < lstmGateRows; ++r)
        for (int j = 0; j < lstmUnits; ++j)
            w.recurrent[j][arrangedRow (r)] = rowScale (r) * t.recurrentWeights[r][j];
}

// Scaled by a power of two, the sum of the scaled biases is the scaled sum.
template <int NumInputs>
void setInputBias (const TorchWeights& t, LstmWeights<NumInputs>& w) noexcept
{
    // This assigns rather than adds, so it must run before addRecurrentBias; run the other way
    // round, it would overwrite the recurrent bias that was already added.
    for (int r = 0; r < lstmGateRows; ++r)
        w.bias[arrangedRow (r)] = rowScale (r) * t.inputBias[r];
}

template <int NumInputs>
void addRecurrentBias (const TorchWeights& t, LstmWeights<NumInputs>& w) noexcept
{
    for (int r = 0; r < lstmGateRows; ++r)
        w.bias[arrangedRow (r)] += rowScale (r) * t.recurrentBias[r];
}

template <size_t Columns>
void readRows (const json& matrix, float (*rows)[Columns], size_t numColumns)
{
    // The row count comes from matrix.size(), which getMatrix has checked against the array's
    // rows; get<float> raises type_error for any element that is not a number.
    for (size_t r = 0; r < matrix.size(); ++r)
        for (size_t c = 0; c < numColumns; ++c)
            rows[r][c] = matrix[r][c].get<float>();
}

void readValues (const json& vector, float* values)
{
    for (size_t i = 0; i < vector.size(); ++i)
        values[i] = vector[i].get<float>();
}

} // namespace

template <int NumInputs>
void loadLstm (const json& stateDict, const std::string& prefix, LstmLayer<NumInputs>& layer)
{
    auto& w = layer.weights;
    // The raw weights, 7241 floats or about 29 KB, go on the heap and are freed when the function
    // returns or throws.
    const auto t = std::make_unique<TorchWeights>();

    // Each member is read and arranged before the next one is looked up, so a failure leaves the
    // earlier members already loaded.
    readRows (getMatrix (stateDict, prefix + "weight_ih_l0", lstmGateRows, NumInputs), t->inputWeights, NumInputs);
    setInputWeights (*t, w);

    readRows (getMatrix (stateDict, prefix + "weight_hh_l0", lstmGateRows, lstmUnits), t->recurrentWeights, lstmUnits);
    setRecurrentWeights (*t, w);

    readValues (getVector (stateDict, prefix + "bias_ih_l0", lstmGateRows), t->inputBias);
    setInputBias (*t, w);

    readValues (getVector (stateDict, prefix + "bias_hh_l0", lstmGateRows), t->recurrentBias);
    addRecurrentBias (*t, w);
}

void loadDense (const json& stateDict, const std::string& prefix, DenseLayer& layer)
{
    // PyTorch keeps the dense layer's weights as a matrix with a single row, so the shape asked
    // for is 1 by 40.
    const auto& weights = getMatrix (stateDict, prefix + "weight", 1, lstmUnits);

    for (int j = 0; j < lstmUnits; ++j)
        layer.weights.weights[j] = weights[0][(size_t) j].get<float>();

    layer.weights.bias = getVector (stateDict, prefix + "bias", 1)[0].get<float>();
}

template <int NumInputs>
void setLstm (const TorchWeights& weights, LstmLayer<NumInputs>& layer) noexcept
{
    // Nothing is checked here because TorchWeights' arrays fix the shapes; the steps and their
    // order match loadLstm.
    setInputWeights (weights, layer.weights);
    setRecurrentWeights (weights, layer.weights);
    setInputBias (weights, layer.weights);
    addRecurrentBias (weights, layer.weights);
}

void setDense (const TorchWeights& weights, DenseLayer& layer) noexcept
{
    for (int j = 0; j < lstmUnits; ++j)
        layer.weights.weights[j] = weights.denseWeights[j];

    layer.weights.bias = weights.denseBias;
}

// The template is defined only in this file, so these three input counts are the only ones a
// caller can link against.
template void loadLstm<1> (const json&, const std::string&, LstmLayer<1>&);
template void loadLstm<2> (const json&, const std::string&, LstmLayer<2>&);
template void loadLstm<3> (const json&, const std::string&, LstmLayer<3>&);

template void setLstm<1> (const TorchWeights&, LstmLayer<1>&) noexcept;
template void setLstm<2> (const TorchWeights&, LstmLayer<2>&) noexcept;
template void setLstm<3> (const TorchWeights&, LstmLayer<3>&) noexcept;

} // namespace talv::nn
