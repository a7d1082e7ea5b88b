#pragma once

/*
    Eight-lane vector operations with AVX2 and FMA, for the step template
    (LstmStep.h): the AVX2 kernel's traits, and the AVX-512 kernel's for its
    eight-unit block. Declared in an unnamed namespace, so that each of those
    two files has a copy of its own, compiled with its own flags.

    Include it only from a file compiled with at least -mavx2 -mfma.
*/

#include <immintrin.h>

namespace talv::nn
{
namespace
{

struct Avx2Traits
{
    using Vector = __m256;

    static constexpr int width = 8;
    static constexpr int passUnits = 16;
    static constexpr int chains = 8;

    static Vector zero()                                   { return _mm256_setzero_ps(); }
    static Vector broadcast (float x)                      { return _mm256_set1_ps (x); }
    static Vector load (const float* p)                    { return _mm256_load_ps (p); }
    static void store (float* p, Vector x)                 { _mm256_store_ps (p, x); }

    static Vector add (Vector a, Vector b)                 { return _mm256_add_ps (a, b); }
    static Vector sub (Vector a, Vector b)                 { return _mm256_sub_ps (a, b); }
    static Vector mul (Vector a, Vector b)                 { return _mm256_mul_ps (a, b); }
    static Vector fma (Vector a, Vector b, Vector c)       { return _mm256_fmadd_ps (a, b, c); }
    static Vector fnma (Vector a, Vector b, Vector c)      { return _mm256_fnmadd_ps (a, b, c); }
    static Vector min (Vector a, Vector b)                 { return _mm256_min_ps (a, b); }
    static Vector max (Vector a, Vector b)                 { return _mm256_max_ps (a, b); }

    /** 2^n written into the exponent bits: the low bits of t hold n. */
    static Vector timesPowerOfTwo (Vector p, Vector, Vector t)
    {
        const __m256i bits = _mm256_slli_epi32 (_mm256_add_epi32 (_mm256_castps_si256 (t), _mm256_set1_epi32 (127)), 23);
        return _mm256_mul_ps (p, _mm256_castsi256_ps (bits));
    }

    static Vector reciprocal (Vector x)                    { return _mm256_div_ps (_mm256_set1_ps (1.0f), x); }

    static float sum (Vector x)
    {
        __m128 s = _mm_add_ps (_mm256_castps256_ps128 (x), _mm256_extractf128_ps (x, 1));
        s = _mm_add_ps (s, _mm_movehl_ps (s, s));
        s = _mm_add_ss (s, _mm_shuffle_ps (s, s, 1));
        return _mm_cvtss_f32 (s);
    }
};

} // namespace
} // namespace talv::nn
