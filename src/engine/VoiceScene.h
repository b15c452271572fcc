#pragma once

#include "engine/MacroScene.h"
#include "engine/RenderContext.h"
#include "engine/TextureLayers.h"

// A voice's routed offsets, the scene they make of the call's, and which of the texture layers'
// inputs a voice route can move from sample to sample.
namespace engine
{
// Limits every target's offset to -1..1 and derives the combinations several stages share.
void limitAndDeriveOffsets (VoiceModOffsets& offsets) noexcept;

// The call's scene with the voice's own macro offsets applied.
MacroScene voiceSceneFor (const MacroScene& scene, const VoiceModOffsets& offsets) noexcept;

// The texture inputs a route to voice target `target` moves: the scene fields voiceSceneFor sets
// from its offset and the gain offsets limitAndDeriveOffsets derives from it. A voice whose routes
// reach none of an input's targets has that input as every other voice of the call has it.
TextureInputs textureInputsMovedBy (int target) noexcept;

// The same for all the call's voice routes.
TextureInputs textureInputsMovedBy (const RouteList& routes) noexcept;
} // namespace engine
