/*
    The drive network's step for any x86-64 processor: SSE2 only, four lanes,
    separate multiply and add, eight units at a time (eight gate sums in
    registers of the sixteen there are).

    Compiled with the baseline flags. See LstmKernel.h for why its traits stay
    in this file's own unnamed namespace.
*/

#include "LstmStep.h"

#include <emmintrin.h>

namespace talv::nn::sse2
{
namespace
{

struct Sse2Traits
{
    using Vector = __m128;

    static constexpr int width = 4;
    static constexpr int passUnits = 16;
    static constexpr int chains = 8;

    static Vector zero()                                   { return _mm_setzero_ps(); }
    static Vector broadcast (float x)                      { return _mm_set1_ps (x); }
    static Vector load (const float* p)                    { return _mm_load_ps (p); }
    static void store (float* p, Vector x)                 { _mm_store_ps (p, x); }

    static Vector add (Vector a, Vector b)                 { return _mm_add_ps (a, b); }
    static Vector sub (Vector a, Vector b)                 { return _mm_sub_ps (a, b); }
    static Vector mul (Vector a, Vector b)                 { return _mm_mul_ps (a, b); }
    static Vector fma (Vector a, Vector b, Vector c)       { return _mm_add_ps (_mm_mul_ps (a, b), c); }
    static Vector fnma (Vector a, Vector b, Vector c)      { return _mm_sub_ps (c, _mm_mul_ps (a, b)); }
    static Vector min (Vector a, Vector b)                 { return _mm_min_ps (a, b); }
    static Vector max (Vector a, Vector b)                 { return _mm_max_ps (a, b); }

    /** 2^n written into the exponent bits: the low bits of t hold n. */
    static Vector timesPowerOfTwo (Vector p, Vector, Vector t)
    {
        const __m128i bits = _mm_slli_epi32 (_mm_add_epi32 (_mm_castps_si128 (t), _mm_set1_epi32 (127)), 23);
        return _mm_mul_ps (p, _mm_castsi128_ps (bits));
    }

    static Vector reciprocal (Vector x)                    { return _mm_div_ps (_mm_set1_ps (1.0f), x); }

    static float sum (Vector x)
    {
        x = _mm_add_ps (x, _mm_movehl_ps (x, x));
        x = _mm_add_ss (x, _mm_shuffle_ps (x, x, 1));
        return _mm_cvtss_f32 (x);
    }
};

} // namespace

const LstmKernel kernel { "SSE2",
                          LstmStep<Sse2Traits, 1>::run,
                          LstmStep<Sse2Traits, 2>::run,
                          LstmStep<Sse2Traits, 3>::run };

} // namespace talv::nn::sse2
