#include "engine/lanes/EngineMath.h"
#include "engine/lanes/QuickSin.h"
#include "engine/voice/EngineLayerWeightLanes.h"
#include "engine/voice/EngineLayers.h"
#include "engine/voice/Waveforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
namespace enginelayertests
{
namespace
{
// A float's bits: equal bits are the test's "bit for bit", which tells -0 from 0 and matches NaNs.
std::uint32_t bitsOf (float x)
{
    std::uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

engine::EngineLayerCallValues callWith (int m1, int m2, int m3, float mix1, float mix2, float mix3)
{
    PresetRecord settings;
    settings.engine1Mode = m1;
    settings.engine2Mode = m2;
    settings.engine3Mode = m3;
    settings.engine1Mix = mix1;
    settings.engine2Mix = mix2;
    settings.engine3Mix = mix3;
    MacroScene scene;
    scene.shapedTone = 0.5f;
    scene.shapedBody = 0.5f;
    scene.shapedAir = 0.5f;
    scene.shapedAether = 0.5f;
    return engine::makeEngineLayerCallValues (settings, scene, 0.2f, false, 1.0 / 48000.0);
}

struct Phases
{
    double table, modal1, modal2, modal3, utility;
};

Phases phasesOf (const SynthVoice& v)
{
    return { v.tablePhase, v.modalPhase1, v.modalPhase2, v.modalPhase3, v.utilityPhase };
}
} // namespace

TEST (EngineLayers, WeightsNormaliseTheMixesAndTheThirdEnvelope)
{
    struct Case
    {
        float mixes[3];
        float thirdEnvelope;
        float expected[3];
    };
    const Case cases[] {
        { { 0.0f, 0.0f, 0.0f }, 1.0f, { 0.02f / 0.056f, 0.016f / 0.056f, 0.02f / 0.056f } },
        { { 0.0f, 0.0f, 0.0f }, 0.0f, { 0.0f, 0.0f, 0.0f } },
        { { 1.0f, 0.0f, 0.0f }, 0.0f, { 1.0f, 0.0f, 0.0f } },
        { { 0.5f, 0.25f, 0.25f }, 0.0f, { 0.5f, 0.25f, 0.25f } },
        { { 3.0f, 1.0f, -1.0f }, 0.0f, { 0.5f, 0.5f, 0.0f } }, // mixes are limited to 0..1 first
    };
    for (const auto& c : cases)
    {
        const auto call = callWith (1, 2, 1, c.mixes[0], c.mixes[1], c.mixes[2]);
        engine::EngineLayerModulation mod;
        mod.thirdEnvelope = c.thirdEnvelope;
        const auto w = engine::computeEngineLayerWeights (call, mod);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR (w[(size_t) k], c.expected[k], 1.0e-6f) << "layer " << k + 1 << " of mixes " << c.mixes[0] << ", " << c.mixes[1] << ", " << c.mixes[2];
    }
}

TEST (EngineLayers, WeightLanesAndTheirOscillatorTestAreTheScalarFormsBitForBit)
{
    // Modulations around the clamps' edges, totals under the floor, signed zeros and values that
    // are not numbers in each input: the lanes keep every lane's operand order and rounding.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float mixes[][3] { { 0.0f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f }, { 0.3f, 0.6f, 0.9f }, { 1.0f, 1.0f, 1.0f }, { 1.0e-6f, 0.0f, 2.0e-5f } };
    const engine::EngineLayerModulation mods[] {
        {},
        { 0.4f, -0.7f, 0.25f, 0.9f, -0.3f, 0.6f, 0.5f },
        { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, 0.0f },
        { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f },
        { -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f },
        { 1.0e-3f, -2.0e-3f, 3.0e-3f, -1.0e-3f, 1.0e-3f, -4.0e-3f, 1.0e-3f },
        { nan, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.3f },
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, nan, 0.3f },
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, nan },
        { inf, -inf, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
    };
    for (const auto& m : mixes)
        for (const auto& mod : mods)
        {
            auto call = callWith (0, 0, 0, 0.0f, 0.0f, 0.0f);
            call.mixes = { m[0], m[1], m[2] };
            const auto expected = engine::computeEngineLayerWeights (call, mod);
            const auto lanes = engine::computeEngineLayerWeightLanes (call, mod);
            const auto weights = engine::weightsOf (lanes);
            const auto label = ::testing::Message() << "mixes " << m[0] << ", " << m[1] << ", " << m[2] << "; lfo " << mod.lfo1 << ", random "
                                                    << mod.random3 << ", envelope " << mod.thirdEnvelope;
            for (size_t k = 0; k < 3; ++k)
                EXPECT_EQ (bitsOf (weights[k]), bitsOf (expected[k])) << "layer " << k + 1 << ", " << label;
            for (int m1 = 0; m1 < 5; ++m1)
                for (int m2 = 0; m2 < 5; ++m2)
                {
                    call.modes = { m1, m2, 0 };
                    EXPECT_EQ (engine::engineLayersReadOscillator (call, lanes), engine::engineLayersReadOscillator (call, expected))
                        << "modes " << m1 << m2 << ", " << label;
                }
        }

