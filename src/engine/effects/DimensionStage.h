#pragma once

#include "engine/RenderContext.h"
#include "engine/effects/ModulatedDelay.h"
#include "engine/sound/PresetRecord.h"

// The dimension stage: four modulated taps over a pair of rings, each wet path band-limited,
// widened and softly saturated.
namespace effects
{
struct DimensionControls
{
    float mix = 0.0f;
    float rate = 0.0f;   // Hz
    float depth = 0.0f;
    float spread = 0.0f;
    float tone = 0.0f;
};

// The block's targets. While the stage is off and its wet share has faded, the rate, depth,
// spread and tone hold at `smoothed`.
DimensionControls dimensionTargets (const PresetRecord& settings, const FxOffsets& offsets, float amount, bool on,
                                    const DimensionControls& smoothed) noexcept;

// The four taps for the oscillator phases and the clamped spread and depth. With much depth and
// little spread tap D swings below 0 ms; the ring read limits it.
FourTaps dimensionTaps (double phase1, double phase2, float spread, float depth) noexcept;
} // namespace effects
