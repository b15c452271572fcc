#include "StringModelTestRig.h"

#include "engine/Engine.h"
#include "support/PreparedEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
 #include <xmmintrin.h>
#endif

namespace
{
namespace stringmodelrendertests
{
using namespace stringmodel;

namespace
{
// Every float of the voice's model state, in one list.
std::vector<float> modelState (const SynthVoice& v)
{
    std::vector<float> state (v.ringA.begin(), v.ringA.end());
    state.insert (state.end(), v.ringB.begin(), v.ringB.end());
    state.insert (state.end(), v.modeY1.begin(), v.modeY1.end());
    state.insert (state.end(), v.modeY2.begin(), v.modeY2.end());
    for (float f : { v.pickA, v.pickB, v.pickSlow, v.bodyInput, v.pickHigh, v.exc1, v.exc2, v.exc3, v.exc4, v.exc5, v.exc6,
                     v.body1, v.body2, v.body3, v.body4 })
        state.push_back (f);
    return state;
}

// Sets every model parameter and every other value the model reads to one end of its range.
void setExtremes (StringModelRig& rig, bool high)
{
    const float v = high ? 1.0f : 0.0f;
    for (auto field : modelParameterFields)
        rig.settings.*field = v;
    rig.offsets.fill (high ? 1.0f : -1.0f);

    auto& s = rig.settings;
    s.halmoExciterMaterialVariant = s.halmoBodyVariant = v;
    s.whiteNoiseMix = s.pinkNoiseMix = s.noiseColor = s.oscMix = s.engine1Mix = s.engine2Mix = s.engine3Mix = v;
    s.motion = s.depth = s.air = s.env2Amount = s.env2Rate = s.env3Amount = s.env3Rate = s.env3Sustain = v;
    s.velocityToFilter = s.filterKeyTrack = s.auraAmount = s.auraMorph = s.harmonicGlowAmount = s.harmonicTilt = v;
    s.airTextureAmount = s.airTextureColor = s.slowDriftAmount = s.sparkleColor = v;
    s.pulseWidth = high ? 0.95f : 0.05f;
    s.filterDrive = high ? 5.0f : 0.0f;

    rig.scene.shapedTone = rig.scene.shapedMotion = rig.scene.shapedBody = v;
    rig.scene.shapedSpace = rig.scene.shapedAir = rig.scene.shapedWarmth = v;
    rig.voice->velocity = v;
    rig.voice->walk1 = high ? 1.0f : -1.0f;
    rig.thirdEnvelope = v;
}
// A prepared engine whose first two voices start as those of two plain rigs: sample by sample,
// the engine's kept records and coefficients must give what the rigs work out afresh.
class StringModelCaching : public ::testing::Test
{
protected:
    StringModelCaching()
    {
        testsupport::prepareEngineToPlay (engine, 48000.0, 512);
        engine.performanceModeSetting = 0;
        for (std::size_t v = 0; v < plain.size(); ++v)
        {
            plain[v].settings = engine.settings;
            engine.voices[v] = *plain[v].voice;
        }
    }

    // Voice v's next sample both ways, with the LFO values `lfo`; then both voices age one sample.
    ::testing::AssertionResult nextSampleAgrees (std::size_t v, const MacroScene& scene, const Engine::ModelOffsets& offsets,
                                                 std::array<float, 3> lfo, int activeVoices)
    {
        auto& rig = plain[v];
        rig.modeCount = bodyModeCount (engine.performanceModeSetting, activeVoices);
        auto sample = rig.sampleInputs();
        sample.lfo1 = lfo[0];
        sample.lfo2 = lfo[1];
        sample.lfo3 = lfo[2];
        const auto in = rig.inputs();
        const float expected = renderModelSample (*rig.voice, in, buildModelRecords (in), sample);
        const float actual = engine.renderStringModel (engine.voices[v], scene, rig.ampEnvelope, rig.thirdEnvelope, lfo[0], lfo[1],
                                                          lfo[2], offsets, activeVoices);

        rig.voice->age += 1.0 / rig.sampleRate;
        engine.voices[v].age = rig.voice->age;

        if (sameBits (actual, expected))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "voice " << v << ": " << actual << " vs " << expected;
    }

