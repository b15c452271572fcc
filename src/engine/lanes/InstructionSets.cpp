#include "engine/lanes/InstructionSets.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace engine
{
namespace
{
InstructionSet widestSupported() noexcept
{
    return instructionSetSupported (InstructionSet::avx512) ? InstructionSet::avx512
           : instructionSetSupported (InstructionSet::avx2) ? InstructionSet::avx2
                                                            : InstructionSet::sse2;
}

// HALMO_KERNELS=sse2|avx2|avx512 narrows `best` to that set, so that one machine can measure and
// check every build of the kernels; a set the processor lacks, or any other text, leaves the
// widest. Read once, on the first kernel choice (an engine's construction, on the message
// thread), and kept for the life of the process.
InstructionSet chosenInstructionSet() noexcept
{
    const char* chosen = std::getenv ("HALMO_KERNELS");
    if (chosen != nullptr)
        for (const auto& [name, set] : { std::pair { "sse2", InstructionSet::sse2 }, std::pair { "avx2", InstructionSet::avx2 },
                                         std::pair { "avx512", InstructionSet::avx512 } })
            if (std::strcmp (chosen, name) == 0 && instructionSetSupported (set))
                return set;
    return widestSupported();
}
} // namespace

bool instructionSetSupported (InstructionSet set) noexcept
{
    switch (set)
    {
        case InstructionSet::avx512:
            return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl");
        case InstructionSet::avx2:
            return __builtin_cpu_supports ("avx2");
        case InstructionSet::best:
        case InstructionSet::sse2:
            break;
    }
    return true;
}

InstructionSet resolveInstructionSet (InstructionSet set) noexcept
{
    if (set != InstructionSet::best)
        return set;
    static const InstructionSet chosen = chosenInstructionSet();
    return chosen;
}
} // namespace engine
