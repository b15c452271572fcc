#include "StringModelTestRig.h"
#include "engine/Engine.h"
#include "engine/model/StringModelLanes.h"
#include "engine/sound/PresetRecord.h"
#include "engine/voice/HeldVoiceRows.h"
#include "engine/voice/SynthVoice.h"
#include "support/PreparedEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
namespace stringmodellanestests
{
using namespace stringmodel;

// The lanes take each voice's steps in the one-voice order with the same float and double
// operations, so the tolerance is zero: outputs and states are compared bit for bit.
namespace
{
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

// The model state but the rings: followers, exciter, resonators, write positions and noise.
std::array<float, 23> modelState (const SynthVoice& v)
{
    return { v.pickA, v.pickB, v.pickSlow, v.bodyInput, v.pickHigh, v.exc1, v.exc2, v.exc3, v.exc4, v.exc5, v.exc6,
             v.body1, v.body2, v.body3, v.body4, v.modeY1[0], v.modeY1[1], v.modeY1[2], v.modeY1[3],
             v.modeY2[0], v.modeY2[1], v.modeY2[2], v.modeY2[3] };
}

// `withRings`: the two rings as well, which change by one value per sample.
bool sameState (const SynthVoice& a, const SynthVoice& b, bool withRings = true)
{
    const auto x = modelState (a), y = modelState (b);
    const bool rings = ! withRings
                       || (std::memcmp (a.ringA.data(), b.ringA.data(), sizeof (a.ringA)) == 0
                           && std::memcmp (a.ringB.data(), b.ringB.data(), sizeof (a.ringB)) == 0);
    return std::memcmp (x.data(), y.data(), sizeof (x)) == 0 && rings && a.writeA == b.writeA && a.writeB == b.writeB
           && a.randomState == b.randomState && a.sinePhase == b.sinePhase;
}

// Settings, offsets and scene drawn at random, with the three type choices given.
ModelInputs randomInputs (juce::Random& random, int exciterType, int stringType, int bodyType)
{
    PresetRecord settings;
    for (auto field : modelParameterFields)
        settings.*field = random.nextFloat();
    auto& s = settings;
    for (float* f : { &s.halmoExciterMaterialVariant, &s.halmoBodyVariant, &s.whiteNoiseMix, &s.pinkNoiseMix, &s.noiseColor, &s.oscMix,
                      &s.pulseWidth, &s.engine1Mix, &s.engine2Mix, &s.engine3Mix, &s.motion, &s.depth, &s.air, &s.env2Amount,
                      &s.env2Rate, &s.env3Amount, &s.env3Rate, &s.env3Sustain, &s.velocityToFilter, &s.filterKeyTrack, &s.auraAmount,
                      &s.auraMorph, &s.harmonicGlowAmount, &s.harmonicTilt, &s.airTextureAmount, &s.airTextureColor,
                      &s.slowDriftAmount, &s.sparkleColor })
        *f = random.nextFloat();
    s.filterDrive = 5.0f * random.nextFloat();
    s.aether = typeIndexToValue (exciterType);
    s.drift = typeIndexToValue (stringType);
    s.morphMode = bodyType;

    MacroScene scene;
    for (float* f : { &scene.shapedTone, &scene.shapedMotion, &scene.shapedBody, &scene.shapedSpace, &scene.shapedAir, &scene.shapedWarmth })
        *f = random.nextFloat();

    std::array<float, numModelParameters> offsets {};
    for (auto& o : offsets)
        o = random.nextFloat() < 0.5f ? 0.0f : 2.0f * random.nextFloat() - 1.0f;
    return gatherModelInputs (settings, scene, offsets);
}

// A voice in the middle of a note: rings, followers and resonators hold values large enough that
// some saturations take the exponential form.
void randomVoice (juce::Random& random, SynthVoice& v)
{
    v.active = true;
    v.velocity = random.nextFloat();
    v.currentPitch = v.targetPitch = 20.0 * std::pow (2.0, 8.0 * random.nextDouble());
    v.age = 3.0 * random.nextDouble();
    v.sinePhase = 6.28 * random.nextDouble();
    v.walk1 = 2.0f * random.nextFloat() - 1.0f;
    v.randomState = static_cast<std::uint32_t> (random.nextInt()) | 1u;
    v.writeA = random.nextInt (SynthVoice::ringSize);
    v.writeB = random.nextInt (SynthVoice::ringSize);
    for (auto* ring : { &v.ringA, &v.ringB })
        for (auto& x : *ring)
            x = 1.6f * random.nextFloat() - 0.8f;
    for (float* f : { &v.pickA, &v.pickB, &v.pickSlow, &v.bodyInput, &v.pickHigh, &v.exc1, &v.exc2, &v.exc3, &v.exc4, &v.exc5, &v.exc6,
                      &v.body1, &v.body2, &v.body3, &v.body4 })
        *f = 1.4f * random.nextFloat() - 0.7f;
    for (std::size_t j = 0; j < maxBodyModes; ++j)
    {
        v.modeY1[j] = 2.0f * random.nextFloat() - 1.0f;
        v.modeY2[j] = 2.0f * random.nextFloat() - 1.0f;
    }
}

// `count` voices in the middle of notes, their strikes' decay still sounding, each with a twin for
// the one-voice form and a model cache.
struct TwinVoices
{
    TwinVoices (juce::Random& random, int count) : caches (std::make_unique<VoiceModelCache[]> ((size_t) count)), cachePointers ((size_t) count)
    {
        for (int v = 0; v < count; ++v)
        {
            held.push_back (std::make_unique<SynthVoice>());
            randomVoice (random, *held.back());
            held.back()->age = 0.05 * random.nextDouble();
            plain.push_back (std::make_unique<SynthVoice> (*held.back()));
            pointers.push_back (held.back().get());
            cachePointers[(size_t) v] = &caches[(size_t) v];
        }
    }

