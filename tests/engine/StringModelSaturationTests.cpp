#include "engine/QuickTanh.h"
#include "engine/StringModelSaturation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }
} // namespace

// Each lane of the pair gives the scalar result bit for bit, whatever its partner: both small,
// one past the Pade range, the range's edge, signed zeros, subnormals, infinities and NaN.
TEST (StringModelSaturation, PairedTanhIsTheScalarOneBitForBit)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    std::vector<float> values { 0.0f, -0.0f, 0.625f, -0.625f, std::nextafter (0.625f, 0.0f), std::nextafter (-0.625f, 0.0f),
                                std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::min(), 1.0e-20f, 0.5f,
                                -0.3f, 2.0f, -9.5f, 40.0f, std::numeric_limits<float>::max(), inf, -inf,
                                std::numeric_limits<float>::quiet_NaN() };

    std::mt19937 random (7);
    std::uniform_real_distribution<float> within (-0.7f, 0.7f);
    std::uniform_real_distribution<float> exponent (-30.0f, 3.0f);
    for (int i = 0; i < 20000; ++i)
        values.push_back (i % 4 == 0 ? std::copysign (std::exp2 (exponent (random)), within (random)) : within (random));

    for (std::size_t i = 0; i < values.size(); ++i)
    {
        const float a = values[i];
        const float b = values[(i * 7919 + 3) % values.size()];
        const auto pair = stringmodel::quickTanhPair (a, b);
        ASSERT_TRUE (sameBits (pair.first, engine::quickTanh (a))) << a << " beside " << b;
        ASSERT_TRUE (sameBits (pair.second, engine::quickTanh (b))) << b << " beside " << a;
    }
}
