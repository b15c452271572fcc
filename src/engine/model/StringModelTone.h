#pragma once

#include "engine/model/StringModelLaneRegisters.h"

#include <cmath>
#include <emmintrin.h>

// The exciter's tone sine, worked out in double and rounded once to float: the float of the exact
// sine unless that lies within a few parts in 10^16 of a float rounding midpoint. The one-voice
// form and the four-voice lanes both go through toneSineLanes, so they give the same bits.
namespace stringmodel
{
// Arguments at or beyond this magnitude take the library's sine.
constexpr double toneSineRange = 1.0e5;

// sin of two doubles with |x| below toneSineRange (toneSineWith in StringModelLaneMath.h).
inline __attribute__ ((always_inline)) __m128d toneSineLanes (__m128d x) noexcept
{
    return sse2Math::toneSineWith<Sse2Doubles> (x);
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
