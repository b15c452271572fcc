#include "engine/filters/OnePole.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace onepoletests
{
TEST (OnePoleCoefficient, FollowsItsCornerWithinItsLimits)
{
    const auto expected = [] (double corner, double rate) { return static_cast<float> (1.0 - std::exp (-engine::twoPi * corner / rate)); };
    struct Case
    {
        float frequency;
        double rate;
        float coefficient;
    };
    const Case cases[] = {
        { 1000.0f, 48000.0, expected (1000.0, 48000.0) },
        { 9000.0f, 44100.0, expected (9000.0, 44100.0) },
        { 0.0f, 48000.0, expected (1.0, 48000.0) },          // corners below 1 Hz are 1 Hz
        { 0.2f, 48000.0, expected (1.0, 48000.0) },
        { -50.0f, 48000.0, expected (1.0, 48000.0) },
        { 30000.0f, 48000.0, expected (21600.0, 48000.0) },  // and at most 0.45 of the rate
        { 9000.0f, 0.0, expected (1.0, 1.0) },               // a rate below 1 counts as 1
        { 1.0f, 1.0e9, 1.0e-6f },                            // the smallest step a smoother takes
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (engine::onePoleCoefficient (c.frequency, c.rate), c.coefficient) << c.frequency << " Hz at " << c.rate;
}
} // namespace onepoletests
} // namespace
