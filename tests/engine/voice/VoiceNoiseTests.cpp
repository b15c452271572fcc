#include "engine/Engine.h"
#include "engine/voice/VoiceNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
namespace voicenoisetests
{
namespace
{
engine::NoiseCallValues noiseWith (float white, float pink, float colour = 0.5f, float coefficient = 1.0f)
{
    PresetRecord settings;
    settings.whiteNoiseMix = white;
    settings.pinkNoiseMix = pink;
    settings.noiseColor = colour;
    return engine::makeNoiseCallValues (settings, MacroScene {}, false, coefficient);
}

struct VoiceNoise : ::testing::Test
{
    std::unique_ptr<SynthVoice> voice = std::make_unique<SynthVoice>();
    std::uint32_t white = 1;
    engine::PinkNoiseStates pink {};

    float next (const engine::NoiseCallValues& noise) { return engine::voiceNoise (*voice, noise, white, pink); }
};
} // namespace

TEST_F (VoiceNoise, SilentMixesDrawNothingAndHoldTheColourFilter)
{
    voice->noiseLowpass = 0.3f;
    EXPECT_EQ (next (noiseWith (0.0f, 0.0f)), 0.0f);
    EXPECT_EQ (next (noiseWith (-1.0f, 1.0e-6f)), 0.0f);
    EXPECT_EQ (voice->noiseLowpass, 0.3f);
    EXPECT_EQ (white, 1u);
}

TEST_F (VoiceNoise, WhiteNoiseFollowsTheGeneratorThroughTheColourFilter)
{
    // Colour 0.5 gives a colour gain of 1; coefficient 1 lets the filter follow at once.
    const auto noise = noiseWith (1.0f, 0.0f, 0.5f, 1.0f);
    EXPECT_NEAR (next (noise), 0.09f * -0.9677695f, 1.0e-6f);
    EXPECT_NEAR (next (noise), 0.09f * -0.9373168f, 1.0e-6f);
    EXPECT_NEAR (next (noise), 0.09f * 0.5989005f, 1.0e-6f);
    EXPECT_NEAR (voice->noiseLowpass, 0.5989005f, 1.0e-6f);

    // Half the coefficient moves the filter half-way.
    voice->noiseLowpass = 0.0f;
    white = 1;
    next (noiseWith (0.5f, 0.0f, 1.0f, 0.5f));
    EXPECT_NEAR (voice->noiseLowpass, 1.75f * 0.5f * -0.9677695f * 0.5f, 1.0e-6f);
}

TEST_F (VoiceNoise, PinkAndTheNoiseSampleStayWithinTheirBounds)
{
    const auto loud = noiseWith (1.0f, 1.0f, 1.0f, 0.5f);
    double pinkPower = 0.0;
    for (int i = 0; i < 200000; ++i)
    {
        const float p = engine::pinkNoise (white, pink);
        ASSERT_LE (std::abs (p), 1.0f);
        pinkPower += p * p;
        ASSERT_LE (std::abs (next (loud)), 0.09f);
    }
    EXPECT_GT (pinkPower / 200000.0, 0.01) << "pink noise should not be near silence";
}

TEST_F (VoiceNoise, BreathNoiseRunsOnlyWhenTexturesAllowItAndItIsAudible)
{
    MacroScene scene;
    scene.aetherBipolar = 0.5f;
    scene.airSquared = 0.25f;
    scene.shapedMotion = 0.5f;
    const PresetRecord settings;
    const float expectedAmount = (0.014f * 0.5f + 0.052f * 0.25f) * 0.75f;

    EXPECT_EQ (engine::makeNoiseCallValues (settings, scene, false, 1.0f).breathAmount, 0.0f);
    const auto breath = engine::makeNoiseCallValues (settings, scene, true, 1.0f);
    EXPECT_FLOAT_EQ (breath.breathAmount, expectedAmount);

    MacroScene still;
    still.aetherBipolar = -1.0f; // only positive aether breathes
    const auto quiet = engine::makeNoiseCallValues (settings, still, true, 1.0f);
    EXPECT_EQ (quiet.breathAmount, 0.0f);
    EXPECT_EQ (engine::breathNoise (quiet, white, pink), 0.0f);
    EXPECT_EQ (white, 1u);

    // One white draw, then a pink draw from the next state.
    const float firstWhite = -0.9677695f, nextWhite = -0.9373168f;
    const float expectedPink = 0.2f * (0.099046f + 0.2965164f + 1.0526913f + 0.1848f) * nextWhite;
    EXPECT_NEAR (engine::breathNoise (breath, white, pink), (0.44f * expectedPink + 0.56f * firstWhite) * expectedAmount, 1.0e-6f);
}

// The noise's clamp gives std::clamp's bits for every input, a NaN and signed zeros included.
TEST (VoiceNoiseClamp, GivesTheLibraryClampsBits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const float x : { nan, -nan, -inf, inf, -2.0f, -1.0000001f, -1.0f, -0.999999f, -0.0f, 0.0f, 1.0e-30f, 0.5f, 1.0f, 1.0000001f, 3.0e38f })
    {
        const float clamped = engine::clampBipolar (x), expected = std::clamp (x, -1.0f, 1.0f);
        std::uint32_t got, want;
        std::memcpy (&got, &clamped, sizeof got);
        std::memcpy (&want, &expected, sizeof want);
        EXPECT_EQ (got, want) << x;
    }
}

