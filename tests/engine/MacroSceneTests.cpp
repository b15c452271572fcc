/*
 * Tests deriveMacroScene, which shapes the raw macros, body type and a few engine parameters into
 * a MacroScene, and Engine::computeMacroScene, which gathers its inputs. Worked values pin the
 * defaults, targeted cases isolate the body-type nudges and the cross terms between macros, and a
 * sweep over every combination of input extremes checks all output bounds. A processor test then
 * checks which inputs come from the parameter tree and which from the snapshot.
 */
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
namespace macroscenetests
{
namespace
{
// The parameter defaults, "morphMode" 3 ("Hybrid").
MacroSceneInputs defaultInputs()
{
    MacroSceneInputs in;
    in.aether = 0.35f;
    in.drift = 0.25f;
    in.tone = in.motion = in.depth = in.width = in.space = in.air = in.warmth = 0.5f;
    in.sparkleAmount = 0.22f;
    in.glowAmount = 0.28f;
    in.morphMode = 3;
    in.internalMotion2 = 0.1f;
    in.unisonSpread = 14.0f;
    in.oscMix = 0.52f;
    in.filterDrive = 0.24f;
    return in;
}

// Sets only the eleven macros and the body type; the switches, internalMotion2, unisonSpread,
// oscMix and filterDrive keep MacroSceneInputs' defaults.
MacroSceneInputs allMacrosAt (float value, int morphMode)
{
    MacroSceneInputs in;
    in.aether = in.drift = in.tone = in.motion = in.depth = in.width = in.space = in.air = in.warmth = value;
    in.sparkleAmount = in.glowAmount = value;
    in.morphMode = morphMode;
    return in;
}

constexpr int hollow = 4; // the body type that leaves warmth and air as the cross terms made them
} // namespace

// Reference values worked out independently in double precision.
TEST (MacroScene, WorkedValuesForTheParameterDefaults)
{
    // The tolerances are 1e-6, except 1e-4 for the spread in cents, whose magnitude is about 18.
    const auto scene = deriveMacroScene (defaultInputs());

    EXPECT_NEAR (scene.shapedAether, 0.3887418f, 1e-6f);
    EXPECT_NEAR (scene.shapedDrift, 0.1695755f, 1e-6f);
    EXPECT_NEAR (scene.shapedTone, 0.5315273f, 1e-6f);
    EXPECT_NEAR (scene.shapedMotion, 0.518566f, 1e-6f);
    EXPECT_NEAR (scene.shapedBody, 0.6025989f, 1e-6f);
    EXPECT_NEAR (scene.shapedWidth, 0.5f, 1e-6f);
    EXPECT_NEAR (scene.shapedSpace, 0.574066f, 1e-6f);
    EXPECT_NEAR (scene.shapedAir, 0.5055765f, 1e-6f);
    EXPECT_NEAR (scene.shapedWarmth, 0.5315273f, 1e-6f);
    EXPECT_NEAR (scene.shapedGlass, 0.1726674f, 1e-6f);
    EXPECT_NEAR (scene.shapedGlow, 0.2660997f, 1e-6f);
    EXPECT_NEAR (scene.unisonSpreadCents, 18.4191224f, 1e-4f);
    EXPECT_NEAR (scene.oscillatorMix, 0.5915324f, 1e-6f);
    EXPECT_NEAR (scene.driveAmount, 0.6521404f, 1e-6f);
    EXPECT_NEAR (scene.driveNormalised, 0.6521404f / 5.0f, 1e-6f);
    EXPECT_NEAR (scene.brightnessBlend, 0.520628f, 1e-6f);
    EXPECT_NEAR (scene.woodiness, 0.4989164f, 1e-6f);
    EXPECT_NEAR (scene.airSquared, 0.5055765f * 0.5055765f, 1e-6f);
    EXPECT_EQ (scene.aetherClamped, scene.shapedAether);
    // These use exact equality, so the scene's bipolar values must come from the same 2 * (x -
    // 0.5) expression on the shaped value.
    EXPECT_EQ (scene.toneBipolar, 2.0f * (scene.shapedTone - 0.5f));
    EXPECT_EQ (scene.spaceBipolar, 2.0f * (scene.shapedSpace - 0.5f));
    EXPECT_FALSE (scene.infinite);
    EXPECT_FALSE (scene.breathe);
}

TEST (MacroScene, BodyTypeNudgeStrength)
{
    // All macros at 0 with "Wood": strength 0.32; warmth starts at 0.08 from the dark tone.
    const auto wood = deriveMacroScene (allMacrosAt (0.0f, 0));
    // At all zeros the strength formula used below gives 0.42 * 0 + 0.32 + 0.26 * 0 = 0.32. Warmth
    // then moves a third of the way from 0.08 toward 0.3344: 0.08 + 0.2544 * 0.32 = 0.161408.
    EXPECT_NEAR (wood.shapedWarmth, 0.08f + (0.3344f - 0.08f) * 0.32f, 1e-6f);
    EXPECT_NEAR (wood.shapedBody, 0.0512f, 1e-6f);
    EXPECT_NEAR (wood.shapedTone, 0.032f, 1e-6f);
    EXPECT_NEAR (wood.shapedGlow, 0.032f, 1e-6f);
    EXPECT_EQ (wood.shapedAir, 0.0f);

    // Full exciter and body macros: the nudges reach their targets.
    auto in = allMacrosAt (0.0f, 0);
    in.aether = 1.0f;
    in.depth = 1.0f;
    const auto full = deriveMacroScene (in);
    // 1.18 * 0.08 + 0.24 = 0.3344, the same target the Wood case above moves warmth toward.
    EXPECT_NEAR (full.shapedWarmth, 1.18f * 0.08f + 0.24f, 1e-6f);
    EXPECT_EQ (full.shapedBody, 1.0f);
    EXPECT_NEAR (full.shapedTone, 0.1f, 1e-6f);
}

TEST (MacroScene, CrossTermsBetweenMacros)
{
    // The hollow body type leaves warmth and air unnudged, so differences from this neutral scene
    // show the cross terms alone.
    auto in = allMacrosAt (0.5f, hollow);
    const auto neutral = deriveMacroScene (in);
    EXPECT_NEAR (neutral.shapedWarmth, 0.5f, 1e-6f);

    in.tone = 0.0f;
    // A tone of 0 lifts warmth by 0.08 over the neutral 0.5, while a tone of 1 leaves it at 0.5
    // and instead adds 0.025 to air.
    EXPECT_NEAR (deriveMacroScene (in).shapedWarmth, 0.58f, 1e-6f) << "a dark tone adds warmth";

    in.tone = 1.0f;
    EXPECT_NEAR (deriveMacroScene (in).shapedWarmth, 0.5f, 1e-6f);
    EXPECT_NEAR (deriveMacroScene (in).shapedAir - neutral.shapedAir, 0.025f, 1e-6f) << "a bright tone adds air";

    // Bright air lifts the tone by 0.04 before the body type scales it.
    auto airy = allMacrosAt (0.5f, 3);
    auto plain = airy;
    airy.air = 1.0f;
    plain.air = 0.5f;
    // With every macro at 0.5: 0.42 * 0.5^0.9 is about 0.225 and 0.26 * 0.5^0.82 is about 0.147,
    // so the strength is about 0.692. The expected lift is then 0.04 * (1 - 0.06 * 0.692), about
    // 0.0383.
    const float strength = juce::jlimit (0.0f, 1.0f, 0.42f * std::pow (0.5f, 0.9f) + 0.32f + 0.26f * std::pow (0.5f, 0.82f));
    EXPECT_NEAR (deriveMacroScene (airy).shapedTone - deriveMacroScene (plain).shapedTone, 0.04f * (1.0f - 0.06f * strength), 1e-5f);
}

TEST (MacroScene, SwitchesReadOnFromHalfway)
{
    auto in = defaultInputs();
    // The threshold is inclusive at one half: 0.49 reads off and exactly 0.5 reads on.
    in.infinite = 0.49f;
    in.breathe = 0.5f;
    const auto scene = deriveMacroScene (in);
    EXPECT_FALSE (scene.infinite);
    EXPECT_TRUE (scene.breathe);
}

TEST (MacroScene, StaysInBoundsOverEveryCombinationOfExtremes)
{
    // Seventeen ranged inputs give 2^17 = 131072 masks for each of the seven body types, 917504
    // scenes in all.
    constexpr int numRangedInputs = 17;
    struct Range { float MacroSceneInputs::*input; float low, high; };
    const Range ranges[numRangedInputs] = {
        { &MacroSceneInputs::aether, 0, 1 }, { &MacroSceneInputs::drift, 0, 1 }, { &MacroSceneInputs::tone, 0, 1 },
        { &MacroSceneInputs::motion, 0, 1 }, { &MacroSceneInputs::depth, 0, 1 }, { &MacroSceneInputs::width, 0, 1 },
        { &MacroSceneInputs::space, 0, 1 }, { &MacroSceneInputs::air, 0, 1 }, { &MacroSceneInputs::warmth, 0, 1 },
        { &MacroSceneInputs::sparkleAmount, 0, 1 }, { &MacroSceneInputs::glowAmount, 0, 1 },
        { &MacroSceneInputs::infinite, 0, 1 }, { &MacroSceneInputs::breathe, 0, 1 },
        { &MacroSceneInputs::internalMotion2, 0, 1 }, { &MacroSceneInputs::unisonSpread, 0, 34 },
        { &MacroSceneInputs::oscMix, 0, 1 }, { &MacroSceneInputs::filterDrive, 0, 5 },
    };

    const auto within = [] (float x, float low, float high) { return x >= low && x <= high; };

    int failures = 0;
    float largestSpread = 0.0f;

    for (int morphMode = 0; morphMode <= 6; ++morphMode)
    {
        // The sweep stops after five failing scenes, so one broken bound reports a few masks
        // rather than thousands.
        for (int mask = 0; mask < (1 << numRangedInputs) && failures < 5; ++mask)
        {
            MacroSceneInputs in;
            in.morphMode = morphMode;
            for (int i = 0; i < numRangedInputs; ++i)
                in.*ranges[i].input = (mask >> i) & 1 ? ranges[i].high : ranges[i].low;

            const auto s = deriveMacroScene (in);
            largestSpread = std::max (largestSpread, s.unisonSpreadCents);

            bool ok = true;
            for (float unit : { s.shapedAether, s.shapedDrift, s.shapedTone, s.shapedMotion, s.shapedBody, s.shapedWidth,
                                s.shapedSpace, s.shapedAir, s.shapedWarmth, s.shapedGlass, s.shapedGlow, s.driveNormalised,
                                s.airSquared, s.brightnessBlend, s.woodiness, s.aetherClamped })
                ok = ok && within (unit, 0.0f, 1.0f);
            for (float bipolar : { s.aetherBipolar, s.toneBipolar, s.motionBipolar, s.bodyBipolar, s.widthBipolar,
                                   s.spaceBipolar, s.airBipolar, s.warmthBipolar })
                ok = ok && within (bipolar, -1.0f, 1.0f);
            // The oscillator mix must stay within 0.18 to 0.82 at every extreme, not the full unit
            // range.
            ok = ok && within (s.unisonSpreadCents, 0.0f, 34.0f) && within (s.oscillatorMix, 0.18f, 0.82f)
                 && within (s.driveAmount, 0.0f, 5.0f);

            if (! ok)
            {
                ++failures;
                ADD_FAILURE() << "out of bounds for morphMode " << morphMode << ", extremes mask " << mask;
            }
        }
    }

    // Besides staying within bounds, the spread must actually reach its 34-cent ceiling for some
    // combination.
    EXPECT_EQ (largestSpread, 34.0f);
}

TEST (MacroScene, OutOfRangeInputsGiveNoNaN)
{
    // Values of -1 and 2 and body types -3 and 40 lie outside the swept ranges. The check also
    // fails on NaN, because every comparison with NaN is false.
    for (float value : { -1.0f, 2.0f })
    {
        for (int morphMode : { -3, 0, 6, 40 })
        {
            auto in = allMacrosAt (value, morphMode);
            in.internalMotion2 = value;
            const auto s = deriveMacroScene (in);
            for (float x : { s.shapedAether, s.shapedDrift, s.shapedTone, s.shapedMotion, s.shapedBody, s.shapedWidth,
                             s.shapedSpace, s.shapedAir, s.shapedWarmth, s.shapedGlass, s.shapedGlow })
                EXPECT_TRUE (x >= 0.0f && x <= 1.0f) << value << " " << morphMode;
        }
    }
}

// The thirteen live values come from the tree even when the snapshot says otherwise; the body
// type and the other snapshot values still come from the snapshot.
TEST (ProcessorMacroScene, ReadsTheThirteenLiveValuesFromTheTree)
{
    auto processor = std::make_unique<QuoraneHalmoAudioProcessor>();

    const auto setPlain = [&] (const char* id, float plain)
    {
        auto* parameter = processor->parameters.getParameter (id);
        // setValueNotifyingHost takes a normalised value, so each plain value is converted through
        // the parameter's own range first.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    };

    setPlain ("aether", 1.0f);
    setPlain ("depth", 1.0f);
    setPlain ("warmth", 0.0f);
    setPlain ("tone", 0.0f);
    setPlain ("infinite", 1.0f);
    // The snapshot holds the opposite values, so the full aether and body in the scene can only
    // come from the tree.
    processor->engine.settings.aether = 0.0f;
    processor->engine.settings.depth = 0.0f;
    processor->engine.settings.infinite = false;
    // Body type 0 is read from the snapshot; with aether and depth both at 1 in the tree, Wood
    // applies at full strength and warmth reaches 0.3344.
    processor->engine.settings.morphMode = 0;

    const auto scene = processor->engine.computeMacroScene();
    EXPECT_EQ (scene.shapedAether, 1.0f);
    EXPECT_EQ (scene.shapedBody, 1.0f);
    EXPECT_NEAR (scene.shapedWarmth, 1.18f * 0.08f + 0.24f, 1e-6f) << "Wood at full strength, from the snapshot's body type";
    EXPECT_TRUE (scene.infinite);
}
} // namespace macroscenetests
} // namespace
