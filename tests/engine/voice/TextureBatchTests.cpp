#include "engine/Engine.h"
#include "engine/voice/HeldVoiceRows.h"
#include "engine/voice/TextureBatch.h"
#include "support/PreparedEngine.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
namespace texturebatchtests
{
// The texture layers of a call's voices side by side against renderTextures, the plain form, one
// voice at a time: every state field the layers move matches bit for bit; the texture values and
// the smoothed sum agree to within float rounding. The lanes work out what only sounds in single
// precision (sines folded in float, harmonics by angle sums and recurrences, float rotors, tanh),
// where the plain form works in double and rounds to float at the end; on these cases the two
// differ by under 1e-8 on texture values of up to about 0.1. Every form of the kernel the engine
// runs (SSE2, AVX2, AVX-512) renders the same voices, and all give the same bits.
namespace
{
constexpr double sampleRate = 48000.0;

float textureTolerance (float expected)
{
    return 1e-7f + 1e-6f * std::abs (expected);
}

template <typename T>
bool sameBits (const T& a, const T& b)
{
    return std::memcmp (&a, &b, sizeof (T)) == 0;
}

// The fields the texture layers read or move, named where they differ.
::testing::AssertionResult sameTextureState (const SynthVoice& a, const SynthVoice& b)
{
    juce::StringArray differing;
#define HALMO_COMPARE_BITS(field) \
    if (! sameBits (a.field, b.field)) \
        differing.add (#field);
    HALMO_COMPARE_BITS (subPhase)
    HALMO_COMPARE_BITS (shimmerPhase)
    HALMO_COMPARE_BITS (texturePhase)
    HALMO_COMPARE_BITS (auraPhaseA)
    HALMO_COMPARE_BITS (auraPhaseB)
    HALMO_COMPARE_BITS (sinePhase)
    HALMO_COMPARE_BITS (glowPhase)
    HALMO_COMPARE_BITS (tablePhase)
    HALMO_COMPARE_BITS (harmonicPhase)
    HALMO_COMPARE_BITS (noiseTexturePhase)
    HALMO_COMPARE_BITS (grainClock)
    HALMO_COMPARE_BITS (grainOffset)
    HALMO_COMPARE_BITS (nextGrainOffset)
    HALMO_COMPARE_BITS (grainMorph)
    HALMO_COMPARE_BITS (nextGrainMorph)
    HALMO_COMPARE_BITS (airWalk)
    HALMO_COMPARE_BITS (textureNoiseState)
    HALMO_COMPARE_BITS (randomState)
#undef HALMO_COMPARE_BITS
    if (differing.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "fields differ: " << differing.joinIntoString (", ");
}

// A voice in the middle of a note: phases anywhere in their cycle, walks and noise states moving.
void scatterVoice (SynthVoice& v, juce::Random& random, double pitch)
{
    v.active = true;
    v.currentPitch = v.targetPitch = pitch;
    for (double* phase : { &v.subPhase, &v.shimmerPhase, &v.texturePhase, &v.auraPhaseA, &v.auraPhaseB, &v.sinePhase, &v.glowPhase,
                           &v.tablePhase, &v.harmonicPhase, &v.noiseTexturePhase })
        *phase = random.nextDouble() * engine::twoPi;
    // Some voices just short of the end of a grain, so that grains start within the run.
    v.grainClock = random.nextBool() ? 0.9995 + 0.0005 * random.nextDouble() : random.nextDouble();
    v.grainOffset = random.nextFloat();
    v.nextGrainOffset = random.nextFloat();
    v.grainMorph = random.nextFloat();
    v.nextGrainMorph = random.nextFloat();
    v.airWalk = random.nextFloat() - 0.5f;
    for (auto& q : v.textureNoiseState)
        q = 0.2f * (random.nextFloat() - 0.5f);
    v.textureSmoothed = 0.1f * (random.nextFloat() - 0.5f);
    v.randomState = (std::uint32_t) random.nextInt (2147483646) + 1;
    v.voiceSeed = 2.0f * random.nextFloat() - 1.0f;
    v.textureVariation = 0.3f * (random.nextFloat() - 0.5f);
    v.textureRateVariation = random.nextFloat() - 0.5f;
    v.slowDrift = random.nextFloat() - 0.5f;
    v.filterFollower = random.nextFloat();
    v.brightnessFollower = random.nextFloat();
}

// Every setting the texture layers read, each set to what `valueOf` gives, in a fixed order.
template <typename ValueOf>
void setTextureSettings (PresetRecord& s, ValueOf&& valueOf)
{
    for (float* value : { &s.aether, &s.drift, &s.tone, &s.motion, &s.depth, &s.width, &s.space, &s.air, &s.warmth, &s.auraAmount,
                          &s.auraMorph, &s.harmonicGlowAmount, &s.harmonicTilt, &s.airTextureAmount, &s.airTextureColor, &s.env2Amount,
                          &s.env3Amount, &s.internalMotion1, &s.internalMotion2, &s.internalMotion3, &s.slowDriftAmount, &s.voiceVariation })
        *value = valueOf();
}

MacroScene scatterScene (const MacroScene& base, juce::Random& random, float spread)
{
    MacroScene scene = base;
    for (float* value : { &scene.shapedAether, &scene.shapedDrift, &scene.shapedTone, &scene.shapedAir, &scene.shapedMotion, &scene.shapedBody,
                          &scene.shapedSpace, &scene.shapedWarmth })
        *value = juce::jlimit (0.0f, 1.0f, *value + spread * (random.nextFloat() - 0.5f));
    return scene;
}

// A engine whose texture settings lie between 0.3 and 0.9 (the aura rate at 0.1), so that every
// layer sounds.
std::unique_ptr<Engine> processorWithEveryLayer (juce::Random& random)
{
    auto engine = std::make_unique<Engine>();
    testsupport::prepareEngineToPlay (*engine, sampleRate, 512);
    setTextureSettings (engine->settings, [&] { return 0.3f + 0.6f * random.nextFloat(); });
    engine->settings.auraRate = 0.1f;
    return engine;
}

// The forms of the kernel this engine runs.
std::vector<engine::InstructionSet> supportedSets()
{
    std::vector<engine::InstructionSet> sets;
    for (auto set : { engine::InstructionSet::sse2, engine::InstructionSet::avx2, engine::InstructionSet::avx512 })
        if (engine::instructionSetSupported (set))
            sets.push_back (set);
    return sets;
}
} // namespace

TEST (TextureBatch, VoicesSideBySideMatchThePlainForm)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Random random (20261213);
    PresetRecord settings;

    struct Case
    {
        const char* what;
        int character, voices;
        bool ownScenes;   // voice routes: each voice its own scene and gain offsets
        bool quiet;       // settings where some layers fall silent for some voices only
        bool steady;      // the modulation-off switch: no motion signal, no slow drift
        bool stillFirstFour = false; // no motion signal, and no slow drift in the first four voices
        // Voices that come and go: one ends halfway through the second call (as a voice reset by the
        // render does), one sits out samples 30 to 59 of every call, one starts with the third call
        // (its lane held another voice before). -1 for none.
        int ending = -1, sittingOut = -1, starting = -1;
    };
    const Case cases[] = {
        { "default sound, four voices", 0, 4, false, false, false },
        { "default sound, nine voices in three groups", 0, 9, false, false, false },
        { "subharmonic body, three voices", 1, 3, false, false, false },
        { "glass third, routed voices", 2, 4, true, false, false },
        { "metal fifth, two routed voices", 3, 2, true, false, false },
        { "a character past the table, one voice", 7, 1, false, false, false },
        { "levels at the edge, routed voices", 0, 4, true, true, false, false, 1 },
        { "modulation off, six voices", 0, 6, false, false, true },
        { "modulation off, glass third, four voices", 2, 4, false, false, true },
        { "modulation off, metal fifth, five voices, one gliding", 3, 5, false, false, true },
        // Full mode: every lane of the wider forms' groups holds a voice.
        { "default sound, sixteen routed voices", 0, 16, true, false, false },
        { "modulation off, sixteen voices", 0, 16, false, false, true },
        // Voices without drift next to voices with it, in one group of the wider forms.
        { "no motion signal, drift in the last five of nine voices", 0, 9, false, false, false, true },
        // Odd counts in the widest groups: lanes without a voice, voices leaving and joining.
        { "default sound, thirteen voices coming and going", 0, 13, false, false, false, false, 11, 6, 3 },
        { "routed voices, fifteen coming and going", 2, 15, true, false, false, false, 14, 0, 9 },
        { "modulation off, eleven voices coming and going", 0, 11, false, false, true, false, 4, 10, 7 },
        { "no motion signal, no drift in the first four of seventeen voices coming and going", 3, 17, false, false, false, true, 2, 16, 5 },
        // A full group of the widest form that loses and regains lanes within a call, and one that
        // gains its last voice only with the third call.
        { "routed voices, sixteen coming and going", 1, 16, true, false, false, false, 12, 5, 9 },
        { "modulation off, sixteen voices, the last joining late", 0, 16, false, false, true, false, -1, -1, 15 },
    };

    for (const auto& c : cases)
    {
        auto engine = std::make_unique<Engine>();
        testsupport::prepareEngineToPlay (*engine, sampleRate, 512);
        auto& s = engine->settings;
        setTextureSettings (s, [&] { return c.quiet ? 0.0f : random.nextFloat(); });
        s.auraCharacter = c.character;
        s.auraRate = 0.008f + 0.2f * random.nextFloat();
        s.breathe = random.nextBool();
        MacroScene callScene = engine->computeMacroScene();
        if (c.quiet)
        {
            // The call's levels just above 5e-4, each voice's either side of it.
            for (float* value : { &callScene.shapedAether, &callScene.shapedDrift, &callScene.shapedTone, &callScene.shapedAir,
                                  &callScene.shapedMotion, &callScene.shapedBody, &callScene.shapedSpace, &callScene.shapedWarmth })
                *value = 0.004f;
            callScene.shapedGlow = callScene.airSquared = 0.0f;
        }
        const auto call = engine::makeTextureCallValues (s, callScene, chooseRenderTier (0, c.voices), 0.3f, 0.2f, sampleRate);

        std::vector<SynthVoice> plain ((size_t) c.voices);
        std::vector<MacroScene> scenes;
        std::vector<engine::TextureGainOffsets> offsets;
        for (int v = 0; v < c.voices; ++v)
        {
            // Pitches from deep bass to where only two harmonic partials fit.
            scatterVoice (plain[(size_t) v], random, v == 0 ? 15000.0 : 40.0 * std::pow (2.0, 8.0 * random.nextDouble()));
            scenes.push_back (c.ownScenes ? scatterScene (callScene, random, c.quiet ? 0.008f : 0.6f) : callScene);
            if (c.quiet)
                plain[(size_t) v].textureVariation = -0.01f;
            if (c.steady || (c.stillFirstFour && v < 4))
                plain[(size_t) v].slowDrift = 0.0f;
            const auto offset = [&] { return c.ownScenes ? 2.0f * random.nextFloat() - 1.0f : 0.0f; };
            offsets.push_back ({ offset(), offset(), offset(), offset() });
        }
        if (c.character == 3 && c.steady)
            plain[4].targetPitch = plain[4].currentPitch * 1.5; // the call turns no rotors

        // One set of voices per form of the kernel the engine runs, SSE2 first, each once with the
        // table, sub and texture phases going out to the voices every sample (as when the engine
        // layers and the one-voice output steps read them), once with them kept in the lanes
        // until the call's end, once more so with the followers read from rows by call index, and
        // once with the random states and sine phases held in the call's rows as well.
        struct Form
        {
            engine::InstructionSet set;
            engine::TexturePhaseSharing sharing;
            bool followerRows = false;
            bool voiceRows = false;
        };
        std::vector<Form> sets;
        for (auto set : { engine::InstructionSet::sse2, engine::InstructionSet::avx2, engine::InstructionSet::avx512 })
            if (engine::instructionSetSupported (set))
            {
                for (bool shared : { true, false })
                    sets.push_back ({ set, { shared, shared, shared } });
                sets.push_back ({ set, { false, false, false }, true });
                sets.push_back ({ set, { false, false, false }, true, true });
            }
        const int forms = (int) sets.size();
        std::vector<std::vector<SynthVoice>> sideBySide ((size_t) forms, plain);

        // A voice that starts later waits outside the calls; its fresh state is the same in every form.
        if (c.starting >= 0)
        {
            plain[(size_t) c.starting].active = false;
            for (auto& form : sideBySide)
                form[(size_t) c.starting].active = false;
        }

        // Calls of 150 samples over the voices active at their start, as the render makes them.
        // The follower rows move every sample, as the voices' own fields do; past the call's voices
        // they hold no number.
        alignas (64) float brightnessRow[engine::SideBySideTextures::maxVoices], filterRow[engine::SideBySideTextures::maxVoices];
        std::vector<std::unique_ptr<engine::SideBySideTextures>> textures;
        for (const auto& form : sets)
            textures.push_back (std::make_unique<engine::SideBySideTextures> (form.set));
        std::vector<engine::HeldVoiceRows> voiceRows ((size_t) forms);
        for (int start = 0; start < 600; start += 150)
        {
            if (start == 300 && c.starting >= 0)
            {
                scatterVoice (plain[(size_t) c.starting], random, 220.0);
                if (c.steady)
                    plain[(size_t) c.starting].slowDrift = 0.0f; // the render zeroes a joining voice's drift
                for (auto& form : sideBySide)
                    form[(size_t) c.starting] = plain[(size_t) c.starting];
            }
            std::vector<int> callVoices;
            for (int v = 0; v < c.voices; ++v)
                if (plain[(size_t) v].active)
                    callVoices.push_back (v);
            const int callCount = (int) callVoices.size();

            std::vector<std::vector<SynthVoice*>> voices ((size_t) forms);
            for (size_t k = 0; k < voices.size(); ++k)
            {
                for (int v : callVoices)
                    voices[k].push_back (&sideBySide[k][(size_t) v]);
                const auto rows = sets[k].followerRows ? engine::TextureFollowerRows { brightnessRow, filterRow } : engine::TextureFollowerRows {};
                if (sets[k].voiceRows)
                    voiceRows[k].beginCall (voices[k].data(), callCount);
                textures[k]->beginCall (voices[k].data(), callCount, call, callScene, c.ownScenes, engine::textureInput::all, c.steady, sets[k].sharing, rows,
                                        voiceRows[k].rows());
            }

            for (int sample = start; sample < start + 150; ++sample)
            {
                if (sample == 225 && c.ending >= 0)
                {
                    plain[(size_t) c.ending].reset();
                    for (auto& form : sideBySide)
                        form[(size_t) c.ending].reset();
                }

                std::fill (std::begin (brightnessRow), std::end (brightnessRow), std::numeric_limits<float>::quiet_NaN());
                std::fill (std::begin (filterRow), std::end (filterRow), std::numeric_limits<float>::quiet_NaN());
                for (int i = 0; i < callCount; ++i)
                {
                    const auto v = (size_t) callVoices[(size_t) i];
                    brightnessRow[i] = 0.5f + 0.5f * std::sin (0.02f * (float) sample + (float) v);
                    filterRow[i] = 0.5f + 0.5f * std::cos (0.03f * (float) sample + (float) v);
                    plain[v].brightnessFollower = brightnessRow[i], plain[v].filterFollower = filterRow[i];
                    for (auto& form : sideBySide)
                        form[v].brightnessFollower = brightnessRow[i], form[v].filterFollower = filterRow[i];
                }

                const float ms = c.steady || c.stillFirstFour ? 0.0f : 0.3f * std::sin (0.01f * (float) sample);
                const bool sittingOut = sample - start >= 30 && sample - start < 60;
                std::vector<engine::TextureVoiceInput> inputs ((size_t) callCount);
                std::vector<float> expected ((size_t) callCount);
                std::vector<std::vector<float>> rendered ((size_t) forms, expected);
                bool sounding[engine::SideBySideTextures::maxGroups * engine::textureLanes] {};
                for (int i = 0; i < callCount; ++i)
                {
                    const int v = callVoices[(size_t) i];
                    if (! plain[(size_t) v].active || (sittingOut && v == c.sittingOut))
                        continue;
                    const float amp = 0.5f + 0.5f * std::sin (0.003f * (float) (sample + 100 * v));
                    expected[(size_t) i] = engine::renderTextures (plain[(size_t) v], call, callScene, scenes[(size_t) v], offsets[(size_t) v], ms, amp);
                    inputs[(size_t) i] = { &scenes[(size_t) v], offsets[(size_t) v], amp };
                    sounding[i] = true;
                }
                for (size_t k = 0; k < rendered.size(); ++k)
                    textures[k]->render (sounding, inputs.data(), ms, rendered[k].data());

                // The texture phases, in each form's row every sample, and in its voices too where
                // they go out every sample; the random states and sine phases in the rows that hold them.
                for (size_t k = 0; k < textures.size(); ++k)
                    for (int i = 0; i < callCount; ++i)
                    {
                        const auto v = (size_t) callVoices[(size_t) i];
                        if (! plain[v].active)
                            continue;
                        ASSERT_TRUE (sameBits (textures[k]->texturePhases()[i], plain[v].texturePhase))
                            << c.what << ", form " << k << ", voice " << v << ", sample " << sample;
                        if (sets[k].voiceRows)
                        {
                            const auto held = voiceRows[k].rows();
                            ASSERT_EQ (held.randomStates[i], plain[v].randomState) << c.what << ", form " << k << ", voice " << v << ", sample " << sample;
                            ASSERT_TRUE (sameBits (held.sinePhases[i], plain[v].sinePhase))
                                << c.what << ", form " << k << ", voice " << v << ", sample " << sample;
                        }
                        if (sets[k].sharing.texturePhase)
                            ASSERT_TRUE (sameBits (sideBySide[k][v].texturePhase, plain[v].texturePhase))
                                << c.what << ", form " << k << ", voice " << v << ", sample " << sample;
                    }

                for (int i = 0; i < callCount; ++i)
                    if (sounding[i])
                    {
                        const int v = callVoices[(size_t) i];
                        ASSERT_NEAR (rendered[0][(size_t) i], expected[(size_t) i], textureTolerance (expected[(size_t) i]))
                            << c.what << ", voice " << v << ", sample " << sample;
                        for (size_t k = 1; k < rendered.size(); ++k)
                            ASSERT_TRUE (sameBits (rendered[k][(size_t) i], rendered[0][(size_t) i]))
                                << c.what << ", form " << k << ", voice " << v << ", sample " << sample;
                    }
            }
            for (auto& form : textures)
            {
                form->endCall();
                ASSERT_EQ (form->texturePhases(), nullptr) << c.what;
            }
            for (auto& rows : voiceRows)
                rows.endCall();

            for (size_t k = 0; k < sideBySide.size(); ++k)
                for (int v = 0; v < c.voices; ++v)
                {
                    const auto& a = sideBySide[k][(size_t) v];
                    const auto& b = plain[(size_t) v];
                    ASSERT_TRUE (sameTextureState (a, b)) << c.what << ", form " << k << ", voice " << v << ", call from " << start;
                    ASSERT_NEAR (a.textureSmoothed, b.textureSmoothed, textureTolerance (b.textureSmoothed)) << c.what << ", voice " << v;
                    ASSERT_TRUE (sameBits (a.textureSmoothed, sideBySide[0][(size_t) v].textureSmoothed)) << c.what << ", form " << k;
                }
        }
    }
}

// With voice routes the lanes read afresh each sample only the inputs the call's routes can move,
// and set anew only the factors whose inputs' bits moved; everything else holds from the call's
// first sample. Voices render through one call whose moving inputs are named, and beside them
// through one call per sample (every input read and every factor set at the call's start): the two
// give the same bits throughout, and match the plain form. Each input moves alone once (a factor
// that reads it but is not set anew when it moves shows there), then together as the render's
// routes move them; scenes ride across the layers' audibility and jump to the ends, offsets past them, and
// one voice is silent from the first sample, its lane reading another voice's inputs until it sounds.
// One voice glides through the call, so that its lanes read its pitch each sample while the other
// groups keep theirs.
TEST (TextureBatch, MovingInputsMatchAFullReadEverySample)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Random random (20261217);
    auto engine = processorWithEveryLayer (random);
    auto& s = engine->settings;
    const MacroScene callScene = engine->computeMacroScene();

