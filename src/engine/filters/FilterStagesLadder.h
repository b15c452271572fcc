#pragma once

#include "engine/lanes/EngineMath.h"
#include "engine/voice/SynthVoice.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

// What the drive and filter chain's one-voice form (FilterStages.cpp) and its side-by-side kernels
// (FilterLanesKernel.h) share.
namespace engine::filterDetail
{
// The voice's rippleState: per ladder use the coefficient g, the feedback k and a countdown to
// the next recalculation; then the two all-pass states and the ripple feedback.
constexpr std::size_t ladderCoefficientSlot (int use) noexcept { return (std::size_t) (3 * use); }
constexpr std::size_t ladderFeedbackSlot (int use) noexcept { return (std::size_t) (3 * use + 1); }
constexpr std::size_t ladderCountdownSlot (int use) noexcept { return (std::size_t) (3 * use + 2); }
constexpr std::size_t firstAllpassInput = 6, firstAllpassOutput = 7;
constexpr std::size_t secondAllpassInput = 8, secondAllpassOutput = 9;
constexpr std::size_t rippleFeedback = 10;

// The ladder's coefficients for one use, redone only when the settings have moved audibly, or
// every ninth call. Inline, so that each kernel takes it into its loop over the voices.
struct LadderCoefficients
{
    float g, k;
};

constexpr int ladderRecalculationInterval = 8;

// The recalculation itself, on the cache wherever it is kept (in the voice, or in lanes while a
// render call holds it).
inline void recalculateLadder (float fc, float r, float& cachedCutoff, float& cachedResonance, float& g, float& k, float& countdown,
                               double sampleRate) noexcept
{
    // The feedback depends on the resonance alone, which mostly holds still while the cutoff
    // moves: the power is taken again only for a resonance it was not taken for.
    if (r != cachedResonance)
        k = 3.2f * std::pow ((r - 0.01f) / 1.99f, 1.15f);
    // Likewise the exponential, for a cutoff that has not moved since (a held note's smoothed
    // cutoff settles, and the countdown alone then calls for the same g again). The cache starts
    // at -1, below every clamped cutoff, and the sample rate is fixed for a voice's life.
    if (fc != cachedCutoff)
        g = static_cast<float> (1.0 - std::exp (-twoPi * 1.08 * fc / sampleRate));
    cachedCutoff = fc;
    cachedResonance = r;
    countdown = static_cast<float> (ladderRecalculationInterval);
}

inline LadderCoefficients ladderCoefficients (SynthVoice& voice, float cutoff, float resonance, int use, double sampleRate) noexcept
{
    const float fc = std::clamp (cutoff, 20.0f, 19500.0f);
    const float r = std::clamp (resonance, 0.01f, 2.0f);

    auto& cachedCutoff = voice.ladderCache[(size_t) (2 * use)];
    auto& cachedResonance = voice.ladderCache[(size_t) (2 * use + 1)];
    auto& g = voice.rippleState[ladderCoefficientSlot (use)];
    auto& k = voice.rippleState[ladderFeedbackSlot (use)];
    auto& countdown = voice.rippleState[ladderCountdownSlot (use)];

    if (countdown <= 0.0f || std::abs (cachedCutoff - fc) > std::max (0.006f * fc, 8.0f) || std::abs (cachedResonance - r) > 0.0035f)
        recalculateLadder (fc, r, cachedCutoff, cachedResonance, g, k, countdown, sampleRate);
    else
        countdown -= 1.0f;
    return { g, k };
}
} // namespace engine::filterDetail
