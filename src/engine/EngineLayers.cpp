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
    wrapPhase (voice.tablePhase);
    return wavetableRead (*call.wavetable, voice.tablePhase, position) * call.tableLevel * 0.42f;
}

// The modal generator's phases move by its partials' steps; the third partial rests in the
// reduced tier. Returns the three phases.
std::array<double, 3> advanceModalPhases (SynthVoice& voice, const EngineLayerCallValues& call, const EngineLayerModulation& mod) noexcept
{
    const float factor = mod.lfo3 == 0.0f && voice.walk1 == 0.0f
                             ? call.modalRestFactor
                             : std::pow (2.0f, (mod.lfo3 * call.modalLfo + 2.4f * voice.walk1 + call.modalToneShift) / 12.0f);
    const double frequency = factor * voice.currentPitch;
    double phase1 = voice.modalPhase1 + frequency * twoPi * call.timeStep;
    wrapPhase (phase1);
    double phase2 = voice.modalPhase2 + (0.022f * voice.walk1 + 1.507f) * frequency * twoPi * call.timeStep;
    wrapPhase (phase2);
    voice.modalPhase1 = phase1;
    voice.modalPhase2 = phase2;

    if (call.reducedModal)
        return { phase1, phase2, voice.modalPhase3 };

    double phase3 = voice.modalPhase3 + (0.028f * voice.walk2 + 2.273f) * frequency * twoPi * call.timeStep;
    wrapPhase (phase3);
    voice.modalPhase3 = phase3;
    return { phase1, phase2, phase3 };
}

double advanceUtilityPhase (SynthVoice& voice, const EngineLayerCallValues& call, const EngineLayerModulation& mod) noexcept
{
    float factor = call.utilityRestFactor;
    if (mod.lfo3 != 0.0f || voice.walk2 != 0.0f)
        factor = std::pow (2.0f, (mod.lfo3 * call.utilityLfo + call.utilityToneCents + 18.0f * voice.walk2) / 1200.0f);
    double phase = voice.utilityPhase + factor * voice.currentPitch * twoPi * call.timeStep;
    wrapPhase (phase);
    voice.utilityPhase = phase;
    return phase;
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

struct ModalAndUtility
{
    float modal = 0.0f, utility = 0.0f;
};

// The modal partials and the utility sine of one sample. Their sines are independent, so they are
// taken two at a time.
ModalAndUtility renderModalAndUtility (SynthVoice& voice, const EngineLayerCallValues& call, const EngineLayerModulation& mod,
                                       bool modal, bool utility) noexcept
{
    // The new phases go on in registers: loading two neighbouring fields as one pair straight after
    // storing them one by one would stall the load.
    const auto modalPhases = modal ? advanceModalPhases (voice, call, mod) : std::array<double, 3> {};
    const double utilityPhase = utility ? advanceUtilityPhase (voice, call, mod) : 0.0;

    ModalAndUtility out;
    if (modal)
    {
        double first = 0.0, second = 0.0, third = 0.0, utilitySine = 0.0;
        quickSinPair (modalPhases[0], modalPhases[1], first, second);
        if (! call.reducedModal)
            quickSinPair (modalPhases[2], utilityPhase, third, utilitySine);
        else if (utility)
            utilitySine = quickSin (utilityPhase);

        out.modal = modalOutput (static_cast<float> (first), static_cast<float> (second), static_cast<float> (third), call);
        if (utility)
            out.utility = utilityOutput (static_cast<float> (utilitySine), call);
    }
    else if (utility)
    {
        out.utility = utilityOutput (sinf64 (utilityPhase), call);
    }
    return out;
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
    const int activeLayers = (weights[0] > activeWeight ? 1 : 0) | (weights[1] > activeWeight ? 2 : 0) | (weights[2] > activeWeight ? 4 : 0);
    const auto needs = call.needs[(size_t) activeLayers];
    const float o = oscillator;
    const float t = needs.table ? renderTableGenerator (voice, call, mod) : 0.0f;
    const auto modalAndUtility = renderModalAndUtility (voice, call, mod, needs.modal, needs.utility);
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
} // namespace engine
