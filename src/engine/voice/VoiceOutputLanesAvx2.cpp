// The output steps' side-by-side kernel for processors with AVX2: the same source as the SSE2
// form, eight voices to a 256-bit register (four for calls of four voices or fewer), without fused
// multiply-add, so that it gives the SSE2 form's bits. Everything the kernel includes is seen
// first under the library's own flags, so no inline function of a shared header is compiled for
// AVX2 here.
#include "engine/lanes/EngineMath.h"
#include "engine/lanes/KernelTarget.h"
#include "engine/lanes/Lanes.h"
#include "engine/voice/VoiceOutputLanes.h"

#include <cstdint>
#include <emmintrin.h>
#include <immintrin.h>

HALMO_KERNEL_TARGET_AVX2
#define HALMO_WIDE_LANES_NAMESPACE outputWideAvx2
#include "engine/lanes/WideLanes.h"
#define HALMO_OUTPUT_KERNEL_NAMESPACE outputAvx2
#define HALMO_OUTPUT_KERNEL_WIDTH 8
#include "engine/voice/VoiceOutputLanesKernel.h"
#undef HALMO_OUTPUT_KERNEL_WIDTH
#undef HALMO_OUTPUT_KERNEL_NAMESPACE
#undef HALMO_WIDE_LANES_NAMESPACE
HALMO_KERNEL_TARGET_END
