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

// Distance in units in the last place between two finite floats of one sign.
std::int64_t ulpDistance (float a, float b)
{
    std::int32_t ia, ib;
    std::memcpy (&ia, &a, sizeof (float));
    std::memcpy (&ib, &b, sizeof (float));
    return std::abs (static_cast<std::int64_t> (ia) - static_cast<std::int64_t> (ib));
}

float laneOf (__m128 v, int lane)
{
    alignas (16) float out[4];
    _mm_store_ps (out, v);
    return out[lane];
}
} // namespace

// Over every magnitude the model meets (a wide stride through the float bit patterns from 2^-20 to
// past the point where tanh rounds to 1, both signs), the float form stays within two units in
// the last place of tanh worked out in double, and within two of the former double-division
// form. It is odd to the bit.
TEST (StringModelSaturation, WithinTwoUlpOfTanhInDouble)
{
    std::int64_t worstToTanh = 0, worstToFormer = 0;
    float worstAt = 0.0f;
    const auto first = std::uint32_t { 0x35800000u }; // 2^-20
    const auto last = std::uint32_t { 0x41300000u };  // 11
    for (std::uint32_t bits = first; bits <= last; bits += 37)
    {
        float x;
        std::memcpy (&x, &bits, sizeof (float));
        const float value = stringmodel::saturate (x);
        const auto toTanh = ulpDistance (value, static_cast<float> (std::tanh (static_cast<double> (x))));
        if (toTanh > worstToTanh)
        {
            worstToTanh = toTanh;
            worstAt = x;
        }
        worstToFormer = std::max (worstToFormer, ulpDistance (value, engine::quickTanh (x)));
        ASSERT_TRUE (sameBits (stringmodel::saturate (-x), -value)) << x;
    }
    EXPECT_LE (worstToTanh, 2) << "at " << worstAt;
    EXPECT_LE (worstToFormer, 2);
}

// The values at the edges: signed zeros and subnormals pass through, the two forms meet at 0.625
// without a step, large values and infinities give exactly +-1, a NaN stays NaN.
TEST (StringModelSaturation, EdgeValues)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float tiny = std::numeric_limits<float>::denorm_min();
    for (const float x : { 0.0f, -0.0f, tiny, -tiny, std::numeric_limits<float>::min(), 1.0e-30f })
        EXPECT_TRUE (sameBits (stringmodel::saturate (x), x)) << x;

    for (const float x : { 9.5f, 12.0f, 1.0e6f, std::numeric_limits<float>::max(), inf })
    {
        EXPECT_EQ (stringmodel::saturate (x), 1.0f) << x;
        EXPECT_EQ (stringmodel::saturate (-x), -1.0f) << x;
    }
    EXPECT_TRUE (std::isnan (stringmodel::saturate (std::numeric_limits<float>::quiet_NaN())));

    const float below = std::nextafter (0.625f, 0.0f);
    EXPECT_LE (ulpDistance (stringmodel::saturate (below), static_cast<float> (std::tanh (double (below)))), 2);
    EXPECT_LE (ulpDistance (stringmodel::saturate (0.625f), static_cast<float> (std::tanh (0.625))), 2);
    EXPECT_LE (stringmodel::saturate (below), stringmodel::saturate (0.625f));
}

// Each lane of the four-voice form and of the pair gives the one-value result bit for bit,
// whatever its partners: small ones, ones past the Pade range, infinities and NaN beside them.
TEST (StringModelSaturation, EveryLaneIsTheOneValueFormBitForBit)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    std::vector<float> values { 0.0f, -0.0f, 0.625f, -0.625f, std::nextafter (0.625f, 0.0f), std::nextafter (-0.625f, 0.0f),
                                std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::min(), 1.0e-20f, 0.5f,
                                -0.3f, 2.0f, -9.5f, 40.0f, std::numeric_limits<float>::max(), inf, -inf,
                                std::numeric_limits<float>::quiet_NaN() };

    std::mt19937 random (7);
    std::uniform_real_distribution<float> within (-0.7f, 0.7f);
    std::uniform_real_distribution<float> exponent (-30.0f, 3.5f);
    for (int i = 0; i < 20000; ++i)
        values.push_back (i % 4 == 0 ? std::copysign (std::exp2 (exponent (random)), within (random)) : within (random));

    const auto n = values.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        const float lanes[4] = { values[i], values[(i * 7919 + 3) % n], values[(i * 104729 + 11) % n], values[(i * 31 + 5) % n] };
        const __m128 four = stringmodel::saturateLanes (_mm_setr_ps (lanes[0], lanes[1], lanes[2], lanes[3]));
        for (int l = 0; l < 4; ++l)
            ASSERT_TRUE (sameBits (laneOf (four, l), stringmodel::saturate (lanes[l]))) << lanes[l] << " in lane " << l;

        const auto pair = stringmodel::saturatePair (lanes[0], lanes[1]);
        ASSERT_TRUE (sameBits (pair.first, stringmodel::saturate (lanes[0]))) << lanes[0] << " beside " << lanes[1];
        ASSERT_TRUE (sameBits (pair.second, stringmodel::saturate (lanes[1]))) << lanes[1] << " beside " << lanes[0];
    }
}
