#pragma once

#include "engine/QuickTanh.h"

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

// The string model saturates its bands and loops with many tanh per voice and sample, most of
// them independent of one another. Two of them go through the two lanes of one register here.
namespace stringmodel
{
struct TanhPair
{
    float first, second;
};

#if defined(__SSE2__)
// quickTanh's small-value form on two doubles: the same steps in the same order as the scalar form.
inline __m128d padeTanh (__m128d v) noexcept
{
    const __m128d v2 = _mm_mul_pd (v, v);

    __m128d num = _mm_add_pd (_mm_set1_pd (378.0), v2);
    num = _mm_add_pd (_mm_set1_pd (17325.0), _mm_mul_pd (v2, num));
    num = _mm_add_pd (_mm_set1_pd (135135.0), _mm_mul_pd (v2, num));
    num = _mm_mul_pd (v, num);

    __m128d den = _mm_add_pd (_mm_set1_pd (3150.0), _mm_mul_pd (v2, _mm_set1_pd (28.0)));
    den = _mm_add_pd (_mm_set1_pd (62370.0), _mm_mul_pd (v2, den));
    den = _mm_add_pd (_mm_set1_pd (135135.0), _mm_mul_pd (v2, den));
    return _mm_div_pd (num, den);
}
#endif

// engine::quickTanh of two values, bit for bit: each lane takes the same double steps, in the
// same order, as the scalar form, and IEEE arithmetic gives the same result in either. When a
// value needs the exponential form (|x| of 0.625 or more, or NaN) both go the scalar way.
inline TanhPair quickTanhPair (float a, float b) noexcept
{
#if defined(__SSE2__)
    const __m128 x = _mm_setr_ps (a, b, 0.0f, 0.0f);
    const __m128 magnitude = _mm_andnot_ps (_mm_set1_ps (-0.0f), x);
    if ((_mm_movemask_ps (_mm_cmplt_ps (magnitude, _mm_set1_ps (0.625f))) & 3) == 3)
    {
        const __m128 t = _mm_cvtpd_ps (padeTanh (_mm_cvtps_pd (x)));
        return { _mm_cvtss_f32 (t), _mm_cvtss_f32 (_mm_shuffle_ps (t, t, 1)) };
    }
#endif
    return { engine::quickTanh (a), engine::quickTanh (b) };
}
} // namespace stringmodel
