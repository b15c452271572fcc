#include "core/PluginProcessor.h"

// The matrix at the render's two rates: the motion routes (LFO and random-generator settings,
// every 8 to 32 samples) and the voice routes (per voice and sample). Until the matrix is built
// no route is selected, so every offset stays 0 and the render's copies of the settings stand.

void QuoraneHalmoAudioProcessor::buildRenderRouteLists (RenderCall& call)
{
    call.motionRoutes.count = 0;
    call.voiceRoutes.count = 0;
    call.slowMotionRouted = false;
}

void QuoraneHalmoAudioProcessor::evaluateMotionMatrix (RenderCall&) {}

void QuoraneHalmoAudioProcessor::evaluateVoiceModulation (const SynthVoice&, const RenderCall&, const SampleModulation&, float, float,
                                                          float, VoiceModOffsets& offsets)
{
    offsets = {};
}

// Effect rate: no route is selected until the matrix is built, so every effect offset is 0.
void QuoraneHalmoAudioProcessor::buildEffectRouteList (EffectRouteList& list) const
{
    list.routes.count = 0;
    list.scanVoices = false;
}

FxOffsets QuoraneHalmoAudioProcessor::evaluateFxModulation (const EffectRouteList&) const
{
    return {};
}
