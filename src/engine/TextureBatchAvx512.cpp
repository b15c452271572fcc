// The texture kernel for processors with AVX-512 (foundation and vector-length extensions): the
// same source as the SSE2 form, still on four lanes of 128 bits, but with the 32 vector registers
// these processors have, so that the kernel's many live values stay out of memory. No fused
// multiply-add, so it gives the SSE2 form's bits. As in TextureBatchAvx2.cpp, everything the kernel
// includes is seen first under the library's own flags.
#include "engine/KernelTarget.h"
#include "engine/TextureBatch.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>

HALMO_KERNEL_TARGET_AVX512
#define HALMO_TEXTURE_KERNEL_NAMESPACE textureAvx512
#define HALMO_TEXTURE_KERNEL_ROUNDS 1
#include "engine/TextureKernelBody.h"
#undef HALMO_TEXTURE_KERNEL_ROUNDS
#undef HALMO_TEXTURE_KERNEL_NAMESPACE
HALMO_KERNEL_TARGET_END

namespace engine
{
const TextureKernel& avx512TextureKernel() noexcept
{
    static constexpr TextureKernel kernel { &textureAvx512::setScenes, &textureAvx512::renderGroup };
    return kernel;
}
} // namespace engine