    // The per-voice cache: whatever sample follows whatever other, repeated or not, with 0 and -0
    // or a value that is not a number among the inputs, each gets the weights of its own inputs.
    for (const auto& m : mixes)
    {
        auto call = callWith (0, 0, 0, 0.0f, 0.0f, 0.0f);
        call.mixes = { m[0], m[1], m[2] };
        engine::EngineLayerWeightCache cache;
        for (const auto& first : mods)
            for (const auto& second : mods)
                for (const auto* mod : { &first, &first, &second, &second })
                {
                    const auto expected = engine::weightsOf (engine::computeEngineLayerWeightLanes (call, *mod));
                    const auto cached = engine::weightsOf (engine::cachedEngineLayerWeightLanes (call, *mod, cache));
                    for (size_t k = 0; k < 3; ++k)
                        EXPECT_EQ (bitsOf (cached[k]), bitsOf (expected[k]))
                            << "layer " << k + 1 << ", mixes " << m[0] << ", " << m[1] << ", " << m[2] << "; lfo " << mod->lfo1 << ", random "
                            << mod->random3 << ", envelope " << mod->thirdEnvelope;
                }
    }

    // Weights given outright, exact zeros among them.
    const float given[][3] { { 0.0f, 0.0f, 1.0f }, { 0.0f, 0.5f, 0.5f }, { 1.0e-5f, 0.0f, 0.3f }, { -0.0f, -0.0f, 0.0f }, { nan, 0.0f, 0.0f }, { 0.0f, nan, 0.0f } };
    for (const auto& w : given)
        for (int m1 = 0; m1 < 5; ++m1)
            for (int m2 = 0; m2 < 5; ++m2)
            {
                auto call = callWith (m1, m2, 0, 1.0f, 1.0f, 1.0f);
                const engine::EngineLayerWeightLanes lanes { _mm_setr_ps (w[0], w[1], w[2], 1.0f) };
                EXPECT_EQ (engine::engineLayersReadOscillator (call, lanes), engine::engineLayersReadOscillator (call, engine::EngineLayerWeights { w[0], w[1], w[2] }))
                    << "modes " << m1 << m2 << ", weights " << w[0] << ", " << w[1] << ", " << w[2];
            }
}

TEST (EngineLayers, HeldWeightRowsAreEachVoicesOwnWeightsBitForBit)
{
    // Rows of envelopes across voices, around the clamps' edges, signed zeros, infinities and
    // values that are not numbers, under shared modulations that push totals under the floor
    // or carry values that are not numbers themselves. Each voice's weights are the one-voice
    // form's with that voice's envelope, whatever its neighbours hold.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float mixes[][3] { { 0.0f, 0.0f, 0.0f }, { 0.3f, 0.6f, 0.9f }, { 1.0f, 1.0f, 1.0f }, { 1.0e-6f, 0.0f, 2.0e-5f } };
    const engine::EngineLayerModulation shared[] {
        {},
        { 0.4f, -0.7f, 0.25f, 0.9f, -0.3f, 0.6f, 0.0f },
        { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, 0.0f },
        { -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, 0.0f },
        { 1.0e-3f, -2.0e-3f, 3.0e-3f, -1.0e-3f, 1.0e-3f, -4.0e-3f, 0.0f },
        { 0.0f, nan, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
        { inf, 0.0f, -inf, 0.0f, 0.0f, 0.0f, 0.0f },
    };
    const std::vector<std::vector<float>> rows {
        { 0.0f, 1.0f, 0.5f, -0.0f, 0.25f, 0.75f, 1.0e-4f, 0.999f },
        { nan, 0.3f, -1.0f, 2.0f, inf, -inf, 0.0f, 0.6f },
        { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f },
        { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.05f, 0.15f, 0.25f, 0.35f, 0.45f, 0.55f, 0.65f },
    };
    for (const auto& m : mixes)
        for (const auto& mod : shared)
        {
            auto call = callWith (0, 0, 0, 0.0f, 0.0f, 0.0f);
            call.mixes = { m[0], m[1], m[2] };
            for (const auto& row : rows)
            {
                std::vector<engine::EngineLayerWeightLanes> weights (row.size());
                engine::computeEngineLayerWeightRows (call, mod, row.data(), (int) row.size(), weights.data());
                for (size_t v = 0; v < row.size(); ++v)
                {
                    auto own = mod;
                    own.thirdEnvelope = row[v];
                    const auto expected = engine::weightsOf (engine::computeEngineLayerWeightLanes (call, own));
                    const auto held = engine::weightsOf (weights[v]);
                    for (size_t k = 0; k < 3; ++k)
                        EXPECT_EQ (bitsOf (held[k]), bitsOf (expected[k]))
                            << "layer " << k + 1 << ", voice " << v << ", envelope " << row[v] << ", mixes " << m[0] << ", " << m[1] << ", "
                            << m[2] << "; lfo " << mod.lfo1 << ", " << mod.lfo2 << ", random " << mod.random1;
                }
            }
        }

    // Held over a call: samples that repeat their inputs, change only the shared modulation, only
    // one voice's envelope, or only a -0 for a 0, each read the weights of their own inputs; a
    // call of six voices reads its padding as zeros.
    auto call = callWith (0, 0, 0, 0.3f, 0.6f, 0.9f);
    alignas (16) float envelopes[8] { 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 0.0f, 0.0f, 0.0f };
    engine::EngineLayerModulation mod { 0.4f, -0.7f, 0.25f, 0.9f, -0.3f, 0.6f, 0.0f };
    engine::HeldLayerWeights held;
    held.beginCall (6);
    ASSERT_TRUE (held.holding());
    const auto checkSample = [&] (int sample, const char* what)
    {
        for (int v = 0; v < 6; ++v)
        {
            auto own = mod;
            own.thirdEnvelope = envelopes[v];
            const auto expected = engine::weightsOf (engine::computeEngineLayerWeightLanes (call, own));
            const auto got = engine::weightsOf (held.lane (v, sample, call, mod, envelopes));
            for (size_t k = 0; k < 3; ++k)
                EXPECT_EQ (bitsOf (got[k]), bitsOf (expected[k])) << what << ", voice " << v << ", layer " << k + 1;
        }
    };
    checkSample (0, "first sample");
    checkSample (1, "repeated inputs");
    mod.lfo2 = 0.1f;
    checkSample (2, "shared modulation moved");
    envelopes[3] = 0.85f;
    checkSample (3, "one envelope moved");
    envelopes[5] = -0.0f;
    mod.random1 = -0.0f;
    checkSample (4, "signed zeros");
    held.endCall();
    EXPECT_FALSE (held.holding());
}

TEST (EngineLayers, OnlyTheGeneratorsThatAnActiveLayerNeedsRunAndAdvance)
{
    struct Case
    {
        int modes[3];
        float mixes[3];
        bool table, modal, utility;
    };
    const Case cases[] {
        { { 0, 0, 1 }, { 1.0f, 0.0f, 0.0f }, false, false, false },
        { { 1, 2, 1 }, { 1.0f, 0.0f, 0.0f }, true, false, false },
        { { 3, 0, 0 }, { 1.0f, 0.0f, 0.0f }, true, false, true },
        { { 4, 0, 0 }, { 1.0f, 0.0f, 0.0f }, true, true, false },
        { { 0, 2, 0 }, { 0.0f, 1.0f, 0.0f }, false, true, true },
        { { 0, 3, 0 }, { 0.0f, 1.0f, 0.0f }, true, true, false },
        { { 0, 0, 0 }, { 0.0f, 0.0f, 1.0f }, false, false, true },
        { { 0, 0, 3 }, { 0.0f, 0.0f, 1.0f }, false, true, true },
        { { 2, 2, 2 }, { 1.0f, 1.0e-4f, 1.0e-4f }, false, true, false }, // weights below 8e-4 are inactive
    };
    for (const auto& c : cases)
    {
        const auto call = callWith (c.modes[0], c.modes[1], c.modes[2], c.mixes[0], c.mixes[1], c.mixes[2]);
        const engine::EngineLayerModulation mod;
        const auto weights = engine::computeEngineLayerWeights (call, mod);
        auto voice = std::make_unique<SynthVoice>();
        const auto before = phasesOf (*voice);
        engine::renderEngineLayers (*voice, 0.5f, call, weights, mod);
        const auto after = phasesOf (*voice);

        const auto label = ::testing::Message() << "modes " << c.modes[0] << c.modes[1] << c.modes[2];
        EXPECT_EQ (after.table != before.table, c.table) << label;
        EXPECT_EQ (after.modal1 != before.modal1, c.modal) << label;
        EXPECT_EQ (after.modal3 != before.modal3, c.modal) << label;
        EXPECT_EQ (after.utility != before.utility, c.utility) << label;
    }
}

TEST (EngineLayers, OscillatorIsReadOnlyByStringAndHybridLayersWithWeight)
{
    EXPECT_FALSE (engine::engineLayersReadOscillator (callWith (1, 2, 1, 1, 1, 1), engine::EngineLayerWeights { 0.3f, 0.3f, 0.4f }));
    EXPECT_TRUE (engine::engineLayersReadOscillator (callWith (0, 2, 1, 1, 1, 1), engine::EngineLayerWeights { 0.3f, 0.3f, 0.4f }));
    EXPECT_TRUE (engine::engineLayersReadOscillator (callWith (4, 2, 1, 1, 1, 1), engine::EngineLayerWeights { 1.0e-5f, 0.3f, 0.4f }));
    EXPECT_TRUE (engine::engineLayersReadOscillator (callWith (1, 0, 1, 1, 1, 1), engine::EngineLayerWeights { 0.3f, 0.3f, 0.4f }));
    EXPECT_FALSE (engine::engineLayersReadOscillator (callWith (0, 0, 1, 1, 1, 1), engine::EngineLayerWeights { 0.0f, 0.0f, 1.0f }));
    EXPECT_FALSE (engine::engineLayersReadOscillator (callWith (1, 4, 0, 1, 1, 1), engine::EngineLayerWeights { 0.3f, 0.3f, 0.4f }))
        << "layer 2's Low Modal and layer 3 take no oscillator";
}

TEST (EngineLayers, StringModesPassTheOscillatorAndLowModalAddsTheSubPhase)
{
    auto voice = std::make_unique<SynthVoice>();
    const engine::EngineLayerModulation mod;

    const auto strings = engine::renderEngineLayers (*voice, 0.5f, callWith (0, 0, 0, 1, 1, 0), { 0.5f, 0.5f, 0.0f }, mod);
    EXPECT_FLOAT_EQ (strings[0], 0.9f * 0.5f * 0.5f);
    EXPECT_FLOAT_EQ (strings[1], 0.72f * 0.5f * 0.5f);
    EXPECT_FLOAT_EQ (strings[2], 0.0f);

    // "Low Modal" adds the half-pitch texture's sine, whose phase the layers never move.
    voice->subPhase = 1.0;
    auto withSub = std::make_unique<SynthVoice> (*voice);
    withSub->subPhase = 2.0;
    const auto call = callWith (0, 4, 0, 0, 1, 0);
    const auto a = engine::renderEngineLayers (*voice, 0.0f, call, { 0.0f, 1.0f, 0.0f }, mod);
    const auto b = engine::renderEngineLayers (*withSub, 0.0f, call, { 0.0f, 1.0f, 0.0f }, mod);
    EXPECT_NEAR (b[1] - a[1], 0.26f * static_cast<float> (std::sin (2.0) - std::sin (1.0)), 1.0e-6f);
    EXPECT_EQ (voice->subPhase, 1.0);
}

TEST (EngineLayers, TableLayerReadsTheWavetableAtTheAdvancedPhase)
{
    auto voice = std::make_unique<SynthVoice>();
    voice->currentPitch = 480.0;
    const auto call = callWith (1, 0, 0, 1, 0, 0);
    const engine::EngineLayerModulation mod;

    const auto out = engine::renderEngineLayers (*voice, 0.0f, call, { 1.0f, 0.0f, 0.0f }, mod);
    // Tone, air, aether and body 0.5, no LFO: speed 0.8, position 0.53, level 0.58.
    const double expectedPhase = 0.8 * 480.0 * engine::twoPi / 48000.0;
    EXPECT_NEAR (voice->tablePhase, expectedPhase, 1.0e-7);
    EXPECT_NEAR (out[0], 1.05f * engine::wavetableRead (expectedPhase, 0.53f) * 0.58f * 0.42f, 1.0e-5f);
}

TEST (EngineLayers, ReducedModalGeneratorLeavesTheThirdPartialStill)
{
    PresetRecord settings;
    settings.engine1Mode = 2;
    MacroScene scene;
    auto call = engine::makeEngineLayerCallValues (settings, scene, 0.0f, true, 1.0 / 44100.0);
    auto voice = std::make_unique<SynthVoice>();
    engine::renderEngineLayers (*voice, 0.0f, call, { 1.0f, 0.0f, 0.0f }, {});
    EXPECT_GT (voice->modalPhase1, 0.0);
    EXPECT_GT (voice->modalPhase2, voice->modalPhase1);
    EXPECT_EQ (voice->modalPhase3, 0.0);
}

TEST (EngineLayers, PhasesStayBelowTwoPiEvenForPartialsAboveTheSampleRate)
{
    auto voice = std::make_unique<SynthVoice>();
    voice->currentPitch = 12543.85;
    voice->walk1 = voice->walk2 = 1.0f; // third modal partial near 50 kHz
    MacroScene scene;
    scene.shapedTone = 1.0f;
    PresetRecord settings;
    settings.engine1Mode = 4;
    settings.engine3Mode = 4;
    const auto call = engine::makeEngineLayerCallValues (settings, scene, 0.0f, false, 1.0 / 44100.0);
    for (int i = 0; i < 10000; ++i)
        engine::renderEngineLayers (*voice, 0.0f, call, { 0.5f, 0.0f, 0.5f }, {});
    for (const double phase : { voice->tablePhase, voice->modalPhase1, voice->modalPhase2, voice->modalPhase3, voice->utilityPhase })
    {
        EXPECT_GE (phase, 0.0);
        EXPECT_LT (phase, engine::twoPi);
    }
}

// The modal partials and the utility sine take their sines two at a time; each must be the single
// sine of its own phase, whichever generators run and whether the third partial rests.
TEST (EngineLayers, ModalAndUtilityOutputsAreTheirPartialsSinesBitForBit)
{
    const auto sine = [] (double phase) { return static_cast<float> (engine::quickSin (phase)); };
    for (const bool reducedModal : { false, true })
        for (const engine::EngineLayerWeights weights : { engine::EngineLayerWeights { 0.2f, 0.5f, 0.3f },
                                                          engine::EngineLayerWeights { 0.0f, 1.0f, 0.0f },
                                                          engine::EngineLayerWeights { 0.0f, 0.0f, 1.0f } })
        {
            PresetRecord settings;
            settings.engine1Mode = 0; // 0.9 o
            settings.engine2Mode = 1; // 1.1 M
            settings.engine3Mode = 0; // 1.16 U
            MacroScene scene;
            scene.shapedTone = 0.7f;
            scene.shapedBody = 0.4f;
            const auto call = engine::makeEngineLayerCallValues (settings, scene, 0.3f, reducedModal, 1.0 / 48000.0);
            auto voice = std::make_unique<SynthVoice>();
            voice->currentPitch = 330.0;
            voice->walk1 = 0.3f;
            voice->walk2 = -0.6f;
            voice->modalPhase1 = 1.0;
            voice->modalPhase2 = 2.5;
            voice->modalPhase3 = 4.0;
            voice->utilityPhase = 5.9;
            engine::EngineLayerModulation mod;
            mod.lfo3 = 0.4f;

            for (int i = 0; i < 3000; ++i)
            {
                const auto out = engine::renderEngineLayers (*voice, 0.25f, call, weights, mod);
                const auto& v = *voice;
                const float modal = reducedModal
                                        ? (0.74f * sine (v.modalPhase1) + 0.24f * sine (v.modalPhase2)) * call.modalLevel * 0.52f
                                        : (0.64f * sine (v.modalPhase1) + 0.24f * sine (v.modalPhase2) + 0.16f * sine (v.modalPhase3))
                                              * call.modalLevel * 0.54f;
                const float utility = sine (v.utilityPhase) * call.utilityLevel * 0.4f;
                ASSERT_EQ (out[0], 0.9f * 0.25f * weights[0]);
                ASSERT_EQ (out[1], weights[1] > 8.0e-4f ? 1.1f * modal * weights[1] : 0.0f) << i;
                ASSERT_EQ (out[2], weights[2] > 8.0e-4f ? 1.16f * utility * weights[2] : 0.0f) << i;
            }
        }
}

// The render loop carries the modal and utility sines from sample to sample by rotation. Against
// the form that takes every sine from its series, over long runs in which the steps stand still,
// change (LFO 3, walks, glide), the generators stop and resume, the phases are reset as a new note
// resets them, and steps reach past a whole turn: the phases must stay equal bit for bit and every
// output within one float step of the reference (the rotated sines stay within about 1e-14).
TEST (EngineLayers, RotatedSinesFollowTheSeriesWithinFloatRounding)
{
    struct Case
    {
        bool reducedModal;
        double pitch;
        int modes[3];
    };
    const Case cases[] {
        { false, 110.0, { 1, 2, 1 } },   // modal and utility, the usual pattern
        { false, 3520.0, { 2, 1, 3 } },
        { true, 220.0, { 1, 2, 1 } },    // the third partial rests; the utility sine from its series
        { false, 61000.0, { 4, 2, 0 } }, // steps beyond a whole turn
        { false, 440.0, { 0, 0, 0 } },   // the utility sine alone
    };

    for (const auto& c : cases)
    {
        PresetRecord settings;
        settings.engine1Mode = c.modes[0];
        settings.engine2Mode = c.modes[1];
        settings.engine3Mode = c.modes[2];
        MacroScene scene;
        scene.shapedTone = 0.63f;
        scene.shapedBody = 0.4f;
        scene.shapedAir = 0.3f;
        const auto call = engine::makeEngineLayerCallValues (settings, scene, 0.3f, c.reducedModal, 1.0 / 48000.0);

        auto reference = std::make_unique<SynthVoice>();
        reference->currentPitch = c.pitch;
        reference->modalPhase1 = 0.3;
        reference->modalPhase2 = 2.0;
        reference->modalPhase3 = 5.1;
        reference->utilityPhase = 1.7;
        auto rotating = std::make_unique<SynthVoice> (*reference);
        engine::GeneratorSines sines;

        const auto label = ::testing::Message() << "pitch " << c.pitch << ", modes " << c.modes[0] << c.modes[1] << c.modes[2]
                                                << (c.reducedModal ? ", reduced" : "");
        int unequal = 0;
        constexpr int samples = 20000;
        for (int i = 0; i < samples; ++i)
        {
            engine::EngineLayerModulation mod;
            const int segment = i / 1500;
            if (segment % 4 == 1)
                mod.lfo3 = 0.5f * std::sin (0.01f * static_cast<float> (i)); // steps change every sample
            if (segment % 5 == 2)
                reference->walk1 = rotating->walk1 = 0.2f, reference->walk2 = rotating->walk2 = -0.3f;
            else
                reference->walk1 = rotating->walk1 = 0.0f, reference->walk2 = rotating->walk2 = 0.0f;
            if (segment == 7)
                reference->currentPitch = rotating->currentPitch = c.pitch * (1.0 + 1.0e-4 * (i - 7 * 1500)); // a glide
            if (i == 12345)
            {
                reference->reset(); // a new note starts its generators again
                *rotating = *reference;
                reference->currentPitch = rotating->currentPitch = c.pitch;
            }

            // Now and then only the first layer sounds, and the generators it does not need stand still.
            const engine::EngineLayerWeights weights = (i / 700) % 6 == 5 ? engine::EngineLayerWeights { 1.0f, 0.0f, 0.0f }
                                                                            : engine::EngineLayerWeights { 0.3f, 0.4f, 0.3f };
            const auto expected = engine::renderEngineLayers (*reference, 0.25f, call, weights, mod);
            const auto actual = engine::renderEngineLayers (*rotating, 0.25f, call, weights, mod, sines);

            ASSERT_EQ (phasesOf (*rotating).modal1, phasesOf (*reference).modal1) << label << " at " << i;
            ASSERT_EQ (phasesOf (*rotating).modal2, phasesOf (*reference).modal2) << label << " at " << i;
            ASSERT_EQ (phasesOf (*rotating).modal3, phasesOf (*reference).modal3) << label << " at " << i;
            ASSERT_EQ (phasesOf (*rotating).utility, phasesOf (*reference).utility) << label << " at " << i;
            for (size_t k = 0; k < 3; ++k)
            {
                const float step = std::nextafter (std::abs (expected[k]), 2.0f) - std::abs (expected[k]);
                ASSERT_LE (std::abs (actual[k] - expected[k]), step) << label << ", layer " << k + 1 << " at " << i;
                unequal += actual[k] != expected[k] ? 1 : 0;
            }
        }
        // A float step is the most the rounding can show, and it should show only rarely.
        EXPECT_LT (unequal, samples / 100) << label;
    }
}

// A voice's modal and utility steps are taken once and kept with the bits of the pitch, LFO 3 and
// walks they came from. Against the form that takes them afresh each sample, through a run of
// inputs that each hold for a few samples: steady, a jump and a jump back to a pitch the cache
// held before, a pitch that is not a number and one that is infinite, signed zeros, a moving LFO 3
// and walks, and generators resting and running again. Every phase must be the same bit for bit
// after every sample, in both tiers of the modal generator.
TEST (EngineLayers, StepsKeptForTheirInputsAreTheFreshStepsBitForBit)
{
    const double notANumber = std::numeric_limits<double>::quiet_NaN(), infinite = std::numeric_limits<double>::infinity();
    struct Step
    {
        double pitch;
        float lfo3, walk1, walk2;
        bool firstLayerOnly; // the modal and utility generators rest
    };
    const Step steps[] {
        { 220.0, 0.0f, 0.0f, 0.0f, false },      { 330.0, 0.0f, 0.0f, 0.0f, false },       { 220.0, 0.0f, 0.0f, 0.0f, false },
        { 220.0, 0.0f, 0.0f, 0.0f, true },       { 220.0, 0.0f, 0.0f, 0.0f, false },       { 220.000001, 0.0f, 0.0f, 0.0f, false },
        { notANumber, 0.0f, 0.0f, 0.0f, false }, { 220.0, 0.0f, 0.0f, 0.0f, false },       { infinite, 0.0f, 0.0f, 0.0f, false },
        { 220.0, -0.0f, 0.0f, -0.0f, false },    { 220.0, 0.3f, 0.0f, 0.0f, false },       { 220.0, 0.3f, 0.2f, 0.0f, false },
        { 220.0, 0.3f, 0.2f, -0.4f, false },     { 220.0, 0.0f, 0.0f, -0.4f, false },      { -0.0, 0.0f, 0.0f, 0.0f, false },
        { 0.0, 0.0f, 0.0f, 0.0f, false },        { 61000.0, 0.0f, 0.0f, 0.0f, false },     { 220.0, 0.0f, 0.0f, 0.0f, false },
    };
    const auto sameBits = [] (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0; };

    for (const bool reducedModal : { false, true })
    {
        PresetRecord settings;
        settings.engine1Mode = 1;
        settings.engine2Mode = 2; // modal and utility
        settings.engine3Mode = 3;
        MacroScene scene;
        scene.shapedTone = 0.63f;
        const auto call = engine::makeEngineLayerCallValues (settings, scene, 0.3f, reducedModal, 1.0 / 48000.0);

        auto fresh = std::make_unique<SynthVoice>();
        auto kept = std::make_unique<SynthVoice> (*fresh);
        engine::GeneratorSines sines;
        for (size_t n = 0; n < std::size (steps); ++n)
        {
            const auto& step = steps[n];
            if (n > 0 && ! std::isfinite (steps[n - 1].pitch))
                for (auto* voice : { fresh.get(), kept.get() }) // phases that are not numbers start again
                    voice->modalPhase1 = voice->modalPhase2 = voice->modalPhase3 = voice->utilityPhase = 0.5;
            fresh->currentPitch = kept->currentPitch = step.pitch;
            fresh->walk1 = kept->walk1 = step.walk1;
            fresh->walk2 = kept->walk2 = step.walk2;
            engine::EngineLayerModulation mod;
            mod.lfo3 = step.lfo3;
            const auto weights = step.firstLayerOnly ? engine::EngineLayerWeights { 1.0f, 0.0f, 0.0f } : engine::EngineLayerWeights { 0.3f, 0.4f, 0.3f };
            for (int i = 0; i < 3; ++i)
            {
                engine::renderEngineLayers (*fresh, 0.0f, call, weights, mod);
                engine::renderEngineLayers (*kept, 0.0f, call, weights, mod, sines);
                const auto label = ::testing::Message() << "input " << n << ", sample " << i << (reducedModal ? ", reduced" : "");
                ASSERT_TRUE (sameBits (kept->modalPhase1, fresh->modalPhase1)) << label;
                ASSERT_TRUE (sameBits (kept->modalPhase2, fresh->modalPhase2)) << label;
                ASSERT_TRUE (sameBits (kept->modalPhase3, fresh->modalPhase3)) << label;
                ASSERT_TRUE (sameBits (kept->utilityPhase, fresh->utilityPhase)) << label;
            }
        }
    }
}

// The render loop takes each voice's layer parts in its sources and the table generator and the
// layers' sum for all sounding voices afterwards, four side by side. Against the one-voice form
// with the same rotating sines, for every count of voices (groups of four and a short last one),
// every layer mode, voices whose table generator rests, LFO 1 and 3 moving the table's position and
// pitch, phases that wrap, steps beyond a whole turn and a phase that is not a number: each sum and
// every phase must be the same bit for bit.
TEST (EngineLayers, SumsOfVoicesSideBySideEqualTheOneVoiceForm)
{
    constexpr int maxVoices = 16;
    for (int mode = 0; mode < 125; ++mode)
    {
        PresetRecord settings;
        settings.engine1Mode = mode % 5;
        settings.engine2Mode = mode / 5 % 5;
        settings.engine3Mode = mode / 25;
        settings.lfo1Depth = 0.6f;
        MacroScene scene;
        scene.shapedTone = 0.63f;
        scene.shapedBody = 0.4f;
        scene.shapedAir = 0.3f;
        scene.shapedAether = 0.8f;
        const bool reducedModal = mode % 7 == 3;
        const auto call = engine::makeEngineLayerCallValues (settings, scene, 0.3f, reducedModal, 1.0 / 48000.0);
        const int count = 1 + mode % maxVoices;

        std::vector<std::unique_ptr<SynthVoice>> references, laneVoices;
        std::vector<engine::GeneratorSines> referenceSines ((size_t) count), laneSines ((size_t) count);
        for (int k = 0; k < count; ++k)
        {
            auto voice = std::make_unique<SynthVoice>();
            voice->currentPitch = 55.0 * std::pow (1.19, k);
            voice->velocity = 0.1f + 0.05f * static_cast<float> (k);
            voice->velocityToFilter = 0.7f - 0.04f * static_cast<float> (k);
            voice->tablePhase = engine::twoPi - 1.0e-3 * k; // the first samples wrap
            voice->subPhase = 0.4 * k;
            voice->modalPhase1 = 0.3 * k;
            if (k == 5)
                voice->currentPitch = 61000.0; // a step of more than a whole turn
            laneVoices.push_back (std::make_unique<SynthVoice> (*voice));
            references.push_back (std::move (voice));
        }

        const auto label = ::testing::Message() << "modes " << settings.engine1Mode << settings.engine2Mode << settings.engine3Mode << ", "
                                                << count << " voices" << (reducedModal ? ", reduced" : "");
        for (int i = 0; i < 300; ++i)
        {
            engine::EngineLayerModulation mod;
            mod.lfo1 = 0.7f * std::sin (0.05f * static_cast<float> (i));
            mod.lfo3 = (i / 50) % 2 == 1 ? 0.9f * std::sin (0.03f * static_cast<float> (i)) : 0.0f;
            if (i == 200)
                references[0]->tablePhase = laneVoices[0]->tablePhase = std::numeric_limits<double>::quiet_NaN();

            std::vector<SynthVoice*> voices;
            std::vector<engine::EngineLayerParts> parts ((size_t) count);
            std::vector<const engine::EngineLayerParts*> partPointers;
            std::vector<float> expected;
            for (int k = 0; k < count; ++k)
            {
                // Every third voice sounds only its first layer now and then, so the generators its
                // other layers need rest while its neighbours' run.
                mod.thirdEnvelope = 0.1f * static_cast<float> (k % 4);
                const engine::EngineLayerWeights weights = k % 3 == 1 && (i / 30) % 2 == 1 ? engine::EngineLayerWeights { 1.0f, 0.0f, 0.0f }
                                                                                           : engine::EngineLayerWeights { 0.3f, 0.4f, 0.3f };
                const float oscillator = 0.5f * std::sin (0.1f * static_cast<float> (i + k));
                const auto layers = engine::renderEngineLayers (*references[(size_t) k], oscillator, call, weights, mod, referenceSines[(size_t) k]);
                expected.push_back (layers[0] + layers[1] + layers[2]);
                // Every other voice hands its weights over in lanes, as the render does.
                const engine::EngineLayerWeightLanes weightLanes { _mm_setr_ps (weights[0], weights[1], weights[2], 0.0f) };
                parts[(size_t) k] = k % 2 == 0 ? engine::renderEngineLayerParts (*laneVoices[(size_t) k], oscillator, call, weights, mod, laneSines[(size_t) k])
                                               : engine::renderEngineLayerParts (*laneVoices[(size_t) k], oscillator, call, weightLanes, mod,
                                                                                 laneSines[(size_t) k]);
                voices.push_back (laneVoices[(size_t) k].get());
                partPointers.push_back (&parts[(size_t) k]);
            }
            std::vector<float> sums ((size_t) count + 1, -7.0f);
            engine::sumEngineLayers (voices.data(), partPointers.data(), sums.data(), count, call, mod);

            for (int k = 0; k < count; ++k)
            {
                const auto& reference = *references[(size_t) k];
                const auto& lane = *laneVoices[(size_t) k];
                ASSERT_EQ (bitsOf (sums[(size_t) k]), bitsOf (expected[(size_t) k])) << label << ", voice " << k << " at " << i;
                ASSERT_EQ (std::memcmp (&lane.tablePhase, &reference.tablePhase, sizeof (double)), 0) << label << ", voice " << k << " at " << i;
                ASSERT_EQ (phasesOf (lane).modal1, phasesOf (reference).modal1) << label << ", voice " << k << " at " << i;
                ASSERT_EQ (phasesOf (lane).utility, phasesOf (reference).utility) << label << ", voice " << k << " at " << i;
            }
            ASSERT_EQ (sums[(size_t) count], -7.0f) << label << ": nothing past the voices is written";
        }
    }
}
} // namespace enginelayertests
} // namespace
