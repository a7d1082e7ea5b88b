/*
    The drive network's step for any x86-64 processor: SSE2 only, four lanes,
    separate multiply and add.

    Compiled with the baseline flags. Like every kernel file it includes only
    its kernel header and the intrinsics, and keeps its helpers local (see
    LstmKernel.h for why).
*/

#include "LstmKernel.h"

#include <emmintrin.h>

namespace talv::nn::sse2
{
namespace
{

constexpr int width = 4;
constexpr int vectorsPerGate = lstmUnits / width;

inline __m128 add (__m128 a, __m128 b)   { return _mm_add_ps (a, b); }
inline __m128 mul (__m128 a, __m128 b)   { return _mm_mul_ps (a, b); }
inline __m128 broadcast (float x)        { return _mm_set1_ps (x); }

/** e^x: x = n ln 2 + r with |r| <= ln 2 / 2, e^r from a polynomial and 2^n
    written into the exponent bits. The input is clamped so that 2^n stays a
    normal number. The relative error is a few parts in 10^7, well inside what
    the network's match with its reference needs.
*/
inline __m128 exp (__m128 x)
{
    x = _mm_min_ps (_mm_max_ps (x, broadcast (-87.0f)), broadcast (88.0f));

    // n = round (x / ln 2), by adding and taking off 1.5 * 2^23; the sum's
    // low bits then hold n as an integer.
    const __m128 shifter = broadcast (12582912.0f);
    const __m128 t = add (mul (x, broadcast (1.44269504f)), shifter);
    const __m128 n = _mm_sub_ps (t, shifter);
    const __m128 r = _mm_sub_ps (x, mul (n, broadcast (0.693147181f)));

    __m128 p = broadcast (1.9875691500e-4f);
    p = add (mul (p, r), broadcast (1.3981999507e-3f));
    p = add (mul (p, r), broadcast (8.3334519073e-3f));
    p = add (mul (p, r), broadcast (4.1665795894e-2f));
    p = add (mul (p, r), broadcast (1.6666665459e-1f));
    p = add (mul (p, r), broadcast (5.0000001201e-1f));
    p = add (mul (mul (p, r), r), add (r, broadcast (1.0f)));

    const __m128 scale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (_mm_castps_si128 (t), _mm_set1_epi32 (127)), 23));
    return mul (p, scale);
}

inline __m128 sigmoid (__m128 x)
{
    const __m128 one = broadcast (1.0f);
    return _mm_div_ps (one, add (one, exp (_mm_sub_ps (_mm_setzero_ps(), x))));
}

inline __m128 tanh (__m128 x)
{
    const __m128 one = broadcast (1.0f);
    return _mm_sub_ps (one, _mm_div_ps (broadcast (2.0f), add (exp (add (x, x)), one)));
}

template <int NumInputs>
float step (const LstmWeights<NumInputs>& w, const DenseWeights& dense, LstmState& state, const float* frame)
{
    alignas (16) float gates[lstmGateRows];

    // The gate pre-activations, one gate (ten vectors) at a time.
    for (int row0 = 0; row0 < lstmGateRows; row0 += lstmUnits)
    {
        __m128 acc[vectorsPerGate];

        for (int v = 0; v < vectorsPerGate; ++v)
        {
            acc[v] = _mm_load_ps (w.bias + row0 + v * width);

            for (int k = 0; k < NumInputs; ++k)
                acc[v] = add (acc[v], mul (_mm_load_ps (w.input[k] + row0 + v * width), broadcast (frame[k])));
        }

        for (int j = 0; j < lstmUnits; ++j)
        {
            const __m128 h = broadcast (state.hidden[j]);
            const float* column = w.recurrent[j] + row0;

            for (int v = 0; v < vectorsPerGate; ++v)
                acc[v] = add (acc[v], mul (_mm_load_ps (column + v * width), h));
        }

        // Activated right away, so that this work overlaps the next gate's sums.
        const bool isCellGate = row0 == 2 * lstmUnits;

        for (int v = 0; v < vectorsPerGate; ++v)
            _mm_store_ps (gates + row0 + v * width, isCellGate ? tanh (acc[v]) : sigmoid (acc[v]));
    }

    // New cell and hidden state, and the dense layer on the way.
    __m128 out = _mm_setzero_ps();

    for (int u = 0; u < lstmUnits; u += width)
    {
        const __m128 i = _mm_load_ps (gates + u);
        const __m128 f = _mm_load_ps (gates + lstmUnits + u);
        const __m128 g = _mm_load_ps (gates + 2 * lstmUnits + u);
        const __m128 o = _mm_load_ps (gates + 3 * lstmUnits + u);

        const __m128 c = add (mul (f, _mm_load_ps (state.cell + u)), mul (i, g));
        const __m128 h = mul (o, tanh (c));
        _mm_store_ps (state.cell + u, c);
        _mm_store_ps (state.hidden + u, h);

        out = add (out, mul (h, _mm_load_ps (dense.weights + u)));
    }

    out = add (out, _mm_movehl_ps (out, out));
    out = _mm_add_ss (out, _mm_shuffle_ps (out, out, 1));
    return _mm_cvtss_f32 (out) + dense.bias;
}

} // namespace

const LstmKernel kernel { "SSE2", step<1>, step<2>, step<3> };

} // namespace talv::nn::sse2
