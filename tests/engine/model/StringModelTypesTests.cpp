/*
 * Checks the string model's type and parameter helpers with literal inputs: how a 0..1 value picks
 * one of the type indices and back, how the clamps treat NaN and infinities, how an offset bends a
 * parameter, which known values sit in the exciter, string and body tables, and how modulation
 * target numbers map to offset positions and preset fields. Each test calls the helpers directly,
 * with no voice or engine.
 */
#include "engine/model/StringModelInputs.h"
#include "engine/model/StringModelTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
namespace stringmodeltypestests
{
using namespace stringmodel;

namespace
{
// NaN and the infinities probe the edges of the type index and clamp helpers.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
} // namespace

TEST (StringModelTypeIndex, RoundsToTheNearestTypeWithTiesToEven)
{
    struct Case { float value; int index; };
    // A value is scaled by 6 and rounded half to even: 0.25 gives 1.5, which rounds to 2, and 0.75
    // gives 4.5, which rounds to 4. Results outside 0..6 clamp to the ends, and NaN lands on 0.
    for (const Case c : { Case { 0.0f, 0 }, Case { 0.0833f, 0 }, Case { 0.25f, 2 } /* 1.5 */, Case { 0.75f, 4 } /* 4.5 */,
                          Case { 0.5f, 3 }, Case { 0.92f, 6 }, Case { 1.0f, 6 }, Case { 1.7f, 6 }, Case { -0.4f, 0 },
                          Case { infinity, 6 }, Case { -infinity, 0 }, Case { notANumber, 0 } })
        EXPECT_EQ (valueToTypeIndex (c.value), c.index) << "value " << c.value;
}

TEST (StringModelTypeIndex, TypeValuesRoundTripAndClampTheIndex)
{
    for (int i = 0; i < numTypes; ++i)
    {
        // Index i maps to i / 6, so every index reads back as itself.
        EXPECT_FLOAT_EQ (typeIndexToValue (i), static_cast<float> (i) / 6.0f);
        EXPECT_EQ (valueToTypeIndex (typeIndexToValue (i)), i);
    }
    // Indices outside the range clamp first, so -3 gives 0 and 9 gives 1.
    EXPECT_EQ (typeIndexToValue (-3), 0.0f);
    EXPECT_EQ (typeIndexToValue (9), 1.0f);
}

TEST (StringModelClamps, NanLandsOnTheLowerBoundAndFiniteValuesAreKept)
{
    EXPECT_EQ (clamp01 (notANumber), 0.0f);
    // NaN goes to the lower bound in both the float and double forms, while finite values are only
    // limited.
    EXPECT_EQ (clampTo (notANumber, -0.2f, 0.46f), -0.2f);
    EXPECT_EQ (clampTo (std::numeric_limits<double>::quiet_NaN(), 20.0, 400.0), 20.0);
    EXPECT_EQ (clampTo (0.3f, -0.2f, 0.46f), 0.3f);
    EXPECT_EQ (clampTo (-0.5f, -0.2f, 0.46f), -0.2f);
    EXPECT_EQ (clampTo (0.5f, -0.2f, 0.46f), 0.46f);
    // The infinities land on the nearer bound rather than on the NaN path.
    EXPECT_EQ (clamp01 (infinity), 1.0f);
    EXPECT_EQ (clamp01 (-infinity), 0.0f);
    EXPECT_FLOAT_EQ (blend01 (0.2f, 0.6f, 0.5f), 0.4f);
    // A NaN weight gives 0, not a point between the two ends.
    EXPECT_EQ (blend01 (0.2f, 0.6f, notANumber), 0.0f);
    // toBipolar maps 0..1 onto -1..1, so 0.25 gives -0.5.
    EXPECT_FLOAT_EQ (toBipolar (0.25f), -0.5f);
}

TEST (StringModelClamps, AnOffsetMovesAParameterByAtMostAThird)
{
    // The offset is limited to -1..1, so 3 acts like 1. A result past 1 clamps: 0.8 with +1 gives
    // 1.
    EXPECT_EQ (modulatedValue (0.8f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ (modulatedValue (0.5f, 3.0f), modulatedValue (0.5f, 1.0f));
    // An offset of -1 moves 0.5 down to 0.15, and a NaN offset takes the same path as -1.
    EXPECT_FLOAT_EQ (modulatedValue (0.5f, -3.0f), 0.15f);
    EXPECT_FLOAT_EQ (modulatedValue (0.5f, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ (modulatedValue (0.5f, notANumber), 0.15f);
    // A NaN base value gives 0, whatever the offset.
    EXPECT_EQ (modulatedValue (notANumber, 0.5f), 0.0f);
}

TEST (StringModelTables, RowsHoldTheirTypesCharacteristicValues)
{
    // Anchors spread over every column group: a value shifted by one field shows up here.
    EXPECT_EQ (exciterTypeRow (ExciterType::bow).x3, 1.0f);
    EXPECT_EQ (exciterTypeRow (ExciterType::bow).x9, 0.96f);
    EXPECT_EQ (exciterTypeRow (ExciterType::bow).x10, 0.02f);
    EXPECT_EQ (exciterTypeRow (ExciterType::hammer).x8, 1.0f);
    EXPECT_EQ (exciterTypeRow (ExciterType::metal).x4, 1.55f);
    EXPECT_EQ (exciterTypeRow (ExciterType::pick).x6, 0.052f);

    EXPECT_EQ (stringTypeRow (StringType::bass).s0, 0.5f);
    EXPECT_EQ (stringTypeRow (StringType::dual).s1, 1.009f);
    EXPECT_EQ (stringTypeRow (StringType::damped).s3, -0.235f);
    EXPECT_EQ (stringTypeRow (StringType::bowed).s10, 0.72f);
    EXPECT_EQ (stringTypeRow (StringType::pure).s13, 0.6f);
    EXPECT_EQ (stringTypeRow (StringType::overtone).s19, 0.115f);
    EXPECT_EQ (stringTypeRow (StringType::dual).s22, 0.86f);
    EXPECT_EQ (stringTypeRow (StringType::harmonic).s23, 0.92f);
    EXPECT_EQ (stringTypeRow (StringType::bowed).s24, 0.92f);
    EXPECT_EQ (stringTypeRow (StringType::damped).s25, 0.96f);
    EXPECT_EQ (stringTypeRow (StringType::bass).s26, 0.96f);
    EXPECT_EQ (stringTypeRow (StringType::overtone).s27, 1.0f);

    EXPECT_EQ (bodyTypeRow (BodyType::wood).b0, 0.98f);
    EXPECT_EQ (bodyTypeRow (BodyType::hollow).b4, 0.9f);
    EXPECT_EQ (bodyTypeRow (BodyType::darkBody).b5, 0.96f);
    EXPECT_EQ (bodyTypeRow (BodyType::wood).b9, 0.64f);
    EXPECT_EQ (bodyTypeRow (BodyType::crystal).b12, 6.18f);
    EXPECT_EQ (bodyTypeRow (BodyType::metal).b17, 1.0f);
    EXPECT_EQ (bodyTypeRow (BodyType::darkBody).b19, 1.0f);
    EXPECT_EQ (bodyTypeRow (BodyType::crystal).b20, 1.0f);
    EXPECT_EQ (bodyTypeRow (BodyType::wood).b21, 0.58f);

    // Columns s21 and b3 hold 0 in every row of the string and body tables.
    for (int t = 0; t < numTypes; ++t)
    {
        EXPECT_EQ (stringTypeRow (t).s21, 0.0f);
        EXPECT_EQ (bodyTypeRow (t).b3, 0.0f);
    }
}

TEST (StringModelTables, OutOfRangeTypesTakeTheNearestRow)
{
    // Out-of-range indices return the same row object as the nearest end, so the addresses are
    // compared. Here that puts finger and pure first and hammer, overtone and crystal last.
    EXPECT_EQ (&exciterTypeRow (-1), &exciterTypeRow (ExciterType::finger));
    EXPECT_EQ (&exciterTypeRow (7), &exciterTypeRow (ExciterType::hammer));
    EXPECT_EQ (&stringTypeRow (-5), &stringTypeRow (StringType::pure));
    EXPECT_EQ (&stringTypeRow (12), &stringTypeRow (StringType::overtone));
    EXPECT_EQ (&bodyTypeRow (-1), &bodyTypeRow (BodyType::wood));
    EXPECT_EQ (&bodyTypeRow (6), &bodyTypeRow (BodyType::crystal));
    EXPECT_EQ (&bodyTypeRow (40), &bodyTypeRow (BodyType::crystal));
}

TEST (StringModelParameters, OffsetPositionsFollowTheTargetNumbers)
{
    struct Case { int target; int position; };
    // Target numbers 8 to 53 have offset positions. Targets outside that span, such as 7, 54 and
    // 0, give -1.
    for (const Case c : { Case { 16, ModelParameter::exciterContact }, Case { 34, ModelParameter::exciterDamping },
                          Case { 35, ModelParameter::bodyModalQ }, Case { 53, ModelParameter::bodyDrive },
                          Case { 8, ModelParameter::stringDamping }, Case { 15, ModelParameter::stringOvertone },
                          Case { 7, -1 }, Case { 54, -1 }, Case { 0, -1 } })
        EXPECT_EQ (modelOffsetIndexForTarget (c.target), c.position) << "target " << c.target;

    // No two offset positions may point at the same PresetRecord member, or one field would take
    // two offsets.
    for (std::size_t i = 0; i < modelParameterFields.size(); ++i)
        for (std::size_t j = i + 1; j < modelParameterFields.size(); ++j)
            EXPECT_NE (modelParameterFields[i], modelParameterFields[j]) << "positions " << i << " and " << j;
    EXPECT_EQ (modelParameterFields[ModelParameter::exciterDamping], &PresetRecord::halmoExciterDamping);
    EXPECT_EQ (modelParameterFields[ModelParameter::bodyModalQ], &PresetRecord::halmoBodyModalQ);
    EXPECT_EQ (modelParameterFields[ModelParameter::bodyDrive], &PresetRecord::halmoBodyDrive);
    EXPECT_EQ (modelParameterFields[ModelParameter::stringDamping], &PresetRecord::halmoStringDamping);
    EXPECT_EQ (modelParameterFields[ModelParameter::stringOvertone], &PresetRecord::halmoStringOvertone);
}
} // namespace stringmodeltypestests
} // namespace
