#pragma once

#include "DenseLayer.h"
#include "LstmKernelDispatch.h"
#include "LstmLayer.h"

namespace talv::nn
{

/** The drive network: one LSTM layer of 40 units with NumInputs inputs, then
    a dense layer to one output, run one sample at a time.

    All sizes are fixed at compile time and the network owns no heap memory.
    A step goes through the kernel of the fastest instruction set this
    processor has, chosen when the network is constructed.
*/
template <int NumInputs>
class LstmNetwork
{
public:
    static constexpr int numInputs = NumInputs;

    LstmNetwork() noexcept = default;

    /** Advances the network by one input frame of NumInputs values and returns its output. */
    float forward (const float* frame) noexcept
    {
        return step (lstm.weights, dense.weights, lstm.state, frame);
    }

    /** Takes another network's weights; the state stays. */
    void loadWeightsFrom (const LstmNetwork& other) noexcept
    {
        lstm.weights = other.lstm.weights;
        dense.weights = other.dense.weights;
    }

    /** Clears the LSTM layer's hidden and cell state. */
    void reset() noexcept   { lstm.reset(); }

    /** Runs the steps through another kernel (the tests and benchmarks compare them). */
    void setKernel (const LstmKernel& kernel) noexcept   { step = stepOf (kernel); }

    LstmLayer<NumInputs> lstm;
    DenseLayer dense;

private:
    static LstmStepFunction<NumInputs> stepOf (const LstmKernel& kernel) noexcept
    {
        if constexpr (NumInputs == 1)       return kernel.step1;
        else if constexpr (NumInputs == 2)  return kernel.step2;
        else                                return kernel.step3;
    }

    LstmStepFunction<NumInputs> step = stepOf (getBestKernel());
};

} // namespace talv::nn
