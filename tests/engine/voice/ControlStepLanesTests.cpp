#include "engine/filters/FilterCutoff.h"
#include "engine/lanes/EngineMath.h"
#include "engine/voice/ControlStepLanes.h"

#include "support/SupportedInstructionSets.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
namespace controlsteplanestests
{
namespace
{
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

bool sameFilter (const engine::VoiceStateVariableFilter& a, const engine::VoiceStateVariableFilter& b)
{
    const auto ca = a.coefficients(), cb = b.coefficients();
    return sameBits (a.getCutoffFrequency(), b.getCutoffFrequency()) && sameBits (a.getResonance(), b.getResonance())
           && sameBits (ca.g, cb.g) && sameBits (ca.h, cb.h) && sameBits (ca.r2, cb.r2) && a.getType() == b.getType();
}

// Everything else the control step's filter part reads of the settings and the scene, drawn
// from `unit` in one fixed order so that a test's cases stay the same from run to run.
template <typename Unit>
void randomiseControlInputs (PresetRecord& settings, MacroScene& scene, Unit& unit)
{
    settings.resonance = 2.0f * unit();
    settings.filterKeyTrack = unit();
    settings.filterEnvAmount = 1.5f * unit();
    settings.env2Amount = unit();
    settings.env2Rate = unit();
    settings.internalMotion1 = unit();
    settings.slowDriftAmount = unit();
    scene.shapedAether = unit();
    scene.shapedMotion = unit();
    scene.shapedTone = unit();
    scene.shapedAir = unit();
}

// A sample's modulation as the control step reads it, drawn from `unit`; a resting sample has no
// LFO or motion signal.
template <typename Unit>
engine::FilterControlInputs randomControlStepInputs (bool resting, const MacroScene& scene, Unit& unit)
{
    engine::FilterControlInputs in;
    in.lfo2 = resting ? 0.0f : 2.0f * unit() - 1.0f;
    in.lfo3 = resting ? 0.0f : 2.0f * unit() - 1.0f;
    in.random1 = 2.0f * unit() - 1.0f;
    in.random2 = 2.0f * unit() - 1.0f;
    in.motionSignal = resting ? 0.0f : 0.3f * unit();
    in.voiceShapedTone = scene.shapedTone;
    in.voiceShapedAir = scene.shapedAir;
    in.driftPhase = 6.0 * unit();
    return in;
}

// A sample rate at which the lowest cutoff (20 Hz) has a tangent whose double lies within a few
// units of a point halfway between two floats: too near for the fast tangent to round it with
// certainty.
double rateWithFloorTangentNearHalfway()
{
    for (double rate = 30000.0; rate < 96000.0; rate += 0.0005)
    {
        const double t = std::tan (juce::MathConstants<double>::pi * 20.0f / rate);
        std::uint64_t bits;
        std::memcpy (&bits, &t, sizeof (bits));
        const auto fromHalfway = static_cast<std::int64_t> (bits & ((std::uint64_t { 1 } << 29) - 1)) - (std::int64_t { 1 } << 28);
        if (fromHalfway > -40 && fromHalfway < 40)
            return rate;
    }
    return 0.0;
}
} // namespace

// The side-by-side control step against the one-voice form over whole groups of four, groups with
// lanes past the last voice and several groups; every filter chain, with and without the breathing
// motion, at two sample rates. The voices differ in everything the step reads (one without velocity
// to filter, one whose cutoff rests on the ceiling so that its filters' settings stay put), the
// sample's modulation moves from step to step and rests now and then.
TEST (ControlStepLanes, VoicesSteppedSideBySideMatchEachSteppedAlone)
{
    std::uint32_t noise = 0x5eedu;
    const auto unit = [&noise] { return 0.5f * (engine::nextBipolar (noise) + 1.0f); };

    for (const double rate : { 48000.0, 32000.0 })
        for (const int voiceCount : { 1, 4, 5, 11, 16 })
            for (int first = 0; first < 4; ++first)
                for (int second = 0; second < 4; ++second)
                    for (const bool breathe : { false, true })
                    {
                        PresetRecord settings;
                        settings.filter1Mode = first;
                        settings.filter2Mode = second;
                        settings.filterBypass = first == 3 && second == 3 && breathe;
                        settings.cutoff = 200.0f + 8000.0f * unit();
                        MacroScene scene;
                        randomiseControlInputs (settings, scene, unit);
                        scene.breathe = breathe;
                        const auto call = engine::makeVoiceFilterCallValues (settings, scene, rate);

                        std::vector<std::unique_ptr<SynthVoice>> alone, together;
                        std::vector<SynthVoice*> lanes;
                        std::vector<engine::KeyTrackCache> aloneKeys ((size_t) voiceCount), laneKeys ((size_t) voiceCount);
                        std::vector<engine::KeyTrackCache*> laneKeyPointers;
                        for (int v = 0; v < voiceCount; ++v)
                        {
                            auto voice = std::make_unique<SynthVoice>();
                            for (auto* filter : { &voice->mainFilter, &voice->secondFilter })
                                filter->prepare ({ rate, 512, 1 });
                            voice->note = 30 + 5 * v;
                            voice->velocity = unit();
                            voice->velocityToFilter = v == 1 ? 0.0f : unit();
                            voice->cutoffVariation = 0.1f * (unit() - 0.5f);
                            voice->brightnessFollower = unit();
                            voice->slowDrift = 2.0f * unit() - 1.0f;
                            voice->voiceSeed = 2.0f * unit() - 1.0f;
                            voice->smoothedCutoff = v == 2 ? 20000.0f : 20.0f + 15000.0f * unit();
                            voice->smoothedResonance = 0.01f + unit();
                            together.push_back (std::make_unique<SynthVoice> (*voice));
                            alone.push_back (std::move (voice));
                            lanes.push_back (together.back().get());
                            laneKeyPointers.push_back (&laneKeys[(size_t) v]);
                        }

                        for (int step = 0; step < 24; ++step)
                        {
                            const auto in = randomControlStepInputs (step % 5 == 0, scene, unit);

                            std::vector<float> thirds;
                            for (int v = 0; v < voiceCount; ++v)
                            {
                                const float filterEnvelope = v == 2 ? 1.0f : unit();
                                alone[(size_t) v]->filterEnvLevel = together[(size_t) v]->filterEnvLevel = filterEnvelope;
                                thirds.push_back (unit());
                                auto voiceIn = in;
                                voiceIn.filterEnvelope = filterEnvelope;
                                voiceIn.thirdEnvelope = thirds.back();
                                engine::updateFilterControlStep (*alone[(size_t) v], call, voiceIn, aloneKeys[(size_t) v]);
                            }
                            engine::updateFilterControlSteps (lanes.data(), laneKeyPointers.data(), thirds.data(), voiceCount, call, in);

                            for (int v = 0; v < voiceCount; ++v)
                            {
                                const auto& a = *alone[(size_t) v];
                                const auto& t = *together[(size_t) v];
                                ASSERT_TRUE (sameBits (t.smoothedCutoff, a.smoothedCutoff) && sameBits (t.smoothedResonance, a.smoothedResonance)
                                             && sameFilter (t.mainFilter, a.mainFilter) && sameFilter (t.secondFilter, a.secondFilter)
                                             && laneKeys[(size_t) v].factor == aloneKeys[(size_t) v].factor)
                                    << rate << " Hz, " << voiceCount << " voices, stages " << first << second << (breathe ? " breathing" : "")
                                    << ", step " << step << ", voice " << v;
                            }
                        }
                    }
}

// Filter lanes that hold the control step for whole render calls against each voice stepped and
// filtered alone, for every instruction set (four, eight and sixteen lanes to a register), over
// three calls: every filtered sample, and after each call each voice's smoothed cutoff and
// resonance and both state-variable filters (settings, coefficients, type, states). One voice ends
// within the second call, one is left out for a stretch of it (it takes the one-voice form from
// then on), and every seventh voice starts on a limit of the cutoff: at 48 kHz on its ceiling,
// where its filters' settings stay put, and at a rate whose 20 Hz tangent the lanes must leave to
// the one-voice form on its floor, where a cutoff set far below it keeps it. The lanes take their
// voices as the render loop gives them, the call's voice l in lane l.
TEST (ControlStepLanes, HeldLanesStepAndFilterAsEachVoiceAlone)
{
    constexpr int calls = 3, callLength = 40, endingVoice = 3, leftOutVoice = 6;
    const double boundaryRate = rateWithFloorTangentNearHalfway();
    ASSERT_GT (boundaryRate, 0.0);

    struct Chain
    {
        int first, second, third;
        bool bypass, breathe;
    };
    const Chain chains[] = { { 1, 0, 0, false, false }, { 1, 1, 1, false, true },  { 1, 2, 2, false, false }, { 1, 3, 3, false, true },
                             { 2, 2, 0, false, false }, { 3, 1, 3, false, true },  { 0, 3, 0, false, false }, { 1, 1, 0, true, false } };

    std::uint32_t noise = 0x7a11u;
    const auto unit = [&noise] { return 0.5f * (engine::nextBipolar (noise) + 1.0f); };
    for (const auto set : testsupport::supportedInstructionSets())
        for (const double rate : { 48000.0, boundaryRate })
            for (const int voiceCount : { 1, 5, 11, 16, 21 })
                for (const auto& chain : chains)
                {
                    PresetRecord settings;
                    settings.filter1Mode = chain.first;
                    settings.filter2Mode = chain.second;
                    settings.filter3Mode = chain.third;
                    settings.filterBypass = chain.bypass;
                    const bool onFloor = rate != 48000.0;
                    settings.cutoff = onFloor ? 1.0e-3f : 200.0f + 8000.0f * unit();
                    MacroScene scene;
                    randomiseControlInputs (settings, scene, unit);
                    scene.breathe = chain.breathe;
                    const auto call = engine::makeVoiceFilterCallValues (settings, scene, rate);

                    std::vector<std::unique_ptr<SynthVoice>> alone, held;
                    for (int v = 0; v < voiceCount; ++v)
                    {
                        auto voice = std::make_unique<SynthVoice>();
                        for (auto* filter : { &voice->mainFilter, &voice->secondFilter })
                            filter->prepare ({ rate, 512, 1 });
                        voice->active = true;
                        voice->note = 30 + 3 * v;
                        voice->velocity = unit();
                        voice->velocityToFilter = v % 4 == 1 ? 0.0f : unit();
                        voice->cutoffVariation = 0.1f * (unit() - 0.5f);
                        voice->slowDrift = 2.0f * unit() - 1.0f;
                        voice->voiceSeed = 2.0f * unit() - 1.0f;
                        voice->smoothedCutoff = v % 7 == 2 ? (onFloor ? 20.0f : 20000.0f) : 20.0f + 15000.0f * unit();
                        voice->smoothedResonance = 0.01f + unit();
                        held.push_back (std::make_unique<SynthVoice> (*voice));
                        alone.push_back (std::move (voice));
                    }

                    engine::HeldFilterLanes lanes (set);
                    for (int c = 0; c < calls; ++c)
                    {
                        std::vector<SynthVoice*> callVoices;
                        std::vector<int> laneOf ((size_t) voiceCount, -1);
                        for (int v = 0; v < voiceCount; ++v)
                            if (held[(size_t) v]->active)
                            {
                                laneOf[(size_t) v] = (int) callVoices.size();
                                callVoices.push_back (held[(size_t) v].get());
                            }
                        lanes.beginCall (callVoices.data(), (int) callVoices.size());
                        std::vector<engine::KeyTrackCache> aloneKeys ((size_t) voiceCount), heldKeys ((size_t) voiceCount);

                        for (int i = 0; i < callLength; ++i)
                        {
                            if (c == 1 && i == 15 && endingVoice < voiceCount)
                            {
                                alone[endingVoice]->reset();
                                held[endingVoice]->reset();
                            }

                            const auto in = randomControlStepInputs (i % 10 == 0, scene, unit);

                            std::vector<int> soundingIndex;
                            std::vector<SynthVoice*> sounding;
                            std::vector<float> thirds, sums, expected;
                            for (int v = 0; v < voiceCount; ++v)
                            {
                                const bool leftOut = c == 1 && v == leftOutVoice && i >= 10 && i < 20;
                                if (! held[(size_t) v]->active || leftOut)
                                    continue;
                                soundingIndex.push_back (v);
                                sounding.push_back (held[(size_t) v].get());
                                thirds.push_back (unit());
                                alone[(size_t) v]->filterEnvLevel = held[(size_t) v]->filterEnvLevel = v % 7 == 2 ? 1.0f : unit();
                                alone[(size_t) v]->brightnessFollower = held[(size_t) v]->brightnessFollower = unit();
                            }
                            const int count = (int) sounding.size();
                            // The sounding voices' values put in their lanes' entries of `row`; gives the lanes' mask.
                            const auto toLanes = [&] (const std::vector<float>& values, float* row)
                            {
                                std::uint32_t lanesOn = 0;
                                for (int j = 0; j < count; ++j)
                                {
                                    const int l = laneOf[(size_t) soundingIndex[(size_t) j]];
                                    row[l] = values[(size_t) j];
                                    lanesOn |= 1u << l;
                                }
                                return lanesOn;
                            };

                            if (i % 2 == 0)
                            {
                                for (int j = 0; j < count; ++j)
                                {
                                    auto voiceIn = in;
                                    voiceIn.filterEnvelope = sounding[(size_t) j]->filterEnvLevel;
                                    voiceIn.thirdEnvelope = thirds[(size_t) j];
                                    const auto v = (size_t) soundingIndex[(size_t) j];
                                    engine::updateFilterControlStep (*alone[v], call, voiceIn, aloneKeys[v]);
                                }
                                ASSERT_TRUE (lanes.holdControl (call));
                                std::array<int, 32> others {};
                                int otherCount = 0;
                                alignas (64) float laneThirds[engine::maxFilterLanes] {};
                                const std::uint32_t soundingLanes = toLanes (thirds, laneThirds);
                                const auto alone = lanes.controlStepLanes (soundingLanes, laneThirds, engine::filterControlLaneValues (call, in));
                                for (int j = 0; j < count; ++j)
                                    if (((alone >> laneOf[(size_t) soundingIndex[(size_t) j]]) & 1u) != 0)
                                        others[(size_t) otherCount++] = j;
                                for (int o = 0; o < otherCount; ++o)
                                {
                                    const int j = others[(size_t) o];
                                    auto* keyTrack = &heldKeys[(size_t) soundingIndex[(size_t) j]];
                                    engine::updateFilterControlSteps (&sounding[(size_t) j], &keyTrack, &thirds[(size_t) j], 1, call, in);
                                }
                            }

                            const float lfo3 = std::sin (0.01f * (float) i);
                            for (int j = 0; j < count; ++j)
                            {
                                const float x = std::sin (0.37f * (float) (i + 11 * j)) + 0.5f * (2.0f * unit() - 1.0f);
                                sums.push_back (x);
                                expected.push_back (engine::renderDriveAndFilters (*alone[(size_t) soundingIndex[(size_t) j]], x, call, lfo3));
                            }
                            alignas (64) float laneSums[engine::maxFilterLanes] {};
                            lanes.renderLanes (toLanes (sums, laneSums), laneSums, call, lfo3);
                            for (int j = 0; j < count; ++j)
                                sums[(size_t) j] = laneSums[laneOf[(size_t) soundingIndex[(size_t) j]]];
                            for (int j = 0; j < count; ++j)
                                ASSERT_TRUE (sameBits (sums[(size_t) j], expected[(size_t) j]))
                                    << "set " << (int) set << ", " << rate << " Hz, " << voiceCount << " voices, stages " << chain.first
                                    << chain.second << chain.third << ", call " << c << ", sample " << i << ", voice " << soundingIndex[(size_t) j];
                        }

                        lanes.endCall();
                        for (int v = 0; v < voiceCount; ++v)
                        {
                            const auto& a = *alone[(size_t) v];
                            const auto& h = *held[(size_t) v];
                            ASSERT_TRUE (sameBits (h.smoothedCutoff, a.smoothedCutoff) && sameBits (h.smoothedResonance, a.smoothedResonance)
                                         && sameFilter (h.mainFilter, a.mainFilter) && sameFilter (h.secondFilter, a.secondFilter)
                                         && sameBits (h.mainFilter.firstState(), a.mainFilter.firstState())
                                         && sameBits (h.mainFilter.secondState(), a.mainFilter.secondState())
                                         && sameBits (h.secondFilter.firstState(), a.secondFilter.firstState())
                                         && sameBits (h.secondFilter.secondState(), a.secondFilter.secondState()))
                                << "set " << (int) set << ", " << rate << " Hz, " << voiceCount << " voices, stages " << chain.first << chain.second
                                << chain.third << ", after call " << c << ", voice " << v;
                        }
                    }
                }
}

// The lanes take 1 / resonance in float where the filter rounds the double quotient to float:
// the same float for every resonance its settings can give (0.01 to 2.35) and well beyond.
TEST (ControlStepLanes, FloatReciprocalIsTheDoubleOneRounded)
{
    std::uint32_t bits;
    const float lowest = 0.004f, highest = 4.0f;
    std::memcpy (&bits, &lowest, sizeof (bits));
    int mismatches = 0;
    for (float r = lowest; r <= highest; ++bits, std::memcpy (&r, &bits, sizeof (r)))
        mismatches += sameBits (1.0f / r, static_cast<float> (1.0 / static_cast<double> (r))) ? 0 : 1;
    EXPECT_EQ (mismatches, 0);
}
} // namespace controlsteplanestests
} // namespace
