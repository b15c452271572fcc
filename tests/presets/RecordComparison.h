/*
 * Shared gtest checks for two PresetRecords: expectSameValues walks each field from
 * getPresetFields() and compares numbers by their bits and other fields by their parameter value,
 * and expectSameRecord adds name, category and seed.
 */
#pragma once

#include "core/PresetFields.h"

#include <gtest/gtest.h>

#include <cstring>

// Every stored value of two records, floats compared by their bits.
inline void expectSameValues (const PresetRecord& actual, const PresetRecord& expected)
{
    for (const auto& field : getPresetFields())
    {
        if (field.holdsNumber())
        {
            const float a = field.numberIn (actual), e = field.numberIn (expected);
            // memcmp makes 0.0f and -0.0f differ and lets identical NaNs match, where == would
            // give the opposite result in both cases.
            EXPECT_EQ (0, std::memcmp (&a, &e, sizeof (float))) << field.id << ": " << a << " against " << e;
        }
        else
        {
            EXPECT_EQ (field.parameterValueIn (actual), field.parameterValueIn (expected)) << field.id;
        }
    }
}

inline void expectSameRecord (const PresetRecord& actual, const PresetRecord& expected)
{
    EXPECT_EQ (actual.name, expected.name);
    EXPECT_EQ (actual.category, expected.category);
    EXPECT_EQ (actual.seed, expected.seed);
    expectSameValues (actual, expected);
}
