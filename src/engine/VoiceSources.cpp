#include "core/PluginProcessor.h"

// The sound sources of one voice as the render loop calls them: oscillator banks and their
// control-rate increments, engine layers, noise, drive and filters, texture layers. Until a
// source is built it contributes nothing: generators give silence, the filter chain passes its
// input through, and no per-call values switch optional generators on.

void QuoraneHalmoAudioProcessor::prepareSourcesForCall (RenderCall& call)
{
    call.sources = {};
}

void QuoraneHalmoAudioProcessor::runControlStep (SynthVoice&, const RenderCall&, const SampleModulation&, const VoiceModOffsets&,
                                                 const MacroScene&, float, float)
{
}

float QuoraneHalmoAudioProcessor::renderOscillatorBanks (SynthVoice&, const RenderCall&)
{
    return 0.0f;
}

LayerOutputs QuoraneHalmoAudioProcessor::renderEngineLayers (SynthVoice&, float, const RenderCall&, const SampleModulation&, float)
{
    return {};
}

float QuoraneHalmoAudioProcessor::renderVoiceNoise (SynthVoice&, const RenderCall&)
{
    return 0.0f;
}

float QuoraneHalmoAudioProcessor::renderBreathNoise (const RenderCall&)
{
    return 0.0f;
}

float QuoraneHalmoAudioProcessor::applyDriveAndFilters (SynthVoice&, float input, const RenderCall&, const SampleModulation&,
                                                        const VoiceModOffsets&, bool, float)
{
    return input;
}

float QuoraneHalmoAudioProcessor::renderTextureLayers (SynthVoice&, const RenderCall&, const SampleModulation&, const VoiceModOffsets&,
                                                       const MacroScene&, float)
{
    return 0.0f;
}
