#pragma once

#include "engine/lanes/InstructionSets.h"

#include <vector>

namespace testsupport
{
// The instruction sets this processor runs, narrowest first: a lane test runs each of them
// against the one-voice form.
inline std::vector<engine::InstructionSet> supportedInstructionSets()
{
    std::vector<engine::InstructionSet> sets;
    for (auto set : { engine::InstructionSet::sse2, engine::InstructionSet::avx2, engine::InstructionSet::avx512 })
        if (engine::instructionSetSupported (set))
            sets.push_back (set);
    return sets;
}
} // namespace testsupport
