#pragma once

#include "LstmKernel.h"

namespace talv::nn
{

/** An LSTM layer of 40 units with NumInputs inputs: its weights and the
    hidden and cell state it carries from one sample to the next.

    Constructed with zero weights and a cleared state; the weights are filled
    by loadLstm (TorchLoaders.h), the step itself is the network's kernel.
*/
template <int NumInputs>
class LstmLayer
{
public:
    static_assert (NumInputs >= 1 && NumInputs <= 3, "the kernels provide 1, 2 or 3 inputs");

    static constexpr int numInputs = NumInputs;
    static constexpr int numUnits = lstmUnits;

    LstmLayer() noexcept = default;

    /** Clears the hidden and cell state; the weights stay. */
    void reset() noexcept   { state = {}; }

    LstmWeights<NumInputs> weights {};
    LstmState state {};
};

} // namespace talv::nn
