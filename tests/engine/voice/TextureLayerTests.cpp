/*
 * Tests the voice texture layers and the global LFOs and random walks by driving an Engine
 * directly, and once through the plugin's audio callback. The helpers build an engine at a given
 * rate and performance mode with its noise and random states set to fixed seeds. They start a
 * voice by writing its fields and envelopes by hand rather than through noteOn, then render in
 * fixed-size blocks. The tests check which layers each render tier enables, how many harmonic
 * partials are played, and phase and decay behaviour. They also check LFO rate limits, the
 * modulation switch, and that rendering is deterministic, finite, bounded and allocation-free at
 * several sample rates.
 */
#include "core/AllocationCounter.h"
#include "core/PluginProcessor.h"
#include "engine/Engine.h"
#include "support/PreparedEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace
{
namespace texturelayertests
{
// The texture layers and the global LFOs and random generators as the render runs them.
namespace
{
constexpr double sampleRate = 48000.0;

// Mode goes into performanceModeSetting and modulationOff is stored as 1 or 0. The fixed seeds let
// two engines built with the same arguments produce bit-identical output, which the determinism
// test relies on.
std::unique_ptr<Engine> engineAt (double rate, int mode, bool modulationOff)
{
    auto engine = std::make_unique<Engine>();
    testsupport::prepareEngineToPlay (*engine, rate, 512);
    engine->performanceModeSetting = mode;
    engine->modulationOff = modulationOff ? 1 : 0;
    // The clock-seeded generators start alike in every engine built here.
    engine->whiteNoiseState = Engine::whiteNoiseSeedConstant;
    engine->glintNoiseState = Engine::glintNoiseSeedConstant;
    engine->rndGeneratorStates = Engine::rndSeedConstants;
    return engine;
}

void soundByHand (SynthVoice& voice, int note, double rate)
{
    voice.active = true;
    voice.held = true;
    voice.note = note;
    voice.velocity = 1.0f;
    // Equal temperament from A4 = 440 Hz: note 60 gives 440 · 2^(-9/12) ≈ 261.63 Hz. The voice
    // starts at its target pitch, so there is no glide.
    voice.currentPitch = voice.targetPitch = 440.0 * std::pow (2.0, (note - 69) / 12.0);
    for (auto* envelope : { &voice.ampEnvelope, &voice.filterEnvelope, &voice.resonanceEnvelope })
    {
        envelope->setSampleRate (rate);
        envelope->setParameters ({ 0.002f, 0.05f, 0.8f, 0.2f });
        envelope->noteOn();
    }
}

// Renders into `out` in blocks, as the audio callback calls the render between events.
void renderInto (Engine& engine, juce::AudioBuffer<float>& out, int block = 256)
{
    out.clear();
    const int samples = out.getNumSamples();
    for (int start = 0; start < samples; start += block)
    {
        // The view refers to out's channel memory at offset start, so renderVoices writes straight
        // into out. The last block is shorter: 4800 samples in blocks of 256 give 18 full blocks
        // and one of 192.
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), out.getNumChannels(), start, std::min (block, samples - start));
        engine.renderVoices (view);
    }
}

juce::AudioBuffer<float> render (Engine& engine, int samples, int block = 256)
{
    juce::AudioBuffer<float> out (2, samples);
    renderInto (engine, out, block);
    return out;
}
} // namespace

