#pragma once

/*
    One step of the drive network, written once for every instruction set: a
    template over a traits class that gives the vector operations. Only the
    kernel files include this, each instantiating it with traits of its own
    declared in an unnamed namespace, so that every instantiation has internal
    linkage (LstmKernel.h says why that matters).

    The traits class T gives:
      Vector, width                 the vector type and its number of lanes
      passUnits                     units whose gate sums are formed in one pass
      chains                        independent sums to keep in flight
      zero(), broadcast (float)
      load (p), store (p, v)        p aligned to a whole vector
      add, sub, mul
      fma (a, b, c)                 a * b + c
      fnma (a, b, c)                c - a * b
      min (a, b), max (a, b)        b when a is NaN
      timesPowerOfTwo (p, n, t)     p * 2^n for a whole number n, where t is
                                    n + 1.5 * 2^23 (its low bits hold n)
      reciprocal (x)                1 / x to single precision
      sum (v)                       the sum of the lanes
    and, for sixteen lanes only, where the last block's eight units pack two
    gates to a vector: Half (the traits of eight-lane vectors), lowerHalf (v),
    upperHalf (v) and widen (h), which fills the upper half with zeros.

    The step forms the gate sums of a pass of units in registers (the input
    weights and bias first, which do not wait for the previous step),
    activates them and finishes the units' cell and hidden values, all in
    registers; only the new cell and hidden values are stored. Sixteen lanes
    take all 40 units in one pass, narrower vectors a block or half a block
    at a time, as their registers allow. The last block is finished first and
    the sums take the hidden values in that order, so that the next step's
    first products wait only for the values finished first.
*/

#include "LstmKernel.h"

namespace talv::nn
{

/** The activations, on the vectors of traits T. */
template <class T>
struct LstmActivation
{
    using Vector = typename T::Vector;

    /** e^x: x = n ln 2 + r with |r| <= ln 2 / 2, e^r from a polynomial and 2^n
        applied by the traits. The input is clamped to where e^x is a normal
        number (a NaN becomes the lower end). The relative error is a few parts
        in 10^7, well inside what the network's match with its reference needs.
    */
    static Vector exp (Vector x)
    {
        x = T::min (T::max (x, T::broadcast (-87.0f)), T::broadcast (88.0f));

        // n = round (x / ln 2), by adding and taking off 1.5 * 2^23.
        const Vector shifter = T::broadcast (12582912.0f);
        const Vector t = T::fma (x, T::broadcast (1.44269504f), shifter);
        const Vector n = T::sub (t, shifter);
        const Vector r = T::fnma (n, T::broadcast (0.693147181f), x);

        // e^r = 1 + r + r^2 p (r), p of degree 3 fitted for the least greatest
        // relative error (1.1e-7) over the range of r, evaluated in pairs.
        const Vector r2 = T::mul (r, r);
        const Vector p01 = T::fma (T::broadcast (1.6667114198e-1f), r, T::broadcast (4.9999234080e-1f));
        const Vector p23 = T::fma (T::broadcast (8.3124339581e-3f), r, T::broadcast (4.1889932007e-2f));
        const Vector p = T::fma (p23, r2, p01);

        return T::timesPowerOfTwo (T::fma (p, r2, T::add (r, T::broadcast (1.0f))), n, t);
    }

    /** 1 / (1 + e^a): the sigmoid of -a. The gate sums hold -x (see lstmGateScale). */
    static Vector sigmoidOfNegated (Vector a)
    {
        return T::reciprocal (T::add (T::broadcast (1.0f), exp (a)));
    }
};

template <class T, int NumInputs>
struct LstmStep
{
    using Vector = typename T::Vector;
    static constexpr int width = T::width;

