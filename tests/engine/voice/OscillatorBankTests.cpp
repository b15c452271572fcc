/*
 * Tests for the engine's unison oscillator banks, each copy of which holds a phase and a
 * per-sample step in SynthVoice. The tests check rendered sums against per-copy waveform
 * evaluation, the copy-count fallback, pulse-width easing, the silent advance path, what a full
 * mix does to the other bank, and how the plain and control-step updates set each copy's step.
 * Every test builds a fresh engine with makeEngine and writes settings and unisonCap directly.
 * Most then seed a voice's phases and steps, call the engine, and compare the returned sample with
 * the state the voice is left in.
 */
#include "engine/Engine.h"
#include "engine/lanes/EngineMath.h"
#include "engine/voice/UnisonIncrements.h"
#include "engine/voice/Waveforms.h"
#include "support/PreparedEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
namespace oscillatorbanktests
{
namespace
{
// Used both to prepare the engine and as the rate in powerAt and in the tests' dt, so the expected
// pitches only hold if the two agree.
constexpr double sampleRate = 48000.0;

// A engine at 48 kHz whose settings the test then sets directly.
std::unique_ptr<Engine> makeEngine()
{
    auto engine = std::make_unique<Engine>();
    testsupport::prepareEngineToPlay (*engine, sampleRate, 512);
    // Resetting to a default record after preparing means each test starts from the same settings.
    // The fine tunes are then forced to zero so pitch expectations hold whatever the record's
    // defaults are.
    engine->settings = PresetRecord {};
    engine->settings.osc1Fine = 0.0f;
    engine->settings.osc2Fine = 0.0f;
    return engine;
}

// Power of `signal` at `frequency`, Hann-windowed.
double powerAt (const std::vector<float>& signal, double frequency)
{
    // Goertzel filter at an arbitrary frequency, not tied to a bin. For 440 Hz, w is about 0.0576
    // radians per sample.
    const double w = engine::twoPi * frequency / sampleRate;
    const double coefficient = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    const auto n = signal.size();
    for (size_t i = 0; i < n; ++i)
    {
        // A Hann window that is zero at both ends, which cuts leakage from the strong neighbouring
        // partials. It needs at least two samples, since it divides by n - 1.
        const double window = 0.5 - 0.5 * std::cos (engine::twoPi * static_cast<double> (i) / static_cast<double> (n - 1));
        const double s = signal[i] * window + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // Squared magnitude from the final two filter states, comparable only between calls on the
    // same signal length.
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    // Copying the bytes reads the float's bit pattern without aliasing. An equality check on those
    // bits then also tells apart values that float == treats as equal, such as signed zeros.
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

std::vector<float> renderBank (Engine& engine, SynthVoice& voice, int bank, int samples)
{
    // Each call advances the voice's phases, so the samples form one continuous stretch of the
    // bank's output with fixed a, b, c of 0.5.
    std::vector<float> out ((size_t) samples);
    for (auto& sample : out)
        sample = engine.renderUnisonBank (voice, bank, 0.5f, 0.5f, 0.5f, 0.0f);
    return out;
}
} // namespace

TEST (UnisonBank, EachWaveSettingPlaysItsShapeAndTheSumIsScaledByTheRootOfTheCount)
{
    auto engine = makeEngine();
    // "Square" (1) plays shape 3 and "Saw" (3) shape 1.
    const int shapeOfSetting[] { 0, 3, 2, 1 };
    const float a = 0.3f, b = 0.6f, c = 0.8f;
    const double phase = 1.234, step = 0.01;

    for (int setting = 0; setting < 4; ++setting)
    {
        engine->settings.waveType = setting;
        // The value a single copy gives at the shared phase, before any step.
        const float single = engine::waveShape (shapeOfSetting[setting], phase, a, b, c);

        for (const int copies : { 1, 16 })
        {
            engine->unisonCap = copies;
            SynthVoice voice;
            // All copies share one phase and step, so the sum is copies times single, and dividing
            // by the root gives root-of-count times single. With 16 copies that is 16 * single / 4
            // = 4 * single.
            voice.unisonPhases[0].fill (phase);
            voice.unisonIncrements[0].fill (step);
            EXPECT_NEAR (engine->renderUnisonBank (voice, 0, a, b, c, 0.0f), single * std::sqrt (static_cast<float> (copies)), 1.0e-5f)
                << "wave " << setting << ", " << copies << " copies";
            // The last active copy moves by one step: 1.234 + 0.01 = 1.244, still below 2 pi, so
            // no wrap touches it.
            EXPECT_DOUBLE_EQ (voice.unisonPhases[0][(size_t) copies - 1], phase + step);
            if (copies < 16)
                EXPECT_DOUBLE_EQ (voice.unisonPhases[0][(size_t) copies], phase) << "copies past the count stand still";
        }
    }
}

// The bank evaluates its copies' waveforms four side by side; every value, the sum and the
// phases must be what the copies give one by one through the plain waveform functions, bit for
// bit, at every count, for every wave, for phases near and far (the far ones take the plain path).
TEST (UnisonBank, CopiesSideBySideGiveThePlainPerCopySumBitForBit)
{
    auto engine = makeEngine();
    engine->settings.pulseWidth = 0.3f;
    juce::Random random (7);
    const int shapeOfSetting[] { 0, 3, 2, 1 };

    for (int trial = 0; trial < 400; ++trial)
    {
        // Wave 4 takes the pulse path and 0 to 3 go through shapeOfSetting. All 80 pairs of wave
        // and count are covered every 80 trials, five times in all.
        const int wave = trial % 5, copies = 1 + (trial / 5) % 16;
        engine->settings.osc2WaveType = wave;
        engine->unisonCap = copies;
        const float a = random.nextFloat(), b = random.nextFloat(), c = random.nextFloat();

        auto voice = std::make_unique<SynthVoice>();
        // Now and then a width far out of its range, which the copies still have to follow.
        voice->pulseWidth = trial % 11 == 4 ? 3.0e4f : random.nextFloat();
        for (int j = 0; j < 16; ++j)
        {
            // Mostly within a turn, some negative, some several turns out, some far beyond.
            const double spread = trial % 7 == 0 ? 4.0e4 : (trial % 3 == 0 ? 40.0 : engine::twoPi);
            // The phases land between -0.5 and 1.5 times the spread, so some are negative and, for
            // the wider spreads, many turns out.
            voice->unisonPhases[1][(size_t) j] = (random.nextDouble() * 2.0 - 0.5) * spread;
            voice->unisonIncrements[1][(size_t) j] = random.nextDouble() * 0.3;
        }
        // A twin voice, run through the plain per-copy reference below, so both start from
        // identical state.
        auto plain = std::make_unique<SynthVoice> (*voice);

        float sum = 0.0f;
        for (int j = 0; j < copies; ++j)
        {
            auto& phase = plain->unisonPhases[1][(size_t) j];
            float value;
            if (wave == 4)
            {
                // The reference eases the width once per copy, before that copy's value, toward
                // the 0.3 setting, matching the order the bank must follow.
                plain->pulseWidth += (0.3f - plain->pulseWidth) * 0.0025f;
                value = engine::pulseCore (phase, plain->pulseWidth) * (0.12f * c + 0.12f * a + 0.62f);
            }
            else
            {
                value = engine::waveShape (shapeOfSetting[wave], phase, a, b, c);
            }
            phase += plain->unisonIncrements[1][(size_t) j];
            // Wrapping after each step matches the state the bank leaves; the phases of all 16
            // copies are compared below, inactive ones included.
            engine::wrapPhase (phase);
            sum += value;
        }
        // The same float operations in the same order as the bank must use, since the check below
        // is bit for bit.
        const float expected = sum / std::sqrt (static_cast<float> (copies));

        const float value = engine->renderUnisonBank (*voice, 1, a, b, c, 0.0f);
        ASSERT_EQ (bitsOf (value), bitsOf (expected))
            << "trial " << trial << ", wave " << wave << ", " << copies << " copies: " << value << " against " << expected;
        ASSERT_EQ (voice->unisonPhases, plain->unisonPhases) << "trial " << trial;
        ASSERT_EQ (voice->pulseWidth, plain->pulseWidth) << "trial " << trial;
    }
}

TEST (UnisonBank, TheCountFallsBackToTheSettingWhenNoCapIsWritten)
{
    auto engine = makeEngine();
    // A cap of 0 means no cap: the count comes from the setting.
    engine->settings.unisonVoices = 3;
    engine->unisonCap = 0;
    EXPECT_EQ (engine->unisonCopyCount(), 3);
    engine->settings.unisonVoices = 40;
    // A setting above 16 is limited to the 16 copies the voice holds.
    EXPECT_EQ (engine->unisonCopyCount(), 16);
    engine->unisonCap = 2;
    // A non-zero cap wins over the setting of 40.
    EXPECT_EQ (engine->unisonCopyCount(), 2);
}

TEST (UnisonBank, PulseWidthEasesOncePerCopyTowardsItsLimitedSetting)
{
    auto engine = makeEngine();
    engine->settings.osc2WaveType = 4;
    engine->settings.pulseWidth = 2.0f; // limited to 0.95
    engine->unisonCap = 4;

    SynthVoice voice;
    voice.pulseWidth = 0.5f;
    const float a = 0.2f, c = 0.7f;
    const double phase = 0.8;
    voice.unisonPhases[1].fill (phase);
    const float value = engine->renderUnisonBank (voice, 1, a, 0.0f, c, 0.0f);

    // Four copies each ease the width once. The first step is 0.5 + (0.95 - 0.5) * 0.0025 =
    // 0.501125.
    float expectedWidth = 0.5f;
    float expectedSum = 0.0f;
    for (int j = 0; j < 4; ++j)
    {
        expectedWidth += (0.95f - expectedWidth) * 0.0025f;
        expectedSum += engine::pulseCore (phase, expectedWidth) * (0.12f * c + 0.12f * a + 0.62f);
    }
    EXPECT_FLOAT_EQ (voice.pulseWidth, expectedWidth);
    // Divided by 2, the root of the four copies.
    EXPECT_NEAR (value, expectedSum / 2.0f, 1.0e-6f);
}

TEST (UnisonBank, AdvancingWithoutWaveformsLeavesExactlyTheStateThatRenderingLeaves)
{
    auto engine = makeEngine();
    engine->unisonCap = 16;
    engine->settings.pulseWidth = 0.2f;
    MacroScene scene;

    for (const float mix : { 0.0f, 0.5f, 1.0f })
    {
        for (const int wave : { 0, 4 })
        {
            scene.oscillatorMix = mix;
            engine->settings.waveType = wave;
            // Wave 0 on one bank puts wave 4 on the other, so each bank is tried on both the pulse
            // and the shape path at each mix.
            engine->settings.osc2WaveType = 4 - wave;

            auto rendered = std::make_unique<SynthVoice>();
            for (int j = 0; j < 16; ++j)
                for (int bank = 0; bank < 2; ++bank)
                {
                    rendered->unisonPhases[(size_t) bank][(size_t) j] = 0.37 * j + bank;
                    rendered->unisonIncrements[(size_t) bank][(size_t) j] = 0.05 + 0.013 * j + 0.2 * bank;
                }
            auto advanced = std::make_unique<SynthVoice> (*rendered);

            for (int i = 0; i < 500; ++i)
            {
                // Only the rendering call produces sound. The advancing call must return 0 yet
                // leave identical phases and pulse width after all 500 samples.
                engine->renderOscillatorSource (*rendered, scene, true);
                EXPECT_EQ (engine->renderOscillatorSource (*advanced, scene, false), 0.0f);
            }
            EXPECT_EQ (rendered->unisonPhases, advanced->unisonPhases) << "mix " << mix << ", wave " << wave;
            EXPECT_EQ (rendered->pulseWidth, advanced->pulseWidth) << "mix " << mix << ", wave " << wave;
        }
    }
}

TEST (UnisonBank, AFullMixSilencesAndHaltsTheOtherBank)
{
    auto engine = makeEngine();
    engine->unisonCap = 1;
    MacroScene scene;
    scene.oscillatorMix = 1.0f;
    SynthVoice voice;
    // Both banks get a step of 0.1, so a bank whose phase stays put shows it was not advanced.
    voice.unisonIncrements[0][0] = voice.unisonIncrements[1][0] = 0.1;
    voice.unisonPhases[1][0] = 1.0;

    // Only the second bank is heard, scaled by 0.85, evaluated at phase 1.0 before its step.
    const float expected = 0.85f * engine::waveShape (2, 1.0, scene.brightnessBlend, scene.woodiness, scene.aetherClamped);
    EXPECT_NEAR (engine->renderOscillatorSource (voice, scene, true), expected, 1.0e-6f);
    EXPECT_EQ (voice.unisonPhases[0][0], 0.0);
    // The second bank still advances, 1.0 + 0.1 = 1.1.
    EXPECT_DOUBLE_EQ (voice.unisonPhases[1][0], 1.1);
}

TEST (UnisonBank, PlainIncrementsPlayThePitchAndSpreadTheCopiesInTheSpectrum)
{
    auto engine = makeEngine();
    engine->settings.waveType = 0;
    engine->settings.osc2WaveType = 0;
    engine->settings.osc2Coarse = 12;
    // With two copies, the spread puts them at 440 * 2^(-0.5/12), about 427.5 Hz, and 440 *
    // 2^(0.5/12), about 452.9 Hz, leaving nothing at 440.
    engine->settings.unisonSpread = 50.0f; // half a semitone either side
    engine->unisonCap = 2;

    SynthVoice voice;
    voice.currentPitch = 440.0;
    engine->updateUnisonIncrements (voice);

    // Half a second at 48 kHz resolves the two copies about 25 Hz apart.
    const auto first = renderBank (*engine, voice, 0, 24000);
    const double low = 440.0 * std::pow (2.0, -0.5 / 12.0), high = 440.0 * std::pow (2.0, 0.5 / 12.0);
    EXPECT_GT (powerAt (first, low), 100.0 * powerAt (first, 440.0));
    EXPECT_GT (powerAt (first, high), 100.0 * powerAt (first, 440.0));
    // Both copies are equally loud, so their powers match within 5 percent.
    EXPECT_NEAR (powerAt (first, low) / powerAt (first, high), 1.0, 0.05);

    // The coarse setting of 12 moves the second bank up an octave, putting its peaks at twice the
    // first bank's.
    const auto second = renderBank (*engine, voice, 1, 24000);
    EXPECT_GT (powerAt (second, 2.0 * low), 100.0 * powerAt (second, low));
    EXPECT_GT (powerAt (second, 2.0 * high), 100.0 * powerAt (second, 880.0));

    EXPECT_EQ (voice.unisonIncrements[0][2], 0.0) << "copies past the count get no step";
}

TEST (UnisonBank, ControlStepAddsVibratoAndToneShiftAndDropsTheFirstFineTuneFromTheSecondBank)
{
    auto engine = makeEngine();
    engine->settings.osc1Fine = 50.0f;
    engine->unisonCap = 1;
    MacroScene scene;
    scene.shapedTone = 0.5f;
    SynthVoice voice;
    voice.currentPitch = 440.0;
    const double dt = 1.0 / sampleRate;
    // The step for 440 Hz at 48 kHz, 440 * 2 pi / 48000, about 0.0576 radians per sample.
    const double basePitchStep = 440.0 * engine::twoPi * dt;

    engine->updateUnisonIncrements (voice);
    // 50 cents of fine tune multiplies the first bank's step by 2^(0.5/12).
    EXPECT_NEAR (voice.unisonIncrements[0][0], basePitchStep * std::pow (2.0, 0.5 / 12.0), 1.0e-8);
    EXPECT_NEAR (voice.unisonIncrements[1][0], voice.unisonIncrements[0][0], 1.0e-8) << "the plain update keeps osc1Fine in bank 2";

    engine->updateControlStepIncrements (voice, scene, 0.0f, 0.0f, 0.0f, dt);
    EXPECT_NEAR (voice.unisonIncrements[0][0], basePitchStep * std::pow (2.0, 0.5 / 12.0), 1.0e-8);
    EXPECT_NEAR (voice.unisonIncrements[1][0], basePitchStep, 1.0e-8) << "the control step cancels osc1Fine in bank 2";

    // A huge motion signal bends by at most 0.24 semitones; the tone shift moves bank 2 alone.
    scene.shapedTone = 1.0f;
    // The expectations put no tone shift at shapedTone 0.5 and two semitones on the second bank at
    // 1.0. The motion of 100 adds its 0.24-semitone limit to both banks, so the first bank ends at
    // 0.5 + 0.24 = 0.74 semitones.
    engine->updateControlStepIncrements (voice, scene, 0.0f, 0.0f, 100.0f, dt);
    EXPECT_NEAR (voice.unisonIncrements[0][0], basePitchStep * std::pow (2.0, 0.74 / 12.0), 1.0e-7);
    EXPECT_NEAR (voice.unisonIncrements[1][0], basePitchStep * std::pow (2.0, (0.24 + 2.0) / 12.0), 1.0e-7);
}

// The control step's spread enters the exponent as cents / 1200 beside the semitones: a narrower
// spread than the plain update's, as the two updates are meant to differ.
TEST (UnisonBank, ControlStepSpreadIsLimitedTo42CentsOver1200)
{
    auto engine = makeEngine();
    engine->unisonCap = 3;
    MacroScene scene;
    scene.shapedTone = 0.5f;
    // 400 cents asked for but limited to 42. With three copies, the outer two sit at -42/1200 and
    // +42/1200 semitones, and the middle copy keeps the centre step.
    scene.unisonSpreadCents = 400.0f;
    SynthVoice voice;
    voice.currentPitch = 1000.0;
    // A marker on the first copy past the cap shows that the update leaves it untouched.
    voice.unisonIncrements[0][3] = 9.0;
    const double dt = 1.0 / sampleRate;

    engine->updateControlStepIncrements (voice, scene, 0.0f, 0.0f, 0.0f, dt);
    const double centre = 1000.0 * engine::twoPi * dt;
    EXPECT_NEAR (voice.unisonIncrements[0][0], centre * std::pow (2.0, -42.0 / 1200.0 / 12.0), 1.0e-8);
    EXPECT_NEAR (voice.unisonIncrements[0][1], centre, 1.0e-8);
    EXPECT_NEAR (voice.unisonIncrements[0][2], centre * std::pow (2.0, 42.0 / 1200.0 / 12.0), 1.0e-8);
    EXPECT_EQ (voice.unisonIncrements[0][3], 9.0) << "copies past the cap keep their steps";
}

// Within a render call the control step keeps each voice's copy ratios and skips a step that would
// write the same steps again; every step must still leave what the plain computation leaves.
TEST (UnisonBank, ControlStepsReusingTheirRatiosWriteWhatFreshStepsWrite)
{
    auto engine = makeEngine();
    engine->settings.osc1Fine = 12.0f;
    engine->settings.osc2Coarse = 7;
    engine->unisonCap = 5;
    MacroScene scene;
    scene.shapedTone = 0.3f;
    scene.shapedMotion = 0.6f;
    scene.unisonSpreadCents = 17.0f;
    const double dt = 1.0 / sampleRate;
    // Values built once per render call from the settings, scene and cap, then shared by every
    // control step below.
    const auto call = engine::makeUnisonControlCallValues (engine->settings, scene, 0.4f, engine->unisonCap);

    SynthVoice cached, fresh;
    cached.detuneCents = fresh.detuneCents = 3.5f;
    // The cache lives across all steps, as it would across one render call, so skipped writes and
    // reused ratios are exercised.
    engine::UnisonRatioCache cache;
    for (int step = 0; step < 400; ++step)
    {
        // Stretches of still modulation and pitch, then moves of each, and a glide's plain update
        // between steps now and then.
        const float lfo3 = step < 100 ? 0.0f : std::sin (0.07f * static_cast<float> (step / 3));
        const float motion = step >= 200 && step < 300 ? 0.3f : 0.0f;
        // Pitch holds at 220 Hz for 150 steps, then rises 1 Hz every ten steps.
        const double pitch = step < 150 ? 220.0 : 220.0 + (step / 10);
        cached.currentPitch = fresh.currentPitch = pitch;
        if (step % 37 == 0)
        {
            engine->updateUnisonIncrements (cached);
            engine->updateUnisonIncrements (fresh);
            // The plain update rewrote the steps behind the cache, so it is marked stale and the
            // next control step cannot skip its write.
            cache.stepsCurrent = false;
        }

        const auto before = cached.unisonIncrements;
        const bool written = engine::applyControlStepIncrements (cached, call, cache, lfo3, motion, dt);
        engine->updateControlStepIncrements (fresh, scene, 0.4f, lfo3, motion, dt);
        // The cached path must match a fresh control step exactly at every step, whether it wrote
        // or skipped.
        ASSERT_EQ (cached.unisonIncrements, fresh.unisonIncrements) << "step " << step;
        // Held banks copy the steps only when told they were written.
        if (! written)
            ASSERT_EQ (before, cached.unisonIncrements) << "step " << step << " moved the steps without saying so";
    }
}

// Silent banks advance two copies at a time; an odd count and steps of 2 pi or more (partials above
// the sample rate) must still leave the phases that rendering the banks leaves.
TEST (UnisonBank, AdvancingOddCountsAndHugeStepsMatchesRendering)
{
    auto engine = makeEngine();
    MacroScene scene;
    scene.oscillatorMix = 0.5f;
    for (const int count : { 1, 5, 16 })
    {
        engine->unisonCap = count;
        auto rendered = std::make_unique<SynthVoice>();
        for (int j = 0; j < 16; ++j)
            for (int bank = 0; bank < 2; ++bank)
            {
                rendered->unisonPhases[(size_t) bank][(size_t) j] = 0.41 * j + bank;
                // Copies 3, 7, 11 and 15 get steps of 7.5 or 16.5 radians, above 2 pi, so a single
                // step can wrap a phase more than once.
                rendered->unisonIncrements[(size_t) bank][(size_t) j] = j % 4 == 3 ? 7.5 + 9.0 * bank : 0.03 + 0.29 * j;
            }
        auto advanced = std::make_unique<SynthVoice> (*rendered);

        for (int i = 0; i < 300; ++i)
        {
            engine->renderOscillatorSource (*rendered, scene, true);
            // Counts of 1 and 5 leave one copy without a partner in the two-at-a-time advance.
            engine->renderOscillatorSource (*advanced, scene, false);
        }
        EXPECT_EQ (rendered->unisonPhases, advanced->unisonPhases) << "count " << count;
    }
}
} // namespace oscillatorbanktests
} // namespace
