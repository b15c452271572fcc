#pragma once

#include "engine/RenderContext.h"
#include "engine/effects/ModulatedDelay.h"
#include "engine/sound/PresetRecord.h"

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

// The four taps for the oscillator phases and the clamped spread and depth: taps A and D swing
// around 8.5 .. 12 ms, B and C around 15 .. 21 ms, further apart with more spread.
FourTaps ensembleTaps (double phase1, double phase2, float spread, float depth) noexcept;
} // namespace effects
