/*
 * Checks at run time which x86 vector extensions the CPU reports and resolves best to the widest
 * supported set, falling back to SSE2.
 */
#include "engine/InstructionSets.h"

namespace engine
{
bool instructionSetSupported (InstructionSet set) noexcept
{
    switch (set)
    {
        case InstructionSet::avx512:
            // AVX-512 is accepted only when AVX2, AVX-512F and AVX-512VL are all reported.
            return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl");
        case InstructionSet::avx2:
            return __builtin_cpu_supports ("avx2");
        case InstructionSet::best:
        case InstructionSet::sse2:
            break;
    }
    // SSE2 and best count as supported without querying the CPU.
    return true;
}

InstructionSet resolveInstructionSet (InstructionSet set) noexcept
{
    if (set != InstructionSet::best)
        return set;
    return instructionSetSupported (InstructionSet::avx512) ? InstructionSet::avx512
           : instructionSetSupported (InstructionSet::avx2) ? InstructionSet::avx2
                                                            : InstructionSet::sse2;
}
} // namespace engine
