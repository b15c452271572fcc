/*
 * Builds the per-call noise values and renders white, pink and breath noise. makeNoiseCallValues
 * fixes the mixes, the colour gain and the breath amount once per render call. voiceNoise and
 * breathNoise then use those values for each sample. Every draw advances the shared white-noise
 * state, and each pink draw also advances the three pink-filter states.
 */
#include "engine/VoiceNoise.h"

#include "core/PluginProcessor.h"
#include "engine/EngineMath.h"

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

// A mix at or below this level is skipped without a draw, so it does not advance the white-noise
// state.
constexpr float mixAudible = 1.0e-5f;
} // namespace

NoiseCallValues makeNoiseCallValues (const PresetRecord& settings, const MacroScene& callScene, bool texturesOn,
                                     float lowpassCoefficient) noexcept
{
    NoiseCallValues noise;
    noise.whiteMix = clamp01 (settings.whiteNoiseMix);
    noise.pinkMix = clamp01 (settings.pinkNoiseMix);
    // The gain spans 0.25 at colour 0 to 1.75 at colour 1; a colour of 0.5 gives 1.0.
    noise.colourGain = 1.5f * clamp01 (settings.noiseColor) + 0.25f;
    noise.lowpassCoefficient = lowpassCoefficient;

    // A negative aetherBipolar adds nothing. With aether 0.5, airSquared 0.25 and shapedMotion 0,
    // the sum is 0.007 + 0.013 = 0.02, halved to 0.01.
    const float breath = (0.014f * std::max (callScene.aetherBipolar, 0.0f) + 0.052f * callScene.airSquared)
                         * (0.5f * callScene.shapedMotion + 0.5f);
    // A breath under 5e-4 is zeroed, so breathNoise returns before drawing.
    noise.breathAmount = texturesOn && breath > 5.0e-4f ? breath : 0.0f;
    return noise;
}

float pinkNoise (std::uint32_t& whiteState, PinkNoiseStates& p) noexcept
{
    const float white = nextBipolar (whiteState);
    // Three one-pole filters with different decays run on the same white draw. Their sum plus a
    // share of the raw draw is scaled by 0.2 and clamped.
    p[0] = 0.99765f * p[0] + 0.099046f * white;
    p[1] = 0.963f * p[1] + 0.2965164f * white;
    p[2] = 0.57f * p[2] + 1.0526913f * white;
    return std::clamp (0.2f * (p[0] + p[1] + p[2] + 0.1848f * white), -1.0f, 1.0f);
}

float voiceNoise (SynthVoice& voice, const NoiseCallValues& noise, std::uint32_t& whiteState, PinkNoiseStates& pinkStates) noexcept
{
    // White is drawn before pink, so pink takes the next value from the same state.
    float n = noise.whiteMix > mixAudible ? nextBipolar (whiteState) * noise.whiteMix : 0.0f;
    if (noise.pinkMix > mixAudible)
        n += pinkNoise (whiteState, pinkStates) * noise.pinkMix;

    // Silence leaves the colour filter where it was, so a mix brought back resumes smoothly.
    if (std::abs (n) <= 1.0e-6f)
        return n;

    // This is a one-pole low-pass on the coloured input; a coefficient of 1 follows the input
    // exactly.
    voice.noiseLowpass += (noise.colourGain * n - voice.noiseLowpass) * noise.lowpassCoefficient;
    // The clamp followed by the 0.09 scale keeps the output within -0.09 to 0.09.
    return 0.09f * std::clamp (voice.noiseLowpass, -1.0f, 1.0f);
}

float breathNoise (const NoiseCallValues& noise, std::uint32_t& whiteState, PinkNoiseStates& pinkStates) noexcept
{
    // Returning here leaves both shared states where they were.
    if (noise.breathAmount <= 0.0f)
        return 0.0f;

    const float white = nextBipolar (whiteState);
    const float pink = pinkNoise (whiteState, pinkStates);
    // The weights 0.44 and 0.56 sum to 1.
    return (0.44f * pink + 0.56f * white) * noise.breathAmount;
}
} // namespace engine

// Advances the processor's whiteNoiseState and pinkNoiseStates by one pink draw.
float QuoraneHalmoAudioProcessor::pinkNoise()
{
    return engine::pinkNoise (whiteNoiseState, pinkNoiseStates);
}
