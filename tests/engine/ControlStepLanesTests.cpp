/*
 * Checks that the batched filter control step, updateFilterControlSteps, leaves every voice with
 * exactly the bits that the one-voice updateFilterControlStep gives it. For each configuration the
 * test builds twin copies of every voice. It steps one set voice by voice and the other through
 * arrays of lane pointers, key-track caches and per-voice third-envelope values. It then compares
 * cutoff, resonance, both filters' settings and coefficients, and the key-track factor bit for
 * bit. One noise state feeds every random value in a fixed draw order, so any failure reproduces
 * exactly.
 */
#include "engine/ControlStepLanes.h"
#include "engine/EngineMath.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Compares raw bit patterns rather than using ==. This means -0.0 and 0.0 count as different and a
// NaN matches an identical NaN, so the lanes must reproduce the one-voice arithmetic exactly, not
// just closely.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// Two filters match only if cutoff, resonance, the coefficients g, h and r2, and the type are all
// bit-identical. Checking the coefficients as well catches a path that stores the same settings
// but derives the coefficients differently.
bool sameFilter (const engine::VoiceStateVariableFilter& a, const engine::VoiceStateVariableFilter& b)
{
    const auto ca = a.coefficients(), cb = b.coefficients();
    return sameBits (a.getCutoffFrequency(), b.getCutoffFrequency()) && sameBits (a.getResonance(), b.getResonance())
           && sameBits (ca.g, cb.g) && sameBits (ca.h, cb.h) && sameBits (ca.r2, cb.r2) && a.getType() == b.getType();
}
} // namespace

