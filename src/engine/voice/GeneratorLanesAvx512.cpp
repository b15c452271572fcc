// The held generator lanes' kernel for processors with AVX-512 (foundation and vector-length
// extensions): the same source as the SSE2 form, sixteen voices to a group (eight or four for
// calls of fewer voices). No fused multiply-add, so it gives the SSE2 form's bits. Everything the
// kernel includes is seen first under the library's own flags.
#include "engine/lanes/EngineMath.h"
#include "engine/lanes/KernelTarget.h"
#include "engine/lanes/Lanes.h"
#include "engine/voice/GeneratorLanes.h"

#include <cmath>
#include <cstdint>
#include <emmintrin.h>
#include <immintrin.h>

HALMO_KERNEL_TARGET_AVX512
#define HALMO_WIDE_LANES_NAMESPACE generatorWideAvx512
#include "engine/lanes/WideLanes.h"
#include "engine/lanes/WideLanes16.h"
#define HALMO_GENERATOR_KERNEL_NAMESPACE generatorAvx512
#define HALMO_GENERATOR_KERNEL_WIDTH 16
#include "engine/voice/GeneratorLanesKernel.h"
#undef HALMO_GENERATOR_KERNEL_WIDTH
#undef HALMO_GENERATOR_KERNEL_NAMESPACE
#undef HALMO_WIDE_LANES_NAMESPACE
HALMO_KERNEL_TARGET_END
