#pragma once

#include "engine/InstructionSets.h"
#include "engine/Lanes.h"
#include "engine/TextureLayers.h"

#include <array>

// The texture layers of a render call's voices, four side by side in SSE2 lanes. A voice keeps its
// lane from the call's start to its end, and the lanes hold the texture state in between, so that
// a sample moves into the voices only what other stages read (the shared phases and the random
// state). Each voice's texture state comes out as renderTextures gives it, bit for bit; its texture
// value within float rounding, as the lanes work out what only sounds in single precision (see
// TextureBatch.cpp).
namespace engine
{
constexpr int textureLanes = 4;

// The static wavetable laid out for reads four lanes at a time: for table t and index i, the values
// at i and i + 1 of table t and of the table above it (t itself for the top one).
struct alignas (16) WavetableQuad
{
    float value[4];
};
using WavetableQuads = std::array<std::array<WavetableQuad, wavetableSize>, wavetableCount>;

// Built once, on first use: the texture lanes fetch it when they are made, before any audio.
const WavetableQuads& staticWavetableQuads() noexcept;

// What one voice brings to its texture sample besides its own state.
struct TextureVoiceInput
{
    const MacroScene* voiceScene = nullptr; // V
    TextureGainOffsets offsets;
    float ampEnvelope = 0.0f;               // a
};

// The sine and cosine of an angle that moves by an even step from sample to sample, turned by the
// angle-sum identity rather than folded anew each sample: in double where the sine sets phase steps
// or its error is multiplied into high harmonics, in float where it only sounds (turned at most
// reseedInterval times, its error stays within a few units in the last place of a float).
struct Rotor
{
    lanes::D4 sine, cosine, stepSine, stepCosine;
};

struct SingleRotor
{
    lanes::F4 sine, cosine, stepSine, stepCosine;
};

// Four voices in lanes: their state, the values that stand still for the call, and the inputs
// of the sample at hand.
struct TextureLaneGroup
{
    std::array<SynthVoice*, textureLanes> voices {};
    int count = 0; // lanes holding a voice; the rest repeat the first voice and are never written back

    // Texture state.
    lanes::D4 subPhase, shimmerPhase, texturePhase, auraPhaseA, auraPhaseB, sinePhase, glowPhase, tablePhase, harmonicPhase,
        noiseTexturePhase, grainClock;
    lanes::F4 airWalk, grainOffset, nextGrainOffset, grainMorph, nextGrainMorph, textureSmoothed;
    std::array<lanes::F4, 6> noiseState; // q1..q6
    lanes::U4 randomState;

    // The voices' own constants, and the sine and cosine of 0.6 tv for the harmonic texture.
    lanes::F4 seed, variation, rateVariation;
    lanes::F4 variationSine, variationCosine;

    // The voice scenes V and gain offsets: the call's for the whole call without voice routes.
    lanes::F4 aether, drift, tone, air, motion, body, space, warmth;
    lanes::F4 auraGain, glowGain, airGain, normaliserGain;
    // Levels and steps that only V, the voice and the call set.
    lanes::F4 shimmerFactor, auraLevel, glowLevel, airLevel, tableLevel, harmonicLevel, grainLevel, noiseLevel, breathLevel;
    lanes::M4 auraOn, glowOn, airOn, tableOn, harmonicOn, grainOn, noiseOn, breathOn;
    lanes::D4 textureStep, auraStep, grainStep;
    // The pulse shifts of the aura's two shapes: cos and sin of (shift x pi) where a shape has one.
    lanes::F4 pulseCosA, pulseSinA, pulseCosB, pulseSinB;
    // Partial weights of lanes whose exponent differs from the call's table, kept while it holds
    // (filled anew only when a lane's exponent moves, never cleared per sample).
    std::array<TextureCallValues::PartialWeights, textureLanes> laneWeights;
    // The harmonic texture's partial counts, weights and totals, and the frequencies, exponents,
    // sounding lanes and call table exponent they were worked out for.
    struct HarmonicPartials
    {
        lanes::D4 frequency;
        lanes::F4 exponent, total;
        __m128i counts;
        const TextureCallValues::PartialWeights* weights[textureLanes];
        int onBits;
        float sharedExponent;
        int mostPartials;
        bool allShared;
        bool valid;
    } harmonicPartials {};

    // While the modulation-off switch holds the motion signal and the slow drift at 0 and no voice
    // glides, most texture sines follow phases that step evenly: they turn as rotors, seeded anew
    // from the phase every reseedInterval samples and wherever their phase wraps.
    bool steady = false;
    int samplesToReseed = 0;
    Rotor auraWobble;                                                         // of the slow phase auraPhaseB
    SingleRotor glowSway, tableSway, harmonicSwayA, harmonicSwayB;            // of the slow phase too
    SingleRotor airFlutter, breathSway;                                       // of the texture phase
    Rotor harmonicPartial;
    SingleRotor noiseSway, grainWindow, shimmerSine, shimmerBlend;
};

// One sample of one group of lanes, in one instruction set: the scenes of the lanes' voices
// (setScenes) and the layers (render), returning each lane's T. Every form gives the same bits.
struct TextureKernel
{
    void (*setScenes) (TextureLaneGroup& group, const TextureVoiceInput* laneInputs, const TextureCallValues& call,
                       const MacroScene& callScene) noexcept;
    lanes::F4 (*render) (TextureLaneGroup& group, lanes::M4 live, const TextureCallValues& call, const MacroScene& callScene, float ms,
                         const lanes::SinCos& msTerms, const WavetableQuads& quads, lanes::F4 amp) noexcept;
};

// The kernel compiled for the x86-64 baseline, for processors with AVX2 and for those with
// AVX-512 (only to be run where instructionSetSupported says so).
const TextureKernel& sse2TextureKernel() noexcept;
const TextureKernel& avx2TextureKernel() noexcept;
const TextureKernel& avx512TextureKernel() noexcept;

class SideBySideTextures
{
public:
    static constexpr int maxGroups = 8;

    static constexpr int reseedInterval = 32;

    explicit SideBySideTextures (InstructionSet set = InstructionSet::best) noexcept;

    // At the entry of a render call that runs the textures: `voices` are the call's voices in
    // order. With `scenesVary` (voice routes exist) every sample brings each voice's scene and
    // offsets; without, every voice reads the call's scene and no offsets for the whole call.
    // `modulationOff` says that the motion signal and the voices' slow drift read 0 all call long.
    void beginCall (SynthVoice* const* voices, int count, const TextureCallValues& call, const MacroScene& callScene, bool scenesVary,
                    bool modulationOff) noexcept;

    // One sample: for each call voice i with `sounding[i]`, its T into textures[i].
    void render (const bool* sounding, const TextureVoiceInput* inputs, float motionSignal, float* textures) noexcept;

    // At the end of the call: the lanes' state back into the voices still active.
    void endCall() noexcept;

private:
    const TextureKernel* kernel;
    const WavetableQuads* quads;
    lanes::SinCos motionTerms;
    float motionTermsSignal = 0.0f;
    bool motionTermsValid = false;
    std::array<TextureLaneGroup, maxGroups> groups;
    int groupCount = 0;
    const TextureCallValues* call = nullptr;
    const MacroScene* callScene = nullptr;
    bool scenesVary = false;
};
} // namespace engine
