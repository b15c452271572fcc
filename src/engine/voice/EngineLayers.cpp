#include "engine/voice/EngineLayerWeightLanes.h"
#include "engine/voice/EngineLayers.h"
#include "engine/voice/GeneratorLanes.h"
#include "engine/voice/HeldVoices.h"

#include "engine/lanes/EngineMath.h"
#include "engine/lanes/Lanes.h"
#include "engine/lanes/QuickSin.h"
#include "engine/voice/TextureBatch.h"
#include "engine/voice/Waveforms.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace engine
{
namespace
{
constexpr float activeWeight = 8.0e-4f;

float clamp01 (float x) noexcept
{
    return std::clamp (x, 0.0f, 1.0f);
}

float sinf64 (double phase) noexcept
{
    return static_cast<float> (quickSin (phase));
}

// wrapPhase, kept in line: a call in the middle of a voice's sample makes every live float
// register go to the stack and back. Only a step of a whole turn or more needs the full wrap.
[[gnu::noinline, gnu::cold]] void wrapFar (double& phase) noexcept
{
    phase = std::fmod (phase, twoPi);
}

[[gnu::always_inline]] inline void wrapStep (double& phase) noexcept
{
    if (phase >= twoPi)
    {
        phase -= twoPi;
        if (phase >= twoPi)
            wrapFar (phase);
    }
}

// Which generators the active layers in `activeLayers` (bit K: layer K + 1) need; the mode
// columns follow the layer output table.
EngineLayerCallValues::GeneratorNeeds generatorNeeds (const std::array<int, engineLayerCount>& modes, int activeLayers) noexcept
{
    const bool active1 = (activeLayers & 1) != 0, active2 = (activeLayers & 2) != 0, active3 = (activeLayers & 4) != 0;
    const int m1 = modes[0], m2 = modes[1], m3 = modes[2];

    EngineLayerCallValues::GeneratorNeeds needs;
    needs.table = (active1 && (m1 == 1 || m1 == 3 || m1 == 4)) || (active2 && m2 == 3) || (active3 && (m3 == 1 || m3 == 2 || m3 == 4));
    needs.modal = (active1 && (m1 == 2 || m1 == 4)) || (active2 && m2 >= 1) || (active3 && (m3 == 3 || m3 == 4));
    needs.utility = (active1 && m1 == 3) || (active2 && m2 == 2) || active3;
    return needs;
}

// The table generator's pitch factor of one sample: it reads only LFO 3 and the call, so one
// sample's value serves every voice.
float tableSpeed (const EngineLayerCallValues& call, const EngineLayerModulation& mod) noexcept
{
    return mod.lfo3 == 0.0f ? call.tableRestSpeed : std::pow (2.0f, mod.lfo3 * call.tableSpeedLfo / 12.0f) * call.tableRestSpeed;
}

// The terms of the table position that every voice shares in one sample, summed in the order the
// whole expression sums them (the voice's velocity term and the offset follow).
float sharedTablePosition (const EngineLayerCallValues& call, const EngineLayerModulation& mod) noexcept
{
    // lfo1 arrives depth-scaled and the depth scales it once more here.
    return mod.lfo3 * call.tablePositionLfo + call.tablePositionScene + 0.11f * mod.lfo1 * call.lfo1Depth;
}

float renderTableGenerator (SynthVoice& voice, const EngineLayerCallValues& call, float speed, float sharedPosition) noexcept
{
    const float position = clamp01 (sharedPosition + 0.1f * voice.velocityToFilter * voice.velocity + 0.22f);
    voice.tablePhase += speed * voice.currentPitch * twoPi * call.timeStep;
    wrapStep (voice.tablePhase);
    return wavetableRead (*call.wavetable, voice.tablePhase, position) * call.tableLevel * 0.42f;
}

// The modal partials' phase steps of one sample; the third is taken only outside the reduced tier.
struct ModalSteps
{
    double first = 0.0, second = 0.0, third = 0.0;
};

// The modal and utility generators' pitch factors of one sample: powers of two in float.
float modalFactor (const SynthVoice& voice, const EngineLayerCallValues& call, const EngineLayerModulation& mod) noexcept
{
    return mod.lfo3 == 0.0f && voice.walk1 == 0.0f ? call.modalRestFactor
                                                   : std::pow (2.0f, (mod.lfo3 * call.modalLfo + 2.4f * voice.walk1 + call.modalToneShift) / 12.0f);
}

float utilityFactor (const SynthVoice& voice, const EngineLayerCallValues& call, const EngineLayerModulation& mod) noexcept
{
    float factor = call.utilityRestFactor;
    if (mod.lfo3 != 0.0f || voice.walk2 != 0.0f)
        factor = std::pow (2.0f, (mod.lfo3 * call.utilityLfo + call.utilityToneCents + 18.0f * voice.walk2) / 1200.0f);
    return factor;
}

ModalSteps modalSteps (const SynthVoice& voice, const EngineLayerCallValues& call, const EngineLayerModulation& mod) noexcept
{
    const double frequency = modalFactor (voice, call, mod) * voice.currentPitch;
    ModalSteps steps;
    steps.first = frequency * twoPi * call.timeStep;
    steps.second = (0.022f * voice.walk1 + 1.507f) * frequency * twoPi * call.timeStep;
    if (! call.reducedModal)
        steps.third = (0.028f * voice.walk2 + 2.273f) * frequency * twoPi * call.timeStep;
    return steps;
}

double utilityStep (const SynthVoice& voice, const EngineLayerCallValues& call, const EngineLayerModulation& mod) noexcept
{
    return utilityFactor (voice, call, mod) * voice.currentPitch * twoPi * call.timeStep;
}

// Both pairs' steps as modalSteps and utilityStep give them for a voice whose generators all run:
// (modal 1, modal 2) and (modal 3, utility). Out of line: only a voice whose pitch or modulation
// moved since its last sample comes here.
[[gnu::noinline]] void fillGeneratorSteps (const SynthVoice& voice, const EngineLayerCallValues& call, const EngineLayerModulation& mod,
                                           GeneratorStepCache& cache) noexcept
{
    const auto steps = modalSteps (voice, call, mod);
    cache.modal = _mm_set_pd (steps.second, steps.first);
    cache.thirdAndUtility = _mm_set_pd (utilityStep (voice, call, mod), steps.third);
}

template <typename Bits, typename Value>
[[gnu::always_inline]] inline Bits bitsOf (Value value) noexcept
{
    static_assert (sizeof (Bits) == sizeof (Value));
    Bits bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

// The cache's steps, taken afresh where any input's bits differ from the ones they came from (a
// glide, a jump, a pitch that is not a number, a moving LFO or walk): the very values the fresh
// products give.
[[gnu::always_inline]] inline void cachedGeneratorSteps (const SynthVoice& voice, const EngineLayerCallValues& call,
                                                         const EngineLayerModulation& mod, GeneratorStepCache& cache) noexcept
{
    const auto pitch = bitsOf<std::uint64_t> (voice.currentPitch);
    const auto lfo3AndWalk1 = std::uint64_t { bitsOf<std::uint32_t> (mod.lfo3) } | std::uint64_t { bitsOf<std::uint32_t> (voice.walk1) } << 32;
    const auto walk2 = bitsOf<std::uint32_t> (voice.walk2);
    if (cache.valid && ((pitch ^ cache.pitch) | (lfo3AndWalk1 ^ cache.lfo3AndWalk1) | std::uint64_t { walk2 ^ cache.walk2 }) == 0)
        return;
    fillGeneratorSteps (voice, call, mod, cache);
    cache.pitch = pitch;
    cache.lfo3AndWalk1 = lfo3AndWalk1;
    cache.walk2 = walk2;
    cache.valid = true;
}

// The generators' phases before and after one sample and the steps between them, in the pairs
// the sines are taken in: (modal 1, modal 2) and (modal 3, utility). A generator that does not run
// keeps its phase and reads a step of 0. Held in registers from the voice's fields to the voice's
// fields: a pair loaded from memory straight after storing its halves one by one would stall.
struct GeneratorPhases
{
    __m128d before[2], after[2], step[2];
};

// before + step with wrapStep's wrap in each lane that `runs`, before in the others.
[[gnu::always_inline]] inline __m128d advancedPhases (__m128d before, __m128d step, __m128d runs) noexcept
{
    const __m128d turn = _mm_set1_pd (twoPi);
    __m128d after = _mm_add_pd (before, step);
    // x - 0 is x in every lane that stays below a turn, so only the lanes at or past it move.
    after = _mm_sub_pd (after, _mm_and_pd (_mm_cmpge_pd (after, turn), turn));
    if (_mm_movemask_pd (_mm_cmpge_pd (after, turn)) != 0)
    {
        // A step of a whole turn or more: what is left past the first turn goes to the full wrap.
        alignas (16) double lanes[2];
        _mm_store_pd (lanes, after);
        for (double& lane : lanes)
            if (lane >= twoPi)
                wrapFar (lane);
        after = _mm_load_pd (lanes);
    }
    return _mm_or_pd (_mm_and_pd (runs, after), _mm_andnot_pd (runs, before));
}

[[gnu::always_inline]] inline __m128d laneMask (bool first, bool second) noexcept
{
    return _mm_castsi128_pd (_mm_set_epi64x (second ? -1 : 0, first ? -1 : 0));
}

// Moves the phases of the generators that run. The third partial rests in the reduced tier.
// With `stepCache` the steps come from it; a generator that does not run reads a step of 0 all the same.
GeneratorPhases advanceGeneratorPhases (SynthVoice& voice, const EngineLayerCallValues& call, const EngineLayerModulation& mod,
                                        bool modal, bool utility, GeneratorStepCache* stepCache) noexcept
{
    GeneratorPhases p;
    p.before[0] = _mm_set_pd (voice.modalPhase2, voice.modalPhase1);
    p.before[1] = _mm_set_pd (voice.utilityPhase, voice.modalPhase3);

    if (stepCache != nullptr)
    {
        cachedGeneratorSteps (voice, call, mod, *stepCache);
        p.step[0] = _mm_and_pd (stepCache->modal, laneMask (modal, modal));
        p.step[1] = _mm_and_pd (stepCache->thirdAndUtility, laneMask (modal, utility));
    }
    else
    {
        double third = 0.0, utilityPhaseStep = 0.0;
        p.step[0] = _mm_setzero_pd();
        if (modal)
        {
            const auto steps = modalSteps (voice, call, mod);
            p.step[0] = _mm_set_pd (steps.second, steps.first);
            third = steps.third;
        }
        if (utility)
            utilityPhaseStep = utilityStep (voice, call, mod);
        p.step[1] = _mm_set_pd (utilityPhaseStep, third);
    }

    p.after[0] = advancedPhases (p.before[0], p.step[0], laneMask (modal, modal));
    p.after[1] = advancedPhases (p.before[1], p.step[1], laneMask (modal && ! call.reducedModal, utility));

    _mm_storel_pd (&voice.modalPhase1, p.after[0]);
    _mm_storeh_pd (&voice.modalPhase2, p.after[0]);
    _mm_storel_pd (&voice.modalPhase3, p.after[1]);
    _mm_storeh_pd (&voice.utilityPhase, p.after[1]);
    return p;
}

[[gnu::always_inline]] inline double low (__m128d pair) noexcept
{
    return _mm_cvtsd_f64 (pair);
}

[[gnu::always_inline]] inline double high (__m128d pair) noexcept
{
    return _mm_cvtsd_f64 (_mm_unpackhi_pd (pair, pair));
}

// Starts `pair` again from the series at `after`, or, for phases or steps beyond the series' range
// (or not numbers), gives their sines from the library and carries nothing on.
[[gnu::noinline]] __m128d reseededSines (RotatingSinePair& pair, __m128d step, __m128d after, bool sameStep) noexcept
{
    if (! insideSineRange (after) || ! insideSineRange (step))
    {
        pair.step = _mm_set1_pd (std::numeric_limits<double>::quiet_NaN());
        pair.phase = pair.step;
        pair.rotations = RotatingSinePair::rotationsBeforeReseed;
        return quickSinLanes (after);
    }
    if (! sameStep)
        quickSinCosInRange (step, pair.stepSine, pair.stepCosine);
    quickSinCosInRange (after, pair.sine, pair.cosine);
    pair.rotations = 0;
    pair.phase = after;
    pair.step = step;
    return pair.sine;
}

// As reseededSines, but where the step moved (or the last seed is still pending) only the sines
// of `after` are taken (quickSinCosInRange's sine is quickSinInRange's, bit for bit) and the rest
// waits for the next rotation (finishSeed). A steady step, whose next sample most likely rotates
// on, seeds whole as before.
[[gnu::noinline]] __m128d reseededSinesOnly (RotatingSinePair& pair, __m128d step, __m128d after, bool sameStep) noexcept
{
    if (! insideSineRange (after) || ! insideSineRange (step))
    {
        pair.step = _mm_set1_pd (std::numeric_limits<double>::quiet_NaN());
        pair.phase = pair.step;
        pair.rotations = RotatingSinePair::rotationsBeforeReseed;
        pair.seedPending = false;
        return quickSinLanes (after);
    }
    if (sameStep && ! pair.seedPending)
        return reseededSines (pair, step, after, true);
    pair.sine = quickSinInRange (after);
    pair.rotations = 0;
    pair.phase = after;
    pair.step = step;
    pair.seedPending = true;
    return pair.sine;
}

// The cosines and step sines a reseed at `pair.phase` by `pair.step` would have taken: both are
// inside the range there (else the pair would not rotate on), and the same bits give the same values.
[[gnu::noinline]] void finishSeed (RotatingSinePair& pair) noexcept
{
    quickSinCosInRange (pair.step, pair.stepSine, pair.stepCosine);
    quickSinCosInRange (pair.phase, pair.sine, pair.cosine);
    pair.seedPending = false;
}

// The sines of one pair of phases from `pair`: rotated on from the last sample where the phases
// are the ones it last gave and the steps the ones it turned by, else from the series. A reseed
// leaves the rotation's values to the sample that rotates on: the rotated sines are bit for bit
// those of a whole seed (the held lanes seed whole, reseededSines, and give the same sines).
[[gnu::always_inline]] inline __m128d rotatedSines (RotatingSinePair& pair, __m128d before, __m128d step, __m128d after) noexcept
{
    const bool sameStep = _mm_movemask_pd (_mm_cmpeq_pd (step, pair.step)) == 3;
    const bool samePhase = _mm_movemask_pd (_mm_cmpeq_pd (before, pair.phase)) == 3;
    if (! (sameStep && samePhase && pair.rotations < RotatingSinePair::rotationsBeforeReseed))
        return reseededSinesOnly (pair, step, after, sameStep);
    if (pair.seedPending)
        finishSeed (pair);

    const __m128d sine = _mm_add_pd (_mm_mul_pd (pair.sine, pair.stepCosine), _mm_mul_pd (pair.cosine, pair.stepSine));
    const __m128d cosine = _mm_sub_pd (_mm_mul_pd (pair.cosine, pair.stepCosine), _mm_mul_pd (pair.sine, pair.stepSine));
    pair.sine = sine;
    pair.cosine = cosine;
    ++pair.rotations;
    pair.phase = after;
    return sine;
}

float modalOutput (float first, float second, float third, const EngineLayerCallValues& call) noexcept
{
    if (call.reducedModal)
        return (0.74f * first + 0.24f * second) * call.modalLevel * 0.52f;
    return (0.64f * first + 0.24f * second + 0.16f * third) * call.modalLevel * 0.54f;
}

float utilityOutput (float sine, const EngineLayerCallValues& call) noexcept
{
    return sine * call.utilityLevel * 0.4f;
}

// The sines of the generator phase pair `k` after this sample: rotated on through `pair` where it
// is given, else from the series.
[[gnu::always_inline]] inline void pairSines (RotatingSinePair* pair, const GeneratorPhases& p, int k, double& sineK, double& sineNext) noexcept
{
    if (pair == nullptr)
    {
        quickSinPair (low (p.after[k]), high (p.after[k]), sineK, sineNext);
        return;
    }
    const __m128d sines = rotatedSines (*pair, p.before[k], p.step[k], p.after[k]);
    sineK = low (sines);
    sineNext = high (sines);
}

struct ModalAndUtility
{
    float modal = 0.0f, utility = 0.0f;
};

// The modal partials and the utility sine of one sample. Their sines are independent, so they are
// taken two at a time: from their series, or rotated on through `sines` where it is given.
ModalAndUtility renderModalAndUtility (SynthVoice& voice, const EngineLayerCallValues& call, const EngineLayerModulation& mod,
                                       bool modal, bool utility, GeneratorSines* sines) noexcept
{
    if (! modal && ! utility)
        return {};

    const auto p = advanceGeneratorPhases (voice, call, mod, modal, utility, sines != nullptr ? &sines->steps : nullptr);

    ModalAndUtility out;
    if (modal)
    {
        double first = 0.0, second = 0.0, third = 0.0, utilitySine = 0.0;
        pairSines (sines != nullptr ? &sines->modal : nullptr, p, 0, first, second);
        if (! call.reducedModal)
            pairSines (sines != nullptr ? &sines->thirdAndUtility : nullptr, p, 1, third, utilitySine);
        else if (utility)
            utilitySine = quickSin (high (p.after[1]));

        out.modal = modalOutput (static_cast<float> (first), static_cast<float> (second), static_cast<float> (third), call);
        if (utility)
            out.utility = utilityOutput (static_cast<float> (utilitySine), call);
    }
    else
    {
        out.utility = utilityOutput (sinf64 (high (p.after[1])), call);
    }
    return out;
}

// Every part of a voice's layer sample but the table generator's output, which the layers' sum
// takes afterwards; `table` tells whether the generator runs for this voice in this sample.
// `activeLayers` has bit K set where layer K + 1's weight is above the active threshold.
[[gnu::always_inline]] inline EngineLayerParts layerParts (SynthVoice& voice, float oscillator, const EngineLayerCallValues& call,
                                                           const EngineLayerWeights& weights, int activeLayers, const EngineLayerModulation& mod,
                                                           GeneratorSines* sines) noexcept
{
    const auto needs = call.needs[(size_t) activeLayers];
    const auto modalAndUtility = renderModalAndUtility (voice, call, mod, needs.modal, needs.utility, sines);

    EngineLayerParts parts;
    parts.oscillator = oscillator;
    parts.modal = modalAndUtility.modal;
    parts.utility = modalAndUtility.utility;
    if (call.modes[1] == 4)
        parts.sub = sinf64 (voice.subPhase);
    parts.weights = weights;
    parts.table = needs.table;
    return parts;
}

EngineLayerParts layerParts (SynthVoice& voice, float oscillator, const EngineLayerCallValues& call, const EngineLayerWeights& weights,
                             const EngineLayerModulation& mod, GeneratorSines* sines) noexcept
{
    const int activeLayers = (weights[0] > activeWeight ? 1 : 0) | (weights[1] > activeWeight ? 2 : 0) | (weights[2] > activeWeight ? 4 : 0);
    return layerParts (voice, oscillator, call, weights, activeLayers, mod, sines);
}

// The three weighted layers from their parts and the table generator's output t (0 where it does
// not run), in scalars or in lanes of voices: the same steps on each lane.
template <typename Value>
[[gnu::always_inline]] inline std::array<Value, engineLayerCount> weightedLayers (const std::array<int, engineLayerCount>& modes, Value o, Value t,
                                                                                  Value m, Value u, Value sub, Value w1, Value w2, Value w3) noexcept
{
    Value layer1, layer2, layer3;
    switch (modes[0])
    {
        case 0: layer1 = 0.9f * o; break;
        case 1: layer1 = 1.05f * t; break;
        case 2: layer1 = 0.95f * m; break;
        case 3: layer1 = 0.92f * (0.45f * t + u); break;
        default: layer1 = 0.52f * t + 0.38f * o + 0.2f * m; break;
    }
    switch (modes[1])
    {
        case 0: layer2 = 0.72f * o; break;
        case 1: layer2 = 1.1f * m; break;
        case 2: layer2 = 1.02f * (0.64f * m + 0.36f * u); break;
        case 3: layer2 = 0.82f * m + 0.28f * t; break;
        default: layer2 = 0.26f * sub + 0.72f * m; break;
    }
    switch (modes[2])
    {
        case 0: layer3 = 1.16f * u; break;
        case 1: layer3 = 0.16f * t + 0.56f * u; break;
        case 2: layer3 = 0.32f * t + 0.52f * u; break;
        case 3: layer3 = 0.26f * m + 0.48f * u; break;
        default: layer3 = 0.44f * u + 0.22f * t + 0.18f * m; break;
    }
    return { layer1 * w1, layer2 * w2, layer3 * w3 };
}

EngineLayerOutputs renderLayers (SynthVoice& voice, float oscillator, const EngineLayerCallValues& call, const EngineLayerWeights& weights,
                                 const EngineLayerModulation& mod, GeneratorSines* sines) noexcept
{
    const auto parts = layerParts (voice, oscillator, call, weights, mod, sines);
    const float t = parts.table ? renderTableGenerator (voice, call, tableSpeed (call, mod), sharedTablePosition (call, mod)) : 0.0f;
    return weightedLayers (call.modes, parts.oscillator, t, parts.modal, parts.utility, parts.sub, weights[0], weights[1], weights[2]);
}

// Four lanes of voices for the layers' sum.
using lanes::D4;
using lanes::F4;
using lanes::M4;

// The table generator of four voices side by side, in two steps: the phases move, and the reads
// they lead to are worked out (tableReadsOf); the tables are read (readTables). Each running lane's
// phase moves and wraps as renderTableGenerator moves it, and its output is the same float; the
// other lanes give 0 and keep their phases. The first step of every group of a sample goes before
// the second of any: each group's reads wait on a long chain (the phase's divide, the index), and
// the chains of the groups then run side by side.
struct TableReads
{
    alignas (16) std::int32_t at[4];   // quad offsets of the lanes' reads (0 in the lanes that do not run)
    F4 blend, tableBlend;              // between the two indices; between the two tables
    M4 runs;
    F4 oneVoice;                       // the outputs, where some running lane took the one-voice read
    bool readsOneVoice = false;
};

void tableReadsOf (SynthVoice* const (&voices)[4], M4 runs, const EngineLayerCallValues& call, float speed, float sharedPosition,
                   TableReads& r) noexcept
{
    const auto& v = voices;
    const D4 phase { _mm_setr_pd (v[0]->tablePhase, v[1]->tablePhase), _mm_setr_pd (v[2]->tablePhase, v[3]->tablePhase) };
    const D4 pitch { _mm_setr_pd (v[0]->currentPitch, v[1]->currentPitch), _mm_setr_pd (v[2]->currentPitch, v[3]->currentPitch) };
    const F4 velocityToFilter { _mm_setr_ps (v[0]->velocityToFilter, v[1]->velocityToFilter, v[2]->velocityToFilter, v[3]->velocityToFilter) };
    const F4 velocity { _mm_setr_ps (v[0]->velocity, v[1]->velocity, v[2]->velocity, v[3]->velocity) };

    const int running = lanes::bits (runs);
    const D4 step = lanes::splat (static_cast<double> (speed)) * pitch * twoPi * call.timeStep;
    const D4 after { advancedPhases (phase.lo, step.lo, laneMask ((running & 1) != 0, (running & 2) != 0)),
                     advancedPhases (phase.hi, step.hi, laneMask ((running & 4) != 0, (running & 8) != 0)) };
    alignas (16) double phases[4];
    lanes::store (phases, after);
    for (int j = 0; j < 4; ++j)
        if ((running >> j & 1) != 0)
            v[j]->tablePhase = phases[j];

    const F4 position = lanes::clamp01 (sharedPosition + 0.1f * velocityToFilter * velocity + 0.22f);
    r.runs = runs;

    // Phases kept within one turn read the table without the floor; any other running lane (a
    // phase of 0, or not a number) takes the one-voice read.
    const D4 turns = after / twoPi;
    const M4 insideTurn = turns > lanes::splat (0.0) && turns < lanes::splat (1.0);
    r.readsOneVoice = (lanes::bits (insideTurn) & running) != running;
    if (r.readsOneVoice)
    {
        alignas (16) float positions[4], outputs[4] {};
        lanes::store (positions, position);
        for (int j = 0; j < 4; ++j)
            if ((running >> j & 1) != 0)
                outputs[j] = wavetableRead (*call.wavetable, phases[j], positions[j]) * call.tableLevel * 0.42f;
        r.oneVoice = lanes::load (outputs);
        return;
    }

    const D4 x = turns * static_cast<double> (wavetableSize);
    // 0 < x < wavetableSize in every running lane, so truncation gives an index inside the table.
    // The lanes that do not run read index 0, whatever their phases.
    const __m128i index = _mm_and_si128 (_mm_unpacklo_epi64 (_mm_cvttpd_epi32 (x.lo), _mm_cvttpd_epi32 (x.hi)), _mm_castps_si128 (runs.v));
    const F4 e = lanes::clamp01 (position) * 3.0f;
    // e is 0..3 (or not a number, which truncates to the integer minimum): limited to the tables.
    __m128i table = _mm_cvttps_epi32 (e.v);
    table = _mm_andnot_si128 (_mm_cmplt_epi32 (table, _mm_setzero_si128()), table);
    const __m128i top = _mm_cmpgt_epi32 (table, _mm_set1_epi32 (wavetableCount - 1));
    table = _mm_or_si128 (_mm_and_si128 (top, _mm_set1_epi32 (wavetableCount - 1)), _mm_andnot_si128 (top, table));

    static_assert (wavetableSize == 256, "table offsets are shifted by 8");
    _mm_store_si128 (reinterpret_cast<__m128i*> (r.at), _mm_add_epi32 (_mm_slli_epi32 (table, 8), index));
    const D4 indexAsDouble { _mm_cvtepi32_pd (index), _mm_cvtepi32_pd (_mm_unpackhi_epi64 (index, index)) };
    r.blend = lanes::toFloat (x - indexAsDouble);
    r.tableBlend = e - F4 { _mm_cvtepi32_ps (table) };
}

F4 readTables (const TableReads& r, const EngineLayerCallValues& call) noexcept
{
    if (r.readsOneVoice)
        return r.oneVoice;
    __m128 lowHere = _mm_load_ps (call.tableQuads + 4 * r.at[0]), lowNext = _mm_load_ps (call.tableQuads + 4 * r.at[1]);
    __m128 highHere = _mm_load_ps (call.tableQuads + 4 * r.at[2]), highNext = _mm_load_ps (call.tableQuads + 4 * r.at[3]);
    _MM_TRANSPOSE4_PS (lowHere, lowNext, highHere, highNext);

    const F4 low = F4 { lowHere } + (F4 { lowNext } - F4 { lowHere }) * r.blend;
    const F4 high = F4 { highHere } + (F4 { highNext } - F4 { highHere }) * r.blend;
    const F4 read = low + (high - low) * r.tableBlend;
    return lanes::select (r.runs, read * lanes::splat (call.tableLevel) * 0.42f, lanes::splat (0.0f));
}
} // namespace

EngineLayerCallValues makeEngineLayerCallValues (const PresetRecord& settings, const MacroScene& callScene,
                                                 float compressedMotion, bool reducedModal, double timeStep) noexcept
{
    EngineLayerCallValues call;
    call.modes = { std::clamp (static_cast<int> (settings.engine1Mode), 0, 4),
                   std::clamp (static_cast<int> (settings.engine2Mode), 0, 4),
                   std::clamp (static_cast<int> (settings.engine3Mode), 0, 4) };
    call.mixes = { clamp01 (settings.engine1Mix), clamp01 (settings.engine2Mix), clamp01 (settings.engine3Mix) };
    call.lfo1Depth = settings.lfo1Depth;
    call.internalMotion1 = settings.internalMotion1;
    call.internalMotion2 = settings.internalMotion2;
    call.shapedTone = callScene.shapedTone;
    call.shapedBody = callScene.shapedBody;
    call.shapedAir = callScene.shapedAir;
    call.shapedAether = callScene.shapedAether;
    call.compressedMotion = compressedMotion;
    call.reducedModal = reducedModal;
    call.timeStep = timeStep;

    const float tone = call.shapedTone, body = call.shapedBody, air = call.shapedAir, aether = call.shapedAether;
    call.tableRestSpeed = 0.36f * tone + 0.5f + 0.24f * air;
    call.modalRestFactor = std::pow (2.0f, 14.0f * (tone - 0.5f) / 12.0f);
    call.utilityRestFactor = std::pow (2.0f, 34.0f * (tone - 0.5f) / 1200.0f);

    call.tableLevel = clamp01 (0.16f * body + 0.48f * aether + 0.22f + 0.08f * air);
    call.modalLevel = clamp01 (0.16f * body + 0.38f * tone + 0.16f + 0.14f * call.internalMotion1);
    call.utilityLevel = clamp01 (0.12f * call.internalMotion2 + 0.15f * air + 0.2f * tone + 0.08f);
    call.tablePositionLfo = 0.08f * compressedMotion + 0.14f;
    call.tablePositionScene = 0.62f * aether;
    call.tableSpeedLfo = 0.1f * aether + 0.08f;
    call.modalLfo = 0.08f * compressedMotion + 0.06f;
    call.modalToneShift = 14.0f * (tone - 0.5f);
    call.utilityLfo = 6.0f * compressedMotion + 9.0f;
    call.utilityToneCents = 34.0f * (tone - 0.5f);

    for (int activeLayers = 0; activeLayers < 8; ++activeLayers)
        call.needs[(size_t) activeLayers] = generatorNeeds (call.modes, activeLayers);
    call.tableQuads = staticWavetableQuads().front().front().value;
    return call;
}

EngineLayerParts renderEngineLayerParts (SynthVoice& voice, float oscillator, const EngineLayerCallValues& call,
                                         const EngineLayerWeights& weights, const EngineLayerModulation& mod, GeneratorSines& sines) noexcept
{
    return layerParts (voice, oscillator, call, weights, mod, &sines);
}

EngineLayerParts renderEngineLayerParts (SynthVoice& voice, float oscillator, const EngineLayerCallValues& call, EngineLayerWeightLanes weights,
                                         const EngineLayerModulation& mod, GeneratorSines& sines) noexcept
{
    // A weight that is not a number is above no threshold, in the lanes' compare as in the scalar one.
    const int activeLayers = _mm_movemask_ps (_mm_cmpgt_ps (weights.weights, _mm_set1_ps (activeWeight))) & 7;
    return layerParts (voice, oscillator, call, weightsOf (weights), activeLayers, mod, &sines);
}

void sumEngineLayers (SynthVoice* const* voices, const EngineLayerParts* const* parts, float* sums, int count, const EngineLayerCallValues& call,
                      const EngineLayerModulation& mod) noexcept
{
    constexpr int maxGroups = 8;
    const float speed = tableSpeed (call, mod), sharedPosition = sharedTablePosition (call, mod);
    for (int batch = 0; batch < count; batch += 4 * maxGroups)
    {
        const int batchCount = std::min (4 * maxGroups, count - batch);
        TableReads reads[maxGroups];
        int groupRuns[maxGroups];
        for (int g = 0, first = batch; first < batch + batchCount; ++g, first += 4)
        {
            // A group short of four repeats its last voice in the spare lanes, which neither run the
            // table generator nor give a sum.
            const int n = std::min (4, batch + batchCount - first);
            SynthVoice* laneVoices[4];
            int running = 0;
            for (int j = 0; j < 4; ++j)
            {
                const int k = first + std::min (j, n - 1);
                laneVoices[j] = voices[k];
                if (j < n && parts[k]->table)
                    running |= 1 << j;
            }
            groupRuns[g] = running;
            if (running != 0)
                tableReadsOf (laneVoices,
                              M4 { _mm_castsi128_ps (_mm_setr_epi32 (running & 1 ? -1 : 0, running & 2 ? -1 : 0, running & 4 ? -1 : 0,
                                                                     running & 8 ? -1 : 0)) },
                              call, speed, sharedPosition, reads[g]);
        }

        for (int g = 0, first = batch; first < batch + batchCount; ++g, first += 4)
        {
            const int n = std::min (4, batch + batchCount - first);
            const EngineLayerParts* p[4];
            for (int j = 0; j < 4; ++j)
                p[j] = parts[first + std::min (j, n - 1)];

            const auto lanesOf = [&p] (float EngineLayerParts::*field) { return F4 { _mm_setr_ps (p[0]->*field, p[1]->*field, p[2]->*field, p[3]->*field) }; };
            const auto weightLanes = [&p] (int k)
            {
                const auto w = (size_t) k;
                return F4 { _mm_setr_ps (p[0]->weights[w], p[1]->weights[w], p[2]->weights[w], p[3]->weights[w]) };
            };
            const F4 t = groupRuns[g] != 0 ? readTables (reads[g], call) : lanes::splat (0.0f);
            const auto layers = weightedLayers (call.modes, lanesOf (&EngineLayerParts::oscillator), t, lanesOf (&EngineLayerParts::modal),
                                                lanesOf (&EngineLayerParts::utility), lanesOf (&EngineLayerParts::sub), weightLanes (0),
                                                weightLanes (1), weightLanes (2));
            alignas (16) float sum[4];
            lanes::store (sum, layers[0] + layers[1] + layers[2]);
            for (int j = 0; j < n; ++j)
                sums[first + j] = sum[j];
        }
    }
}

EngineLayerOutputs renderEngineLayers (SynthVoice& voice, float oscillator, const EngineLayerCallValues& call,
                                       const EngineLayerWeights& weights, const EngineLayerModulation& mod) noexcept
{
    return renderLayers (voice, oscillator, call, weights, mod, nullptr);
}

EngineLayerOutputs renderEngineLayers (SynthVoice& voice, float oscillator, const EngineLayerCallValues& call,
                                       const EngineLayerWeights& weights, const EngineLayerModulation& mod,
                                       GeneratorSines& sines) noexcept
{
    return renderLayers (voice, oscillator, call, weights, mod, &sines);
}

void HeldGeneratorLanes::beginCall (SynthVoice* const* voices, int count) noexcept
{
    voiceCount = std::min (count, maxGeneratorLanes);
    auto& s = state;
    const double none = std::numeric_limits<double>::quiet_NaN();
    for (int c = 0; c < maxGeneratorLanes; ++c)
    {
        // Past the call's voices the lanes never run; they hold plain values all the same.
        const SynthVoice* voice = c < voiceCount ? voices[c] : nullptr;
        laneVoices[(size_t) c] = c < voiceCount ? voices[c] : nullptr;
        const double phases[4] = { voice != nullptr ? voice->modalPhase1 : 0.0, voice != nullptr ? voice->modalPhase2 : 0.0,
                                   voice != nullptr ? voice->modalPhase3 : 0.0, voice != nullptr ? voice->utilityPhase : 0.0 };
        for (int k = 0; k < GeneratorLaneState::columns; ++k)
        {
            // As a new RotatingSinePair: nothing to rotate on from, so the first sample seeds it.
            s.phase[k][c] = phases[k];
            s.step[k][c] = 0.0;
            s.pairPhase[k][c] = none;
            s.pairStep[k][c] = none;
            s.sine[k][c] = s.cosine[k][c] = s.stepSine[k][c] = s.stepCosine[k][c] = s.owedStep[k][c] = 0.0;
        }
        s.rotations[0][c] = s.rotations[1][c] = RotatingSinePair::rotationsBeforeReseed;
        steps[(size_t) c] = {};
    }
    s.stepSinesOwed[0] = s.stepSinesOwed[1] = 0;
    s.freshSteps = 0;
    pendingModal = pendingUtility = pendingSteps = 0;
    open = true;
}

namespace
{
RotatingSinePair pairFromLanes (const GeneratorLaneState& s, int pair, int c) noexcept
{
    const int a = 2 * pair, b = a + 1;
    RotatingSinePair p;
    p.phase = _mm_set_pd (s.pairPhase[b][c], s.pairPhase[a][c]);
    p.step = _mm_set_pd (s.pairStep[b][c], s.pairStep[a][c]);
    p.sine = _mm_set_pd (s.sine[b][c], s.sine[a][c]);
    p.cosine = _mm_set_pd (s.cosine[b][c], s.cosine[a][c]);
    p.stepSine = _mm_set_pd (s.stepSine[b][c], s.stepSine[a][c]);
    p.stepCosine = _mm_set_pd (s.stepCosine[b][c], s.stepCosine[a][c]);
    p.rotations = static_cast<int> (s.rotations[pair][c]);
    return p;
}

void pairToLanes (const RotatingSinePair& p, GeneratorLaneState& s, int pair, int c) noexcept
{
    const int a = 2 * pair, b = a + 1;
    const auto put = [c, a, b] (__m128d v, GeneratorLaneState::Column* columns)
    {
        columns[a][c] = low (v);
        columns[b][c] = high (v);
    };
    put (p.phase, s.pairPhase);
    put (p.step, s.pairStep);
    put (p.sine, s.sine);
    put (p.cosine, s.cosine);
    put (p.stepSine, s.stepSine);
    put (p.stepCosine, s.stepCosine);
    s.rotations[pair][c] = p.rotations;
}

// The outputs of lane c where a pair reseeds or the utility sine comes from the series: the
// one-voice form's steps from the phases and steps the kernel left.
[[gnu::noinline]] void finishLaneOnItsOwn (GeneratorLaneState& s, int c, bool modal, bool utility, const EngineLayerCallValues& call) noexcept
{
    const double utilityAfter = s.phase[3][c];
    if (! modal)
    {
        s.modal[c] = 0.0f;
        s.utility[c] = utilityOutput (sinf64 (utilityAfter), call);
        return;
    }

    double sines[4] {};
    const bool rotated[2] = { ((s.rotatedFirst >> c) & 1) != 0, ((s.rotatedSecond >> c) & 1) != 0 };
    const int pairs = call.reducedModal ? 1 : 2;
    for (int pair = 0; pair < pairs; ++pair)
    {
        const int a = 2 * pair, b = a + 1;
        if (rotated[pair])
        {
            sines[a] = s.sine[a][c];
            sines[b] = s.sine[b][c];
            continue;
        }
        auto p = pairFromLanes (s, pair, c);
        // The steps the phases moved by: the utility's is 0 where it does not run.
        const __m128d step = _mm_set_pd (b == 3 && ! utility ? 0.0 : s.step[b][c], s.step[a][c]);
        const __m128d after = _mm_set_pd (s.phase[b][c], s.phase[a][c]);
        const bool sameStep = _mm_movemask_pd (_mm_cmpeq_pd (step, p.step)) == 3;
        const __m128d fresh = reseededSines (p, step, after, sameStep);
        pairToLanes (p, s, pair, c);
        // A new step's sines are taken here (or, beyond the series' range, the pair cannot turn
        // before it reseeds with a new step again): nothing is owed any more.
        if (! sameStep)
            s.stepSinesOwed[pair] &= ~(1u << c);
        sines[a] = low (fresh);
        sines[b] = high (fresh);
    }
    if (call.reducedModal && utility)
        sines[3] = quickSin (utilityAfter);

    s.modal[c] = modalOutput (static_cast<float> (sines[0]), static_cast<float> (sines[1]), static_cast<float> (sines[2]), call);
    s.utility[c] = utility ? utilityOutput (static_cast<float> (sines[3]), call) : 0.0f;
}
} // namespace

EngineLayerParts HeldGeneratorLanes::voiceParts (int lane, const SynthVoice& voice, float oscillator, const EngineLayerCallValues& call,
                                                 EngineLayerWeightLanes weights, const EngineLayerModulation& mod) noexcept
{
    const int activeLayers = _mm_movemask_ps (_mm_cmpgt_ps (weights.weights, _mm_set1_ps (activeWeight))) & 7;
    const auto needs = call.needs[(size_t) activeLayers];
    EngineLayerParts parts;
    parts.oscillator = oscillator;
    if (call.modes[1] == 4)
        parts.sub = sinf64 (voice.subPhase);
    parts.weights = weightsOf (weights);
    parts.table = needs.table;
    parts.modalRuns = needs.modal;
    parts.utilityRuns = needs.utility;
    if (! needs.modal && ! needs.utility)
        return parts;

    pendingModal |= (needs.modal ? 1u : 0u) << lane;
    pendingUtility |= (needs.utility ? 1u : 0u) << lane;
    // The step cache's key of the one-voice form: where it differs, the lane's steps are formed
    // afresh in the kernel from the inputs takeStepInputs leaves.
    const auto& cache = steps[(size_t) lane];
    const auto pitch = bitsOf<std::uint64_t> (voice.currentPitch);
    const auto lfo3AndWalk1 = std::uint64_t { bitsOf<std::uint32_t> (mod.lfo3) } | std::uint64_t { bitsOf<std::uint32_t> (voice.walk1) } << 32;
    const auto walk2 = bitsOf<std::uint32_t> (voice.walk2);
    if (! cache.valid || ((pitch ^ cache.pitch) | (lfo3AndWalk1 ^ cache.lfo3AndWalk1) | std::uint64_t { walk2 ^ cache.walk2 }) != 0)
        takeStepInputs (lane, voice, call, mod);
    return parts;
}

void HeldGeneratorLanes::takeStepInputs (int lane, const SynthVoice& voice, const EngineLayerCallValues& call, const EngineLayerModulation& mod) noexcept
{
    auto& cache = steps[(size_t) lane];
    cache.pitch = bitsOf<std::uint64_t> (voice.currentPitch);
    cache.lfo3AndWalk1 = std::uint64_t { bitsOf<std::uint32_t> (mod.lfo3) } | std::uint64_t { bitsOf<std::uint32_t> (voice.walk1) } << 32;
    cache.walk2 = bitsOf<std::uint32_t> (voice.walk2);
    cache.valid = true;
    const auto l = (size_t) lane;
    state.stepPitch[l] = voice.currentPitch;
    state.modalFactor[l] = modalFactor (voice, call, mod);
    state.utilityFactor[l] = utilityFactor (voice, call, mod);
    state.walk1[l] = voice.walk1;
    state.walk2[l] = voice.walk2;
    pendingSteps |= 1u << lane;
}

void HeldGeneratorLanes::render (const int* callLanes, EngineLayerParts* const* parts, int count, const EngineLayerCallValues& call) noexcept
{
    auto& s = state;
    const std::uint32_t modalRuns = pendingModal, utilityRuns = pendingUtility;
    s.freshSteps = pendingSteps;
    pendingModal = pendingUtility = pendingSteps = 0;
    s.modalRuns = modalRuns;
    s.utilityRuns = utilityRuns;
    s.timeStep = call.timeStep;
    s.reducedModal = call.reducedModal;
    s.modalLevel = call.modalLevel;
    s.utilityLevel = call.utilityLevel;

    if ((modalRuns | utilityRuns) != 0)
    {
        kernel (s, voiceCount);
        for (std::uint32_t rest = s.oneVoice; rest != 0; rest &= rest - 1)
        {
            const int c = __builtin_ctz (rest);
            finishLaneOnItsOwn (s, c, ((modalRuns >> c) & 1) != 0, ((utilityRuns >> c) & 1) != 0, call);
        }
    }

    for (int j = 0; j < count; ++j)
    {
        const int c = callLanes[j];
        auto& p = *parts[j];
        const bool runs = p.modalRuns || p.utilityRuns;
        p.modal = runs ? s.modal[c] : 0.0f;
        p.utility = runs ? s.utility[c] : 0.0f;
    }
}

void HeldGeneratorLanes::endCall() noexcept
{
    if (! open)
        return;
    writeBackActiveLanes (laneVoices, voiceCount, [this] (SynthVoice& voice, int c) {
        voice.modalPhase1 = state.phase[0][c];
        voice.modalPhase2 = state.phase[1][c];
        voice.modalPhase3 = state.phase[2][c];
        voice.utilityPhase = state.phase[3][c];
    });
    open = false;
}
} // namespace engine
