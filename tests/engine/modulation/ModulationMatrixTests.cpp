#include "core/PluginProcessor.h"
#include "engine/Engine.h"
#include "engine/modulation/ModulationRoutes.h"
#include "support/PreparedEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
namespace modulationmatrixtests
{
// The modulation matrix at its rates, and the editor's preview of it.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int lfo1 = 1, velocitySource = 12, keyTrackSource = 13, noteNumberSource = 14, macroTone = 19;
constexpr int mainTone = 1, attackTarget = 54, lfo1Rate = 67, reverbMix = 118, glowMix = 126;

std::unique_ptr<Engine> modulatedEngine (int mode = 0)
{
    auto engine = std::make_unique<Engine>();
    testsupport::prepareEngineToPlay (*engine, sampleRate, 512);
    engine->performanceModeSetting = mode;
    engine->modulationOff = 0;
    engine->whiteNoiseState = Engine::whiteNoiseSeedConstant;
    engine->glintNoiseState = Engine::glintNoiseSeedConstant;
    engine->rndGeneratorStates = Engine::rndSeedConstants;
    return engine;
}

void clearRoutes (PresetRecord& s)
{
    s.routeSources.fill (0);
    s.routeTargets.fill (0);
    s.routeAmounts.fill (0.0f);
}

void setRoute (PresetRecord& s, int route, int source, int target, float amount)
{
    s.routeSources[(size_t) route] = source;
    s.routeTargets[(size_t) route] = target;
    s.routeAmounts[(size_t) route] = amount;
}

juce::AudioBuffer<float> render (Engine& engine, int samples)
{
    juce::AudioBuffer<float> out (2, samples);
    out.clear();
    for (int start = 0; start < samples; start += 256)
    {
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, start, std::min (256, samples - start));
        engine.renderVoices (view);
    }
    return out;
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}
} // namespace

TEST (ModulationMatrix, RouteSelection)
{
    struct Case
    {
        int source, target;
        float amount;
        bool acts;
        MatrixRoute taken;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { 1, 10, 0.0001f, false, {} },            // at the threshold: inert
        { 1, 10, -0.0001f, false, {} },
        { 1, 10, 0.00011f, true, { 1, 10, 0.00011f } },
        { 40, 10, 0.5f, true, { 27, 10, 0.5f } },  // a source beyond the table reads as "Macro Glow"
        { 1, 300, 0.5f, true, { 1, 126, 0.5f } },  // a target beyond it as "FX: Glow Mix"
        { 1, -4, 0.5f, false, {} },               // negative target: "Off"
        { -3, 10, 0.5f, false, {} },              // negative source: "Off"
        { 0, 10, 1.0f, false, {} },
        { 1, 0, 1.0f, false, {} },
        { 1, 10, 2.5f, true, { 1, 10, 1.0f } },    // amounts limited to -1..1
        { 1, 10, -7.0f, true, { 1, 10, -1.0f } },
        { 1, 10, nan, true, { 1, 10, -1.0f } },    // NaN counts as the lower bound
    };
    for (const auto& c : cases)
    {
        MatrixRoute route;
        const auto where = ::testing::Message() << c.source << " -> " << c.target << " x " << c.amount;
        ASSERT_EQ (engine::selectRoute (c.source, c.target, c.amount, route), c.acts) << where;
        if (c.acts)
        {
            EXPECT_EQ (route.source, c.taken.source) << where;
            EXPECT_EQ (route.target, c.taken.target) << where;
            EXPECT_EQ (route.amount, c.taken.amount) << where;
        }
    }

    // Each target has one rate: a note-on target is in no render list.
    auto engine = modulatedEngine();
    auto& s = engine->settings;
    clearRoutes (s);
    setRoute (s, 0, lfo1, attackTarget, 1.0f);
    setRoute (s, 1, lfo1, mainTone, 1.0f);
    setRoute (s, 2, lfo1, lfo1Rate, 1.0f);
    setRoute (s, 3, velocitySource, reverbMix, 1.0f);
    RenderCall call;
    engine->buildRenderRouteLists (call);
    EXPECT_EQ (call.voiceRoutes.count, 1);
    EXPECT_EQ (call.motionRoutes.count, 1);
    EffectRouteList effects;
    engine->buildEffectRouteList (effects);
    EXPECT_EQ (effects.routes.count, 1);
    EXPECT_TRUE (effects.scanVoices);
}

