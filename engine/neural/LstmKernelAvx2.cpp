/*
    The drive network's step for processors with AVX2 and FMA: eight lanes,
    fused multiply-add.

    Compiled with -mavx2 -mfma and chosen at run time only where the processor
    has both. Like every kernel file it includes only its kernel header and the
    intrinsics, and keeps its helpers local (see LstmKernel.h for why).
*/

#include "LstmKernel.h"

#include <immintrin.h>

namespace talv::nn::avx2
{
namespace
{

constexpr int width = 8;
constexpr int vectorsPerGate = lstmUnits / width;

inline __m256 broadcast (float x)                 { return _mm256_set1_ps (x); }
inline __m256 fma (__m256 a, __m256 b, __m256 c)  { return _mm256_fmadd_ps (a, b, c); }

/** e^x: x = n ln 2 + r with |r| <= ln 2 / 2, e^r from a polynomial and 2^n
    written into the exponent bits. The input is clamped so that 2^n stays a
    normal number. The relative error is a few parts in 10^7, well inside what
    the network's match with its reference needs.
*/
inline __m256 exp (__m256 x)
{
    x = _mm256_min_ps (_mm256_max_ps (x, broadcast (-87.0f)), broadcast (88.0f));

    // n = round (x / ln 2), by adding and taking off 1.5 * 2^23; the sum's
    // low bits then hold n as an integer.
    const __m256 shifter = broadcast (12582912.0f);
    const __m256 t = fma (x, broadcast (1.44269504f), shifter);
    const __m256 n = _mm256_sub_ps (t, shifter);
    const __m256 r = _mm256_fnmadd_ps (n, broadcast (0.693147181f), x);

    // The polynomial's terms in pairs: a shorter dependency chain than Horner's.
    const __m256 r2 = _mm256_mul_ps (r, r);
    const __m256 r4 = _mm256_mul_ps (r2, r2);
    const __m256 p01 = fma (broadcast (1.9875691500e-4f), r, broadcast (1.3981999507e-3f));
    const __m256 p23 = fma (broadcast (8.3334519073e-3f), r, broadcast (4.1665795894e-2f));
    const __m256 p45 = fma (broadcast (1.6666665459e-1f), r, broadcast (5.0000001201e-1f));
    const __m256 p = fma (p01, r4, fma (p23, r2, p45));

    const __m256 scale = _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_add_epi32 (_mm256_castps_si256 (t), _mm256_set1_epi32 (127)), 23));
    return _mm256_mul_ps (fma (p, r2, _mm256_add_ps (r, broadcast (1.0f))), scale);
}

inline __m256 sigmoid (__m256 x)
{
    return _mm256_div_ps (broadcast (1.0f), _mm256_add_ps (broadcast (1.0f), exp (_mm256_sub_ps (_mm256_setzero_ps(), x))));
}

inline __m256 tanh (__m256 x)
{
    const __m256 one = broadcast (1.0f);
    return _mm256_sub_ps (one, _mm256_div_ps (broadcast (2.0f), _mm256_add_ps (exp (_mm256_add_ps (x, x)), one)));
}

template <int NumInputs>
float step (const LstmWeights<NumInputs>& w, const DenseWeights& dense, LstmState& state, const float* frame)
{
    alignas (32) float gates[lstmGateRows];

    // The gate pre-activations, one gate at a time, each vector summed in two
    // halves (even and odd hidden values) for shorter dependency chains: ten
    // accumulators in registers.
    for (int row0 = 0; row0 < lstmGateRows; row0 += lstmUnits)
    {
        __m256 even[vectorsPerGate], odd[vectorsPerGate];

        for (int v = 0; v < vectorsPerGate; ++v)
        {
            even[v] = _mm256_load_ps (w.bias + row0 + v * width);
            odd[v] = _mm256_setzero_ps();

            for (int k = 0; k < NumInputs; ++k)
                even[v] = fma (_mm256_load_ps (w.input[k] + row0 + v * width), broadcast (frame[k]), even[v]);
        }

        for (int j = 0; j < lstmUnits; j += 2)
        {
            const __m256 h0 = broadcast (state.hidden[j]);
            const __m256 h1 = broadcast (state.hidden[j + 1]);
            const float* column0 = w.recurrent[j] + row0;
            const float* column1 = w.recurrent[j + 1] + row0;

            for (int v = 0; v < vectorsPerGate; ++v)
            {
                even[v] = fma (_mm256_load_ps (column0 + v * width), h0, even[v]);
                odd[v] = fma (_mm256_load_ps (column1 + v * width), h1, odd[v]);
            }
        }

        // Activated right away, so that this work overlaps the next gate's sums.
        const bool isCellGate = row0 == 2 * lstmUnits;

        for (int v = 0; v < vectorsPerGate; ++v)
        {
            const __m256 sum = _mm256_add_ps (even[v], odd[v]);
            _mm256_store_ps (gates + row0 + v * width, isCellGate ? tanh (sum) : sigmoid (sum));
        }
    }

    // New cell and hidden state, and the dense layer on the way.
    __m256 out = _mm256_setzero_ps();

    for (int u = 0; u < lstmUnits; u += width)
    {
        const __m256 i = _mm256_load_ps (gates + u);
        const __m256 f = _mm256_load_ps (gates + lstmUnits + u);
        const __m256 g = _mm256_load_ps (gates + 2 * lstmUnits + u);
        const __m256 o = _mm256_load_ps (gates + 3 * lstmUnits + u);

        const __m256 c = fma (f, _mm256_load_ps (state.cell + u), _mm256_mul_ps (i, g));
        const __m256 h = _mm256_mul_ps (o, tanh (c));
        _mm256_store_ps (state.cell + u, c);
        _mm256_store_ps (state.hidden + u, h);

        out = fma (h, _mm256_load_ps (dense.weights + u), out);
    }

    __m128 sum = _mm_add_ps (_mm256_castps256_ps128 (out), _mm256_extractf128_ps (out, 1));
    sum = _mm_add_ps (sum, _mm_movehl_ps (sum, sum));
    sum = _mm_add_ss (sum, _mm_shuffle_ps (sum, sum, 1));
    return _mm_cvtss_f32 (sum) + dense.bias;
}

static_assert (vectorsPerGate * width == lstmUnits, "a gate must fill whole vectors");
static_assert (lstmUnits % 2 == 0, "the hidden values are summed in pairs");

} // namespace

const LstmKernel kernel { "AVX2+FMA", step<1>, step<2>, step<3> };

} // namespace talv::nn::avx2
