#pragma once

#include "engine/sound/PresetRecord.h"

#include <juce_core/juce_core.h>

#include <array>

// The eight archetype templates of "INSPIRE": each gives a generated sound its final name and
// category, its exciter, body and string types, its oscillator waveforms and the ranges within
// which the rest of the patch is redrawn.
namespace patchgen
{
struct ValueRange
{
    float low, high;
};

struct PatchArchetype
{
    const char* category;
    const char* name;
    int exciterType, bodyType, stringType;
    int waveType, osc2WaveType, osc2Coarse;
    ValueRange attack, decay, sustain, release, cutoff, resonance, motion;
    ValueRange width, space, air, warmth, depth, lfo1Depth, slowDriftAmount;
    bool delay, sparkleGlow, ensemble, dimension;
};

constexpr int numPatchArchetypes = 8;

// The template of an Inspire style; a style outside 0..7 takes the nearest template.
const PatchArchetype& patchArchetype (int style) noexcept;

// Redraws most of the patch within the template of `style` (limited to 0..7): name, category,
// types and waveforms from the template; envelopes, filter, macros, motion sources, unison,
// levels, noise, effects and texture drawn within its ranges; then the model fields drawn to suit
// its types (not gently) and a few macros blended from the model. Set without a draw: the amount
// and mix of an ensemble or dimension stage that is off, the feedback and mix of a delay that is
// off, the sparkle mix without sparkle and glow, and the unison count of the metal and dark
// bodies. Everything else takes its draws in a fixed order.
void applyPatchArchetype (PresetRecord& record, juce::Random& random, int style);
} // namespace patchgen
