#include "core/PluginProcessor.h"

#include "engine/EffectsFrame.h"
#include "engine/OnePole.h"
#include "engine/ReverbStage.h"

#include <algorithm>

namespace effects
{
float fullReverbWet (const PresetRecord& settings, const FxOffsets& offsets, float amount, const ReverbTypeRow& row) noexcept
{
    return std::min (0.76f, modulated (settings.reverbMix, 0.35f, offsets[fx::reverbMix]) * amount * row.wetGain);
}

LightReverbValues lightReverbValues (const PresetRecord& settings, float amount, double sampleRate) noexcept
{
    LightReverbValues v;
    v.wet = std::min (0.28f, clampTo (settings.reverbMix, 0.25f, 1.0f) * amount);
    const float size = clamp01 (settings.reverbSize);
    v.step = engine::onePoleCoefficient (900.0f + 4200.0f * clamp01 (settings.reverbDamp), sampleRate);
    v.feedback = 0.68f + 0.18f * size;
    v.gain = 0.16f + 0.22f * size;
    return v;
}
} // namespace effects

void QuoraneHalmoAudioProcessor::runLightReverb (float*, float*, int, float, float) {}

void QuoraneHalmoAudioProcessor::runFullReverb (float*, float*, int, const FxOffsets&, const ReverbTypeRow&, int, float, float) {}

void QuoraneHalmoAudioProcessor::clearReverb()
{
    std::fill (preDelayRingLeft.begin(), preDelayRingLeft.end(), 0.0f);
    std::fill (preDelayRingRight.begin(), preDelayRingRight.end(), 0.0f);
    preDelayWriteIndex = 0;
    clearPreDelayStates();
    reverbLevel = 0.0f;
    reverbEffect.reset();
}