    static float run (const LstmWeights<NumInputs>& w, const DenseWeights& dense, LstmState& state, const float* frame)
    {
        const float* hiddenIn = state.hidden[state.current];
        float* hiddenOut = state.hidden[state.current ^ 1];

        Vector inputs[NumInputs];

        for (int k = 0; k < NumInputs; ++k)
            inputs[k] = T::broadcast (frame[k]);

        Vector out = T::zero();

        if constexpr (T::passUnits >= lstmUnits)
        {
            Pass<0, lstmUnits>::run (w, dense, state, hiddenIn, hiddenOut, inputs, out);
        }
        else
        {
            runPasses<32, lstmUnits> (w, dense, state, hiddenIn, hiddenOut, inputs, out);
            runPasses<0, 32> (w, dense, state, hiddenIn, hiddenOut, inputs, out);
        }

        state.current ^= 1;
        return T::sum (out) + dense.bias;
    }

private:
    //==============================================================================
    /** Runs the units from First up to End in passes of passUnits, each within one block. */
    template <int First, int End>
    static void runPasses (const LstmWeights<NumInputs>& w, const DenseWeights& dense, LstmState& state,
                           const float* hiddenIn, float* hiddenOut, const Vector* inputs, Vector& out)
    {
        constexpr int blockEnd = lstmBlockStart (First) + lstmBlockUnits (lstmBlockStart (First));
        constexpr int units = T::passUnits < blockEnd - First ? T::passUnits : blockEnd - First;

        Pass<First, units>::run (w, dense, state, hiddenIn, hiddenOut, inputs, out);

        if constexpr (First + units < End)
            runPasses<First + units, End> (w, dense, state, hiddenIn, hiddenOut, inputs, out);
    }

    /** The units First to First + Units - 1: either part of one block or
        whole blocks. Their gate sums are formed in one pass over the columns,
        then each block's units are finished.
    */
    template <int First, int Units>
    struct Pass
    {
        static constexpr int blockUnits = lstmBlockUnits (lstmBlockStart (First));
        static constexpr bool wholeBlocks = First == lstmBlockStart (First) && Units >= blockUnits;
        static constexpr int numVectors = 4 * Units / width;

        // Passes of few vectors split each sum over the columns in turn, so
        // that enough independent chains of multiply-adds are in flight.
        static constexpr int numPartials = T::chains > numVectors ? T::chains / numVectors : 1;

        static_assert ((4 * Units) % width == 0, "a pass's gate rows fill whole vectors");
        static_assert (wholeBlocks || Units % width == 0, "part of a block fills whole vectors with each gate");
        static_assert (8 % numPartials == 0, "the columns are taken in whole rounds of the partial sums");

        /** The row of vector v of the pass's gate sums. Whole blocks follow
            one another in the rows; part of a block takes its share of each
            gate's rows.
        */
        static constexpr int rowOf (int v)
        {
            constexpr int blockStart = lstmBlockStart (First);
            constexpr int vectorsPerGate = wholeBlocks ? 1 : Units / width;

            return wholeBlocks ? 4 * First + v * width
                               : 4 * blockStart + (v / vectorsPerGate) * blockUnits + First - blockStart + (v % vectorsPerGate) * width;
        }

        static void run (const LstmWeights<NumInputs>& w, const DenseWeights& dense, LstmState& state,
                         const float* hiddenIn, float* hiddenOut, const Vector* inputs, Vector& out)
        {
            Vector sums[numPartials][numVectors];

            for (int v = 0; v < numVectors; ++v)
            {
                Vector sum = T::load (w.bias + rowOf (v));

                for (int k = 0; k < NumInputs; ++k)
                    sum = T::fma (T::load (w.input[k] + rowOf (v)), inputs[k], sum);

                sums[0][v] = sum;

                for (int p = 1; p < numPartials; ++p)
                    sums[p][v] = T::zero();
            }

            // The hidden values in the order the previous step finished them.
            addColumns (w, hiddenIn, 32, lstmUnits, sums);
            addColumns (w, hiddenIn, 0, 32, sums);

            Vector gates[numVectors];

            for (int v = 0; v < numVectors; ++v)
            {
                Vector sum = sums[0][v];

                for (int p = 1; p < numPartials; ++p)
                    sum = T::add (sum, sums[p][v]);

                gates[v] = LstmActivation<T>::sigmoidOfNegated (sum);
            }

            // The last block first, as the next step takes the columns.
            if constexpr (! wholeBlocks)
            {
                finish<First, Units> (gates, dense, state, hiddenOut, out);
            }
            else
            {
                if constexpr (First + Units > 32)
                    finish<32, 8> (gates + (4 * (32 - First)) / width, dense, state, hiddenOut, out);

                if constexpr (First < 32)
                    finish<First, (Units < 32 - First ? Units : 32 - First)> (gates, dense, state, hiddenOut, out);
            }
        }

