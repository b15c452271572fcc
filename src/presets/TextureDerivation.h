#pragma once

#include "engine/sound/PresetRecord.h"

#include <juce_core/juce_core.h>

namespace patchgen
{
// Fills the texture layers, the two secondary envelopes' amounts and rates, the internal motion
// depths, the slow drift and the voice variation from the record's nine macros, so that these
// secondary values follow the character of the sound. Takes 17 draws whatever the values (one
// nextInt for the aura character, then one nextFloat per value); no field other than the macros
// influences a result. Every result lies in 0..1, the aura rate in 0.008..0.22.
void deriveTextureAndMotion (PresetRecord& record, juce::Random& random);
} // namespace patchgen
