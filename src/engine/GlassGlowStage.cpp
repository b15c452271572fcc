#include "core/PluginProcessor.h"

#include "engine/EffectsFrame.h"
#include "engine/GlassGlowStage.h"

#include <algorithm>

namespace effects
{
GlassGlowControls glassGlowTargets (const PresetRecord& settings, const FxOffsets& offsets, bool on,
                                    const GlassGlowControls& smoothed) noexcept
{
    GlassGlowControls t = smoothed;
    if (on || smoothed.glassMix > 0.0001f || smoothed.glowMix > 0.0001f)
    {
        t.glassAmount = modulated (settings.sparkleAmount, 0.4f, offsets[fx::glassAmount]);
        t.glassColor = modulated (settings.sparkleColor, 0.35f, offsets[fx::glassColor]);
        t.glassMotion = modulated (settings.sparkleMotion, 0.35f, offsets[fx::glassMotion]);
        t.glassMix = on ? std::min (0.42f, modulated (settings.sparkleMix, 0.35f, offsets[fx::glassMix]) * (0.2f + 0.8f * t.glassAmount)) : 0.0f;
        t.glowAmount = modulated (settings.glowAmount, 0.4f, offsets[fx::glowAmount]);
        t.glowWarmth = modulated (settings.glowWarmth, 0.35f, offsets[fx::glowWarmth]);
        t.glowBloom = modulated (settings.glowBloom, 0.35f, offsets[fx::glowBloom]);
        t.glowMix = on ? std::min (0.48f, modulated (settings.glowMix, 0.35f, offsets[fx::glowMix]) * (0.2f + 0.8f * t.glowAmount)) : 0.0f;
    }
    else
    {
        t.glassAmount = t.glassMix = t.glowAmount = t.glowMix = 0.0f;
    }
    return t;
}

float glassGlowNorm (float glowMix, float glassMix) noexcept
{
    return 1.0f / (1.0f + 0.26f * clampTo (glowMix, 0.0f, 0.48f) + 0.18f * clampTo (glassMix, 0.0f, 0.42f));
}
} // namespace effects

bool QuoraneHalmoAudioProcessor::runGlassAndGlow (float*, float*, int, const effects::GlassGlowControls&)
{
    return false;
}