TEST (TextureLayers, EnabledByTierAndMode)
{
    struct Case
    {
        int mode, voices;
        bool oscillators, layers;
    };
    // Oscillators covers sub, shimmer and the texture phase; layers covers the nine other
    // textures. In mode 1 the layers survive only with one voice, and the oscillators survive up
    // to 5 voices.
    const Case cases[] = {
        { 0, 1, true, true },   { 0, 16, true, true },   // full mode: everything, whatever the count
        { 1, 1, true, true },                             // optimal with one voice
        { 1, 2, true, false },  { 1, 5, true, false },   // only the sub and shimmer remain
        { 1, 6, false, false },                           // the reduced tier
        { 2, 1, false, false }, { 3, 1, false, false },
    };

    // Modulation is switched off here, and the engine's default settings and scene are used for
    // every case.
    auto engine = engineAt (sampleRate, 0, true);
    const MacroScene scene = engine->computeMacroScene();
    for (const auto& c : cases)
    {
        const auto tier = chooseRenderTier (c.mode, c.voices);
        const auto t = engine::makeTextureCallValues (engine->settings, scene, tier, 0.2f, 0.2f, sampleRate);
        const auto where = ::testing::Message() << "mode " << c.mode << ", " << c.voices << " voices";
        EXPECT_EQ (t.sub, c.oscillators) << where;
        EXPECT_EQ (t.shimmer, c.oscillators) << where;
        for (bool layer : { t.wobble, t.aura, t.glow, t.air, t.table, t.harmonic, t.grain, t.noise, t.breath })
            EXPECT_EQ (layer, c.layers) << where;
        EXPECT_EQ (t.texturePhase, c.oscillators) << where;
    }

    // A layer whose scene level is silent stays off in full mode too; the table texture has none.
    PresetRecord quiet;
    quiet.airTextureAmount = 0.0f;
    MacroScene still;
    // A default MacroScene paired with the record's air amount of zero gives the air layer a
    // silent level.
    const auto t = engine::makeTextureCallValues (quiet, still, chooseRenderTier (0, 1), 0.0f, 0.0f, sampleRate);
    EXPECT_FALSE (t.air);
    EXPECT_EQ (t.airWalk, t.wobble); // the air walk follows the air texture and the wobble
    EXPECT_TRUE (t.table);
}

TEST (TextureLayers, HarmonicPartialCount)
{
    struct Case
    {
        double frequency, rate;
        int expected;
    };
    // The expectations fit floor(0.48 · rate / max(frequency, 30)) held between 2 and 10. For
    // example, 4000 Hz at 48000 gives 12 · 0.48 = 5.76, so 5; 10 Hz at 400 uses 30 Hz, giving 6.4,
    // so 6.
    const Case cases[] = {
        { 100.0, 48000.0, 10 },   // many fit: at most 10
        { 4000.0, 48000.0, 5 },   // 5.76
        { 12000.0, 48000.0, 2 },  // 1.92: one fits, two are played
        { 30000.0, 48000.0, 2 },  // none fits
        { 10.0, 400.0, 6 },       // low frequencies count as 30 Hz
    };
    for (const auto& c : cases)
        EXPECT_EQ (engine::harmonicPartialCount (c.frequency, c.rate), c.expected) << c.frequency << " Hz at " << c.rate;
}

TEST (TextureLayers, SubharmonicAuraRunsAtAboutHalfThePitch)
{
    auto engine = engineAt (sampleRate, 0, true);
    auto& s = engine->settings;
    s.auraCharacter = 1;
    s.auraAmount = 1.0f;
    const auto t = engine::makeTextureCallValues (s, engine->computeMacroScene(), chooseRenderTier (0, 1), 0.2f, 0.2f, sampleRate);

    SynthVoice voice;
    voice.currentPitch = 220.0;
    voice.auraPhaseA = 1.0;
    engine::auraLayer (voice, t, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f);
    // The phase advance of one call, divided by the voice pitch's per-sample step. At 220 Hz that
    // step is 2π · 220 / 48000 ≈ 0.0288 rad, so the aura must advance between about 0.0144 and
    // 0.0167 rad.
    const double ratio = (voice.auraPhaseA - 1.0) / (220.0 * engine::twoPi / sampleRate);
    EXPECT_GE (ratio, 0.5);
    EXPECT_LE (ratio, 0.58);
}