TEST (ModulationMatrix, EffectRateSourcesAndSums)
{
    auto engine = modulatedEngine();
    auto& s = engine->settings;
    clearRoutes (s);
    setRoute (s, 0, keyTrackSource, reverbMix, 1.0f);
    setRoute (s, 1, noteNumberSource, glowMix, 1.0f);
    EffectRouteList list;
    engine->buildEffectRouteList (list);

    struct Case
    {
        std::vector<int> notes;
        float keyTrack, noteNumber;
    };
    const Case cases[] = {
        { { 48, 72 }, 0.25f, 2.0f * 72.0f / 127.0f - 1.0f },
        { { 48 }, 0.0f, 2.0f * 48.0f / 127.0f - 1.0f }, // key track starts its maximum at 0
        { {}, 0.0f, 0.0f },                             // no voice: both 0
    };
    for (const auto& c : cases)
    {
        for (auto& voice : engine->voices)
            voice.reset();
        for (size_t v = 0; v < c.notes.size(); ++v)
        {
            engine->voices[v].active = true;
            engine->voices[v].note = c.notes[v];
        }
        const FxOffsets offsets = engine->evaluateFxModulation (list);
        EXPECT_NEAR (offsets[reverbMix], c.keyTrack, 1e-6f) << c.notes.size() << " voices";
        EXPECT_NEAR (offsets[glowMix], c.noteNumber, 1e-6f) << c.notes.size() << " voices";
    }

    // Two routes to one target add, then the sum is limited: 0.8 x 0.75 + 1 x 0.75 gives 1.
    s.tone = 0.9f; // "Macro Tone" at the effect rate: 2 x 0.9 - 1
    setRoute (s, 0, macroTone, reverbMix, 0.75f);
    setRoute (s, 1, velocitySource, reverbMix, 0.75f);
    engine->voices[0].active = true;
    engine->voices[0].velocity = 1.0f;
    engine->buildEffectRouteList (list);
    EXPECT_EQ (engine->evaluateFxModulation (list)[reverbMix], 1.0f);
    setRoute (s, 1, velocitySource, reverbMix, 0.1f);
    engine->buildEffectRouteList (list);
    EXPECT_NEAR (engine->evaluateFxModulation (list)[reverbMix], 0.8f * 0.75f + 0.1f, 1e-6f);
}

// Every macro source reads its own knob at the effect rate. Each knob holds a value no other knob
// holds (several defaults are alike), so a source that read another knob gives the wrong offset.
TEST (ModulationMatrix, EveryMacroSourceReadsItsOwnKnobAtTheEffectRate)
{
    auto engine = modulatedEngine();
    auto& s = engine->settings;

    struct Case
    {
        int source;
        float PresetRecord::*knob;
        float value;
        int target;
    };
    const Case cases[] = {
        { 17, &PresetRecord::aether, 0.1f, 97 },         // "Main Exciter"
        { 18, &PresetRecord::drift, 0.2f, 100 },         // "Main String"
        { 19, &PresetRecord::tone, 0.3f, 103 },
        { 20, &PresetRecord::motion, 0.4f, 106 },
        { 21, &PresetRecord::depth, 0.6f, 109 },         // "Macro Body"
        { 22, &PresetRecord::width, 0.7f, 112 },
        { 23, &PresetRecord::space, 0.8f, 115 },
        { 24, &PresetRecord::air, 0.9f, 118 },
        { 25, &PresetRecord::warmth, 1.0f, 121 },
        { 26, &PresetRecord::sparkleAmount, 0.05f, 124 }, // "Macro Glass"
        { 27, &PresetRecord::glowAmount, 0.95f, 126 },
    };
    for (const auto& c : cases)
        s.*c.knob = c.value;

    constexpr float amount = -0.75f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (matrixSourceNames[(size_t) c.source]);
        clearRoutes (s);
        setRoute (s, 0, c.source, c.target, amount);
        EffectRouteList list;
        engine->buildEffectRouteList (list);
        EXPECT_NEAR (engine->evaluateFxModulation (list)[c.target], (2.0f * c.value - 1.0f) * amount, 1e-6f);
    }
}

// The chain takes its effect offsets from the matrix with the switch set, as the callback leaves
// it while "Modulation Bypass" is on, but only in the modes that run every stage.
TEST (ModulationMatrix, EffectRoutesReachTheChainInTheFullModes)
{
    const auto chainOutput = [] (int mode, bool routed)
    {
        auto engine = modulatedEngine (mode);
        engine->modulationOff = 1;
        auto& s = engine->settings;
        clearRoutes (s);
        s.reverb = true;
        s.tone = 1.0f; // the tone macro reads 1
        if (routed)
            setRoute (s, 0, macroTone, reverbMix, -1.0f);
        juce::Random random (5);
        juce::AudioBuffer<float> audio (2, 4096);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (ch, i, 0.3f * (2.0f * random.nextFloat() - 1.0f));
        for (int start = 0; start < audio.getNumSamples(); start += 512)
        {
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, 512);
            engine->processEffects (block, block.getMagnitude (0, 512));
        }
        return audio;
    };

    for (int mode : { 0, 1, 2, 3 })
        EXPECT_EQ (! identical (chainOutput (mode, false), chainOutput (mode, true)), mode < 2) << "mode " << mode;
}

