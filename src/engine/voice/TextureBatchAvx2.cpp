// The texture kernel for processors with AVX2: the same source as the SSE2 form, on eight voices
// in 256-bit registers (WideLanes.h) where the SSE2 form takes four, without fused multiply-add,
// so that it gives the SSE2 form's bits. Everything the kernel includes is seen first under the
// library's own flags, so no inline function of a shared header is compiled for AVX2 here.
#include "engine/lanes/KernelTarget.h"
#include "engine/voice/TextureBatch.h"
#include "engine/voice/VoiceOffsets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <limits>

HALMO_KERNEL_TARGET_AVX2
#define HALMO_TEXTURE_KERNEL_NAMESPACE textureAvx2
#define HALMO_WIDE_LANES_NAMESPACE wideAvx2
#include "engine/lanes/WideLanes.h"
#define HALMO_TEXTURE_KERNEL_WIDE 8
#include "engine/voice/TextureKernelBody.h"
#undef HALMO_TEXTURE_KERNEL_WIDE
#undef HALMO_WIDE_LANES_NAMESPACE
#undef HALMO_TEXTURE_KERNEL_NAMESPACE
HALMO_KERNEL_TARGET_END

namespace engine
{
const TextureKernel& avx2TextureKernel() noexcept
{
    return textureAvx2::kernel;
}
} // namespace engine
