#include "engine/EngineLayers.h"

#include "engine/EngineMath.h"
#include "engine/QuickSin.h"
#include "engine/Waveforms.h"

#include <algorithm>
#include <cmath>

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

float renderTableGenerator (SynthVoice& voice, const EngineLayerCallValues& call, const EngineLayerModulation& mod) noexcept
{
    // lfo1 arrives depth-scaled and the depth scales it once more here.
    const float position = clamp01 (mod.lfo3 * call.tablePositionLfo + call.tablePositionScene + 0.11f * mod.lfo1 * call.lfo1Depth
                                    + 0.1f * voice.velocityToFilter * voice.velocity + 0.22f);
    const float speed = mod.lfo3 == 0.0f ? call.tableRestSpeed
                                         : std::pow (2.0f, mod.lfo3 * call.tableSpeedLfo / 12.0f) * call.tableRestSpeed;
    voice.tablePhase += speed * voice.currentPitch * twoPi * call.timeStep;
    wrapStep (voice.tablePhase);
    return wavetableRead (*call.wavetable, voice.tablePhase, position) * call.tableLevel * 0.42f;
}

// The modal partials' phase steps of one sample; the third is taken only outside the reduced tier.
struct ModalSteps
{
    double first = 0.0, second = 0.0, third = 0.0;
};

ModalSteps modalSteps (const SynthVoice& voice, const EngineLayerCallValues& call, const EngineLayerModulation& mod) noexcept
{
    const float factor = mod.lfo3 == 0.0f && voice.walk1 == 0.0f
                             ? call.modalRestFactor
                             : std::pow (2.0f, (mod.lfo3 * call.modalLfo + 2.4f * voice.walk1 + call.modalToneShift) / 12.0f);
    const double frequency = factor * voice.currentPitch;
    ModalSteps steps;
    steps.first = frequency * twoPi * call.timeStep;
    steps.second = (0.022f * voice.walk1 + 1.507f) * frequency * twoPi * call.timeStep;
    if (! call.reducedModal)
        steps.third = (0.028f * voice.walk2 + 2.273f) * frequency * twoPi * call.timeStep;
    return steps;
}

double utilityStep (const SynthVoice& voice, const EngineLayerCallValues& call, const EngineLayerModulation& mod) noexcept
{
    float factor = call.utilityRestFactor;
    if (mod.lfo3 != 0.0f || voice.walk2 != 0.0f)
        factor = std::pow (2.0f, (mod.lfo3 * call.utilityLfo + call.utilityToneCents + 18.0f * voice.walk2) / 1200.0f);
    return factor * voice.currentPitch * twoPi * call.timeStep;
}

double advancedPhase (double phase, double step) noexcept
{
    phase += step;
    wrapStep (phase);
    return phase;
}

// The generators' phases before and after one sample and the steps between them, in the pairs
// the sines are taken in: (modal 1, modal 2) and (modal 3, utility). A generator that does not run
// keeps its phase and reads a step of 0.
struct GeneratorPhases
{
    double before[4] {}, after[4] {}, step[4] {};
};

// Moves the phases of the generators that run. The third partial rests in the reduced tier.
GeneratorPhases advanceGeneratorPhases (SynthVoice& voice, const EngineLayerCallValues& call, const EngineLayerModulation& mod,
                                        bool modal, bool utility) noexcept
{
    GeneratorPhases p;
    double* const phases[4] { &voice.modalPhase1, &voice.modalPhase2, &voice.modalPhase3, &voice.utilityPhase };
    for (int k = 0; k < 4; ++k)
        p.before[k] = p.after[k] = *phases[k];

    if (modal)
    {
        const auto steps = modalSteps (voice, call, mod);
        p.step[0] = steps.first;
        p.step[1] = steps.second;
        p.step[2] = steps.third;
        p.after[0] = advancedPhase (p.before[0], steps.first);
        p.after[1] = advancedPhase (p.before[1], steps.second);
        if (! call.reducedModal)
            p.after[2] = advancedPhase (p.before[2], steps.third);
    }
    if (utility)
    {
        p.step[3] = utilityStep (voice, call, mod);
        p.after[3] = advancedPhase (p.before[3], p.step[3]);
    }

    // The new phases go on in registers: loading two neighbouring fields as one pair straight after
    // storing them one by one would stall the load.
    voice.modalPhase1 = p.after[0];
    voice.modalPhase2 = p.after[1];
    voice.modalPhase3 = p.after[2];
    voice.utilityPhase = p.after[3];
    return p;
}

