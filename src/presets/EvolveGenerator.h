#pragma once

#include "engine/sound/PresetRecord.h"

#include <juce_core/juce_core.h>

// "EVOLVE": a variation of a sound. About a hundred values take a bounded random step, a few
// waveforms, modes, shapes, switches and tunings may flip, the exciter, string and body types may
// move by one, the model fields are pulled gently toward the style of the (possibly new) types,
// six macros are derived again and the result passes the safety clamp.
namespace patchgen
{
// The variation of `sound` (normally the current sound as captured), drawn from `random`, named
// "Evolved Halmo <generation>" in "All Sounds". The seed, the noise section, the delay's time,
// feedback and mix, the routes and every other value the walk does not name keep their values
// (the safety clamp may still limit some). Takes a varying number of draws.
PresetRecord makeEvolvedPatch (PresetRecord sound, juce::Random& random, int generation);
} // namespace patchgen
