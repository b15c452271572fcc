// The held unison banks' kernel for processors with AVX2: the same source as the SSE2 form in
// wider registers, without fused multiply-add, so that it gives the SSE2 form's bits. Everything
// the kernel includes is seen first under the library's own flags.
#include "engine/lanes/EngineMath.h"
#include "engine/lanes/KernelTarget.h"
#include "engine/voice/UnisonBankLanes.h"

#include <cstdint>

HALMO_KERNEL_TARGET_AVX2
#define HALMO_UNISON_KERNEL_NAMESPACE unisonAvx2
#include "engine/voice/UnisonBankLanesKernel.h"
#undef HALMO_UNISON_KERNEL_NAMESPACE
HALMO_KERNEL_TARGET_END
