/*
 * Tests the scalar math helpers. They check that fastSin keeps its error band at any phase and
 * that cycleRemainder matches fmod exactly, including the sign of zero. They also pin nextBipolar
 * to its xorshift sequence and its range, and check that frac and wrapPhase count up from the
 * floor. Finally they check that floorExact is std::floor bit for bit. nextBipolar advances the
 * state passed to it, so each test seeds its own.
 */
#include "engine/lanes/EngineMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
namespace enginemathtests
{
TEST (FastSin, StaysWithinItsErrorOfTheTrueSineAtAnyPhase)
{
    double worst = 0.0;
    for (int i = 0; i <= 400000; ++i)
    {
        // The sweep covers -200 to 200 in steps of 0.001, which is many cycles on both sides of
        // zero.
        const double x = -200.0 + 400.0 * i / 400000.0;
        worst = std::max (worst, std::abs (static_cast<double> (engine::fastSin (x)) - std::sin (x)));
    }
    EXPECT_LT (worst, 0.0011);
    // Together the two bounds pin the error to a band, so a change to the approximation in either
    // direction fails here.
    EXPECT_GT (worst, 0.0005) << "the refinement step should leave its known error, not be exact";

    EXPECT_NEAR (engine::fastSin (0.0), 0.0f, 1.0e-6f);
    EXPECT_NEAR (engine::fastSin (1.5707963267948966), 1.0f, 1.0e-6f);
    EXPECT_NEAR (engine::fastSin (-1.5707963267948966), -1.0f, 1.0e-6f);
}

TEST (FastSin, RemainderIsExactlyTheLibrarysAtCycleEdgesAndBeyond)
{
    // The divisor comes from a float literal widened to double, and the edges below are its
    // multiples.
    const double cycle = static_cast<double> (6.2831855f);
    const double edges[] = { 0.0, -0.0, cycle, -cycle, 2.0 * cycle, -2.0 * cycle, 3.0 * cycle, 1.0e9, -1.0e9 };
    // Each edge is tried exactly, one double either side, and 1e-9 either side. This probes where
    // a quotient rounds across a whole number of cycles.
    for (double edge : edges)
        for (double a : { edge, std::nextafter (edge, 1.0e300), std::nextafter (edge, -1.0e300), edge + 1.0e-9, edge - 1.0e-9 })
        {
            const double expected = std::fmod (a, cycle);
            const double actual = engine::cycleRemainder (a, cycle);
            ASSERT_EQ (actual, expected) << a;
            // == treats -0.0 and 0.0 as equal, so the sign is checked on its own. fmod keeps the
            // sign of the dividend, and so must cycleRemainder.
            ASSERT_EQ (std::signbit (actual), std::signbit (expected)) << a;
        }

    std::uint32_t state = 12345;
    for (int i = 0; i < 200000; ++i)
    {
        // nextBipolar lies in [-1, 1], so a spans about ±30 plus an offset of at most 0.006 from i
        // % 7.
        const double a = 30.0 * static_cast<double> (engine::nextBipolar (state)) + 1.0e-3 * (i % 7);
        ASSERT_EQ (engine::cycleRemainder (a, cycle), std::fmod (a, cycle)) << a;
    }
}

TEST (NextBipolar, FollowsTheXorshiftSequenceFromAKnownState)
{
    // The 13/17/5 xorshift from state 1.
    const std::uint32_t expectedStates[] { 270369u, 67634689u, 2647435461u, 307599695u, 2398689233u, 745495504u };
    std::uint32_t state = 1;
    for (const auto expected : expectedStates)
    {
        // The generator updates state in place and returns the value made from the new state.
        const float value = engine::nextBipolar (state);
        EXPECT_EQ (state, expected);
        // The value comes from the low 24 bits. Bits 0 give -1, and 0xFFFFFF (16777215) gives
        // 16777215 / 8388607.5 - 1 = 1.
        EXPECT_FLOAT_EQ (value, static_cast<float> ((expected & 0xFFFFFFu) / 8388607.5 - 1.0));
    }
}

TEST (NextBipolar, CoversMinusOneToOneAndNothingBeyond)
{
    std::uint32_t state = 0x2468ACE1u;
    float lowest = 1.0f, highest = -1.0f;
    double sum = 0.0;
    // 1 << 20 is 1048576 draws.
    constexpr int draws = 1 << 20;
    for (int i = 0; i < draws; ++i)
    {
        const float value = engine::nextBipolar (state);
        ASSERT_GE (value, -1.0f);
        ASSERT_LE (value, 1.0f);
        lowest = std::min (lowest, value);
        highest = std::max (highest, value);
        sum += value;
    }
    EXPECT_LT (lowest, -0.999f);
    EXPECT_GT (highest, 0.999f);
    EXPECT_NEAR (sum / draws, 0.0, 0.01);
}

TEST (PhaseHelpers, FracOfANegativeNumberCountsUpFromItsFloor)
{
    EXPECT_DOUBLE_EQ (engine::frac (2.25), 0.25);
    // For -0.25 the floor is -1, so the fraction is -0.25 + 1 = 0.75.
    EXPECT_DOUBLE_EQ (engine::frac (-0.25), 0.75);
    EXPECT_DOUBLE_EQ (engine::frac (-3.0), 0.0);

    double phase = engine::twoPi + 0.5;
    // wrapPhase changes its argument in place.
    engine::wrapPhase (phase);
    EXPECT_NEAR (phase, 0.5, 1.0e-12);

    // A step of several turns still lands below 2 pi.
    phase = 3.0 * engine::twoPi + 0.5;
    engine::wrapPhase (phase);
    EXPECT_NEAR (phase, 0.5, 1.0e-12);
}

TEST (PhaseHelpers, FloorExactIsTheLibrarysFloorBitForBit)
{
    const auto sameBits = [] (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0; };
    // At 2^52 and above every double is a whole number. The values around it cover where floor
    // stops changing its input.
    const double twoTo52 = 4503599627370496.0;
    std::vector<double> values { 0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 1.0 - 1.0e-16, -1.0e-300, 1.0e-300,
                                 twoTo52, -twoTo52, std::nextafter (twoTo52, 0.0), -std::nextafter (twoTo52, 0.0),
                                 twoTo52 + 1.0, 9.3e18, -9.3e18, 1.0e300, -1.0e300,
                                 std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() };
    // A 64-bit xorshift produces the random values.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 200000; ++i)
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The top 53 bits divided by 2^53 give a unit value in [0, 1).
        const double unit = static_cast<double> (state >> 11) / 9007199254740992.0;
        // The value is centred on zero and scaled by 10^(i % 40 - 20), so magnitudes run from
        // about 1e-20 to 1e19.
        values.push_back ((unit - 0.5) * std::pow (10.0, static_cast<double> (i % 40) - 20.0));
        // The rounded copies are whole numbers and signed zeros. On even i, adding +0.0 turns a
        // rounded -0.0 into +0.0, so both zeros appear.
        values.push_back (std::round (values.back()) + (i % 2 == 0 ? 0.0 : -0.0));
    }

    for (const double x : values)
        ASSERT_TRUE (sameBits (engine::floorExact (x), std::floor (x))) << x;
    // NaN is checked with isnan, since it has no single bit pattern to compare.
    EXPECT_TRUE (std::isnan (engine::floorExact (std::numeric_limits<double>::quiet_NaN())));
}
} // namespace enginemathtests
} // namespace
