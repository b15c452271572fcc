#include "model/StringModelTestRig.h"
#include "voice/VoiceStateComparison.h"

#include "core/AllocationCounter.h"
#include "core/PluginProcessor.h"
#include "engine/Engine.h"
#include "engine/lanes/QuickTanh.h"
#include "support/PreparedEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
namespace voicerendertests
{
// The render loop on its own: voices are put into a sounding state by hand, so these tests need
// neither the note-on path nor a particular sound source.
namespace
{
constexpr double sampleRate = 48000.0;

std::unique_ptr<Engine> preparedEngine (int performanceMode)
{
    auto engine = std::make_unique<Engine>();
    testsupport::prepareEngineToPlay (*engine, sampleRate, 4096);
    engine->performanceModeSetting = performanceMode;
    engine->modulationOff = 1;
    return engine;
}

void soundByHand (SynthVoice& voice, int note)
{
    voice.active = true;
    voice.held = true;
    voice.released = false;
    voice.note = note;
    voice.velocity = 1.0f;
    voice.currentPitch = voice.targetPitch = 440.0 * std::pow (2.0, (note - 69) / 12.0);
    for (auto* envelope : { &voice.ampEnvelope, &voice.filterEnvelope, &voice.resonanceEnvelope })
    {
        envelope->setSampleRate (sampleRate);
        envelope->setParameters ({ 0.002f, 0.05f, 0.8f, 0.2f });
        envelope->noteOn();
    }
}

juce::AudioBuffer<float> render (Engine& engine, int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();
    engine.renderVoices (buffer);
    return buffer;
}

int upwardZeroCrossings (const float* samples, int count)
{
    int crossings = 0;
    for (int i = 1; i < count; ++i)
        crossings += (samples[i - 1] < 0.0f && samples[i] >= 0.0f) ? 1 : 0;
    return crossings;
}
} // namespace

TEST (VoiceRender, WithoutVoicesTouchesNeitherBufferNorEngineState)
{
    auto engine = preparedEngine (0);
    auto& p = *engine;
    p.driftPhase = 1.0;
    p.masterTrim = 0.5f;
    p.smoothedGain = 0.3f;
    p.glintCountdown = 7;

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 10, 0.25f);
    p.renderVoices (buffer);

    EXPECT_EQ (buffer.getSample (0, 10), 0.25f);
    EXPECT_EQ (buffer.getMagnitude (1, 0, 64), 0.0f);
    EXPECT_EQ (p.driftPhase, 1.0);
    EXPECT_EQ (p.masterTrim, 0.5f);
    EXPECT_EQ (p.smoothedGain, 0.3f);
    EXPECT_EQ (p.glintCountdown, 7);
}

TEST (VoiceRender, ReducedTierSineSoundsAtTheVoicePitchInMono)
{
    auto engine = preparedEngine (3);
    soundByHand (engine->voices[5], 69);

    const auto buffer = render (*engine, 2, static_cast<int> (sampleRate));

    // Ultra saver places every voice in the middle: both channels carry the same signal.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << i;
    EXPECT_GT (buffer.getRMSLevel (0, 0, buffer.getNumSamples()), 0.01f);
    EXPECT_NEAR (upwardZeroCrossings (buffer.getReadPointer (0), buffer.getNumSamples()), 440, 2);
}

// A glide whose step no longer moves the pitch still rewrites the steps with the plain update every
// sample; the control steps after it must write theirs again rather than take them as unchanged.
TEST (VoiceRender, ControlStepsRewriteTheStepsThatAStalledGlideOverwrote)
{
    auto engine = preparedEngine (0);
    auto& voice = engine->voices[2];
    soundByHand (voice, 57);
    voice.glideTime = 0.3f;
    voice.targetPitch = std::nextafter (voice.currentPitch, 1.0e9);

    render (*engine, 2, 63); // the last sample, index 62, ends with a control step
    ASSERT_NE (voice.currentPitch, voice.targetPitch) << "the glide should stall a hair short of its target";

    SynthVoice expected;
    expected.currentPitch = voice.currentPitch;
    expected.detuneCents = voice.detuneCents;
    const auto scene = engine->computeMacroScene();
    const float compressedMotion = scene.shapedMotion <= 0.45f ? scene.shapedMotion : 0.45f + (scene.shapedMotion - 0.45f) * 0.2f;
    engine->updateControlStepIncrements (expected, scene, compressedMotion, 0.0f, 0.0f, 1.0 / sampleRate);
    for (int j = 0; j < engine->unisonCap; ++j)
    {
        EXPECT_EQ (voice.unisonIncrements[0][(size_t) j], expected.unisonIncrements[0][(size_t) j]) << j;
        EXPECT_EQ (voice.unisonIncrements[1][(size_t) j], expected.unisonIncrements[1][(size_t) j]) << j;
    }
}

