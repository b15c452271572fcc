#include "engine/effects/EffectsLanes.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
namespace effectslanestests
{
TEST (EffectsLanes, FourTanhFollowTanhClosely)
{
    // Across both branches and the saturated ends, in every lane, to within a few units in the
    // last place of the float result.
    double worstAbsolute = 0.0, worstRelative = 0.0;
    for (int i = -120000; i <= 120000; ++i)
    {
        const float x = static_cast<float> (i) * 1.0e-4f;
        const auto t = effects::tanh4 (x, -x, 0.5f * x, 100.0f * x);
        const float inputs[] = { x, -x, 0.5f * x, 100.0f * x };
        const float outputs[] = { t.a, t.b, t.c, t.d };
        for (int lane = 0; lane < 4; ++lane)
        {
            const double exact = std::tanh (static_cast<double> (inputs[lane]));
            const double error = std::abs (outputs[lane] - exact);
            worstAbsolute = std::max (worstAbsolute, error);
            if (exact != 0.0)
                worstRelative = std::max (worstRelative, error / std::abs (exact));
        }
    }
    EXPECT_LT (worstAbsolute, 2.0e-7);
    EXPECT_LT (worstRelative, 5.0e-7);

    const auto ends = effects::tanh4 (0.0f, 9.5f, -1.0e6f, std::numeric_limits<float>::infinity());
    EXPECT_EQ (ends.a, 0.0f);
    EXPECT_EQ (ends.b, 1.0f);
    EXPECT_EQ (ends.c, -1.0f);
    EXPECT_EQ (ends.d, 1.0f);
}

TEST (EffectsLanes, EachTanhLaneIsTheSameWhateverItsNeighbours)
{
    // A register of small arguments only takes a shorter way than one with a large argument or
    // a NaN in it; every lane must come out with the same bits either way.
    const auto same = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto alone = [] (float x) { return effects::tanh4 (x, 3.0f, 3.0f, 3.0f).a; };
    for (int i = -8000; i <= 8000; ++i)
    {
        const float x = static_cast<float> (i) * 1.0e-4f;
        for (const float neighbour : { 0.3f, -0.624f, 0.625f, 3.0f, nan })
        {
            const auto t = effects::tanh4 (x, -0.2f, 0.1f * x, neighbour);
            ASSERT_TRUE (same (t.a, alone (x))) << x << " beside " << neighbour;
            ASSERT_TRUE (same (t.b, alone (-0.2f)));
            ASSERT_TRUE (same (t.c, alone (0.1f * x)));
            if (neighbour == neighbour)
                ASSERT_TRUE (same (t.d, alone (neighbour))) << neighbour;
            else
                ASSERT_EQ (std::abs (t.d), 1.0f);
        }
    }
}

TEST (EffectsLanes, FourSinesAreTheScalarSinesBitForBit)
{
    const auto same = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; };
    juce::Random random (17);
    for (int i = 0; i < 200000; ++i)
    {
        // Mostly the 0 .. 5 pi of the stages' phases, sometimes beyond it or below 0.
        double phases[4];
        for (auto& phase : phases)
            phase = (random.nextDouble() * 1.2 - 0.05) * 5.0 * 3.141592653589793;
        if (i % 1000 == 0)
            phases[i % 4] = 6.283185307179586 * (i % 3); // whole turns, where the remainder steps
        const auto four = effects::fastSin4 (phases[0], phases[1], phases[2], phases[3]);
        const float lanes[] = { four.a, four.b, four.c, four.d };
        for (int lane = 0; lane < 4; ++lane)
            ASSERT_TRUE (same (lanes[lane], engine::fastSin (phases[lane]))) << phases[lane];
    }
}
} // namespace effectslanestests
} // namespace
