// The drive and filter chain's side-by-side kernel for processors with AVX2: the same source as
// the SSE2 form, eight voices to a 256-bit register (four for calls of four voices or fewer), the
// saturation the string model's tanh on those registers, but without fused multiply-add, so that
// it gives the SSE2 form's bits. Everything the kernel includes is seen first under the library's
// own flags, so no inline function of a shared header is compiled for AVX2 here.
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

HALMO_KERNEL_TARGET_AVX2
#define HALMO_MODEL_MATH_NAMESPACE filterAvx2Math
#include "engine/model/StringModelWideMath.h"
#undef HALMO_MODEL_MATH_NAMESPACE
#define HALMO_FILTER_MATH_NAMESPACE filterAvx2Math
#define HALMO_FILTER_KERNEL_NAMESPACE filterAvx2
#define HALMO_FILTER_KERNEL_WIDTH 8
#include "engine/filters/FilterLanesKernel.h"
#undef HALMO_FILTER_KERNEL_WIDTH
#undef HALMO_FILTER_KERNEL_NAMESPACE
#undef HALMO_FILTER_MATH_NAMESPACE
HALMO_KERNEL_TARGET_END
