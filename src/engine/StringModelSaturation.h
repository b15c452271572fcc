#pragma once

#include <emmintrin.h>
#include <initializer_list>

// The string model saturates its bands and loops with sixteen or more tanh per voice and sample.
// It does so in float: one float division per four values instead of two double divisions, at
// an error of at most two units in the last place against tanh computed in double (the tests
// hold this bound). The one-voice form and the four-voice lanes both go through saturateLanes,
// so they give the same bits. The voices' drive and filter chain saturates with it too.
namespace stringmodel
{
namespace saturationDetail
{
// Arguments from here on take the exponential form.
constexpr float padeLimit = 0.625f;
// From here on tanh rounds to 1 in float, and e^2|x| + 1 rounds to e^2|x| - 1: the ratio is exactly 1.
constexpr float saturationLimit = 9.5f;

constexpr float log2e = 1.44269504f;
// ln 2 in two parts: k ln2High is exact for every k the limited range yields (k <= 28).
constexpr float ln2High = 0.693145751953125f;
constexpr float ln2Low = 1.42860677e-06f;
} // namespace saturationDetail

// tanh of four floats. Small arguments take the Pade [7/6] approximant written as x plus a
// correction, x^3 P(x^2) / Q(x^2), so the rounding of the polynomials only touches the
// correction (below a seventh of the result). The rest take (e - 1) / (e + 1) with e = e^2|x|
// formed as 2^k times a series. The exponential is skipped while every lane is small. A NaN stays
// NaN, infinities give +-1. saturateLanes below is the form to call; this one is always inlined,
// for the wider kernels of the model and the filter chain.
inline __attribute__ ((always_inline)) __m128 saturateLanesInline (__m128 x) noexcept
{
    using namespace saturationDetail;
    const __m128 sign = _mm_set1_ps (-0.0f);
    const __m128 magnitude = _mm_andnot_ps (sign, x);
    const __m128 small = _mm_cmplt_ps (magnitude, _mm_set1_ps (padeLimit));

    const __m128 x2 = _mm_mul_ps (x, x);
    __m128 p = _mm_sub_ps (_mm_set1_ps (-2772.0f), _mm_mul_ps (x2, _mm_set1_ps (27.0f)));
    p = _mm_add_ps (_mm_set1_ps (-45045.0f), _mm_mul_ps (x2, p));
    __m128 num = _mm_mul_ps (_mm_mul_ps (x, x2), p);
    __m128 den = _mm_add_ps (_mm_set1_ps (3150.0f), _mm_mul_ps (x2, _mm_set1_ps (28.0f)));
    den = _mm_add_ps (_mm_set1_ps (62370.0f), _mm_mul_ps (x2, den));
    den = _mm_add_ps (_mm_set1_ps (135135.0f), _mm_mul_ps (x2, den));

    if (_mm_movemask_ps (small) == 0xF)
        return _mm_or_ps (_mm_and_ps (x, sign), _mm_add_ps (x, _mm_div_ps (num, den)));

    // min with the limit second turns a NaN lane into the limit; that lane keeps x below.
    const __m128 limited = _mm_min_ps (magnitude, _mm_set1_ps (saturationLimit));
    const __m128 y = _mm_add_ps (limited, limited);
    const __m128i k = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (y, _mm_set1_ps (log2e)), _mm_set1_ps (0.5f))); // y >= 0: truncation rounds
    const __m128 kf = _mm_cvtepi32_ps (k);
    const __m128 r = _mm_sub_ps (_mm_sub_ps (y, _mm_mul_ps (kf, _mm_set1_ps (ln2High))), _mm_mul_ps (kf, _mm_set1_ps (ln2Low)));
    // e^r for |r| <= ln2 / 2 by its Taylor series to the seventh power: truncation below 1e-8.
    __m128 series = _mm_set1_ps (1.0f / 5040.0f);
    for (const float c : { 1.0f / 720.0f, 1.0f / 120.0f, 1.0f / 24.0f, 1.0f / 6.0f, 0.5f, 1.0f, 1.0f })
        series = _mm_add_ps (_mm_set1_ps (c), _mm_mul_ps (r, series));
    const __m128 e = _mm_mul_ps (series, _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (k, _mm_set1_epi32 (127)), 23)));

    num = _mm_or_ps (_mm_and_ps (small, num), _mm_andnot_ps (small, _mm_sub_ps (e, _mm_set1_ps (1.0f))));
    den = _mm_or_ps (_mm_and_ps (small, den), _mm_andnot_ps (small, _mm_add_ps (e, _mm_set1_ps (1.0f))));
    const __m128 ratio = _mm_div_ps (num, den);

    // Small lanes add x to their correction; every lane then takes the sign of x (a small
    // lane already has it unless it is -0); NaN lanes keep x.
    const __m128 unsignedOrSmall = _mm_or_ps (_mm_and_ps (small, _mm_add_ps (x, ratio)), _mm_andnot_ps (small, ratio));
    const __m128 value = _mm_or_ps (_mm_and_ps (x, sign), unsignedOrSmall);
    const __m128 number = _mm_cmpord_ps (x, x);
    return _mm_or_ps (_mm_and_ps (number, value), _mm_andnot_ps (number, x));
}

inline __m128 saturateLanes (__m128 x) noexcept
{
    return saturateLanesInline (x);
}

// saturateLanes of one value, the same bits as any lane of the four-voice form.
inline float saturate (float x) noexcept
{
    return _mm_cvtss_f32 (saturateLanes (_mm_set_ss (x)));
}

struct TanhPair
{
    float first, second;
};

// saturate of two independent values in one pass.
inline TanhPair saturatePair (float a, float b) noexcept
{
    const __m128 t = saturateLanes (_mm_setr_ps (a, b, 0.0f, 0.0f));
    return { _mm_cvtss_f32 (t), _mm_cvtss_f32 (_mm_shuffle_ps (t, t, 1)) };
}
} // namespace stringmodel
