/*
 * Binds the texture kernel chosen for an instruction set to a single batch of lane groups, and
 * forwards each render call's begin, per-sample render and end to it. The texture phase row
 * belongs to the wrapper: beginCall hands it to the kernel, and the open flag decides whether
 * texturePhases exposes it. The wavetable quads are built here too.
 */
#include "engine/voice/TextureBatch.h"
#include "engine/voice/VoiceOffsets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <limits>

// The kernel body is compiled into namespace textureSse2, and sse2TextureKernel returns the kernel
// from there.
#define HALMO_TEXTURE_KERNEL_NAMESPACE textureSse2
#include "engine/voice/TextureKernelBody.h"
#undef HALMO_TEXTURE_KERNEL_NAMESPACE

namespace engine
{
const TextureKernel& sse2TextureKernel() noexcept
{
    return textureSse2::kernel;
}

const WavetableQuads& staticWavetableQuads() noexcept
{
    // Built by a function-local static on first call. The top table pairs with itself, and index
    // wavetableSize - 1 wraps its neighbour to index 0.
    static const WavetableQuads quads = []
    {
        const auto& tables = staticWavetable();
        WavetableQuads built {};
        for (int t = 0; t < wavetableCount; ++t)
        {
            const auto& low = tables[(size_t) t];
            const auto& high = tables[(size_t) std::min (t + 1, wavetableCount - 1)];
            for (int i = 0; i < wavetableSize; ++i)
            {
                const auto next = (size_t) ((i + 1) % wavetableSize);
                built[(size_t) t][(size_t) i] = { { low[(size_t) i], low[next], high[(size_t) i], high[next] } };
            }
        }
        return built;
    }();
    return quads;
}

namespace
{
const TextureKernel& chooseTextureKernel (InstructionSet set) noexcept
{
    // Whatever resolveInstructionSet gives other than avx512 or avx2 falls through to the SSE2
    // kernel.
    switch (resolveInstructionSet (set))
    {
        case InstructionSet::avx512:
            return avx512TextureKernel();
        case InstructionSet::avx2:
            return avx2TextureKernel();
        case InstructionSet::best:
        case InstructionSet::sse2:
            break;
    }
    return sse2TextureKernel();
}
} // namespace

// The batch's initialiser dereferences kernel, so kernel must stay declared before batch.
SideBySideTextures::SideBySideTextures (InstructionSet set)
    : kernel (&chooseTextureKernel (set)), batch (kernel->createBatch(), kernel->destroyBatch)
{
}

void SideBySideTextures::beginCall (SynthVoice* const* voices, int count, const TextureCallValues& call, const MacroScene& callScene,
                                    bool scenesVary, TextureInputs movingInputs, bool modulationOff, TexturePhaseSharing sharing, TextureFollowerRows followers,
                                    SharedVoiceRows voiceRows) noexcept
{
    // The kernel writes the voices' texture phases into this object's row, which texturePhases
    // then exposes.
    kernel->beginCall (batch.get(), voices, count, call, callScene, scenesVary, movingInputs, modulationOff, sharing, followers, voiceRows,
                       texturePhaseRow.data());
    open = true;
}

void SideBySideTextures::render (const bool* sounding, const TextureVoiceInput* inputs, float motionSignal, float* textures) noexcept
{
    kernel->render (batch.get(), sounding, inputs, motionSignal, textures);
}

void SideBySideTextures::endCall() noexcept
{
    kernel->endCall (batch.get());
    // After this, texturePhases returns null until the next beginCall.
    open = false;
}
} // namespace engine
