#pragma once

#include "core/PresetRecord.h"
#include "engine/RenderContext.h"
#include "engine/ReverbTypes.h"

// The reverb stage: the framework's reverb behind a modulated, band-limited pre-delay in the
// modes that keep every stage, the same reverb without pre-delay in "CPU Saver", and in
// "Ultra Saver" a light reverb of two cross-coupled one-pole feedback filters.
namespace effects
{
// The full reverb's wet share for a reverb amount already scaled by the mode: never above 0.76.
float fullReverbWet (const PresetRecord& settings, const FxOffsets& offsets, float amount, const ReverbTypeRow& row) noexcept;

struct LightReverbValues
{
    float wet = 0.0f;       // at most 0.28; the mix counts as at least 0.25 and is not modulated
    float step = 0.0f;      // one-pole step of both feedback filters
    float feedback = 0.0f;
    float gain = 0.0f;
};

LightReverbValues lightReverbValues (const PresetRecord& settings, float amount, double sampleRate) noexcept;

// The framework's reverb sizes its comb and all-pass lines from the whole number of the sample
// rate; below about 196 Hz its shortest all-pass would have no length and its processing would
// divide by zero, so there the full reverb is not used.
bool fullReverbFits (double sampleRate) noexcept;

// Samples from a sample entering the full reverb until it has reached the reverb's output: the
// longest pre-delay the type can take (when the pre-delay is in use) and the reverb's longest
// comb line.
int fullReverbLatency (const ReverbTypeRow& row, bool withPreDelay, double sampleRate) noexcept;

namespace reverbtype
{
enum : int { room, chamber, hall, plate, cathedral, cloud };
}
} // namespace effects
