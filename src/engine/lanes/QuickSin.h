#pragma once

#include <cmath>
#include <emmintrin.h>

namespace engine
{
namespace quickSinDetail
{
constexpr double twoOverPi = 6.36619772367581382433e-01;
// pi/2 split in two so that quarter * halfPiHigh is exact for every quarter the folded range yields.
constexpr double halfPiHigh = 1.57079632673412561417e+00;
constexpr double halfPiLow = 6.07710050650619224932e-11;

// The Taylor series of sin r and cos r, cut after the terms that still matter in double.
template <typename Value>
inline Value sineSeries (Value r, Value z) noexcept
{
    return r + r * z * (-1.0 / 6.0 + z * (1.0 / 120.0 + z * (-1.0 / 5040.0 + z * (1.0 / 362880.0
           + z * (-1.0 / 39916800.0 + z * (1.0 / 6227020800.0 + z * (-1.0 / 1307674368000.0)))))));
}

template <typename Value>
inline Value cosineSeries (Value z) noexcept
{
    return 1.0 + z * (-0.5 + z * (1.0 / 24.0 + z * (-1.0 / 720.0 + z * (1.0 / 40320.0 + z * (-1.0 / 3628800.0
           + z * (1.0 / 479001600.0 + z * (-1.0 / 87178291200.0 + z * (1.0 / 20922789888000.0))))))));
}

// A constant in both lanes, loaded whole from memory: left to itself the compiler widens a scalar
// constant at every use, two instructions where one will do.
struct alignas (16) ConstantPair
{
    double value[2];
};

inline __m128d loadPair (const ConstantPair& pair) noexcept
{
    __m128d v;
    asm ("movapd %1, %0" : "=x" (v) : "m" (pair));
    return v;
}

#define HALMO_CONSTANT_PAIR(c) \
    ::engine::quickSinDetail::loadPair ([]() -> const ::engine::quickSinDetail::ConstantPair& { static constexpr ::engine::quickSinDetail::ConstantPair pair { { c, c } }; return pair; }())

// The same series on pairs, in the same steps.
inline __m128d sineSeriesPair (__m128d r, __m128d z) noexcept
{
    const auto next = [z] (__m128d c, __m128d inner) { return _mm_add_pd (c, _mm_mul_pd (z, inner)); };
    __m128d inner = HALMO_CONSTANT_PAIR (-1.0 / 1307674368000.0);
    inner = next (HALMO_CONSTANT_PAIR (1.0 / 6227020800.0), inner);
    inner = next (HALMO_CONSTANT_PAIR (-1.0 / 39916800.0), inner);
    inner = next (HALMO_CONSTANT_PAIR (1.0 / 362880.0), inner);
    inner = next (HALMO_CONSTANT_PAIR (-1.0 / 5040.0), inner);
    inner = next (HALMO_CONSTANT_PAIR (1.0 / 120.0), inner);
    inner = next (HALMO_CONSTANT_PAIR (-1.0 / 6.0), inner);
    return _mm_add_pd (r, _mm_mul_pd (_mm_mul_pd (r, z), inner));
}

inline __m128d cosineSeriesPair (__m128d z) noexcept
{
    const auto next = [z] (__m128d c, __m128d inner) { return _mm_add_pd (c, _mm_mul_pd (z, inner)); };
    __m128d inner = HALMO_CONSTANT_PAIR (1.0 / 20922789888000.0);
    inner = next (HALMO_CONSTANT_PAIR (-1.0 / 87178291200.0), inner);
    inner = next (HALMO_CONSTANT_PAIR (1.0 / 479001600.0), inner);
    inner = next (HALMO_CONSTANT_PAIR (-1.0 / 3628800.0), inner);
    inner = next (HALMO_CONSTANT_PAIR (1.0 / 40320.0), inner);
    inner = next (HALMO_CONSTANT_PAIR (-1.0 / 720.0), inner);
    inner = next (HALMO_CONSTANT_PAIR (1.0 / 24.0), inner);
    inner = next (HALMO_CONSTANT_PAIR (-0.5), inner);
    return _mm_add_pd (HALMO_CONSTANT_PAIR (1.0), _mm_mul_pd (z, inner));
}
} // namespace quickSinDetail

// sin x in double, within a few units of 1e-16 of the library's result, at a fraction of its
// cost: the engine layers and the oscillator waveforms take several sines per voice and sample
// and round them to float, where the two agree. The phase is folded to within a quarter turn
// of the nearest multiple of pi/2, where the Taylor series of the sine or cosine finishes it.
// Far phases (beyond 1e5 radians), infinities and NaN go to the library.
inline double quickSin (double x) noexcept
{
    using namespace quickSinDetail;
    if (! (std::abs (x) < 1.0e5))
        return std::sin (x);

    // Within this range a 64-bit truncation gives the floor exactly, far cheaper than std::floor
    // on the baseline target; the shifted value is never -0.
    const double shifted = x * twoOverPi + 0.5;
    const auto truncated = static_cast<double> (static_cast<long> (shifted));
    const double quarter = truncated > shifted ? truncated - 1.0 : truncated;
    const double r = (x - quarter * halfPiHigh) - quarter * halfPiLow;
    const double z = r * r;
    const auto quarterIndex = static_cast<long> (quarter);

    const double value = (quarterIndex & 1) == 0 ? sineSeries (r, z) : cosineSeries (z);
    return (quarterIndex & 2) == 0 ? value : -value;
}

// quickSin of the two lanes of `x`, bit for bit, for phases inside the folded range (|x| < 1e5 in
// both lanes): the same steps, taken on both in one pair of lanes, with both series formed and each
// lane taking the one its quarter asks for.
namespace quickSinDetail
{
// Both lanes of `x` folded into a quarter turn: the remainder r, its square z, and each lane's
// quarter index spread over its 64 bits (which picks the series and the sign).
struct FoldedPair
{
    __m128d r, z;
    __m128i quarterIndex;
};

inline FoldedPair foldPair (__m128d x) noexcept
{
    const __m128d shifted = _mm_add_pd (_mm_mul_pd (x, _mm_set1_pd (twoOverPi)), _mm_set1_pd (0.5));
    // Both quarters fit 32 bits here, so the pair's truncation is the scalar one.
    const __m128d truncated = _mm_cvtepi32_pd (_mm_cvttpd_epi32 (shifted));
    const __m128d quarter = _mm_sub_pd (truncated, _mm_and_pd (_mm_cmpgt_pd (truncated, shifted), _mm_set1_pd (1.0)));
    const __m128d r = _mm_sub_pd (_mm_sub_pd (x, _mm_mul_pd (quarter, _mm_set1_pd (halfPiHigh))),
                                  _mm_mul_pd (quarter, _mm_set1_pd (halfPiLow)));
    return { r, _mm_mul_pd (r, r), _mm_shuffle_epi32 (_mm_cvttpd_epi32 (quarter), _MM_SHUFFLE (1, 1, 0, 0)) };
}
} // namespace quickSinDetail

inline __m128d quickSinInRange (__m128d x) noexcept
{
    using namespace quickSinDetail;
    const auto [r, z, quarterIndex] = foldPair (x);
    const __m128i one = _mm_set1_epi32 (1), two = _mm_set1_epi32 (2);
    const __m128d odd = _mm_castsi128_pd (_mm_cmpeq_epi32 (_mm_and_si128 (quarterIndex, one), one));
    const __m128d negative = _mm_castsi128_pd (_mm_cmpeq_epi32 (_mm_and_si128 (quarterIndex, two), two));

    const __m128d value = _mm_or_pd (_mm_and_pd (odd, cosineSeriesPair (z)), _mm_andnot_pd (odd, sineSeriesPair (r, z)));
    return _mm_xor_pd (value, _mm_and_pd (negative, _mm_set1_pd (-0.0)));
}

// sin x and cos x of both lanes from one folding, for phases inside the folded range. The sine is
// quickSinInRange's, bit for bit; the cosine is the other series of the same remainder, within a
// unit or two of 1e-16 of quickSin (x + pi/2) (which folds the rounded sum instead).
inline void quickSinCosInRange (__m128d x, __m128d& sine, __m128d& cosine) noexcept
{
    using namespace quickSinDetail;
    const auto [r, z, quarterIndex] = foldPair (x);
    const __m128i one = _mm_set1_epi32 (1), two = _mm_set1_epi32 (2);
    const __m128d odd = _mm_castsi128_pd (_mm_cmpeq_epi32 (_mm_and_si128 (quarterIndex, one), one));
    const __m128d sineNegative = _mm_castsi128_pd (_mm_cmpeq_epi32 (_mm_and_si128 (quarterIndex, two), two));
    // cos x = sin (x + pi/2): the next quarter's series and sign.
    const __m128i nextQuarter = _mm_add_epi32 (quarterIndex, one);
    const __m128d cosineNegative = _mm_castsi128_pd (_mm_cmpeq_epi32 (_mm_and_si128 (nextQuarter, two), two));

    const __m128d sinePart = sineSeriesPair (r, z), cosinePart = cosineSeriesPair (z);
    const __m128d sign = _mm_set1_pd (-0.0);
    sine = _mm_xor_pd (_mm_or_pd (_mm_and_pd (odd, cosinePart), _mm_andnot_pd (odd, sinePart)), _mm_and_pd (sineNegative, sign));
    cosine = _mm_xor_pd (_mm_or_pd (_mm_and_pd (odd, sinePart), _mm_andnot_pd (odd, cosinePart)), _mm_and_pd (cosineNegative, sign));
}

// Whether both lanes of `x` lie inside quickSin's folded range (never for infinities or NaN).
inline bool insideSineRange (__m128d x) noexcept
{
    const __m128d magnitude = _mm_andnot_pd (_mm_set1_pd (-0.0), x);
    return _mm_movemask_pd (_mm_cmplt_pd (magnitude, _mm_set1_pd (1.0e5))) == 3;
}

// quickSin of both lanes of `x`, bit for bit, wherever they lie.
inline __m128d quickSinLanes (__m128d x) noexcept
{
    if (insideSineRange (x))
        return quickSinInRange (x);
    return _mm_set_pd (quickSin (_mm_cvtsd_f64 (_mm_unpackhi_pd (x, x))), quickSin (_mm_cvtsd_f64 (x)));
}

// quickSin of two phases at once, bit for bit.
inline void quickSinPair (double a, double b, double& sinA, double& sinB) noexcept
{
    const __m128d value = quickSinLanes (_mm_set_pd (b, a));
    sinA = _mm_cvtsd_f64 (value);
    sinB = _mm_cvtsd_f64 (_mm_unpackhi_pd (value, value));
}
} // namespace engine
