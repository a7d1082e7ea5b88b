#pragma once

#include "DenseLayer.h"
#include "LstmLayer.h"
#include "ModelDocumentReader.h"

#include <nlohmann/json.hpp>

#include <string>

namespace talv::nn
{

/** Loads an LSTM layer from a PyTorch state dict: the members prefix +
    "weight_ih_l0" (160 arrays of NumInputs numbers), "weight_hh_l0" (160 arrays
    of 40 numbers), "bias_ih_l0" and "bias_hh_l0" (160 numbers each, summed).
    Rows are in PyTorch's gate order: input, forget, cell, output.

    A missing member raises nlohmann::json::out_of_range, a member or number of
    the wrong type nlohmann::json::type_error, an array of the wrong shape
    std::invalid_argument. Members read before the failure stay loaded.
*/
template <int NumInputs>
void loadLstm (const nlohmann::json& stateDict, const std::string& prefix, LstmLayer<NumInputs>& layer);

/** Loads the dense layer from a PyTorch state dict: the members prefix +
    "weight" (1 array of 40 numbers) and "bias" (1 number), with the same
    errors as loadLstm.
*/
void loadDense (const nlohmann::json& stateDict, const std::string& prefix, DenseLayer& layer);

/** Sets an LSTM layer's weights from those readModelDocument read, as loadLstm
    would from the same document.
*/
template <int NumInputs>
void setLstm (const TorchWeights& weights, LstmLayer<NumInputs>& layer) noexcept;

/** Sets the dense layer's weights from those readModelDocument read. */
void setDense (const TorchWeights& weights, DenseLayer& layer) noexcept;

} // namespace talv::nn
