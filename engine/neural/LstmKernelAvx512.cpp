/*
    The drive network's step for processors with AVX-512 (foundation set):
    sixteen lanes, fused multiply-add. A block of sixteen units fills four
    vectors, one per gate; the last block's eight units pack two gates to a
    vector and finish on eight-lane vectors.

    Compiled with -mavx512f -mavx512vl -mavx2 -mfma and chosen at run time
    only where the processor has AVX-512F and VL (VL gives the eight-lane
    vectors all 32 registers). See LstmKernel.h for why its traits stay in
    this file's own unnamed namespace.
*/

// Some GCC releases (12 among them) warn about the undefined value their own
// AVX-512 intrinsics fill unused results with, wherever those are inlined.
#if defined (__GNUC__) && ! defined (__clang__)
 #pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#include "LstmStep.h"
#include "LstmTraitsAvx2.h"

namespace talv::nn::avx512
{
namespace
{

struct Avx512Traits
{
    using Vector = __m512;
    using Half = Avx2Traits;

    static constexpr int width = 16;
    static constexpr int passUnits = 40;
    static constexpr int chains = 8;

    static Vector zero()                                   { return _mm512_setzero_ps(); }
    static Vector broadcast (float x)                      { return _mm512_set1_ps (x); }
    static Vector load (const float* p)                    { return _mm512_load_ps (p); }
    static void store (float* p, Vector x)                 { _mm512_store_ps (p, x); }

    static Vector add (Vector a, Vector b)                 { return _mm512_add_ps (a, b); }
    static Vector sub (Vector a, Vector b)                 { return _mm512_sub_ps (a, b); }
    static Vector mul (Vector a, Vector b)                 { return _mm512_mul_ps (a, b); }
    static Vector fma (Vector a, Vector b, Vector c)       { return _mm512_fmadd_ps (a, b, c); }
    static Vector fnma (Vector a, Vector b, Vector c)      { return _mm512_fnmadd_ps (a, b, c); }
    static Vector min (Vector a, Vector b)                 { return _mm512_min_ps (a, b); }
    static Vector max (Vector a, Vector b)                 { return _mm512_max_ps (a, b); }

    static Vector timesPowerOfTwo (Vector p, Vector n, Vector)   { return _mm512_scalef_ps (p, n); }

    /** The 14-bit estimate and one Newton step. */
    static Vector reciprocal (Vector x)
    {
        const Vector estimate = _mm512_rcp14_ps (x);
        return fma (estimate, _mm512_fnmadd_ps (x, estimate, broadcast (1.0f)), estimate);
    }

    static float sum (Vector x)                            { return _mm512_reduce_add_ps (x); }

    static __m256 lowerHalf (Vector x)                     { return _mm512_castps512_ps256 (x); }
    static __m256 upperHalf (Vector x)                     { return _mm256_castpd_ps (_mm512_extractf64x4_pd (_mm512_castps_pd (x), 1)); }
    static Vector widen (__m256 x)                         { return _mm512_zextps256_ps512 (x); }
};

} // namespace

const LstmKernel kernel { "AVX-512",
                          LstmStep<Avx512Traits, 1>::run,
                          LstmStep<Avx512Traits, 2>::run,
                          LstmStep<Avx512Traits, 3>::run };

} // namespace talv::nn::avx512
