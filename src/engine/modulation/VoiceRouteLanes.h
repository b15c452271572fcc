#pragma once

#include "engine/RenderContext.h"
#include "engine/lanes/Lanes.h"
#include "engine/modulation/VoiceScene.h"
#include "engine/voice/SynthVoice.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace engine
{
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
    VoiceRoutingScratch spareRoom {}; // takes a group's writes for its lanes that do not sound; never read
    // The own sources fixed for the call: velocity, key track, note number and the voice seed.
    alignas (16) Row velocity {}, keyTrack {}, noteNumber {}, seed {};
};
} // namespace engine
