/*
    The drive network's step in plain C++, one value at a time, for processors
    without one of the x86-64 kernels. The arithmetic is the same as theirs.
*/

#include "LstmStep.h"

#include <cstdint>
#include <cstring>

namespace talv::nn::portable
{
namespace
{

struct ScalarTraits
{
    using Vector = float;

    static constexpr int width = 1;
    static constexpr int passUnits = 40;
    static constexpr int chains = 1;

    static Vector zero()                                   { return 0.0f; }
    static Vector broadcast (float x)                      { return x; }
    static Vector load (const float* p)                    { return *p; }
    static void store (float* p, Vector x)                 { *p = x; }

    static Vector add (Vector a, Vector b)                 { return a + b; }
    static Vector sub (Vector a, Vector b)                 { return a - b; }
    static Vector mul (Vector a, Vector b)                 { return a * b; }
    static Vector fma (Vector a, Vector b, Vector c)       { return a * b + c; }
    static Vector fnma (Vector a, Vector b, Vector c)      { return c - a * b; }

    // As the vector instructions do: the second operand when the first is NaN.
    static Vector min (Vector a, Vector b)                 { return a < b ? a : b; }
    static Vector max (Vector a, Vector b)                 { return a > b ? a : b; }

    /** 2^n written into the exponent bits: the low bits of t hold n. */
    static Vector timesPowerOfTwo (Vector p, Vector, Vector t)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &t, sizeof (bits));
        bits = (bits + 127u) << 23;

        float scale;
        std::memcpy (&scale, &bits, sizeof (scale));
        return p * scale;
    }

    static Vector reciprocal (Vector x)                    { return 1.0f / x; }
    static float sum (Vector x)                            { return x; }
};

} // namespace

const LstmKernel kernel { "portable",
                          LstmStep<ScalarTraits, 1>::run,
                          LstmStep<ScalarTraits, 2>::run,
                          LstmStep<ScalarTraits, 3>::run };

} // namespace talv::nn::portable
