#pragma once

#include "engine/RenderContext.h"
#include "engine/sound/PresetRecord.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// What every stage of the effects chain shares: the levels below which a signal counts as
// silent, the clamps, the block's stage amounts and the scrub of non-finite input.
namespace effects
{
// A dry peak or a stage's tail level at or below this counts as silence.
constexpr float silenceThreshold = 0.00003f;

// A NaN fails both comparisons and lands on the lower bound, so a bad setting or offset never
// lodges in a stage's smoothed controls or filter states.
template <typename T>
constexpr T clampTo (T value, T low, T high) noexcept
{
    return value > low ? (value < high ? value : high) : low;
}

constexpr float clamp01 (float value) noexcept { return clampTo (value, 0.0f, 1.0f); }

// The matrix targets of the effect parameters, as FxOffsets indexes them.
namespace fx
{
enum Target : int
{
    chorusAmount = 97, chorusRate, chorusDepth, chorusMix,
    ensembleAmount, ensembleRate, ensembleDepth, ensembleSpread, ensembleMix,
    dimensionAmount, dimensionRate, dimensionDepth, dimensionSpread, dimensionTone, dimensionMix,
    delayTime, delayFeedback, delayMix,
    reverbAmount, reverbSize, reverbDamp, reverbMix,
    glassAmount, glassColor, glassMotion, glassMix,
    glowAmount, glowWarmth, glowBloom, glowMix
};
} // namespace fx

// A one-pole state decaying toward 0 under flush-to-zero stalls just above the smallest normal
// float (its step flushes to 0) and would keep a stage's output off zero for ever; far below
// anything audible it is set to 0 instead.
constexpr float settled (float state) noexcept
{
    return state > -1.0e-20f && state < 1.0e-20f ? 0.0f : state;
}

// True when the smoothing step `value += (target - value) * k` gives back the very bits of
// `value` (a signed zero included): every later step then does too, so the value holds for as
// long as the target and the coefficient do.
inline bool heldAt (float value, float target, float k) noexcept
{
    const float next = value + (target - value) * k;
    std::uint32_t before, after;
    std::memcpy (&before, &value, sizeof (before));
    std::memcpy (&after, &next, sizeof (after));
    return before == after;
}

// A setting moved by its route offset: clamp01 (setting + weight x offset).
constexpr float modulated (float setting, float weight, float offset) noexcept { return clamp01 (setting + weight * offset); }

// A tail level one block further on while its stage does not process: it falls by `factor` per
// block and becomes 0 once it is silent.
constexpr float decayedLevel (float level, float factor) noexcept
{
    const float next = level * factor;
    return next < silenceThreshold ? 0.0f : next;
}

// "Full" and "Optimal" run every stage and the effect routes; the two saver modes keep only the
// reverb.
constexpr bool allStagesRun (int mode) noexcept { return mode < 2; }

// How much of the reverb amount each performance mode keeps.
constexpr float reverbModeScale (int mode) noexcept
{
    return mode <= 1 ? 1.0f : (mode == 2 ? 0.35f : 0.22f);
}

// The stage amounts of one block, 0 where the stage is switched off or its mode drops it.
struct EffectAmounts
{
    float chorus = 0.0f;
    float ensemble = 0.0f;
    float dimension = 0.0f;
    float reverb = 0.0f;
};

EffectAmounts effectAmounts (const PresetRecord& settings, const FxOffsets& offsets, int mode) noexcept;

// Replaces every NaN or infinity with 0, so that one bad sample cannot poison a stage's state.
void zeroNonFinite (float* samples, int numSamples) noexcept;
} // namespace effects
