#include "core/PluginProcessor.h"

#include "engine/EngineMath.h"

// The engine-wide modulation sources, ticked once per sample before the voices: LFO 1 and 2, the
// resonance-drift sine with the motion signal, LFO 3, then the three random generators. While
// the modulation-off switch is set the LFOs stand still and read 0, the random generators act
// with depth 0 and the motion signal is 0; the drift sine always runs.

namespace
{
float clamp01 (float value) noexcept { return juce::jlimit (0.0f, 1.0f, value); }
} // namespace

void QuoraneHalmoAudioProcessor::prepareModulationForCall (RenderCall& call)
{
    auto& m = call.modulation;
    const auto& s = settings;
    m.lfoRate = { s.lfo1Rate, s.lfo2Rate, s.lfo3Rate };
    m.lfoDepth = { s.lfo1Depth, s.lfo2Depth, s.lfo3Depth };
    m.lfoPhase = { s.lfo1Phase, s.lfo2Phase, s.lfo3Phase };
    m.lfoSmooth = { s.lfo1Smooth, s.lfo2Smooth, s.lfo3Smooth };
    m.lfoBend = { s.lfo1Bend, s.lfo2Bend, s.lfo3Bend };
    m.lfoBias = { s.lfo1Bias, s.lfo2Bias, s.lfo3Bias };

    const auto rate = [] (float value) { return juce::jlimit (0.001f, 1.0f, value); };
    m.rndRate = { rate (s.rnd1Rate), rate (s.rnd2Rate), rate (s.rnd3Rate) };
    m.rndSmooth = { clamp01 (s.rnd1Smooth), clamp01 (s.rnd2Smooth), clamp01 (s.rnd3Smooth) };
    m.rndBias = { clamp01 (s.rnd1Bias), clamp01 (s.rnd2Bias), clamp01 (s.rnd3Bias) };
    if (call.modulationOff)
        m.rndDepth = {};
    else
        m.rndDepth = { clamp01 (s.rnd1Depth), clamp01 (s.rnd2Depth), clamp01 (s.rnd3Depth) };

    const float driftRate = 0.065f * call.driftCompressed + 0.014f + 0.02f * call.motionCompressed + (call.scene.infinite ? 0.05f : 0.0f);
    call.driftStep = driftRate * engine::twoPi / call.rate;
}

void QuoraneHalmoAudioProcessor::advanceGlobalModulation (RenderCall& call, SampleModulation& modulation)
{
    if (call.modulationOff)
        modulation.lfo1 = modulation.lfo2 = 0.0f;
    else
        tickFirstLfos (call, modulation);

    advanceResonanceDrift (call, modulation);

    if (call.modulationOff)
        modulation.lfo3 = 0.0f;
    else
        tickThirdLfo (call, modulation);

    tickRandomGenerators (call, modulation);
}

// LFO 1 and LFO 2: silent until the LFOs are built.
void QuoraneHalmoAudioProcessor::tickFirstLfos (RenderCall&, SampleModulation& modulation)
{
    modulation.lfo1 = 0.0f;
    modulation.lfo2 = 0.0f;
}

void QuoraneHalmoAudioProcessor::advanceResonanceDrift (const RenderCall& call, SampleModulation& modulation)
{
    driftPhase += call.driftStep;
    if (driftPhase >= engine::twoPi)
        driftPhase -= engine::twoPi;

    breatheTremoloPhase += 0.42 * call.driftStep;
    if (breatheTremoloPhase >= engine::twoPi)
        breatheTremoloPhase -= engine::twoPi;

    modulation.driftSine = 0.32f * engine::fastSin (0.37 * driftPhase + 1.4) + 0.68f * engine::fastSin (driftPhase);

    if (call.modulationOff)
    {
        modulation.motion = 0.0f;
        return;
    }
    const float depth = 0.04f * call.motionCompressed + 0.1f * call.driftCompressed + 0.03f + (call.scene.infinite ? 0.1f : 0.0f);
    modulation.motion = depth * modulation.driftSine;
}

// LFO 3: silent until the LFOs are built.
void QuoraneHalmoAudioProcessor::tickThirdLfo (RenderCall&, SampleModulation& modulation)
{
    modulation.lfo3 = 0.0f;
}

// RND 1..3: silent until the random generators are built.
void QuoraneHalmoAudioProcessor::tickRandomGenerators (RenderCall&, SampleModulation& modulation)
{
    modulation.randomOutputs = {};
    modulation.randomScaled = {};
}
