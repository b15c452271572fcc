// The drive and filter chain's side-by-side kernel for processors with AVX-512 (foundation and
// vector-length extensions): the same source as the SSE2 form, still on four lanes of 128 bits, but
// with the 32 vector registers these processors have, so that the ladder's states stay out of
// memory. No fused multiply-add, so it gives the SSE2 form's bits. Everything the kernel includes
// is seen first under the library's own flags.
#include "engine/KernelTarget.h"
#include "engine/FilterStages.h"
#include "engine/FilterStagesLadder.h"
#include "engine/StringModelSaturation.h"

#include <algorithm>
#include <array>
#include <emmintrin.h>

HALMO_KERNEL_TARGET_AVX512
#define HALMO_FILTER_KERNEL_NAMESPACE filterAvx512
#define HALMO_FILTER_KERNEL_INLINE_SATURATION 1
#include "engine/FilterLanesKernel.h"
#undef HALMO_FILTER_KERNEL_INLINE_SATURATION
#undef HALMO_FILTER_KERNEL_NAMESPACE
HALMO_KERNEL_TARGET_END
