#pragma once

/*
    The data one step of the drive network works on, and the table of step
    functions that the instruction-set kernels provide.

    Each x86-64 kernel lives in its own file, compiled with its own
    instruction-set flags. Those files include nothing but this header and the
    intrinsics, and keep every helper in a namespace of their own, because an
    inline function or template shared between files built with different
    flags is merged by the linker into one copy, which may then be the AVX one
    running on a CPU without AVX. That is also why everything here is plain
    data without member functions. check_kernel_objects.sh checks the built
    objects for both.
*/

namespace talv::nn
{

/** Number of units of the LSTM layer. */
constexpr int lstmUnits = 40;

/** Rows of the LSTM layer's gate weights: input, forget, cell and output gate, 40 each (PyTorch's order). */
constexpr int lstmGateRows = 4 * lstmUnits;

/** The weights of an LSTM layer with NumInputs inputs, laid out for one fused
    matrix-vector product per step: column j of the recurrent weights (the
    160 gate rows that hidden value j feeds) is contiguous, and so is each
    input's column. The bias is the sum of PyTorch's two biases.
*/
template <int NumInputs>
struct LstmWeights
{
    alignas (64) float recurrent[lstmUnits][lstmGateRows];
    alignas (64) float input[NumInputs][lstmGateRows];
    alignas (64) float bias[lstmGateRows];
};

/** The recurrent state an LSTM layer carries from one sample to the next. */
struct LstmState
{
    alignas (64) float hidden[lstmUnits];
    alignas (64) float cell[lstmUnits];
};

/** The weights of the dense layer from the 40 hidden values to one output. */
struct DenseWeights
{
    alignas (64) float weights[lstmUnits];
    float bias;
};

/** One step of the network: advances the LSTM state by one input frame of
    NumInputs values and returns the dense layer's output.
*/
template <int NumInputs>
using LstmStepFunction = float (*) (const LstmWeights<NumInputs>&, const DenseWeights&, LstmState&, const float* frame);

/** The step functions of one instruction set, for 1, 2 and 3 inputs. */
struct LstmKernel
{
    const char* name;
    LstmStepFunction<1> step1;
    LstmStepFunction<2> step2;
    LstmStepFunction<3> step3;
};

// The kernels; which of them a build holds and which this processor can run
// is answered by LstmKernelDispatch.h.
namespace portable { extern const LstmKernel kernel; }   // plain C++, any processor
namespace sse2     { extern const LstmKernel kernel; }   // x86-64 baseline
namespace avx2     { extern const LstmKernel kernel; }   // x86-64 with AVX2 and FMA
namespace avx512   { extern const LstmKernel kernel; }   // x86-64 with AVX-512F

} // namespace talv::nn
