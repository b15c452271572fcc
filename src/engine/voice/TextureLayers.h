#pragma once

#include "engine/MacroScene.h"
#include "engine/RenderTier.h"
#include "engine/sound/PresetRecord.h"
#include "engine/voice/SynthVoice.h"
#include "engine/voice/Waveforms.h"

#include <array>

// The texture layers: small per-voice generators of air, shimmer, grain and resonance colour that
// sound beside the filtered voice. Three texture oscillators (a half-pitch triangle, a shimmer and
// an air wobble) and eight layers (aura, glow, air, table, harmonic, grain, noise and breath) are
// summed through a normaliser into one smoothed texture value per voice and sample.
namespace engine
{
// What the textures read that is fixed for one render call: which items run, the oscillators'
// levels, the clamped settings and the steps that only the sample rate and the call's scene set.
struct TextureCallValues
{
    // Enabled items. The oscillators need only the absence of the reduced tier; the rest also
    // need the tier's textures and a level above 5e-4 in the call's scene.
    bool sub = false, shimmer = false, wobble = false;
    bool aura = false, glow = false, air = false, table = false, harmonic = false, grain = false, noise = false, breath = false;
    bool airWalk = false;       // the air texture or the wobble reads the voice's air walk
    bool texturePhase = false;  // any item but the table texture is on, or the scene breathes

    float subLevel = 0.0f, shimmerLevel = 0.0f, wobbleLevel = 0.0f;

    // Settings as the layers use them: limited to 0..1 ("auraRate" to 0.008..0.22).
    int auraCharacter = 0;
    float auraAmount = 0.0f, auraMorph = 0.0f, auraRate = 0.008f;
    float harmonicGlowAmount = 0.0f, harmonicTilt = 0.0f, airTextureAmount = 0.0f, airTextureColor = 0.0f;
    float env2Amount = 0.0f, env3Amount = 0.0f;
    float internalMotion1 = 0.0f, internalMotion2 = 0.0f, internalMotion3 = 0.0f;
    float slowDriftAmount = 0.0f;

    // The call's scene values the layers read in place of the voice's.
    float callGlow = 0.0f, callAirSquared = 0.0f, callBody = 0.0f;
    float normaliserScale = 0.0f;   // 0.1 body + 0.12 + 0.06 drive of the call's scene
    float smoothing = 1.0f;         // the texture sum's 10 ms smoothing coefficient

    double rate = 44100.0;
    double radiansPerHz = 0.0;      // 2 pi / rate: a frequency's phase step
    double texturePhaseStep = 0.0;  // before the voice's rate variation
    const Wavetable* wavetable = nullptr;

    // The harmonic texture's partial weights 1/i^p for the last tilt exponent p seen: every voice
    // without routes of its own shares one p for the whole call.
    struct PartialWeights
    {
        float exponent = -1.0f;
        std::array<float, 10> weight {};
        std::array<float, 11> total {}; // sum of the first n weights
    };
    mutable PartialWeights partialWeights;
};

// Fills `weights` with 1/i^p for i = 1..10 and their running sums, and keeps p as their exponent.
void fillPartialWeights (TextureCallValues::PartialWeights& weights, float p) noexcept;

TextureCallValues makeTextureCallValues (const PresetRecord& settings, const MacroScene& callScene, const RenderTier& tier,
                                         float compressedMotion, float compressedDrift, double rate) noexcept;

// Whether the voices' slow drift has to move for the textures: the aura, glow, harmonic, grain,
// noise and breath textures read it.
inline bool texturesReadSlowDrift (const TextureCallValues& call) noexcept
{
    return call.aura || call.glow || call.harmonic || call.grain || call.noise || call.breath;
}

// The per-voice routed offsets the textures add to their gains (0 without voice routes).
struct TextureGainOffsets
{
    float aura = 0.0f, glow = 0.0f, air = 0.0f, normaliser = 0.0f;
};

// A set of the inputs of a voice's texture sample that may differ from voice to voice: the fields
// of its scene V that the layers read and its gain offsets, one bit each.
using TextureInputs = unsigned;

namespace textureInput
{
enum : TextureInputs
{
    aether = 1u << 0, drift = 1u << 1, tone = 1u << 2, air = 1u << 3, motion = 1u << 4, body = 1u << 5, space = 1u << 6, warmth = 1u << 7,
    auraOffset = 1u << 8, glowOffset = 1u << 9, airOffset = 1u << 10, normaliserOffset = 1u << 11,
    all = (1u << 12) - 1
};
} // namespace textureInput

// The aura's two wave shapes and their pitch ratios for each character: shape A runs at ratio 2,
// shape B at ratio 1, each ratio base + slope x the aura's shape value. One table for the
// one-voice form and the lanes, so the characters cannot drift apart.
struct AuraCharacter
{
    int typeA, typeB;
    float ratio1Base, ratio1Slope, ratio2Base, ratio2Slope;
};

inline constexpr AuraCharacter auraCharacters[] = {
    { 0, 4, 2.0f, 0.3f, 1.0f, 0.12f },   // "Octave Body"
    { 1, 2, 1.0f, 0.1f, 0.5f, 0.08f },   // "Subharmonic Body"
    { 4, 0, 1.25f, 0.18f, 2.0f, 0.26f }, // "Glass Third"
    { 2, 1, 1.5f, 0.22f, 2.0f, 0.16f },  // "Metal Fifth"
};

// One voice's texture value T of one sample: advances the enabled items' phases and states and
// the voice's smoothed texture sum, which it returns. `callScene` and `voiceScene` are S and V,
// `motionSignal` the sample's ms, `ampEnvelope` the voice's amp envelope output a.
float renderTextures (SynthVoice& voice, const TextureCallValues& call, const MacroScene& callScene, const MacroScene& voiceScene,
                      const TextureGainOffsets& offsets, float motionSignal, float ampEnvelope) noexcept;

// The single layers, each advancing only its own state and returning 0 (untouched) when its
// per-voice level is 5e-4 or less. Exposed for tests; renderTextures calls them in its order.
float auraLayer (SynthVoice& voice, const TextureCallValues& call, float a, float b, float c, float d, float e, float f, float g) noexcept;
float glowLayer (SynthVoice& voice, const TextureCallValues& call, float a, float b, float c, float d, float e, float f, float g) noexcept;
float airLayer (SynthVoice& voice, const TextureCallValues& call, float a, float b, float c, float d, float e, float f, float g) noexcept;
float tableTexture (SynthVoice& voice, const TextureCallValues& call, const MacroScene& voiceScene, float motionSignal) noexcept;
float harmonicTexture (SynthVoice& voice, const TextureCallValues& call, const MacroScene& voiceScene, float motionSignal) noexcept;
float grainTexture (SynthVoice& voice, const TextureCallValues& call, const MacroScene& voiceScene, float motionSignal) noexcept;
float noiseTexture (SynthVoice& voice, const TextureCallValues& call, const MacroScene& voiceScene, float motionSignal) noexcept;
float breathTexture (SynthVoice& voice, const TextureCallValues& call, const MacroScene& voiceScene, float motionSignal) noexcept;

// The harmonic texture's partial count for a partial frequency `frequency` Hz: as many as fit
// below 0.48 of the rate, at least 2 and at most 10.
int harmonicPartialCount (double frequency, double rate) noexcept;
} // namespace engine