TEST (ModulationMatrix, MotionOffsetsKeepTheirLimits)
{
    ModulationParameters base;
    base.lfoRate = { 20.0f, 0.001f, 1.0f };
    base.lfoDepth = { 0.5f, 0.5f, 0.5f };
    base.rndRate = { 0.5f, 0.5f, 1.0f };
    engine::MotionOffsets up;
    up.offset.fill (1.0f);
    engine::MotionOffsets down;
    down.offset.fill (-3.0f); // limited again to -1

    const auto raised = engine::applyMotionOffsets (base, up);
    const auto lowered = engine::applyMotionOffsets (base, down);
    EXPECT_EQ (raised.lfoRate[0], 20.0f);           // 20 Hz with +1 stays 20 Hz
    EXPECT_EQ (lowered.lfoRate[1], 0.001f);         // 0.001 Hz with -1 stays
    EXPECT_FLOAT_EQ (raised.lfoRate[2], std::exp2 (1.5f));
    EXPECT_FLOAT_EQ (raised.lfoDepth[0], 0.85f);
    EXPECT_FLOAT_EQ (lowered.lfoDepth[2], 0.15f);
    EXPECT_FLOAT_EQ (raised.rndRate[0], 1.0f);      // 0.5 x 2^(16/12), limited to 1
    EXPECT_FLOAT_EQ (lowered.rndRate[0], 0.5f * std::exp2 (-16.0f / 12.0f));
    EXPECT_EQ (raised.lfoPhase[1], 0.5f);
    EXPECT_EQ (lowered.rndBias[2], 0.0f);
}

// With the switch clear an LFO route to a voice target changes the sound and a motion route moves
// an LFO; the switch, which the audio callback sets while "Modulation Bypass" is on, silences both
// and the note-on rate.
TEST (ModulationMatrix, TheSwitchGatesTheRenderAndNoteOnRates)
{
    const auto renderWith = [] (bool off, int source, int target)
    {
        auto engine = modulatedEngine();
        engine->modulationOff = off ? 1 : 0;
        auto& s = engine->settings;
        clearRoutes (s);
        s.lfo1Depth = 1.0f;
        s.lfo1Rate = 6.0f;
        if (target != 0)
            setRoute (s, 0, source, target, 1.0f);
        engine->noteOn (57, 0.8f);
        engine->noteOn (64, 0.8f);
        auto out = render (*engine, 9600);
        return std::make_pair (std::move (out), engine->lfoPhaseAccumulators[0]);
    };

    const auto plain = renderWith (false, 0, 0);
    EXPECT_FALSE (identical (plain.first, renderWith (false, lfo1, mainTone).first));
    const auto faster = renderWith (false, macroTone, lfo1Rate); // tone macro above 0.5 raises the rate
    EXPECT_NE (faster.second, plain.second);
    EXPECT_TRUE (identical (renderWith (true, 0, 0).first, renderWith (true, lfo1, mainTone).first));

    auto engine = modulatedEngine();
    auto& s = engine->settings;
    clearRoutes (s);
    setRoute (s, 0, velocitySource, attackTarget, 1.0f);
    setRoute (s, 1, keyTrackSource, attackTarget + 4, -0.5f); // "Amp ADSR: Velocity"
    setRoute (s, 2, velocitySource, 64, 2.0f);                 // "Filter: Velocity", amount limited
    const NoteOnOffsets offsets = engine->evaluateNoteOnModulation (84, 0.6f);
    EXPECT_FLOAT_EQ (offsets.attack, 0.6f);
    EXPECT_FLOAT_EQ (offsets.velocityToAmp, -0.25f);
    EXPECT_FLOAT_EQ (offsets.velocityToFilter, 0.6f);
    EXPECT_EQ (offsets.decay, 0.0f);

    // The longer attack reaches the note (velocity 1 gives the offset 1).
    const float attack = s.attack;
    s.infinite = true; // no pluck shaping
    engine->noteOn (84, 1.0f);
    EXPECT_NEAR (engine->voices[0].ampEnvelopeParams.attack, juce::jlimit (0.001f, 12.0f, std::exp2 (1.35f) * attack), 1e-5f);

    // Through the audio callback with "Modulation Bypass" on, the switch is set and the same
    // routes give no note-on offsets.
    QuoraneHalmoAudioProcessor host;
    host.prepareToPlay (sampleRate, 512);
    host.parameters.getParameter ("modulationBypass")->setValueNotifyingHost (1.0f);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    host.processBlock (buffer, midi);
    EXPECT_EQ (host.engine.modulationOff, 1);
    host.engine.settings.routeSources = s.routeSources;
    host.engine.settings.routeTargets = s.routeTargets;
    host.engine.settings.routeAmounts = s.routeAmounts;
    const NoteOnOffsets silent = host.engine.evaluateNoteOnModulation (84, 1.0f);
    EXPECT_EQ (silent.attack, 0.0f);
    EXPECT_EQ (silent.velocityToAmp, 0.0f);
    EXPECT_EQ (silent.velocityToFilter, 0.0f);
}

} // namespace modulationmatrixtests
} // namespace
