#pragma once

#include "core/PresetRecord.h"
#include "engine/MacroScene.h"
#include "engine/EngineMath.h"
#include "engine/SynthVoice.h"

#include <algorithm>
#include <cmath>

#include <array>
#include <cstdint>

// The noise sources of a voice: white and pink noise through the colour low-pass, and the breath
// noise of the textured tiers. All of them draw on the engine's one white-noise state and share
// its three pink-filter states.
namespace engine
{
using PinkNoiseStates = std::array<float, 3>;

// What the noise step reads, fixed for one render call.
struct NoiseCallValues
{
    float whiteMix = 0.0f;           // clamp01 of "whiteNoiseMix"
    float pinkMix = 0.0f;            // clamp01 of "pinkNoiseMix"
    float colourGain = 0.25f;        // 1.5 x clamp01("noiseColor") + 0.25
    float lowpassCoefficient = 1.0f; // onePoleCoefficient("noiseFilterCutoff", sample rate)
    float breathAmount = 0.0f;       // 0 while breath noise is off for the call
};

// Per render call. `lowpassCoefficient` is onePoleCoefficient(settings.noiseFilterCutoff, rate);
// `texturesOn` is the call's texture tier flag.
NoiseCallValues makeNoiseCallValues (const PresetRecord& settings, const MacroScene& callScene, bool texturesOn,
                                     float lowpassCoefficient) noexcept;

// Three-pole pinking filter on one white draw, scaled into -1..1.
inline float pinkNoise (std::uint32_t& whiteState, PinkNoiseStates& p) noexcept
{
    const float white = nextBipolar (whiteState);
    p[0] = 0.99765f * p[0] + 0.099046f * white;
    p[1] = 0.963f * p[1] + 0.2965164f * white;
    p[2] = 0.57f * p[2] + 1.0526913f * white;
    return std::clamp (0.2f * (p[0] + p[1] + p[2] + 0.1848f * white), -1.0f, 1.0f);
}

// White and pink noise of one voice sample; 0 mixes draw nothing. Inline, and on local copies of
// the shared states, because the render draws several of these per voice and sample.
inline float voiceNoise (SynthVoice& voice, const NoiseCallValues& noise, std::uint32_t& whiteState, PinkNoiseStates& pinkStates) noexcept
{
    constexpr float mixAudible = 1.0e-5f;
    std::uint32_t state = whiteState;
    float n = noise.whiteMix > mixAudible ? nextBipolar (state) * noise.whiteMix : 0.0f;
    if (noise.pinkMix > mixAudible)
    {
        PinkNoiseStates pink = pinkStates;
        n += pinkNoise (state, pink) * noise.pinkMix;
        pinkStates = pink;
    }
    whiteState = state;

    // Silence leaves the colour filter where it was, so a mix brought back resumes smoothly.
    if (std::abs (n) <= 1.0e-6f)
        return n;

    const float lowpass = voice.noiseLowpass + (noise.colourGain * n - voice.noiseLowpass) * noise.lowpassCoefficient;
    voice.noiseLowpass = lowpass;
    return 0.09f * std::clamp (lowpass, -1.0f, 1.0f);
}

// Breath noise of one voice sample; draws nothing while breath is off for the call.
inline float breathNoise (const NoiseCallValues& noise, std::uint32_t& whiteState, PinkNoiseStates& pinkStates) noexcept
{
    if (noise.breathAmount <= 0.0f)
        return 0.0f;

    std::uint32_t state = whiteState;
    PinkNoiseStates pink = pinkStates;
    const float white = nextBipolar (state);
    const float pinkValue = pinkNoise (state, pink);
    whiteState = state;
    pinkStates = pink;
    return (0.44f * pinkValue + 0.56f * white) * noise.breathAmount;
}
} // namespace engine
