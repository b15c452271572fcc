#include "EffectsTestRig.h"

#include "engine/effects/ChorusStage.h"
#include "engine/effects/DimensionStage.h"
#include "engine/effects/EffectsFrame.h"
#include "engine/effects/EnsembleStage.h"
#include "engine/effects/GlassGlowStage.h"
#include "engine/filters/OnePole.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>

namespace
{
namespace modulationstagetests
{
// The chorus, ensemble, dimension and glass and glow stages.
namespace
{
juce::AudioBuffer<float> sine (int length, double hz, double rate, float level)
{
    juce::AudioBuffer<float> audio (2, length);
    for (int i = 0; i < length; ++i)
    {
        const auto x = level * static_cast<float> (std::sin (engine::twoPi * hz * i / rate));
        audio.setSample (0, i, x);
        audio.setSample (1, i, x);
    }
    return audio;
}

// The smallest and largest value of each tap over a full turn of both oscillators.
struct TapRange
{
    float low[4] { 1.0e9f, 1.0e9f, 1.0e9f, 1.0e9f }, high[4] { -1.0e9f, -1.0e9f, -1.0e9f, -1.0e9f };
};

template <typename TapFunction>
TapRange tapRange (TapFunction taps)
{
    TapRange range;
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j)
        {
            const auto t = taps (engine::twoPi * i / 64.0, engine::twoPi * j / 64.0);
            const float values[] = { t.a, t.b, t.c, t.d };
            for (int k = 0; k < 4; ++k)
            {
                range.low[k] = std::min (range.low[k], values[k]);
                range.high[k] = std::max (range.high[k], values[k]);
            }
        }
    return range;
}

bool allZero (const std::vector<float>& ring)
{
    return std::all_of (ring.begin(), ring.end(), [] (float x) { return x == 0.0f; });
}
} // namespace

TEST (ChorusStage, RateAndDepthStayWithinTheirLimits)
{
    struct Case
    {
        float rate, depth, amount, expectedRate, expectedDepth;
    };
    const Case cases[] = {
        { 1.2f, 0.0f, 0.0f, 0.95f, 0.05f },   // the depth's floor
        { 0.01f, 1.0f, 1.0f, 0.03f, 0.95f },  // the rate's floor, the depth's ceiling
        { 0.4f, 0.5f, 0.5f, 0.4f, 0.57f },
    };
    for (const auto& c : cases)
    {
        PresetRecord s;
        s.chorusRate = c.rate;
        s.chorusDepth = c.depth;
        EXPECT_FLOAT_EQ (effects::chorusRate (s, {}), c.expectedRate) << c.rate;
        EXPECT_FLOAT_EQ (effects::chorusDepth (s, {}, c.amount), c.expectedDepth) << c.depth;
    }
}

TEST (ChorusStage, TheChorusIsTheFrameworksChorusAtFullWetBitForBit)
{
    // The stage's chorus against the framework's at a mix of 1, through settings that glide
    // (rate, depth and feedback each smoothed), a centre delay that jumps, a reset, uneven
    // blocks and several rates: the same bits in every sample.
    struct Case
    {
        double rate;
        int block;
    };
    const Case cases[] = { { 48000.0, 256 }, { 44100.0, 64 }, { 96000.0, 1000 }, { 22050.0, 17 } };
    struct Settings
    {
        float rate, depth, feedback, centre;
    };
    const Settings steps[] = { { 0.4f, 0.3f, 0.06f, 7.0f }, { 0.95f, 0.05f, -0.4f, 1.0f }, { 0.03f, 0.95f, 0.3f, 30.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, blocks of " << c.block);
        juce::dsp::Chorus<float> reference;
        reference.prepare ({ c.rate, static_cast<juce::uint32> (c.block), 2 });
        reference.setMix (1.0f);
        reference.reset();
        effects::StereoChorus chorus;
        chorus.prepare (c.rate, c.block);

        juce::Random random (5);
        juce::AudioBuffer<float> expected (2, c.block), actual (2, c.block);
        for (int b = 0; b < 60; ++b)
        {
            if (b % 10 == 0)
            {
                const auto& step = steps[(size_t) (b / 10) % std::size (steps)];
                reference.setRate (step.rate);
                reference.setDepth (step.depth);
                reference.setFeedback (step.feedback);
                reference.setCentreDelay (step.centre);
                chorus.setRate (step.rate);
                chorus.setDepth (step.depth);
                chorus.setFeedback (step.feedback);
                chorus.setCentreDelay (step.centre);
            }
            if (b == 35)
            {
                reference.reset();
                chorus.reset();
            }
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < c.block; ++i)
                    expected.setSample (ch, i, random.nextFloat() - 0.5f);
            actual.makeCopyOf (expected);

            juce::dsp::AudioBlock<float> block (expected);
            reference.process (juce::dsp::ProcessContextReplacing<float> (block));
            chorus.process (actual.getWritePointer (0), actual.getWritePointer (1), c.block);
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (std::memcmp (actual.getReadPointer (ch), expected.getReadPointer (ch), sizeof (float) * (size_t) c.block), 0)
                    << "block " << b << ", channel " << ch;
        }
    }
}

// The stage's chorus is wet only, from the first sample after a prepare: the chain blends it by
// its own smoothed share. The framework's chorus given its mix of 1 after its prepare and reset,
// as a settings push after a prepare would give it, glides there from half wet over its first
// 50 ms and mixes the dry signal in meanwhile; the stage keeps fully wet throughout, as the
// framework's chorus does when given its mix before its reset.
TEST (ChorusStage, FullyWetFromItsFirstSample)
{
    constexpr double rate = 48000.0;
    constexpr int block = 480; // 10 ms
    juce::dsp::Chorus<float> wetBeforeReset, mixGivenAfter;
    for (auto* framework : { &wetBeforeReset, &mixGivenAfter })
        framework->prepare ({ rate, static_cast<juce::uint32> (block), 2 });
    wetBeforeReset.setMix (1.0f);
    wetBeforeReset.reset();
    mixGivenAfter.setMix (1.0f);
    effects::StereoChorus chorus;
    chorus.prepare (rate, block);

    const auto set = [] (auto& c)
    {
        c.setRate (0.4f);
        c.setDepth (0.3f);
        c.setCentreDelay (7.0f);
        c.setFeedback (0.06f);
    };
    set (wetBeforeReset);
    set (mixGivenAfter);
    set (chorus);

    juce::Random random (3);
    for (int b = 0; b < 10; ++b)
    {
        juce::AudioBuffer<float> stage (2, block);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                stage.setSample (ch, i, random.nextFloat() - 0.5f);
        auto wet = stage, glided = stage;
        chorus.process (stage.getWritePointer (0), stage.getWritePointer (1), block);
        juce::dsp::AudioBlock<float> wetBlock (wet), glidedBlock (glided);
        wetBeforeReset.process (juce::dsp::ProcessContextReplacing<float> (wetBlock));
        mixGivenAfter.process (juce::dsp::ProcessContextReplacing<float> (glidedBlock));

        float dryShare = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
        {
            ASSERT_EQ (std::memcmp (stage.getReadPointer (ch), wet.getReadPointer (ch), sizeof (float) * (size_t) block), 0) << "block " << b;
            for (int i = 0; i < block; ++i)
                dryShare = std::max (dryShare, std::abs (glided.getSample (ch, i) - stage.getSample (ch, i)));
        }
        if (b < 4)
            EXPECT_GT (dryShare, 0.01f) << "block " << b;
        else if (b > 5)
            EXPECT_EQ (dryShare, 0.0f) << "block " << b;
    }
}

TEST (ModulatedDelayStages, TargetsFollowAmountsAndHoldWhileFaded)
{
    PresetRecord s;
    s.ensembleMix = 1.0f;
    s.ensembleRate = 0.5f;
    s.dimensionMix = 1.0f;
    s.dimensionTone = 0.3f;

    const auto ensembleOn = effects::ensembleTargets (s, {}, 1.0f, true, {});
    EXPECT_FLOAT_EQ (ensembleOn.mix, 0.72f);
    EXPECT_FLOAT_EQ (ensembleOn.rate, 0.5f);
    EXPECT_FLOAT_EQ (effects::ensembleTargets (s, {}, 0.0f, true, {}).mix, 0.3f);
    EXPECT_FLOAT_EQ (effects::dimensionTargets (s, {}, 1.0f, true, {}).mix, 0.62f);
    EXPECT_FLOAT_EQ (effects::dimensionTargets (s, {}, 0.0f, true, {}).mix, 0.28f);

    // Off but still fading: mix aims at 0, the rest follow the settings; faded: the rest hold.
    const effects::EnsembleControls fading { 0.2f, 0.9f, 0.1f, 0.1f };
    const auto off = effects::ensembleTargets (s, {}, 1.0f, false, fading);
    EXPECT_EQ (off.mix, 0.0f);
    EXPECT_FLOAT_EQ (off.rate, 0.5f);
    const effects::DimensionControls faded { 0.00005f, 0.9f, 0.1f, 0.1f, 0.8f };
    const auto held = effects::dimensionTargets (s, {}, 1.0f, false, faded);
    EXPECT_EQ (held.mix, 0.0f);
    EXPECT_EQ (held.rate, 0.9f);
    EXPECT_EQ (held.tone, 0.8f);
}

TEST (ModulatedDelayStages, TapsSwingWhereTheirRingsReach)
{
    // Ensemble, no spread and no depth: A and D at 8.5 +- 0.8 ms, B and C at 15 +- 1.2 ms.
    const auto ensemble = tapRange ([] (double p1, double p2) { return effects::ensembleTaps (p1, p2, 0.0f, 0.0f); });
    for (int k : { 0, 3 })
    {
        EXPECT_NEAR (ensemble.low[k], 7.7f, 0.01f);
        EXPECT_NEAR (ensemble.high[k], 9.3f, 0.01f);
    }
    for (int k : { 1, 2 })
    {
        EXPECT_NEAR (ensemble.low[k], 13.8f, 0.01f);
        EXPECT_NEAR (ensemble.high[k], 16.2f, 0.01f);
    }

    // Dimension at full depth and no spread: tap D reaches below 0 ms, which only the ring
    // read's limit keeps inside the written past.
    const auto dimension = tapRange ([] (double p1, double p2) { return effects::dimensionTaps (p1, p2, 0.0f, 1.0f); });
    EXPECT_NEAR (dimension.low[3], -1.35f, 0.01f);
    EXPECT_LT (dimension.high[2], 34.5f);

    EXPECT_FLOAT_EQ (effects::readRing (std::vector<float> { 1, 2, 3, 4, 5, 6, 7, 8 }.data(), 8, 2, -3.0f), 2.0f); // one sample back
    EXPECT_FLOAT_EQ (effects::readRing (std::vector<float> { 1, 2, 3, 4, 5, 6, 7, 8 }.data(), 8, 2, 2.5f), 4.5f);  // wraps
}

TEST (ModulatedDelayStages, FourRingReadsAreTheSingleReadsBitForBit)
{
    // Delays inside the ring, at and beyond both limits, wrapping behind the write index, and
    // not numbers at all, from every write index; lanes 0 and 1 read the first ring, 2 and 3 the second.
    const std::vector<float> first { 0.3f, -1.7f, 2.9f, 4.1f, -0.6f, 5.5f, 7.25f, -3.0f };
    const std::vector<float> second { 9.0f, 0.125f, -2.5f, 6.75f, 1.1f, -4.4f, 3.3f, 8.8f };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float delays[] = { -3.0f, 0.0f, 0.5f, 1.0f, 1.37f, 2.5f, 4.999f, 5.75f, 6.0f, 6.5f, 100.0f, inf, -inf, nan };
    const auto bits = [] (float x) { std::uint32_t u; std::memcpy (&u, &x, sizeof (u)); return u; };
    for (int w = 0; w < 8; ++w)
        for (const float d : delays)
        {
            SCOPED_TRACE (testing::Message() << "write index " << w << ", delay " << d);
            // Each delay in a different lane on each pass, next to the others.
            for (int lane = 0; lane < 4; ++lane)
            {
                alignas (16) float in[4] = { 2.25f, 0.75f, 5.5f, 1.5f }, out[4];
                in[lane] = d;
                _mm_store_ps (out, effects::readRingLanes (first.data(), second.data(), 8, w, _mm_load_ps (in)));
                for (int k = 0; k < 4; ++k)
                    EXPECT_EQ (bits (out[k]), bits (effects::readRing ((k < 2 ? first : second).data(), 8, w, in[k]))) << k;
            }
        }
}

TEST (ModulatedDelayStages, DimensionAtFullDepthStaysNearItsInputLevel)
{
    EffectsRig rig (44100.0, 512);
    auto& s = rig.settings();
    s.dimension = true;
    s.dimensionAmount = 1.0f;
    s.dimensionDepth = 1.0f;
    s.dimensionSpread = 0.0f;
    s.dimensionRate = 1.2f;
    s.dimensionMix = 1.0f;
    rig.engine->dimensionSpreadSmoothed = 0.0f;
    rig.engine->dimensionDepthSmoothed = 1.0f;

    auto audio = sine (4 * 44100, 3000.0, 44100.0, 0.1f);
    rig.process (audio);
    EXPECT_GT (audio.getMagnitude (0, 44100, 3 * 44100), 0.02f);
    EXPECT_LT (audio.getMagnitude (0, 0, audio.getNumSamples()), 0.2f);
    EXPECT_LT (audio.getMagnitude (1, 0, audio.getNumSamples()), 0.2f);
}

TEST (ModulatedDelayStages, IdleStagesLeaveCleanRingsSoNothingStaleReplays)
{
    EffectsRig rig (48000.0, 256);
    auto& s = rig.settings();
    auto& p = *rig.engine;
    s.ensemble = s.dimension = true;
    s.ensembleAmount = s.dimensionAmount = 0.8f;

    auto sound = sine (48000, 440.0, 48000.0, 0.4f);
    rig.process (sound);
    ASSERT_TRUE (p.ensembleRingsDirty);
    ASSERT_FALSE (allZero (p.dimensionRingLeft));

    // Switched off while sound plays: the wet parts fade and the stages clear themselves.
    s.ensemble = s.dimension = false;
    auto more = sine (48000, 440.0, 48000.0, 0.4f);
    rig.process (more);
    EXPECT_LE (p.ensembleMixSmoothed, 0.0001f);
    EXPECT_LE (p.dimensionMixSmoothed, 0.0001f);
    for (const auto* ring : { &p.ensembleRingLeft, &p.ensembleRingRight, &p.dimensionRingLeft, &p.dimensionRingRight })
        EXPECT_TRUE (allZero (*ring));
    EXPECT_FALSE (p.ensembleRingsDirty);
    EXPECT_EQ (p.ensembleWriteIndex, 0);

    // The saver modes drop the wet parts at once, glass and glow with its filters and phases.
    s.ensemble = s.dimension = s.sparkleGlowEnabled = true;
    rig.process (sound);
    EXPECT_GT (p.ensembleMixSmoothed, 0.1f);
    EXPECT_GT (p.glowMixSmoothed, 0.05f);
    p.performanceModeSetting = 2;
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    p.processEffects (block, 0.0f);
    EXPECT_EQ (p.ensembleMixSmoothed, 0.0f);
    EXPECT_EQ (p.dimensionMixSmoothed, 0.0f);
    EXPECT_EQ (p.glassMixSmoothed, 0.0f);
    EXPECT_EQ (p.glowMixSmoothed, 0.0f);
    EXPECT_EQ (p.glowBloomLeft, 0.0f);
    EXPECT_EQ (p.glassShimmerRight, 0.0f);
    EXPECT_EQ (p.glassPhase1, 0.0);
    EXPECT_DOUBLE_EQ (p.glassPhase2, 0.29 * juce::MathConstants<double>::pi);
}

TEST (GlassAndGlow, MixTargetsAndNormalisation)
{
    struct Case
    {
        float glassAmount, glassMix, glowAmount, glowMix;
        float expectedGlass, expectedGlow;
    };
    const Case cases[] = {
        { 1.0f, 1.0f, 1.0f, 1.0f, 0.42f, 0.48f },
        { 0.0f, 1.0f, 0.0f, 1.0f, 0.2f, 0.2f },
        { 0.5f, 0.4f, 0.25f, 0.5f, 0.24f, 0.2f },
    };
    for (const auto& c : cases)
    {
        PresetRecord s;
        s.sparkleAmount = c.glassAmount;
        s.sparkleMix = c.glassMix;
        s.glowAmount = c.glowAmount;
        s.glowMix = c.glowMix;
        const auto t = effects::glassGlowTargets (s, {}, true, {});
        EXPECT_FLOAT_EQ (t.glassMix, c.expectedGlass);
        EXPECT_FLOAT_EQ (t.glowMix, c.expectedGlow);

        // Off and faded: amounts and mixes aim at 0, colour and the rest hold.
        const effects::GlassGlowControls smoothed { 0.3f, 0.7f, 0.1f, 0.0f, 0.3f, 0.2f, 0.6f, 0.0f };
        const auto off = effects::glassGlowTargets (s, {}, false, smoothed);
        EXPECT_EQ (off.glassAmount, 0.0f);
        EXPECT_EQ (off.glowMix, 0.0f);
        EXPECT_EQ (off.glassColor, 0.7f);
        EXPECT_EQ (off.glowBloom, 0.6f);
    }

    EXPECT_NEAR (effects::glassGlowNorm (0.48f, 0.42f), 0.833056f, 1.0e-6f);
    EXPECT_NEAR (effects::glassGlowNorm (5.0f, 5.0f), 0.833056f, 1.0e-6f);
    EXPECT_EQ (effects::glassGlowNorm (-1.0f, -1.0f), 1.0f);
}

TEST (GlassAndGlow, FadingLayersLeaveTheSaturatedDrySignal)
{
    // Switched off with both mixes almost faded: what is left is the dry signal through the
    // stage's saturation and gain, and the stage then clears itself.
    EffectsRig rig;
    auto& p = *rig.engine;
    rig.settings().sparkleAmount = rig.settings().glowAmount = 0.0f;
    p.glassMixSmoothed = p.glowMixSmoothed = 0.00015f;
    p.glassAmountSmoothed = p.glowAmountSmoothed = 0.0f;
    auto audio = sine (256, 220.0, 48000.0, 0.6f);
    const auto dry = audio;
    p.processEffects (audio, 0.0f);

    float glass = 0.00015f, glow = 0.00015f;
    const float k = engine::onePoleCoefficient (18.0f, 48000.0);
    for (int i = 0; i < 256; ++i)
    {
        glass -= glass * k;
        glow -= glow * k;
        const float x = dry.getSample (0, i);
        EXPECT_NEAR (audio.getSample (0, i), std::tanh (1.04f * x) * effects::glassGlowNorm (glow, glass), 1.0e-4f) << i;
    }

    juce::AudioBuffer<float> rest (2, 48000);
    rest.clear();
    rig.process (rest);
    EXPECT_EQ (p.glassMixSmoothed, 0.0f);
    EXPECT_EQ (p.glassShimmerLeft, 0.0f);
    EXPECT_DOUBLE_EQ (p.glassPhase2, 0.29 * engine::twoPi / 2.0);
}

TEST (ModulatedDelayStages, BlockLengthsLeaveTheSamplesAlone)
{
    // The stages work in runs of up to sixteen samples. Blocks of one sample, of 37 (runs ending
    // within a group of four) and of 256 against each other: the same output, while every
    // smoothed control glides from rest, while one glass and glow layer fades out within a
    // run and the other plays on, while the dimension's shortest tap reads what the same run
    // wrote, and while the stages' controls come to hold (from then on a block works them
    // out once, so the three block lengths switch over at different samples).
    using Stage = std::function<void (Engine&, float*, float*, int)>;
    const auto glassAndGlow = [] (effects::GlassGlowControls t)
    { return Stage ([t] (auto& p, float* l, float* r, int n) { p.runGlassAndGlow (l, r, n, t); }); };
    const auto ensemble = [] (effects::EnsembleControls t)
    { return Stage ([t] (auto& p, float* l, float* r, int n) { p.runEnsemble (l, r, n, t, true); }); };
    const auto dimension = [] (effects::DimensionControls t)
    { return Stage ([t] (auto& p, float* l, float* r, int n) { p.runDimension (l, r, n, t, true); }); };
    struct Case
    {
        const char* name;
        Stage stage;
        std::function<void (Engine&)> setUp;
    };
    // Started 0.0001 above their targets, the controls come to hold after some hundreds of
    // samples (checked below).
    constexpr float off = 0.0001f;
    const Case cases[] = {
        { "ensemble", ensemble ({ 0.6f, 0.8f, 0.7f, 0.9f }), {} },
        { "dimension", dimension ({ 0.5f, 0.7f, 0.6f, 0.8f, 0.4f }), {} },
        { "dimension at its shortest tap", dimension ({ 0.5f, 0.7f, 1.0f, 0.0f, 0.4f }),
          [] (auto& p) { p.dimensionDepthSmoothed = 1.0f, p.dimensionPhase1 = 0.75 * engine::twoPi + 0.6; } },
        { "ensemble coming to hold", ensemble ({ 0.6f, 0.8f, 0.7f, 0.9f }),
          [] (auto& p)
          {
              p.ensembleMixSmoothed = 0.6f + off, p.ensembleRateSmoothed = 0.8f + off;
              p.ensembleDepthSmoothed = 0.7f + off, p.ensembleSpreadSmoothed = 0.9f + off;
          } },
        { "dimension coming to hold", dimension ({ 0.5f, 0.7f, 0.6f, 0.8f, 0.4f }),
          [] (auto& p)
          {
              p.dimensionMixSmoothed = 0.5f + off, p.dimensionRateSmoothed = 0.7f + off, p.dimensionDepthSmoothed = 0.6f + off;
              p.dimensionSpreadSmoothed = 0.8f + off, p.dimensionToneSmoothed = 0.4f + off;
          } },
        { "glass and glow", glassAndGlow ({ 0.8f, 0.5f, 0.7f, 0.4f, 0.9f, 0.6f, 0.5f, 0.45f }), {} },
        { "glass fading out", glassAndGlow ({ 0.0f, 0.5f, 0.7f, 0.0f, 0.9f, 0.6f, 0.5f, 0.45f }),
          [] (auto& p) { p.glassMixSmoothed = 0.0003f, p.glassAmountSmoothed = 0.0004f; } },
        { "glow fading out", glassAndGlow ({ 0.8f, 0.5f, 0.7f, 0.4f, 0.0f, 0.6f, 0.5f, 0.0f }),
          [] (auto& p) { p.glowMixSmoothed = 0.0002f, p.glowAmountSmoothed = 0.0003f; } },
        { "glass and glow coming to hold", glassAndGlow ({ 0.8f, 0.5f, 0.7f, 0.4f, 0.9f, 0.6f, 0.5f, 0.45f }),
          [] (auto& p)
          {
              p.glassAmountSmoothed = 0.8f + off, p.glassColorSmoothed = 0.5f + off, p.glassMotionSmoothed = 0.7f + off;
              p.glassMixSmoothed = 0.4f + off, p.glowAmountSmoothed = 0.9f + off, p.glowWarmthSmoothed = 0.6f + off;
              p.glowBloomSmoothed = 0.5f + off, p.glowMixSmoothed = 0.45f + off;
          } },
        // Glass silent and held at rest while the glow comes to hold.
        { "glow alone coming to hold", glassAndGlow ({ 0.0f, 0.5f, 0.7f, 0.0f, 0.9f, 0.6f, 0.5f, 0.45f }),
          [] (auto& p)
          {
              p.glassAmountSmoothed = p.glassMixSmoothed = 0.0f, p.glassColorSmoothed = 0.5f, p.glassMotionSmoothed = 0.7f;
              p.glowAmountSmoothed = 0.9f + off, p.glowWarmthSmoothed = 0.6f + off, p.glowBloomSmoothed = 0.5f + off;
              p.glowMixSmoothed = 0.45f + off;
          } },
    };
    constexpr int length = 2048;
    juce::AudioBuffer<float> input (2, length);
    juce::Random random (21);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            input.setSample (ch, i, random.nextFloat() - 0.5f);

    const auto stepsToHold = [] (float value, float target, float hz)
    {
        const float k = engine::onePoleCoefficient (hz, 48000.0);
        int steps = 0;
        for (; ! effects::heldAt (value, target, k) && steps < length; ++steps)
            value += (target - value) * k;
        return steps;
    };
    for (const float target : { 0.6f, 0.8f, 0.7f, 0.9f, 0.5f, 0.4f, 0.45f })
        EXPECT_TRUE (stepsToHold (target + off, target, 18.0f) > 256 && stepsToHold (target + off, target, 18.0f) < length) << target;
    for (const float target : { 0.5f, 0.7f, 0.6f, 0.8f, 0.4f })
        EXPECT_TRUE (stepsToHold (target + off, target, 22.0f) > 256 && stepsToHold (target + off, target, 22.0f) < length) << target;
    // The shortest tap starts below one sample and lengthens through the run length.
    EXPECT_LT (effects::dimensionTaps (0.75 * engine::twoPi + 0.6, 0.0, 0.0f, 1.0f).d * 48.0f, 1.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto setUp = [&c] (EffectsRig& rig)
        {
            rig.engine->glintNoiseState = 0x2545f491u; // the glass layer's noise, seeded alike in every rig
            if (c.setUp)
                c.setUp (*rig.engine);
        };
        expectSameSamplesInBlocksOf ({ 1, 37, 256 }, input, setUp, c.stage, [] (const Engine& p) -> std::vector<double>
        {
            return { p.ensemblePhase1, p.ensemblePhase2, p.ensembleRateSmoothed, p.ensembleMixSmoothed, p.ensembleToneLeft,
                     p.dimensionPhase1, p.dimensionPhase2, p.dimensionRateSmoothed, p.dimensionMixSmoothed, p.dimensionBandLeft,
                     p.glassPhase1, p.glassPhase2, p.glassMixSmoothed, p.glowMixSmoothed, p.glassShimmerLeft };
        });
    }
}

TEST (ModulatedDelayStages, ControlsHoldOnlyWhereTheSmoothingStepKeepsEveryBit)
{
    struct Case
    {
        const char* name;
        float value, target, k;
        bool held;
    };
    const Case cases[] = {
        { "at the target", 0.5f, 0.5f, 0.01f, true },
        { "gliding", 0.5f, 0.6f, 0.01f, false },
        { "a step below half a unit in the last place", 1.0f, std::nextafter (1.0f, 2.0f), 0.01f, true },
        { "negative zero turning positive", -0.0f, 0.0f, 0.01f, false },
        { "a target of not a number", 0.5f, std::numeric_limits<float>::quiet_NaN(), 0.01f, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (effects::heldAt (c.value, c.target, c.k), c.held) << c.name;
}
} // namespace modulationstagetests
} // namespace
