#include "engine/lanes/Lanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
namespace lanestests
{
// The lane sines against quickSin: the sine and cosine of one folding, and the single-precision sines.
namespace
{
using namespace engine::lanes;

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
            if (std::abs (x) < 1.0e5)
                worstCosine = std::max (worstCosine, std::abs (lane (both.cosine, k) - std::cos (x)));
        }
    }
    EXPECT_LT (worstCosine, 4.0e-16);
}

// The single-precision sines (sinSingle, and both parts of sinCosSingle) within two units in the
// last place of quickSin rounded to float; the cosine against quickSin a quarter turn on.
TEST (Lanes, SingleSinesWithinTwoUnitsOfTheRoundedQuickSin)
{
    const auto phases = testPhases();
    std::int64_t worst = 0;
    const auto check = [&worst] (float got, double reference, double x)
    {
        const auto expected = static_cast<float> (reference);
        // Close to a zero crossing the units shrink without bound: there an absolute bound holds.
        if (std::abs (expected) < 1.0e-6f)
            EXPECT_NEAR (got, expected, 1.0e-13f) << x;
        else
            worst = std::max (worst, ulpsApart (got, expected));
    };
    for (size_t i = 0; i < phases.size(); i += 4)
    {
        const D4 x = load (&phases[i]);
        const F4 single = sinSingle (x);
        const SinCosSingle both = sinCosSingle (x);
        for (int k = 0; k < 4; ++k)
        {
            const double phase = phases[i + (size_t) k];
            check (lane (single, k), engine::quickSin (phase), phase);
            check (lane (both.sine, k), engine::quickSin (phase), phase);
            if (std::abs (phase) < 1.0e5)
                check (lane (both.cosine, k), std::cos (phase), phase);
        }
    }
    EXPECT_LE (worst, 2);
}

// Float angles folded in float: sine and cosine within a few float units of 1 of the true values of
// the same float angle, across the folding's range, at quarter-turn edges, and beyond it (where the
// double folding takes over).
TEST (Lanes, SinesOfFloatAnglesFoldedInFloat)
{
    const auto phases = testPhases();
    double worst = 0.0;
    for (size_t i = 0; i < phases.size(); i += 4)
    {
        alignas (16) float angles[4];
        for (int k = 0; k < 4; ++k)
            angles[k] = static_cast<float> (phases[i + (size_t) k]);
        const SinCosSingle both = sinCosFloat (load (angles));
        for (int k = 0; k < 4; ++k)
        {
            const double x = angles[k];
            if (std::abs (x) >= 1.0e5)
                continue; // quickSin hands those to the library; the float sines only need the audible range
            worst = std::max (worst, std::abs (lane (both.sine, k) - std::sin (x)));
            worst = std::max (worst, std::abs (lane (both.cosine, k) - std::cos (x)));
        }
    }
    EXPECT_LT (worst, 3.0e-7);
}
} // namespace lanestests
} // namespace