TEST (TextureLayers, ReducedTierDecaysTheTextureAndMovesNoTextureState)
{
    // Mode 2 selects the reduced tier regardless of voice count, as the table in
    // EnabledByTierAndMode shows.
    auto engine = engineAt (sampleRate, 2, true);
    auto& voice = engine->voices[0];
    soundByHand (voice, 60, sampleRate);
    voice.textureSmoothed = 0.5f;
    voice.texturePhase = 1.0;
    voice.airWalk = 0.25f;
    const SynthVoice before = voice;

    // One block of exactly 10 samples, so the decay below runs once per sample.
    render (*engine, 10, 10);

    // Exact equality holds only if the render multiplies by 0.96f once per sample in float, in
    // this order: 0.5 · 0.96^10 ≈ 0.3324.
    float expected = 0.5f;
    for (int i = 0; i < 10; ++i)
        expected *= 0.96f;
    EXPECT_EQ (voice.textureSmoothed, expected);
    EXPECT_EQ (voice.texturePhase, before.texturePhase);
    EXPECT_EQ (voice.subPhase, before.subPhase);
    EXPECT_EQ (voice.shimmerPhase, before.shimmerPhase);
    EXPECT_EQ (voice.glowPhase, before.glowPhase);
    EXPECT_EQ (voice.auraPhaseB, before.auraPhaseB);
    EXPECT_EQ (voice.harmonicPhase, before.harmonicPhase);
    EXPECT_EQ (voice.noiseTexturePhase, before.noiseTexturePhase);
    EXPECT_EQ (voice.grainClock, before.grainClock);
    EXPECT_EQ (voice.airWalk, before.airWalk);
    EXPECT_EQ (voice.textureNoiseState, before.textureNoiseState);
}

TEST (TextureLayers, FullModeTexturesMoveTheirPhasesAndSound)
{
    auto engine = engineAt (sampleRate, 0, true);
    auto& voice = engine->voices[0];
    soundByHand (voice, 57, sampleRate);
    const double texturePhase = voice.texturePhase;
    const double harmonicPhase = voice.harmonicPhase;

    // 4800 samples is a tenth of a second at 48 kHz, enough for the wobble and harmonic phases to
    // move.
    render (*engine, 4800);
    EXPECT_NE (voice.texturePhase, texturePhase); // the amplitude wobble moves within a note
    EXPECT_NE (voice.harmonicPhase, harmonicPhase);
    EXPECT_NE (voice.textureSmoothed, 0.0f);
    EXPECT_LT (std::abs (voice.textureSmoothed), 1.0f);
}

TEST (GlobalModulation, LfoRatesAreLimited)
{
    struct Case
    {
        float setting, effective;
    };
    // The expectations show the rate held between 0.001 and 20 Hz: 25 becomes 20, 0 becomes 0.001,
    // and 3 passes through.
    const Case cases[] = { { 25.0f, 20.0f }, { 0.0f, 0.001f }, { 3.0f, 3.0f } };
    constexpr int samples = 1000;
    for (const auto& c : cases)
    {
        // Mode 3 with modulation on, which shows the LFOs still run in the reduced tier.
        auto engine = engineAt (sampleRate, 3, false);
        engine->settings.lfo1Rate = c.setting;
        soundByHand (engine->voices[0], 60, sampleRate);
        render (*engine, samples, samples);

        // Replays the accumulator sample by sample with a single wrap by 2π. At 20 Hz, 1000
        // samples cover 0.4167 of a cycle, so none of these cases reach the wrap.
        double expected = 0.0;
        for (int i = 0; i < samples; ++i)
            if ((expected += c.effective * engine::twoPi / sampleRate) >= engine::twoPi)
                expected -= engine::twoPi;
        EXPECT_NEAR (engine->lfoPhaseAccumulators[0], expected, 1e-9) << c.setting << " Hz";
    }
}