// Full mode takes a call's voice sources with its tests settled for the call where modulation is
// off; Ultra saver's reduced oscillators take them one test at a time. A glide steps the pitch the
// same way on both: the gliding voice's pitch stays equal bit for bit from call to call.
TEST (VoiceRender, GlidesStepThePitchAlikeWhereTheCallsTestsAreSettledOnce)
{
    auto settled = preparedEngine (0), general = preparedEngine (3);
    for (auto* engine : { settled.get(), general.get() })
    {
        auto& voice = engine->voices[3];
        soundByHand (voice, 60);
        voice.glideTime = 0.05f;
        voice.targetPitch = voice.currentPitch * 1.5;
    }
    const double start = general->voices[3].currentPitch;
    for (int call = 0; call < 4; ++call)
    {
        render (*settled, 2, 37);
        render (*general, 2, 37);
        EXPECT_EQ (settled->voices[3].currentPitch, general->voices[3].currentPitch) << call;
    }
    EXPECT_GT (general->voices[3].currentPitch, start);
    EXPECT_LT (general->voices[3].currentPitch, general->voices[3].targetPitch);
}

TEST (VoiceRender, SumIsMappedOntoEveryChannelLayout)
{
    const auto renderWith = [] (int channels)
    {
        auto engine = preparedEngine (3);
        soundByHand (engine->voices[0], 60);
        soundByHand (engine->voices[1], 67);
        return render (*engine, channels, 2048);
    };

    const auto stereo = renderWith (2);
    const auto mono = renderWith (1);
    const auto quad = renderWith (4);

    for (int i = 0; i < stereo.getNumSamples(); ++i)
    {
        const float left = stereo.getSample (0, i), right = stereo.getSample (1, i);
        ASSERT_FLOAT_EQ (mono.getSample (0, i), 0.7071f * (left + right));
        ASSERT_EQ (quad.getSample (0, i), left);
        ASSERT_EQ (quad.getSample (1, i), right);
        ASSERT_FLOAT_EQ (quad.getSample (2, i), 0.5f * (left + right));
        ASSERT_FLOAT_EQ (quad.getSample (3, i), 0.5f * (left + right));
    }
}

TEST (VoiceRender, NonFiniteVoiceIsSilencedAtTheMaster)
{
    auto engine = preparedEngine (3);
    soundByHand (engine->voices[0], 60);
    engine->voices[0].currentPitch = engine->voices[0].targetPitch = std::numeric_limits<double>::quiet_NaN();

    const auto buffer = render (*engine, 2, 512);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_EQ (buffer.getSample (0, i), 0.0f) << i;
    EXPECT_TRUE (std::isfinite (engine->lastOutputLeft));
}

TEST (VoiceRender, FilterTypeChangeReachesSoundingVoices)
{
    auto engine = preparedEngine (0);
    soundByHand (engine->voices[2], 60);
    engine->settings.filterModel = 0;
    engine->settings.filterMode = 2;

    render (*engine, 2, 16);

    using Type = juce::dsp::StateVariableTPTFilterType;
    EXPECT_EQ (engine->voices[2].mainFilter.getType(), Type::highpass);
    EXPECT_EQ (engine->voices[9].mainFilter.getType(), Type::highpass);

    engine->settings.filterModel = 1;
    render (*engine, 2, 16);
    EXPECT_EQ (engine->voices[2].mainFilter.getType(), Type::lowpass);
}

TEST (VoiceRender, BreatheTremoloPhaseRunsOnWhenTheDriftPhaseWraps)
{
    auto engine = preparedEngine (0);
    const double twoPi = juce::MathConstants<double>::twoPi;
    RenderCall call;
    call.rate = sampleRate;
    call.driftStep = 1.0e-3;
    engine->driftPhase = twoPi - 0.5e-3;
    engine->breatheTremoloPhase = 0.42 * engine->driftPhase;

    SampleModulation modulation;
    engine->advanceResonanceDrift (call, modulation);

    EXPECT_LT (engine->driftPhase, 0.01);
    EXPECT_NEAR (engine->breatheTremoloPhase, 0.42 * (twoPi + 0.5e-3), 1e-9);
}

