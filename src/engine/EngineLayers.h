#pragma once

#include "core/PresetRecord.h"
#include "engine/MacroScene.h"
#include "engine/SynthVoice.h"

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
EngineLayerWeights computeEngineLayerWeights (const EngineLayerCallValues& call, const EngineLayerModulation& mod) noexcept;

// Whether any layer's output takes the oscillator banks' signal. When it does not, the banks may
// advance without evaluating their waveforms and the layers' sum is unchanged.
bool engineLayersReadOscillator (const EngineLayerCallValues& call, const EngineLayerWeights& weights) noexcept;

// The three weighted layer outputs E1, E2, E3 of one voice sample; `oscillator` is the banks' o.
EngineLayerOutputs renderEngineLayers (SynthVoice& voice, float oscillator, const EngineLayerCallValues& call,
                                       const EngineLayerWeights& weights, const EngineLayerModulation& mod) noexcept;
} // namespace engine