// Values k and k + 1 as a pair, built in registers (a pair load straight after the separate
// stores would stall).
inline __m128d lanes (const double (&values)[4], int k) noexcept
{
    return _mm_set_pd (values[k + 1], values[k]);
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

// The sines of one pair of phases from `pair`: rotated on from the last sample where the phases
// are the ones it last gave and the steps the ones it turned by, else from the series.
[[gnu::always_inline]] inline __m128d rotatedSines (RotatingSinePair& pair, __m128d before, __m128d step, __m128d after) noexcept
{
    const bool sameStep = _mm_movemask_pd (_mm_cmpeq_pd (step, pair.step)) == 3;
    const bool samePhase = _mm_movemask_pd (_mm_cmpeq_pd (before, pair.phase)) == 3;
    if (! (sameStep && samePhase && pair.rotations < RotatingSinePair::rotationsBeforeReseed))
        return reseededSines (pair, step, after, sameStep);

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

// The sines of generator phases k and k + 1 after this sample: rotated on through `pair` where it
// is given, else from the series.
[[gnu::always_inline]] inline void pairSines (RotatingSinePair* pair, const GeneratorPhases& p, int k, double& sineK, double& sineNext) noexcept
{
    if (pair == nullptr)
    {
        quickSinPair (p.after[k], p.after[k + 1], sineK, sineNext);
        return;
    }
    const __m128d sines = rotatedSines (*pair, lanes (p.before, k), lanes (p.step, k), lanes (p.after, k));
    sineK = _mm_cvtsd_f64 (sines);
    sineNext = _mm_cvtsd_f64 (_mm_unpackhi_pd (sines, sines));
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

    const auto p = advanceGeneratorPhases (voice, call, mod, modal, utility);

    ModalAndUtility out;
    if (modal)
    {
        double first = 0.0, second = 0.0, third = 0.0, utilitySine = 0.0;
        pairSines (sines != nullptr ? &sines->modal : nullptr, p, 0, first, second);
        if (! call.reducedModal)
            pairSines (sines != nullptr ? &sines->thirdAndUtility : nullptr, p, 2, third, utilitySine);
        else if (utility)
            utilitySine = quickSin (p.after[3]);

        out.modal = modalOutput (static_cast<float> (first), static_cast<float> (second), static_cast<float> (third), call);
        if (utility)
            out.utility = utilityOutput (static_cast<float> (utilitySine), call);
    }
    else
    {
        out.utility = utilityOutput (sinf64 (p.after[3]), call);
    }
    return out;
}

EngineLayerOutputs renderLayers (SynthVoice& voice, float oscillator, const EngineLayerCallValues& call, const EngineLayerWeights& weights,
                                 const EngineLayerModulation& mod, GeneratorSines* sines) noexcept
{
    const int activeLayers = (weights[0] > activeWeight ? 1 : 0) | (weights[1] > activeWeight ? 2 : 0) | (weights[2] > activeWeight ? 4 : 0);
    const auto needs = call.needs[(size_t) activeLayers];
    const float o = oscillator;
    const float t = needs.table ? renderTableGenerator (voice, call, mod) : 0.0f;
    const auto modalAndUtility = renderModalAndUtility (voice, call, mod, needs.modal, needs.utility, sines);
    const float m = modalAndUtility.modal, u = modalAndUtility.utility;

    float layer1 = 0.0f, layer2 = 0.0f, layer3 = 0.0f;
    switch (call.modes[0])
    {
        case 0: layer1 = 0.9f * o; break;
        case 1: layer1 = 1.05f * t; break;
        case 2: layer1 = 0.95f * m; break;
        case 3: layer1 = 0.92f * (0.45f * t + u); break;
        default: layer1 = 0.52f * t + 0.38f * o + 0.2f * m; break;
    }
    switch (call.modes[1])
    {
        case 0: layer2 = 0.72f * o; break;
        case 1: layer2 = 1.1f * m; break;
        case 2: layer2 = 1.02f * (0.64f * m + 0.36f * u); break;
        case 3: layer2 = 0.82f * m + 0.28f * t; break;
        default: layer2 = 0.26f * sinf64 (voice.subPhase) + 0.72f * m; break;
    }
    switch (call.modes[2])
    {
        case 0: layer3 = 1.16f * u; break;
        case 1: layer3 = 0.16f * t + 0.56f * u; break;
        case 2: layer3 = 0.32f * t + 0.52f * u; break;
        case 3: layer3 = 0.26f * m + 0.48f * u; break;
        default: layer3 = 0.44f * u + 0.22f * t + 0.18f * m; break;
    }
    return { layer1 * weights[0], layer2 * weights[1], layer3 * weights[2] };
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
    return call;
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
} // namespace engine