// Within a render call the voices without model offsets share records gathered once for the
// call; a routed voice in between gathers its own. Both stay bit for bit the plain form.
TEST (VoiceRender, VoicesOfOneCallShareItsStringModelRecordsExactly)
{
    Engine engine;
    testsupport::prepareEngineToPlay (engine, sampleRate, 512);
    engine.performanceModeSetting = 0;

    std::array<StringModelRig, 2> plain { StringModelRig (sampleRate, 220.0), StringModelRig (sampleRate, 330.0) };
    Engine::ModelOffsets routed {};
    routed[stringmodel::ModelParameter::bodySize] = 0.7f;
    plain[1].offsets = routed;
    for (std::size_t v = 0; v < plain.size(); ++v)
    {
        plain[v].settings = engine.settings;
        engine.voices[v] = *plain[v].voice;
    }

    const MacroScene scene = plain[0].scene;
    engine.prepareStringModelForCall (scene);
    for (int i = 0; i < 3000; ++i)
    {
        for (std::size_t v = 0; v < plain.size(); ++v)
        {
            auto& rig = plain[v];
            const auto& offsets = v == 0 ? Engine::noModelOffsets : routed;
            const float actual = engine.renderStringModel (engine.voices[v], scene, rig.ampEnvelope, rig.thirdEnvelope,
                                                              0.0f, 0.0f, 0.0f, offsets, 2);
            const float expected = rig.renderSample();
            ASSERT_EQ (std::memcmp (&actual, &expected, sizeof (float)), 0) << "voice " << v << ", sample " << i;
            engine.voices[v].age = rig.voice->age;
        }
    }
    engine.finishStringModelCall();
}

TEST (VoiceRender, EveryTierRendersResetsAndPublishesWithoutAllocating)
{
    for (int mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE (mode);
        QuoraneHalmoAudioProcessor processor;
        auto* performanceMode = processor.parameters.getParameter ("performanceMode");
        performanceMode->setValueNotifyingHost (performanceMode->convertTo0to1 (static_cast<float> (mode)));
        processor.prepareToPlay (sampleRate, 256);

        juce::AudioBuffer<float> buffer (2, 256);
        std::vector<juce::MidiBuffer> blocks (4);
        for (int note = 0; note < 20; ++note)
            blocks[0].addEvent (juce::MidiMessage::noteOn (1, 36 + 3 * note, 0.8f), 10 * note);
        for (int note = 0; note < 20; note += 2)
            blocks[2].addEvent (juce::MidiMessage::noteOff (1, 36 + 3 * note), 5 * note);

        for (size_t b = 0; b < blocks.size(); ++b)
        {
            if (b == 3)
                processor.requestEngineReset (77);
            ScopedAllocationCount allocations;
            processor.processBlock (buffer, blocks[b]);
            EXPECT_EQ (allocations.count(), 0) << "block " << b;
        }
    }
}

