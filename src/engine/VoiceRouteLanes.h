#pragma once

#include "engine/Lanes.h"
#include "engine/RenderContext.h"
#include "engine/SynthVoice.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <cstdint>

// What a voice's routes give the render once their sums per target are in: every target limited
// to -1..1, the derived offsets several stages share, the voice's scene (the call's with its macro
// offsets) and the string model's offsets. The one-voice steps below and HeldVoiceRoutes, which
// works out the routes of all of a call's sounding voices side by side, take every formula from
// the one template of it here, so each voice comes out bit for bit as on its own.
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

// A sample's rows of the voices' own route sources that change from sample to sample, entry l the
// call's voice l (readable up to the next multiple of four lanes): the amp and filter envelopes'
// outputs, the smoothed third envelope clamped to 0..1, the brightness and filter followers.
struct VoiceRouteRows
{
    const float* ampEnvelope = nullptr;
    const float* filterEnvelope = nullptr;
    const float* thirdEnvelope = nullptr;
    const float* brightnessFollower = nullptr;
    const float* filterFollower = nullptr;
};

// The voice routes of a render call's voices (lane l the call's voice l) from beginCall to
// endCall. Once per sample, evaluate works out every sounding voice's routes four voices side by
// side: the shared sources once, each route's product added to its target's sum in route order
// from +0, then only the routed targets limited, the derived offsets and the scene's seven macros,
// as the one-voice steps give them. Each voice's scratch takes its routed targets, derived offsets,
// shaped macros and routed model offsets; beginCall clears the rest of it (the targets, model
// offsets and scene fields no route of the call can reach keep the values it gave them).
class HeldVoiceRoutes
{
public:
    static constexpr int maxLanes = 32;

    // `routes` must not be empty; `scratch[l]` is voice l's routing room for the call.
    void beginCall (const RouteList& routes, SynthVoice* const* voices, VoiceRoutingScratch* const* scratch, int count,
                    const MacroScene& callScene) noexcept;
    bool holding() const noexcept { return laneCount > 0; }

    // The sample's routes of the lanes set in `sounding`. `sparkleAmount` is what the glass macro source reads.
    void evaluate (std::uint32_t sounding, const VoiceRouteRows& rows, const SampleModulation& modulation, const MacroScene& callScene,
                   float sparkleAmount) noexcept;

    void endCall() noexcept { laneCount = 0; }

private:
    static constexpr int maxRoutes = RouteList::capacity;
    using Row = std::array<float, maxLanes>;

    int laneCount = 0;
    int routeCount = 0, targetCount = 0;
    std::array<int, maxRoutes> routeSource {}, routeSlot {}; // each route's source and its target's slot
    std::array<float, maxRoutes> routeAmount {};
    std::array<int, maxRoutes> slotTarget {};                   // each slot's target
    std::array<int, VoiceModOffsets::numTargets> targetSlot {}; // -1 where no route reaches the target
    // A value evaluate writes to each sounding voice's room: its first lane's place among the
    // sample's values (4 x the row: a target's slot, or maxRoutes + a field) and its byte offset
    // in the room.
    struct RoomWrite
    {
        std::ptrdiff_t value = 0, offset = 0;
    };
    std::array<RoomWrite, 2 * maxRoutes + 12> writes {};
    int writeCount = 0;
    std::array<VoiceRoutingScratch*, maxLanes> scratch {};
    // The own sources fixed for the call: velocity, key track, note number and the voice seed.
    alignas (16) Row velocity {}, keyTrack {}, noteNumber {}, seed {};
};
} // namespace engine