    std::vector<std::unique_ptr<SynthVoice>> held, plain;
    std::vector<SynthVoice*> pointers;
    std::unique_ptr<VoiceModelCache[]> caches;
    std::vector<VoiceModelCache*> cachePointers;
};

using SoundingVoices = std::array<SynthVoice*, Engine::numVoices>;
using SampleSources = std::array<VoiceSourceSample, Engine::numVoices>;

// Two engines in Full mode at 48 kHz given the same voices: `held` holds its model lanes for the
// call, `plain` gathers them every sample.
struct HeldAndPlain
{
    std::unique_ptr<Engine> held = std::make_unique<Engine>();
    std::unique_ptr<Engine> plain = std::make_unique<Engine>();

    HeldAndPlain()
    {
        for (auto* p : { held.get(), plain.get() })
        {
            testsupport::prepareEngineToPlay (*p, 48000.0, 512);
            p->performanceModeSetting = 0;
        }
    }

    // A call over `activeVoices` voices with the given shaped tone and body, each engine's model
    // prepared for its scene.
    RenderCall beginCall (float shapedTone, float shapedBody, int activeVoices)
    {
        RenderCall call;
        call.scene.shapedTone = shapedTone;
        call.scene.shapedBody = shapedBody;
        call.activeVoices = activeVoices;
        held->prepareStringModelForCall (call.scene);
        plain->prepareStringModelForCall (call.scene);
        return call;
    }

    // The same voice in the middle of a note, its strike's decay still sounding, at each of
    // `callVoices` in both engines.
    void randomVoicesAt (juce::Random& random, const int* callVoices, int count)
    {
        for (int c = 0; c < count; ++c)
        {
            const auto v = (size_t) callVoices[c];
            randomVoice (random, held->voices[v]);
            held->voices[v].age = 0.05 * random.nextDouble();
            plain->voices[v] = held->voices[v];
        }
    }

    // One sample's sources of the held engine's active voices among `callVoices`, in call order:
    // random envelopes and layer sums, the model now and then in its quiet tail, and the offsets
    // `offsetsOf (v)` gives voice v. Returns how many sound.
    template <class OffsetsOf>
    int heldSources (juce::Random& random, const int* callVoices, int count, int i, SampleSources& sources, SoundingVoices& sounding,
                     OffsetsOf offsetsOf)
    {
        int n = 0;
        for (int c = 0; c < count; ++c)
        {
            const int v = callVoices[c];
            if (! held->voices[(size_t) v].active)
                continue;
            auto& s = sources[(size_t) n];
            s.modelRuns = (i + v) % 7 != 0;
            s.modelOffsets = offsetsOf (v);
            s.ampEnvelope = random.nextFloat();
            s.modelThirdEnvelope = random.nextFloat();
            s.layerSum = random.nextFloat() - 0.5f;
            sounding[(size_t) n++] = &held->voices[(size_t) v];
        }
        return n;
    }

    // Both engines' voices among `callVoices` a sample older; `endingVoice` ends at sample `endsAt`.
    void ageVoices (const int* callVoices, int count, int i, int endingVoice, int endsAt)
    {
        for (int c = 0; c < count; ++c)
            for (auto* p : { held.get(), plain.get() })
            {
                auto& voice = p->voices[(size_t) callVoices[c]];
                voice.age += 1.0 / 48000.0;
                if (i == endsAt && callVoices[c] == endingVoice)
                    voice.reset();
            }
    }

