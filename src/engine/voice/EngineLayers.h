#pragma once

#include "engine/MacroScene.h"
#include "engine/sound/PresetRecord.h"
#include "engine/voice/SynthVoice.h"
#include "engine/voice/Waveforms.h"

#include <algorithm>

#include <array>
#include <cstdint>
#include <emmintrin.h>
#include <limits>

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
    const float* tableQuads = nullptr;               // the same tables laid out four values to an index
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

// Whether the layers' modes let any of them read the oscillator banks: where they do not, the
// banks go unheard for the whole render call, whatever the weights.
inline bool engineLayerModesReadOscillator (const EngineLayerCallValues& call) noexcept
{
    const int m1 = call.modes[0], m2 = call.modes[1];
    return m1 == 0 || m1 == 4 || m2 == 0;
}

// Two of the generators' sines carried from one sample to the next by rotating them through the
// step, instead of evaluating the series anew: while the phases move by the same steps sample after
// sample (no LFO 3, no walks, no glide), sin (p + d) = sin p cos d + cos p sin d costs four products.
// Each rotation adds at most a few units of 1e-16 to the error of the sine, so every
// `rotationsBeforeReseed` samples (and whenever the phase or the step is not the one the pair last
// moved by) it starts again from quickSin of the phase itself: the sines stay within about 1e-14
// of quickSin's, far below what their rounding to float can show.
struct RotatingSinePair
{
    static constexpr int rotationsBeforeReseed = 32;

    __m128d phase = _mm_set1_pd (std::numeric_limits<double>::quiet_NaN()); // what the sines belong to
    __m128d step = _mm_set1_pd (std::numeric_limits<double>::quiet_NaN());  // the step the rotation turns by
    __m128d sine = _mm_setzero_pd(), cosine = _mm_setzero_pd();
    __m128d stepSine = _mm_setzero_pd(), stepCosine = _mm_setzero_pd();
    int rotations = rotationsBeforeReseed; // a new pair starts from the series
    // The one-voice form seeds on use: after a reseed only `sine` is taken, and the cosines and
    // step sines wait for a sample that rotates on (never, while the steps move every sample).
    bool seedPending = false;
};

// The modal and utility phase steps one voice's last sample took, as the pairs the sines are
// taken in, with the exact bits of the inputs they came from: the pitch, LFO 3 and the voice's
// two walks. The rest comes from the render call the cache belongs to. While a voice holds its
// pitch and the modulation stands still (always so under the modulation-off switch), every sample
// takes the same steps, and the products that form them are taken once.
struct GeneratorStepCache
{
    std::uint64_t pitch = 0;        // bits of the voice's pitch
    std::uint64_t lfo3AndWalk1 = 0; // bits of LFO 3 (low half) and walk 1 (high half)
    std::uint32_t walk2 = 0;        // bits of walk 2
    bool valid = false;
    __m128d modal = _mm_setzero_pd();           // modal 1, modal 2
    __m128d thirdAndUtility = _mm_setzero_pd(); // modal 3 (0 in the reduced tier), utility
};

// One voice's rotating sines within one render call: the first two modal partials, and the third
// partial with the utility sine; and the steps they turn by.
struct GeneratorSines
{
    RotatingSinePair modal, thirdAndUtility;
    GeneratorStepCache steps;
};

// The three weighted layer outputs E1, E2, E3 of one voice sample; `oscillator` is the banks' o.
// This form takes every sine from its series and is the reference for the one below.
EngineLayerOutputs renderEngineLayers (SynthVoice& voice, float oscillator, const EngineLayerCallValues& call,
                                       const EngineLayerWeights& weights, const EngineLayerModulation& mod) noexcept;

// A voice's layer sample but for the table generator: the oscillator, the modal and utility
// outputs (each 0 where its generator does not run), the half-pitch texture's sine where layer 2
// reads it, the weights, and whether the table generator runs for this voice.
struct EngineLayerParts
{
    float oscillator = 0.0f, modal = 0.0f, utility = 0.0f, sub = 0.0f;
    EngineLayerWeights weights {};
    bool table = false;
    bool modalRuns = false, utilityRuns = false; // the generators that run, where held lanes take them
};

// The parts of one voice's layer sample, with the modal and utility sines rotated through `sines`
// as the form below rotates them. The table generator is left to sumEngineLayers.
EngineLayerParts renderEngineLayerParts (SynthVoice& voice, float oscillator, const EngineLayerCallValues& call,
                                         const EngineLayerWeights& weights, const EngineLayerModulation& mod, GeneratorSines& sines) noexcept;

// The sums E1 + E2 + E3 of `count` voices from their parts, after every voice's parts of the sample:
// the table generator of the voices that run it (its pitch factor taken once for all of them) and
// the layers' weighted blend, four voices side by side. Each sum and table phase is the one-voice
// form's bit for bit.
void sumEngineLayers (SynthVoice* const* voices, const EngineLayerParts* const* parts, float* sums, int count, const EngineLayerCallValues& call,
                      const EngineLayerModulation& mod) noexcept;

// The same outputs, with the modal and utility sines rotated from sample to sample through `sines`
// (which belongs to this voice for one render call): the phases are the reference's bit for bit,
// the sines within about 1e-14 of its, so each output equals its or lies a float step or so away.
EngineLayerOutputs renderEngineLayers (SynthVoice& voice, float oscillator, const EngineLayerCallValues& call,
                                       const EngineLayerWeights& weights, const EngineLayerModulation& mod,
                                       GeneratorSines& sines) noexcept;
} // namespace engine
