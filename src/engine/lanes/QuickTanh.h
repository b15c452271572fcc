#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

namespace engine
{
namespace quickTanhDetail
{
// Arguments from here on take the exponential form.
constexpr float padeLimit = 0.625f;
// Beyond this magnitude tanh rounds to 1 in float; the exponential stays far from overflow.
constexpr float saturationLimit = 20.0f;

constexpr double log2e = 1.4426950408889634;
// ln 2 in two parts: k ln2High is exact for every k the limited range yields.
constexpr double ln2High = 6.93147180369123816490e-01;
constexpr double ln2Low = 1.90821492927058770002e-10;

// The Pade approximant of tanh for small arguments, in double so that its error stays far below
// float resolution.
inline double padeNumerator (double v, double v2) noexcept { return v * (135135.0 + v2 * (17325.0 + v2 * (378.0 + v2))); }
inline double padeDenominator (double v2) noexcept { return 135135.0 + v2 * (62370.0 + v2 * (3150.0 + v2 * 28.0)); }

// e^r for |r| <= ln2 / 2 by its Taylor series to the tenth power: relative error below 1e-12,
// far under what the float result can show.
inline double expSeries (double r) noexcept
{
    return 1.0 + r * (1.0 + r * (1.0 / 2.0 + r * (1.0 / 6.0 + r * (1.0 / 24.0 + r * (1.0 / 120.0 + r * (1.0 / 720.0
           + r * (1.0 / 5040.0 + r * (1.0 / 40320.0 + r * (1.0 / 362880.0 + r * (1.0 / 3628800.0))))))))));
}
} // namespace quickTanhDetail

// tanh of a float, within one unit in the last place of the correctly rounded result (the C
// library's tanhf is within two) at a fraction of its cost: the string model and the filters
// saturate with many of these per voice and sample. Small arguments take a Pade approximant; the
// rest take (e^2|x| - 1) / (e^2|x| + 1) with the exponential formed in double from 2^k and a
// series. Either form ends in one double division, and every step is a plain double operation,
// so quickTanhLanes below gives the same bits.
inline float quickTanh (float x) noexcept
{
    using namespace quickTanhDetail;
    const float magnitude = std::abs (x);
    if (magnitude < padeLimit)
    {
        const double v = x;
        const double v2 = v * v;
        return static_cast<float> (padeNumerator (v, v2) / padeDenominator (v2));
    }
    if (magnitude != magnitude)
        return x;

    const double y = 2.0 * static_cast<double> (std::min (magnitude, saturationLimit));
    const int k = static_cast<int> (y * log2e + 0.5); // y is positive: truncation rounds
    const double kd = k;
    const double r = (y - kd * ln2High) - kd * ln2Low;
    const auto scaleBits = static_cast<std::uint64_t> (k + 1023) << 52;
    double scale;
    std::memcpy (&scale, &scaleBits, sizeof (scale));
    const double e = expSeries (r) * scale;
    return std::copysign (static_cast<float> ((e - 1.0) / (e + 1.0)), x);
}

// quickTanh of four floats, bit for bit: each lane takes the scalar form's double steps in the
// same order (IEEE arithmetic rounds them alike in either), each pair of lanes one division. The
// exponential is skipped while every lane is small.
inline __m128 quickTanhLanes (__m128 x) noexcept
{
    using namespace quickTanhDetail;
    const __m128 sign = _mm_set1_ps (-0.0f);
    const __m128 magnitude = _mm_andnot_ps (sign, x);
    const bool allSmall = _mm_movemask_ps (_mm_cmplt_ps (magnitude, _mm_set1_ps (padeLimit))) == 0xF;
    // min with the limit second turns a NaN lane into the limit; that lane keeps x below.
    const __m128 limited = _mm_min_ps (magnitude, _mm_set1_ps (saturationLimit));
    const __m128 twice = _mm_add_ps (limited, limited); // exact, as 2.0 * double (limited) is

    const auto pair = [allSmall] (__m128 xs, __m128 ys)
    {
        const __m128d v = _mm_cvtps_pd (xs);
        const __m128d v2 = _mm_mul_pd (v, v);
        __m128d num = _mm_add_pd (_mm_set1_pd (378.0), v2);
        num = _mm_add_pd (_mm_set1_pd (17325.0), _mm_mul_pd (v2, num));
        num = _mm_add_pd (_mm_set1_pd (135135.0), _mm_mul_pd (v2, num));
        num = _mm_mul_pd (v, num);
        __m128d den = _mm_add_pd (_mm_set1_pd (3150.0), _mm_mul_pd (v2, _mm_set1_pd (28.0)));
        den = _mm_add_pd (_mm_set1_pd (62370.0), _mm_mul_pd (v2, den));
        den = _mm_add_pd (_mm_set1_pd (135135.0), _mm_mul_pd (v2, den));
        if (! allSmall)
        {
            const __m128d y = _mm_cvtps_pd (ys);
            const __m128i k = _mm_cvttpd_epi32 (_mm_add_pd (_mm_mul_pd (y, _mm_set1_pd (log2e)), _mm_set1_pd (0.5)));
            const __m128d kd = _mm_cvtepi32_pd (k);
            const __m128d r = _mm_sub_pd (_mm_sub_pd (y, _mm_mul_pd (kd, _mm_set1_pd (ln2High))), _mm_mul_pd (kd, _mm_set1_pd (ln2Low)));
            __m128d p = _mm_set1_pd (1.0 / 3628800.0);
            for (const double c : { 1.0 / 362880.0, 1.0 / 40320.0, 1.0 / 5040.0, 1.0 / 720.0, 1.0 / 120.0, 1.0 / 24.0, 1.0 / 6.0, 1.0 / 2.0, 1.0, 1.0 })
                p = _mm_add_pd (_mm_set1_pd (c), _mm_mul_pd (r, p));
            const __m128i biased = _mm_unpacklo_epi32 (_mm_add_epi32 (k, _mm_set1_epi32 (1023)), _mm_setzero_si128());
            const __m128d e = _mm_mul_pd (p, _mm_castsi128_pd (_mm_slli_epi64 (biased, 52)));

            const __m128d small = _mm_cmplt_pd (_mm_andnot_pd (_mm_set1_pd (-0.0), v), _mm_set1_pd (static_cast<double> (padeLimit)));
            num = _mm_or_pd (_mm_and_pd (small, num), _mm_andnot_pd (small, _mm_sub_pd (e, _mm_set1_pd (1.0))));
            den = _mm_or_pd (_mm_and_pd (small, den), _mm_andnot_pd (small, _mm_add_pd (e, _mm_set1_pd (1.0))));
        }
        return _mm_cvtpd_ps (_mm_div_pd (num, den));
    };
    const __m128 value = _mm_movelh_ps (pair (x, twice), pair (_mm_movehl_ps (x, x), _mm_movehl_ps (twice, twice)));
    if (allSmall)
        return value;

    // The Pade form keeps the sign of x by itself; the exponential form takes it here.
    const __m128 signedValue = _mm_or_ps (value, _mm_and_ps (x, sign));
    const __m128 number = _mm_cmpord_ps (x, x);
    return _mm_or_ps (_mm_and_ps (number, signedValue), _mm_andnot_ps (number, x));
}
} // namespace engine