    Engine engine;
    std::array<StringModelRig, 2> plain { StringModelRig (48000.0, 220.0), StringModelRig (48000.0, 311.0) };
};
} // namespace

TEST (StringModelRender, NoSampleRateMeansSilenceAndAnUntouchedVoice)
{
    Engine engine;
    testsupport::prepareEngineToPlay (engine, 1.0, 512);

    StringModelRig rig;
    for (int i = 0; i < 200; ++i)
        rig.renderSample();
    SynthVoice& voice = engine.voices[0];
    voice = *rig.voice;

    const auto before = modelState (voice);
    const auto randomState = voice.randomState;
    const auto writeA = voice.writeA;
    const Engine::ModelOffsets offsets {};

    EXPECT_EQ (engine.renderStringModel (voice, rig.scene, 1.0f, 0.5f, 0.2f, 0.2f, 0.2f, offsets, 1), 0.0f);
    EXPECT_EQ (modelState (voice), before);
    EXPECT_EQ (voice.randomState, randomState);
    EXPECT_EQ (voice.writeA, writeA);
}

// The engine keeps the records of the last parameter set and each voice's resonator cosines;
// whatever changes between samples, its output is bit for bit that of rebuilding everything.
TEST_F (StringModelCaching, CachedRecordsGiveExactlyThePlainOutput)
{
    MacroScene scene = plain[0].scene;
    Engine::ModelOffsets offsets {};
    const auto both = [&] (auto change) {
        change (engine.settings, scene, offsets);
        for (auto& rig : plain)
            change (rig.settings, rig.scene, rig.offsets);
    };

    int activeVoices = 1;
    for (int i = 0; i < 7000; ++i)
    {
        if (i == 1000)
            both ([] (PresetRecord& s, MacroScene&, auto&) { s.aether = 0.8f; s.drift = 0.35f; });
        if (i == 2000)
            both ([] (PresetRecord&, MacroScene& sc, auto&) { sc.shapedTone = 0.9f; sc.shapedWarmth = 0.1f; });
        if (i == 3000)
            both ([] (PresetRecord&, MacroScene&, auto& o) { o[ModelParameter::bodySize] = 0.7f; o[ModelParameter::stringDual] = -0.4f; });
        if (i == 4000)
            both ([] (PresetRecord& s, MacroScene&, auto&) { s.morphMode = 6; s.halmoBodyVariant = 1.0f; });
        if (i == 5000)
        {
            engine.performanceModeSetting = 1;
            activeVoices = 2;
        }
        if (i == 6000)
            for (std::size_t v = 0; v < plain.size(); ++v)
                plain[v].voice->currentPitch = engine.voices[v].currentPitch = 150.0 + 40.0 * static_cast<double> (v);

        const float lfo = 0.3f * std::sin (static_cast<float> (i) * 0.01f);
        for (std::size_t v = 0; v < plain.size(); ++v)
            ASSERT_TRUE (nextSampleAgrees (v, scene, offsets, { lfo, lfo, lfo }, activeVoices)) << "sample " << i;
    }
}

// The engine keeps each voice's coefficients while what they depend on holds. Every such input
// changes in turn here, each held for a while before and after, on the call's records and on a
// voice's own: the output stays bit for bit that of working everything out afresh.
TEST_F (StringModelCaching, KeptCoefficientsFollowEveryInputExactly)
{
    MacroScene scene = plain[0].scene;
    Engine::ModelOffsets routed {};
    bool secondVoiceRouted = false;
    float lfo1 = 0.2f, lfo2 = -0.3f, lfo3 = 0.1f;
    int activeVoices = 1;

    const auto bothVoices = [&] (auto change) {
        for (std::size_t v = 0; v < plain.size(); ++v)
        {
            change (*plain[v].voice);
            change (engine.voices[v]);
        }
    };

    for (int i = 0; i < 4200; ++i)
    {
        switch (i)
        {
            case 300: lfo1 = 0.5f; break;
            case 600: lfo2 = 0.1f; break;
            case 900: lfo3 = -0.4f; break;
            case 1200: bothVoices ([] (SynthVoice& v) { v.walk1 = 0.7f; }); break;
            case 1500: bothVoices ([] (SynthVoice& v) { v.velocity = 0.3f; }); break;
            case 1800: bothVoices ([] (SynthVoice& v) { v.sinePhase = 2.5; }); break;
            case 2100: bothVoices ([] (SynthVoice& v) { v.currentPitch = v.targetPitch = 180.0; }); break;
            case 2400:
                testsupport::prepareEngineToPlay (engine, 96000.0, 512);
                for (std::size_t v = 0; v < plain.size(); ++v)
                {
                    plain[v].sampleRate = 96000.0;
                    engine.voices[v] = *plain[v].voice;
                }
                break;
            case 2700:
                engine.performanceModeSetting = 1;
                activeVoices = 2;
                break;
            case 3072: // settings and scene change between render calls, as they do
                engine.settings.aether = plain[0].settings.aether = plain[1].settings.aether = 0.9f;
                break;
            case 3300:
                secondVoiceRouted = true;
                routed[ModelParameter::bodySize] = plain[1].offsets[ModelParameter::bodySize] = 0.6f;
                break;
            case 3584:
                scene.shapedTone = 0.8f;
                for (auto& rig : plain)
                    rig.scene.shapedTone = 0.8f;
                break;
            default: break;
        }

        // As the render loop does: the call's records are gathered once per block.
        if (i % 256 == 0)
        {
            engine.finishStringModelCall();
            engine.prepareStringModelForCall (scene);
        }

        for (std::size_t v = 0; v < plain.size(); ++v)
        {
            plain[v].thirdEnvelope = 0.5f + 0.2f * std::sin (static_cast<float> (i) * 0.003f);
            const auto& offsets = v == 1 && secondVoiceRouted ? routed : Engine::noModelOffsets;
            ASSERT_TRUE (nextSampleAgrees (v, scene, offsets, { lfo1, lfo2, lfo3 }, activeVoices)) << "sample " << i;
        }
    }
    engine.finishStringModelCall();
}

TEST (StringModelRender, OptimalModeWithThreeVoicesRunsOneResonator)
{
    Engine engine;
    testsupport::prepareEngineToPlay (engine, 44100.0, 512);
    engine.performanceModeSetting = 1;

    StringModelRig rig;
    SynthVoice& voice = engine.voices[3];
    voice = *rig.voice;
    voice.modeY1 = { 0.5f, 0.5f, 0.5f, 0.5f };
    const Engine::ModelOffsets offsets {};
    engine.renderStringModel (voice, rig.scene, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, offsets, 3);

    EXPECT_NE (voice.modeY1[0], 0.5f * 0.9965f);
    for (std::size_t j = 1; j < 4; ++j)
        EXPECT_EQ (voice.modeY1[j], 0.5f * 0.9965f);
}

// A "nan" from a preset file falls to the bottom of its range: the voice keeps sounding and,
// once the value is good again, nothing of it is left behind.
TEST (StringModelRender, ANanSettingNeverLodgesInTheVoice)
{
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    Engine engine;
    testsupport::prepareEngineToPlay (engine, 44100.0, 512);

    StringModelRig rig;
    SynthVoice& voice = engine.voices[0];
    voice = *rig.voice;

    PresetRecord& s = engine.settings;
    s.aether = s.drift = s.halmoExciterMaterialVariant = s.halmoBodyVariant = notANumber;
    s.halmoExciterEnergy = s.halmoBodySize = s.halmoStringDamping = notANumber;
    s.whiteNoiseMix = s.filterDrive = s.harmonicTilt = s.sparkleColor = s.env3Sustain = notANumber;
    MacroScene scene = rig.scene;
    scene.shapedWarmth = scene.shapedMotion = notANumber;
    Engine::ModelOffsets offsets {};
    offsets[ModelParameter::exciterTone] = notANumber;

    double energy = 0.0;
    for (int i = 0; i < 4410; ++i)
    {
        const float out = engine.renderStringModel (voice, scene, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, offsets, 1);
        ASSERT_TRUE (std::isfinite (out)) << "sample " << i;
        energy += static_cast<double> (out) * out;
        voice.age += 1.0 / 44100.0;
    }
    EXPECT_GT (energy, 0.0);

    engine.settings = PresetRecord();
    scene = rig.scene;
    offsets.fill (0.0f);
    for (int i = 0; i < 4410; ++i)
        ASSERT_TRUE (std::isfinite (engine.renderStringModel (voice, scene, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, offsets, 1)));
    for (float f : modelState (voice))
        ASSERT_TRUE (std::isfinite (f));
}

//==============================================================================================
class StringModelSweep : public testing::TestWithParam<double>
{
};

// Every exciter, string and body type with every parameter at either end of its range, the
// pitch at the top and bottom of the keyboard: the output stays finite and bounded and the
// state holds no NaN, nothing outside the rings' and resonators' limits and no subnormals.
TEST_P (StringModelSweep, EveryTypeAtEveryExtremeStaysFiniteAndBounded)
{
    const double sampleRate = GetParam();
    float loudest = 0.0f;

    for (int exciter = 0; exciter < numTypes; ++exciter)
        for (int string = 0; string < numTypes; ++string)
            for (int body = 0; body < numTypes; ++body)
                for (int corner = 0; corner < 4; ++corner)
                {
                    const bool highParameters = (corner & 1) != 0;
                    const bool highPitch = (corner & 2) != 0;
                    StringModelRig rig (sampleRate, highPitch ? 12543.85 : 8.18);
                    setExtremes (rig, highParameters);
                    rig.settings.aether = typeIndexToValue (exciter);
                    rig.settings.drift = typeIndexToValue (string);
                    rig.settings.morphMode = body;
                    rig.modeCount = 4 >> (corner & 2);

                    const auto in = rig.inputs();
                    const auto records = buildModelRecords (in);
                    auto sample = rig.sampleInputs();
                    sample.lfo1 = sample.lfo2 = sample.lfo3 = highParameters ? 1.0f : -1.0f;

                    for (int i = 0; i < 1536; ++i)
                    {
                        sample.ampEnvelope = i < 768 ? 1.0f : 0.0f;
                        const float out = renderModelSample (*rig.voice, in, records, sample);
                        rig.voice->age += 1.0 / sampleRate;
                        ASSERT_TRUE (std::isfinite (out)) << exciter << string << body << " corner " << corner << " sample " << i;
                        loudest = std::max (loudest, std::abs (out));
                    }

                    for (float f : modelState (*rig.voice))
                    {
                        ASSERT_TRUE (std::isfinite (f));
                        ASSERT_LE (std::abs (f), 4.0f);
                        ASSERT_NE (std::fpclassify (f), FP_SUBNORMAL);
                    }
                    for (float f : rig.voice->ringA)
                        ASSERT_LT (std::abs (f), 1.0f);
                }

    RecordProperty ("loudest", std::to_string (loudest));
    EXPECT_LT (loudest, 4.0f);
}

// After a long silence nothing in the state settles on a subnormal value, even without the
// callback's flush-to-zero mode: the exciter filters that lose their input and the resonators
// that stop running end at exactly 0.
TEST_P (StringModelSweep, NoSubnormalsAfterALongSilence)
{
#if defined(__SSE__) || defined(__x86_64__)
    ASSERT_EQ (_mm_getcsr() & 0x8040u, 0u) << "the test must run without flush-to-zero";
#endif
    const double sampleRate = GetParam();
    StringModelRig rig (sampleRate, 220.0);
    rig.settings.aether = typeIndexToValue (ExciterType::metal);
    for (int i = 0; i < static_cast<int> (sampleRate * 0.2); ++i)
        rig.renderSample();

    // A finger with no friction feeds neither the bright filter nor the sustain filter.
    setExtremes (rig, false);
    rig.settings.aether = typeIndexToValue (ExciterType::finger);
    rig.ampEnvelope = 0.0f;
    rig.modeCount = 1;
    ASSERT_NE (rig.voice->exc5, 0.0f);
    ASSERT_NE (rig.voice->modeY1[3], 0.0f);

    const auto in = rig.inputs();
    const auto records = buildModelRecords (in);
    for (int i = 0; i < static_cast<int> (sampleRate * 2.0); ++i)
        renderModelSample (*rig.voice, in, records, rig.sampleInputs());

    for (float f : modelState (*rig.voice))
        ASSERT_NE (std::fpclassify (f), FP_SUBNORMAL);
    EXPECT_EQ (rig.voice->exc5, 0.0f);
    EXPECT_EQ (rig.voice->exc6, 0.0f);
    EXPECT_EQ (rig.voice->modeY1[3], 0.0f);
}

INSTANTIATE_TEST_SUITE_P (SampleRates, StringModelSweep, testing::Values (44100.0, 48000.0, 96000.0, 192000.0),
                          [] (const testing::TestParamInfo<double>& info) { return std::to_string (static_cast<int> (info.param)); });
} // namespace stringmodelrendertests
} // namespace
