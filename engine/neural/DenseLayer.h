#pragma once

#include "LstmKernel.h"

namespace talv::nn
{

/** The dense layer from the LSTM layer's 40 hidden values to one output.

    Constructed with zero weights; filled by loadDense (TorchLoaders.h). It
    has no state, and its product is part of the network's step.
*/
class DenseLayer
{
public:
    static constexpr int numInputs = lstmUnits;
    static constexpr int numOutputs = 1;

    DenseLayer() noexcept = default;

    DenseWeights weights {};
};

} // namespace talv::nn
