/*
 * Derives a record's secondary texture and motion values from its macros mixed with fresh random
 * draws.
 */
#include "presets/TextureDerivation.h"

#include "presets/PatchToolkit.h"

namespace patchgen
{
void deriveTextureAndMotion (PresetRecord& record, juce::Random& random)
{
    const float aether = record.aether, drift = record.drift, tone = record.tone, motion = record.motion;
    const float depth = record.depth, width = record.width, space = record.space, air = record.air, warmth = record.warmth;
    // Each call of u() takes one draw, so the order of the assignments below is the order of the
    // draws: reordering them changes every sound made from a given seed.
    auto u = [&random] { return random.nextFloat(); };

    // nextInt (4) gives a character from 0 to 3.
    record.auraCharacter = random.nextInt (4);
    // With the draw and both macros at 0 this is 0.08; with all three at 1 it is 0.08 + 0.14 +
    // 0.26 + 0.08 = 0.56.
    record.auraAmount = clamp01 (0.08f + 0.14f * u() + 0.26f * aether + 0.08f * space);
    record.auraMorph = clamp01 (0.1f + 0.18f * u() + 0.24f * drift + 0.1f * motion);
    // With every input at 0 this is 0.018, and with every input at 1 it is 0.175, so the clamp
    // acts only on macros outside 0..1.
    record.auraRate = stringmodel::clampTo (0.018f + 0.067f * u() + 0.05f * drift + 0.04f * motion, 0.008f, 0.22f);
    record.harmonicGlowAmount = clamp01 (0.05f + 0.11f * u() + 0.18f * aether + 0.12f * air);
    // The one value that falls as a macro rises: warm sounds tilt their harmonics down.
    record.harmonicTilt = clamp01 (0.3f + 0.32f * u() + 0.22f * air - 0.08f * warmth);
    record.airTextureAmount = clamp01 (0.06f + 0.12f * u() + 0.18f * air + 0.08f * motion);
    record.airTextureColor = clamp01 (0.28f + 0.34f * u() + 0.24f * air + 0.1f * tone);
    record.env2Amount = clamp01 (0.14f + 0.2f * u() + 0.1f * tone + 0.05f * air);
    record.env2Rate = clamp01 (0.18f + 0.36f * u() + 0.1f * motion);
    record.env3Amount = clamp01 (0.12f + 0.18f * u() + 0.18f * aether + 0.08f * space);
    record.env3Rate = clamp01 (0.08f + 0.26f * u() + 0.1f * drift + 0.04f * motion);
    record.internalMotion1 = clamp01 (0.06f + 0.16f * u() + 0.2f * motion + 0.08f * drift);
    record.internalMotion2 = clamp01 (0.05f + 0.13f * u() + 0.18f * drift + 0.1f * aether);
    record.internalMotion3 = clamp01 (0.06f + 0.14f * u() + 0.16f * width + 0.14f * drift);
    record.slowDriftAmount = clamp01 (0.04f + 0.12f * u() + 0.16f * drift + 0.06f * motion);
    record.voiceVariation = clamp01 (0.05f + 0.11f * u() + 0.1f * width + 0.14f * depth);
}
} // namespace patchgen
