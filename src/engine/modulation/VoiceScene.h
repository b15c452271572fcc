#pragma once

#include "engine/MacroScene.h"
#include "engine/RenderContext.h"
#include "engine/lanes/Lanes.h"
#include "engine/voice/TextureLayers.h"

#include <juce_core/juce_core.h>

#include <array>

// A voice's routed offsets, the scene they make of the call's, and which of the texture layers'
// inputs a voice route can move from sample to sample.
//
// What a voice's routes give the render once their sums per target are in: every target limited
// to -1..1, the derived offsets several stages share, the voice's scene (the call's with its macro
// offsets) and the string model's offsets. The one-voice steps below and HeldVoiceRoutes
// (VoiceRouteLanes.h), which works out the routes of all of a call's sounding voices side by side,
// take every formula from the one template of it here, so each voice comes out bit for bit as on
// its own.
namespace engine
{
namespace voiceroutes
{
// jlimit on a float, and on four lanes as jlimit gives each (NaN and -0 pass through unchanged).
inline float limitTo (float x, float lo, float hi) noexcept { return juce::jlimit (lo, hi, x); }
HALMO_LANES_INLINE lanes::F4 limitTo (lanes::F4 x, float lo, float hi) noexcept { return lanes::clamp (x, lo, hi); }

template <typename V>
struct DerivedOffsets
{
    V aura, glow, air, width, textureNormaliser;
};

// The derived offsets of the limited targets.
template <typename V>
HALMO_LANES_INLINE DerivedOffsets<V> deriveOffsets (V tone, V motion, V body, V width, V space, V air, V warmth, V bright, V rise) noexcept
{
    return { limitTo (0.35f * space, -1.0f, 1.0f),
             limitTo (0.45f * warmth + 0.45f * tone + 0.35f * bright + 0.2f * rise, -1.0f, 1.0f),
             limitTo (0.55f * air + 0.25f * motion, -1.0f, 1.0f),
             limitTo (0.35f * body + 0.85f * width + 0.25f * space, -1.0f, 1.0f),
             limitTo (0.42f * motion + 0.24f * body, -1.0f, 1.0f) };
}

// A shaped macro of the call's scene moved by the voice's limited offset of it.
template <typename V>
HALMO_LANES_INLINE V shiftedMacro (float callValue, V offset) noexcept
{
    return limitTo (callValue + 0.35f * offset, 0.0f, 1.0f);
}

// The string model's offset index of a voice target (exciter and body targets, then the string
// targets), or -1 for a target the model does not take.
constexpr int modelOffsetIndex (int target) noexcept
{
    using T = VoiceModOffsets::Target;
    if (target >= T::firstExciterTarget && target <= T::lastBodyTarget)
        return target - T::firstExciterTarget;
    if (target >= T::firstStringTarget && target <= T::lastStringTarget)
        return T::lastBodyTarget - T::firstExciterTarget + 1 + target - T::firstStringTarget;
    return -1;
}
} // namespace voiceroutes

// One voice's steps after its routes' sums (offsets.target as the sums left them, every target
// no route reaches at 0): the limits and the derived offsets in place, then its scene and its
// model offsets.
void limitAndDeriveOffsets (VoiceModOffsets& offsets) noexcept;
MacroScene voiceSceneFor (const MacroScene& callScene, const VoiceModOffsets& offsets) noexcept;
void fillModelOffsets (std::array<float, 46>& modelOffsets, const VoiceModOffsets& offsets) noexcept;

// The texture inputs a route to voice target `target` moves: the scene fields voiceSceneFor sets
// from its offset and the gain offsets limitAndDeriveOffsets derives from it. A voice whose routes
// reach none of an input's targets has that input as every other voice of the call has it.
TextureInputs textureInputsMovedBy (int target) noexcept;

// The same for all the call's voice routes.
TextureInputs textureInputsMovedBy (const RouteList& routes) noexcept;
} // namespace engine
