// The string model's group steps for processors with AVX-512 (foundation and vector-length
// extensions): the same source as the SSE2 form, on four lanes of 128 bits, on two groups at once
// in 256-bit registers (WideLanes.h) or on a block of four groups in 512-bit registers (WideLanes16.h),
// with the 32 vector registers these processors have, so that the step's many live values stay out
// of memory.
// No fused multiply-add, so it gives the SSE2 form's bits. Everything the kernel includes is seen
// first under the library's own flags, so no inline function of a shared header is compiled for
// AVX-512 here.
#include "engine/lanes/EngineMath.h"
#include "engine/lanes/KernelTarget.h"
#include "engine/lanes/Lanes.h"
#include "engine/model/StringModelLanes.h"
#include "engine/model/StringModelSaturation.h"
#include "engine/model/StringModelTone.h"
#include "engine/voice/SynthVoice.h"

#include <cstddef>
#include <limits>
#include <immintrin.h>
#include <type_traits>

HALMO_KERNEL_TARGET_AVX512
#define HALMO_WIDE_LANES_NAMESPACE modelWideAvx512
#include "engine/lanes/WideLanes.h"
#include "engine/lanes/WideLanes16.h"
#define HALMO_MODEL_KERNEL_NAMESPACE modelAvx512
#define HALMO_MODEL_KERNEL_INLINE_SATURATION 1
#define HALMO_MODEL_KERNEL_WIDE 1
#define HALMO_MODEL_KERNEL_WIDE16 1
#include "engine/model/StringModelLanesKernel.h"
#undef HALMO_MODEL_KERNEL_WIDE16
#undef HALMO_MODEL_KERNEL_WIDE
#undef HALMO_MODEL_KERNEL_INLINE_SATURATION
#undef HALMO_MODEL_KERNEL_NAMESPACE
#undef HALMO_WIDE_LANES_NAMESPACE
HALMO_KERNEL_TARGET_END
