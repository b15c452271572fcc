// The held generator lanes' kernel for processors with AVX2: the same source as the SSE2 form,
// eight voices to a group (four for calls of four voices or fewer), without fused multiply-add,
// so that it gives the SSE2 form's bits. Everything the kernel includes is seen first under the
// library's own flags.
#include "engine/lanes/EngineMath.h"
#include "engine/lanes/KernelTarget.h"
#include "engine/lanes/Lanes.h"
#include "engine/voice/GeneratorLanes.h"

#include <cmath>
#include <cstdint>
#include <emmintrin.h>
#include <immintrin.h>

HALMO_KERNEL_TARGET_AVX2
#define HALMO_WIDE_LANES_NAMESPACE generatorWideAvx2
#include "engine/lanes/WideLanes.h"
#define HALMO_GENERATOR_KERNEL_NAMESPACE generatorAvx2
#define HALMO_GENERATOR_KERNEL_WIDTH 8
#include "engine/voice/GeneratorLanesKernel.h"
#undef HALMO_GENERATOR_KERNEL_WIDTH
#undef HALMO_GENERATOR_KERNEL_NAMESPACE
#undef HALMO_WIDE_LANES_NAMESPACE
HALMO_KERNEL_TARGET_END
