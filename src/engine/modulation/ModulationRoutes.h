#pragma once

#include "engine/RenderContext.h"
#include "engine/sound/ModulationVocabulary.h"

#include <array>
#include <cmath>

// Which routes of the matrix act, and at which rate. A target number alone decides its rate:
// voice (per voice and sample), motion (the LFO and random-generator settings), effect (once per
// block) or note-on.
namespace engine
{
constexpr bool isVoiceTarget (int t) noexcept { return (t >= 1 && t <= 53) || t == 63 || t == 65 || t == 66; }
constexpr bool isMotionTarget (int t) noexcept { return t >= 67 && t <= 96; }
constexpr bool isFxTarget (int t) noexcept { return t >= 97 && t <= 126; }
constexpr bool isNoteOnTarget (int t) noexcept { return (t >= 54 && t <= 62) || t == 64; }

// The per-voice sources (envelopes, followers, velocity, key and note): at the effect rate they
// need a scan of the voices.
constexpr bool isVoiceSource (int s) noexcept { return s >= 7 && s <= 14; }

// Matrix source numbers the evaluations name.
enum MatrixSource
{
    sourceLfo1 = 1, sourceLfo3 = 3, sourceRnd1 = 4, sourceRnd3 = 6,
    sourceAmpEnv = 7, sourceFilterEnv, sourceResonanceEnv, sourceBrightnessEnv, sourceFilterFollower,
    sourceVelocity, sourceKeyTrack, sourceNoteNumber, sourceResonanceDrift, sourceSlowMotion,
    sourceFirstMacro = 17, sourceLastMacro = 25, sourceMacroGlass = 26, sourceMacroGlow = 27
};

// The voice-rate sources each voice has of its own (its envelopes and followers, velocity, key,
// note and seed); every other source reads the same for all the voices of a sample.
constexpr bool isOwnVoiceSource (int s) noexcept { return isVoiceSource (s) || s == sourceSlowMotion; }

// "Key Track" and "Note Number" of a note.
inline float keyTrackSource (int note) noexcept { return juce::jlimit (-1.0f, 1.0f, (static_cast<float> (note) - 60.0f) / 48.0f); }
inline float noteNumberSource (int note) noexcept { return juce::jlimit (-1.0f, 1.0f, static_cast<float> (note) / 127.0f * 2.0f - 1.0f); }

// A shared source's value at the voice rate in a sample (0 for a voice's own sources).
float sharedVoiceSource (int source, const SampleModulation& modulation, const MacroScene& callScene, float sparkleAmount) noexcept;

// Limits that send NaN to the lower bound.
inline int limitIndex (int value, int highest) noexcept { return value < 0 ? 0 : (value > highest ? highest : value); }
inline float limitAmount (float value) noexcept { return value >= -1.0f ? (value > 1.0f ? 1.0f : value) : -1.0f; }

// A stored route as the matrix takes it: source limited to 0..27, target to 0..126, amount to
// -1..1. False when the route does nothing (|amount| 0.0001 or less, source or target "Off").
inline bool selectRoute (int source, int target, float amount, MatrixRoute& route) noexcept
{
    const float a = limitAmount (amount);
    if (std::abs (a) <= 0.0001f)
        return false;
    const int s = limitIndex (source, numMatrixSources - 1);
    const int t = limitIndex (target, numMatrixTargets - 1);
    if (s == 0 || t == 0)
        return false;
    route = { s, t, a };
    return true;
}

// The routes of the record whose targets `belongs` accepts, in route order.
template <typename Settings, typename Predicate>
void selectRoutes (const Settings& settings, Predicate belongs, RouteList& list) noexcept
{
    list.count = 0;
    for (int r = 0; r < numMatrixRoutes; ++r)
    {
        MatrixRoute route;
        const auto k = (size_t) r;
        if (selectRoute (settings.routeSources[k], settings.routeTargets[k], settings.routeAmounts[k], route) && belongs (route.target))
            list.routes[(size_t) list.count++] = route;
    }
}

// Offsets of the motion-rate targets, element t - 67 for target t, each limited to -1..1.
struct MotionOffsets
{
    static constexpr int firstTarget = 67;
    static constexpr int numTargets = 30;
    std::array<float, numTargets> offset {};
};

// The LFO and random-generator settings that the motion offsets move, from the snapshot's `base`.
ModulationParameters applyMotionOffsets (const ModulationParameters& base, const MotionOffsets& offsets) noexcept;
} // namespace engine
