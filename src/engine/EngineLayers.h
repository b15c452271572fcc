#pragma once

#include "core/PresetRecord.h"
#include "engine/MacroScene.h"
#include "engine/SynthVoice.h"
#include "engine/Waveforms.h"

#include <algorithm>

#include <array>

// The three engine layers: a wavetable generator, a modal generator of three sine partials and a
// detuned utility sine, blended with the oscillator banks by each layer's mode and weighted by the
// layers' mixes. Only the generators that an active layer needs run and advance their phases.
namespace engine
{
constexpr int engineLayerCount = 3;

// What the layers read that is fixed for one render call.
struct EngineLayerCallValues
{
    std::array<int, engineLayerCount> modes {};    // "engine1Mode".."engine3Mode", limited to 0..4
    std::array<float, engineLayerCount> mixes {};  // "engine1Mix".."engine3Mix", limited to 0..1
    float lfo1Depth = 0.0f;                        // the call's LFO 1 depth (after the motion matrix)
    float internalMotion1 = 0.0f, internalMotion2 = 0.0f;
    float shapedTone = 0.0f, shapedBody = 0.0f, shapedAir = 0.0f, shapedAether = 0.0f; // call scene
    float compressedMotion = 0.0f;                 // motion' of the render call
    bool reducedModal = false;                     // CPU saver mode, or crowded optimal mode
    double timeStep = 1.0 / 44100.0;               // dt of the render call

    // The generators' pitch factors while LFO 3 and the voice's walks read 0, as they always do
    // under the modulation-off switch: exactly what the per-sample powers give then.
    float tableRestSpeed = 1.0f, modalRestFactor = 1.0f, utilityRestFactor = 1.0f;

    // The generators' levels and the parts of their positions and pitches that only the call's
    // scene sets, each the very value the per-sample expressions form from them.
    float tableLevel = 0.0f, modalLevel = 0.0f, utilityLevel = 0.0f;
    float tablePositionLfo = 0.0f, tablePositionScene = 0.0f; // times LFO 3; the aether's share
    float tableSpeedLfo = 0.0f;                               // LFO 3's depth in the table's pitch
    float modalLfo = 0.0f, modalToneShift = 0.0f;             // the modal pitch exponent's terms
    float utilityLfo = 0.0f, utilityToneCents = 0.0f;         // the utility detune's terms

    // Which generators run for each pattern of active layers (bit K set: layer K + 1 active).
    struct GeneratorNeeds
    {
        bool table = false, modal = false, utility = false;
    };
    std::array<GeneratorNeeds, 8> needs {};

    const Wavetable* wavetable = &staticWavetable(); // fetched once, not per sample
};

EngineLayerCallValues makeEngineLayerCallValues (const PresetRecord& settings, const MacroScene& callScene,
                                                 float compressedMotion, bool reducedModal, double timeStep) noexcept;

// The modulation of one sample: depth-scaled LFO and random values and the voice's e3s.
struct EngineLayerModulation
{
    float lfo1 = 0.0f, lfo2 = 0.0f, lfo3 = 0.0f;
    float random1 = 0.0f, random2 = 0.0f, random3 = 0.0f;
    float thirdEnvelope = 0.0f;
};

using EngineLayerWeights = std::array<float, engineLayerCount>;
using EngineLayerOutputs = std::array<float, engineLayerCount>;

// The layers' normalised weights for one voice sample.
inline EngineLayerWeights computeEngineLayerWeights (const EngineLayerCallValues& call, const EngineLayerModulation& mod) noexcept
{
    const auto limit = [] (float x) { return std::clamp (x, 0.0f, 1.0f); };
    const float w1 = limit (0.03f * mod.lfo1 + call.mixes[0] + 0.08f * mod.random1 + 0.02f * mod.thirdEnvelope);
    const float w2 = limit (0.03f * mod.lfo2 + call.mixes[1] + 0.072f * mod.random2 + 0.016f * mod.thirdEnvelope);
    const float w3 = limit (0.03f * mod.lfo3 + call.mixes[2] + 0.072f * mod.random3 + 0.02f * mod.thirdEnvelope);
    const float total = std::max (w1 + w2 + w3, 1.0e-4f);
    return { w1 / total, w2 / total, w3 / total };
}

// Whether any layer's output takes the oscillator banks' signal. When it does not, the banks may
// advance without evaluating their waveforms and the layers' sum is unchanged.
inline bool engineLayersReadOscillator (const EngineLayerCallValues& call, const EngineLayerWeights& weights) noexcept
{
    // A layer scales its output by its weight even below the active threshold, so only a weight
    // of exactly 0 leaves the oscillator unheard.
    const int m1 = call.modes[0], m2 = call.modes[1];
    return (weights[0] != 0.0f && (m1 == 0 || m1 == 4)) || (weights[1] != 0.0f && m2 == 0);
}

// The three weighted layer outputs E1, E2, E3 of one voice sample; `oscillator` is the banks' o.
EngineLayerOutputs renderEngineLayers (SynthVoice& voice, float oscillator, const EngineLayerCallValues& call,
                                       const EngineLayerWeights& weights, const EngineLayerModulation& mod) noexcept;
} // namespace engine