// The finishing steps of a sample's voices side by side (their sines four at a time) against each
// voice finished on its own: every output and every voice field equal, bit for bit, in the tiers
// that take the wobble and pan sines or leave them out, with the breathing tremolo on and off,
// for a count that leaves lanes of the last four empty and phases where the sines fold. The voices
// bring their own filter, pan and side states, their own scenes (as under voice routes), a steal
// carry above and one below the threshold, and one of them ends in this sample.
TEST (VoiceRender, VoicesFinishedSideBySideMatchEachFinishedAlone)
{
    constexpr int count = 7;
    std::uint32_t noise = 0x5eedu;
    const auto unit = [&noise] { return 0.5f * (engine::nextBipolar (noise) + 1.0f); };
    for (const int mode : { 0, 3 })
        for (const bool reduced : { false, true })
            for (const bool breathe : { false, true })
            {
                auto engine = preparedEngine (mode);
                for (int v = 0; v < count; ++v)
                    soundByHand (engine->voices[(size_t) v], 48 + 5 * v);
                auto call = engine->beginRenderCall (count);
                call.tier.reducedOscillators = reduced;
                call.scene.breathe = breathe;
                engine->driftPhase = 6.0 * unit();
                engine->breatheTremoloPhase = 6.0 * unit();
                SampleModulation modulation;
                modulation.motion = unit();

                std::array<VoiceModOffsets, count> offsets {};
                std::array<MacroScene, count> scenes {};
                std::array<VoiceSourceSample, Engine::numVoices> sources {};
                std::array<SynthVoice*, Engine::numVoices> together {};
                std::array<SynthVoice, count> alone;
                std::array<int, Engine::numVoices> finishing {}, callIndex {};
                std::array<float, Engine::numVoices> textures {};
                for (int v = 0; v < count; ++v)
                {
                    auto& voice = engine->voices[(size_t) v];
                    voice.voiceSeed = 2.0f * unit() - 1.0f;
                    voice.texturePhase = 6.28 * unit();
                    voice.breathePhase = 6.28 * unit();
                    voice.level = unit();
                    voice.fadeIn = unit();
                    voice.stealCarry = v == 2 ? 0.3f : v == 5 ? 5e-7f : 0.0f;
                    voice.dcInput = unit() - 0.5f;
                    voice.dcOutput = unit() - 0.5f;
                    voice.panPosition = unit() - 0.5f;
                    voice.sideSignal = unit() - 0.5f;
                    if (v == 3)
                    {
                        voice.ampEnvelope.reset();
                        voice.filterEnvelope.reset();
                        voice.level = 1e-4f;
                    }
                    scenes[(size_t) v] = call.scene;
                    scenes[(size_t) v].shapedWidth = unit();
                    scenes[(size_t) v].shapedMotion = unit();
                    voice.panOffset = unit() - 0.5f;
                    voice.slowDrift = unit() - 0.5f;
                    voice.released = v == 4;
                    offsets[(size_t) v].width = unit() - 0.5f;
                    // In the order the render hands them over: voice v is sounding voice count-1-v.
                    const auto k = (size_t) (count - 1 - v);
                    together[k] = &voice;
                    sources[k].sum = 2.0f * unit() - 1.0f;
                    sources[k].offsets = &offsets[(size_t) v];
                    sources[k].voiceScene = &scenes[(size_t) v];
                    callIndex[k] = v;
                    textures[(size_t) v] = unit() - 0.5f;
                    finishing[(size_t) v] = (int) k;
                    alone[(size_t) v] = voice;
                }

                alignas (16) float outs[Engine::numVoices], pans[Engine::numVoices],
                    sides[Engine::numVoices];
                engine->finishVoiceSamples (call, modulation, together, sources, finishing.data(), count, callIndex.data(), textures.data(),
                                               outs, pans, sides);
                for (int j = 0; j < count; ++j)
                {
                    const auto k = (size_t) finishing[(size_t) j];
                    const auto v = (size_t) callIndex[k];
                    float out = 0.0f, pan = 0.0f, side = 0.0f;
                    engine->finishVoiceSample (alone[v], call, modulation, sources[k], textures[v], out, pan, side);
                    EXPECT_EQ (outs[j], out) << "mode " << mode << ", reduced " << reduced << ", breathe " << breathe << ", voice " << v;
                    EXPECT_EQ (pans[j], pan);
                    EXPECT_EQ (sides[j], side);
                    EXPECT_TRUE (sameVoiceState (*together[k], alone[v]));
                }
            }
}

