#include "engine/QuickSin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
