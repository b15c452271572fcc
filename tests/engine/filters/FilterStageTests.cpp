/*
 * Tests the voice filter chain: the drive stage, the three filter stages chosen by mode numbers 0
 * to 3, the ladder and state-variable filters, the shared allpass state, the tangent and the
 * output step limit. Two helpers build a prepared voice and the per-call values from a
 * PresetRecord and MacroScene. Most tests alternate `updateFilterControlStep`, which moves the
 * smoothed cutoff and resonance into the voice's filters, with `renderDriveAndFilters`, which runs
 * one sample through the chain. The multi-voice and held-lane renders are compared for exact
 * equality, in output and in every state array, with the same voices rendered one at a time.
 */
#include "engine/filters/FilterStages.h"
#include "engine/lanes/EngineMath.h"

#include "support/SupportedInstructionSets.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
namespace filterstagetests
{
namespace
{
// Gives a voice on note 60 with velocity 0.8 and brightness follower 1; tests overwrite these
// fields when they need other values.
std::unique_ptr<SynthVoice> preparedVoice (double sampleRate)
{
    auto voice = std::make_unique<SynthVoice>();
    voice->note = 60;
    voice->velocity = 0.8f;
    voice->brightnessFollower = 1.0f;
    // Both state-variable filters are prepared at the test's rate (block 512, one channel), so any
    // stage combination finds its filter ready.
    for (auto* filter : { &voice->mainFilter, &voice->secondFilter })
        filter->prepare ({ sampleRate, 512, 1 });
    return voice;
}

// Sets only the three stage modes; every other preset field keeps its default and the scene is
// neutral, so results depend on the modes alone.
engine::VoiceFilterCallValues chain (int first, int second, int third, double sampleRate = 48000.0)
{
    PresetRecord settings;
    settings.filter1Mode = first;
    settings.filter2Mode = second;
    settings.filter3Mode = third;
    return engine::makeVoiceFilterCallValues (settings, MacroScene {}, sampleRate);
}

// A loud, busy test signal: noise, a square burst and an impulse train, then silence.
float excitation (int i, std::uint32_t& noiseState)
{
    // From sample 3000 on the input is silent, so a test can measure how the chain rings out.
    if (i >= 3000)
        return 0.0f;
    // Xorshift step (13, 17, 5) on the caller's state. Each call advances the shared state, so the
    // order in which voices draw samples fixes their inputs. A zero state would stay zero.
    noiseState ^= noiseState << 13;
    noiseState ^= noiseState >> 17;
    noiseState ^= noiseState << 5;
    // The low 16 bits map onto about -1 to 1: 0 gives -1 and 65535 gives 65535 / 32767.5 - 1 = 1.
    const float noise = static_cast<float> (noiseState & 0xFFFFu) / 32767.5f - 1.0f;
    // Square of ±2.5 that flips every 37 samples; it is added only for the first 1500 samples.
    const float square = (i / 37) % 2 == 0 ? 2.5f : -2.5f;
    // Impulse of 6 on every 500th sample, sample 0 included, so the input can reach about 2 + 2.5
    // + 6 = 10.5.
    const float impulse = i % 500 == 0 ? 6.0f : 0.0f;
    return 2.0f * noise + (i < 1500 ? square : 0.0f) + impulse;
}

// A chain of the given stages with random resonance, filter model, drive and aether.
template <typename Unit>
engine::VoiceFilterCallValues randomChain (int first, int second, int third, Unit& unit)
{
    // The `unit` draws are taken in a fixed order (resonance, model, drive, aether), so a given
    // seed always reproduces the same sequence of chains.
    PresetRecord settings;
    settings.filter1Mode = first;
    settings.filter2Mode = second;
    settings.filter3Mode = third;
    // Resonance is twice a unit draw; the model is 0 or 1 by an even split of a second draw.
    settings.resonance = 2.0f * unit();
    settings.filterModel = unit() < 0.5f ? 0 : 1;
    MacroScene scene;
    scene.driveNormalised = unit();
    scene.shapedAether = unit();
    return engine::makeVoiceFilterCallValues (settings, scene, 48000.0);
}
} // namespace

// With bypass set, the output must equal the drive stage alone, and the filter states must not
// move.
TEST (FilterStages, ABypassedChainPassesTheDriveStageAlone)
{
    auto voice = preparedVoice (48000.0);
    auto call = chain (3, 1, 2);
    call.bypass = true;
    // Snapshot of the ripple/allpass state, taken to prove the bypassed chain never writes it.
    const auto untouched = voice->rippleState;

    for (int i = 0; i < 200; ++i)
    {
        const float x = std::sin (0.05f * i) * 1.7f;
        // The drive shape is swapped on the same call value before each render, so each input is
        // checked with no drive and with drive 0.6.
        call.drive = engine::makeDriveShape (0.0f);
        EXPECT_EQ (engine::renderDriveAndFilters (*voice, x, call, 0.3f), x);
        call.drive = engine::makeDriveShape (0.6f);
        EXPECT_EQ (engine::renderDriveAndFilters (*voice, x, call, 0.3f), engine::applyDrive (x, call.drive));
    }
    EXPECT_EQ (voice->rippleState, untouched);
    // The fresh voice's ladder states start at zero and must still be zero.
    EXPECT_EQ (voice->ladderState, (std::array<float, 4> {}));
}

TEST (FilterStages, DriveBlendsTowardsANormalisedTanh)
{
    // Builds the shape and applies it in one step, so each check reads as an amount and an input.
    const auto drive = [] (float x, float amount) { return engine::applyDrive (x, engine::makeDriveShape (amount)); };
    EXPECT_EQ (drive (0.7f, 0.0f), 0.7f);
    // An amount this small returns the input bit for bit rather than a near copy.
    EXPECT_EQ (drive (0.7f, 1.0e-4f), 0.7f) << "inaudible drive is skipped";
    // Full drive blends 0.65 of the way from x to tanh(a x) / tanh(a). At x = 0.7 that is
    // tanh(1.505) / tanh(2.15) ≈ 0.906 / 0.973 ≈ 0.931, giving about 0.7 + 0.231 × 0.65 ≈ 0.85.
    const float a = 2.15f;
    EXPECT_NEAR (drive (0.7f, 1.0f), 0.7f + (std::tanh (a * 0.7f) / std::tanh (a) - 0.7f) * 0.65f, 1.0e-6f);
    // At x = 1 the normalised tanh equals 1, so the blend leaves the sample unchanged.
    EXPECT_NEAR (drive (1.0f, 1.0f), 1.0f, 1.0e-6f) << "full scale stays full scale";
}

// 4 rates × 64 stage combinations × 3 cutoffs × 3 resonances × 2 drives, each run for 4000
// samples: 4608 runs in all.
TEST (FilterStages, EveryModeStaysBoundedOverCutoffResonanceDriveAndSampleRate)
{
    for (const double rate : { 32000.0, 44100.0, 96000.0, 192000.0 })
        for (int first = 0; first < 4; ++first)
            for (int second = 0; second < 4; ++second)
                for (int third = 0; third < 4; ++third)
                    for (const float cutoff : { 20.0f, 900.0f, 20000.0f })
                        for (const float resonance : { 0.01f, 1.0f, 2.0f })
                            for (const float drive : { 0.0f, 1.0f })
                                {
                                    // Model 0 is the one with the higher resonance ceiling (2.35
                                    // against 1.65 in the ceiling test below), so this is the
                                    // harsher case.
                                    constexpr int model = 0; // the higher resonance ceiling
                                    PresetRecord settings;
                                    settings.filter1Mode = first;
                                    settings.filter2Mode = second;
                                    settings.filter3Mode = third;
                                    settings.filterModel = model;
                                    settings.cutoff = cutoff;
                                    settings.resonance = resonance;
                                    settings.filterEnvAmount = 1.5f;
                                    MacroScene scene;
                                    scene.driveNormalised = drive;
                                    scene.shapedAether = 1.0f;
                                    const auto call = engine::makeVoiceFilterCallValues (settings, scene, rate);
                                    auto voice = preparedVoice (rate);
                                    voice->smoothedCutoff = cutoff;
                                    // Smoothing starts at the ceiling, so the loud opening samples
                                    // already meet the highest resonance rather than a slowly
                                    // rising one.
                                    voice->smoothedResonance = engine::resonanceCeiling (model);

                                    std::uint32_t noise = 0x12345u;
                                    float peak = 0.0f, tailPeak = 0.0f;
                                    for (int i = 0; i < 4000; ++i)
                                    {
                                        // Control steps run on even samples only, at half the
                                        // audio rate.
                                        if ((i & 1) == 0)
                                        {
                                            engine::FilterControlInputs in;
                                            // The envelope switches between 1 and 0 every 400
                                            // samples, with an envelope amount of 1.5, to swing
                                            // the cutoff again and again during the run.
                                            in.filterEnvelope = (i / 400) % 2 == 0 ? 1.0f : 0.0f;
                                            in.lfo3 = std::sin (0.01f * i);
                                            engine::updateFilterControlStep (*voice, call, in);
                                        }
                                        // The same sine goes in as `lfo3` to the control step and
                                        // to the render.
                                        const float y = engine::renderDriveAndFilters (*voice, excitation (i, noise), call, std::sin (0.01f * i));
                                        ASSERT_TRUE (std::isfinite (y));
                                        peak = std::max (peak, std::abs (y));
                                        // The tail window starts 500 samples after the input stops
                                        // at sample 3000.
                                        if (i >= 3500)
                                            tailPeak = std::max (tailPeak, std::abs (y));
                                    }
                                    // A bound of 20 against an input peak near 10.5 allows
                                    // resonant gain but catches any blow-up.
                                    ASSERT_LT (peak, 20.0f) << "modes " << first << second << third << " at " << rate
                                                            << " Hz, cutoff " << cutoff << ", resonance " << resonance << ", drive " << drive;
                                    // At full resonance the ladder may ring on after the input stops, through a
                                    // resonant second stage a few times full scale, but it never grows.
                                    ASSERT_LT (tailPeak, 6.0f) << "modes " << first << second << third << " at " << rate;
                                }
}

// Resonance 2 and full positive motion push the target above both ceilings, so the clamp decides
// where smoothing settles.
TEST (FilterStages, SmoothedResonanceNeverPassesTheModelsCeiling)
{
    for (const int model : { 0, 1 })
    {
        PresetRecord settings;
        settings.filter1Mode = 1; // the state-variable first stage
        settings.filterModel = model;
        settings.resonance = 2.0f;
        MacroScene scene;
        scene.motionBipolar = 1.0f;
        const auto call = engine::makeVoiceFilterCallValues (settings, scene, 48000.0);
        // Per-model ceilings: 1.65 for model 1 and 2.35 for model 0.
        const float ceiling = model == 1 ? 1.65f : 2.35f;

        auto voice = preparedVoice (48000.0);
        // For model 1 the start lies above the ceiling, so smoothing must also pull resonance down
        // without ever overshooting.
        voice->smoothedResonance = 2.35f; // left high by a previous sound
        engine::FilterControlInputs in;
        in.motionSignal = 1.0f;
        float highest = 0.0f;
        for (int i = 0; i < 5000; ++i)
        {
            engine::updateFilterControlStep (*voice, call, in);
            highest = std::max (highest, voice->smoothedResonance);
            // The main filter receives exactly the smoothed value on every step.
            EXPECT_EQ (voice->mainFilter.getResonance(), voice->smoothedResonance);
        }
        EXPECT_LE (highest, ceiling);
        // After 5000 steps the value has settled on the ceiling, to within 0.001.
        EXPECT_NEAR (voice->smoothedResonance, ceiling, 0.001f) << "model " << model;
    }
}

TEST (FilterStages, CutoffEasesTowardsItsTargetWithinTheAudibleRange)
{
    PresetRecord settings;
    settings.filter1Mode = 1; // the state-variable first stage
    settings.cutoff = 1000.0f;
    settings.filterKeyTrack = 1.0f;
    const auto call = engine::makeVoiceFilterCallValues (settings, MacroScene {}, 48000.0);
    auto voice = preparedVoice (48000.0);
    // Note 72 with velocity and brightness zeroed; per the expectation below, only key tracking
    // and the macro factor remain in the target.
    voice->note = 72;
    voice->velocity = 0.0f;
    voice->brightnessFollower = 0.0f;
    // Starting from 20 kHz makes the cutoff ease downward over the 3000 steps.
    voice->smoothedCutoff = 20000.0f;

    for (int i = 0; i < 3000; ++i)
        engine::updateFilterControlStep (*voice, call, {});
    // An octave of key tracking on the cutoff, times the neutral macros' factor.
    EXPECT_NEAR (voice->smoothedCutoff, 2000.0f * call.cutoffMacro, 1.0f);
    // The main filter holds the eased cutoff, so the stage reads the same value the control step
    // smoothed.
    EXPECT_NEAR (voice->mainFilter.getCutoffFrequency(), voice->smoothedCutoff, 1.0e-3f);

    // A target of 10 MHz must still leave the smoothed cutoff at or below 20 kHz.
    settings.cutoff = 1.0e7f;
    const auto wild = engine::makeVoiceFilterCallValues (settings, MacroScene {}, 48000.0);
    for (int i = 0; i < 3000; ++i)
        engine::updateFilterControlStep (*voice, wild, {});
    EXPECT_LE (voice->smoothedCutoff, 20000.0f);
}

// The state-variable filters take new cutoff and type only while their stage runs them.
TEST (FilterStages, StateVariableStagesTakeTheirSettingsOnlyWhileTheChainRunsThem)
{
    auto voice = preparedVoice (48000.0);
    using Type = juce::dsp::StateVariableTPTFilterType;

    voice->smoothedCutoff = 5000.0f;
    // The cutoff left by `prepare`, used as the untouched baseline.
    const float untouched = voice->mainFilter.getCutoffFrequency();
    // First-stage modes 0, 2 and 3 must leave the main filter's cutoff alone.
    for (const int first : { 0, 2, 3 })
    {
        engine::updateFilterControlStep (*voice, chain (first, 0, 0), {});
        EXPECT_EQ (voice->mainFilter.getCutoffFrequency(), untouched) << first;
    }
    auto bypassed = chain (1, 1, 0);
    bypassed.bypass = true;
    // A bypassed chain with state-variable stages selected also leaves the main filter alone.
    engine::updateFilterControlStep (*voice, bypassed, {});
    EXPECT_EQ (voice->mainFilter.getCutoffFrequency(), untouched);
    // Only an active mode 1 on the first stage pushes the smoothed cutoff and resonance into the
    // main filter.
    engine::updateFilterControlStep (*voice, chain (1, 0, 0), {});
    EXPECT_EQ (voice->mainFilter.getCutoffFrequency(), voice->smoothedCutoff);
    EXPECT_EQ (voice->mainFilter.getResonance(), voice->smoothedResonance);

    // On the second stage, mode 3 sets highpass, 2 bandpass and 1 lowpass.
    engine::updateFilterControlStep (*voice, chain (0, 3, 0), {});
    EXPECT_EQ (voice->secondFilter.getType(), Type::highpass);
    engine::updateFilterControlStep (*voice, chain (0, 2, 0), {});
    EXPECT_EQ (voice->secondFilter.getType(), Type::bandpass);

    // Bypass and mode 0 both keep the last type, bandpass here, until mode 1 runs again.
    bypassed = chain (0, 1, 0);
    bypassed.bypass = true;
    engine::updateFilterControlStep (*voice, bypassed, {});
    EXPECT_EQ (voice->secondFilter.getType(), Type::bandpass);
    engine::updateFilterControlStep (*voice, chain (0, 0, 0), {});
    EXPECT_EQ (voice->secondFilter.getType(), Type::bandpass);
    engine::updateFilterControlStep (*voice, chain (0, 1, 0), {});
    EXPECT_EQ (voice->secondFilter.getType(), Type::lowpass);
}

// Both uses step the one set of states: the first stage's ladder and the third stage's follow the
// four-stage formula as if each stage's saturation were worked out afresh.
TEST (FilterStages, BothLadderUsesStepTheSharedStatesByTheFormula)
{
    auto voice = preparedVoice (48000.0);
    std::array<float, 4> s {};
    // Reference four-stage ladder. The coefficient is g = 1 - exp(-2π · 1.08 · fc / 48000); at
    // 1200 Hz the exponent is about 0.170, so g ≈ 0.156. The feedback k maps resonance 0.01 to 2
    // onto 0 to 3.2 with a 1.15 power.
    const auto referenceStep = [&s] (float x, float cutoff, float resonance)
    {
        const double g = 1.0 - std::exp (-engine::twoPi * 1.08 * cutoff / 48000.0);
        const double k = 3.2 * std::pow ((resonance - 0.01) / 1.99, 1.15);
        const auto t = [] (double v) { return std::tanh (v); };
        // Feedback from the last stage is subtracted before the input's 1.18 gain. Each later
        // stage then uses the just-updated state of the stage before it, with 1.04 inside tanh,
        // and the output is tanh(0.96 · s[3]).
        s[0] = static_cast<float> (s[0] + (t (1.18 * (x - k * s[3])) - t (1.04 * s[0])) * g);
        s[1] = static_cast<float> (s[1] + (t (1.04 * s[0]) - t (1.04 * s[1])) * g);
        s[2] = static_cast<float> (s[2] + (t (1.04 * s[1]) - t (1.04 * s[2])) * g);
        s[3] = static_cast<float> (s[3] + (t (1.04 * s[2]) - t (1.04 * s[3])) * g);
        return static_cast<float> (t (0.96 * s[3]));
    };

    // Both uses are called on one voice against a single reference state array, so each call
    // advances the shared states by one step. The 2e-4 tolerance allows the engine's own
    // saturation bookkeeping.
    for (int i = 0; i < 3000; ++i)
    {
        const float x = 1.6f * std::sin (0.031f * i) + (i % 200 == 0 ? 2.0f : 0.0f);
        ASSERT_NEAR (engine::ladderFilter (*voice, x, 1200.0f, 1.4f, 0, 48000.0), referenceStep (x, 1200.0f, 1.4f), 2.0e-4f) << i;
        ASSERT_NEAR (engine::ladderFilter (*voice, x, 640.0f, 0.9f, 1, 48000.0), referenceStep (x, 640.0f, 0.9f), 2.0e-4f) << i;
    }
}

TEST (FilterStages, LadderRecalculatesOnFirstUseOnLargeMovesAndEveryNinthCall)
{
    auto voice = preparedVoice (48000.0);
    // `rippleState[2]` holds the ladder's recalculation countdown.
    const auto countdown = [&voice] { return voice->rippleState[2]; };

    // g after a recalculation is the fresh value for the cutoff of that call, whatever moved.
    const auto coefficientFor = [] (float cutoff) { return static_cast<float> (1.0 - std::exp (-engine::twoPi * 1.08 * cutoff / 48000.0)); };

    // The first call recalculates from the clamped inputs and caches them in slots 0 and 1 for use
    // 0.
    engine::ladderFilter (*voice, 0.1f, 25000.0f, 3.0f, 0, 48000.0);
    EXPECT_EQ (voice->ladderCache[0], 19500.0f) << "cutoff limited to 19.5 kHz";
    EXPECT_EQ (voice->ladderCache[1], 2.0f) << "resonance limited to 2";
    // Slot 2 still holds -1, so use 1 has not been set up by use 0's call.
    EXPECT_EQ (voice->ladderCache[2], -1.0f) << "the other use keeps its own cache";
    // `rippleState[0]` holds g at the clamped 19.5 kHz, and `rippleState[1]` holds k, which is 3.2
    // at resonance 2.
    EXPECT_NEAR (voice->rippleState[0], 1.0f - std::exp (-engine::twoPi * 1.08 * 19500.0 / 48000.0), 1.0e-6f);
    EXPECT_NEAR (voice->rippleState[1], 3.2f, 1.0e-5f);
    // After a recalculation the countdown restarts at 8.
    EXPECT_EQ (countdown(), 8.0f);

    // A small cutoff move does not recalculate; each call only counts down, from 7 to 0.
    for (int call = 1; call <= 8; ++call)
    {
        engine::ladderFilter (*voice, 0.1f, 19450.0f, 2.0f, 0, 48000.0); // within 0.6 %
        EXPECT_EQ (countdown(), 8.0f - call);
    }
    EXPECT_EQ (voice->ladderCache[0], 19500.0f);
    // With the countdown at 0, the ninth call recalculates and caches 19450.
    engine::ladderFilter (*voice, 0.1f, 19450.0f, 2.0f, 0, 48000.0);
    EXPECT_EQ (voice->ladderCache[0], 19450.0f) << "the ninth call recalculates";
    EXPECT_NEAR (voice->rippleState[0], coefficientFor (19450.0f), 1.0e-6f);

    // A resonance move of 0.01 is over the 0.0035 threshold and forces a recalculation.
    engine::ladderFilter (*voice, 0.1f, 19450.0f, 1.99f, 0, 48000.0);
    EXPECT_EQ (voice->ladderCache[1], 1.99f) << "a resonance move above 0.0035 recalculates";
    EXPECT_NEAR (voice->rippleState[0], coefficientFor (19450.0f), 1.0e-6f);
    // A jump from 19450 to 100 Hz recalculates at once.
    engine::ladderFilter (*voice, 0.1f, 100.0f, 1.99f, 0, 48000.0);
    EXPECT_EQ (voice->ladderCache[0], 100.0f);
    EXPECT_NEAR (voice->rippleState[0], coefficientFor (100.0f), 1.0e-6f);
    // A 7 Hz move from 100 Hz stays below the threshold, so the cached cutoff is kept.
    engine::ladderFilter (*voice, 0.1f, 107.0f, 1.99f, 0, 48000.0);
    EXPECT_EQ (voice->ladderCache[0], 100.0f) << "moves below 8 Hz wait for the countdown";
}

TEST (FilterStages, RippleAndThirdStageAllpassShareOneAllpassState)
{
    auto voice = preparedVoice (48000.0);
    // Third stage in mode 3 on a fresh voice: `rippleState[6]` stores the last input and
    // `rippleState[7]` the last output. With zero history the output is the input times -0.42, and
    // slot 8 is left at 0.
    engine::renderDriveAndFilters (*voice, 0.5f, chain (0, 0, 3), 0.0f);
    EXPECT_EQ (voice->rippleState[6], 0.5f);
    EXPECT_NEAR (voice->rippleState[7], -0.42f * 0.5f, 1.0e-7f);
    EXPECT_EQ (voice->rippleState[8], 0.0f);

    // Copies are passed to `allpass1`, so the voice's state itself is not advanced by the
    // expectation.
    const float lastInput = voice->rippleState[6], lastOutput = voice->rippleState[7];
    float in = lastInput, out = lastOutput;
    engine::renderDriveAndFilters (*voice, 0.25f, chain (3, 0, 0), 0.0f);
    // The ripple's coefficient follows the smoothed cutoff; at 20 kHz it would be 0.7 + 0.18 =
    // 0.88.
    const float coefficient = 0.7f * voice->smoothedCutoff / 20000.0f + 0.18f;
    // The expected ripple output starts from the state the third stage left, which shows the two
    // stages share it.
    const float expected = engine::allpass1 (0.25f, coefficient, in, out);
    EXPECT_FLOAT_EQ (voice->rippleState[7], expected) << "the ripple picks up where the third stage left the state";
}

TEST (FilterStages, AllpassLimitsItsCoefficient)
{
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
    // A coefficient of 5 behaves exactly as 0.98, so the coefficient is clamped before use.
    EXPECT_EQ (engine::allpass1 (1.0f, 5.0f, a, b), engine::allpass1 (1.0f, 0.98f, c, d));
    // After one sample the state holds the input, 1, and the output, -0.98 from zero history.
    EXPECT_EQ (a, 1.0f);
    EXPECT_FLOAT_EQ (b, -0.98f);
}

TEST (OutputStepLimit, BoundsEachStepTo014OutsideTheReducedTier)
{
    struct Case
    {
        float last, sample;
        bool active;
        float expected;
    };
    // From 0, a step to ±1 is cut to ±0.14. Steps of 0.1 and of exactly 0.14 pass unchanged, and
    // with the limit inactive the sample passes whole.
    const Case cases[] {
        { 0.0f, 1.0f, true, 0.14f },
        { 0.0f, -1.0f, true, -0.14f },
        { 0.5f, 0.6f, true, 0.6f },
        { 0.5f, 0.64f, true, 0.64f },
        { 0.0f, 1.0f, false, 1.0f },
    };
    for (const auto& c : cases)
    {
        float last = c.last;
        const float out = engine::limitOutputStep (c.sample, last, c.active);
        EXPECT_FLOAT_EQ (out, c.expected) << c.last << " -> " << c.sample;
        EXPECT_EQ (last, out) << "the limited sample is remembered";
    }

    // A jump to 1 arrives in eight steps.
    float last = 0.0f;
    int steps = 0;
    while (engine::limitOutputStep (1.0f, last, true) < 1.0f)
        ++steps;
    EXPECT_EQ (steps, 7);
}

// The render runs the chains of all sounding voices side by side, stage by stage; each voice must
// come out exactly as on its own, in every combination of stages, including both ladder uses on one
// voice's shared states.
// The side-by-side chain runs four, eight or sixteen voices to a register, the narrowest that holds
// a call's voices: three voices take one register of four, seven one of eight (or two of four),
// thirteen one of sixteen (or two of eight, or four of four), each with lanes past the last voice.
// Each mode combination takes random drive, resonance and scene. Every instruction set the
// processor has is held to this.
TEST (FilterStages, VoicesFilteredSideBySideMatchEachFilteredAlone)
{
    // The largest voice count used; it sizes the lane and sum arrays.
    constexpr int maxVoices = 13;
    const auto sets = testsupport::supportedInstructionSets();

    // `unit` maps `nextBipolar` onto 0 to 1 for `randomChain`'s draws, on one shared state across
    // all combinations.
    std::uint32_t settingsNoise = 0x9e3779b9u;
    const auto unit = [&settingsNoise] { return 0.5f * (engine::nextBipolar (settingsNoise) + 1.0f); };
    for (const int voiceCount : { 3, 7, maxVoices })
        for (int first = 0; first < 4; ++first)
            for (int second = 0; second < 4; ++second)
                for (int third = 0; third < 4; ++third)
                {
                    const auto call = randomChain (first, second, third, unit);

                    std::vector<std::unique_ptr<SynthVoice>> alone;
                    // Each instruction set gets its own copies of the voices, so the sets' runs
                    // cannot disturb one another.
                    std::vector<std::vector<std::unique_ptr<SynthVoice>>> together (sets.size());
                    std::vector<std::array<SynthVoice*, maxVoices>> lanes (sets.size());
                    for (int v = 0; v < voiceCount; ++v)
                    {
                        alone.push_back (preparedVoice (48000.0));
                        alone.back()->note = 40 + 7 * v;
                        alone.back()->velocity = 0.3f + 0.1f * v;
                        alone.back()->smoothedCutoff = 300.0f + 2500.0f * v;
                        for (size_t s = 0; s < sets.size(); ++s)
                        {
                            together[s].push_back (preparedVoice (48000.0));
                            *together[s].back() = *alone.back();
                            lanes[s][(size_t) v] = together[s].back().get();
                        }
                    }

                    // One noise state serves all voices in order v = 0, 1, …, so every voice
                    // receives the same input in every render form.
                    std::uint32_t noise = 0x2468u;
                    for (int i = 0; i < 600; ++i)
                    {
                        std::array<float, maxVoices> sums {};
                        for (int v = 0; v < voiceCount; ++v)
                        {
                            // Control steps run on even samples with the same inputs for the
                            // reference and for every copy.
                            if ((i & 1) == 0)
                            {
                                engine::FilterControlInputs in;
                                in.filterEnvelope = (i / 100) % 2 == 0 ? 1.0f : 0.2f;
                                engine::updateFilterControlStep (*alone[(size_t) v], call, in);
                                for (auto& voices : together)
                                    engine::updateFilterControlStep (*voices[(size_t) v], call, in);
                            }
                            // The 97-sample offset staggers the square and impulse patterns from
                            // voice to voice.
                            sums[(size_t) v] = excitation (i + 97 * v, noise);
                        }
                        const float lfo3 = std::sin (0.01f * i);
                        std::array<float, maxVoices> expected {};
                        for (int v = 0; v < voiceCount; ++v)
                            expected[(size_t) v] = engine::renderDriveAndFilters (*alone[(size_t) v], sums[(size_t) v], call, lfo3);
                        for (size_t s = 0; s < sets.size(); ++s)
                        {
                            // The batch render writes its outputs over this copy of the inputs.
                            auto filtered = sums;
                            engine::renderDriveAndFilters (lanes[s].data(), filtered.data(), voiceCount, call, lfo3, sets[s]);
                            // Equality is exact: the side-by-side form must give the same floats,
                            // not merely close ones.
                            ASSERT_EQ (filtered, expected) << "set " << (int) sets[s] << ", " << voiceCount << " voices, modes " << first << second << third << ", sample " << i;
                        }
                    }
                    // After 600 samples every ladder and ripple state must match bit for bit as
                    // well.
                    for (size_t s = 0; s < sets.size(); ++s)
                        for (int v = 0; v < voiceCount; ++v)
                        {
                            ASSERT_EQ (together[s][(size_t) v]->ladderState, alone[(size_t) v]->ladderState);
                            ASSERT_EQ (together[s][(size_t) v]->ladderSaturated, alone[(size_t) v]->ladderSaturated);
                            ASSERT_EQ (together[s][(size_t) v]->rippleState, alone[(size_t) v]->rippleState);
                        }
                }
}

// A voice's key-tracking factor is raised once per note within a render call.
TEST (FilterStages, KeptKeyTrackingGivesTheFreshControlStep)
{
    PresetRecord settings;
    settings.filterKeyTrack = 0.8f;
    settings.filter1Mode = 1;
    settings.filter2Mode = 2;
    const auto call = engine::makeVoiceFilterCallValues (settings, MacroScene {}, 48000.0);
    auto kept = preparedVoice (48000.0);
    auto fresh = preparedVoice (48000.0);
    // The cache that keeps a voice's key-tracking factor for reuse across control steps.
    engine::KeyTrackCache keyTrack;

    for (int step = 0; step < 300; ++step)
    {
        // A voice that is reset and started on another key within the call takes a new factor.
        kept->note = fresh->note = step < 150 ? 48 : 77;
        engine::FilterControlInputs in;
        in.filterEnvelope = 0.5f + 0.5f * std::sin (0.05f * step);
        // `kept` reuses the cache while `fresh` works the factor out each time; both must stay
        // equal on every step.
        engine::updateFilterControlStep (*kept, call, in, keyTrack);
        engine::updateFilterControlStep (*fresh, call, in);
        ASSERT_EQ (kept->smoothedCutoff, fresh->smoothedCutoff) << step;
        ASSERT_EQ (kept->secondFilter.getCutoffFrequency(), fresh->secondFilter.getCutoffFrequency()) << step;
    }
}

// While the motion signal rests the control step takes the call's resonance target; a signal too
// small to move the formula must land on the same resonance, and a real one must move it.
TEST (FilterStages, RestingResonanceTargetIsTheFormulasValue)
{
    // 2 models × 4 resonances × 2 drives, each with motion depth 0.4 in the scene.
    for (const int model : { 0, 1 })
        for (const float resonance : { 0.0f, 0.3f, 1.2f, 2.0f })
            for (const float drive : { 0.0f, 0.8f })
            {
                PresetRecord settings;
                settings.filterModel = model;
                settings.resonance = resonance;
                MacroScene scene;
                scene.driveNormalised = drive;
                scene.motionBipolar = 0.4f;
                const auto call = engine::makeVoiceFilterCallValues (settings, scene, 48000.0);
                auto resting = preparedVoice (48000.0);
                auto tiny = preparedVoice (48000.0);
                auto moving = preparedVoice (48000.0);
                engine::FilterControlInputs in;
                for (int step = 0; step < 50; ++step)
                {
                    // Positive and negative zero alternate, and both must count as a resting
                    // signal.
                    in.motionSignal = step % 2 == 0 ? 0.0f : -0.0f;
                    engine::updateFilterControlStep (*resting, call, in);
                    // A signal of 1e-30 is too small to change the formula's result, so it must
                    // land on the resting value.
                    in.motionSignal = 1.0e-30f;
                    engine::updateFilterControlStep (*tiny, call, in);
                    in.motionSignal = 0.5f;
                    engine::updateFilterControlStep (*moving, call, in);
                }
                ASSERT_EQ (resting->smoothedResonance, tiny->smoothedResonance) << model << ", " << resonance << ", " << drive;
                // Only below 1.5 is a real motion signal required to change the resonance.
                if (resonance > 0.0f && resonance < 1.5f) // below the limit of the resonance formula
                    ASSERT_NE (resting->smoothedResonance, moving->smoothedResonance);
            }
}

// The voice's state-variable filter steps exactly as the framework's filter it stands in for,
// through every type, moving cutoffs and resonances and both ways of setting them.
TEST (FilterStages, VoiceStateVariableFilterMatchesTheFrameworkFilter)
{
    using Type = juce::dsp::StateVariableTPTFilterType;
    // The voice's filter must match the framework's filter exactly, for each type at two rates.
    for (const double sampleRate : { 44100.0, 96000.0 })
        for (const auto type : { Type::lowpass, Type::bandpass, Type::highpass })
        {
            juce::dsp::StateVariableTPTFilter<float> reference;
            engine::VoiceStateVariableFilter filter;
            reference.prepare ({ sampleRate, 512, 1 });
            filter.prepare ({ sampleRate, 512, 1 });
            reference.setType (type);
            filter.setType (type);

            std::uint32_t noise = 0x1357u;
            for (int i = 0; i < 4000; ++i)
            {
                // Every seventh sample draws a new cutoff of about 20 to 18020 Hz and a resonance
                // of 0.01 to 2.31. Even draw samples (0, 14, 28…) use the combined setter, odd
                // ones (7, 21…) the two separate setters.
                if (i % 7 == 0)
                {
                    const float cutoff = 20.0f + 18000.0f * 0.5f * (engine::nextBipolar (noise) + 1.0f);
                    const float resonance = 0.01f + 2.3f * 0.5f * (engine::nextBipolar (noise) + 1.0f);
                    reference.setCutoffFrequency (cutoff);
                    reference.setResonance (resonance);
                    if (i % 2 == 0)
                        filter.setCutoffAndResonance (cutoff, resonance);
                    else
                    {
                        filter.setCutoffFrequency (cutoff);
                        filter.setResonance (resonance);
                    }
                }
                const float x = excitation (i, noise);
                // Both filters see the same input, and their outputs must be equal, not merely
                // close.
                ASSERT_EQ (filter.processSample (0, x), reference.processSample (0, x)) << "sample " << i;
            }
        }
}

// The filter's tangent rounds to the library's float for every angle a cutoff gives (swept in
// steps far finer than a cent at four rates, right up to half the rate), densely around pi/4
// where it changes form and near pi/2 where it is steepest, and outside its range, where the
// library takes over (NaN included).
TEST (FilterStages, FilterTangentRoundsAsTheLibrarysDoes)
{
    // The tangent must round to the same float as `std::tan` in double precision followed by a
    // cast to float.
    const auto same = [] (double x) { return engine::tangentAsFloat (x) == static_cast<float> (std::tan (x)); };
    for (const double sampleRate : { 22050.0, 44100.0, 48000.0, 96000.0 })
        for (float cutoff = 20.0f; cutoff < 0.5f * static_cast<float> (sampleRate); cutoff *= 1.00002f)
        {
            const double angle = juce::MathConstants<double>::pi * cutoff / sampleRate;
            ASSERT_TRUE (same (angle)) << "rate " << sampleRate << ", cutoff " << cutoff;
        }

    // 400001 angles 1e-9 apart, around π/4 and around 1.57, where the form changes and where the
    // tangent is steepest.
    for (const double centre : { 0.78539816339744828, 1.57 })
        for (int step = -200000; step <= 200000; ++step)
            ASSERT_TRUE (same (centre + step * 1.0e-9)) << "angle " << centre + step * 1.0e-9;

    // Angles outside the sweep: zero, negative, tiny, exactly π/2 and well beyond.
    for (const double outside : { 0.0, -0.3, 1.0e-7, 1.5707963267948966, 2.0, 40.0 })
        EXPECT_TRUE (same (outside)) << "angle " << outside;
    // A NaN angle must give NaN.
    EXPECT_TRUE (std::isnan (engine::tangentAsFloat (std::nan (""))));
}

// Held lanes keep the chains' state for a whole render call and give it back at its end. Over
// calls of 100 samples, nine or twenty voices (four-lane groups with one voice in the last; in the
// wider forms two registers of eight or one and two of sixteen, partly empty) are filtered held
// and alone: one voice ends within a call (it is reset and must keep its reset state), one is left
// out for a stretch while still active (it takes the one-voice form from then on within that
// call). The lanes take the call's voice l in lane l, as the render loop gives them. Every sum
// and, after each call, every state must be the one-voice form's, in every combination of stages
// and for every instruction set the processor has.
TEST (FilterStages, HeldLanesMatchEachVoiceFilteredAloneAcrossCalls)
{
    // Calls of 100 samples, three calls per run.
    constexpr int maxCallVoices = 20, callLength = 100;
    // Voice 3 is reset at sample 40 of the second call; voice 6 is skipped for samples 30 to 44 of
    // every call.
    constexpr int endingVoice = 3, leftOutVoice = 6;
    const auto sets = testsupport::supportedInstructionSets();

    // Compares every piece of filter state, including both state-variable filters' two states, and
    // tags any failure with its location.
    const auto expectSameState = [] (const SynthVoice& held, const SynthVoice& alone, const char* where)
    {
        EXPECT_EQ (held.ladderState, alone.ladderState) << where;
        EXPECT_EQ (held.ladderSaturated, alone.ladderSaturated) << where;
        EXPECT_EQ (held.ladderCache, alone.ladderCache) << where;
        EXPECT_EQ (held.rippleState, alone.rippleState) << where;
        EXPECT_EQ (held.mainFilter.firstState(), alone.mainFilter.firstState()) << where;
        EXPECT_EQ (held.mainFilter.secondState(), alone.mainFilter.secondState()) << where;
        EXPECT_EQ (held.secondFilter.firstState(), alone.secondFilter.firstState()) << where;
        EXPECT_EQ (held.secondFilter.secondState(), alone.secondFilter.secondState()) << where;
    };

    std::uint32_t settingsNoise = 0x51ed27u;
    const auto unit = [&settingsNoise] { return 0.5f * (engine::nextBipolar (settingsNoise) + 1.0f); };
    for (const int voiceCount : { 9, maxCallVoices })
    {
        // `modes` is split into three base-4 digits; for example 27 gives stages 1, 2 and 3.
        for (int modes = 0; modes < 64; ++modes)
        {
            const auto call = randomChain (modes / 16, (modes / 4) % 4, modes % 4, unit);

            std::vector<std::unique_ptr<SynthVoice>> alone;
            std::vector<std::vector<std::unique_ptr<SynthVoice>>> held (sets.size());
            for (int v = 0; v < voiceCount; ++v)
            {
                alone.push_back (preparedVoice (48000.0));
                alone.back()->active = true;
                alone.back()->note = 40 + 5 * v;
                alone.back()->velocity = 0.2f + 0.04f * v;
                alone.back()->smoothedCutoff = 200.0f + 1000.0f * v;
                for (auto& voices : held)
                {
                    voices.push_back (preparedVoice (48000.0));
                    *voices.back() = *alone.back();
                }
            }

            for (size_t s = 0; s < sets.size(); ++s)
            {
                auto& voices = held[s];
                // Fresh copies of the reference voices for each set, because each run advances
                // them.
                auto aloneVoices = std::vector<std::unique_ptr<SynthVoice>> {};
                for (const auto& voice : alone)
                    aloneVoices.push_back (std::make_unique<SynthVoice> (*voice));

                // Held lanes built for this instruction set; they keep the call's voice states
                // from `beginCall` until `endCall`.
                engine::HeldFilterLanes lanes (sets[s]);
                std::array<int, maxCallVoices> laneOf {};
                std::uint32_t noise = 0x2468u;
                for (int i = 0; i < 3 * callLength; ++i)
                {
                    const int sampleInCall = i % callLength;
                    // At each call start the active voices get consecutive lanes in voice order.
                    // `laneOf` maps voice index to lane, with -1 for voices not in the call.
                    if (sampleInCall == 0)
                    {
                        std::array<SynthVoice*, maxCallVoices> callVoices {};
                        int count = 0;
                        laneOf.fill (-1);
                        for (int v = 0; v < voiceCount; ++v)
                            if (voices[(size_t) v]->active)
                            {
                                laneOf[(size_t) v] = count;
                                callVoices[(size_t) count++] = voices[(size_t) v].get();
                            }
                        lanes.beginCall (callVoices.data(), count);
                    }
                    // At sample 140, mid-call, the same voice is reset in both forms.
                    if (i == callLength + 40)
                    {
                        voices[endingVoice]->reset();
                        aloneVoices[endingVoice]->reset();
                    }

                    // Lane buffer sized for `maxFilterLanes` and aligned to 64 bytes; only the
                    // lanes of sounding voices are written.
                    alignas (64) std::array<float, engine::maxFilterLanes> laneSums {};
                    std::array<float, maxCallVoices> sums {}, expected {};
                    std::array<int, maxCallVoices> lane {};
                    std::uint32_t soundingLanes = 0;
                    int count = 0;
                    for (int v = 0; v < voiceCount; ++v)
                    {
                        // The left-out voice stays active and keeps its lane, but is neither
                        // controlled nor rendered in this window.
                        const bool leftOut = v == leftOutVoice && sampleInCall >= 30 && sampleInCall < 45;
                        if (! voices[(size_t) v]->active || leftOut)
                            continue;
                        if ((i & 1) == 0)
                        {
                            engine::FilterControlInputs in;
                            in.filterEnvelope = (i / 70) % 2 == 0 ? 1.0f : 0.2f;
                            engine::updateFilterControlStep (*aloneVoices[(size_t) v], call, in);
                            engine::updateFilterControlStep (*voices[(size_t) v], call, in);
                        }
                        const float x = excitation (i + 97 * v, noise);
                        const float lfo3 = std::sin (0.01f * i);
                        expected[(size_t) count] = engine::renderDriveAndFilters (*aloneVoices[(size_t) v], x, call, lfo3);
                        const int l = laneOf[(size_t) v];
                        laneSums[(size_t) l] = x;
                        // Bit l marks lane l as sounding for this sample; the lanes used here stay
                        // below 20, so a 32-bit mask holds them.
                        soundingLanes |= 1u << l;
                        lane[(size_t) count++] = l;
                    }
                    // Only the masked lanes are filtered, in place in `laneSums`.
                    lanes.renderLanes (soundingLanes, laneSums.data(), call, std::sin (0.01f * i));
                    // Outputs are gathered back into the order the voices were visited, so they
                    // line up with `expected`.
                    for (int j = 0; j < count; ++j)
                        sums[(size_t) j] = laneSums[(size_t) lane[(size_t) j]];
                    ASSERT_EQ (sums, expected) << "set " << (int) sets[s] << ", " << voiceCount << " voices, modes " << modes << ", sample " << i;

                    // After the last sample of a call, `endCall` gives the states back to the
                    // voices; then every voice, reset and left-out ones included, must match its
                    // reference.
                    if (sampleInCall == callLength - 1)
                    {
                        lanes.endCall();
                        for (int v = 0; v < voiceCount; ++v)
                            expectSameState (*voices[(size_t) v], *aloneVoices[(size_t) v], "call voice");
                        // Stops at the first combination and set that fails, naming it, rather
                        // than repeating failures across later calls.
                        ASSERT_FALSE (testing::Test::HasFailure()) << "set " << (int) sets[s] << ", " << voiceCount << " voices, modes " << modes << ", sample " << i;
                    }
                }
            }
        }
    }
}
} // namespace filterstagetests
} // namespace
