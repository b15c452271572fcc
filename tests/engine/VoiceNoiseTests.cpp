/*
 * Tests the noise path: makeNoiseCallValues turns a PresetRecord and a MacroScene into the values
 * passed to the processor's renderNoise and renderBreathNoise, which draw from whiteNoiseState and
 * from pinkNoise. Seeding whiteNoiseState with 1 makes the draws known (-0.9677695, then
 * -0.9373168, then 0.5989005), so expected outputs are worked from those numbers. The colour
 * filter state lives in the voice as noiseLowpass and moves toward each draw by the coefficient on
 * every call.
 */
#include "core/PluginProcessor.h"
#include "engine/VoiceNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// Passes false for the textures flag, so these values never carry breath noise.
QuoraneHalmoAudioProcessor::NoiseCallValues noiseWith (float white, float pink, float colour = 0.5f, float coefficient = 1.0f)
{
    PresetRecord settings;
    settings.whiteNoiseMix = white;
    settings.pinkNoiseMix = pink;
    settings.noiseColor = colour;
    return engine::makeNoiseCallValues (settings, MacroScene {}, false, coefficient);
}
} // namespace

TEST (VoiceNoise, SilentMixesDrawNothingAndHoldTheColourFilter)
{
    auto processor = std::make_unique<QuoraneHalmoAudioProcessor>();
    auto voice = std::make_unique<SynthVoice>();
    voice->noiseLowpass = 0.3f;
    const auto stateBefore = processor->whiteNoiseState;

    // A negative white mix with a pink mix of 1e-6 also counts as silent: 0 comes back, no draw is
    // taken and the filter is left as it was.
    EXPECT_EQ (processor->renderNoise (*voice, noiseWith (0.0f, 0.0f)), 0.0f);
    EXPECT_EQ (processor->renderNoise (*voice, noiseWith (-1.0f, 1.0e-6f)), 0.0f);
    EXPECT_EQ (voice->noiseLowpass, 0.3f);
    EXPECT_EQ (processor->whiteNoiseState, stateBefore);
}

TEST (VoiceNoise, WhiteNoiseFollowsTheGeneratorThroughTheColourFilter)
{
    auto processor = std::make_unique<QuoraneHalmoAudioProcessor>();
    auto voice = std::make_unique<SynthVoice>();
    processor->whiteNoiseState = 1;

    // Colour 0.5 gives a colour gain of 1; coefficient 1 lets the filter follow at once.
    const auto noise = noiseWith (1.0f, 0.0f, 0.5f, 1.0f);
    // Each output is 0.09 times the filter, and with a coefficient of 1 the filter equals each
    // white draw in turn.
    EXPECT_NEAR (processor->renderNoise (*voice, noise), 0.09f * -0.9677695f, 1.0e-6f);
    EXPECT_NEAR (processor->renderNoise (*voice, noise), 0.09f * -0.9373168f, 1.0e-6f);
    EXPECT_NEAR (processor->renderNoise (*voice, noise), 0.09f * 0.5989005f, 1.0e-6f);
    EXPECT_NEAR (voice->noiseLowpass, 0.5989005f, 1.0e-6f);

    // Half the coefficient moves the filter half-way.
    voice->noiseLowpass = 0.0f;
    processor->whiteNoiseState = 1;
    processor->renderNoise (*voice, noiseWith (0.5f, 0.0f, 1.0f, 0.5f));
    // Colour 1 gives a gain of 1.75, so the filter moves from 0 by 0.5 * (1.75 * 0.5 *
    // -0.9677695), about -0.4234.
    EXPECT_NEAR (voice->noiseLowpass, 1.75f * 0.5f * -0.9677695f * 0.5f, 1.0e-6f);
}

TEST (VoiceNoise, PinkAndTheNoiseSampleStayWithinTheirBounds)
{
    auto processor = std::make_unique<QuoraneHalmoAudioProcessor>();
    auto voice = std::make_unique<SynthVoice>();
    const auto loud = noiseWith (1.0f, 1.0f, 1.0f, 0.5f);
    double pinkPower = 0.0;
    for (int i = 0; i < 200000; ++i)
    {
        // Over 200000 calls at full mixes pink stays within 1 and the noise output within 0.09,
        // and pink's mean power must exceed 0.01.
        const float pink = processor->pinkNoise();
        ASSERT_LE (std::abs (pink), 1.0f);
        pinkPower += pink * pink;
        ASSERT_LE (std::abs (processor->renderNoise (*voice, loud)), 0.09f);
    }
    EXPECT_GT (pinkPower / 200000.0, 0.01) << "pink noise should not be near silence";
}

TEST (VoiceNoise, BreathNoiseRunsOnlyWhenTexturesAllowItAndItIsAudible)
{
    MacroScene scene;
    scene.aetherBipolar = 0.5f;
    scene.airSquared = 0.25f;
    scene.shapedMotion = 0.5f;
    const PresetRecord settings;
    // (0.014 * 0.5 + 0.052 * 0.25) * 0.75 = 0.02 * 0.75 = 0.015.
    const float expectedAmount = (0.014f * 0.5f + 0.052f * 0.25f) * 0.75f;

    // With textures off the breath amount is 0 even for an audible scene.
    EXPECT_EQ (engine::makeNoiseCallValues (settings, scene, false, 1.0f).breathAmount, 0.0f);
    const auto breath = engine::makeNoiseCallValues (settings, scene, true, 1.0f);
    EXPECT_FLOAT_EQ (breath.breathAmount, expectedAmount);

    MacroScene still;
    still.aetherBipolar = -1.0f; // only positive aether breathes
    EXPECT_EQ (engine::makeNoiseCallValues (settings, still, true, 1.0f).breathAmount, 0.0f);

    auto processor = std::make_unique<QuoraneHalmoAudioProcessor>();
    processor->whiteNoiseState = 1;
    const auto quiet = engine::makeNoiseCallValues (settings, still, true, 1.0f);
    // A zero breath amount returns 0 without a draw, leaving the state at 1.
    EXPECT_EQ (processor->renderBreathNoise (quiet), 0.0f);
    EXPECT_EQ (processor->whiteNoiseState, 1u);

    // One white draw, then a pink draw from the next state.
    const float white = -0.9677695f, nextWhite = -0.9373168f;
    // From zero filter state each of pink's four terms is its coefficient times the second draw,
    // scaled by 0.2; the output mixes 0.44 of that pink with 0.56 of the first draw, times the
    // amount.
    const float pink = 0.2f * (0.099046f * nextWhite + 0.2965164f * nextWhite + 1.0526913f * nextWhite + 0.1848f * nextWhite);
    EXPECT_NEAR (processor->renderBreathNoise (breath), (0.44f * pink + 0.56f * white) * expectedAmount, 1.0e-6f);
}
