/*
 * Tests deriveTextureAndMotion, which fills a preset's aura, harmonic, air-texture, envelope and
 * motion values from its nine macros and a random generator. The tests pin down its formula. With
 * every macro at zero, each value is a base plus a weighted uniform draw, taken in a fixed order
 * after one draw for the aura character. Each macro adds its weight times its level to the values
 * it feeds, results are clamped, and no field but the macros affects the outcome. The drawnValues
 * and weights tables together spell out that formula.
 */
#include "presets/FactoryBank.h"
#include "presets/GeneratorTestSupport.h"
#include "presets/TextureDerivation.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
namespace texturederivationtests
{
using namespace patchgen;
using generatortests::drawsSince;
using generatortests::sameRecord;
using generatortests::spreadSeed;

namespace
{
using Field = float PresetRecord::*;
using Macro = float PresetRecord::*;

// The nine macro members; setting all of them to one level gives the input that each test varies.
const std::array<Macro, 9> macros { &PresetRecord::aether, &PresetRecord::drift, &PresetRecord::tone,
                                    &PresetRecord::motion, &PresetRecord::depth, &PresetRecord::width,
                                    &PresetRecord::space, &PresetRecord::air, &PresetRecord::warmth };

// Every field other than the macros keeps PresetRecord's defaults.
PresetRecord withMacros (float value)
{
    PresetRecord record;
    for (auto macro : macros)
        record.*macro = value;
    return record;
}

// The derived values in draw order (after the aura character), each with its value at zero
// macros and a zero draw, and the weight of its draw.
struct DrawnValue
{
    Field field;
    float base, drawWeight;
};

// Order matters: entry i consumes the i-th nextFloat after the single nextInt(4) for the aura
// character, 1 + 16 = 17 draws in all.
const std::vector<DrawnValue> drawnValues {
    { &PresetRecord::auraAmount, 0.08f, 0.14f },
    { &PresetRecord::auraMorph, 0.1f, 0.18f },
    { &PresetRecord::auraRate, 0.018f, 0.067f },
    { &PresetRecord::harmonicGlowAmount, 0.05f, 0.11f },
    { &PresetRecord::harmonicTilt, 0.3f, 0.32f },
    { &PresetRecord::airTextureAmount, 0.06f, 0.12f },
    { &PresetRecord::airTextureColor, 0.28f, 0.34f },
    { &PresetRecord::env2Amount, 0.14f, 0.2f },
    { &PresetRecord::env2Rate, 0.18f, 0.36f },
    { &PresetRecord::env3Amount, 0.12f, 0.18f },
    { &PresetRecord::env3Rate, 0.08f, 0.26f },
    { &PresetRecord::internalMotion1, 0.06f, 0.16f },
    { &PresetRecord::internalMotion2, 0.05f, 0.13f },
    { &PresetRecord::internalMotion3, 0.06f, 0.14f },
    { &PresetRecord::slowDriftAmount, 0.04f, 0.12f },
    { &PresetRecord::voiceVariation, 0.05f, 0.11f },
};
} // namespace

TEST (TextureDerivation, ZeroMacrosGiveTheBaseValuesPlusTheDrawsInOrder)
{
    for (int i = 0; i < 8; ++i)
    {
        const auto seed = spreadSeed (i);
        // A second generator with the same seed replays the draws: first the aura character, then
        // one float per entry in drawnValues order.
        juce::Random reference (seed);
        const int auraCharacter = reference.nextInt (4);

        auto record = withMacros (0.0f);
        juce::Random random (seed);
        deriveTextureAndMotion (record, random);

        // One draw for the aura character and one for each of the 16 drawn values.
        EXPECT_EQ (drawsSince (seed, random), 17);
        EXPECT_EQ (record.auraCharacter, auraCharacter);
        for (const auto& value : drawnValues)
            EXPECT_NEAR (record.*value.field, value.base + value.drawWeight * reference.nextFloat(), 1.0e-6f);
    }
}

TEST (TextureDerivation, EachMacroMovesTheValuesItFeeds)
{
    // One macro's contribution to one value; a value fed by two macros appears in two entries.
    struct Weight
    {
        Macro macro;
        Field field;
        float weight;
    };

    // Every macro weight; a value a macro does not feed stays where the zero-macro sound has it.
    const std::vector<Weight> weights {
        { &PresetRecord::aether, &PresetRecord::auraAmount, 0.26f },
        { &PresetRecord::space, &PresetRecord::auraAmount, 0.08f },
        { &PresetRecord::drift, &PresetRecord::auraMorph, 0.24f },
        { &PresetRecord::motion, &PresetRecord::auraMorph, 0.1f },
        { &PresetRecord::drift, &PresetRecord::auraRate, 0.05f },
        { &PresetRecord::motion, &PresetRecord::auraRate, 0.04f },
        { &PresetRecord::aether, &PresetRecord::harmonicGlowAmount, 0.18f },
        { &PresetRecord::air, &PresetRecord::harmonicGlowAmount, 0.12f },
        { &PresetRecord::air, &PresetRecord::harmonicTilt, 0.22f },
        { &PresetRecord::warmth, &PresetRecord::harmonicTilt, -0.08f },
        { &PresetRecord::air, &PresetRecord::airTextureAmount, 0.18f },
        { &PresetRecord::motion, &PresetRecord::airTextureAmount, 0.08f },
        { &PresetRecord::air, &PresetRecord::airTextureColor, 0.24f },
        { &PresetRecord::tone, &PresetRecord::airTextureColor, 0.1f },
        { &PresetRecord::tone, &PresetRecord::env2Amount, 0.1f },
        { &PresetRecord::air, &PresetRecord::env2Amount, 0.05f },
        { &PresetRecord::motion, &PresetRecord::env2Rate, 0.1f },
        { &PresetRecord::aether, &PresetRecord::env3Amount, 0.18f },
        { &PresetRecord::space, &PresetRecord::env3Amount, 0.08f },
        { &PresetRecord::drift, &PresetRecord::env3Rate, 0.1f },
        { &PresetRecord::motion, &PresetRecord::env3Rate, 0.04f },
        { &PresetRecord::motion, &PresetRecord::internalMotion1, 0.2f },
        { &PresetRecord::drift, &PresetRecord::internalMotion1, 0.08f },
        { &PresetRecord::drift, &PresetRecord::internalMotion2, 0.18f },
        { &PresetRecord::aether, &PresetRecord::internalMotion2, 0.1f },
        { &PresetRecord::width, &PresetRecord::internalMotion3, 0.16f },
        { &PresetRecord::drift, &PresetRecord::internalMotion3, 0.14f },
        { &PresetRecord::drift, &PresetRecord::slowDriftAmount, 0.16f },
        { &PresetRecord::motion, &PresetRecord::slowDriftAmount, 0.06f },
        { &PresetRecord::width, &PresetRecord::voiceVariation, 0.1f },
        { &PresetRecord::depth, &PresetRecord::voiceVariation, 0.14f },
    };

    // A mid-level sound, so that no value meets a clamp when one macro rises by 0.25.
    constexpr juce::int64 seed = 4711;
    // The reference has every macro at 0.3 and a fixed seed, so its draws match each varied run
    // exactly.
    auto reference = withMacros (0.3f);
    juce::Random referenceRandom (seed);
    deriveTextureAndMotion (reference, referenceRandom);

    for (auto macro : macros)
    {
        // Only one macro rises by 0.25, and the seed is reused, so the draws cancel and only that
        // macro's weighted terms move.
        auto record = withMacros (0.3f);
        record.*macro = 0.55f;
        juce::Random random (seed);
        deriveTextureAndMotion (record, random);

        for (const auto& value : drawnValues)
        {
            float expected = reference.*value.field;
            for (const auto& w : weights)
                if (w.macro == macro && w.field == value.field)
                    expected += 0.25f * w.weight;
            // A tolerance of 1e-5, looser than the first test's, allows for rounding of the summed
            // terms.
            EXPECT_NEAR (record.*value.field, expected, 1.0e-5f);
        }
    }

}

TEST (TextureDerivation, ResultsStayInRangeAndIgnoreEverythingButTheMacros)
{
    // Macros far outside 0..1 take every value to its bound (the aura rate's are 0.008 and 0.22).
    for (const float level : { -12.0f, 12.0f })
    {
        // At -12 or 12 the macro terms outweigh base and draw, so each value sits exactly on its
        // clamp.
        auto record = withMacros (level);
        juce::Random random (99);
        deriveTextureAndMotion (record, random);
        for (const auto& value : drawnValues)
        {
            const bool rate = value.field == &PresetRecord::auraRate;
            // Exact equality holds because a clamped result is the bound itself.
            EXPECT_EQ (record.*value.field, level < 0.0f ? (rate ? 0.008f : 0.0f) : (rate ? 0.22f : 1.0f));
        }
    }

    // Same macros, everything else from a factory sound: the same derived values.
    auto plain = withMacros (0.4f);
    // A factory sound has its own non-macro fields; it is given the same macros and the same seed
    // as the default record.
    auto other = factorybank::makeFactoryPreset (2, 7);
    for (auto macro : macros)
        other.*macro = 0.4f;
    juce::Random first (321), second (321);
    deriveTextureAndMotion (plain, first);
    deriveTextureAndMotion (other, second);
    EXPECT_EQ (plain.auraCharacter, other.auraCharacter);
    for (const auto& value : drawnValues)
        EXPECT_EQ (plain.*value.field, other.*value.field);
}
} // namespace texturederivationtests
} // namespace
