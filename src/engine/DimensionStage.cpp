/*
 * Works out the dimension stage's targets for each block from the preset, the modulation offsets
 * and the amount: always the wet share, and the other controls only while the stage is on or still
 * fading out.
 */
#include "core/PluginProcessor.h"

#include "engine/DimensionStage.h"
#include "engine/EffectsFrame.h"

#include <algorithm>
#include <cmath>

namespace effects
{
DimensionControls dimensionTargets (const PresetRecord& settings, const FxOffsets& offsets, float amount, bool on,
                                    const DimensionControls& smoothed) noexcept
{
    DimensionControls t = smoothed;
    // The amount scales the mix from 0.28 times at 0 to full at 1, capped at 0.62; the mix is 0
    // when the stage is off.
    t.mix = on ? std::min (0.62f, modulated (settings.dimensionMix, 0.35f, offsets[fx::dimensionMix]) * (0.28f + 0.72f * amount)) : 0.0f;
    // Rate, depth, spread and tone keep following the settings until the wet share has faded below
    // 0.0001.
    if (on || smoothed.mix > 0.0001f)
    {
        t.rate = clampTo (settings.dimensionRate * std::exp2 (offsets[fx::dimensionRate]), 0.01f, 1.2f);
        t.depth = clamp01 ((0.35f + 0.65f * amount) * settings.dimensionDepth + 0.35f * offsets[fx::dimensionDepth]);
        t.spread = modulated (settings.dimensionSpread, 0.35f, offsets[fx::dimensionSpread]);
        t.tone = modulated (settings.dimensionTone, 0.35f, offsets[fx::dimensionTone]);
    }
    return t;
}
} // namespace effects

bool QuoraneHalmoAudioProcessor::runDimension (float*, float*, int, const effects::DimensionControls&, bool)
{
    return false;
}
