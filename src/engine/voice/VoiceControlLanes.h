#pragma once

#include "engine/RenderContext.h"
#include "engine/RenderTier.h"
#include "engine/voice/SynthVoice.h"

#include <array>
#include <cstdint>

// A voice's control values of each sample: the brightness and filter followers, its three
// envelopes, the end test before the level follower, the smoothed third envelope, and (after the
// string model) the level follower with its end test. stepVoiceControl and followVoiceLevel are
// one voice's steps; HeldVoiceControl takes a render call's voices lane-major and steps them all
// together, each lane with the same float operations in the same order, so every voice comes out
// bit for bit as on its own.
namespace engine
{
// What one render call's control steps read; fixed for the call.
struct VoiceControlCallValues
{
    float riseBrightness = 0.0f, riseFilter = 0.0f, fallBrightness = 0.0f, fallFilter = 0.0f;
    float levelAttack = 1.0f, levelRelease = 1.0f;
    RenderTier tier;
};

inline VoiceControlCallValues controlCallValues (const RenderCall& call) noexcept
{
    VoiceControlCallValues values;
    values.riseBrightness = call.riseBrightness;
    values.riseFilter = call.riseFilter;
    values.fallBrightness = call.fallBrightness;
    values.fallFilter = call.fallFilter;
    values.levelAttack = call.levelAttackCoefficient;
    values.levelRelease = call.levelReleaseCoefficient;
    values.tier = call.tier;
    return values;
}

// A voice's envelope outputs of the sample, and the smoothed third envelope clamped to 0..1.
struct VoiceControlSample
{
    float amp = 0.0f, filter = 0.0f, thirdSmoothed = 0.0f;
};

// The voice's followers and envelopes step; false when the voice ends before its level
// follower (the caller resets it).
bool stepVoiceControl (SynthVoice& voice, const VoiceControlCallValues& call, VoiceControlSample& sample) noexcept;

// The voice's level moves towards its target for the amp envelope's `amp`; `anyAudible` turns true
// when the voice can be heard. False when the voice ends here: the caller resets it once the
// sample's filters are through with it.
bool followVoiceLevel (SynthVoice& voice, const VoiceControlCallValues& call, float amp, bool& anyAudible) noexcept;

// The ends are tested on the voice's own fields and envelope stages, which the lanes keep current.
bool endsBeforeLevelFollower (const SynthVoice& voice, const RenderTier& tier, float amp, float filter) noexcept;
bool endsAfterLevelFollower (const SynthVoice& voice, const RenderTier& tier, float amp) noexcept;

// A call's voices (lane l is the call's voice l) from beginCall to endCall. The followers, the
// envelope outputs and the level go to the voices' fields every sample, as the one-voice steps
// leave them, since other passes of the sample read them there; the envelope values and the
// smoothed third envelope stay in the lanes and go back at the call's end. An envelope leaving
// its stage steps on its own object (the one-voice form), and its lane takes over from there.
// Voices only end within a call: a lane whose voice ends is never written back.
class HeldVoiceControl
{
public:
    static constexpr int maxLanes = 32;
    static constexpr int envelopes = 3; // amp, filter, third

    void beginCall (SynthVoice* const* voices, int count, const VoiceControlCallValues& call) noexcept;
    bool holding() const noexcept { return laneCount > 0; }

    // Every sounding lane's step of the sample: followers, envelopes, the end test (an ending
    // voice is reset here) and the smoothed third envelope. Returns the lanes that sound on.
    std::uint32_t stepControl() noexcept;
    VoiceControlSample sample (int lane) const noexcept
    {
        return { output[0][(size_t) lane], output[1][(size_t) lane], thirdSmoothed[(size_t) lane] };
    }

    // The level followers of the lanes that sound this sample; returns the lanes whose voices end
    // at their followers (the caller resets them) and turns `anyAudible` true as the one-voice steps do.
    std::uint32_t followLevels (bool& anyAudible) noexcept;

    void endCall() noexcept;

    // Each lane's level as its follower left it this sample (entry l lane l's, maxLanes entries,
    // 64-byte aligned; 0 past the call's voices), which is the sounding voices' own level.
    const float* levels() const noexcept { return level.data(); }
    // Each lane's smoothed third envelope of the sample (entry l lane l's; 0 past the call's
    // voices up to a multiple of four lanes).
    const float* smoothedThirdEnvelopes() const noexcept { return thirdSmoothed.data(); }
    // Each sounding lane's amp and filter envelope outputs of the sample (entry l lane l's), as sample (l) gives them.
    const float* ampEnvelopes() const noexcept { return output[0].data(); }
    const float* filterEnvelopes() const noexcept { return output[1].data(); }
    // Each lane's brightness and filter followers as the sample's step left them (entry l lane l's,
    // maxLanes entries), which are the sounding voices' own.
    const float* brightnessFollowers() const noexcept { return brightness.data(); }
    const float* filterFollowers() const noexcept { return filterFollower.data(); }
    // The lanes whose amp or filter envelope is not idle: their voices do not end with the sample.
    std::uint32_t envelopesActive() const noexcept { return lanes[0].active | lanes[1].active; }

private:
    using Row = std::array<float, maxLanes>;
    struct alignas (16) EnvelopeLanes
    {
        Row value, previous, step, fixedValue, lower, upper;
        std::array<std::uint32_t, maxLanes> fixed; // all bits set where the stage holds its value
        std::uint32_t active = 0;                  // the lanes whose stage is not idle
        std::uint32_t holding = 0;                 // the lanes whose stage holds its value
    };

    VoiceEnvelope& envelopeOf (int e, int lane) const noexcept;
    std::uint32_t belowEndLevel() const noexcept; // the lanes whose level is below the first end test's limit
    void endBeforeLevelFollowers (std::uint32_t below) noexcept;
    std::uint32_t endAtLevelFollowers (std::uint32_t audible, std::uint32_t ending, bool& anyAudible) noexcept;
    void takeStage (int e, int lane) noexcept;

    std::array<SynthVoice*, maxLanes> voices {};
    int laneCount = 0;
    std::uint32_t sounding = 0, letGo = 0, released = 0;
    // Once a sample leaves a part of every lane's step as it was (the followers at their fixed
    // points, every envelope holding its stage, the smoothed third envelope and the level at
    // theirs once the envelopes hold), each later sample of the call would repeat that part bit
    // for bit, so it stops; the end tests go on, since release ages move on.
    bool followersSteady = false, envelopesSteady = false, smoothedSteady = false, levelSteady = false;
    std::uint32_t steadyBelowEndLevel = 0, steadyAudible = 0, steadyEnding = 0;
    VoiceControlCallValues values;

    alignas (16) Row brightness, brightnessTarget, brightnessRate;
    alignas (16) Row filterFollower, filterTarget, filterRate;
    alignas (16) Row smoothed, thirdSmoothed;
    alignas (64) Row level;
    alignas (16) Row levelGain;
    alignas (16) std::array<std::uint32_t, maxLanes> notHeld;
    alignas (16) std::array<Row, envelopes> output;
    std::array<EnvelopeLanes, envelopes> lanes;
};
} // namespace engine
