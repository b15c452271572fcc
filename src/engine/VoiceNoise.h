#pragma once

#include "core/PresetRecord.h"
#include "engine/MacroScene.h"
#include "engine/SynthVoice.h"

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
float pinkNoise (std::uint32_t& whiteState, PinkNoiseStates& pinkStates) noexcept;

// White and pink noise of one voice sample; 0 mixes draw nothing.
float voiceNoise (SynthVoice& voice, const NoiseCallValues& noise, std::uint32_t& whiteState, PinkNoiseStates& pinkStates) noexcept;

// Breath noise of one voice sample; draws nothing while breath is off for the call.
float breathNoise (const NoiseCallValues& noise, std::uint32_t& whiteState, PinkNoiseStates& pinkStates) noexcept;
} // namespace engine
