#pragma once

#include "engine/model/StringModelTypes.h"
#include "engine/sound/PresetRecord.h"

#include <juce_core/juce_core.h>

// The shared machinery of the patch generators (the factory bank, "INSPIRE" and "EVOLVE"): draw
// helpers, the model randomiser, the type steps and the safety clamp. All are free functions on a
// record and, where they draw, on the caller's juce::Random; none keeps state.
//
// A generated sound is fixed by the seed of its Random and the order of the draws, so every
// helper takes exactly the draws documented here, also where a drawn value ends up unused.
// Changing the number or order of draws changes every sound generated after that point.
namespace patchgen
{
using stringmodel::clamp01;
using stringmodel::typeIndexToValue;
using stringmodel::valueToTypeIndex;

//==============================================================================================
// Draw helpers: one nextFloat() each, except typeStep (one nextBool()).

// True when the draw falls below p.
bool chance (juce::Random& random, float p) noexcept;

// lo + (hi - lo) u, taken as written: hi may be below lo, and nothing is clamped.
float randomRange (juce::Random& random, float lo, float hi) noexcept;

// Uniform between the two bounds, whichever is larger.
float orderedRange (juce::Random& random, float a, float b) noexcept;

// As orderedRange, with both bounds first limited to 0..1.
float clampedRange (juce::Random& random, float a, float b) noexcept;

// value + step (2u - 1), limited to min..max (NaN gives min).
float jitter (juce::Random& random, float value, float step, float min, float max) noexcept;

// One type index up or down, kept within the seven types.
int typeStep (juce::Random& random, int typeIndex) noexcept;

// A value drawn within a..b (bounds limited to 0..1). Not gentle: the drawn value. Gentle: the
// current value moved toward it by `rate`, limited to 0..1. One draw either way.
float pullToward (juce::Random& random, float current, float a, float b, float rate, bool gentle) noexcept;

//==============================================================================================
// The record's types as the voices read them.
int exciterTypeOf (const PresetRecord& record) noexcept;
int stringTypeOf (const PresetRecord& record) noexcept;
int bodyTypeOf (const PresetRecord& record) noexcept;

// Draws the exciter, body and string model fields to suit the record's types (39 draws for the
// finger, pick, felt and bow exciters, 38 for wood, metal and hammer), then recomputes `depth`,
// `air` and `warmth` from the drawn body. Never writes the type fields. Model fields that do not
// belong to the record's exciter type keep their values.
void randomiseModelForStyle (PresetRecord& record, juce::Random& random, bool gentle);

// May step the exciter type (34 %) and the string type (42 %) by one: two to four draws.
void stepModelTypes (PresetRecord& record, juce::Random& random);

// May step the body type by one (40 %): one or two draws.
void stepBodyType (PresetRecord& record, juce::Random& random);

// Limits every generated sound to values that stay musical and safe to play: tuning, motion
// depths, unison, release times and effect mixes; forces the filter on and the soft clip on;
// quantises the exciter and string types. No draws; routes and most macros pass unchanged.
void clampPatchForSafety (PresetRecord& record) noexcept;
} // namespace patchgen
