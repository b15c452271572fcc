// The texture kernel for processors with AVX-512 (foundation and vector-length extensions): the
// same source as the SSE2 form, on eight voices in 256-bit registers as in the AVX2 form, with the
// 32 vector registers these processors have, so that the kernel's many live values stay out of
// memory. No fused multiply-add, so it gives the SSE2 form's bits. As in TextureBatchAvx2.cpp,
// everything the kernel includes is seen first under the library's own flags.
#include "engine/KernelTarget.h"
#include "engine/TextureBatch.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>

HALMO_KERNEL_TARGET_AVX512
#define HALMO_TEXTURE_KERNEL_NAMESPACE textureAvx512
#define HALMO_WIDE_LANES_NAMESPACE wideAvx512
#include "engine/WideLanes.h"
#define HALMO_TEXTURE_KERNEL_WIDE 1
#include "engine/TextureKernelBody.h"
#undef HALMO_TEXTURE_KERNEL_WIDE
#undef HALMO_WIDE_LANES_NAMESPACE
#undef HALMO_TEXTURE_KERNEL_NAMESPACE
HALMO_KERNEL_TARGET_END

namespace engine
{
const TextureKernel& avx512TextureKernel() noexcept
{
    return textureAvx512::kernel;
}
} // namespace engine
