/*
 * Checks that routing many voices side by side through HeldVoiceRoutes gives each sounding voice
 * the same routed offsets, scene and model offsets, bit for bit, as the engine routing that voice
 * alone, and leaves silent lanes' rooms untouched. A second test does the same for the batched
 * filter control step when no route reaches its inputs, and a third pins which targets feed which
 * model offset slots. Helpers build route tables, cycle source values and macro scenes through
 * NaN, both zeros and values past their limits, and compare every float by its bit pattern.
 */
#include "engine/Engine.h"

#include "engine/modulation/ModulationRoutes.h"
#include "engine/modulation/VoiceRouteLanes.h"
#include "engine/voice/ControlStepLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
namespace voiceroutelanestests
{
namespace
{
// Returns the float's bit pattern, so comparisons tell -0 from +0 and count two NaNs with the same
// bits as equal, which == on floats would not.
std::uint32_t bitsOf (float x)
{
    std::uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

// A quiet NaN among the source values, to see that the lanes and the single-voice path carry a
// not-a-number the same way.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Appends the routes in order, raising count for each, so a table's route r lands in slot r.
RouteList routeList (std::initializer_list<MatrixRoute> routes)
{
    RouteList list;
    for (const auto& route : routes)
        list.routes[(size_t) list.count++] = route;
    return list;
}

// Route tables: the default sound's voice routes (a string target named twice, two scene targets),
// every source a voice has of its own onto model, filter and scene targets, one target named
// three times whose sum passes the limits, every shared source onto the targets the derived
// offsets and the scene read, and a single route.
const RouteList routeTables[] = {
    routeList ({ { 1, 10, 0.3f }, { 2, 11, 0.18f }, { 3, 5, 0.26f }, { 4, 7, 0.2f }, { 5, 8, 0.16f }, { 6, 9, 0.14f }, { 9, 52, 0.22f },
                 { 10, 10, 0.16f }, { 11, 48, 0.24f } }),
    routeList ({ { 7, 16, 1.0f }, { 8, 53, -0.7f }, { 9, 15, 0.5f }, { 10, 63, 0.9f }, { 11, 65, -1.0f }, { 12, 66, 0.4f },
                 { 13, 1, 1.0f }, { 14, 2, -1.0f }, { 16, 3, 0.8f }, { 7, 4, 0.6f }, { 8, 6, -0.6f }, { 9, 7, 1.0f } }),
    routeList ({ { 1, 5, 1.0f }, { 7, 5, 1.0f }, { 12, 5, 0.9f }, { 2, 7, -1.0f }, { 8, 7, -1.0f } }),
    routeList ({ { 1, 1, 0.5f }, { 2, 2, -0.5f }, { 3, 3, 1.0f }, { 4, 4, -1.0f }, { 5, 5, 0.25f }, { 6, 6, 0.75f }, { 15, 7, 1.0f },
                 { 17, 65, 0.6f }, { 21, 66, -0.6f }, { 25, 1, 1.0f }, { 26, 2, 0.5f }, { 27, 3, -0.5f } }),
    routeList ({ { 11, 20, -0.35f } }),
};

// The tables above, then every voice target routed alone: a target whose value feeds a derived
// offset or the scene (as "Filter Rise" feeds the glow) shows there only when no other route to
// the same place hides a path that forgets it. The lone route's source takes turns among a shared
// source, a voice's own and a macro.
std::vector<RouteList> allRouteTables()
{
    // Starts from the fixed tables, so indices 0 to 4 in the scoped traces name those and later
    // indices the single-route tables.
    std::vector<RouteList> tables (std::begin (routeTables), std::end (routeTables));
    // Five sources against two amounts: as five is odd, a source comes back with the other sign on
    // its next turn, e.g. turn 0 routes source 1 at 0.7 and turn 5 routes source 1 at -0.45.
    const int sources[] = { 1, 7, 13, 18, 4 };
    int turn = 0;
    // Target 0 is skipped; only targets that isVoiceTarget accepts get a table of their own.
    for (int target = 1; target < numMatrixTargets; ++target)
        if (engine::isVoiceTarget (target))
        {
            tables.push_back (routeList ({ { sources[turn % std::size (sources)], target, turn % 2 == 0 ? 0.7f : -0.45f } }));
            ++turn;
        }
    return tables;
}

// Values a sample's sources take, past the limits, not a number and of both signs of zero.
const float sourceValues[] = { 0.25f, -0.0f, 0.0f, 1.0f, -1.0f, 3.5f, -2.75f, nan, 0.999f, -0.5f, 1.0e-8f, 0.6f };

// Wraps k around the twelve values, so pick (12) is pick (0), 0.25; every caller here passes k of
// 0 or more.
float pick (int k) { return sourceValues[(size_t) k % std::size (sourceValues)]; }

// Eleven consecutive picks from seed, so neighbouring seeds shift every source one value along and
// each seed gives a different mix.
SampleModulation modulationFor (int seed)
{
    SampleModulation m;
    m.lfo1 = pick (seed);
    m.lfo2 = pick (seed + 1);
    m.lfo3 = pick (seed + 2);
    m.driftSine = pick (seed + 3);
    m.motion = pick (seed + 4);
    m.randomOutputs = { pick (seed + 5), pick (seed + 6), pick (seed + 7) };
    m.randomScaled = { pick (seed + 8), pick (seed + 9), pick (seed + 10) };
    return m;
}

// A call scene whose shaped macros lie inside, on and past 0..1, one of them -0.
MacroScene sceneFor (int seed)
{
    MacroScene scene;
    float* shaped[] = { &scene.shapedAether, &scene.shapedDrift, &scene.shapedTone,  &scene.shapedMotion, &scene.shapedBody, &scene.shapedWidth,
                        &scene.shapedSpace,  &scene.shapedAir,   &scene.shapedWarmth, &scene.shapedGlass, &scene.shapedGlow };
    const float values[] = { 0.5f, -0.0f, 1.0f, 0.0f, 0.82f, 1.3f, 0.31f, -0.2f, 0.66f, 0.4f, 0.9f };
    // Each shaped macro takes the value list rotated by seed, e.g. seed 1 gives aether -0 and glow
    // 0.5; scene fields not set here keep what MacroScene starts them at.
    for (size_t f = 0; f < std::size (shaped); ++f)
        *shaped[f] = values[(f + (size_t) seed) % std::size (values)];
    scene.breathe = true;
    scene.driveAmount = 0.37f;
    return scene;
}

// Compares everything routing writes into a room, by bits: every target offset, the five derived
// offsets, the 27 listed scene floats, the two scene flags and every model offset. Loops run to
// alone's sizes; the same check shows a silent lane's room unchanged against its copy from before
// the sample.
void expectSameRouting (const VoiceRoutingScratch& held, const VoiceRoutingScratch& alone)
{
    for (size_t t = 0; t < alone.offsets.target.size(); ++t)
        EXPECT_EQ (bitsOf (held.offsets.target[t]), bitsOf (alone.offsets.target[t])) << "target " << t;
    const std::pair<float, float> derived[] = { { held.offsets.aura, alone.offsets.aura },
                                                { held.offsets.glow, alone.offsets.glow },
                                                { held.offsets.air, alone.offsets.air },
                                                { held.offsets.width, alone.offsets.width },
                                                { held.offsets.textureNormaliser, alone.offsets.textureNormaliser } };
    for (size_t d = 0; d < std::size (derived); ++d)
        EXPECT_EQ (bitsOf (derived[d].first), bitsOf (derived[d].second)) << "derived offset " << d;
    // Pointers to members let one loop compare every named float field of both scenes.
    constexpr float MacroScene::*sceneFields[] = {
        &MacroScene::shapedAether,  &MacroScene::shapedDrift,     &MacroScene::shapedTone,     &MacroScene::shapedMotion,
        &MacroScene::shapedBody,    &MacroScene::shapedWidth,     &MacroScene::shapedSpace,    &MacroScene::shapedAir,
        &MacroScene::shapedWarmth,  &MacroScene::shapedGlass,     &MacroScene::shapedGlow,     &MacroScene::aetherBipolar,
        &MacroScene::toneBipolar,   &MacroScene::motionBipolar,   &MacroScene::bodyBipolar,    &MacroScene::widthBipolar,
        &MacroScene::spaceBipolar,  &MacroScene::airBipolar,      &MacroScene::warmthBipolar,  &MacroScene::unisonSpreadCents,
        &MacroScene::oscillatorMix, &MacroScene::driveAmount,     &MacroScene::driveNormalised, &MacroScene::airSquared,
        &MacroScene::brightnessBlend, &MacroScene::woodiness,     &MacroScene::aetherClamped };
    for (size_t f = 0; f < std::size (sceneFields); ++f)
        EXPECT_EQ (bitsOf (held.scene.*sceneFields[f]), bitsOf (alone.scene.*sceneFields[f])) << "scene field " << f;
    EXPECT_EQ (held.scene.breathe, alone.scene.breathe);
    EXPECT_EQ (held.scene.infinite, alone.scene.infinite);
    for (size_t m = 0; m < alone.modelOffsets.size(); ++m)
        EXPECT_EQ (bitsOf (held.modelOffsets[m]), bitsOf (alone.modelOffsets[m])) << "model offset " << m;
}

TEST (VoiceRouteLanes, SideBySideRoutesMatchEachVoiceAloneBitForBit)
{
    Engine p;
    p.settings.sparkleAmount = 0.73f;
    constexpr int maxVoices = Engine::numVoices;

    // Every voice count up to a full lane group and past it, every lane sounding or some silent.
    const auto tables = allRouteTables();
    // The masks 0x5 (lanes 0 and 2) and 0xf0 (lanes 4 to 7) only silence lanes below the count,
    // e.g. 0xf0 with 3 voices silences none, so each count meets some masks that bite and some
    // that do not.
    for (const int count : { 1, 3, 4, 7, maxVoices })
        for (const std::uint32_t silent : { 0u, 0x5u, 0xf0u })
            for (size_t table = 0; table < tables.size(); ++table)
            {
                SCOPED_TRACE (testing::Message() << count << " voices, silent lanes " << silent << ", route table " << table);
                RenderCall call;
                call.voiceRoutes = tables[table];
                // The scene depends on both table and count, so one table meets differently
                // rotated macros.
                call.scene = sceneFor ((int) table + count);

                std::vector<SynthVoice*> laneVoices;
                // rooms is sized once and never grown, so the pointers taken into it below stay
                // valid for the whole call; the copy made each sample does not move it.
                std::vector<VoiceRoutingScratch> rooms ((size_t) count);
                std::vector<VoiceRoutingScratch*> roomPointers;
                for (int l = 0; l < count; ++l)
                {
                    auto& voice = p.voices[(size_t) l];
                    voice.velocity = pick (l + 2);
                    // Notes include 0, 127 and 130, at and past the MIDI range's ends, cycled
                    // every six lanes.
                    voice.note = std::array<int, 6> { 0, 60, 127, 48, 130, 91 }[(size_t) l % 6];
                    voice.voiceSeed = pick (l + 4);
                    laneVoices.push_back (&voice);
                    roomPointers.push_back (&rooms[(size_t) l]);
                }

                engine::HeldVoiceRoutes held;
                // Holds the routes, lanes and rooms for the call; holding stays true until
                // endCall.
                held.beginCall (call.voiceRoutes, laneVoices.data(), roomPointers.data(), count, call.scene);
                ASSERT_TRUE (held.holding());

                // Three samples: the fields no route reaches must stay as the call began them.
                for (int sample = 0; sample < 3; ++sample)
                {
                    SCOPED_TRACE (testing::Message() << "sample " << sample);
                    // Thirty-two zeroed slots per input; only the first count are filled, the rest
                    // stay 0.
                    alignas (16) float amp[32] {}, filter[32] {}, third[32] {}, brightness[32] {}, follower[32] {};
                    for (int l = 0; l < count; ++l)
                    {
                        // k steps by 5 per lane and 7 per sample, so each lane and sample draws a
                        // different window of the twelve values.
                        const int k = 5 * l + 7 * sample + (int) table;
                        amp[l] = pick (k);
                        filter[l] = pick (k + 1);
                        third[l] = pick (k + 2);
                        // Brightness and follower go into the lane arrays and onto the voice too,
                        // as routeVoiceAlone is handed no such arguments.
                        brightness[l] = p.voices[(size_t) l].brightnessFollower = pick (k + 3);
                        follower[l] = p.voices[(size_t) l].filterFollower = pick (k + 4);
                    }
                    const SampleModulation modulation = modulationFor (3 * sample + (int) table);
                    // All count lanes sound except on sample 1, where the silent mask is cleared;
                    // count 32 needs ~0u because shifting 1u by 32 is undefined. E.g. 7 voices
                    // with mask 0x5 on sample 1: 0x7f & ~0x5 = 0x7a.
                    const std::uint32_t sounding = ((count == 32 ? ~0u : (1u << count) - 1u)) & ~(sample == 1 ? silent : 0u);
                    // A copy of every room before evaluate, for checking the silent lanes
                    // afterwards.
                    const std::vector<VoiceRoutingScratch> before = rooms;
                    held.evaluate (sounding, { amp, filter, third, brightness, follower }, modulation, call.scene, p.settings.sparkleAmount);

                    for (int l = 0; l < count; ++l)
                    {
                        SCOPED_TRACE (testing::Message() << "lane " << l);
                        if (((sounding >> l) & 1u) == 0)
                        {
                            // A silent lane's room is left alone.
                            expectSameRouting (rooms[(size_t) l], before[(size_t) l]);
                            continue;
                        }
                        VoiceRoutingScratch alone;
                        // The reference: the engine routes this one voice by itself from the same
                        // call, sources and per-lane inputs.
                        p.routeVoiceAlone (p.voices[(size_t) l], call, modulation, amp[l], filter[l], third[l], alone);
                        expectSameRouting (rooms[(size_t) l], alone);
                    }
                    // Returns from the whole test at the first failing sample, so one broken path
                    // does not repeat its failures over every later combination.
                    if (HasFailure())
                        return;
                }
                // Releases the call; holding must then read false.
                held.endCall();
                EXPECT_FALSE (held.holding());
            }
}

// True only when cutoff, resonance and the g, h and r2 coefficients all agree bit for bit.
bool sameFilter (const engine::VoiceStateVariableFilter& a, const engine::VoiceStateVariableFilter& b)
{
    const auto ca = a.coefficients(), cb = b.coefficients();
    return bitsOf (a.getCutoffFrequency()) == bitsOf (b.getCutoffFrequency()) && bitsOf (a.getResonance()) == bitsOf (b.getResonance())
           && bitsOf (ca.g) == bitsOf (cb.g) && bitsOf (ca.h) == bitsOf (cb.h) && bitsOf (ca.r2) == bitsOf (cb.r2);
}

// Voice routes that reach none of what the control step's filter part reads (tone, air, filter
// amount, bright, rise) leave that part to the side-by-side step, which must give each voice what
// its own step gives it with its own routed scene and offsets: the call scene's tone and air
// shifted by 0 (-0 turns +0, values past 0..1 are limited), no offsets.
TEST (VoiceRouteLanes, FilterControlStepsBesideUnroutedFilterInputsMatchEachVoiceAlone)
{
    constexpr double rate = 48000.0;
    const RouteList missingTheFilter = routeList ({ { 1, 10, 0.3f }, { 3, 5, 0.26f }, { 4, 7, 0.2f }, { 11, 48, 0.24f } });
    const RouteList reachingIt[] = { routeList ({ { 1, 1, 0.3f } }), routeList ({ { 2, 6, 0.3f } }), routeList ({ { 7, 63, 0.3f } }),
                                     routeList ({ { 8, 65, 0.3f } }), routeList ({ { 9, 66, 0.3f } }) };
    Engine p;
    // Loads a route list into the engine's route slots and returns the render call's
    // filterControlRouted flag. Every source slot is zeroed first, then the list fills the leading
    // slots; targets and amounts past the list keep earlier values.
    const auto filterControlRouted = [&p] (const RouteList& routes)
    {
        RenderCall call;
        p.settings.routeSources.fill (0);
        for (int r = 0; r < routes.count; ++r)
        {
            p.settings.routeSources[(size_t) r] = routes.routes[(size_t) r].source;
            p.settings.routeTargets[(size_t) r] = routes.routes[(size_t) r].target;
            p.settings.routeAmounts[(size_t) r] = routes.routes[(size_t) r].amount;
        }
        p.buildRenderRouteLists (call);
        return call.filterControlRouted;
    };
    // The list without filter targets leaves the flag false; each of targets 1, 6, 63, 65 and 66
    // routed alone sets it.
    EXPECT_FALSE (filterControlRouted (missingTheFilter));
    for (const auto& routes : reachingIt)
        EXPECT_TRUE (filterControlRouted (routes)) << "target " << routes.routes[0].target;

    // Pairs inside 0..1, at 1 beside -0, past both ends, and +0 beside -0.
    const std::pair<float, float> toneAndAir[] = { { 0.4f, 0.7f }, { -0.0f, 1.0f }, { 1.3f, -0.2f }, { 0.0f, -0.0f } };
    for (const auto& [tone, air] : toneAndAir)
    {
        SCOPED_TRACE (testing::Message() << "tone " << tone << ", air " << air);
        PresetRecord settings;
        settings.filter1Mode = 0;
        settings.filter2Mode = 1;
        settings.filterBypass = false;
        RenderCall call;
        call.voiceRoutes = missingTheFilter;
        call.scene = sceneFor (0);
        call.scene.shapedTone = tone;
        call.scene.shapedAir = air;
        // The filter call values are built from this scene, so each tone and air pair reaches the
        // batched step through call.sources.
        call.sources.filters = engine::makeVoiceFilterCallValues (settings, call.scene, rate);
        SampleModulation modulation = modulationFor (0);
        modulation.lfo2 = 0.4f;
        modulation.randomScaled = { 0.2f, -0.3f, 0.1f };

        constexpr int count = 6;
        std::array<SynthVoice, count> together, alone;
        std::array<SynthVoice*, count> sounding {};
        std::array<VoiceSourceSample, count> sources;
        std::array<VoiceCallCache, count> caches, aloneCaches;
        for (int v = 0; v < count; ++v)
        {
            auto& voice = together[(size_t) v];
            for (auto* filter : { &voice.mainFilter, &voice.secondFilter })
                filter->prepare ({ rate, 512, 1 });
            voice.note = 36 + 7 * v;
            voice.velocity = 0.3f + 0.1f * (float) v;
            voice.velocityToFilter = 0.5f;
            voice.brightnessFollower = 0.2f * (float) v;
            voice.filterEnvLevel = 0.15f * (float) v;
            voice.smoothedCutoff = 900.0f + 400.0f * (float) v;
            voice.smoothedResonance = 0.6f;
            // alone takes its state from the voice after setup and before any step, so both sides
            // start from the same voice values and prepared filters.
            alone[(size_t) v] = voice;
            sounding[(size_t) v] = &voice;
            sources[(size_t) v].modelThirdEnvelope = 0.1f * (float) v;
        }

        // The batched step, with drift phase 1.25; the reference sets p.driftPhase to the same
        // value before its own step.
        engine::runFilterControlSteps (call, modulation, 1.25, sounding.data(), sources.data(), count, together.data(), caches.data());
        for (int v = 0; v < count; ++v)
        {
            // The voice's own control step from its routed room, as the sources take it where a
            // route reaches the filter part's inputs.
            VoiceRoutingScratch room;
            // Routed with amp 0.5 and the voice's own filter envelope and third envelope values,
            // the same ones the batched step is given.
            p.routeVoiceAlone (alone[(size_t) v], call, modulation, 0.5f, alone[(size_t) v].filterEnvLevel, sources[(size_t) v].modelThirdEnvelope,
                               room);
            RenderCall aloneCall = call;
            // Forced true so runControlStep takes the route-reaching filter path for this voice
            // although the call's routes miss the filter.
            aloneCall.filterControlRouted = true;
            p.driftPhase = 1.25;
            p.runControlStep (alone[(size_t) v], aloneCaches[(size_t) v], aloneCall, modulation, room.offsets, room.scene,
                              alone[(size_t) v].filterEnvLevel, sources[(size_t) v].modelThirdEnvelope);

            const auto& a = alone[(size_t) v];
            const auto& t = together[(size_t) v];
            EXPECT_TRUE (bitsOf (t.smoothedCutoff) == bitsOf (a.smoothedCutoff) && bitsOf (t.smoothedResonance) == bitsOf (a.smoothedResonance)
                         && sameFilter (t.mainFilter, a.mainFilter) && sameFilter (t.secondFilter, a.secondFilter))
                << "voice " << v;
        }
    }
}

TEST (VoiceRouteLanes, ModelOffsetsTakeTheExciterAndBodyTargetsThenTheStringTargets)
{
    VoiceModOffsets offsets;
    for (int t = 0; t < VoiceModOffsets::numTargets; ++t)
        offsets.target[(size_t) t] = static_cast<float> (t);
    std::array<float, 46> model {};
    // With each target holding its own index, each model slot shows which target it reads: slots 0
    // to 37 take targets 16 to 53, slots 38 to 45 take targets 8 to 15.
    engine::fillModelOffsets (model, offsets);
    for (int m = 0; m < 38; ++m)
        EXPECT_EQ (model[(size_t) m], static_cast<float> (16 + m));
    for (int m = 38; m < 46; ++m)
        EXPECT_EQ (model[(size_t) m], static_cast<float> (8 + m - 38));
    // Targets 7 and 63 map to no model slot.
    EXPECT_EQ (engine::voiceroutes::modelOffsetIndex (7), -1);
    EXPECT_EQ (engine::voiceroutes::modelOffsetIndex (63), -1);
}
} // namespace
} // namespace voiceroutelanestests
} // namespace