    namespace in = engine::textureInput;
    struct Case
    {
        const char* what;
        engine::TextureInputs moving;
        int voices, character;
        bool jumps = false; // inputs jump to 0, 1, -0 and 5e-4 (scenes) or up to 1.3 either way (offsets)
    };
    const Case cases[] = {
        { "aether alone", in::aether, 5, 0 },
        { "drift alone", in::drift, 5, 1 },
        { "tone alone", in::tone, 5, 2 },
        { "air alone", in::air, 5, 3 },
        { "motion alone", in::motion, 5, 0 },
        { "body alone", in::body, 5, 1 },
        { "space alone", in::space, 5, 2 },
        { "warmth alone", in::warmth, 5, 3 },
        { "aura offset alone", in::auraOffset, 5, 0 },
        { "glow offset alone", in::glowOffset, 5, 0 },
        { "air offset alone", in::airOffset, 5, 0 },
        { "normaliser offset alone", in::normaliserOffset, 5, 0 },
        { "space and warmth with their offsets, sixteen voices", in::space | in::warmth | in::auraOffset | in::glowOffset, 16, 0 },
        { "every input, jumping, nine voices", in::all, 9, 2, true },
        { "tone, air and motion, jumping, one voice", in::tone | in::air | in::motion | in::airOffset, 1, 3, true },
    };

