/*
 * Tests the float tanh approximation three ways. A sweep checks it stays within one unit in the
 * last place of double tanh rounded to float. Fixed inputs check that it keeps signed zeros,
 * saturates at ±1, passes NaN and the smallest denormal through, and its four-lane SSE form
 * matches the scalar form in every lane, bit for bit. bitsOf turns results into integers, so the
 * distance between two floats of the same sign is a count of units.
 */
#include "engine/lanes/QuickTanh.h"

#include <emmintrin.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
namespace quicktanhtests
{
namespace
{
// For floats of the same sign, neighbouring values have bit patterns one apart, so a difference of
// these integers counts units in the last place.
std::int32_t bitsOf (float value)
{
    std::int32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}
} // namespace

TEST (QuickTanh, WithinOneUlpOfTheCorrectlyRoundedResult)
{
    // Every 101st float from 0 up to 12 and its negative, including both sides of the switch
    // between the two forms at 0.625.
    std::int64_t worst = 0;
    float worstAt = 0.0f;
    // The bit pattern steps by 101 through the positive floats, denormals included. It rises in
    // value as the patterns rise.
    for (std::uint32_t bits = 0; bits <= 0x41400000u; bits += 101u)
    {
        float x = 0.0f;
        std::memcpy (&x, &bits, sizeof (x));
        // The two floats at the 0.625 switch are checked again on every pass, alongside the swept
        // value and its negative.
        for (const float value : { x, -x, std::nextafter (0.625f, 0.0f), 0.625f })
        {
            const float reference = static_cast<float> (std::tanh (static_cast<double> (value)));
            // Both bit patterns are widened to 64 bits before subtracting, so patterns of opposite
            // sign cannot overflow a 32-bit difference.
            const std::int64_t distance = std::abs (static_cast<std::int64_t> (bitsOf (engine::quickTanh (value))) - bitsOf (reference));
            if (distance > worst)
            {
                worst = distance;
                worstAt = value;
            }
        }
    }
    EXPECT_LE (worst, 1) << "at " << worstAt;
}

TEST (QuickTanh, KeepsTheEdgesOfItsRange)
{
    // Zeros are compared by bits so the sign of zero must survive.
    EXPECT_EQ (bitsOf (engine::quickTanh (0.0f)), bitsOf (0.0f));
    EXPECT_EQ (bitsOf (engine::quickTanh (-0.0f)), bitsOf (-0.0f));
    // Large and infinite inputs must give exactly ±1, not a value just short of it.
    EXPECT_EQ (engine::quickTanh (50.0f), 1.0f);
    EXPECT_EQ (engine::quickTanh (-1.0e30f), -1.0f);
    EXPECT_EQ (engine::quickTanh (std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ (engine::quickTanh (-std::numeric_limits<float>::infinity()), -1.0f);
    EXPECT_TRUE (std::isnan (engine::quickTanh (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ (engine::quickTanh (std::numeric_limits<float>::denorm_min()), std::numeric_limits<float>::denorm_min());
}

// The four-lane form is the scalar one in every lane, bit for bit, whether the lanes all take the
// small-argument form, all the exponential one, or a mix (with NaN and infinities among them).
TEST (QuickTanh, FourLanesGiveTheScalarResultInEveryLane)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto check = [] (float a, float b, float c, float d)
    {
        alignas (16) float out[4];
        // _mm_setr_ps places a in lane 0 through d in lane 3. _mm_store_ps needs the 16-byte
        // alignment given to out.
        _mm_store_ps (out, engine::quickTanhLanes (_mm_setr_ps (a, b, c, d)));
        const float in[4] { a, b, c, d };
        for (int i = 0; i < 4; ++i)
        {
            const float expected = engine::quickTanh (in[i]);
            // NaN results are compared with isnan only, since their bit patterns may differ.
            if (std::isnan (expected))
                ASSERT_TRUE (std::isnan (out[i])) << "lane " << i << " of " << in[i];
            else
                ASSERT_EQ (bitsOf (out[i]), bitsOf (expected)) << "lane " << i << " of " << in[i];
        }
    };

    // Each swept value goes through three mixes. The first is scaled copies of itself. In the
    // second the other lanes are below the 0.625 switch, and in the third they are at or above it.
    for (std::uint32_t bits = 0; bits <= 0x41c00000u; bits += 4099u)
    {
        float x = 0.0f;
        std::memcpy (&x, &bits, sizeof (x));
        check (x, -x, 0.3f * x, -3.0f * x);
        check (x, 0.1f, -0.2f, 0.0f);
        check (x, 5.0f, -0.7f, 30.0f);
    }
    // Both zeros and both sides of the switch share one vector.
    check (0.0f, -0.0f, 0.625f, std::nextafter (0.625f, 0.0f));
    check (nan, 0.5f, inf, -inf);
    // Saturating magnitudes sit beside the smallest denormal.
    check (20.0f, -20.0f, 1.0e30f, std::numeric_limits<float>::denorm_min());
}
} // namespace quicktanhtests
} // namespace
