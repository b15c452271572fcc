#include "core/PluginProcessor.h"
#include "presets/EvolveGenerator.h"
#include "presets/InspireGenerator.h"

PresetRecord QuoraneHalmoAudioProcessor::createInspiredPreset()
{
    return createInspiredPreset (patchgen::makeInspireSeed());
}

PresetRecord QuoraneHalmoAudioProcessor::createInspiredPreset (juce::int64 seed)
{
    return patchgen::makeInspiredPatch (seed, generationCounter++);
}

PresetRecord QuoraneHalmoAudioProcessor::createEvolvedPreset()
{
    return createEvolvedPreset (juce::Random::getSystemRandom());
}

PresetRecord QuoraneHalmoAudioProcessor::createEvolvedPreset (juce::Random& random)
{
    return patchgen::makeEvolvedPatch (capturePresetFromParameters(), random, generationCounter++);
}

PresetRecord QuoraneHalmoAudioProcessor::inspireNewSound()
{
    auto sound = createInspiredPreset();
    applyPresetToParameters (sound);
    return sound;
}

PresetRecord QuoraneHalmoAudioProcessor::evolveCurrentSound()
{
    auto sound = createEvolvedPreset();
    applyPresetToParameters (sound);
    return sound;
}