    const auto sets = supportedSets();

    const float jumpsTo[] = { 0.0f, 1.0f, -0.0f, 5e-4f };
    for (const auto& c : cases)
    {
        s.auraCharacter = c.character;
        const auto call = engine::makeTextureCallValues (s, callScene, chooseRenderTier (0, c.voices), 0.3f, 0.2f, sampleRate);
        std::vector<SynthVoice> plain ((size_t) c.voices);
        for (auto& voice : plain)
            scatterVoice (voice, random, 55.0 * std::pow (2.0, 6.0 * random.nextDouble()));
        plain[0].targetPitch = 1.5 * plain[0].currentPitch; // the first voice glides, sample by sample

        // The inputs of voice v at a sample: the moving ones swing around the call's, each voice at
        // its own pace; the others are the call's scene and no offsets for every voice.
        const auto inputsAt = [&] (int v, int sample, MacroScene& scene, engine::TextureGainOffsets& offsets)
        {
            scene = callScene;
            offsets = {};
            int k = 0;
            const auto move = [&] (float& value, engine::TextureInputs input, float low, float high)
            {
                ++k;
                if ((c.moving & input) == 0)
                    return;
                const float swing = 0.5f + 0.5f * std::sin (0.05f * (float) sample * (1.0f + 0.1f * (float) v) + (float) k);
                value = c.jumps && (sample + v + k) % 7 == 0 ? (low < 0.0f ? 1.3f * (2.0f * swing - 1.0f) * high : jumpsTo[(sample + k) % 4])
                                                              : low + (high - low) * swing;
            };
            move (scene.shapedAether, in::aether, 0.0f, 1.0f);
            move (scene.shapedDrift, in::drift, 0.0f, 1.0f);
            move (scene.shapedTone, in::tone, 0.0f, 1.0f);
            move (scene.shapedAir, in::air, 0.0f, 1.0f);
            move (scene.shapedMotion, in::motion, 0.0f, 1.0f);
            move (scene.shapedBody, in::body, 0.0f, 1.0f);
            move (scene.shapedSpace, in::space, 0.0f, 1.0f);
            move (scene.shapedWarmth, in::warmth, 0.0f, 1.0f);
            move (offsets.aura, in::auraOffset, -1.0f, 1.0f);
            move (offsets.glow, in::glowOffset, -1.0f, 1.0f);
            move (offsets.air, in::airOffset, -1.0f, 1.0f);
            move (offsets.normaliser, in::normaliserOffset, -1.0f, 1.0f);
        };

        for (auto set : sets)
        {
            std::vector<SynthVoice> moving = plain, full = plain, reference = plain;
            std::vector<SynthVoice*> movingVoices, fullVoices;
            for (int v = 0; v < c.voices; ++v)
                movingVoices.push_back (&moving[(size_t) v]), fullVoices.push_back (&full[(size_t) v]);
            engine::SideBySideTextures movingLanes (set), fullLanes (set);
            movingLanes.beginCall (movingVoices.data(), c.voices, call, callScene, true, c.moving, false);

            const int silentUntil = 40; // the last voice sounds from here on
            for (int sample = 0; sample < 200; ++sample)
            {
                std::vector<MacroScene> scenes ((size_t) c.voices);
                std::vector<engine::TextureVoiceInput> inputs ((size_t) c.voices);
                bool sounding[engine::SideBySideTextures::maxVoices] {};
                std::vector<float> expected ((size_t) c.voices);
                const float ms = 0.3f * std::sin (0.01f * (float) sample);
                for (int v = 0; v < c.voices; ++v)
                {
                    const auto i = (size_t) v;
                    inputsAt (v, sample, scenes[i], inputs[i].offsets);
                    inputs[i].voiceScene = &scenes[i];
                    inputs[i].ampEnvelope = 0.5f + 0.4f * std::sin (0.01f * (float) (sample + 30 * v));
                    for (auto* voice : { &reference[i], &moving[i], &full[i] })
                    {
                        if (v == 0)
                            voice->currentPitch += 0.01 * (voice->targetPitch - voice->currentPitch);
                        voice->slowDrift = 0.4f * std::sin (0.002f * (float) sample + (float) v);
                        voice->brightnessFollower = 0.5f + 0.5f * std::sin (0.02f * (float) sample + (float) v);
                        voice->filterFollower = 0.5f + 0.5f * std::cos (0.03f * (float) sample + (float) v);
                    }
                    sounding[i] = c.voices == 1 || v < c.voices - 1 || sample >= silentUntil;
                    if (sounding[i])
                        expected[i] = engine::renderTextures (reference[i], call, callScene, scenes[i], inputs[i].offsets, ms, inputs[i].ampEnvelope);
                }

                std::vector<float> movingOut ((size_t) c.voices), fullOut ((size_t) c.voices);
                movingLanes.render (sounding, inputs.data(), ms, movingOut.data());
                fullLanes.beginCall (fullVoices.data(), c.voices, call, callScene, true, c.moving, false);
                fullLanes.render (sounding, inputs.data(), ms, fullOut.data());
                fullLanes.endCall();
                for (int v = 0; v < c.voices; ++v)
                    if (sounding[(size_t) v])
                    {
                        ASSERT_TRUE (sameBits (movingOut[(size_t) v], fullOut[(size_t) v]))
                            << c.what << ", set " << (int) set << ", voice " << v << ", sample " << sample;
                        ASSERT_NEAR (movingOut[(size_t) v], expected[(size_t) v], textureTolerance (expected[(size_t) v]))
                            << c.what << ", set " << (int) set << ", voice " << v << ", sample " << sample;
                    }
            }
            movingLanes.endCall();
            for (int v = 0; v < c.voices; ++v)
            {
                ASSERT_TRUE (sameTextureState (moving[(size_t) v], full[(size_t) v])) << c.what << ", voice " << v;
                ASSERT_TRUE (sameTextureState (moving[(size_t) v], reference[(size_t) v])) << c.what << ", voice " << v;
                ASSERT_TRUE (sameBits (moving[(size_t) v].textureSmoothed, full[(size_t) v].textureSmoothed)) << c.what << ", voice " << v;
            }
        }
    }
}

// Lanes kept from call to call hold what they worked out before (the sines of the rotors' steps,
// the table rows of the grain reads) for as long as its inputs hold. Held voices render through one
// set of lanes across calls whose notes, glides and settings change in between, and through a
// fresh set of lanes every call beside them: the two give the same bits throughout.
TEST (TextureBatch, LanesKeptAcrossCallsMatchFreshLanes)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Random random (20261215);
    auto engine = processorWithEveryLayer (random);
    auto& s = engine->settings;

