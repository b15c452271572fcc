#include "engine/modulation/VoiceRouteLanes.h"

#include "engine/modulation/ModulationRoutes.h"

#include <algorithm>
#include <cstring>

namespace engine
{
using T = VoiceModOffsets::Target;

namespace
{
// The fields evaluate works out after the targets, in its order: the five derived offsets, then
// the scene's seven shaped macros; and the targets each reads.
constexpr int derivedAndSceneFields = 12;
constexpr int fieldTargets[derivedAndSceneFields][4] = {
    { T::mainSpace, 0, 0, 0 },                                   // aura
    { T::mainWarmth, T::mainTone, T::filterBright, T::filterRise }, // glow
    { T::mainAir, T::mainMotion, 0, 0 },                         // air
    { T::mainBody, T::mainWidth, T::mainSpace, 0 },              // width
    { T::mainMotion, T::mainBody, 0, 0 },                        // texture normaliser
    { T::mainTone, 0, 0, 0 }, { T::mainMotion, 0, 0, 0 }, { T::mainBody, 0, 0, 0 }, { T::mainWidth, 0, 0, 0 },
    { T::mainSpace, 0, 0, 0 }, { T::mainAir, 0, 0, 0 }, { T::mainWarmth, 0, 0, 0 },
};
} // namespace

void HeldVoiceRoutes::beginCall (const RouteList& routes, SynthVoice* const* voices, VoiceRoutingScratch* const* voiceScratch, int count,
                                 const MacroScene& callScene) noexcept
{
    laneCount = routes.empty() ? 0 : std::min (count, maxLanes);
    if (laneCount == 0)
        return;

    // Targets take slots in the order the routes first name them; a target named twice sums in one slot.
    targetSlot.fill (-1);
    routeCount = routes.count;
    targetCount = 0;
    for (int r = 0; r < routeCount; ++r)
    {
        const auto& route = routes.routes[(size_t) r];
        auto& slot = targetSlot[(size_t) route.target];
        if (slot < 0)
        {
            slot = targetCount++;
            slotTarget[(size_t) slot] = route.target;
        }
        routeSource[(size_t) r] = route.source;
        routeSlot[(size_t) r] = slot;
        routeAmount[(size_t) r] = route.amount;
    }

    // What evaluate writes to each voice's room, as byte offsets into it: each routed target, its
    // model offset where the model takes it, and each field that reads a routed target (a field
    // that reads none keeps the value set below).
    const VoiceRoutingScratch& layout = *voiceScratch[0];
    const auto offsetOf = [&layout] (const float& field) { return reinterpret_cast<const char*> (&field) - reinterpret_cast<const char*> (&layout); };
    writeCount = 0;
    for (int t = 0; t < targetCount; ++t)
    {
        writes[(size_t) writeCount++] = { 4 * t, offsetOf (layout.offsets.target[(size_t) slotTarget[(size_t) t]]) };
        if (const int model = voiceroutes::modelOffsetIndex (slotTarget[(size_t) t]); model >= 0)
            writes[(size_t) writeCount++] = { 4 * t, offsetOf (layout.modelOffsets[(size_t) model]) };
    }
    const float* const fields[derivedAndSceneFields] = { &layout.offsets.aura,      &layout.offsets.glow,       &layout.offsets.air,
                                                         &layout.offsets.width,     &layout.offsets.textureNormaliser,
                                                         &layout.scene.shapedTone,  &layout.scene.shapedMotion, &layout.scene.shapedBody,
                                                         &layout.scene.shapedWidth, &layout.scene.shapedSpace,  &layout.scene.shapedAir,
                                                         &layout.scene.shapedWarmth };
    for (int f = 0; f < derivedAndSceneFields; ++f)
        if (std::any_of (std::begin (fieldTargets[f]), std::end (fieldTargets[f]), [this] (int t) { return t != 0 && targetSlot[(size_t) t] >= 0; }))
            writes[(size_t) writeCount++] = { 4 * (maxRoutes + f), offsetOf (*fields[f]) };

    const int padded = (laneCount + 3) & ~3;
    for (int l = 0; l < padded; ++l)
    {
        const auto i = (size_t) l;
        // Lanes past the call's voices read zeros and are never written back.
        scratch[i] = l < laneCount ? voiceScratch[l] : nullptr;
        velocity[i] = l < laneCount ? voices[l]->velocity : 0.0f;
        keyTrack[i] = l < laneCount ? keyTrackSource (voices[l]->note) : 0.0f;
        noteNumber[i] = l < laneCount ? noteNumberSource (voices[l]->note) : 0.0f;
        seed[i] = l < laneCount ? voices[l]->voiceSeed : 0.0f;
        if (l >= laneCount)
            continue;
        // What the one-voice steps leave of a target no route reaches: 0, and the call's scene.
        auto& room = *scratch[i];
        room.offsets = {};
        room.modelOffsets.fill (0.0f);
        room.scene = voiceSceneFor (callScene, room.offsets);
        limitAndDeriveOffsets (room.offsets);
    }
}

void HeldVoiceRoutes::evaluate (std::uint32_t sounding, const VoiceRouteRows& rows, const SampleModulation& modulation,
                                const MacroScene& callScene, float sparkleAmount) noexcept
{
    namespace L = lanes;
    using L::F4;

    // Each route's source: a row of the voices' own values, or one value all voices share.
    std::array<const float*, maxRoutes> ownRow {};
    std::array<float, maxRoutes> shared {};
    for (int r = 0; r < routeCount; ++r)
    {
        const auto k = (size_t) r;
        switch (routeSource[k])
        {
            case sourceAmpEnv: ownRow[k] = rows.ampEnvelope; break;
            case sourceFilterEnv: ownRow[k] = rows.filterEnvelope; break;
            case sourceResonanceEnv: ownRow[k] = rows.thirdEnvelope; break;
            case sourceBrightnessEnv: ownRow[k] = rows.brightnessFollower; break;
            case sourceFilterFollower: ownRow[k] = rows.filterFollower; break;
            case sourceVelocity: ownRow[k] = velocity.data(); break;
            case sourceKeyTrack: ownRow[k] = keyTrack.data(); break;
            case sourceNoteNumber: ownRow[k] = noteNumber.data(); break;
            case sourceSlowMotion: ownRow[k] = seed.data(); break;
            default: shared[k] = sharedVoiceSource (routeSource[k], modulation, callScene, sparkleAmount); break;
        }
    }

    const F4 zero = L::splat (0.0f);
    for (int j = 0; j < laneCount; j += 4)
    {
        const std::uint32_t group = (sounding >> j) & 0xfu;
        if (group == 0)
            continue;

        std::array<F4, maxRoutes> sums;
        for (int t = 0; t < targetCount; ++t)
            sums[(size_t) t] = zero;
        for (int r = 0; r < routeCount; ++r)
        {
            const auto k = (size_t) r;
            const F4 value = ownRow[k] != nullptr ? L::load (ownRow[k] + j) : L::splat (shared[k]);
            auto& sum = sums[(size_t) routeSlot[k]];
            sum = sum + value * routeAmount[k];
        }
        for (int t = 0; t < targetCount; ++t)
            sums[(size_t) t] = voiceroutes::limitTo (sums[(size_t) t], -1.0f, 1.0f);

        const auto target = [&] (int t)
        {
            const int slot = targetSlot[(size_t) t];
            return slot >= 0 ? sums[(size_t) slot] : zero;
        };
        const auto derived = voiceroutes::deriveOffsets (target (T::mainTone), target (T::mainMotion), target (T::mainBody),
                                                         target (T::mainWidth), target (T::mainSpace), target (T::mainAir),
                                                         target (T::mainWarmth), target (T::filterBright), target (T::filterRise));
        using voiceroutes::shiftedMacro;
        constexpr int fields = derivedAndSceneFields;
        const F4 values[fields] = { derived.aura,
                                    derived.glow,
                                    derived.air,
                                    derived.width,
                                    derived.textureNormaliser,
                                    shiftedMacro (callScene.shapedTone, target (T::mainTone)),
                                    shiftedMacro (callScene.shapedMotion, target (T::mainMotion)),
                                    shiftedMacro (callScene.shapedBody, target (T::mainBody)),
                                    shiftedMacro (callScene.shapedWidth, target (T::mainWidth)),
                                    shiftedMacro (callScene.shapedSpace, target (T::mainSpace)),
                                    shiftedMacro (callScene.shapedAir, target (T::mainAir)),
                                    shiftedMacro (callScene.shapedWarmth, target (T::mainWarmth)) };

        // The routed targets' lanes, then the fields' lanes, in the order beginCall's writes name them.
        alignas (16) float valueLanes[maxRoutes + fields][4];
        for (int t = 0; t < targetCount; ++t)
            _mm_store_ps (valueLanes[t], sums[(size_t) t].v);
        for (int f = 0; f < fields; ++f)
            _mm_store_ps (valueLanes[maxRoutes + f], values[f].v);

        // Each write to the group's four rooms at once; a lane that does not sound writes to the
        // spare room instead, so its own room is left as it was. The rooms are distinct records,
        // so the order of the stores changes no value. Held in locals: the rooms' stores could
        // otherwise alias the list and its length.
        char* rooms[4];
        for (int l = 0; l < 4; ++l)
            rooms[l] = reinterpret_cast<char*> (((group >> l) & 1u) != 0 ? scratch[(size_t) (j + l)] : &spareRoom);
        const RoomWrite* const roomWrites = writes.data();
        const int roomWriteCount = writeCount;
        for (int w = 0; w < roomWriteCount; ++w)
        {
            const float* const laneValues = &valueLanes[0][0] + roomWrites[w].value;
            const std::ptrdiff_t offset = roomWrites[w].offset;
            for (int l = 0; l < 4; ++l)
                std::memcpy (rooms[l] + offset, laneValues + l, sizeof (float));
        }
    }
}
} // namespace engine
