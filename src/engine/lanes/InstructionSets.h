#pragma once

namespace engine
{
// The instruction sets the lane kernels (string model, filters, textures) are compiled for: the
// x86-64 baseline (SSE2), AVX2, and AVX-512 (foundation and vector-length extensions). Every form
// of a kernel gives the same bits; `best` is the widest the processor has, and any other set must
// be supported where a kernel is asked for it.
enum class InstructionSet
{
    best,
    sse2,
    avx2,
    avx512
};

bool instructionSetSupported (InstructionSet set) noexcept;

// `set` itself, or for `best` the widest set the processor has (or the narrower one that the
// environment variable HALMO_KERNELS names: "sse2", "avx2" or "avx512").
InstructionSet resolveInstructionSet (InstructionSet set) noexcept;
} // namespace engine
