/*
 * Turns one voice's summed route offsets into what its render reads: every target limited to
 * -1..1, the five derived offsets written back into the same record, the call's scene with its
 * seven shaped macros moved, and the string model's offsets. textureInputsMovedBy maps routed
 * targets to the texture input bits these steps can change.
 */
#include "engine/modulation/VoiceScene.h"

#include <juce_core/juce_core.h>

namespace engine
{
using T = VoiceModOffsets::Target;

// Limits first so that the derived offsets read limited targets: a mainSpace sum of 1.8 becomes 1,
// and aura is then 0.35 x 1 = 0.35.
void limitAndDeriveOffsets (VoiceModOffsets& offsets) noexcept
{
    for (auto& value : offsets.target)
        value = voiceroutes::limitTo (value, -1.0f, 1.0f);

    const auto& o = offsets.target;
    const auto derived = voiceroutes::deriveOffsets (o[T::mainTone], o[T::mainMotion], o[T::mainBody], o[T::mainWidth], o[T::mainSpace],
                                                     o[T::mainAir], o[T::mainWarmth], o[T::filterBright], o[T::filterRise]);
    offsets.aura = derived.aura;
    offsets.glow = derived.glow;
    offsets.air = derived.air;
    offsets.width = derived.width;
    offsets.textureNormaliser = derived.textureNormaliser;
}

// Reads offsets.target as given, so for the one-voice result call it after limitAndDeriveOffsets.
// Example: a call shapedTone of 0.8 with a tone offset of 1 gives 0.8 + 0.35 = 1.15, which is
// limited to 1.
MacroScene voiceSceneFor (const MacroScene& callScene, const VoiceModOffsets& offsets) noexcept
{
    using voiceroutes::shiftedMacro;
    const auto& o = offsets.target;
    MacroScene voiceScene = callScene;
    voiceScene.shapedTone = shiftedMacro (callScene.shapedTone, o[T::mainTone]);
    voiceScene.shapedMotion = shiftedMacro (callScene.shapedMotion, o[T::mainMotion]);
    voiceScene.shapedBody = shiftedMacro (callScene.shapedBody, o[T::mainBody]);
    voiceScene.shapedWidth = shiftedMacro (callScene.shapedWidth, o[T::mainWidth]);
    voiceScene.shapedSpace = shiftedMacro (callScene.shapedSpace, o[T::mainSpace]);
    voiceScene.shapedAir = shiftedMacro (callScene.shapedAir, o[T::mainAir]);
    voiceScene.shapedWarmth = shiftedMacro (callScene.shapedWarmth, o[T::mainWarmth]);
    return voiceScene;
}

// Each target in the loop's range is copied to the slot that modelOffsetIndex gives it; nothing
// else in modelOffsets is written.
void fillModelOffsets (std::array<float, 46>& modelOffsets, const VoiceModOffsets& offsets) noexcept
{
    for (int t = T::firstStringTarget; t <= T::lastBodyTarget; ++t)
        modelOffsets[(size_t) voiceroutes::modelOffsetIndex (t)] = offsets.target[(size_t) t];
}

// Keep in step with limitAndDeriveOffsets and voiceSceneFor above: a target missing here leaves the texture lanes
// reading an input that moves as if it held.
TextureInputs textureInputsMovedBy (int target) noexcept
{
    namespace in = textureInput;
    // A target marks each scene field and each derived offset it feeds. mainTone feeds glow, so it
    // marks tone and glowOffset. Any target not listed returns 0.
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

TextureInputs textureInputsMovedBy (const RouteList& routes) noexcept
{
    TextureInputs moved = 0;
    // ORs together the bits of each route, so an empty list gives 0 and a repeated target adds
    // nothing.
    for (int r = 0; r < routes.count; ++r)
        moved |= textureInputsMovedBy (routes.routes[(size_t) r].target);
    return moved;
}
} // namespace engine
