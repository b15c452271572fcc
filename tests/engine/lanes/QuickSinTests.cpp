#include "engine/lanes/QuickSin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
namespace quicksintests
{
TEST (QuickSin, AgreesWithTheLibraryToFarBelowFloatResolution)
{
    // Phases as the oscillators see them (0..2 pi and small multiples), negative ones, both sides
    // of every quarter-turn boundary, and far phases up to the end of the folded range.
    double worst = 0.0, worstAt = 0.0;
    const auto check = [&] (double x)
    {
        const double error = std::abs (engine::quickSin (x) - std::sin (x));
        if (error > worst)
        {
            worst = error;
            worstAt = x;
        }
    };

    for (int i = -400000; i <= 400000; ++i)
        check (i * 1.0e-4 * 3.0);
    for (int quarter = -400; quarter <= 400; ++quarter)
        for (const double nudge : { -1.0e-12, 0.0, 1.0e-12 })
            check (quarter * 1.5707963267948966 + nudge);
    for (double x = 100.0; x < 1.0e5; x *= 1.001)
        check (x);

    // Rounded to float the two agree except within about 1e-15 of a zero crossing.
    EXPECT_LT (worst, 4.0e-16) << "at " << worstAt;
}

TEST (QuickSin, HandsFarAndNonFinitePhasesToTheLibrary)
{
    for (const double x : { 1.0e5, -3.0e7, 1.0e300 })
        EXPECT_EQ (engine::quickSin (x), std::sin (x)) << x;
    EXPECT_TRUE (std::isnan (engine::quickSin (std::numeric_limits<double>::infinity())));
    EXPECT_TRUE (std::isnan (engine::quickSin (std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ (engine::quickSin (0.0), 0.0);
}

TEST (QuickSin, PairsGiveEachPhasesSineBitForBit)
{
    const auto sameBits = [] (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0 || (std::isnan (a) && std::isnan (b)); };
    std::vector<double> phases { 0.0, -0.0, 1.0e5, -1.0e5, 99999.9, -99999.9, 1.0e300, std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN() };
    for (int quarter = -40; quarter <= 40; ++quarter)
        for (const double nudge : { -1.0e-12, 0.0, 1.0e-12 })
            phases.push_back (quarter * 1.5707963267948966 + nudge);
    for (int i = 0; i < 20000; ++i)
        phases.push_back (i * 6.283185307179586 / 20000.0);
    bool negative = false;
    for (double x = 1.0e-3; x < 1.0e5; x *= 1.01, negative = ! negative)
        phases.push_back (negative ? -x : x);

    for (size_t i = 0; i + 1 < phases.size(); ++i)
    {
        // Neighbours and far partners, so the two lanes sit in every pair of quarters.
        for (const size_t j : { i + 1, (i * 7919) % phases.size() })
        {
            double a = 0.0, b = 0.0;
            engine::quickSinPair (phases[i], phases[j], a, b);
            ASSERT_TRUE (sameBits (a, engine::quickSin (phases[i]))) << phases[i];
            ASSERT_TRUE (sameBits (b, engine::quickSin (phases[j]))) << phases[j];
        }
    }
}
} // namespace quicksintests
} // namespace
