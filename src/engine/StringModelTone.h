#pragma once

#include <cmath>
#include <emmintrin.h>
#include <initializer_list>

// The exciter's tone sine, worked out in double and rounded once to float: the float of the exact
// sine unless that lies within a few parts in 10^16 of a float rounding midpoint. The one-voice
// form and the four-voice lanes both go through toneSineLanes, so they give the same bits.
namespace stringmodel
{
// Arguments at or beyond this magnitude take the library's sine.
constexpr double toneSineRange = 1.0e5;

// sin of two doubles with |x| below toneSineRange: folded by quarter turns (pi / 2 in three parts,
// exact products for every quarter count in range), then the sine or cosine series of the
// remainder (|r| <= pi / 4), within a few units in the last place of a double.
inline __m128d toneSineLanes (__m128d x) noexcept
{
    const __m128d q = _mm_cvtepi32_pd (_mm_cvtpd_epi32 (_mm_mul_pd (x, _mm_set1_pd (6.36619772367581382433e-01))));
    const __m128i quarter = _mm_cvtpd_epi32 (q);
    __m128d r = _mm_sub_pd (x, _mm_mul_pd (q, _mm_set1_pd (1.57079632673412561417e+00)));
    r = _mm_sub_pd (r, _mm_mul_pd (q, _mm_set1_pd (6.07710050630396597660e-11)));
    r = _mm_sub_pd (r, _mm_mul_pd (q, _mm_set1_pd (2.02226624879595063154e-21)));
    const __m128d r2 = _mm_mul_pd (r, r);

    __m128d s = _mm_set1_pd (1.58969099521155010221e-10);
    for (const double c : { -2.50507602534068634195e-08, 2.75573137070700676789e-06, -1.98412698298579493134e-04,
                            8.33333333332248946124e-03, -1.66666666666666324348e-01 })
        s = _mm_add_pd (_mm_set1_pd (c), _mm_mul_pd (r2, s));
    // r (1 + r^2 s) rather than r + r^3 s keeps the sign of a zero r.
    const __m128d sine = _mm_mul_pd (r, _mm_add_pd (_mm_set1_pd (1.0), _mm_mul_pd (r2, s)));

    __m128d c = _mm_set1_pd (-1.13596475577881948265e-11);
    for (const double k : { 2.08757232129817482790e-09, -2.75573143513906633035e-07, 2.48015872894767294178e-05,
                            -1.38888888888741095749e-03, 4.16666666666666019037e-02 })
        c = _mm_add_pd (_mm_set1_pd (k), _mm_mul_pd (r2, c));
    const __m128d cosine = _mm_add_pd (_mm_sub_pd (_mm_set1_pd (1.0), _mm_mul_pd (_mm_set1_pd (0.5), r2)), _mm_mul_pd (_mm_mul_pd (r2, r2), c));

    // Quarter 0: sin r, 1: cos r, 2: -sin r, 3: -cos r; the quarter counts of both lanes in the low 64 bits.
    const __m128i quarters = _mm_unpacklo_epi32 (quarter, quarter);
    const __m128d odd = _mm_castsi128_pd (_mm_cmpeq_epi32 (_mm_and_si128 (quarters, _mm_set1_epi32 (1)), _mm_set1_epi32 (1)));
    const __m128d negative = _mm_castsi128_pd (_mm_slli_epi64 (_mm_srli_epi32 (_mm_and_si128 (quarters, _mm_set_epi32 (0, 2, 0, 2)), 1), 63));
    const __m128d value = _mm_or_pd (_mm_and_pd (odd, cosine), _mm_andnot_pd (odd, sine));
    return _mm_xor_pd (value, negative);
}

// The tone sine of one float argument.
inline float toneSine (float argument) noexcept
{
    const double x = static_cast<double> (argument);
    if (! (std::abs (x) < toneSineRange))
        return static_cast<float> (std::sin (x));
    return _mm_cvtss_f32 (_mm_cvtpd_ps (toneSineLanes (_mm_set_sd (x))));
}
} // namespace stringmodel