// The output steps held in lanes for a call against each voice finished on its own and the
// outputs mixed as mixVoiceOutputs mixes them: the sample's left and right and, at the call's
// end, every voice field equal bit for bit, for every instruction set and voice counts that fill
// four, eight and sixteen lanes or leave some empty (32 takes two sixteen-lane registers). Over a
// few samples one voice ends by its age step, one ends as if in its level follower, a steal carry
// dies away, and every other case breathes and brings voice routes (scenes of its own per voice).
// In every other pair of cases the texture layers hold the call's texture phases, as in a render,
// and the voices' own fields lag behind: the lanes must read the textures' row.
TEST (VoiceRender, OutputLanesHeldForACallMatchEachVoiceFinishedAlone)
{
    using Engine = Engine;
    constexpr int samples = 5;
    std::uint32_t noise = 0xfeedu;
    const auto unit = [&noise] { return 0.5f * (engine::nextBipolar (noise) + 1.0f); };
    auto engine = preparedEngine (0);
    int caseIndex = 0;
    for (const auto set : { engine::InstructionSet::sse2, engine::InstructionSet::avx2, engine::InstructionSet::avx512 })
    {
        if (! engine::instructionSetSupported (set))
            continue;
        for (const int count : { 1, 3, 4, 5, 8, 11, 16, 19, 32 })
        {
            const bool varied = (caseIndex & 1) != 0, fromRow = (caseIndex & 2) != 0, drifting = (caseIndex & 4) != 0;
            ++caseIndex;
            auto& p = *engine;
            for (auto& voice : p.voices)
                voice.reset();
            p.heldOutputLanes = engine::HeldOutputLanes (set);
            std::array<int, Engine::numVoices> callVoices {};
            for (int v = 0; v < count; ++v)
            {
                auto& voice = p.voices[(size_t) v];
                soundByHand (voice, 40 + v);
                callVoices[(size_t) v] = v;
                voice.voiceSeed = 2.0f * unit() - 1.0f;
                voice.breathePhase = 6.28 * unit();
                voice.fadeIn = unit();
                voice.stealCarry = v == 1 ? 0.3f : v == 2 ? 5e-7f : 0.0f;
                voice.dcInput = unit() - 0.5f;
                voice.dcOutput = unit() - 0.5f;
                voice.panPosition = unit() - 0.5f;
                voice.sideSignal = unit() - 0.5f;
                voice.panOffset = unit() - 0.5f;
                voice.released = v == 4;
            }
            const int agedOut = count / 3, endedInFollower = count - 1;
            p.voices[(size_t) agedOut].ampEnvelope.reset();
            p.voices[(size_t) agedOut].filterEnvelope.reset();
            std::vector<SynthVoice> alone (p.voices.begin(), p.voices.begin() + count);

            auto call = p.beginRenderCall (count);
            call.scene.breathe = varied;
            call.voiceRoutes.count = varied ? 1 : 0;
            // Without modulation the sources hold every voice's slow drift at 0.
            call.modulationOff = ! drifting;
            p.holdOutputLanes (call, callVoices.data(), count);

            std::array<VoiceModOffsets, Engine::numVoices> offsets {};
            std::array<MacroScene, Engine::numVoices> scenes {};
            for (int i = 0; i < samples; ++i)
            {
                p.driftPhase = 6.0 * unit();
                p.breatheTremoloPhase = 6.0 * unit();
                SampleModulation modulation;
                modulation.motion = unit();
                if (i == 2)
                {
                    p.voices[(size_t) endedInFollower].reset();
                    alone[(size_t) endedInFollower].reset();
                }

                std::array<SynthVoice*, Engine::numVoices> together {};
                std::array<VoiceSourceSample, Engine::numVoices> sources {};
                std::array<int, Engine::numVoices> finishing {}, callIndex {};
                std::array<float, Engine::numVoices> textures {};
                alignas (16) float outs[Engine::numVoices] {}, pans[Engine::numVoices] {}, sides[Engine::numVoices] {};
                float expectedLeft = 0.0f, expectedRight = 0.0f;
                int n = 0;
                for (int v = 0; v < count; ++v)
                {
                    auto& voice = p.voices[(size_t) v];
                    if (! voice.active)
                        continue;
                    auto& own = alone[(size_t) v];
                    own.level = voice.level = v == agedOut ? 1e-4f : unit();
                    own.slowDrift = voice.slowDrift = drifting ? unit() - 0.5f : 0.0f;
                    own.texturePhase = voice.texturePhase = 6.28 * unit();
                    scenes[(size_t) v] = call.scene;
                    if (varied)
                    {
                        scenes[(size_t) v].shapedWidth = unit();
                        scenes[(size_t) v].shapedMotion = unit();
                        offsets[(size_t) v].width = unit() - 0.5f;
                    }
                    auto& source = sources[(size_t) n];
                    source.sum = 2.0f * unit() - 1.0f;
                    source.offsets = &offsets[(size_t) v];
                    source.voiceScene = &scenes[(size_t) v];
                    textures[(size_t) v] = unit() - 0.5f;
                    together[(size_t) n] = &voice;
                    callIndex[(size_t) n] = v;
                    finishing[(size_t) n] = n;
                    p.holdOutputInputs (v, voice, source, call);
                    p.finishVoiceSample (own, call, modulation, source, textures[(size_t) v], outs[n], pans[n], sides[n]);
                    ++n;
                }
                Engine::mixVoiceOutputs (outs, pans, sides, n, false, expectedLeft, expectedRight);

                if (fromRow)
                {
                    std::array<SynthVoice*, Engine::numVoices> callOrder {};
                    for (int v = 0; v < count; ++v)
                        callOrder[(size_t) v] = &p.voices[(size_t) v];
                    p.sideBySideTextures.beginCall (callOrder.data(), count, call.sources.textures, call.scene, false, 0, call.modulationOff, {});
                    for (int v = 0; v < count; ++v)
                        if (p.voices[(size_t) v].active)
                            p.voices[(size_t) v].texturePhase = -100.0;
                }
                float left = 0.0f, right = 0.0f;
                p.finishAndMixVoices (call, modulation, together, sources, finishing.data(), n, callIndex.data(), textures.data(), left, right);
                if (fromRow)
                    p.sideBySideTextures.endCall(); // the row's phases back into the voices
                ASSERT_EQ (left, expectedLeft) << "set " << (int) set << ", " << count << " voices, sample " << i;
                ASSERT_EQ (right, expectedRight) << "set " << (int) set << ", " << count << " voices, sample " << i;
            }
            p.heldOutputLanes.endCall();
            for (int v = 0; v < count; ++v)
                EXPECT_TRUE (sameVoiceState (p.voices[(size_t) v], alone[(size_t) v])) << count << " voices, voice " << v;
            EXPECT_FALSE (p.voices[(size_t) agedOut].active);
        }
    }
}
// Output lanes that read their levels from a row of the call's lanes (as the held voice control
// gives it) against lanes given each level with the other inputs: the same left and right every
// sample and the same voice fields at the call's end, for every instruction set and counts that
// fill a register or leave lanes of one empty. The row's lanes past the voices hold 0.
TEST (VoiceRender, OutputLanesTakeTheirLevelsFromARowAsFromTheirInputs)
{
    std::uint32_t noise = 0x1e7e1u;
    const auto unit = [&noise] { return 0.5f * (engine::nextBipolar (noise) + 1.0f); };
    for (const auto set : { engine::InstructionSet::sse2, engine::InstructionSet::avx2, engine::InstructionSet::avx512 })
    {
        if (! engine::instructionSetSupported (set))
            continue;
        for (const int count : { 3, 8, 16, 19 })
        {
            std::vector<SynthVoice> given ((size_t) count), fromRow;
            std::vector<SynthVoice*> givenVoices, rowVoices;
            for (int v = 0; v < count; ++v)
            {
                auto& voice = given[(size_t) v];
                soundByHand (voice, 40 + v);
                voice.voiceSeed = 2.0f * unit() - 1.0f;
                voice.fadeIn = unit();
                voice.panOffset = unit() - 0.5f;
            }
            fromRow = given;
            for (int v = 0; v < count; ++v)
            {
                givenVoices.push_back (&given[(size_t) v]);
                rowVoices.push_back (&fromRow[(size_t) v]);
            }

            engine::VoiceOutputCallValues call;
            call.wobbleAmount = 0.02f;
            call.fadeInStep = 0.01f;
            call.panCoefficient = 0.05f;
            call.sideCoefficient = 0.07f;
            call.sideDepthBase = 0.2f;
            call.panWobbleDepth = 0.05f;
            call.shapedWidth = 0.6f;
            call.shapedMotion = 0.3f;
            engine::HeldOutputLanes givenLanes (set), rowLanes (set);
            givenLanes.beginCall (givenVoices.data(), count, call);
            rowLanes.beginCall (rowVoices.data(), count, call);

            for (int i = 0; i < 4; ++i)
            {
                alignas (64) float levels[engine::maxOutputLanes] {};
                float textures[engine::maxOutputLanes] {};
                for (int v = 0; v < count; ++v)
                {
                    const float sum = 2.0f * unit() - 1.0f, drift = unit() - 0.5f;
                    levels[v] = unit();
                    textures[v] = unit() - 0.5f;
                    givenLanes.setInputs (v, sum, levels[v], drift);
                    rowLanes.setInputs (v, sum, 0.5f * levels[v] + 0.25f, drift);
                }
                const std::uint32_t finishing = (count == 32 ? ~0u : (1u << count) - 1u) & ~(i > 1 ? 2u : 0u);
                engine::VoiceOutputSampleValues sample { 6.0 * unit(), 3.0 * unit(), unit() };
                float left = 0.0f, right = 0.0f, rowLeft = 0.0f, rowRight = 0.0f;
                givenLanes.render (finishing, textures, sample, left, right);
                sample.levels = levels;
                rowLanes.render (finishing, textures, sample, rowLeft, rowRight);
                ASSERT_EQ (rowLeft, left) << "set " << (int) set << ", " << count << " voices, sample " << i;
                ASSERT_EQ (rowRight, right) << "set " << (int) set << ", " << count << " voices, sample " << i;
            }
            givenLanes.endCall();
            rowLanes.endCall();
            for (int v = 0; v < count; ++v)
                EXPECT_TRUE (sameVoiceState (fromRow[(size_t) v], given[(size_t) v])) << count << " voices, voice " << v;
        }
    }
}