    constexpr int voiceCount = 16;
    std::vector<SynthVoice> voices (voiceCount);
    for (int v = 0; v < voiceCount; ++v)
    {
        scatterVoice (voices[(size_t) v], random, 110.0 * std::pow (2.0, 3.0 * random.nextDouble()));
        voices[(size_t) v].slowDrift = 0.0f; // the modulation-off switch holds it at 0
    }

    // What changes before each call; the first call finds the lanes new.
    struct Change
    {
        const char* what;
        void (*apply) (std::vector<SynthVoice>& voices, PresetRecord& settings, double& rate);
    };
    const Change changes[] = {
        { "first call", [] (std::vector<SynthVoice>&, PresetRecord&, double&) {} },
        { "nothing changes", [] (std::vector<SynthVoice>&, PresetRecord&, double&) {} },
        { "a new note in one voice", [] (std::vector<SynthVoice>& v, PresetRecord&, double&) { v[5].currentPitch = v[5].targetPitch = 523.25; } },
        { "a glide under way", [] (std::vector<SynthVoice>& v, PresetRecord&, double&) { v[9].targetPitch = 2.0 * v[9].currentPitch; } },
        { "the glide settled", [] (std::vector<SynthVoice>& v, PresetRecord&, double&) { v[9].currentPitch = v[9].targetPitch; } },
        { "the aura rate moves", [] (std::vector<SynthVoice>&, PresetRecord& p, double&) { p.auraRate = 0.2f; } },
        { "the motion setting moves", [] (std::vector<SynthVoice>&, PresetRecord& p, double&) { p.motion = 0.05f; } },
        { "the inner motion moves", [] (std::vector<SynthVoice>&, PresetRecord& p, double&) { p.internalMotion2 = 0.9f; } },
        { "the sample rate moves", [] (std::vector<SynthVoice>&, PresetRecord&, double& rate) { rate = 96000.0; } },
    };

