#pragma once

#include "engine/voice/HeldVoices.h"
#include "engine/voice/SynthVoice.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace engine
{
// The random states and sine phases of a call's voices held in rows from the call's start to its
// end. Within a sample the string model lanes draw from the random state and read the sine phase,
// and the texture lanes draw from the random state and step the sine phase: with every stage that
// touches them taking them from the rows, a sample loads and stores a row in place of a field of
// each voice's record (the records lie far apart). The caller holds them only for a call in which
// no other stage touches either field (no walks, no voice routes, no reduced oscillators).
class HeldVoiceRows
{
public:
    static constexpr int maxVoices = 32;

    void beginCall (SynthVoice* const* voices, int count) noexcept
    {
        voiceCount = std::min (count, maxVoices);
        for (int i = 0; i < maxVoices; ++i)
        {
            // Past the call's voices the rows hold a reset voice's values: lanes read them whole,
            // but nothing of those lanes is used.
            callVoices[(std::size_t) i] = i < voiceCount ? voices[i] : nullptr;
            randomStateRow[(std::size_t) i] = i < voiceCount ? voices[i]->randomState : 1u;
            sinePhaseRow[(std::size_t) i] = i < voiceCount ? voices[i]->sinePhase : 0.0;
        }
        open = true;
    }

    bool holding() const noexcept { return open; }

    // The rows while a call holds them (64-byte aligned, all maxVoices entries), else nulls.
    SharedVoiceRows rows() noexcept { return open ? SharedVoiceRows { randomStateRow.data(), sinePhaseRow.data() } : SharedVoiceRows {}; }

    // The rows back into the voices still active.
    void endCall() noexcept
    {
        if (! open)
            return;
        writeBackActiveLanes (callVoices, voiceCount, [this] (SynthVoice& voice, int c) {
            voice.randomState = randomStateRow[(std::size_t) c];
            voice.sinePhase = sinePhaseRow[(std::size_t) c];
        });
        open = false;
        voiceCount = 0;
    }

private:
    alignas (64) std::array<std::uint32_t, maxVoices> randomStateRow {};
    alignas (64) std::array<double, maxVoices> sinePhaseRow {};
    std::array<SynthVoice*, maxVoices> callVoices {};
    int voiceCount = 0;
    bool open = false;
};
} // namespace engine
