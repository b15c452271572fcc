/*
 * Each render call, prepareModulationForCall copies the LFO and random-generator settings into
 * call.modulation, keeps an unmoved copy in call.motionBase, and turns rates into per-sample
 * steps. Each sample, advanceGlobalModulation reads those steps to advance state kept on the
 * Engine across calls: the LFO phase accumulators and smoothers, the drift and tremolo phases, and
 * the random walks. deriveModulationSteps depends only on call.modulation, so it can run again
 * after motion offsets move that snapshot. prepareModulationForCall has to run before the first
 * sample of a call.
 */
#include "engine/Engine.h"

#include "engine/lanes/EngineMath.h"
#include "engine/modulation/ModulationSources.h"

// The engine-wide modulation sources, ticked once per sample before the voices: LFO 1 and 2, the
// resonance-drift sine with the motion signal, LFO 3, then the three random generators. While
// the modulation-off switch is set the LFOs stand still and read 0, the random generators act
// with depth 0 and the motion signal is 0; the drift sine always runs.

namespace
{
float clamp01 (float value) noexcept { return juce::jlimit (0.0f, 1.0f, value); }
} // namespace

void Engine::prepareModulationForCall (RenderCall& call)
{
    auto& m = call.modulation;
    const auto& s = settings;
    // The LFO fields are copied unlimited; deriveModulationSteps limits rate, phase and depth, and
    // bend and bias go to lfoBendBias as they are.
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
    // Only the depths drop to 0; rates, smoothing and bias stay, so the walks keep their pace
    // while they are silenced.
    if (call.modulationOff)
        m.rndDepth = {};
    else
        m.rndDepth = { clamp01 (s.rnd1Depth), clamp01 (s.rnd2Depth), clamp01 (s.rnd3Depth) };

    // evaluateMotionMatrix applies its offsets to this copy, not to call.modulation, so repeated
    // evaluations within a call do not compound.
    call.motionBase = m;

    // Cycles per second: with both compressed values 0 and no infinite scene this gives 0.014;
    // with both at 1 and infinite, 0.149.
    const float driftRate = 0.065f * call.driftCompressed + 0.014f + 0.02f * call.motionCompressed + (call.scene.infinite ? 0.05f : 0.0f);
    // Radians per sample. For example, 0.014 at 48000 Hz gives about 1.83e-6.
    call.driftStep = driftRate * engine::twoPi / call.rate;

    deriveModulationSteps (call);
}

void Engine::deriveModulationSteps (RenderCall& call) const
{
    const auto& m = call.modulation;
    auto& steps = call.modulationSteps;
    steps.lfoShape = { settings.lfo1Shape, settings.lfo2Shape, settings.lfo3Shape };

    for (size_t n = 0; n < 3; ++n)
    {
        // At 48000 Hz a rate of 2 gives 2 x 2π / 48000 ≈ 2.62e-4 radians per sample.
        steps.lfoStep[n] = juce::jlimit (0.001f, 20.0f, m.lfoRate[n]) * engine::twoPi / call.rate;
        // The phase setting is a fraction of a cycle, so 0.25 places the wave a quarter cycle
        // (π/2) ahead.
        steps.lfoPhaseOffset[n] = clamp01 (m.lfoPhase[n]) * engine::twoPi;
        steps.lfoSmoothing[n] = engine::lfoSmoothingCoefficient (m.lfoSmooth[n], call.rate);
        steps.rndCoefficient[n] = engine::randomWalkCoefficient ((int) n, m.rndRate[n], m.rndSmooth[n]);
    }

    // LFO 3 never falls fully silent: the motion settings keep some of it even at depth 0.
    steps.lfoScale = { clamp01 (m.lfoDepth[0]), clamp01 (m.lfoDepth[1]),
                       0.55f + 0.45f * clamp01 (m.lfoDepth[2]) + 0.12f * clamp01 (settings.internalMotion3) };
}

