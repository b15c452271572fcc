#pragma once

#include "core/PresetRecord.h"
#include "engine/RenderContext.h"

// The chorus: the framework's chorus on a copy of the block, blended back by a wet share that
// glides once per block.
namespace effects
{
// The wet share the smoothing moves toward: 0 while the chorus is off, never above 0.78.
float chorusMixTarget (const PresetRecord& settings, const FxOffsets& offsets, float amount, bool on) noexcept;

// One block's step of the wet share toward its target; a share that has all but reached a
// target of 0 becomes exactly 0.
float smoothChorusMix (float current, float target, double sampleRate) noexcept;

// Rate in Hz (0.03 .. 0.95) and depth (0.05 .. 0.95) handed to the chorus for a block.
float chorusRate (const PresetRecord& settings, const FxOffsets& offsets) noexcept;
float chorusDepth (const PresetRecord& settings, const FxOffsets& offsets, float amount) noexcept;
} // namespace effects
