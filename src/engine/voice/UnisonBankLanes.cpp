/*
 * Picks the held banks' kernel for an instruction set and runs one render call of lane-major
 * unison banks. beginCall copies each voice's bank phases, steps and pulse width into columns,
 * takeSteps refreshes one lane's steps, advance runs the kernel once per sample and wraps leftover
 * phases, and endCall writes phases and widths back. beginCall opens the call before any advance;
 * endCall does nothing when no call is open.
 */
#include "engine/voice/UnisonBankLanes.h"

#include "engine/lanes/EngineMath.h"
#include "engine/voice/HeldVoices.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The SSE2 kernel is built here under the library's own flags and is the fallback for every set
// without a wider kernel.
#define HALMO_UNISON_KERNEL_NAMESPACE unisonSse2
#include "engine/voice/UnisonBankLanesKernel.h"
#undef HALMO_UNISON_KERNEL_NAMESPACE

namespace engine
{
// The wider kernels (UnisonBankLanesAvx2.cpp, UnisonBankLanesAvx512.cpp).
namespace unisonAvx2
{
bool advanceUnisonBankLanes (UnisonBankLaneState&, const UnisonBankCallValues&, int) noexcept;
}
namespace unisonAvx512
{
bool advanceUnisonBankLanes (UnisonBankLaneState&, const UnisonBankCallValues&, int) noexcept;
}

UnisonBankLaneKernel unisonBankLaneKernelFor (InstructionSet set) noexcept
{
    // avx512 and avx2 take their wider kernels; whatever resolves to best or sse2 falls through to
    // the SSE2 kernel below.
    switch (resolveInstructionSet (set))
    {
        case InstructionSet::avx512: return unisonAvx512::advanceUnisonBankLanes;
        case InstructionSet::avx2: return unisonAvx2::advanceUnisonBankLanes;
        case InstructionSet::best:
        case InstructionSet::sse2: break;
    }
    return unisonSse2::advanceUnisonBankLanes;
}

void HeldUnisonBanks::beginCall (SynthVoice* const* voices, int count, const UnisonBankCallValues& callValues) noexcept
{
    // Counts beyond 32 lanes are dropped, and copies are held to 1..maxUnison so the kernel's
    // loops stay inside the columns.
    voiceCount = std::clamp (count, 0, maxUnisonBankLanes);
    values = callValues;
    values.copies = std::clamp (values.copies, 1, SynthVoice::maxUnison);
    auto& s = state;
    for (int c = 0; c < maxUnisonBankLanes; ++c)
    {
        // Past the call's voices the lanes never move; they hold plain values all the same.
        const SynthVoice* voice = c < voiceCount ? voices[c] : nullptr;
        laneVoices[(size_t) c] = c < voiceCount ? voices[c] : nullptr;
        for (int bank = 0; bank < SynthVoice::numBanks; ++bank)
            for (int j = 0; j < values.copies; ++j)
            {
                // Only the first `copies` rows are filled; the kernel and the write-back read no
                // others.
                s.phase[bank][j][c] = voice != nullptr ? voice->unisonPhases[(size_t) bank][(size_t) j] : 0.0;
                s.increment[bank][j][c] = voice != nullptr ? voice->unisonIncrements[(size_t) bank][(size_t) j] : 0.0;
            }
        s.pulseWidth[c] = voice != nullptr ? voice->pulseWidth : 0.5f;
    }
    open = true;
}

void HeldUnisonBanks::takeSteps (int lane, const SynthVoice& voice) noexcept
{
    for (int bank = 0; bank < SynthVoice::numBanks; ++bank)
        for (int j = 0; j < values.copies; ++j)
            state.increment[bank][j][lane] = voice.unisonIncrements[(size_t) bank][(size_t) j];
}

void HeldUnisonBanks::advance() noexcept
{
    // The kernel answers true only where a phase is still 2 pi or beyond after its one
    // subtraction, as when a step itself reaches 2 pi.
    if (kernel (state, values, voiceCount))
        finishWrapping();
}

void HeldUnisonBanks::finishWrapping() noexcept
{
    for (int bank = 0; bank < SynthVoice::numBanks; ++bank)
    {
        // Silent banks are skipped because the kernel does not move them either.
        if (! values.sounds[(size_t) bank])
            continue;
        for (int j = 0; j < values.copies; ++j)
            for (double& phase : state.phase[bank][j])
                if (phase >= twoPi)
                    phase = std::fmod (phase, twoPi);
    }
}

void HeldUnisonBanks::endCall() noexcept
{
    if (! open)
        return;
    writeBackActiveLanes (laneVoices, voiceCount, [this] (SynthVoice& voice, int c) {
        for (int bank = 0; bank < SynthVoice::numBanks; ++bank)
            for (int j = 0; j < values.copies; ++j)
                voice.unisonPhases[(size_t) bank][(size_t) j] = state.phase[bank][j][c];
        voice.pulseWidth = state.pulseWidth[c];
    });
    // Closing here means a second endCall writes nothing back.
    open = false;
}
} // namespace engine
