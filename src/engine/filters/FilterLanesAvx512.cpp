// The drive and filter chain's side-by-side kernel for processors with AVX-512 (foundation and
// vector-length extensions): the same source as the SSE2 form, sixteen voices to a 512-bit
// register (eight or four to the narrower registers for calls of fewer voices), the saturation
// the string model's tanh on those registers. No fused multiply-add, so it gives the SSE2 form's
// bits. Everything the kernel includes is seen first under the library's own flags.
#include "engine/filters/FilterStages.h"
#include "engine/filters/FilterStagesLadder.h"
#include "engine/lanes/EngineMath.h"
#include "engine/lanes/KernelTarget.h"
#include "engine/model/StringModelSaturation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <emmintrin.h>
#include <immintrin.h>

HALMO_KERNEL_TARGET_AVX512
#define HALMO_MODEL_MATH_NAMESPACE filterAvx512Math
#include "engine/model/StringModelWide16Math.h"
#include "engine/model/StringModelWideMath.h"
#undef HALMO_MODEL_MATH_NAMESPACE
#define HALMO_FILTER_MATH_NAMESPACE filterAvx512Math
#define HALMO_FILTER_KERNEL_NAMESPACE filterAvx512
#define HALMO_FILTER_KERNEL_WIDTH 16
#include "engine/filters/FilterLanesKernel.h"
#undef HALMO_FILTER_KERNEL_WIDTH
#undef HALMO_FILTER_KERNEL_NAMESPACE
#undef HALMO_FILTER_MATH_NAMESPACE
HALMO_KERNEL_TARGET_END
