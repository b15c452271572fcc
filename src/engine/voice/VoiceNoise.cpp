/*
 * Fixes a render call's noise values: the white and pink mixes clamped to 0..1, the colour gain
 * mapped to 0.25..1.75, and the breath amount shaped by the scene. Engine::pinkNoise takes one
 * pink draw from the engine's shared noise states.
 */
#include "engine/voice/VoiceNoise.h"

#include "engine/Engine.h"
#include "engine/lanes/EngineMath.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace
{
float clamp01 (float x) noexcept
{
    return std::clamp (x, 0.0f, 1.0f);
}
} // namespace

NoiseCallValues makeNoiseCallValues (const PresetRecord& settings, const MacroScene& callScene, bool texturesOn,
                                     float lowpassCoefficient) noexcept
{
    NoiseCallValues noise;
    noise.whiteMix = clamp01 (settings.whiteNoiseMix);
    noise.pinkMix = clamp01 (settings.pinkNoiseMix);
    // A noiseColor of 0.5 gives 1.5 × 0.5 + 0.25 = 1.0.
    noise.colourGain = 1.5f * clamp01 (settings.noiseColor) + 0.25f;
    noise.lowpassCoefficient = lowpassCoefficient;

    const float breath = (0.014f * std::max (callScene.aetherBipolar, 0.0f) + 0.052f * callScene.airSquared)
                         * (0.5f * callScene.shapedMotion + 0.5f);
    // Below 5e-4 breath is zeroed, so breathNoise draws nothing for the call.
    noise.breathAmount = texturesOn && breath > 5.0e-4f ? breath : 0.0f;
    return noise;
}

} // namespace engine

float Engine::pinkNoise()
{
    return engine::pinkNoise (whiteNoiseState, pinkNoiseStates);
}
