#pragma once

#include "core/PresetRecord.h"
#include "engine/RenderContext.h"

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
} // namespace effects
