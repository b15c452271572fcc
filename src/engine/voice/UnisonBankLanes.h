#pragma once

#include "engine/lanes/InstructionSets.h"
#include "engine/voice/SynthVoice.h"

#include <array>
#include <cstdint>

// The unison banks of a render call's voices held lane-major for the whole call, in the calls
// where no layer reads the oscillator: the banks then only move on unheard, and every voice's
// copies advance together once the sample's sources are done. Each lane takes the double and
// float operations of the one-voice advance (advanceUnisonBank) in the same order: the added
// step, one subtraction of 2 pi where the sum reached it, fmod where it is still beyond; the
// pulse width eased once per pulse copy. So every phase and width comes out bit for bit as there.
namespace engine
{
constexpr int maxUnisonBankLanes = 32;

// What one render call fixes for the banks' advance.
struct UnisonBankCallValues
{
    int copies = 1;                          // the copies of each bank, 1..SynthVoice::maxUnison
    std::array<bool, SynthVoice::numBanks> sounds {}; // the banks the oscillator mix leaves moving
    int pulseEases = 0;                      // width eases per sample: copies times the moving pulse banks
    float pulseTarget = 0.5f;                // the width the pulse banks ease towards
};

struct UnisonBankLaneState
{
    using Column = double[maxUnisonBankLanes];
    alignas (64) Column phase[SynthVoice::numBanks][SynthVoice::maxUnison] {};
    alignas (64) Column increment[SynthVoice::numBanks][SynthVoice::maxUnison] {};
    alignas (64) float pulseWidth[maxUnisonBankLanes] {};
};

// Advances the first `laneCount` lanes (and the rest of their group of eight) by one sample. True
// where some moved phase is still 2 pi or beyond after the one subtraction: those take fmod
// afterwards, as the one-voice wrap does.
using UnisonBankLaneKernel = bool (*) (UnisonBankLaneState&, const UnisonBankCallValues&, int laneCount) noexcept;
UnisonBankLaneKernel unisonBankLaneKernelFor (InstructionSet set) noexcept;

class HeldUnisonBanks
{
public:
    explicit HeldUnisonBanks (InstructionSet set = InstructionSet::best) noexcept : kernel (unisonBankLaneKernelFor (set)) {}

    // The call's voices in order; from here on only the lanes hold their bank phases and pulse
    // widths. The voices' steps are copied in here and from takeSteps.
    void beginCall (SynthVoice* const* voices, int count, const UnisonBankCallValues& values) noexcept;
    bool holding() const noexcept { return open; }

    // The voice in call lane `lane` has written new steps (its control step or its glide).
    void takeSteps (int lane, const SynthVoice& voice) noexcept;

    // One sample of the call's voices, after their sources. Every lane moves: a voice stops
    // sounding within a call only where it ends, and an ended voice's lane is never read again.
    void advance() noexcept;

    // The phases and widths back into the call's voices that are still active.
    void endCall() noexcept;

private:
    UnisonBankLaneKernel kernel;
    UnisonBankLaneState state;
    UnisonBankCallValues values;
    std::array<SynthVoice*, maxUnisonBankLanes> laneVoices {};
    int voiceCount = 0;
    bool open = false;

    [[gnu::noinline]] void finishWrapping() noexcept;
};
} // namespace engine