TEST (GlobalModulation, TheSwitchFreezesTheLfosButNotTheRandomWalks)
{
    for (bool off : { true, false })
    {
        auto engine = engineAt (sampleRate, 0, off);
        engine->settings.lfo2Rate = 5.0f;
        engine->settings.lfo2Smooth = 0.0f;
        soundByHand (engine->voices[0], 60, sampleRate);
        render (*engine, 2000);

        const auto where = off ? "switch set" : "switch clear";
        // With the switch set, LFO 2's phase and smoothed value must stay exactly zero; with it
        // clear, both must have moved.
        EXPECT_EQ (engine->lfoPhaseAccumulators[1] == 0.0, off) << where;
        EXPECT_EQ (engine->lfoSmoothed[1] == 0.0f, off) << where;
        // The first random walk must move whether or not the switch is set.
        EXPECT_NE (engine->rndValues[0], 0.0f) << where;
        for (size_t n = 0; n < 3; ++n)
        {
            EXPECT_LE (std::abs (engine->lfoSmoothed[n]), 1.0f);
            EXPECT_LE (std::abs (engine->rndValues[n]), 1.0f);
        }
    }

    // Through the audio callback: with "Modulation Bypass" on, the switch is set and the published
    // phases stay put from block to block while the walks go on; with it off, the phases move.
    for (bool bypassed : { true, false })
    {
        auto processor = std::make_unique<QuoraneHalmoAudioProcessor>();
        processor->prepareToPlay (sampleRate, 512);
        // The parameter is set before any block, so both processed blocks see the same bypass
        // state.
        processor->parameters.getParameter ("modulationBypass")->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // A note at sample 0 of the first block makes the engine render a sounding voice.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
        processor->processBlock (buffer, midi);
        midi.clear();
        // The phase published after the first block; the second block runs with no MIDI events.
        const float phase = processor->engine.lfoDisplayPhases[0].load();
        const auto walks = processor->engine.rndValues;
        processor->processBlock (buffer, midi);
        EXPECT_EQ (processor->engine.lfoDisplayPhases[0].load() == phase, bypassed);
        EXPECT_NE (processor->engine.rndValues, walks);
    }
}

// With every generator and texture running, two engines alike render alike, and at every rate the
// output stays finite and bounded, with nothing allocated.
TEST (GlobalModulation, EveryGeneratorRunningIsDeterministicBoundedAndAllocatesNothing)
{
    for (double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
    {
        std::unique_ptr<Engine> engines[2];
        for (auto& engine : engines)
        {
            engine = engineAt (rate, 0, false);
            auto& s = engine->settings;
            // The comma operator sets several fields in one statement.
            s.lfo1Shape = 2, s.lfo2Shape = 3, s.lfo3Shape = 1;
            s.lfo1Rate = 7.0f, s.lfo2Rate = 2.0f, s.lfo3Rate = 11.0f;
            s.lfo1Depth = s.lfo2Depth = s.lfo3Depth = 1.0f;
            s.lfo1Bend = 0.9f, s.lfo2Bias = 0.2f;
            s.rnd1Depth = s.rnd2Depth = s.rnd3Depth = 1.0f;
            s.rnd1Rate = s.rnd2Rate = s.rnd3Rate = 1.0f;
            s.auraAmount = s.harmonicGlowAmount = s.airTextureAmount = 1.0f;
            s.auraCharacter = 3;
            s.breathe = true;
            // Sixteen notes from 36 to 96 in steps of 4, so every voice the test holds is
            // sounding.
            for (int key = 0; key < 16; ++key)
                engine->noteOn (36 + 4 * key, 0.9f);
        }

        // A quarter second of audio; 22050 / 4 truncates to 5512 samples.
        const int samples = static_cast<int> (rate / 4);
        juce::AudioBuffer<float> outputs[2] = { { 2, samples }, { 2, samples } };
        for (int e = 0; e < 2; ++e)
        {
            // The count covers only the render, so allocations made while building the engines are
            // excluded.
            ScopedAllocationCount allocations;
            renderInto (*engines[e], outputs[e]);
            EXPECT_EQ (allocations.count(), 0) << rate;
        }

        float peak = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < samples; ++i)
            {
                const float a = outputs[0].getSample (ch, i);
                ASSERT_TRUE (std::isfinite (a)) << rate;
                // Bitwise comparison, so even +0 against -0 counts as a difference; isfinite has
                // already rejected NaN and infinity.
                ASSERT_EQ (std::memcmp (&a, outputs[1].getReadPointer (ch, i), sizeof (float)), 0) << rate << " Hz, sample " << i;
                peak = std::max (peak, std::abs (a));
            }
        // The sixteen summed voices must stay under 2.5 in magnitude but be louder than 0.01, so
        // silence fails.
        EXPECT_LE (peak, 2.5f) << rate;
        EXPECT_GT (peak, 0.01f) << rate;
    }
}
} // namespace texturelayertests
} // namespace
