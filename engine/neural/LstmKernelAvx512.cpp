/*
    The drive network's step for processors with AVX-512 (foundation set):
    sixteen lanes, fused multiply-add, masked loads for the units that do not
    fill a whole vector.

    Compiled with -mavx512f -mavx2 -mfma and chosen at run time only where the
    processor has AVX-512F. Like every kernel file it includes only its kernel
    header and the intrinsics, and keeps its helpers local (see LstmKernel.h
    for why).
*/

#include "LstmKernel.h"

// Some GCC releases (12 among them) warn about the undefined value their own
// AVX-512 intrinsics fill unused results with, wherever those are inlined.
#if defined (__GNUC__) && ! defined (__clang__)
 #pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#include <immintrin.h>

namespace talv::nn::avx512
{
namespace
{

constexpr int width = 16;
constexpr int gateVectors = lstmGateRows / width;

inline __m512 broadcast (float x)                 { return _mm512_set1_ps (x); }
inline __m512 fma (__m512 a, __m512 b, __m512 c)  { return _mm512_fmadd_ps (a, b, c); }

/** e^x: x = n ln 2 + r with |r| <= ln 2 / 2, e^r from a polynomial and 2^n
    applied by scaling. The input is clamped to where e^x is a normal number.
    The relative error is a few parts in 10^7, well inside what the network's
    match with its reference needs.
*/
inline __m512 exp (__m512 x)
{
    x = _mm512_min_ps (_mm512_max_ps (x, broadcast (-87.0f)), broadcast (88.0f));

    // n = round (x / ln 2), by adding and taking off 1.5 * 2^23.
    const __m512 shifter = broadcast (12582912.0f);
    const __m512 n = _mm512_sub_ps (fma (x, broadcast (1.44269504f), shifter), shifter);
    const __m512 r = _mm512_fnmadd_ps (n, broadcast (0.693147181f), x);

    // The polynomial's terms in pairs: a shorter dependency chain than Horner's.
    const __m512 r2 = _mm512_mul_ps (r, r);
    const __m512 r4 = _mm512_mul_ps (r2, r2);
    const __m512 p01 = fma (broadcast (1.9875691500e-4f), r, broadcast (1.3981999507e-3f));
    const __m512 p23 = fma (broadcast (8.3334519073e-3f), r, broadcast (4.1665795894e-2f));
    const __m512 p45 = fma (broadcast (1.6666665459e-1f), r, broadcast (5.0000001201e-1f));
    const __m512 p = fma (p01, r4, fma (p23, r2, p45));

    return _mm512_scalef_ps (fma (p, r2, _mm512_add_ps (r, broadcast (1.0f))), n);
}

/** 1 / x to single precision: the 14-bit estimate and one Newton step. */
inline __m512 reciprocal (__m512 x)
{
    const __m512 estimate = _mm512_rcp14_ps (x);
    return fma (estimate, _mm512_fnmadd_ps (x, estimate, broadcast (1.0f)), estimate);
}

inline __m512 sigmoid (__m512 x)
{
    return reciprocal (_mm512_add_ps (broadcast (1.0f), exp (_mm512_sub_ps (_mm512_setzero_ps(), x))));
}

inline __m512 tanh (__m512 x)
{
    const __m512 one = broadcast (1.0f);
    return _mm512_fnmadd_ps (broadcast (2.0f), reciprocal (_mm512_add_ps (exp (_mm512_add_ps (x, x)), one)), one);
}

template <int NumInputs>
float step (const LstmWeights<NumInputs>& w, const DenseWeights& dense, LstmState& state, const float* frame)
{
    alignas (64) float gates[lstmGateRows];

    // The gate pre-activations: all 160 rows in ten registers. A gate of 40
    // rows ends in the middle of a vector, which does not matter here.
    __m512 acc[gateVectors];

    for (int v = 0; v < gateVectors; ++v)
    {
        acc[v] = _mm512_load_ps (w.bias + v * width);

        for (int k = 0; k < NumInputs; ++k)
            acc[v] = fma (_mm512_load_ps (w.input[k] + v * width), broadcast (frame[k]), acc[v]);
    }

    for (int j = 0; j < lstmUnits; ++j)
    {
        const __m512 h = broadcast (state.hidden[j]);
        const float* column = w.recurrent[j];

        for (int v = 0; v < gateVectors; ++v)
            acc[v] = fma (_mm512_load_ps (column + v * width), h, acc[v]);
    }

    for (int v = 0; v < gateVectors; ++v)
        _mm512_store_ps (gates + v * width, acc[v]);

    // New cell and hidden state, and the dense layer on the way: units 0-15,
    // 16-31 and 32-39, the last with the upper half masked off (masked-off
    // lanes read zeros and so add nothing to the output).
    __m512 out = _mm512_setzero_ps();

    for (int u = 0; u < lstmUnits; u += width)
    {
        const __mmask16 lanes = (lstmUnits - u >= width) ? __mmask16 (0xffff) : __mmask16 ((1u << (lstmUnits - u)) - 1u);

        const __m512 i = sigmoid (_mm512_maskz_loadu_ps (lanes, gates + u));
        const __m512 f = sigmoid (_mm512_maskz_loadu_ps (lanes, gates + lstmUnits + u));
        const __m512 g = tanh (_mm512_maskz_loadu_ps (lanes, gates + 2 * lstmUnits + u));
        const __m512 o = sigmoid (_mm512_maskz_loadu_ps (lanes, gates + 3 * lstmUnits + u));

        const __m512 c = fma (f, _mm512_maskz_loadu_ps (lanes, state.cell + u), _mm512_mul_ps (i, g));
        const __m512 h = _mm512_mul_ps (o, tanh (c));
        _mm512_mask_storeu_ps (state.cell + u, lanes, c);
        _mm512_mask_storeu_ps (state.hidden + u, lanes, h);

        out = fma (h, _mm512_maskz_loadu_ps (lanes, dense.weights + u), out);
    }

    return _mm512_reduce_add_ps (out) + dense.bias;
}

static_assert (gateVectors * width == lstmGateRows, "the gate rows must fill whole vectors");

} // namespace

const LstmKernel kernel { "AVX-512", step<1>, step<2>, step<3> };

} // namespace talv::nn::avx512
