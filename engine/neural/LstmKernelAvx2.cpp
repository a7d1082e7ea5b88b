/*
    The drive network's step for processors with AVX2 and FMA: eight lanes,
    fused multiply-add, a block of sixteen units at a time (eight gate sums in
    registers of the sixteen there are).

    Compiled with -mavx2 -mfma and chosen at run time only where the processor
    has both. See LstmKernel.h for why its traits stay in this file's own
    unnamed namespace.
*/

#include "LstmStep.h"
#include "LstmTraitsAvx2.h"

namespace talv::nn::avx2
{

const LstmKernel kernel { "AVX2+FMA",
                          LstmStep<Avx2Traits, 1>::run,
                          LstmStep<Avx2Traits, 2>::run,
                          LstmStep<Avx2Traits, 3>::run };

} // namespace talv::nn::avx2