// The jump tables take a state where that many draws take it, and the four-lane conversion gives
// each state's draw, for states spread over every byte.
TEST (VoiceNoiseJump, LandsWhereTheDrawsGoAndConvertsAsTheyDo)
{
    std::uint32_t seed = 0x9E3779B9u;
    for (int trial = 0; trial < 200; ++trial)
    {
        seed = seed * 1664525u + 1013904223u;
        const std::uint32_t start = trial == 0 ? 0xFFFFFFFFu : seed;
        std::uint32_t states[4], drawn = start;
        float draws[4];
        for (int k = 0; k < 4; ++k)
        {
            draws[k] = engine::nextBipolar (drawn);
            states[k] = drawn;
        }
        EXPECT_EQ (engine::noiseJump<1> (start), states[0]) << start;
        EXPECT_EQ (engine::noiseJump<2> (start), states[1]) << start;
        EXPECT_EQ (engine::noiseJump<3> (start), states[2]) << start;
        EXPECT_EQ (engine::noiseJump<4> (start), states[3]) << start;

        alignas (16) float converted[4];
        _mm_store_ps (converted, engine::bipolarOfStates (_mm_set_epi32 ((int) states[3], (int) states[2], (int) states[1], (int) states[0])));
        EXPECT_EQ (std::memcmp (converted, draws, sizeof draws), 0) << start;
    }
}

TEST_F (VoiceNoise, TheProcessorsPinkNoiseDrawsOnItsOwnNoiseStates)
{
    auto engine = std::make_unique<Engine>();
    engine->whiteNoiseState = 1;
    engine->pinkNoiseStates = {};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (engine->pinkNoise(), engine::pinkNoise (white, pink));
    EXPECT_EQ (engine->whiteNoiseState, white);
    EXPECT_EQ (engine->pinkNoiseStates, pink);
}

std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

// The sample's noise is drawn for all sounding voices together, after their sources: voice after
// voice, each voice's noise before its breath, and no voice noise in the reduced tier (breath
// still draws there when it is on). Each voice keeps its own colour filter. Every set of draws a
// voice can take (white, pink, breath, none) runs over two samples, the second with a voice fewer,
// as when one ends mid-call, and must give the one-voice draws' bits and leave their states.
TEST_F (VoiceNoise, ASamplesDrawsComeVoiceByVoiceWithNoiseBeforeBreath)
{
    constexpr int numVoices = Engine::numVoices;
    struct Mixes
    {
        float white, pink, breath;
    };
    const Mixes mixes[] = { { 0.4f, 0.7f, 0.05f }, { 0.4f, 0.7f, 0.0f }, { 0.4f, 0.0f, 0.05f }, { 0.0f, 0.7f, 0.05f },
                            { 0.4f, 0.0f, 0.0f },  { 0.0f, 0.7f, 0.0f }, { 0.0f, 0.0f, 0.05f }, { 0.0f, 0.0f, 0.0f } };

    auto engine = std::make_unique<Engine>();
    auto plainVoices = std::make_unique<std::array<SynthVoice, numVoices>>();
    for (const auto& mix : mixes)
        for (const bool reduced : { false, true })
            for (const int count : { 1, 3, 16, numVoices })
            {
                RenderCall call;
                call.sources.noise = noiseWith (mix.white, mix.pink, 0.6f, 0.3f);
                call.sources.noise.breathAmount = mix.breath;
                call.tier.reducedOscillators = reduced;
                engine->whiteNoiseState = 12345u + (std::uint32_t) count;
                engine->pinkNoiseStates = { 0.1f, -0.2f, 0.05f };
                white = engine->whiteNoiseState;
                pink = engine->pinkNoiseStates;

                // The sounding voices at call indices out of order, each with a colour filter of its own.
                std::array<int, numVoices> callIndex {};
                std::array<float, numVoices> noiseLowpass {};
                for (int k = 0; k < count; ++k)
                {
                    callIndex[(size_t) k] = (5 * k + 3) % numVoices;
                    noiseLowpass[(size_t) callIndex[(size_t) k]] = (*plainVoices)[(size_t) k].noiseLowpass = 0.01f * static_cast<float> (k);
                }

                const auto where = ::testing::Message() << "white " << mix.white << ", pink " << mix.pink << ", breath " << mix.breath
                                                        << (reduced ? ", reduced" : "") << ", " << count << " voices";
                for (const int sounding : { count, count - 1 })
                {
                    std::array<VoiceSourceSample, numVoices> sources;
                    engine->drawVoiceNoise (call, callIndex, noiseLowpass.data(), sources, sounding);
                    for (int k = 0; k < sounding; ++k)
                    {
                        auto& plain = (*plainVoices)[(size_t) k];
                        const float noise = reduced ? 0.0f : engine::voiceNoise (plain, call.sources.noise, white, pink);
                        const float breath = engine::breathNoise (call.sources.noise, white, pink);
                        ASSERT_EQ (bitsOf (sources[(size_t) k].noise), bitsOf (noise)) << where << ", voice " << k;
                        ASSERT_EQ (bitsOf (sources[(size_t) k].breath), bitsOf (breath)) << where << ", voice " << k;
                        ASSERT_EQ (bitsOf (noiseLowpass[(size_t) callIndex[(size_t) k]]), bitsOf (plain.noiseLowpass)) << where << ", voice " << k;
                    }
                    ASSERT_EQ (engine->whiteNoiseState, white) << where;
                    ASSERT_EQ (engine->pinkNoiseStates, pink) << where;
                }
                const bool draws = mix.breath > 0.0f || (! reduced && (mix.white > 0.0f || mix.pink > 0.0f));
                EXPECT_EQ (white != 12345u + (std::uint32_t) count, draws) << where;
            }
}
} // namespace voicenoisetests
} // namespace
