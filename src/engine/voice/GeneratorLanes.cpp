/*
 * Builds the four-lane SSE2 kernel from the shared kernel source, declares the AVX2 and AVX-512
 * kernels built in their own files, and returns the kernel that matches a requested instruction
 * set.
 */
#include "engine/voice/GeneratorLanes.h"

#include "engine/lanes/EngineMath.h"
#include "engine/lanes/Lanes.h"

#include <cstdint>
#include <emmintrin.h>

// The kernel header stops with an error unless its namespace is defined first; both macros are
// undefined right after it.
#define HALMO_GENERATOR_KERNEL_NAMESPACE generatorSse2
#define HALMO_GENERATOR_KERNEL_WIDTH 4
#include "engine/voice/GeneratorLanesKernel.h"
#undef HALMO_GENERATOR_KERNEL_WIDTH
#undef HALMO_GENERATOR_KERNEL_NAMESPACE

namespace engine
{
// The wider kernels (GeneratorLanesAvx2.cpp, GeneratorLanesAvx512.cpp).
namespace generatorAvx2
{
void advanceGeneratorLanes (GeneratorLaneState&, int) noexcept;
}
namespace generatorAvx512
{
void advanceGeneratorLanes (GeneratorLaneState&, int) noexcept;
}

GeneratorLaneKernel generatorLaneKernelFor (InstructionSet set) noexcept
{
    switch (resolveInstructionSet (set))
    {
        case InstructionSet::avx512: return generatorAvx512::advanceGeneratorLanes;
        case InstructionSet::avx2: return generatorAvx2::advanceGeneratorLanes;
        // Whatever resolves to neither wider set takes the SSE2 kernel.
        case InstructionSet::best:
        case InstructionSet::sse2: break;
    }
    return generatorSse2::advanceGeneratorLanes;
}
} // namespace engine
