/*
 * Tests the building blocks that the patch generators share. Each check seeds one juce::Random for
 * the code under test and predicts every draw from a second generator on the same seed, or from a
 * precomputed list of nextFloat values. drawsSince then confirms how many draws were consumed,
 * since a count off by one shifts every later value of a generated sound. The groups cover the
 * single-draw helpers, type stepping and quantisation, the model randomiser's draw order, ranges
 * and untouched fields, the type-stepping functions' branch draws, and the limits of
 * clampPatchForSafety.
 */
#include "presets/GeneratorTestSupport.h"
#include "presets/PatchToolkit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <vector>

namespace
{
namespace patchtoolkittests
{
using namespace patchgen;
using generatortests::drawsSince;
using generatortests::spreadSeed;

namespace
{
// The first n uniform draws of a seed, as the helpers see them.
std::vector<float> uniformDraws (juce::int64 seed, int n)
{
    juce::Random random (seed);
    std::vector<float> draws;
    for (int i = 0; i < n; ++i)
        draws.push_back (random.nextFloat());
    return draws;
}

// Stores the three model types where generated records keep them: exciter and string as continuous
// values in aether and drift, and body as a raw integer in morphMode, unclamped. Every other field
// keeps its default.
PresetRecord recordOfTypes (int exciter, int body, int string)
{
    PresetRecord record;
    record.aether = typeIndexToValue (exciter);
    record.morphMode = body;
    record.drift = typeIndexToValue (string);
    return record;
}
} // namespace

TEST (PatchToolkit, DrawHelpersTakeOneDrawAndFollowTheirFormulas)
{
    // call runs a helper on the seeded generator; expected maps the seed's first uniform u to the
    // value that helper must return.
    struct Case
    {
        const char* name;
        std::function<float (juce::Random&)> call;
        std::function<float (float u)> expected;
    };

    // Worked values for u = 0.5: randomRange (5, 2) gives 5 - 1.5 = 3.5, orderedRange (5, 2) gives
    // 2 + 1.5 = 3.5, clampedRange (1.7, -0.4) gives 0.5 because its bounds become 0..1, and jitter
    // (0.5, 0.1) gives 0.5. A jitter outside its limits, or of NaN, lands on a limit whatever u
    // is. Gentle pullToward moves from 0.1 toward the drawn value by the rate: 0.1 + 0.8 × 0.42 =
    // 0.436. Without gentle, the current value and the rate are ignored.
    const std::vector<Case> cases {
        { "randomRange keeps its order", [] (juce::Random& r) { return randomRange (r, 5.0f, 2.0f); }, [] (float u) { return 5.0f - 3.0f * u; } },
        { "randomRange does not clamp", [] (juce::Random& r) { return randomRange (r, -2.0f, 3.0f); }, [] (float u) { return -2.0f + 5.0f * u; } },
        { "orderedRange sorts its bounds", [] (juce::Random& r) { return orderedRange (r, 5.0f, 2.0f); }, [] (float u) { return 2.0f + 3.0f * u; } },
        { "clampedRange limits its bounds", [] (juce::Random& r) { return clampedRange (r, 1.7f, -0.4f); }, [] (float u) { return u; } },
        { "jitter within its limits", [] (juce::Random& r) { return jitter (r, 0.5f, 0.1f, 0.0f, 1.0f); }, [] (float u) { return 0.5f + 0.1f * (2.0f * u - 1.0f); } },
        { "jitter below its minimum", [] (juce::Random& r) { return jitter (r, -3.0f, 0.1f, 0.18f, 0.94f); }, [] (float) { return 0.18f; } },
        { "jitter above its maximum", [] (juce::Random& r) { return jitter (r, 3.0f, 0.1f, 0.18f, 0.94f); }, [] (float) { return 0.94f; } },
        { "jitter of NaN", [] (juce::Random& r) { return jitter (r, std::numeric_limits<float>::quiet_NaN(), 0.1f, 0.18f, 0.94f); }, [] (float) { return 0.18f; } },
        { "chance", [] (juce::Random& r) { return chance (r, 0.5f) ? 1.0f : 0.0f; }, [] (float u) { return u < 0.5f ? 1.0f : 0.0f; } },
        { "pullToward, not gentle", [] (juce::Random& r) { return pullToward (r, 0.1f, 0.3f, 0.6f, 0.42f, false); }, [] (float u) { return 0.3f + 0.3f * u; } },
        // A range of one value fixes the drawn value at 0.9.
        { "pullToward, gentle at 0.42", [] (juce::Random& r) { return pullToward (r, 0.1f, 0.9f, 0.9f, 0.42f, true); }, [] (float) { return 0.436f; } },
        { "pullToward, gentle at 0.48", [] (juce::Random& r) { return pullToward (r, 0.1f, 0.9f, 0.9f, 0.48f, true); }, [] (float) { return 0.484f; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Three seeds give three different values of u, so a wrong formula is unlikely to match
        // them all.
        for (juce::int64 seed : { 1LL, 77LL, 123456789LL })
        {
            juce::Random random (seed);
            // u comes from a separate generator, which leaves random untouched for the helper.
            const float u = juce::Random (seed).nextFloat();
            EXPECT_NEAR (c.call (random), c.expected (u), 1.0e-6f);
            // Each helper takes exactly one draw even when the result ignores it, as with a
            // clamped or NaN jitter or a one-value pullToward range, so later draws keep their
            // positions.
            EXPECT_EQ (drawsSince (seed, random), 1);
        }
    }
}

// typeStep moves a type index by one step, and a single nextBool decides the direction.
TEST (PatchToolkit, TypeStepMovesOneTypeWithinTheSeven)
{
    std::set<int> seenFromMiddle;
    for (int i = 0; i < 64; ++i)
    {
        const auto seed = spreadSeed (i);
        juce::Random random (seed);
        const bool up = juce::Random (seed).nextBool();

        // From 3, a true bool gives 4 and a false one gives 2.
        EXPECT_EQ (typeStep (random, 3), up ? 4 : 2);
        EXPECT_EQ (drawsSince (seed, random), 1);
        seenFromMiddle.insert (up ? 4 : 2);

        // Fresh generators on the same seed replay the same bool, which shows that a step past 6
        // or below 0 stays at the edge.
        juce::Random top (seed), bottom (seed);
        EXPECT_EQ (typeStep (top, 6), up ? 6 : 5);
        EXPECT_EQ (typeStep (bottom, 0), up ? 1 : 0);
    }
    // Both directions must appear across the 64 seeds.
    EXPECT_EQ (seenFromMiddle.size(), 2u);
}

// Type values map onto seven indices at value × 6, rounded to nearest with ties to even, and are
// clamped: 0.0834 × 6 = 0.5004 gives 1, 0.08 × 6 = 0.48 gives 0, 1.7 gives 6 and NaN gives 0.
// typeIndexToValue clamps its index to 0..6 as well.
TEST (PatchToolkit, TypeIndicesRoundToNearestWithTiesToEven)
{
    EXPECT_EQ (valueToTypeIndex (0.25f), 2); // 1.5
    EXPECT_EQ (valueToTypeIndex (0.0834f), 1);
    EXPECT_EQ (valueToTypeIndex (0.08f), 0);
    EXPECT_EQ (valueToTypeIndex (0.75f), 4); // 4.5
    EXPECT_EQ (valueToTypeIndex (1.7f), 6);
    EXPECT_EQ (valueToTypeIndex (std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_FLOAT_EQ (typeIndexToValue (9), 1.0f);
    EXPECT_FLOAT_EQ (typeIndexToValue (-2), 0.0f);
}

// Every model value is drawn at a fixed place in the sequence; each case names one value's
// draw and its range, so a field drawn out of order or from the wrong row shows up.
TEST (PatchToolkit, ModelFieldsAreDrawnInOrderFromTheirTypesRanges)
{
    // One model field under test: the three types the randomiser runs with, the zero-based draw
    // position that feeds the field, the range that draw is scaled into, and the rate at which
    // gentle mode pulls.
    struct Case
    {
        int exciter, body, string;
        float PresetRecord::*field;
        int draw;
        float low, high, rate;
    };

    // Positions depend on the exciter. Types 3, 4 and 6 have four own fields and the rest have
    // five, so every later field sits one place earlier for them; halmoBodyKnock, for example, is
    // at 26 for exciter 6 and at 27 for exciter 0. For exciter 6 the six shared fields run from 4
    // to 9, ending with halmoExciterGrain.
    const std::vector<Case> cases {
        { 0, 0, 0, &PresetRecord::halmoExciterContact, 0, 0.56f, 0.92f, 0.42f },
        { 0, 0, 0, &PresetRecord::halmoExciterMass, 4, 0.18f, 0.42f, 0.42f },
        { 2, 0, 0, &PresetRecord::halmoExciterBlur, 3, 0.58f, 0.92f, 0.42f },
        { 3, 0, 0, &PresetRecord::halmoExciterBodySend, 2, 0.36f, 0.78f, 0.42f },
        { 4, 0, 0, &PresetRecord::halmoExciterBridge, 2, 0.40f, 0.86f, 0.42f },
        { 5, 0, 0, &PresetRecord::halmoExciterPressure, 1, 0.34f, 0.76f, 0.42f },
        { 6, 0, 0, &PresetRecord::halmoExciterKnock, 3, 0.24f, 0.68f, 0.42f },
        // Shared exciter fields follow the type's own four or five.
        { 0, 0, 0, &PresetRecord::halmoExciterTone, 5, 0.24f, 0.82f, 0.34f },
        { 6, 0, 0, &PresetRecord::halmoExciterGrain, 9, 0.02f, 0.34f, 0.34f },
        // Materials around the body type's base, bounds limited to 0..1.
        { 0, 5, 0, &PresetRecord::halmoBodyDark, 14, 0.66f, 0.86f, 0.48f },
        { 0, 6, 0, &PresetRecord::halmoBodyWood, 11, 0.0f, 0.18f, 0.48f },
        // Body and string fields, with and without their conditions.
        { 0, 6, 0, &PresetRecord::halmoBodyModalQ, 15, 0.62f, 0.92f, 0.42f },
        { 0, 1, 0, &PresetRecord::halmoBodyModalQ, 15, 0.34f, 0.78f, 0.42f },
        { 3, 4, 0, &PresetRecord::halmoBodyCavity, 16, 0.58f, 0.94f, 0.42f },
        { 0, 0, 0, &PresetRecord::halmoBodyVariant, 19, 0.10f, 0.86f, 0.34f },
        { 0, 2, 0, &PresetRecord::halmoBodyDensity, 22, 0.54f, 0.94f, 0.42f },
        { 6, 0, 0, &PresetRecord::halmoBodyKnock, 26, 0.22f, 0.70f, 0.42f },
        { 0, 0, 0, &PresetRecord::halmoBodyKnock, 27, 0.04f, 0.36f, 0.42f },
        { 0, 5, 0, &PresetRecord::halmoBodyDrive, 30, 0.24f, 0.72f, 0.42f },
        { 0, 0, 5, &PresetRecord::halmoStringDamping, 31, 0.42f, 0.86f, 0.42f },
        { 0, 0, 4, &PresetRecord::halmoStringDual, 35, 0.42f, 0.88f, 0.42f },
        { 5, 0, 0, &PresetRecord::halmoStringBow, 37, 0.42f, 0.90f, 0.42f },
        { 0, 0, 6, &PresetRecord::halmoStringOvertone, 38, 0.48f, 0.96f, 0.42f },
        // A body type outside 0..6 reads as the nearest one.
        { 0, 9, 0, &PresetRecord::halmoBodyModalQ, 15, 0.62f, 0.92f, 0.42f },
        { 0, -3, 0, &PresetRecord::halmoBodyWood, 11, 0.68f, 0.88f, 0.48f },
    };

    // One fixed seed serves every case; 40 draws reach past the highest position used, which is
    // 38.
    constexpr juce::int64 seed = 4242;
    const auto u = uniformDraws (seed, 40);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "exciter " << c.exciter << ", body " << c.body << ", string " << c.string << ", draw " << c.draw);

        // Gentle and plain modes take the same draws, so one expected draw serves both.
        for (const bool gentle : { false, true })
        {
            auto record = recordOfTypes (c.exciter, c.body, c.string);
            // A known starting value makes the gentle result predictable. With a drawn 0.8 and a
            // rate of 0.42, the field ends at 0.1 + 0.7 × 0.42 = 0.394.
            record.*c.field = 0.1f;
            juce::Random random (seed);
            randomiseModelForStyle (record, random, gentle);

            const float drawn = c.low + (c.high - c.low) * u[static_cast<size_t> (c.draw)];
            EXPECT_NEAR (record.*c.field, gentle ? 0.1f + (drawn - 0.1f) * c.rate : drawn, 1.0e-6f);
            // The randomiser reads morphMode but leaves it as set, so out-of-range body types such
            // as 9 or -3 stay unchanged.
            EXPECT_EQ (record.morphMode, c.body);
        }
    }
}

// For each exciter type, checks which exciter fields the randomiser writes and that plain and
// gentle modes take the same number of draws. Also checks that the type fields stay as set and the
// three macros are recomputed from the drawn body fields.
TEST (PatchToolkit, ModelRandomiserTouchesOnlyItsTypesFieldsAndTakesFixedDraws)
{
    // Exciter fields each type draws, apart from the six shared ones.
    const std::vector<std::set<juce::String>> ownFields {
        { "Contact", "Hardness", "Click", "Friction", "Mass" },
        { "Contact", "Hardness", "Click", "Friction", "Mass" },
        { "Contact", "Hardness", "Click", "Blur", "Thump" },
        { "Hardness", "Knock", "BodySend", "MaterialVariant" },
        { "Hardness", "Click", "Bridge", "MaterialVariant" },
        { "Bow", "Pressure", "Friction", "Scrape", "Click" },
        { "Hardness", "Mass", "Thump", "Knock" },
    };
    // Maps fourteen exciter fields by name so that ownFields entries resolve to members; the
    // shared fields are not in this list and so are not checked here.
    const std::vector<std::pair<juce::String, float PresetRecord::*>> exciterFields {
        { "Contact", &PresetRecord::halmoExciterContact },   { "Hardness", &PresetRecord::halmoExciterHardness },
        { "Click", &PresetRecord::halmoExciterClick },       { "Friction", &PresetRecord::halmoExciterFriction },
        { "Blur", &PresetRecord::halmoExciterBlur },         { "Thump", &PresetRecord::halmoExciterThump },
        { "BodySend", &PresetRecord::halmoExciterBodySend }, { "MaterialVariant", &PresetRecord::halmoExciterMaterialVariant },
        { "Mass", &PresetRecord::halmoExciterMass },         { "Knock", &PresetRecord::halmoExciterKnock },
        { "Scrape", &PresetRecord::halmoExciterScrape },     { "Bow", &PresetRecord::halmoExciterBow },
        { "Pressure", &PresetRecord::halmoExciterPressure }, { "Bridge", &PresetRecord::halmoExciterBridge },
    };

    // 7.0 lies outside the 0..1 range that every drawn field keeps, so any write to a field shows
    // as a changed value.
    constexpr float untouched = 7.0f;
    for (int exciter = 0; exciter < 7; ++exciter)
    {
        SCOPED_TRACE (exciter);
        // Body equals the exciter and string is 6 minus the exciter, so over the loop each of the
        // seven types appears once in each of the three roles.
        auto first = recordOfTypes (exciter, exciter, 6 - exciter);
        for (const auto& [name, field] : exciterFields)
            first.*field = untouched;
        auto second = first;

        juce::Random plain (99), gentle (99);
        randomiseModelForStyle (first, plain, false);
        randomiseModelForStyle (second, gentle, true);

        // Most exciter types draw five own fields and types 3, 4 and 6 draw four, which gives 39
        // or 38 draws in all.
        const int expectedDraws = exciter == 3 || exciter == 4 || exciter == 6 ? 38 : 39;
        EXPECT_EQ (drawsSince (99, plain), expectedDraws);
        // Equal generator states after both runs show that gentle mode changes the values but not
        // the number of draws.
        EXPECT_EQ (plain.getSeed(), gentle.getSeed());

        const auto& own = ownFields[static_cast<size_t> (exciter)];
        for (const auto& [name, field] : exciterFields)
        {
            SCOPED_TRACE (name);
            if (own.count (name) > 0)
            {
                EXPECT_GE (first.*field, 0.0f);
                EXPECT_LE (first.*field, 1.0f);
            }
            else
            {
                EXPECT_EQ (first.*field, untouched);
            }
        }

        // The type fields stay; the three macros follow the drawn body.
        EXPECT_EQ (first.aether, typeIndexToValue (exciter));
        // The randomiser keeps the type fields as set.
        EXPECT_EQ (first.drift, typeIndexToValue (6 - exciter));
        EXPECT_EQ (first.morphMode, exciter);
        // The macros follow the drawn body: resonance and bloom at 0.5 give a depth of 0.35 + 0.16
        // + 0.08 = 0.59. The 0.5 terms in air and warmth are fixed, so those two depend only on
        // the body fields named.
        EXPECT_FLOAT_EQ (first.depth, clamp01 (0.35f + 0.32f * first.halmoBodyResonance + 0.16f * first.halmoBodyBloom));
        EXPECT_FLOAT_EQ (first.air, clamp01 (0.24f * first.halmoBodyAir + 0.62f * 0.5f + 0.18f * first.halmoBodyGlass));
        EXPECT_FLOAT_EQ (first.warmth, clamp01 (0.30f * first.halmoBodyWood + 0.58f * 0.5f + 0.10f * (1.0f - first.halmoBodyMetal)));

        // The same seed and record give the same sound.
        auto repeat = recordOfTypes (exciter, exciter, 6 - exciter);
        for (const auto& [name, field] : exciterFields)
            repeat.*field = untouched;
        juce::Random again (99);
        randomiseModelForStyle (repeat, again, false);
        // Only three fields are compared, but they come from late in the draw sequence and from
        // the derived macros, so a differing draw before them would show.
        EXPECT_EQ (repeat.halmoStringOvertone, first.halmoStringOvertone);
        EXPECT_EQ (repeat.halmoExciterGrain, first.halmoExciterGrain);
        EXPECT_EQ (repeat.depth, first.depth);
    }
}

// stepModelTypes first draws a float for the exciter, which moves when it is below 0.34, and draws
// a direction bool only if it moves. It then does the same for the string with 0.42. The reference
// generator replays that order, so a call takes 2, 3 or 4 draws.
TEST (PatchToolkit, TypeStepsTakeTheirDrawsOnlyWhenTheyMove)
{
    std::set<int> modelDrawCounts;
    bool steppedUpAtTheTop = false;
    for (int i = 0; i < 300; ++i)
    {
        const auto seed = spreadSeed (i);
        SCOPED_TRACE (seed);
        juce::Random reference (seed);
        const bool exciterMoves = reference.nextFloat() < 0.34f;
        const bool exciterUp = exciterMoves && reference.nextBool();
        const bool stringMoves = reference.nextFloat() < 0.42f;
        const bool stringUp = stringMoves && reference.nextBool();

        // The exciter starts at the top index 6 and the string in the middle at 3. An upward
        // exciter step stays at 6 and a downward one gives 5, while the string reaches 4 or 2.
        auto record = recordOfTypes (6, 6, 3);
        juce::Random random (seed);
        stepModelTypes (record, random);

        const int draws = drawsSince (seed, random);
        modelDrawCounts.insert (draws);
        EXPECT_EQ (draws, 2 + (exciterMoves ? 1 : 0) + (stringMoves ? 1 : 0));
        EXPECT_EQ (record.aether, typeIndexToValue (exciterMoves && ! exciterUp ? 5 : 6));
        EXPECT_EQ (record.drift, typeIndexToValue (stringMoves ? (stringUp ? 4 : 2) : 3));
        steppedUpAtTheTop = steppedUpAtTheTop || exciterUp;

        auto body = recordOfTypes (0, 0, 0);
        juce::Random bodyRandom (seed);
        juce::Random bodyReference (seed);
        // stepBodyType moves when its first draw is below 0.4 and then draws a direction. From
        // body 0, a downward step stays at 0.
        const bool bodyMoves = bodyReference.nextFloat() < 0.4f;
        const bool bodyUp = bodyMoves && bodyReference.nextBool();
        stepBodyType (body, bodyRandom);
        EXPECT_EQ (drawsSince (seed, bodyRandom), bodyMoves ? 2 : 1);
        EXPECT_EQ (body.morphMode, bodyUp ? 1 : 0);
    }
    // All three counts must occur, so every combination of moving and staying is exercised for at
    // least some seeds.
    EXPECT_EQ (modelDrawCounts, (std::set<int> { 2, 3, 4 }));
    // At least one seed must try to step the exciter up from 6, which exercises the clamp at the
    // top.
    EXPECT_TRUE (steppedUpAtTheTop);
}

TEST (PatchToolkit, SafetyClampLimitsGeneratedSounds)
{
    struct Case
    {
        const char* what;
        std::function<void (PresetRecord&)> set;
        std::function<void (const PresetRecord&)> check;
    };

    // Each case sets values past a limit and checks where they land. Fine tunes, drift, variation
    // and each modulation depth have their own ceiling, with osc2Fine held at -0.8. The main
    // release is capped at 1.45, while env2 and env3 releases are raised to 0.08, NaN included.
    // Unison is kept within 1..4 with a spread of 6..28. Switched-off delay and sparkle get zero
    // mixes. A second LFO at depth 0.002 or less is dropped with its target. Routes, macros,
    // cutoff and attack pass unchanged.
    const std::vector<Case> cases {
        { "tuning and motion depths to their ceilings",
          [] (PresetRecord& r) { r.osc1Fine = 3.0f; r.osc2Fine = -3.0f; r.slowDriftAmount = 0.5f; r.voiceVariation = 0.5f;
                                 r.lfo1Depth = 1.0f; r.lfo2Depth = 1.0f; r.lfo3Depth = 1.0f; r.rnd1Depth = 1.0f; r.rnd2Depth = 1.0f; r.rnd3Depth = 1.0f; },
          [] (const PresetRecord& r) { EXPECT_EQ (r.osc1Fine, 0.55f); EXPECT_EQ (r.osc2Fine, -0.8f); EXPECT_EQ (r.slowDriftAmount, 0.12f);
                                       EXPECT_EQ (r.voiceVariation, 0.18f); EXPECT_EQ (r.lfo1Depth, 0.16f); EXPECT_EQ (r.lfo2Depth, 0.05f);
                                       EXPECT_EQ (r.lfo3Depth, 0.14f); EXPECT_EQ (r.rnd1Depth, 0.18f); EXPECT_EQ (r.rnd2Depth, 0.14f); EXPECT_EQ (r.rnd3Depth, 0.1f); } },
        { "switches forced, unison and releases limited",
          [] (PresetRecord& r) { r.filterBypass = true; r.softClipEnabled = false; r.pwmEnabled = true; r.unisonVoices = 8; r.unisonSpread = 2.0f;
                                 r.release = 9.0f; r.env2Release = 0.0f; r.env3Release = std::numeric_limits<float>::quiet_NaN(); },
          [] (const PresetRecord& r) { EXPECT_FALSE (r.filterBypass); EXPECT_TRUE (r.softClipEnabled); EXPECT_FALSE (r.pwmEnabled);
                                       EXPECT_EQ (r.unisonVoices, 4); EXPECT_EQ (r.unisonSpread, 6.0f); EXPECT_EQ (r.release, 1.45f);
                                       EXPECT_EQ (r.env2Release, 0.08f); EXPECT_EQ (r.env3Release, 0.08f); } },
        { "unison of none becomes one",
          [] (PresetRecord& r) { r.unisonVoices = 0; r.unisonSpread = 40.0f; },
          [] (const PresetRecord& r) { EXPECT_EQ (r.unisonVoices, 1); EXPECT_EQ (r.unisonSpread, 28.0f); } },
        { "effect mixes with their switches on",
          [] (PresetRecord& r) { r.chorusMix = 1.0f; r.reverbMix = 1.0f; r.delayEnabled = true; r.delayMix = 1.0f; r.delayFeedback = 0.9f;
                                 r.sparkleGlowEnabled = true; r.sparkleMix = 1.0f; r.glowMix = 1.0f; },
          [] (const PresetRecord& r) { EXPECT_EQ (r.chorusMix, 0.38f); EXPECT_EQ (r.reverbMix, 0.42f); EXPECT_EQ (r.delayMix, 0.24f);
                                       EXPECT_EQ (r.delayFeedback, 0.48f); EXPECT_EQ (r.sparkleMix, 0.32f); EXPECT_EQ (r.glowMix, 0.34f); } },
        { "effect mixes with their switches off",
          [] (PresetRecord& r) { r.delayEnabled = false; r.delayMix = 0.2f; r.sparkleGlowEnabled = false; r.sparkleMix = 0.2f; r.glowMix = 0.2f; },
          [] (const PresetRecord& r) { EXPECT_EQ (r.delayMix, 0.0f); EXPECT_EQ (r.sparkleMix, 0.0f); EXPECT_EQ (r.glowMix, 0.0f); } },
        { "an inaudible second LFO is dropped with its target",
          [] (PresetRecord& r) { r.lfo2Depth = 0.0015f; r.lfo2Target = 5; },
          [] (const PresetRecord& r) { EXPECT_EQ (r.lfo2Depth, 0.0f); EXPECT_EQ (r.lfo2Target, 0); } },
        { "a second LFO at the threshold is dropped too",
          [] (PresetRecord& r) { r.lfo2Depth = 0.002f; r.lfo2Target = 5; },
          [] (const PresetRecord& r) { EXPECT_EQ (r.lfo2Depth, 0.0f); EXPECT_EQ (r.lfo2Target, 0); } },
        { "a shallow but audible second LFO stays",
          [] (PresetRecord& r) { r.lfo2Depth = 0.0025f; r.lfo2Target = 5; },
          [] (const PresetRecord& r) { EXPECT_EQ (r.lfo2Depth, 0.0025f); EXPECT_EQ (r.lfo2Target, 5); } },
        { "types quantised and limited",
          [] (PresetRecord& r) { r.aether = 0.25f; r.drift = 0.0834f; r.morphMode = 9; },
          [] (const PresetRecord& r) { EXPECT_EQ (r.aether, typeIndexToValue (2)); EXPECT_EQ (r.drift, typeIndexToValue (1)); EXPECT_EQ (r.morphMode, 6); } },
        { "a negative body type",
          [] (PresetRecord& r) { r.aether = 0.08f; r.morphMode = -1; },
          [] (const PresetRecord& r) { EXPECT_EQ (r.aether, 0.0f); EXPECT_EQ (r.morphMode, 0); } },
        { "routes, macros and other fields pass",
          [] (PresetRecord& r) { r.routeAmounts[3] = 0.9f; r.routeTargets[11] = 126; r.tone = 0.93f; r.gain = 1.4f; r.cutoff = 19000.0f; r.attack = 5.0f; },
          [] (const PresetRecord& r) { EXPECT_EQ (r.routeAmounts[3], 0.9f); EXPECT_EQ (r.routeTargets[11], 126); EXPECT_EQ (r.tone, 0.93f);
                                       EXPECT_EQ (r.gain, 1.4f); EXPECT_EQ (r.cutoff, 19000.0f); EXPECT_EQ (r.attack, 5.0f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from a default record, so only the fields it sets can reach a limit.
        PresetRecord record;
        c.set (record);
        clampPatchForSafety (record);
        c.check (record);
    }

    // Values already inside every limit come through unchanged.
    PresetRecord plain;
    // aether and drift are set to exact grid values, so quantising them must leave them equal.
    plain.aether = typeIndexToValue (2);
    plain.drift = typeIndexToValue (1);
    auto clamped = plain;
    clampPatchForSafety (clamped);
    EXPECT_EQ (clamped.release, plain.release);
    EXPECT_EQ (clamped.unisonSpread, plain.unisonSpread);
    EXPECT_EQ (clamped.lfo2Depth, plain.lfo2Depth);
    EXPECT_EQ (clamped.aether, plain.aether);
}
} // namespace patchtoolkittests
} // namespace
