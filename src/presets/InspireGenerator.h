#pragma once

#include "engine/sound/PresetRecord.h"

#include <juce_core/juce_core.h>

// "INSPIRE": a new sound from nothing. A fixed, long sequence of draws from one juce::Random lays
// down a complete patch, derives the macros from it, adds texture and motion, overwrites a group
// of values by one of five style branches and finally shapes the sound by one of the eight
// archetype templates, whose name and category it takes. The same seed always gives the same
// sound.
namespace patchgen
{
// A seed for a new sound: the high-resolution millisecond counter in the lower bits, one draw of
// the framework's shared generator in the upper 32 bits, so two sounds made within the same
// millisecond still differ. Message thread only (the shared generator is not thread-safe).
juce::int64 makeInspireSeed();

// The inspired sound of `seed`, named after its template and `generation` ("Glass Thread 3"),
// passed through the safety clamp. The record's seed is `seed`.
PresetRecord makeInspiredPatch (juce::int64 seed, int generation);
} // namespace patchgen