    const auto sets = supportedSets();

    for (auto set : sets)
    {
        std::vector<SynthVoice> kept = voices, fresh = voices;
        PresetRecord settings = s;
        double rate = sampleRate;
        engine::SideBySideTextures keptLanes (set);
        for (const auto& change : changes)
        {
            change.apply (kept, settings, rate);
            change.apply (fresh, settings, rate);
            engine->settings = settings;
            const MacroScene scene = engine->computeMacroScene();
            // Each set of lanes its own call values: the harmonic weights they keep are theirs.
            const auto keptCall = engine::makeTextureCallValues (settings, scene, chooseRenderTier (0, voiceCount), 0.3f, 0.2f, rate);
            const auto freshCall = keptCall;

            std::array<SynthVoice*, voiceCount> keptVoices {}, freshVoices {};
            for (int v = 0; v < voiceCount; ++v)
                keptVoices[(size_t) v] = &kept[(size_t) v], freshVoices[(size_t) v] = &fresh[(size_t) v];
            engine::SideBySideTextures freshLanes (set);
            keptLanes.beginCall (keptVoices.data(), voiceCount, keptCall, scene, false, 0, true);
            freshLanes.beginCall (freshVoices.data(), voiceCount, freshCall, scene, false, 0, true);

            std::array<engine::TextureVoiceInput, voiceCount> inputs {};
            bool sounding[voiceCount];
            std::fill (std::begin (sounding), std::end (sounding), true);
            // Past two reseedings, so that every rotor seeds with the step it kept.
            for (int sample = 0; sample < 80; ++sample)
            {
                for (int v = 0; v < voiceCount; ++v)
                    inputs[(size_t) v] = { &scene, {}, 0.5f + 0.4f * std::sin (0.01f * (float) (sample + 50 * v)) };
                std::array<float, voiceCount> keptOut {}, freshOut {};
                keptLanes.render (sounding, inputs.data(), 0.0f, keptOut.data());
                freshLanes.render (sounding, inputs.data(), 0.0f, freshOut.data());
                for (int v = 0; v < voiceCount; ++v)
                    ASSERT_TRUE (sameBits (keptOut[(size_t) v], freshOut[(size_t) v]))
                        << change.what << ", set " << (int) set << ", voice " << v << ", sample " << sample;
            }
            keptLanes.endCall();
            freshLanes.endCall();
            for (int v = 0; v < voiceCount; ++v)
                ASSERT_TRUE (sameTextureState (kept[(size_t) v], fresh[(size_t) v])) << change.what << ", voice " << v;
        }
    }
}
} // namespace texturebatchtests
} // namespace
