/*
 * Holds the output steps' state of one render call's voices in lane-major rows, using a kernel
 * chosen once at construction for the instruction set. beginCall copies each voice's fields into
 * the rows. render hands the rows to the kernel once per sample. endCall copies the changed fields
 * back. The calls go beginCall, then any number of render calls, then endCall; in between, the
 * voices' own fields are stale.
 */
#include "engine/voice/VoiceOutputLanes.h"

#include "engine/lanes/EngineMath.h"
#include "engine/lanes/Lanes.h"
#include "engine/voice/HeldVoices.h"

#include <algorithm>
#include <cstdint>
#include <emmintrin.h>

// The SSE2 form is compiled here in its own namespace; the wider forms come from their own source
// files.
#define HALMO_OUTPUT_KERNEL_NAMESPACE outputSse2
#define HALMO_OUTPUT_KERNEL_WIDTH 4
#include "engine/voice/VoiceOutputLanesKernel.h"
#undef HALMO_OUTPUT_KERNEL_WIDTH
#undef HALMO_OUTPUT_KERNEL_NAMESPACE

namespace engine
{
// The wider kernels (VoiceOutputLanesAvx2.cpp, VoiceOutputLanesAvx512.cpp).
namespace outputAvx2
{
void renderOutputLanes (VoiceOutputLaneState&, SynthVoice* const*, int, std::uint32_t, const float*, const VoiceOutputCallValues&,
                        const VoiceOutputSampleValues&, float&, float&) noexcept;
}
namespace outputAvx512
{
void renderOutputLanes (VoiceOutputLaneState&, SynthVoice* const*, int, std::uint32_t, const float*, const VoiceOutputCallValues&,
                        const VoiceOutputSampleValues&, float&, float&) noexcept;
}

namespace
{
HeldOutputLanes::Kernel outputKernelFor (InstructionSet set) noexcept
{
    // A set that resolves to best or sse2 falls through to the SSE2 kernel.
    switch (resolveInstructionSet (set))
    {
        case InstructionSet::avx512: return outputAvx512::renderOutputLanes;
        case InstructionSet::avx2: return outputAvx2::renderOutputLanes;
        case InstructionSet::best:
        case InstructionSet::sse2: break;
    }
    return outputSse2::renderOutputLanes;
}
} // namespace

HeldOutputLanes::HeldOutputLanes (InstructionSet set) noexcept : kernel (outputKernelFor (set))
{
}

void HeldOutputLanes::beginCall (SynthVoice* const* voices, int count, const VoiceOutputCallValues& call) noexcept
{
    // A negative count gives 0 lanes and a closed call; a count above 32 is cut to 32.
    voiceCount = std::clamp (count, 0, maxOutputLanes);
    open = voiceCount > 0;
    callValues = call;
    if (! open)
        return;
    // Every lane is filled, not just voiceCount of them, so a group's whole-register loads read
    // real voices. For example, with count 5, lanes 5 to 31 repeat voices[4].
    for (int l = 0; l < maxOutputLanes; ++l)
    {
        const auto* voice = laneVoices[(size_t) l] = voices[std::min (l, voiceCount - 1)];
        state.fadeIn[l] = voice->fadeIn;
        state.stealCarry[l] = voice->stealCarry;
        state.dcInput[l] = voice->dcInput;
        state.dcOutput[l] = voice->dcOutput;
        state.panPosition[l] = voice->panPosition;
        state.sideSignal[l] = voice->sideSignal;
        state.spread[l] = voice->panOffset + voice->voiceSeed;
        state.seed[l] = voice->voiceSeed;
        state.panSeed[l] = 2.3 * voice->voiceSeed;
        state.breatheOffset[l] = voice->breathePhase;
        // Sum, level and slow drift start at 0 until setInputs or the single setters fill them.
        state.sum[l] = state.level[l] = state.slowDrift[l] = 0.0f;
        // The call's shape stands until setShape overrides it for a lane under voice routes.
        state.widthOffset[l] = call.widthOffset;
        state.shapedWidth[l] = call.shapedWidth;
        state.shapedMotion[l] = call.shapedMotion;
    }
}

void HeldOutputLanes::render (std::uint32_t finishing, const float* textures, const VoiceOutputSampleValues& sample, float& left,
                              float& right) noexcept
{
    kernel (state, laneVoices.data(), voiceCount, finishing, textures, callValues, sample, left, right);
}

void HeldOutputLanes::endCall() noexcept
{
    // Without an open call, nothing is held, so nothing is written back.
    if (! open)
        return;
    // Only the six fields the kernel updates go back; the values fixed for the call are not
    // written back.
    writeBackActiveLanes (laneVoices, voiceCount, [this] (SynthVoice& voice, int l) {
        voice.fadeIn = state.fadeIn[l];
        voice.stealCarry = state.stealCarry[l];
        voice.dcInput = state.dcInput[l];
        voice.dcOutput = state.dcOutput[l];
        voice.panPosition = state.panPosition[l];
        voice.sideSignal = state.sideSignal[l];
    });
    // Closing the call makes a second endCall a no-op.
    open = false;
    voiceCount = 0;
}
} // namespace engine
