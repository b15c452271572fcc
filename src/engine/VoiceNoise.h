#pragma once

#include "core/PluginProcessor.h"

// The noise sources of a voice: white and pink noise through the colour low-pass, and the breath
// noise of the textured tiers. All of them draw on the processor's one white-noise state.

// What the noise step reads, fixed for one render call.
struct QuoraneHalmoAudioProcessor::NoiseCallValues
{
    float whiteMix = 0.0f;           // clamp01 of "whiteNoiseMix"
    float pinkMix = 0.0f;            // clamp01 of "pinkNoiseMix"
    float colourGain = 0.25f;        // 1.5 x clamp01("noiseColor") + 0.25
    float lowpassCoefficient = 1.0f; // onePoleCoefficient("noiseFilterCutoff", sample rate)
    float breathAmount = 0.0f;       // 0 while breath noise is off for the call
};

namespace engine
{
// Per render call. `lowpassCoefficient` is onePoleCoefficient(settings.noiseFilterCutoff, rate);
// `texturesOn` is the call's texture tier flag.
QuoraneHalmoAudioProcessor::NoiseCallValues makeNoiseCallValues (const PresetRecord& settings, const MacroScene& callScene,
                                                                 bool texturesOn, float lowpassCoefficient) noexcept;
} // namespace engine
