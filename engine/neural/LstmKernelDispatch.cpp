/*
 * Chooses the LSTM kernel that runs. isAvailable checks whether the build holds a set and this
 * processor supports it, getBestInstructionSet tries the sets from fastest to slowest, and
 * getKernel maps a set to its kernel table or falls back to the best one. getBestKernel caches its
 * choice on first call.
 */
#include "LstmKernelDispatch.h"

namespace talv::nn
{

bool isAvailable (InstructionSet set) noexcept
{
#if TALV_NEURAL_X86_KERNELS
    // Sets up the processor feature data before the queries below, even if this runs during static
    // initialisation.
    __builtin_cpu_init();

    switch (set)
    {
        case InstructionSet::portable:  return true;
        case InstructionSet::sse2:      return true;  // part of x86-64
        case InstructionSet::avx2:      return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
        case InstructionSet::avx512:    return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl");
    }

    // Reached only for a value outside the enumerators.
    return false;
#else
    return set == InstructionSet::portable;
#endif
}

InstructionSet getBestInstructionSet() noexcept
{
    const InstructionSet fastestFirst[] { InstructionSet::avx512, InstructionSet::avx2, InstructionSet::sse2 };

    for (auto set : fastestFirst)
        if (isAvailable (set))
            return set;

    return InstructionSet::portable;
}

const LstmKernel& getKernel (InstructionSet set) noexcept
{
    // getBestKernel passes only an available set here, so this fallback cannot recurse.
    if (! isAvailable (set))
        return getBestKernel();

    switch (set)
    {
#if TALV_NEURAL_X86_KERNELS
        case InstructionSet::sse2:      return sse2::kernel;
        case InstructionSet::avx2:      return avx2::kernel;
        case InstructionSet::avx512:    return avx512::kernel;
#endif
        default:                        break;
    }

    return portable::kernel;
}

const LstmKernel& getBestKernel() noexcept
{
    // A function-local static, so the choice is made once, and concurrent first calls are safe.
    static const LstmKernel& best = getKernel (getBestInstructionSet());
    return best;
}

} // namespace talv::nn
