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

// The framework's chorus turns a copy of the block into its wet signal alone (mix 1); the wet
// share then replaces that much of the dry signal.
[[gnu::noinline]] void QuoraneHalmoAudioProcessor::runChorus (float* left, float* right, int numSamples, const FxOffsets& offsets, float amount)
{
    auto* wetLeft = effectScratch.getWritePointer (0);
    auto* wetRight = effectScratch.getWritePointer (1);
    juce::FloatVectorOperations::copy (wetLeft, left, numSamples);
    juce::FloatVectorOperations::copy (wetRight, right, numSamples);

    chorusEffect.setRate (effects::chorusRate (settings, offsets));
    chorusEffect.setDepth (effects::chorusDepth (settings, offsets, amount));
    chorusEffect.setCentreDelay (7.0f);
    chorusEffect.setFeedback (0.06f);
    chorusEffect.setMix (1.0f);

    juce::dsp::AudioBlock<float> block (effectScratch.getArrayOfWritePointers(), 2, 0, static_cast<size_t> (numSamples));
    chorusEffect.process (juce::dsp::ProcessContextReplacing<float> (block));

    const float m = chorusMixSmoothed;
    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = m * wetLeft[i] + (1.0f - m) * left[i];
        right[i] = m * wetRight[i] + (1.0f - m) * right[i];
    }
}
