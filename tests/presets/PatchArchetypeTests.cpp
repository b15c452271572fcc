/*
 * Checks applyPatchArchetype one style at a time, running it on a default PresetRecord with a
 * juce::Random built from a known seed. Names, categories, type indices and switches are compared
 * with a hand-written table. The number of draws consumed, counted by drawsSince, shows which
 * branches drew. Drawn and derived values are checked against the live template ranges from
 * patchArchetype and against closed-form formulas. Styles outside 0..7 are expected to behave as
 * the nearest style.
 */
#include "presets/GeneratorTestSupport.h"
#include "presets/PatchArchetypes.h"
#include "presets/PatchToolkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace
{
namespace patcharchetypetests
{
using namespace patchgen;
using generatortests::drawsSince;
using generatortests::spreadSeed;

namespace
{
// Expected result of one style. exciter and string are type indices, compared through
// typeIndexToValue with aether and drift, while body is compared directly with morphMode.
struct ExpectedTemplate
{
    const char* category;
    const char* name;
    int exciter, body, string;
    int wave, wave2, coarse;
    bool delay, sparkleGlow, ensemble, dimension;
    int delayType, reverbType, auraCharacter, unisonVoices; // unisonVoices 0: three or four
};

// The tests index this array by style, so the row order must match the style indices; a moved row
// would pair every check with the wrong style.
const std::array<ExpectedTemplate, 8> expectedTemplates { {
    { "Cinematic Plucks", "Wooden Pluck", 1, 0, 0, 0, 2, 12, true, false, false, false, 1, 3, 0, 0 },
    { "Glass & Metal", "Glass Thread", 4, 1, 6, 1, 3, 7, true, true, false, true, 1, 3, 2, 0 },
    { "Dark Strings", "Dark Bowed Body", 5, 5, 5, 0, 0, -12, false, false, false, false, 0, 2, 3, 2 },
    { "Organic Motion", "Hollow Motion", 0, 4, 3, 4, 1, 0, true, false, true, true, 3, 1, 0, 0 },
    { "Cinematic", "Hammered Lift", 6, 3, 4, 3, 4, 12, true, true, true, false, 3, 3, 0, 0 },
    { "Wood Bodies", "Smoked Wood", 3, 0, 1, 0, 2, -12, false, false, false, false, 0, 3, 0, 0 },
    { "Glass & Metal", "Crystal Overtone", 4, 6, 6, 1, 3, 19, true, true, false, true, 1, 5, 2, 0 },
    { "Dark Strings", "Metal Bass String", 6, 2, 2, 0, 0, -12, false, false, false, false, 0, 3, 0, 2 },
} };

// Coarse values a replaced second-oscillator tune may take. The tests only check membership, so a
// replacement that draws the template's own value, such as -12 or 12, also passes.
constexpr std::array<int, 6> alternativeCoarse { -12, -7, 0, 7, 12, 19 };

// The first draw decides whether the second oscillator's coarse tune is replaced.
bool replacesCoarse (juce::int64 seed) { return juce::Random (seed).nextFloat() < 0.18f; }

// Builds one style's sound from a fresh default record and a fresh generator, so the result
// depends on style and seed alone. When draws is given, it receives the number of draws
// applyPatchArchetype consumed.
PresetRecord archetypeSound (int style, juce::int64 seed, int* draws = nullptr)
{
    PresetRecord record;
    juce::Random random (seed);
    applyPatchArchetype (record, random, style);
    if (draws != nullptr)
        *draws = drawsSince (seed, random);
    return record;
}
} // namespace

TEST (PatchArchetypes, TemplatesGiveTheirIdentityTypesAndSwitches)
{
    // Runs two styles past each end. The expected row clamps the style, so -2 and -1 must give
    // style 0's template and 8 and 9 must give style 7's.
    for (int style = -2; style <= 9; ++style)
    {
        const auto& t = expectedTemplates[static_cast<size_t> (std::clamp (style, 0, 7))];
        for (int i = 0; i < 12; ++i)
        {
            SCOPED_TRACE (testing::Message() << "style " << style << ", seed " << i);
            // Seeds differ across both styles and indices; for example style -2 with i 0 uses
            // spreadSeed (20).
            const auto seed = spreadSeed (i + 40 * style + 100);
            const auto p = archetypeSound (style, seed);

            EXPECT_EQ (p.category, t.category);
            EXPECT_EQ (p.name, t.name);
            EXPECT_EQ (p.aether, typeIndexToValue (t.exciter));
            EXPECT_EQ (p.morphMode, t.body);
            EXPECT_EQ (p.drift, typeIndexToValue (t.string));
            EXPECT_EQ (p.waveType, t.wave);
            EXPECT_EQ (p.osc2WaveType, t.wave2);
            // replacesCoarse replays the first draw of the same seed on its own generator, so it
            // predicts the branch without disturbing the generator that built the sound.
            if (replacesCoarse (seed))
                EXPECT_NE (std::find (alternativeCoarse.begin(), alternativeCoarse.end(), p.osc2Coarse), alternativeCoarse.end());
            else
                EXPECT_EQ (p.osc2Coarse, t.coarse);

            EXPECT_TRUE (p.chorus);
            EXPECT_TRUE (p.reverb);
            EXPECT_TRUE (p.unisonRandomPhaseEnabled);
            EXPECT_EQ (p.delayEnabled, t.delay);
            EXPECT_EQ (p.sparkleGlowEnabled, t.sparkleGlow);
            EXPECT_EQ (p.ensemble, t.ensemble);
            EXPECT_EQ (p.dimension, t.dimension);
            EXPECT_EQ (p.delayType, t.delayType);
            EXPECT_EQ (p.reverbType, t.reverbType);
            EXPECT_EQ (p.auraCharacter, t.auraCharacter);
            if (t.unisonVoices != 0)
                EXPECT_EQ (p.unisonVoices, t.unisonVoices);
            else
                EXPECT_TRUE (p.unisonVoices == 3 || p.unisonVoices == 4) << p.unisonVoices;

            // A switched-off stage gets neutral values.
            if (! t.ensemble)
            {
                EXPECT_EQ (p.ensembleAmount, 0.0f);
                EXPECT_EQ (p.ensembleMix, 0.0f);
            }
            if (! t.dimension)
            {
                EXPECT_EQ (p.dimensionAmount, 0.0f);
                EXPECT_EQ (p.dimensionMix, 0.0f);
            }
            if (! t.delay)
            {
                EXPECT_EQ (p.delayMix, 0.0f);
                // A switched-off delay keeps an exact feedback of 0.18 rather than zero, so
                // changing that constant fails here.
                EXPECT_EQ (p.delayFeedback, 0.18f);
            }
            if (! t.sparkleGlow)
            {
                EXPECT_EQ (p.sparkleMix, 0.0f);
                // With sparkle and glow off, only the sparkle mix must be exactly zero; the
                // sparkle amount and glow mix are just bounded from above.
                EXPECT_LE (p.sparkleAmount, 0.12f);
                EXPECT_LE (p.glowMix, 0.14f);
            }
        }
    }
}

// The draw count shows which branches drew: values a switched-off stage does not use, and the
// unison count of the heavy bodies, take none.
TEST (PatchArchetypes, SwitchedOffStagesAndHeavyBodiesTakeNoDraws)
{
    for (int style = 0; style < 8; ++style)
    {
        const auto& t = expectedTemplates[static_cast<size_t> (style)];
        // Exciter types 3, 4 and 6 draw four own fields in the model randomiser instead of five,
        // which is one draw fewer.
        const bool fourExciterFields = t.exciter == 3 || t.exciter == 4 || t.exciter == 6;
        for (int i = 0; i < 10; ++i)
        {
            SCOPED_TRACE (testing::Message() << "style " << style << ", seed " << i);
            const auto seed = spreadSeed (i + 16 * style);
            int draws = 0;
            archetypeSound (style, seed, &draws);

            // Worked count: Wooden Pluck (exciter 1, drawn unison, delay on) expects 80 + 39 + 1 +
            // 2 = 122, or 123 when the seed's first draw is below 0.18. Dark Bowed Body (exciter
            // 5, fixed unison of 2, every optional stage off) expects 80 + 39 = 119, or 120.
            const int expected = 80 + (fourExciterFields ? 38 : 39) + (replacesCoarse (seed) ? 1 : 0) + (t.unisonVoices == 0 ? 1 : 0)
                               + (t.ensemble ? 2 : 0) + (t.dimension ? 2 : 0) + (t.delay ? 2 : 0) + (t.sparkleGlow ? 1 : 0);
            EXPECT_EQ (draws, expected);
        }
    }
}

TEST (PatchArchetypes, DrawnValuesKeepTheTemplateRangesAndBlends)
{
    for (int style = 0; style < 8; ++style)
    {
        // Ranges come from the real templates, not from the table above, so this test follows any
        // retuning of a range.
        const auto& t = patchArchetype (style);
        for (int i = 0; i < 25; ++i)
        {
            SCOPED_TRACE (testing::Message() << "style " << style << ", seed " << i);
            const auto p = archetypeSound (style, spreadSeed (i + 1000 + 50 * style));

            struct Drawn
            {
                float value;
                ValueRange range;
            };
            // The sparkle and glow fields borrow other template ranges: colour uses air, motion
            // uses motion, warmth uses warmth, and bloom shares the space range with the space
            // value.
            for (const auto& d : { Drawn { p.attack, t.attack }, Drawn { p.decay, t.decay }, Drawn { p.sustain, t.sustain },
                                   Drawn { p.release, t.release }, Drawn { p.cutoff, t.cutoff }, Drawn { p.resonance, t.resonance },
                                   Drawn { p.width, t.width }, Drawn { p.space, t.space }, Drawn { p.lfo1Depth, t.lfo1Depth },
                                   Drawn { p.slowDriftAmount, t.slowDriftAmount }, Drawn { p.sparkleColor, t.air },
                                   Drawn { p.sparkleMotion, t.motion }, Drawn { p.glowWarmth, t.warmth }, Drawn { p.glowBloom, t.space } })
            {
                EXPECT_GE (d.value, d.range.low);
                EXPECT_LE (d.value, d.range.high);
            }

            // The mix leans away from a unison second oscillator, toward a transposed one: the
            // template's tuning decides, not a replacement.
            const float mixShift = t.osc2Coarse == 0 ? -0.08f : 0.04f;
            EXPECT_GE (p.oscMix, 0.36f + mixShift);
            EXPECT_LE (p.oscMix, 0.66f + mixShift);

            // Body types 2 and 5 count as heavy and shift the drive band up, from 0.08..0.46 to
            // 0.2..0.58.
            const bool heavy = t.bodyType == 2 || t.bodyType == 5;
            EXPECT_GE (p.filterDrive, heavy ? 0.2f : 0.08f);
            EXPECT_LE (p.filterDrive, heavy ? 0.58f : 0.46f);
            // env2Attack lies between 1.6 and 4.8 times the attack, with both ends capped at 2.0;
            // an attack of 1.0 allows 1.6..2.0. The 1e-6 margin absorbs float rounding.
            EXPECT_GE (p.env2Attack, std::min (2.0f, 1.6f * p.attack) - 1.0e-6f);
            EXPECT_LE (p.env2Attack, std::min (2.0f, 4.8f * p.attack) + 1.0e-6f);
            // Only a lower bound: env3Attack is at least 2.5 times the attack plus twice the top
            // of the slow drift range.
            EXPECT_GE (p.env3Attack, 2.5f * p.attack + 2.0f * t.slowDriftAmount.high - 1.0e-6f);

            // Values that follow from the final ones without a draw.
            const float speed = clamp01 (1.0f - (p.attack - 0.002f) / 0.108f);
            EXPECT_FLOAT_EQ (p.env2Rate, 0.16f + 0.34f * speed);
            // This uses the template's motion ceiling, not the drawn motion, so within one style
            // only the attack changes this amount.
            EXPECT_FLOAT_EQ (p.env2Amount, 0.08f + 0.22f * speed + 0.12f * t.motion.high);
            EXPECT_FLOAT_EQ (p.env3Amount, 0.05f + 0.16f * t.space.high + 0.12f * t.motion.high);
            EXPECT_FLOAT_EQ (p.chorusAmount, 1.12f * p.chorusMix + 0.24f + 0.18f * p.width);
            EXPECT_FLOAT_EQ (p.reverbAmount, 1.22f * p.reverbMix + 0.22f + 0.18f * p.space);
            // The depth drawn from the template never survives: the model rewrites it before the blend.
            const float modelDepth = clamp01 (0.35f + 0.32f * p.halmoBodyResonance + 0.16f * p.halmoBodyBloom);
            // The expected depth blends that model depth with the body's resonance and bloom. With
            // both at 0.5, the model depth is 0.59 and the depth is 0.354 + 0.12 + 0.08 = 0.554.
            EXPECT_NEAR (p.depth, 0.6f * modelDepth + 0.24f * p.halmoBodyResonance + 0.16f * p.halmoBodyBloom, 1.0e-6f);
        }
    }
}
} // namespace patcharchetypetests
} // namespace
