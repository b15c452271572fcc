// The texture kernel for processors with AVX-512 (foundation and vector-length extensions): the
// same source as the SSE2 form, on sixteen voices in 512-bit registers (WideLanes16.h), so that
// Full mode's voices run in one pass, with the 32 vector registers these processors have keeping
// the kernel's many live values out of memory. No fused multiply-add, so it gives the SSE2 form's
// bits. As in TextureBatchAvx2.cpp, everything the kernel includes is seen first under the
// library's own flags.
#include "engine/lanes/KernelTarget.h"
#include "engine/voice/TextureBatch.h"
#include "engine/voice/VoiceOffsets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <limits>
#include <type_traits>

HALMO_KERNEL_TARGET_AVX512
#define HALMO_TEXTURE_KERNEL_NAMESPACE textureAvx512
#include "engine/lanes/WideLanes16.h"
#define HALMO_TEXTURE_KERNEL_WIDE 16
#include "engine/voice/TextureKernelBody.h"
#undef HALMO_TEXTURE_KERNEL_WIDE
#undef HALMO_TEXTURE_KERNEL_NAMESPACE
HALMO_KERNEL_TARGET_END

namespace engine
{
const TextureKernel& avx512TextureKernel() noexcept
{
    return textureAvx512::kernel;
}
} // namespace engine
