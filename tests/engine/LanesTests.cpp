/*
 * Compares the four-lane sines in engine::lanes against engine::quickSin over one shared phase
 * list, loaded four at a time. sinCos must give quickSin's sine bit for bit and a cosine within
 * 4e-16 of std::cos. sinSingle must stay within two units in the last place of quickSin rounded to
 * float, or within an absolute 1e-13 near zero crossings.
 */
#include "engine/Lanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// The lane sines against quickSin: the sine and cosine of one folding, and the single-precision sine.
namespace
{
using namespace engine::lanes;

// Covers signed zeros, large magnitudes, every multiple of pi/2 from -40 to 40 quarters nudged by
// 1e-9 either way, 40000 points over one turn, and a geometric sweep of alternating sign. The list
// is padded with 1.0 to a multiple of four so every load reads a full group.
std::vector<double> testPhases()
{
    std::vector<double> phases { 0.0, -0.0, 99999.9, -99999.9, 1.0e5, -3.0e7 };
    for (int quarter = -40; quarter <= 40; ++quarter)
        for (const double nudge : { -1.0e-9, 0.0, 1.0e-9 })
            phases.push_back (quarter * 1.5707963267948966 + nudge);
    for (int i = 0; i < 40000; ++i)
        phases.push_back (i * 6.283185307179586 / 40000.0);
    bool negative = false;
    for (double x = 1.0e-3; x < 1.0e5; x *= 1.003, negative = ! negative)
        phases.push_back (negative ? -x : x);
    while (phases.size() % 4 != 0)
        phases.push_back (1.0);
    return phases;
}

// Distance in units in the last place between two finite floats of the same sign region.
std::int64_t ulpsApart (float a, float b)
{
    const auto ordered = [] (float f)
    {
        std::int32_t i;
        std::memcpy (&i, &f, sizeof i);
        // Turns the sign-magnitude bit pattern into one monotonic integer line by reflecting
        // negative patterns below zero. Adjacent floats then differ by 1, and -0.0 and 0.0 both
        // map to 0.
        return i < 0 ? std::int64_t (INT32_MIN) - i : std::int64_t (i);
    };
    return std::llabs (ordered (a) - ordered (b));
}
} // namespace

TEST (Lanes, SineAndCosineOfOneFolding)
{
    const auto phases = testPhases();
    double worstCosine = 0.0;
    for (size_t i = 0; i < phases.size(); i += 4)
    {
        const SinCos both = sinCos (load (&phases[i]));
        for (int k = 0; k < 4; ++k)
        {
            const double x = phases[i + (size_t) k], sine = lane (both.sine, k);
            const double expected = engine::quickSin (x);
            ASSERT_EQ (std::memcmp (&sine, &expected, sizeof sine), 0) << x;
            // The cosine is compared only below 1e5 in magnitude, while the sine is compared bit
            // for bit over every phase.
            if (std::abs (x) < 1.0e5)
                worstCosine = std::max (worstCosine, std::abs (lane (both.cosine, k) - std::cos (x)));
        }
    }
    EXPECT_LT (worstCosine, 4.0e-16);
}

TEST (Lanes, SingleSineWithinTwoUnitsOfTheRoundedQuickSin)
{
    const auto phases = testPhases();
    std::int64_t worst = 0;
    for (size_t i = 0; i < phases.size(); i += 4)
    {
        const F4 single = sinSingle (load (&phases[i]));
        for (int k = 0; k < 4; ++k)
        {
            const float expected = static_cast<float> (engine::quickSin (phases[i + (size_t) k]));
            // Close to a zero crossing the units shrink without bound: there an absolute bound holds.
            const float got = lane (single, k);
            if (std::abs (expected) < 1.0e-6f)
                EXPECT_NEAR (got, expected, 1.0e-13f) << phases[i + (size_t) k];
            else
                worst = std::max (worst, ulpsApart (got, expected));
        }
    }
    EXPECT_LE (worst, 2);
}
