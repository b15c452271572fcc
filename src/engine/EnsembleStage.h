#pragma once

#include "core/PresetRecord.h"
#include "engine/RenderContext.h"

// The ensemble: four modulated taps over a pair of rings, cross-fed, toned and softly
// saturated.
namespace effects
{
struct EnsembleControls
{
    float mix = 0.0f;
    float rate = 0.0f;   // Hz
    float depth = 0.0f;
    float spread = 0.0f;
};

// The block's targets. While the stage is off and its wet share has faded, the rate, depth and
// spread hold at `smoothed`, the values they have reached.
EnsembleControls ensembleTargets (const PresetRecord& settings, const FxOffsets& offsets, float amount, bool on,
                                  const EnsembleControls& smoothed) noexcept;
} // namespace effects
