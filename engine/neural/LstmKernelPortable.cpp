/*
    The drive network's step in plain C++, for processors without one of the
    x86-64 kernels. The arithmetic is the same as theirs, one value at a time.
*/

#include "LstmKernel.h"

#include <cmath>

namespace talv::nn::portable
{
namespace
{

inline float sigmoid (float x)  { return 1.0f / (1.0f + std::exp (-x)); }

template <int NumInputs>
float step (const LstmWeights<NumInputs>& w, const DenseWeights& dense, LstmState& state, const float* frame)
{
    float gates[lstmGateRows];

    for (int r = 0; r < lstmGateRows; ++r)
    {
        gates[r] = w.bias[r];

        for (int k = 0; k < NumInputs; ++k)
            gates[r] += w.input[k][r] * frame[k];
    }

    for (int j = 0; j < lstmUnits; ++j)
        for (int r = 0; r < lstmGateRows; ++r)
            gates[r] += w.recurrent[j][r] * state.hidden[j];

    float out = dense.bias;

    for (int u = 0; u < lstmUnits; ++u)
    {
        const float i = sigmoid (gates[u]);
        const float f = sigmoid (gates[lstmUnits + u]);
        const float g = std::tanh (gates[2 * lstmUnits + u]);
        const float o = sigmoid (gates[3 * lstmUnits + u]);

        state.cell[u] = f * state.cell[u] + i * g;
        state.hidden[u] = o * std::tanh (state.cell[u]);
        out += dense.weights[u] * state.hidden[u];
    }

    return out;
}

} // namespace

const LstmKernel kernel { "portable", step<1>, step<2>, step<3> };

} // namespace talv::nn::portable
