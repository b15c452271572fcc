// The string model's group steps for processors with AVX2: the same source as the SSE2 form,
// compiled for AVX2 (three-operand encodings, fewer register copies), with a step that takes two
// groups at once in 256-bit registers (WideLanes.h), but without fused multiply-add, so that it
// gives the SSE2 form's bits. Everything the kernel includes is seen first
// under the library's own flags, so no inline function of a shared header is compiled for AVX2 here.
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

HALMO_KERNEL_TARGET_AVX2
#define HALMO_WIDE_LANES_NAMESPACE modelWideAvx2
#include "engine/lanes/WideLanes.h"
#define HALMO_MODEL_KERNEL_NAMESPACE modelAvx2
#define HALMO_MODEL_KERNEL_INLINE_SATURATION 1
#define HALMO_MODEL_KERNEL_WIDE 1
#include "engine/model/StringModelLanesKernel.h"
#undef HALMO_MODEL_KERNEL_WIDE
#undef HALMO_MODEL_KERNEL_INLINE_SATURATION
#undef HALMO_MODEL_KERNEL_NAMESPACE
#undef HALMO_WIDE_LANES_NAMESPACE
HALMO_KERNEL_TARGET_END
