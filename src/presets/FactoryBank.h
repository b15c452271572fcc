#pragma once

#include "engine/sound/PresetRecord.h"

#include <juce_core/juce_core.h>

#include <vector>

// The factory bank: fifty sounds generated from fixed seeds, so that no preset data ships with
// the plug-in. Every value comes from a preset's style and round and every draw from a
// juce::Random with a fixed seed, so every instance on every machine builds the same records.
//
// A factory preset is identified by its round r and style s (0..5): its index in the factory
// list is 6r + s, its name is material word (r mod 10) and type word min(r / 10, 4) of its style,
// and its seed is factorySeedBase + 1000 s + r. The bank takes rounds 0..8 and ends after the
// second preset of round 8.
namespace factorybank
{
constexpr int numFactoryPresets = 50;
constexpr int numFactoryStyles = 6;
constexpr juce::int64 factorySeedBase = 0x514850000LL;

// The style's category, material word (index limited to 0..9) and type word (index limited to
// 0..4). A style outside 0..5 reads as style 0.
juce::String factoryCategoryName (int style);
juce::String factoryMaterialWord (int style, int index);
juce::String factoryTypeWord (int style, int index);

// The second oscillator's coarse tune: the style's transpose, a fifth up at positions 3 and 8
// (except for the bass style), within -24..24 semitones.
int factoryTranspose (int style, int variant, int position);

// from + (to - from) x position / 9, with the position limited to 0..9.
float interpolateByPosition (int position, float from, float to) noexcept;

// Route `route` (limited to 0..11) to the given source and target numbers, amount within -1..1.
void setRoute (PresetRecord& record, int route, int source, int target, float amount) noexcept;

// Every route's source, target and amount to 0.
void clearRoutes (PresetRecord& record) noexcept;

// Writes the sound of one style, variant and position into a record the caller has prepared
// (name, category, seed and gain are the caller's). Draws its model from a Random of its own.
void generateFactoryPatch (PresetRecord& record, int style, int variant, int position);

// One factory record as the bank builds it, from its style and round (limited to 0..49), but
// with the routes the generator wrote: the bank clears them.
PresetRecord makeFactoryPreset (int style, int round);

// The fifty factory presets in factory-list order, built into storage reserved for all of them.
std::vector<PresetRecord> buildFactoryBank();
} // namespace factorybank