        /** Adds the products of the hidden values from to end - 1 with their columns. */
        static void addColumns (const LstmWeights<NumInputs>& w, const float* hiddenIn, int from, int end,
                                Vector (&sums)[numPartials][numVectors])
        {
            for (int j = from; j < end; j += numPartials)
            {
                for (int p = 0; p < numPartials; ++p)
                {
                    const Vector h = T::broadcast (hiddenIn[j + p]);
                    const float* column = w.recurrent[j + p];

                    for (int v = 0; v < numVectors; ++v)
                        sums[p][v] = T::fma (T::load (column + rowOf (v)), h, sums[p][v]);
                }
            }
        }
    };

    /** Finishes the units UFirst to UFirst + UUnits - 1 (of one block, or
        whole blocks of sixteen) from their activated gates: gates holds the
        input, forget, cell and output gate vectors in turn.
    */
    template <int UFirst, int UUnits>
    static void finish (const Vector* gates, const DenseWeights& dense, LstmState& state, float* hiddenOut, Vector& out)
    {
        if constexpr (UUnits < width)
        {
            // Eight units on sixteen lanes: the four gates packed in two vectors.
            static_assert (2 * UUnits == width, "a packed block is half a vector");
            using H = typename T::Half;

            const auto h = updateUnits<H> (T::lowerHalf (gates[0]), T::upperHalf (gates[0]),
                                           T::lowerHalf (gates[1]), T::upperHalf (gates[1]),
                                           state.cell + UFirst, hiddenOut + UFirst);
            out = T::add (out, T::widen (H::mul (h, H::load (dense.weights + UFirst))));
        }
        else if constexpr (UUnits > lstmBlockUnits (UFirst))
        {
            // Whole blocks of sixteen, one after another.
            finish<UFirst, lstmBlockUnits (UFirst)> (gates, dense, state, hiddenOut, out);
            finish<UFirst + lstmBlockUnits (UFirst), UUnits - lstmBlockUnits (UFirst)> (gates + 4 * lstmBlockUnits (UFirst) / width,
                                                                                        dense, state, hiddenOut, out);
        }
        else
        {
            constexpr int vectorsPerGate = UUnits / width;

            for (int g = 0; g < vectorsPerGate; ++g)
            {
                const int unit = UFirst + g * width;
                const auto h = updateUnits<T> (gates[g],
                                               gates[vectorsPerGate + g],
                                               gates[2 * vectorsPerGate + g],
                                               gates[3 * vectorsPerGate + g],
                                               state.cell + unit, hiddenOut + unit);
                out = T::fma (h, T::load (dense.weights + unit), out);
            }
        }
    }

    /** The new cell and hidden values of one vector of units, from their
        activated gates (the cell gate as the sigmoid of 2x). Returns the hidden values.
    */
    template <class U>
    static typename U::Vector updateUnits (typename U::Vector i, typename U::Vector f, typename U::Vector sigmoid2g,
                                           typename U::Vector o, float* cell, float* hidden)
    {
        using V = typename U::Vector;

        const V two = U::broadcast (2.0f);
        const V minusOne = U::broadcast (-1.0f);

        // tanh x = 2 sigmoid (2x) - 1
        const V g = U::fma (sigmoid2g, two, minusOne);
        const V c = U::fma (f, U::load (cell), U::mul (i, g));
        const V tanhC = U::fma (LstmActivation<U>::sigmoidOfNegated (U::mul (c, U::broadcast (-2.0f))), two, minusOne);
        const V h = U::mul (o, tanhC);

        U::store (cell, c);
        U::store (hidden, h);
        return h;
    }
};

} // namespace talv::nn