TEST (VoiceRender, MasterStageOverARunGivesTheSamplesOfOneAtATime)
{
    // The master stage takes the voice sums of a run of samples at once. Against the one-sample
    // form (drive, saturation, soft clip, trim and gain steps, the finite test and the step limit),
    // with and without soft clip and step limit, for runs of a whole register and with a partly
    // filled last register, on sums quiet and loud, jumping, and not finite.
    struct Case
    {
        bool softClip, limitSteps;
        int count;
    };
    const Case cases[] = { { true, true, 16 }, { false, true, 7 }, { true, false, 13 }, { false, false, 1 } };
    juce::Random random (21);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "soft clip " << c.softClip << ", limit " << c.limitSteps << ", " << c.count << " samples");
        auto engine = preparedEngine (0);
        auto& p = *engine;
        p.settings.softClipEnabled = c.softClip;
        p.settings.gain = 0.9f;
        p.smoothedGain = 0.3f;
        p.masterTrim = 0.4f;
        p.lastOutputLeft = 0.2f;
        p.lastOutputRight = -0.1f;
        RenderCall call;
        call.masterDrive = 1.3f;
        call.tier.reducedOscillators = ! c.limitSteps;

        for (int round = 0; round < 8; ++round)
        {
            std::array<float, Engine::masterStageRun> left {}, right {};
            for (int j = 0; j < c.count; ++j)
            {
                const float scale = round % 2 == 0 ? 0.3f : 4.0f;
                left[(size_t) j] = scale * (2.0f * random.nextFloat() - 1.0f);
                right[(size_t) j] = scale * (2.0f * random.nextFloat() - 1.0f);
            }
            if (round == 5)
            {
                left[0] = std::numeric_limits<float>::quiet_NaN();
                right[(size_t) c.count - 1] = std::numeric_limits<float>::infinity();
            }

            float trim = p.masterTrim, gainSmoothed = p.smoothedGain, lastLeft = p.lastOutputLeft, lastRight = p.lastOutputRight;
            std::array<float, Engine::masterStageRun> expectedLeft {}, expectedRight {};
            for (int j = 0; j < c.count; ++j)
            {
                const auto shape = [&] (float x)
                {
                    x = engine::quickTanh (x * call.masterDrive);
                    return c.softClip ? engine::quickTanh (x * 1.02f) * 0.98f : x;
                };
                trim += (1.0f - trim) * 0.003f;
                gainSmoothed += (p.settings.gain - gainSmoothed) * 0.0015f;
                const float gain = 2.05f * gainSmoothed * trim;
                const float l = shape (left[(size_t) j]) * gain, r = shape (right[(size_t) j]) * gain;
                expectedLeft[(size_t) j] = engine::limitOutputStep (std::isfinite (l) ? l : 0.0f, lastLeft, c.limitSteps);
                expectedRight[(size_t) j] = engine::limitOutputStep (std::isfinite (r) ? r : 0.0f, lastRight, c.limitSteps);
            }

            p.applyMasterStage (call, left.data(), right.data(), c.count);
            for (int j = 0; j < c.count; ++j)
            {
                ASSERT_EQ (left[(size_t) j], expectedLeft[(size_t) j]) << "round " << round << ", sample " << j;
                ASSERT_EQ (right[(size_t) j], expectedRight[(size_t) j]) << "round " << round << ", sample " << j;
            }
            EXPECT_EQ (p.masterTrim, trim);
            EXPECT_EQ (p.smoothedGain, gainSmoothed);
            EXPECT_EQ (p.lastOutputLeft, lastLeft);
            EXPECT_EQ (p.lastOutputRight, lastRight);
        }
    }
}
} // namespace voicerendertests
} // namespace
