// The drive and filter chain's side-by-side kernel for processors with AVX2: the same source as
// the SSE2 form, compiled for AVX2 (three-operand encodings, fewer register copies) but without
// fused multiply-add, so that it gives the SSE2 form's bits. Everything the kernel includes is seen
// first under the library's own flags, so no inline function of a shared header is compiled for
// AVX2 here.
#include "engine/KernelTarget.h"
#include "engine/FilterStages.h"
#include "engine/FilterStagesLadder.h"
#include "engine/StringModelSaturation.h"

#include <algorithm>
#include <array>
#include <emmintrin.h>

HALMO_KERNEL_TARGET_AVX2
#define HALMO_FILTER_KERNEL_NAMESPACE filterAvx2
#define HALMO_FILTER_KERNEL_INLINE_SATURATION 1
#include "engine/FilterLanesKernel.h"
#undef HALMO_FILTER_KERNEL_INLINE_SATURATION
#undef HALMO_FILTER_KERNEL_NAMESPACE
HALMO_KERNEL_TARGET_END
