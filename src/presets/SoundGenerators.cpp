/*
 * Wraps the two generators for the library: each creation takes the next number of the shared
 * counter, and the editor's INSPIRE and EVOLVE then apply the new sound to the current sound's
 * parameters.
 */
#include "presets/PresetLibrary.h"

#include "presets/EvolveGenerator.h"
#include "presets/InspireGenerator.h"

PresetRecord PresetLibrary::createInspiredPreset()
{
    return createInspiredPreset (patchgen::makeInspireSeed());
}

PresetRecord PresetLibrary::createInspiredPreset (juce::int64 seed)
{
    // Post-increment: the sound carries the counter's value before the step, so an instance's
    // first generated sound is numbered 1.
    return patchgen::makeInspiredPatch (seed, generationCounter++);
}

PresetRecord PresetLibrary::createEvolvedPreset()
{
    return createEvolvedPreset (juce::Random::getSystemRandom());
}

PresetRecord PresetLibrary::createEvolvedPreset (juce::Random& random)
{
    return patchgen::makeEvolvedPatch (currentSound.capturePresetFromParameters(), random, generationCounter++);
}

PresetRecord PresetLibrary::inspireNewSound()
{
    auto sound = createInspiredPreset();
    currentSound.applyPresetToParameters (sound);
    return sound;
}

PresetRecord PresetLibrary::evolveCurrentSound()
{
    auto sound = createEvolvedPreset();
    currentSound.applyPresetToParameters (sound);
    return sound;
}