    // Both engines' model pass over the same sources, `sounding` the held engine's voices
    // (the plain one takes its own voices of the same slots): every sum equal bit for bit.
    testing::AssertionResult sameModelSums (const RenderCall& call, const SampleModulation& modulation, const SoundingVoices& sounding,
                                            SampleSources& sources, int count)
    {
        SoundingVoices plainSounding {};
        for (int k = 0; k < count; ++k)
            plainSounding[(size_t) k] = &plain->voices[(size_t) (sounding[(size_t) k] - held->voices.data())];
        auto plainSources = sources;
        held->renderStringModels (call, modulation, sounding, sources, count);
        plain->renderStringModels (call, modulation, plainSounding, plainSources, count);
        for (int k = 0; k < count; ++k)
            if (! sameBits (sources[(size_t) k].sum, plainSources[(size_t) k].sum))
                return testing::AssertionFailure() << "sounding voice " << k << " sums differ";
        return testing::AssertionSuccess();
    }
};
} // namespace

// Four voices in the middle of notes, `in` their settings, rendered for 400 samples with moving
// LFOs and envelopes: as lanes in groups of one to four, in changing order, with the step of the
// instruction set `set`, and one by one in the one-voice form. Each lane gives exactly the
// one-voice form's output and leaves exactly its state.
void expectLanesMatchTheOneVoiceForm (juce::Random& random, engine::InstructionSet set, const ModelInputs& in, int modeCount, double sampleRate)
{
    constexpr int voiceCount = 4;
    ModelRecords records = buildModelRecords (in);
    records.build = 1; // lets the lanes' voice caches keep what they work out

    std::vector<std::unique_ptr<SynthVoice>> lanesVoices, plainVoices;
    std::array<VoiceModelCache, voiceCount> caches {};
    auto splatted = std::make_unique<LaneCoefficients>();
    for (int v = 0; v < voiceCount; ++v)
    {
        lanesVoices.push_back (std::make_unique<SynthVoice>());
        randomVoice (random, *lanesVoices.back());
        plainVoices.push_back (std::make_unique<SynthVoice> (*lanesVoices.back()));
    }

    for (int i = 0; i < 400; ++i)
    {
        SampleInputs sample;
        sample.lfo1 = 2.0f * random.nextFloat() - 1.0f;
        sample.lfo2 = 2.0f * random.nextFloat() - 1.0f;
        sample.lfo3 = 2.0f * random.nextFloat() - 1.0f;
        sample.sampleRate = sampleRate;
        sample.modeCount = modeCount;
        ModelCoefficients model;
        buildModelCoefficients (model, in, records, sample.lfo1, sample.lfo2, modeCount);
        splatted->splatFrom (model, 0);

        // A group of one to four of the voices, in changing order.
        const int count = 1 + i % voiceCount;
        std::array<ModelLaneVoice, voiceCount> group {};
        std::array<int, voiceCount> which {};
        for (int l = 0; l < count; ++l)
        {
            which[(size_t) l] = (l + i) % voiceCount;
            auto& lane = group[(size_t) l];
            lane.voice = lanesVoices[(size_t) which[(size_t) l]].get();
            lane.cache = &caches[(size_t) which[(size_t) l]];
            lane.ampEnvelope = random.nextFloat();
            lane.thirdEnvelope = random.nextFloat();
        }

        float out[modelLaneCount] {};
        renderModelLanes (group.data(), count, records, model, *splatted, sample, out, set);

        for (int l = 0; l < count; ++l)
        {
            auto plainSample = sample;
            plainSample.ampEnvelope = group[(size_t) l].ampEnvelope;
            plainSample.thirdEnvelope = group[(size_t) l].thirdEnvelope;
            auto& plain = *plainVoices[(size_t) which[(size_t) l]];
            const float expected = renderModelSample (plain, in, records, plainSample);
            ASSERT_TRUE (sameBits (out[l], expected)) << "sample " << i << ", lane " << l << ": " << out[l] << " vs " << expected;
        }
        for (int v = 0; v < voiceCount; ++v)
        {
            ASSERT_TRUE (sameState (*lanesVoices[(size_t) v], *plainVoices[(size_t) v], i % 100 == 99)) << "sample " << i << ", voice " << v;
            lanesVoices[(size_t) v]->age += 1.0 / sampleRate;
            plainVoices[(size_t) v]->age += 1.0 / sampleRate;
            if (i % 50 == 49) // a glide or a new note moves the pitch the caches are kept for
                lanesVoices[(size_t) v]->currentPitch = plainVoices[(size_t) v]->currentPitch *= 1.01;
        }
    }
}

// Every row of the three type tables, random settings, every mode count, and the settings that
// hold the loop at its gain ceiling, with the step of every instruction set the engine has.
TEST (StringModelLanes, EveryLaneMatchesTheOneVoiceFormBitForBit)
{
    for (const auto set : { engine::InstructionSet::sse2, engine::InstructionSet::avx2, engine::InstructionSet::avx512 })
    {
        if (! engine::instructionSetSupported (set))
            continue;
        juce::Random random (2026);
        for (int type = 0; type < numTypes; ++type)
        {
            for (int modeCount : { 4, 2, 1 })
            {
                const int stringType = (type * 3 + modeCount) % numTypes;
                const int bodyType = (type * 5 + 2 * modeCount) % numTypes;
                SCOPED_TRACE (testing::Message() << "instruction set " << static_cast<int> (set) << ", exciter " << type << ", string "
                                                 << stringType << ", body " << bodyType << ", modes " << modeCount);
                const double sampleRate = modeCount == 2 ? 96000.0 : 48000.0;
                ASSERT_NO_FATAL_FAILURE (expectLanesMatchTheOneVoiceForm (random, set, randomInputs (random, type, stringType, bodyType),
                                                                          modeCount, sampleRate));
            }
        }

        SCOPED_TRACE (testing::Message() << "instruction set " << static_cast<int> (set) << ", at the loop gain ceiling");
        StringModelRig atCeiling (48000.0);
        askForMoreThanTheLoopGainCeiling (atCeiling.settings, atCeiling.scene);
        ASSERT_NO_FATAL_FAILURE (expectLanesMatchTheOneVoiceForm (random, set, atCeiling.inputs(), maxBodyModes, 48000.0));
    }
}

// The render loop's model pass: voices without routed offsets go side by side (here six, so one
// full group and one of two), a routed voice between them one by one, a voice in its quiet tail
// not at all; each sum adds the model between the layers and the noise as the one-voice calls do.
TEST (StringModelLanes, RenderPassGivesEachVoiceItsOneByOneModelAndSum)
{
    juce::Random random (77);
    auto lanesEngine = std::make_unique<Engine>();
    auto plainEngine = std::make_unique<Engine>();
    for (auto* p : { lanesEngine.get(), plainEngine.get() })
    {
        testsupport::prepareEngineToPlay (*p, 48000.0, 512);
        p->performanceModeSetting = 0;
    }

    constexpr int sounding = 8;
    for (int v = 0; v < sounding; ++v)
    {
        randomVoice (random, lanesEngine->voices[(size_t) v]);
        plainEngine->voices[(size_t) v] = lanesEngine->voices[(size_t) v];
    }

    Engine::ModelOffsets routed {};
    routed[ModelParameter::bodySize] = 0.6f;
    routed[ModelParameter::exciterTone] = -0.4f;

    RenderCall call;
    call.scene.shapedTone = call.scene.shapedBody = 0.6f;
    call.activeVoices = sounding;
    lanesEngine->prepareStringModelForCall (call.scene);
    plainEngine->prepareStringModelForCall (call.scene);

    std::array<SynthVoice*, Engine::numVoices> soundingVoices {};
    for (int v = 0; v < sounding; ++v)
        soundingVoices[(size_t) v] = &lanesEngine->voices[(size_t) v];

    for (int i = 0; i < 300; ++i)
    {
        SampleModulation modulation;
        modulation.lfo1 = 0.3f * std::sin (0.01f * (float) i);
        modulation.lfo2 = -0.2f;
        modulation.lfo3 = 0.1f;

        std::array<VoiceSourceSample, Engine::numVoices> sources {};
        for (int v = 0; v < sounding; ++v)
        {
            auto& s = sources[(size_t) v];
            s.modelRuns = v != 5;
            s.modelOffsets = v == 2 ? &routed : &Engine::noModelOffsets;
            s.ampEnvelope = random.nextFloat();
            s.modelThirdEnvelope = random.nextFloat();
            s.layerSum = random.nextFloat() - 0.5f;
            s.noise = 0.1f * random.nextFloat();
            s.breath = 0.01f * random.nextFloat();
        }

        lanesEngine->renderStringModels (call, modulation, soundingVoices, sources, sounding);

        for (int v = 0; v < sounding; ++v)
        {
            const auto& s = sources[(size_t) v];
            auto& voice = plainEngine->voices[(size_t) v];
            const float model = s.modelRuns ? plainEngine->renderStringModel (voice, call.scene, s.ampEnvelope, s.modelThirdEnvelope,
                                                                                 modulation.lfo1, modulation.lfo2, modulation.lfo3,
                                                                                 *s.modelOffsets, sounding)
                                            : 0.0f;
            const float expected = (s.layerSum + model + s.noise + s.breath) * 1.08f;
            ASSERT_TRUE (sameBits (s.sum, expected)) << "sample " << i << ", voice " << v;
            ASSERT_TRUE (sameState (lanesEngine->voices[(size_t) v], voice, i % 100 == 99)) << "sample " << i << ", voice " << v;
        }
    }
    lanesEngine->finishStringModelCall();
    plainEngine->finishStringModelCall();
}

// The model state held in lanes for a whole call: each voice's sum matches, sample by sample, the
// pass that gathers and scatters its lanes every sample, and its state matches at the call's end.
// Along the way voices sit out samples in their quiet tail, one ends mid-call (reset, never written
// back), and one gets routed offsets and so its state back for the one-voice form.
TEST (StringModelLanes, LanesHeldForTheCallMatchTheLanesGatheredEverySample)
{
    juce::Random random (4242);
    HeldAndPlain both;
    auto& heldProcessor = both.held;
    auto& plainEngine = both.plain;

    // Seven voices in the call (a full group and one of three), at voice slots with gaps.
    const std::array<int, 7> callVoices { 0, 1, 3, 4, 6, 9, 12 };
    both.randomVoicesAt (random, callVoices.data(), (int) callVoices.size());

    Engine::ModelOffsets routed {};
    routed[ModelParameter::bodySize] = 0.5f;

    const RenderCall call = both.beginCall (0.4f, 0.7f, (int) callVoices.size());
    heldProcessor->holdStringModelLanes (callVoices.data(), (int) callVoices.size());

    constexpr int endingVoice = 3, routedVoice = 9, routedFrom = 150;
    for (int i = 0; i < 400; ++i)
    {
        SampleModulation modulation;
        modulation.lfo1 = 0.2f * std::sin (0.02f * (float) i);
        modulation.lfo2 = i < 200 ? 0.0f : 0.1f;
        modulation.lfo3 = -0.3f;

        SampleSources sources {};
        SoundingVoices heldSounding {};
        const int sounding = both.heldSources (random, callVoices.data(), (int) callVoices.size(), i, sources, heldSounding, [&] (int v) {
            return v == routedVoice && i >= routedFrom ? &routed : &Engine::noModelOffsets;
        });
        ASSERT_TRUE (both.sameModelSums (call, modulation, heldSounding, sources, sounding)) << "sample " << i;
        both.ageVoices (callVoices.data(), (int) callVoices.size(), i, endingVoice, 120);
    }

    heldProcessor->finishStringModelCall();
    plainEngine->finishStringModelCall();
    for (int v : callVoices)
        if (v != endingVoice)
            EXPECT_TRUE (sameState (heldProcessor->voices[(size_t) v], plainEngine->voices[(size_t) v])) << "voice " << v;
}

// Where the call holds its voice control as well, the held model lanes read the amp and smoothed
// third envelopes from the control's rows, in place of the sources' copies: each sum still matches
// the engine that gathers its lanes every sample from the sources, with voices sitting out
// samples and, from sample 150, one of them routed; in one case a voice ends at its first control
// step, in the other every voice of the call sounds in call order until the routed one leaves the
// lanes.
TEST (StringModelLanes, HeldLanesReadingTheHeldControlsRowsMatchTheLanesGatheredEverySample)
{
    for (const bool oneEnds : { true, false })
    {
        juce::Random random (2718);
        HeldAndPlain both;
        auto& heldProcessor = both.held;
        auto& plainEngine = both.plain;

        const std::array<int, 9> callVoices { 0, 2, 3, 5, 6, 8, 10, 11, 15 };
        for (int v : callVoices)
        {
            randomVoice (random, heldProcessor->voices[(size_t) v]);
            heldProcessor->voices[(size_t) v].age = 0.05 * random.nextDouble();
            for (auto* envelope : { &heldProcessor->voices[(size_t) v].ampEnvelope, &heldProcessor->voices[(size_t) v].filterEnvelope,
                                    &heldProcessor->voices[(size_t) v].resonanceEnvelope })
            {
                envelope->setSampleRate (48000.0);
                envelope->noteOn();
            }
            plainEngine->voices[(size_t) v] = heldProcessor->voices[(size_t) v];
        }
        // Its envelopes idle, this voice ends at its first control step.
        if (oneEnds)
        {
            heldProcessor->voices[(size_t) callVoices[4]].ampEnvelope.reset();
            heldProcessor->voices[(size_t) callVoices[4]].filterEnvelope.reset();
            heldProcessor->voices[(size_t) callVoices[4]].level = 0.0f;
        }

        Engine::ModelOffsets routed {};
        routed[ModelParameter::bodySize] = 0.5f;

        RenderCall call = both.beginCall (0.3f, 0.6f, (int) callVoices.size());
        call.tier.end.level = 1.0e-4f;
        heldProcessor->holdVoiceControl (call, callVoices.data(), (int) callVoices.size());
        heldProcessor->holdStringModelLanes (callVoices.data(), (int) callVoices.size());
        ASSERT_TRUE (heldProcessor->heldVoiceControl.holding());

        constexpr int routedVoice = 10, routedFrom = 150;
        int ended = 0;
        for (int i = 0; i < 300; ++i)
        {
            SampleModulation modulation;
            modulation.lfo1 = 0.2f * std::sin (0.03f * (float) i);
            modulation.lfo3 = 0.25f;

            const auto soundingLanes = heldProcessor->heldVoiceControl.stepControl();
            SampleSources sources {};
            SoundingVoices heldSounding {};
            int sounding = 0;
            for (int c = 0; c < (int) callVoices.size(); ++c)
            {
                const int v = callVoices[(size_t) c];
                if (((soundingLanes >> c) & 1u) == 0)
                {
                    ended += i == 0 ? 1 : 0;
                    continue;
                }
                const auto control = heldProcessor->heldVoiceControl.sample (c);
                auto& s = sources[(size_t) sounding];
                s.modelRuns = (i + v) % 5 != 0;
                s.modelOffsets = v == routedVoice && i >= routedFrom ? &routed : &Engine::noModelOffsets;
                s.ampEnvelope = control.amp;
                s.modelThirdEnvelope = control.thirdSmoothed;
                s.layerSum = random.nextFloat() - 0.5f;
                heldSounding[(size_t) sounding++] = &heldProcessor->voices[(size_t) v];
            }
            ASSERT_TRUE (both.sameModelSums (call, modulation, heldSounding, sources, sounding)) << "one ends: " << oneEnds << ", sample " << i;
            for (int v : callVoices)
                for (auto* p : { heldProcessor.get(), plainEngine.get() })
                    p->voices[(size_t) v].age += 1.0 / 48000.0;
        }
        EXPECT_EQ (ended, oneEnds ? 1 : 0);
        heldProcessor->heldVoiceControl.endCall();
        heldProcessor->finishStringModelCall();
        plainEngine->finishStringModelCall();
    }
}

// A call without modulation, with enough voices for a block of sixteen lanes, where one voice
// still glides towards its pitch: the engine has the lanes read the other voices' pitch once
// for the call only while none glides, so every sum matches the engine that gathers its lanes
// every sample.
TEST (StringModelLanes, AGlideKeepsTheHeldLanesReadingThePitchUnderModulationOff)
{
    juce::Random random (911);
    HeldAndPlain both;
    auto& heldProcessor = both.held;
    auto& plainEngine = both.plain;

    constexpr int voiceCount = 16, glidingVoice = 6;
    std::array<int, voiceCount> callVoices {};
    for (int c = 0; c < voiceCount; ++c)
    {
        callVoices[(size_t) c] = c;
        auto& v = heldProcessor->voices[(size_t) c];
        randomVoice (random, v);
        v.walk1 = 0.0f;
        if (c == glidingVoice)
            v.targetPitch = 1.5 * v.currentPitch;
        plainEngine->voices[(size_t) c] = v;
    }

    const RenderCall call = both.beginCall (MacroScene {}.shapedTone, 0.6f, voiceCount);
    heldProcessor->holdStringModelLanes (callVoices.data(), voiceCount, true);

    for (int i = 0; i < 200; ++i)
    {
        SampleModulation modulation;
        SampleSources sources {};
        SoundingVoices heldSounding {};
        for (int c = 0; c < voiceCount; ++c)
        {
            auto& s = sources[(size_t) c];
            s.modelRuns = true;
            s.modelOffsets = &Engine::noModelOffsets;
            s.ampEnvelope = random.nextFloat();
            s.modelThirdEnvelope = random.nextFloat();
            heldSounding[(size_t) c] = &heldProcessor->voices[(size_t) c];
        }
        ASSERT_TRUE (both.sameModelSums (call, modulation, heldSounding, sources, voiceCount)) << "sample " << i;

        for (auto* p : { heldProcessor.get(), plainEngine.get() })
            for (int c = 0; c < voiceCount; ++c)
            {
                auto& v = p->voices[(size_t) c];
                v.currentPitch += (v.targetPitch - v.currentPitch) * 0.01;
                v.age += 1.0 / 48000.0;
            }
    }
    heldProcessor->finishStringModelCall();
    plainEngine->finishStringModelCall();
}

// The lanes held for a call with the step of every instruction set the engine has, over voice
// counts that group differently and steps of up to two or four groups: eleven voices make two full
// groups, which the wider sets step together, and an odd group of three; thirteen make four groups,
// the last of one voice, which the AVX-512 set steps together; sixteen make four full groups (in
// one pass or two pairs); nineteen four groups in one pass and a fifth of three on its own. Along the way the second group sits out a stretch (so a group
// runs alone where it would be paired, and a quad runs with a group sitting out), voices sit out
// single samples, one stops for good mid-call, and two are released to the one-voice form. Between
// samples the voices' values that other stages move change as they would: the drift walk (so the
// loop lengths follow), a glide and a velocity (so the caches rebuild), the random state and the
// tone's phase. Some calls keep every voice's pitch and velocity with its walk at 0, as a call
// without modulation does, and have the lanes read those once. Some hold the random states and
// tone phases in the call's rows, where the changes between samples go (those release no voice).
// Every output and the state at the call's end match the one-voice form bit for bit.
TEST (StringModelLanes, HeldLanesOfEveryInstructionSetMatchTheOneVoiceForm)
{
    constexpr int samples = 300;
    constexpr int stoppingVoice = 5, stopsAt = 120;
    constexpr int releasedFromPair = 2, releasedFromOdd = 9, releasedAt = 200;

    if (engine::instructionSetSupported (engine::InstructionSet::avx512))
        EXPECT_NE (blockStepFor (engine::InstructionSet::avx512), nullptr);

    for (const auto set : { engine::InstructionSet::sse2, engine::InstructionSet::avx2, engine::InstructionSet::avx512 })
    {
        if (! engine::instructionSetSupported (set))
            continue;
        struct Case
        {
            int voiceCount, widestStep;
            bool keysSteady; // pitch and velocity kept for the call, walks at 0 (the call's modulation is off)
            bool rows;       // random states and sine phases held in the call's rows
        };
        for (const auto [voiceCount, widestStep, keysSteady, rows] :
             { Case { 11, 2, false, false }, Case { 13, 4, false, false }, Case { 16, 4, false, false }, Case { 16, 2, false, false },
               Case { 19, 4, false, false }, Case { 16, 4, true, false }, Case { 19, 4, true, false }, Case { 11, 2, true, true },
               Case { 13, 4, false, true }, Case { 16, 4, true, true }, Case { 19, 4, true, true } })
        {
            juce::Random random (77 + voiceCount);
            for (const auto [type, modeCount] : { std::pair { 0, 4 }, std::pair { 1, 2 }, std::pair { numTypes - 1, 3 } })
            {
                SCOPED_TRACE (testing::Message() << "instruction set " << static_cast<int> (set) << ", voices " << voiceCount << " by "
                                                 << widestStep << ", type " << type << ", modes " << modeCount << ", steady keys "
                                                 << keysSteady << ", rows " << rows);
                const ModelInputs in = randomInputs (random, type, (type + 1) % numTypes, (type + 2) % numTypes);
                ModelRecords records = buildModelRecords (in);
                records.build = 1;

                TwinVoices twins (random, voiceCount);
                auto& heldVoices = twins.held;
                auto& plainVoices = twins.plain;
                auto& voicePointers = twins.pointers;
                auto& cachePointers = twins.cachePointers;

                const auto moveVoice = [keysSteady = keysSteady] (SynthVoice& voice, std::uint32_t& randomState, double& sinePhase, int v, int i)
                {
                    if (keysSteady)
                        voice.walk1 = 0.0f;
                    else if (i % 10 == v % 10)
                        voice.walk1 = std::sin (0.37f * static_cast<float> (i + v));
                    if (i == 150 && v % 5 == 3 && ! keysSteady)
                        voice.currentPitch *= 1.0125;
                    if (i == 170 && v % 6 == 1 && ! keysSteady)
                        voice.velocity = 0.5f * voice.velocity + 0.25f;
                    if (i == 50 && v % 4 == 2)
                        randomState = 0x9e3779b9u + static_cast<std::uint32_t> (v);
                    sinePhase += 0.001 * (v + 1);
                };

                auto splatted = std::make_unique<LaneCoefficients>();
                auto held = std::make_unique<HeldModelLanes> (set, widestStep);
                engine::HeldVoiceRows heldRows;
                if (rows)
                    heldRows.beginCall (voicePointers.data(), voiceCount);
                const engine::SharedVoiceRows shared = heldRows.rows();
                held->beginCall (voicePointers.data(), cachePointers.data(), voiceCount, keysSteady, shared);

                for (int i = 0; i < samples; ++i)
                {
                    SampleInputs sample;
                    sample.lfo1 = 2.0f * random.nextFloat() - 1.0f;
                    sample.lfo2 = 2.0f * random.nextFloat() - 1.0f;
                    sample.lfo3 = 2.0f * random.nextFloat() - 1.0f;
                    sample.sampleRate = 48000.0;
                    sample.modeCount = modeCount;
                    ModelCoefficients model;
                    buildModelCoefficients (model, in, records, sample.lfo1, sample.lfo2, modeCount);
                    splatted->splatFrom (model, 0);

                    if (i == releasedAt && ! rows)
                        for (int v : { releasedFromPair, releasedFromOdd })
                            held->release (v);

                    bool running[HeldModelLanes::maxVoices] {};
                    float amp[HeldModelLanes::maxVoices] {}, third[HeldModelLanes::maxVoices] {}, out[HeldModelLanes::maxVoices] {};
                    for (int v = 0; v < voiceCount; ++v)
                    {
                        const bool groupResting = v >= 4 && v < 8 && i >= 60 && i < 100;
                        running[v] = (i + v) % 7 != 0 && ! groupResting && ! (v == stoppingVoice && i >= stopsAt);
                        amp[v] = random.nextFloat();
                        third[v] = random.nextFloat();
                        auto& heldVoice = *heldVoices[(size_t) v];
                        auto& plainVoice = *plainVoices[(size_t) v];
                        moveVoice (heldVoice, rows ? shared.randomStates[v] : heldVoice.randomState,
                                   rows ? shared.sinePhases[v] : heldVoice.sinePhase, v, i);
                        moveVoice (plainVoice, plainVoice.randomState, plainVoice.sinePhase, v, i);
                    }
                    held->render (running, amp, third, records, model, *splatted, sample, out);

                    for (int v = 0; v < voiceCount; ++v)
                    {
                        if (! running[v])
                            continue;
                        auto plainSample = sample;
                        plainSample.ampEnvelope = amp[v];
                        plainSample.thirdEnvelope = third[v];
                        const float expected = renderModelSample (*plainVoices[(size_t) v], in, records, plainSample);
                        const bool released = i >= releasedAt && ! rows && (v == releasedFromPair || v == releasedFromOdd);
                        const float got = released ? renderModelSample (*heldVoices[(size_t) v], in, records, plainSample) : out[v];
                        ASSERT_TRUE (sameBits (got, expected)) << "sample " << i << ", voice " << v << ": " << got << " vs " << expected;
                    }
                    for (int v = 0; v < voiceCount; ++v)
                    {
                        heldVoices[(size_t) v]->age += 1.0 / 48000.0;
                        plainVoices[(size_t) v]->age += 1.0 / 48000.0;
                    }
                }

                held->endCall();
                heldRows.endCall();
                for (int v = 0; v < voiceCount; ++v)
                    EXPECT_TRUE (sameState (*heldVoices[(size_t) v], *plainVoices[(size_t) v])) << "voice " << v;
            }
        }
    }
}

// Voices whose model parameters are routed play records and coefficients of their own in the held
// lanes, next to voices playing the call's in the same groups. Each routed voice's offsets are
// drawn anew every few samples (the edge values among them: NaN, the ends, beyond them, negative
// zero), the LFOs move every sample, some voices sit samples out and one stops being routed
// halfway; for a while every voice plays the same records of its own. With the group step of every
// instruction set, and with the pair step beside it for the call's groups, every output and the
// state at the call's end match the one-voice form of each voice's own inputs bit for bit.
TEST (StringModelLanes, HeldLanesGiveRoutedVoicesTheirOwnRecordsBitForBit)
{
    constexpr int samples = 240;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::array<float, 6> edgeOffsets { nan, 1.0f, -1.0f, 1.7f, -0.0f, -3.0f };

    for (const auto set : { engine::InstructionSet::sse2, engine::InstructionSet::avx2, engine::InstructionSet::avx512 })
    {
        if (! engine::instructionSetSupported (set))
            continue;
        for (const int voiceCount : { 7, 16 })
        {
            SCOPED_TRACE (testing::Message() << "instruction set " << static_cast<int> (set) << ", voices " << voiceCount);
            juce::Random random (640 + voiceCount);
            const int type = voiceCount % numTypes;
            const ModelInputs callInputs = randomInputs (random, type, (type + 3) % numTypes, (type + 5) % numTypes);
            ModelRecords callRecords = buildModelRecords (callInputs);
            std::uint64_t stamps = 0;
            callRecords.build = ++stamps;
            ModelCoefficientCache callCoefficients;

            TwinVoices twins (random, voiceCount);
            auto& heldVoices = twins.held;
            auto& plainVoices = twins.plain;
            auto& voicePointers = twins.pointers;
            auto& cachePointers = twins.cachePointers;
            auto voiceRecords = std::make_unique<VoiceRecords[]> ((size_t) voiceCount);
            std::vector<std::array<float, numModelParameters>> offsets ((size_t) voiceCount);

            auto splatted = std::make_unique<LaneCoefficients>();
            auto held = std::make_unique<HeldModelLanes> (set);
            held->beginCall (voicePointers.data(), cachePointers.data(), voiceCount, false, {}, true);
            ASSERT_TRUE (held->takesOwnRecords());

            for (int i = 0; i < samples; ++i)
            {
                SampleInputs sample;
                sample.lfo1 = 2.0f * random.nextFloat() - 1.0f;
                sample.lfo2 = i % 40 < 20 ? 0.25f : 2.0f * random.nextFloat() - 1.0f; // still for a while, then moving
                sample.lfo3 = 2.0f * random.nextFloat() - 1.0f;
                sample.sampleRate = 48000.0;
                sample.modeCount = i < 120 ? 4 : 2;
                const ModelCoefficients& model = callCoefficients.coefficientsFor (callInputs, callRecords, sample, stamps);
                splatted->splatFrom (model, callCoefficients.stamp());

                std::uint32_t running = 0, routed = 0;
                std::array<OwnModel, HeldModelLanes::maxVoices> own {};
                std::vector<ModelInputs> inputs ((size_t) voiceCount, callInputs);
                float amp[HeldModelLanes::maxVoices] {}, third[HeldModelLanes::maxVoices] {}, out[HeldModelLanes::maxVoices] {};
                for (int v = 0; v < voiceCount; ++v)
                {
                    const bool runs = (i + v) % 7 != 0 && ! (v >= 4 && v < 8 && i >= 60 && i < 90);
                    // For a while every voice plays voice 0's records (all routed alike).
                    const bool alike = i >= 100 && i < 140;
                    const bool isRouted = alike || (v < 8 && v % 3 != 1 && ! (v == 2 && i >= samples / 2));
                    running |= runs ? 1u << v : 0u;
                    amp[v] = random.nextFloat();
                    third[v] = random.nextFloat();
                    auto& o = offsets[(size_t) v];
                    if (i % (1 + v % 4) == 0)
                        for (auto& x : o)
                            x = random.nextFloat() < 0.1f ? edgeOffsets[(size_t) random.nextInt ((int) edgeOffsets.size())]
                                                          : 2.0f * random.nextFloat() - 1.0f;
                    if (! isRouted)
                        continue;
                    routed |= 1u << v;
                    if (alike && v > 0)
                    {
                        own[(size_t) v] = own[0];
                        inputs[(size_t) v] = inputs[0];
                        continue;
                    }
                    auto& mine = voiceRecords[(size_t) v];
                    const ModelRecords& records = mine.recordsFor (callInputs, callRecords.build, o, stamps);
                    const ModelCoefficients& coefficients = mine.coefficients.coefficientsFor (mine.inputs(), records, sample, stamps);
                    own[(size_t) v] = { &records, &coefficients, mine.coefficients.stamp() };
                    inputs[(size_t) v].offsets = o;
                }
                held->render (running, amp, third, callRecords, model, *splatted, sample, out, routed & running, own.data(),
                              callCoefficients.stamp());

                for (int v = 0; v < voiceCount; ++v)
                {
                    if (((running >> v) & 1u) != 0)
                    {
                        // The voice's inputs gathered and its records built afresh.
                        auto plainSample = sample;
                        plainSample.ampEnvelope = amp[v];
                        plainSample.thirdEnvelope = third[v];
                        const ModelInputs& in = inputs[(size_t) v];
                        const float expected = renderModelSample (*plainVoices[(size_t) v], in, buildModelRecords (in), plainSample);
                        ASSERT_TRUE (sameBits (out[v], expected)) << "sample " << i << ", voice " << v << ": " << out[v] << " vs " << expected;
                    }
                    heldVoices[(size_t) v]->age += 1.0 / 48000.0;
                    plainVoices[(size_t) v]->age += 1.0 / 48000.0;
                    plainVoices[(size_t) v]->walk1 = heldVoices[(size_t) v]->walk1 = std::sin (0.3f * static_cast<float> (i + v));
                }
            }

            held->endCall();
            for (int v = 0; v < voiceCount; ++v)
                EXPECT_TRUE (sameState (*heldVoices[(size_t) v], *plainVoices[(size_t) v])) << "voice " << v;
        }
    }
}

// A call with voice routes holds its model lanes as well: the routed voices, their offsets moving
// every sample, play records of their own in their lanes (shared between voices whose offsets are
// alike, and for a while the same for every voice), beside voices playing the call's. Every
// sum matches the engine that gathers its lanes every sample and sends routed voices to the
// one-voice form; after a voice ends the held engine does the same, and at the call's end every
// voice's state matches.
TEST (StringModelLanes, RoutedVoicesOfAHeldCallPlayTheirOwnRecordsInTheLanes)
{
    juce::Random random (6464);
    HeldAndPlain both;
    auto& heldProcessor = both.held;
    auto& plainEngine = both.plain;

    const std::array<int, 9> callVoices { 0, 1, 2, 3, 5, 6, 7, 8, 11 };
    both.randomVoicesAt (random, callVoices.data(), (int) callVoices.size());

    std::array<Engine::ModelOffsets, Engine::numVoices> routed {};
    const RenderCall call = both.beginCall (0.4f, 0.7f, (int) callVoices.size());
    heldProcessor->holdStringModelLanes (callVoices.data(), (int) callVoices.size(), false, true);

    constexpr int endingVoice = 6, endsAt = 250;
    for (int i = 0; i < 300; ++i)
    {
        SampleModulation modulation;
        modulation.lfo1 = 0.8f * std::sin (0.03f * (float) i);
        modulation.lfo2 = 0.6f * std::cos (0.05f * (float) i);
        modulation.lfo3 = -0.3f;

        // Voices of a four alike (the same sources), but one that turns NaN; for a while every
        // voice routed alike.
        const bool allAlike = i >= 150 && i < endsAt;
        SampleSources sources {};
        SoundingVoices heldSounding {};
        const int sounding = both.heldSources (random, callVoices.data(), (int) callVoices.size(), i, sources, heldSounding, [&] (int v) {
            auto& offsets = routed[(size_t) v];
            const int four = allAlike ? 0 : v / 4;
            offsets[ModelParameter::stringSympathetic] = std::sin (0.01f * (float) (i * (1 + four)));
            offsets[ModelParameter::bodyWarp] = modulation.lfo1;
            offsets[ModelParameter::bodySpread] = v == 2 && i > 100 && ! allAlike ? std::numeric_limits<float>::quiet_NaN() : -modulation.lfo2;
            offsets[ModelParameter::exciterTone] = 0.3f * (float) (four % 2);
            return allAlike || v % 3 != 1 ? &offsets : &Engine::noModelOffsets;
        });
        ASSERT_TRUE (both.sameModelSums (call, modulation, heldSounding, sources, sounding)) << "sample " << i;
        both.ageVoices (callVoices.data(), (int) callVoices.size(), i, endingVoice, endsAt);
    }

    heldProcessor->finishStringModelCall();
    plainEngine->finishStringModelCall();
    for (int v : callVoices)
        if (v != endingVoice)
            EXPECT_TRUE (sameState (heldProcessor->voices[(size_t) v], plainEngine->voices[(size_t) v])) << "voice " << v;
}
} // namespace stringmodellanestests
} // namespace