void Engine::advanceGlobalModulation (RenderCall& call, SampleModulation& modulation)
{
    // The accumulators and smoothers of LFO 1 and 2 are not ticked here, so the waves resume where
    // they stopped.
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

float Engine::tickLfo (int n, const RenderCall& call)
{
    const auto k = (size_t) n;
    const auto& steps = call.modulationSteps;
    const auto& m = call.modulation;

    // The wave is read at the phase before this sample's step.
    const double phase = engine::cycleRemainder (steps.lfoPhaseOffset[k] + lfoPhaseAccumulators[k], engine::twoPi);
    // The phase passes through float precision before the shape reads it.
    const float raw = engine::lfoShape (static_cast<double> (static_cast<float> (phase)), steps.lfoShape[k]);
    const float bent = engine::lfoBendBias (raw, m.lfoBend[k], m.lfoBias[k]);

    // One subtraction keeps the accumulator below 2π only while a step stays under 2π. That holds
    // because the rate is limited to 20 and the sample rate is above 20.
    lfoPhaseAccumulators[k] += steps.lfoStep[k];
    if (lfoPhaseAccumulators[k] >= engine::twoPi)
        lfoPhaseAccumulators[k] -= engine::twoPi;

    // One-pole smoothing of the bent wave. With smoothed value 0, bent 1 and coefficient 0.1, the
    // result is 0.1. A coefficient of 1 passes the wave through unchanged.
    lfoSmoothed[k] += (bent - lfoSmoothed[k]) * steps.lfoSmoothing[k];
    return lfoSmoothed[k];
}

void Engine::tickFirstLfos (RenderCall& call, SampleModulation& modulation)
{
    // Depth scales the value after smoothing, so a change of depth takes effect at once, without
    // passing through the smoother.
    modulation.lfo1 = tickLfo (0, call) * call.modulationSteps.lfoScale[0];
    modulation.lfo2 = tickLfo (1, call) * call.modulationSteps.lfoScale[1];
}

void Engine::advanceResonanceDrift (const RenderCall& call, SampleModulation& modulation)
{
    driftPhase += call.driftStep;
    if (driftPhase >= engine::twoPi)
        driftPhase -= engine::twoPi;

    // Advances at 0.42 times the drift speed and is not read in this method.
    breatheTremoloPhase += 0.42 * call.driftStep;
    if (breatheTremoloPhase >= engine::twoPi)
        breatheTremoloPhase -= engine::twoPi;

    // The weights sum to 1, so the value stays within -1..1.
    modulation.driftSine = 0.32f * engine::fastSin (0.37 * driftPhase + 1.4) + 0.68f * engine::fastSin (driftPhase);

    if (call.modulationOff)
    {
        modulation.motion = 0.0f;
        return;
    }
    // With both compressed values 0 this is 0.03, or 0.13 in an infinite scene.
    const float depth = 0.04f * call.motionCompressed + 0.1f * call.driftCompressed + 0.03f + (call.scene.infinite ? 0.1f : 0.0f);
    modulation.motion = depth * modulation.driftSine;
}

void Engine::tickThirdLfo (RenderCall& call, SampleModulation& modulation)
{
    modulation.lfo3 = tickLfo (2, call) * call.modulationSteps.lfoScale[2];
}

// The walks move whether or not modulation is off; only their depths fall to 0 then.
void Engine::tickRandomGenerators (RenderCall& call, SampleModulation& modulation)
{
    const auto& m = call.modulation;
    for (size_t n = 0; n < 3; ++n)
    {
        // The walk updates its value, target and generator state in place.
        const float value = engine::stepRandomWalk (rndValues[n], rndTargets[n], rndGeneratorStates[n],
                                                    call.modulationSteps.rndCoefficient[n]);
        // randomOutputs stays unscaled for the matrix's shared sources; randomScaled carries the
        // depth.
        modulation.randomOutputs[n] = engine::randomOutput (value, m.rndBias[n]);
        modulation.randomScaled[n] = modulation.randomOutputs[n] * m.rndDepth[n];
    }
}
