#include "core/PluginProcessor.h"

#include "engine/ChorusStage.h"
#include "engine/EffectsFrame.h"
#include "engine/OnePole.h"

#include <algorithm>
#include <cmath>

namespace effects
{
float chorusMixTarget (const PresetRecord& settings, const FxOffsets& offsets, float amount, bool on) noexcept
{
    return on ? std::min (0.78f, modulated (settings.chorusMix, 0.35f, offsets[fx::chorusMix]) * amount) : 0.0f;
}

float smoothChorusMix (float current, float target, double sampleRate) noexcept
{
    // A 24 Hz step taken once per block, not per sample: the share glides over many blocks.
    const float next = current + (target - current) * engine::onePoleCoefficient (24.0f, sampleRate);
    return next < 0.000001f && target <= 0.000001f ? 0.0f : next;
}

float chorusRate (const PresetRecord& settings, const FxOffsets& offsets) noexcept
{
    return clampTo (settings.chorusRate * std::exp2 (offsets[fx::chorusRate]), 0.03f, 0.95f);
}

float chorusDepth (const PresetRecord& settings, const FxOffsets& offsets, float amount) noexcept
{
    return clampTo (amount * 0.14f + modulated (settings.chorusDepth, 0.35f, offsets[fx::chorusDepth]), 0.05f, 0.95f);
}
} // namespace effects

void QuoraneHalmoAudioProcessor::runChorus (float*, float*, int, const FxOffsets&, float) {}
