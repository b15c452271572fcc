/*
 * Copies each voice's state and each LFO's phase into atomic display slots, and reads the voice
 * slots back as plain records for drawing. publishDisplayData writes every field of every slot.
 * For voices that are not active it writes neutral values instead of the voice's leftover fields.
 * copyVoiceDisplay loads those words into an array of VoiceDisplayRecord. Slots share their index
 * with voices, and LFO phases share theirs with lfoPhaseAccumulators.
 */
#include "engine/Engine.h"

#include <cmath>

namespace
{
// Each display word only has to arrive untorn, not ordered against its neighbours, so relaxed
// order is enough.
constexpr auto relaxed = std::memory_order_relaxed;

// Levels are drawn as 0..1; an inactive voice draws nothing.
float displayLevel (bool active, float level) noexcept
{
    // A level of 1.3 draws as 1.0. A level of -0.2, or a NaN, draws as 0 because the comparison
    // with 0 fails.
    return active && level > 0.0f ? std::min (level, 1.0f) : 0.0f;
}
} // namespace

void Engine::publishDisplayData()
{
    for (size_t i = 0; i < voices.size(); ++i)
    {
        const auto& voice = voices[i];
        auto& slot = voiceDisplay[i];
        const bool on = voice.active;

        // An inactive voice publishes held and released as 0 even if its own flags were left set.
        slot.held.store (on && voice.held ? 1 : 0, relaxed);
        slot.released.store (on && voice.released ? 1 : 0, relaxed);
        // -1 means no note, the same as the slot's default.
        slot.note.store (on ? voice.note : -1, relaxed);
        slot.age.store (on ? static_cast<float> (voice.age) : 0.0f, relaxed);
        slot.releaseAge.store (on ? static_cast<float> (voice.releaseAge) : 0.0f, relaxed);
        slot.ampEnv.store (displayLevel (on, voice.ampEnvLevel), relaxed);
        slot.filterEnv.store (displayLevel (on, voice.filterEnvLevel), relaxed);
        slot.resonanceEnv.store (displayLevel (on, voice.env3Level), relaxed);
        slot.brightnessEnv.store (displayLevel (on, voice.brightnessFollower), relaxed);
        slot.filterFollower.store (displayLevel (on, voice.filterFollower), relaxed);
        slot.active.store (on ? 1 : 0, relaxed);
    }

    for (size_t k = 0; k < lfoDisplayPhases.size(); ++k)
    {
        // Turns the accumulated radians into cycles and keeps the fractional part. Because floor
        // rounds down, a phase of -0.25 cycles shows as 0.75.
        const double cycles = lfoPhaseAccumulators[k] / juce::MathConstants<double>::twoPi;
        const auto fraction = static_cast<float> (cycles - std::floor (cycles));
        lfoDisplayPhases[k].store (juce::jlimit (0.0f, 1.0f, fraction), relaxed);
    }
}

// Returns the records by value, so the caller draws from its own copy while the slots keep
// changing.
std::array<VoiceDisplayRecord, Engine::numVoices> Engine::copyVoiceDisplay() const
{
    std::array<VoiceDisplayRecord, numVoices> records {};
    for (size_t i = 0; i < records.size(); ++i)
    {
        const auto& slot = voiceDisplay[i];
        auto& record = records[i];
        // Any nonzero word reads as true.
        record.active = slot.active.load (relaxed) != 0;
        record.held = slot.held.load (relaxed) != 0;
        record.released = slot.released.load (relaxed) != 0;
        record.note = slot.note.load (relaxed);
        record.age = slot.age.load (relaxed);
        record.releaseAge = slot.releaseAge.load (relaxed);
        record.ampEnv = slot.ampEnv.load (relaxed);
        record.filterEnv = slot.filterEnv.load (relaxed);
        record.resonanceEnv = slot.resonanceEnv.load (relaxed);
        record.brightnessEnv = slot.brightnessEnv.load (relaxed);
        record.filterFollower = slot.filterFollower.load (relaxed);
    }
    return records;
}
