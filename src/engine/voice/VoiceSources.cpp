#include "engine/Engine.h"

#include "engine/filters/OnePole.h"

// What the voices' sound sources share within one render call, and the control step that moves
// the oscillator pitches and the filter settings at the control rate. The sources themselves
// run inside the per-voice sample (VoiceRender.cpp); the texture layers' own arithmetic is in
// TextureLayers.cpp.

void Engine::prepareSourcesForCall (RenderCall& call)
{
    const auto& tier = call.tier;
    auto& sources = call.sources;

    // Two partials instead of three where the engine is short of time.
    const bool reducedModal = tier.mode == RenderTier::cpuSaver || tier.crowdedOptimal;
    sources.layers = engine::makeEngineLayerCallValues (settings, call.scene, call.motionCompressed, reducedModal, call.dt);
    sources.unison = engine::makeUnisonControlCallValues (settings, call.scene, call.motionCompressed, unisonCap);
    followMotionMatrix (call);

    sources.noise = engine::makeNoiseCallValues (settings, call.scene, tier.texturesOn,
                                                 engine::onePoleCoefficient (settings.noiseFilterCutoff, call.rate));
    sources.filters = engine::makeVoiceFilterCallValues (settings, call.scene, call.rate);
    sources.textures = engine::makeTextureCallValues (settings, call.scene, tier, call.motionCompressed, call.driftCompressed, call.rate);
    sources.texturesNeedSlowDrift = engine::texturesReadSlowDrift (sources.textures);
}

void Engine::followMotionMatrix (RenderCall& call)
{
    // The table layer scales its LFO 1 term by the depth a second time, as the matrix left it.
    call.sources.layers.lfo1Depth = call.modulation.lfoDepth[0];
}

bool Engine::runControlStep (SynthVoice& voice, VoiceCallCache& cache, const RenderCall& call,
                                                 const SampleModulation& modulation, const VoiceModOffsets& offsets,
                                                 const MacroScene& voiceScene, float filterEnvelope, float thirdEnvelope)
{
    const bool stepsWritten = engine::applyControlStepIncrements (voice, call.sources.unison, cache.unisonRatios, modulation.lfo3,
                                                                  modulation.motion, call.dt);
    // Unless a voice route reaches what it reads, the filter part waits for the sample's other
    // voices (engine::runFilterControlSteps).
    if (! call.filterControlRouted)
        return stepsWritten;

    using T = VoiceModOffsets::Target;
    engine::FilterControlInputs inputs;
    inputs.lfo2 = modulation.lfo2;
    inputs.lfo3 = modulation.lfo3;
    inputs.random1 = modulation.randomScaled[0];
    inputs.random2 = modulation.randomScaled[1];
    inputs.motionSignal = modulation.motion;
    inputs.thirdEnvelope = thirdEnvelope;
    inputs.filterEnvelope = filterEnvelope;
    inputs.voiceShapedTone = voiceScene.shapedTone;
    inputs.voiceShapedAir = voiceScene.shapedAir;
    inputs.amountOffset = offsets.target[T::filterAmount];
    inputs.brightOffset = offsets.target[T::filterBright];
    inputs.riseOffset = offsets.target[T::filterRise];
    inputs.driftPhase = driftPhase;
    engine::updateFilterControlStep (voice, call.sources.filters, inputs, cache.keyTrack);
    return stepsWritten;
}
