/*
 * Applies a voice's routed modulation sums: every target is limited to -1..1, the aura, glow, air,
 * width and texture normaliser offsets are derived from the limited main and filter targets, and
 * the call's seven shaped macros are each moved by 0.35 times the voice's matching main offset
 * into its own scene. limitAndDeriveOffsets must run before voiceSceneFor, because the scene reads
 * the limited targets. The texture-input lookups give the texture inputs that a target, or a route
 * list's targets, can move through those two functions.
 */
#include "engine/VoiceScene.h"

#include <juce_core/juce_core.h>

namespace engine
{
namespace
{
float clamp01 (float value) noexcept { return juce::jlimit (0.0f, 1.0f, value); }
} // namespace

void limitAndDeriveOffsets (VoiceModOffsets& offsets) noexcept
{
    // Limiting in place comes first, so the derived offsets and the scene read limited values; a
    // sum of 1.6 becomes 1.
    for (auto& value : offsets.target)
        value = juce::jlimit (-1.0f, 1.0f, value);

    using T = VoiceModOffsets::Target;
    const auto& o = offsets.target;
    const float tone = o[T::mainTone], motion = o[T::mainMotion], body = o[T::mainBody], width = o[T::mainWidth];
    const float space = o[T::mainSpace], air = o[T::mainAir], warmth = o[T::mainWarmth];
    const float bright = o[T::filterBright], rise = o[T::filterRise];

    // Glow with warmth, tone, bright and rise all at 1 sums to 0.45 + 0.45 + 0.35 + 0.2 = 1.45,
    // which is limited to 1.
    offsets.aura = juce::jlimit (-1.0f, 1.0f, 0.35f * space);
    offsets.glow = juce::jlimit (-1.0f, 1.0f, 0.45f * warmth + 0.45f * tone + 0.35f * bright + 0.2f * rise);
    offsets.air = juce::jlimit (-1.0f, 1.0f, 0.55f * air + 0.25f * motion);
    offsets.width = juce::jlimit (-1.0f, 1.0f, 0.35f * body + 0.85f * width + 0.25f * space);
    offsets.textureNormaliser = juce::jlimit (-1.0f, 1.0f, 0.42f * motion + 0.24f * body);
}

MacroScene voiceSceneFor (const MacroScene& scene, const VoiceModOffsets& offsets) noexcept
{
    using T = VoiceModOffsets::Target;
    const auto& o = offsets.target;
    // The copy keeps every field except the seven shaped macros at the call's values.
    MacroScene voiceScene = scene;
    // A call tone of 0.9 with an offset of 1 gives 0.9 + 0.35 = 1.25, which is clamped to 1.
    voiceScene.shapedTone = clamp01 (scene.shapedTone + 0.35f * o[T::mainTone]);
    voiceScene.shapedMotion = clamp01 (scene.shapedMotion + 0.35f * o[T::mainMotion]);
    voiceScene.shapedBody = clamp01 (scene.shapedBody + 0.35f * o[T::mainBody]);
    voiceScene.shapedWidth = clamp01 (scene.shapedWidth + 0.35f * o[T::mainWidth]);
    voiceScene.shapedSpace = clamp01 (scene.shapedSpace + 0.35f * o[T::mainSpace]);
    voiceScene.shapedAir = clamp01 (scene.shapedAir + 0.35f * o[T::mainAir]);
    voiceScene.shapedWarmth = clamp01 (scene.shapedWarmth + 0.35f * o[T::mainWarmth]);
    return voiceScene;
}

// Keep in step with the two functions above: a target missing here leaves the texture lanes
// reading an input that moves as if it held.
TextureInputs textureInputsMovedBy (int target) noexcept
{
    using T = VoiceModOffsets::Target;
    namespace in = textureInput;
    switch (target)
    {
        case T::mainTone: return in::tone | in::glowOffset;
        case T::mainMotion: return in::motion | in::airOffset | in::normaliserOffset;
        case T::mainBody: return in::body | in::normaliserOffset;
        case T::mainSpace: return in::space | in::auraOffset;
        case T::mainAir: return in::air | in::airOffset;
        case T::mainWarmth: return in::warmth | in::glowOffset;
        case T::filterBright:
        case T::filterRise: return in::glowOffset;
        default: return 0;
    }
}

// An empty route list gives 0, and targets that repeat add nothing new to the mask.
TextureInputs textureInputsMovedBy (const RouteList& routes) noexcept
{
    TextureInputs moved = 0;
    for (int r = 0; r < routes.count; ++r)
        moved |= textureInputsMovedBy (routes.routes[(size_t) r].target);
    return moved;
}
} // namespace engine
