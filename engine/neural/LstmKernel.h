#pragma once

/*
    The data one step of the drive network works on, and the table of step
    functions that the instruction-set kernels provide.

    The step is written once, in LstmStep.h, as a template over a traits
    class of vector operations. Each x86-64 kernel file defines its traits in
    an unnamed namespace and is compiled with its own instruction-set flags;
    a template instantiated with a type of internal linkage has internal
    linkage itself, so no copy of it can be shared with another file. That
    matters because the linker merges an inline function or template shared
    between files built with different flags into one copy, which may then be
    the AVX one running on a CPU without AVX. For the same reason everything
    here is plain data without member functions, and the kernels use the
    functions below only in constant expressions. check_kernel_objects.sh
    checks the built objects for both (CTest runs it).
*/

namespace talv::nn
{

/** Number of units of the LSTM layer. */
constexpr int lstmUnits = 40;

/** Rows of the LSTM layer's gate weights: input, forget, cell and output gate, 40 each (PyTorch's order). */
constexpr int lstmGateRows = 4 * lstmUnits;

/** The LSTM layer's units are computed in blocks: 16, 16 and 8 units, with
    each block's rows together, so that one block's gates fill whole vectors
    of up to 16 lanes (the last block's eight units pack two gates to a
    16-lane vector). Within a block come its input, forget, cell and output
    gate rows in PyTorch's order of the gates, each for the block's units in
    order.
*/
constexpr int lstmBlockUnits (int firstUnit) noexcept   { return firstUnit < 32 ? 16 : 8; }

/** The first unit of the block that holds a unit. */
constexpr int lstmBlockStart (int unit) noexcept        { return unit < 32 ? unit - unit % 16 : 32; }

/** The row of gate q (0 input, 1 forget, 2 cell, 3 output) of a unit. */
constexpr int lstmGateRow (int gate, int unit) noexcept
{
    return 4 * lstmBlockStart (unit) + gate * lstmBlockUnits (lstmBlockStart (unit)) + unit - lstmBlockStart (unit);
}

/** What the loader multiplies each gate's weights and bias by. A kernel then
    finds -x for a sigmoid gate and -2x for the cell gate in its sums, which
    is what e^-x in 1 / (1 + e^-x) and e^-2x in tanh x = 2 / (1 + e^-2x) - 1
    need: one activation for every row, with no negation on the way. Powers
    of two, so the sums are exactly the scaled sums of the unscaled weights.
*/
constexpr float lstmGateScale (int gate) noexcept       { return gate == 2 ? -2.0f : -1.0f; }

/** The weights of an LSTM layer with NumInputs inputs, laid out for one fused
    matrix-vector product per step: column j of the recurrent weights (the
    160 gate rows that hidden value j feeds) is contiguous, and so is each
    input's column. Rows are in the order lstmGateRow gives, scaled by
    lstmGateScale. The bias is the sum of PyTorch's two biases, arranged and
    scaled the same way.
*/
template <int NumInputs>
struct LstmWeights
{
    alignas (64) float recurrent[lstmUnits][lstmGateRows];
    alignas (64) float input[NumInputs][lstmGateRows];
    alignas (64) float bias[lstmGateRows];
};

/** The recurrent state an LSTM layer carries from one sample to the next.

    The hidden values are kept twice: a step reads hidden[current] and writes
    the new values to the other row, then flips current, so that its blocks
    can be finished one by one while later blocks still read the old values.
    Each row is padded to whole 64-byte lines.
*/
constexpr int lstmHiddenRowSize = 48;

struct LstmState
{
    alignas (64) float hidden[2][lstmHiddenRowSize];
    alignas (64) float cell[lstmUnits];
    int current;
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
namespace avx512   { extern const LstmKernel kernel; }   // x86-64 with AVX-512F and VL

} // namespace talv::nn
