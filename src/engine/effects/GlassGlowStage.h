#pragma once

#include "engine/RenderContext.h"
#include "engine/effects/EffectsFrame.h"
#include "engine/sound/PresetRecord.h"

// Glass and glow: a bright, slowly shimmering layer from the top of the signal with a trace of
// noise, and a warm, blooming layer from its low and middle bands, added to the signal and
// saturated with it.
namespace effects
{
struct GlassGlowControls
{
    float glassAmount = 0.0f, glassColor = 0.0f, glassMotion = 0.0f, glassMix = 0.0f;
    float glowAmount = 0.0f, glowWarmth = 0.0f, glowBloom = 0.0f, glowMix = 0.0f;
};

// The block's targets. Off, the mixes aim at 0; once both smoothed mixes have faded the amounts
// aim at 0 as well and the colour, motion, warmth and bloom hold at `smoothed`.
GlassGlowControls glassGlowTargets (const PresetRecord& settings, const FxOffsets& offsets, bool on,
                                    const GlassGlowControls& smoothed) noexcept;

// The stage's output gain for the two smoothed mixes: 1 / (1 + 0.26 glow + 0.18 glass), each mix
// limited to its range first.
inline float glassGlowNorm (float glowMix, float glassMix) noexcept
{
    return 1.0f / (1.0f + 0.26f * clampTo (glowMix, 0.0f, 0.48f) + 0.18f * clampTo (glassMix, 0.0f, 0.42f));
}
} // namespace effects