// The side-by-side control step against the one-voice form over whole groups of four, groups with
// lanes past the last voice and several groups; every filter chain, with and without the breathing
// motion, at two sample rates. The voices differ in everything the step reads (one without velocity
// to filter, one whose cutoff rests on the ceiling so that its filters' settings stay put), the
// sample's modulation moves from step to step and rests now and then.
TEST (ControlStepLanes, VoicesSteppedSideBySideMatchEachSteppedAlone)
{
    // A single generator state advanced by every unit() call. Each drawn value is written once and
    // copied to both twins, so the draw order only has to be fixed, not mirrored between the two
    // paths.
    std::uint32_t noise = 0x5eedu;
    // Maps a bipolar value onto the unit range by (x + 1) / 2: -1 gives 0, 0 gives 0.5 and 1 gives
    // 1.
    const auto unit = [&noise] { return 0.5f * (engine::nextBipolar (noise) + 1.0f); };

    // Voice counts 1, 4, 5, 11 and 16 give a partial group, one full group of four, one lane past
    // a group, a ragged third group and four full groups. With 16 stage pairs and two breathe
    // settings, that makes 320 configurations over both rates.
    for (const double rate : { 48000.0, 32000.0 })
        for (const int voiceCount : { 1, 4, 5, 11, 16 })
            for (int first = 0; first < 4; ++first)
                for (int second = 0; second < 4; ++second)
                    for (const bool breathe : { false, true })
                    {
                        PresetRecord settings;
                        settings.filter1Mode = first;
                        settings.filter2Mode = second;
                        // Bypass is on only for stage pair 3 and 3 with breathing, so one
                        // combination in 32 per rate and voice count runs the bypassed path.
                        settings.filterBypass = first == 3 && second == 3 && breathe;
                        settings.cutoff = 200.0f + 8000.0f * unit();
                        settings.resonance = 2.0f * unit();
                        settings.filterKeyTrack = unit();
                        settings.filterEnvAmount = 1.5f * unit();
                        settings.env2Amount = unit();
                        settings.env2Rate = unit();
                        settings.internalMotion1 = unit();
                        settings.slowDriftAmount = unit();
                        MacroScene scene;
                        scene.shapedAether = unit();
                        scene.shapedMotion = unit();
                        scene.shapedTone = unit();
                        scene.shapedAir = unit();
                        scene.breathe = breathe;
                        // The call values are computed once per configuration and shared by both
                        // paths, so any mismatch must come from the per-voice stepping.
                        const auto call = engine::makeVoiceFilterCallValues (settings, scene, rate);

                        std::vector<std::unique_ptr<SynthVoice>> alone, together;
                        std::vector<SynthVoice*> lanes;
                        // Each path gets its own key-track cache per voice. A cache carries state
                        // from one step to the next, and sharing one would hide a difference in
                        // how it is updated.
                        std::vector<engine::KeyTrackCache> aloneKeys ((size_t) voiceCount), laneKeys ((size_t) voiceCount);
                        std::vector<engine::KeyTrackCache*> laneKeyPointers;
                        for (int v = 0; v < voiceCount; ++v)
                        {
                            auto voice = std::make_unique<SynthVoice>();
                            for (auto* filter : { &voice->mainFilter, &voice->secondFilter })
                                filter->prepare ({ rate, 512, 1 });
                            voice->note = 30 + 5 * v;
                            voice->velocity = unit();
                            // Voice 1 gets no velocity-to-filter amount, one of the differing
                            // cases named above the test.
                            voice->velocityToFilter = v == 1 ? 0.0f : unit();
                            voice->cutoffVariation = 0.1f * (unit() - 0.5f);
                            voice->brightnessFollower = unit();
                            voice->slowDrift = 2.0f * unit() - 1.0f;
                            voice->voiceSeed = 2.0f * unit() - 1.0f;
                            // Voice 2 starts at a 20000 Hz cutoff and below gets a filter envelope
                            // of exactly 1 every step, the case whose filter settings rest on the
                            // ceiling.
                            voice->smoothedCutoff = v == 2 ? 20000.0f : 20.0f + 15000.0f * unit();
                            voice->smoothedResonance = 0.01f + unit();
                            // The twin is copied before the original is moved into alone, so both
                            // start from identical state. lanes points into together, whose
                            // unique_ptrs keep each address fixed while the vectors grow.
                            together.push_back (std::make_unique<SynthVoice> (*voice));
                            alone.push_back (std::move (voice));
                            lanes.push_back (together.back().get());
                            laneKeyPointers.push_back (&laneKeys[(size_t) v]);
                        }

                        for (int step = 0; step < 24; ++step)
                        {
                            engine::FilterControlInputs in;
                            // Steps 0, 5, 10, 15 and 20 zero both LFOs and the motion signal, so
                            // the resting case is mixed in among moving steps.
                            const bool resting = step % 5 == 0;
                            in.lfo2 = resting ? 0.0f : 2.0f * unit() - 1.0f;
                            in.lfo3 = resting ? 0.0f : 2.0f * unit() - 1.0f;
                            in.random1 = 2.0f * unit() - 1.0f;
                            in.random2 = 2.0f * unit() - 1.0f;
                            in.motionSignal = resting ? 0.0f : 0.3f * unit();
                            in.voiceShapedTone = scene.shapedTone;
                            in.voiceShapedAir = scene.shapedAir;
                            in.driftPhase = 6.0 * unit();

                            // The third-envelope values reach the batch as one array entry per
                            // voice, while each alone voice gets its value inside its own copy of
                            // the inputs.
                            std::vector<float> thirds;
                            for (int v = 0; v < voiceCount; ++v)
                            {
                                const float filterEnvelope = v == 2 ? 1.0f : unit();
                                // Both twins get the same filter envelope level before either path
                                // runs.
                                alone[(size_t) v]->filterEnvLevel = together[(size_t) v]->filterEnvLevel = filterEnvelope;
                                thirds.push_back (unit());
                                auto voiceIn = in;
                                voiceIn.filterEnvelope = filterEnvelope;
                                voiceIn.thirdEnvelope = thirds.back();
                                // The alone voices are stepped before the batch, but the twins
                                // share no state, so this order cannot change the batch's results.
                                engine::updateFilterControlStep (*alone[(size_t) v], call, voiceIn, aloneKeys[(size_t) v]);
                            }
                            // The shared in carries neither a per-voice filter envelope nor a
                            // third envelope. Per voice, those differ only through each voice's
                            // filterEnvLevel and the thirds array.
                            engine::updateFilterControlSteps (lanes.data(), laneKeyPointers.data(), thirds.data(), voiceCount, call, in);

                            for (int v = 0; v < voiceCount; ++v)
                            {
                                const auto& a = *alone[(size_t) v];
                                const auto& t = *together[(size_t) v];
                                // ASSERT stops the test at the first mismatch, so one broken
                                // configuration does not flood the output. The message names the
                                // rate, voice count, stage pair, breathing, step and voice.
                                ASSERT_TRUE (sameBits (t.smoothedCutoff, a.smoothedCutoff) && sameBits (t.smoothedResonance, a.smoothedResonance)
                                             && sameFilter (t.mainFilter, a.mainFilter) && sameFilter (t.secondFilter, a.secondFilter)
                                             && laneKeys[(size_t) v].factor == aloneKeys[(size_t) v].factor)
                                    << rate << " Hz, " << voiceCount << " voices, stages " << first << second << (breathe ? " breathing" : "")
                                    << ", step " << step << ", voice " << v;
                            }
                        }
                    }
}
