/*
 * Checks the voice waveforms against worked values, which pin down exact shapes, symmetry and
 * wrapping. It also checks the static wavetables: each table is normalised to a peak of 1, and the
 * morphing reader blends neighbouring tables and interpolates linearly between entries. The last
 * test rebuilds the reader from two separate single-table reads and demands equality to the bit,
 * so any change to how the reader computes phase or morph must keep that arithmetic.
 */
#include "engine/lanes/EngineMath.h"
#include "engine/voice/Waveforms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
namespace waveformtests
{
namespace
{
constexpr double pi = 3.141592653589793;

// Turns a fractional table index into the phase angle that lands on it, so tableAngle (10.5) reads
// halfway between entries 10 and 11.
double tableAngle (double index)
{
    return engine::twoPi * index / engine::wavetableSize;
}
} // namespace

TEST (Waveforms, HarmonicBlendAndTriangleGiveTheirWorkedValues)
{
    EXPECT_NEAR (engine::harmonicBlend (pi / 2.0), 0.526667f, 1.0e-5f);
    EXPECT_NEAR (engine::harmonicBlend (pi / 4.0), 0.567834f, 1.0e-5f);
    // A negated phase gives the negated value, so the blend is odd about zero.
    EXPECT_NEAR (engine::harmonicBlend (-pi / 4.0), -0.567834f, 1.0e-5f);

    EXPECT_FLOAT_EQ (engine::tri (0.0), -1.0f);
    EXPECT_FLOAT_EQ (engine::tri (pi), 1.0f);
    EXPECT_NEAR (engine::tri (pi / 2.0), 0.0f, 1.0e-6f);
    // Three whole cycles past π still reads 1, so the triangle repeats every 2π.
    EXPECT_NEAR (engine::tri (3.0 * engine::twoPi + pi), 1.0f, 1.0e-6f);
    // Negative phases continue the same triangle instead of folding past -1.
    EXPECT_NEAR (engine::tri (-0.1), -0.936338f, 1.0e-5f);
    EXPECT_NEAR (engine::tri (-pi), 1.0f, 1.0e-6f);
}

TEST (Waveforms, EachShapeGivesItsWorkedValue)
{
    struct Case
    {
        int type;
        double theta;
        float a, b, c;
        float expected;
    };
    const Case cases[] {
        { 0, pi / 2.0, 0.0f, 0.0f, 0.0f, 0.547447f },
        { 0, 1.0, 0.5f, 0.4f, 0.9f, 0.463206f },
        { -3, 1.0, 0.5f, 0.4f, 0.9f, 0.463206f }, // negative types are the modal shape
        { 1, pi / 2.0, 1.0f, 0.0f, 0.0f, 0.579333f },
        { 2, pi, 0.0f, 1.0f, 0.0f, 1.04f },
        { 3, pi / 2.0, 0.0f, 0.0f, 0.0f, 0.499601f },
        { 3, 2.0, 0.3f, 0.7f, 0.5f, 0.679165f },
        { 4, 0.0, 0.0f, 0.0f, 0.0f, -0.158649f },
        { 4, 2.5, 0.0f, 0.0f, 0.0f, 0.477988f },
        { 9, 2.5, 0.0f, 0.0f, 0.0f, 0.477988f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (engine::waveShape (c.type, c.theta, c.a, c.b, c.c), c.expected, 1.0e-5f) << "type " << c.type << " at " << c.theta;
}

// The peak is the largest absolute entry, so a table whose extreme is negative still counts as
// reaching 1.
TEST (Wavetable, EachTablePeaksAtOneWithItsShapeKept)
{
    const auto& tables = engine::staticWavetable();
    for (int t = 0; t < engine::wavetableCount; ++t)
    {
        float peak = 0.0f;
        for (const float v : tables[(size_t) t])
            peak = std::max (peak, std::abs (v));
        EXPECT_NEAR (peak, 1.0f, 1.0e-6f) << "table " << t;
    }

    // Entries 0, 32, 64, 100 and 200 of each table, from the table formulas divided by their peaks.
    const float expected[4][5] {
        { 0.0f, 0.940266f, 0.860409f, 0.483304f, -0.935383f },
        { -0.255272f, 0.768359f, 0.900045f, 0.238002f, -0.503554f },
        { -0.239779f, 0.563161f, 0.733054f, 0.989795f, -0.519758f },
        { -0.120387f, 0.387505f, 0.854494f, -0.066757f, -0.767394f },
    };
    const int indices[] { 0, 32, 64, 100, 200 };
    for (int t = 0; t < 4; ++t)
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR (tables[(size_t) t][(size_t) indices[k]], expected[t][k], 1.0e-5f) << "table " << t << " entry " << indices[k];
}

TEST (Wavetable, ReadMorphsBetweenNeighbouringTablesAndInterpolatesAroundTheCycle)
{
    const auto& tables = engine::staticWavetable();
    const auto& t1 = tables[1];
    const auto& t2 = tables[2];
    const auto& t3 = tables[3];

    // Position 1 maps to morph 3 and so reads table 3 alone; position 7 clamps to 1 and reads the
    // same.
    EXPECT_NEAR (engine::wavetableRead (tableAngle (10.0), 1.0f), t3[10], 1.0e-5f);
    EXPECT_NEAR (engine::wavetableRead (tableAngle (10.0), 7.0f), t3[10], 1.0e-5f);
    // Position 0.5 maps to 1.5, halfway between tables 1 and 2. Position -2 clamps to 0 and reads
    // table 0.
    EXPECT_NEAR (engine::wavetableRead (tableAngle (10.0), 0.5f), 0.5f * (t1[10] + t2[10]), 1.0e-5f);
    EXPECT_NEAR (engine::wavetableRead (tableAngle (10.0), -2.0f), tables[0][10], 1.0e-5f);
    EXPECT_NEAR (engine::wavetableRead (tableAngle (10.5), 1.0f), 0.5f * (t3[10] + t3[11]), 1.0e-5f);
    // Index 255.5 blends the last entry with entry 0, so interpolation wraps around the cycle.
    EXPECT_NEAR (engine::wavetableRead (tableAngle (255.5), 1.0f), 0.5f * (t3[255] + t3[0]), 1.0e-5f);
}

TEST (Wavetable, NegativeAndFarPhasesReadTheSameCycle)
{
    // An index of -10 wraps to 256 - 10 = 246.
    EXPECT_NEAR (engine::wavetableRead (tableAngle (-10.0), 1.0f), engine::staticWavetable()[3][246], 1.0e-4f);
    // Four whole cycles back from -10.5 reach the same place as 245.5.
    EXPECT_NEAR (engine::wavetableRead (tableAngle (-10.5) - 4.0 * engine::twoPi, 0.3f),
                 engine::wavetableRead (tableAngle (245.5), 0.3f), 1.0e-4f);

    // Every table peaks at 1 and reads are linear blends of table entries, so no phase or position
    // may exceed 1. The loop runs 40001 phases, with positions stepping through 0..1 by 0.01.
    for (int i = -20000; i <= 20000; ++i)
    {
        const double theta = i * 0.0137;
        const float position = static_cast<float> ((i + 20000) % 101) / 100.0f;
        const float value = engine::wavetableRead (theta, position);
        ASSERT_LE (std::abs (value), 1.0f + 1.0e-6f) << "theta " << theta;
    }
}

// The reader finds the cycle position once for both tables; reading each table on its own, as the
// morph is defined, must give the very same value.
TEST (Wavetable, ReadIsTheMorphOfTwoSeparateTableReadsBitForBit)
{
    const auto& tables = engine::staticWavetable();
    const auto readOne = [] (const std::array<float, engine::wavetableSize>& table, double theta)
    {
        // The fractional part of the cycle, scaled to the table. For a phase just below a whole
        // cycle, rounding can give x equal to the table size, so the index is clamped to the last
        // entry and its neighbour wraps to entry 0.
        const double x = (theta / engine::twoPi - std::floor (theta / engine::twoPi)) * engine::wavetableSize;
        const int i = std::clamp (static_cast<int> (x), 0, engine::wavetableSize - 1);
        return table[(size_t) i] + (table[(size_t) ((i + 1) % engine::wavetableSize)] - table[(size_t) i]) * static_cast<float> (x - i);
    };

    for (int i = -3000; i <= 3000; ++i)
        for (const float position : { -0.5f, -0.0f, 0.0f, 0.2f, 1.0f / 3.0f, 0.5f, 0.999f, 1.0f, 2.0f })
        {
            // Every seventh phase is pushed 1e4 radians further, to test reads far from zero.
            const double theta = i * 0.01371 + (i % 7 == 0 ? 1.0e4 : 0.0);
            // Position 1/3 gives e = 1 and f = 1, so table 1 alone. Position 1 gives f = 3, and
            // high is also table 3 because f + 1 is capped.
            const float e = std::clamp (position, 0.0f, 1.0f) * 3.0f;
            const int f = std::clamp (static_cast<int> (std::floor (e)), 0, 3);
            const float low = readOne (tables[(size_t) f], theta);
            const float high = readOne (tables[(size_t) std::min (f + 1, 3)], theta);
            const float expected = low + (high - low) * (e - static_cast<float> (f));
            ASSERT_EQ (engine::wavetableRead (theta, position), expected) << theta << ", " << position;
        }
}
} // namespace waveformtests
} // namespace
