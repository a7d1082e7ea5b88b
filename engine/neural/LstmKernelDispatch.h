#pragma once

#include "LstmKernel.h"

namespace talv::nn
{

/** The instruction sets the drive network has a kernel for. */
enum class InstructionSet
{
    portable,
    sse2,
    avx2,
    avx512
};

/** True if this build holds the kernel and this processor can run it. */
bool isAvailable (InstructionSet) noexcept;

/** The fastest available instruction set. */
InstructionSet getBestInstructionSet() noexcept;

/** The kernel of an instruction set. Only meaningful for an available one;
    for any other it returns the best kernel.
*/
const LstmKernel& getKernel (InstructionSet) noexcept;

/** The kernel of the fastest available instruction set, looked up once per process. */
const LstmKernel& getBestKernel() noexcept;

} // namespace talv::nn
