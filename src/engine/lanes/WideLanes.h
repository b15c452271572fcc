// Eight voices side by side in 256-bit registers: eight floats in one register, eight doubles in
// two (lanes 0-3 in `lo`, 4-7 in `hi`). The promise of Lanes.h holds here too: every operation
// gives in each lane exactly what the same operation gives on one plain float or double, and where
// a four-lane helper decides something for its four lanes together (a fallback to a slower exact
// form), the eight-lane one decides it for each four-lane half alone, so that eight lanes give the
// bits of two four-lane groups.
//
// Only for code compiled for AVX2 or wider: include it inside a HALMO_KERNEL_TARGET_ bracket
// (engine/lanes/KernelTarget.h), after defining HALMO_WIDE_LANES_NAMESPACE to a name of its own for
// each instruction set, so that the forms of one function for different sets never share a name.
// Lanes.h (whose helpers the fallbacks use) and <immintrin.h> must be included before the bracket.

#ifndef HALMO_WIDE_LANES_NAMESPACE
#error "define HALMO_WIDE_LANES_NAMESPACE before including the wide lanes"
#endif

namespace engine::HALMO_WIDE_LANES_NAMESPACE
{
struct F8
{
    __m256 v;
};

struct D8
{
    __m256d lo, hi;
};

struct M8
{
    __m256 v;
};

struct U8
{
    __m256i v;
};

HALMO_LANES_INLINE F8 splat (float x) noexcept { return { _mm256_set1_ps (x) }; }
HALMO_LANES_INLINE D8 splat (double x) noexcept
{
    const __m256d v = _mm256_set1_pd (x);
    return { v, v };
}

HALMO_LANES_INLINE F8 load (const float* x) noexcept { return { _mm256_loadu_ps (x) }; }
HALMO_LANES_INLINE void store (float* x, F8 a) noexcept { _mm256_storeu_ps (x, a.v); }
HALMO_LANES_INLINE D8 load (const double* x) noexcept { return { _mm256_loadu_pd (x), _mm256_loadu_pd (x + 4) }; }
HALMO_LANES_INLINE void store (double* x, D8 a) noexcept
{
    _mm256_storeu_pd (x, a.lo);
    _mm256_storeu_pd (x + 4, a.hi);
}
HALMO_LANES_INLINE U8 load (const std::uint32_t* x) noexcept { return { _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (x)) }; }
HALMO_LANES_INLINE void store (std::uint32_t* x, U8 a) noexcept { _mm256_storeu_si256 (reinterpret_cast<__m256i*> (x), a.v); }

HALMO_LANES_INLINE float lane (F8 a, int i) noexcept
{
    alignas (32) float x[8];
    _mm256_store_ps (x, a.v);
    return x[i];
}
HALMO_LANES_INLINE double lane (D8 a, int i) noexcept
{
    alignas (32) double x[8];
    store (x, a);
    return x[i];
}

// Four-lane halves, and eight lanes from two.
HALMO_LANES_INLINE lanes::F4 lowHalf (F8 a) noexcept { return { _mm256_castps256_ps128 (a.v) }; }
HALMO_LANES_INLINE lanes::F4 highHalf (F8 a) noexcept { return { _mm256_extractf128_ps (a.v, 1) }; }
HALMO_LANES_INLINE lanes::D4 lowHalf (D8 a) noexcept { return { _mm256_castpd256_pd128 (a.lo), _mm256_extractf128_pd (a.lo, 1) }; }
HALMO_LANES_INLINE lanes::D4 highHalf (D8 a) noexcept { return { _mm256_castpd256_pd128 (a.hi), _mm256_extractf128_pd (a.hi, 1) }; }
HALMO_LANES_INLINE F8 join (lanes::F4 low, lanes::F4 high) noexcept { return { _mm256_set_m128 (high.v, low.v) }; }
HALMO_LANES_INLINE D8 join (lanes::D4 low, lanes::D4 high) noexcept
{
    return { _mm256_set_m128d (low.hi, low.lo), _mm256_set_m128d (high.hi, high.lo) };
}

HALMO_LANES_INLINE F8 operator+ (F8 a, F8 b) noexcept { return { _mm256_add_ps (a.v, b.v) }; }
HALMO_LANES_INLINE F8 operator- (F8 a, F8 b) noexcept { return { _mm256_sub_ps (a.v, b.v) }; }
HALMO_LANES_INLINE F8 operator* (F8 a, F8 b) noexcept { return { _mm256_mul_ps (a.v, b.v) }; }
HALMO_LANES_INLINE F8 operator/ (F8 a, F8 b) noexcept { return { _mm256_div_ps (a.v, b.v) }; }
HALMO_LANES_INLINE F8 operator+ (F8 a, float b) noexcept { return a + splat (b); }
HALMO_LANES_INLINE F8 operator- (F8 a, float b) noexcept { return a - splat (b); }
HALMO_LANES_INLINE F8 operator* (F8 a, float b) noexcept { return a * splat (b); }
HALMO_LANES_INLINE F8 operator/ (F8 a, float b) noexcept { return a / splat (b); }
HALMO_LANES_INLINE F8 operator+ (float a, F8 b) noexcept { return splat (a) + b; }
HALMO_LANES_INLINE F8 operator- (float a, F8 b) noexcept { return splat (a) - b; }
HALMO_LANES_INLINE F8 operator* (float a, F8 b) noexcept { return splat (a) * b; }
HALMO_LANES_INLINE F8 operator/ (float a, F8 b) noexcept { return splat (a) / b; }

HALMO_LANES_INLINE D8 operator+ (D8 a, D8 b) noexcept { return { _mm256_add_pd (a.lo, b.lo), _mm256_add_pd (a.hi, b.hi) }; }
HALMO_LANES_INLINE D8 operator- (D8 a, D8 b) noexcept { return { _mm256_sub_pd (a.lo, b.lo), _mm256_sub_pd (a.hi, b.hi) }; }
HALMO_LANES_INLINE D8 operator* (D8 a, D8 b) noexcept { return { _mm256_mul_pd (a.lo, b.lo), _mm256_mul_pd (a.hi, b.hi) }; }
HALMO_LANES_INLINE D8 operator/ (D8 a, D8 b) noexcept { return { _mm256_div_pd (a.lo, b.lo), _mm256_div_pd (a.hi, b.hi) }; }
HALMO_LANES_INLINE D8 operator+ (D8 a, double b) noexcept { return a + splat (b); }
HALMO_LANES_INLINE D8 operator- (D8 a, double b) noexcept { return a - splat (b); }
HALMO_LANES_INLINE D8 operator* (D8 a, double b) noexcept { return a * splat (b); }
HALMO_LANES_INLINE D8 operator/ (D8 a, double b) noexcept { return a / splat (b); }
HALMO_LANES_INLINE D8 operator/ (double a, D8 b) noexcept { return splat (a) / b; }
HALMO_LANES_INLINE D8 operator+ (double a, D8 b) noexcept { return splat (a) + b; }
HALMO_LANES_INLINE D8 operator- (double a, D8 b) noexcept { return splat (a) - b; }
HALMO_LANES_INLINE D8 operator* (double a, D8 b) noexcept { return splat (a) * b; }

// Float to double and back, each lane as static_cast does it.
HALMO_LANES_INLINE D8 toDouble (F8 a) noexcept
{
    return { _mm256_cvtps_pd (_mm256_castps256_ps128 (a.v)), _mm256_cvtps_pd (_mm256_extractf128_ps (a.v, 1)) };
}
HALMO_LANES_INLINE F8 toFloat (D8 a) noexcept { return { _mm256_set_m128 (_mm256_cvtpd_ps (a.hi), _mm256_cvtpd_ps (a.lo)) }; }

// Mixed float and double operands widen the float, as C++ does.
HALMO_LANES_INLINE D8 operator+ (D8 a, F8 b) noexcept { return a + toDouble (b); }
HALMO_LANES_INLINE D8 operator- (D8 a, F8 b) noexcept { return a - toDouble (b); }
HALMO_LANES_INLINE D8 operator* (D8 a, F8 b) noexcept { return a * toDouble (b); }
HALMO_LANES_INLINE D8 operator+ (F8 a, D8 b) noexcept { return toDouble (a) + b; }
HALMO_LANES_INLINE D8 operator- (F8 a, D8 b) noexcept { return toDouble (a) - b; }
HALMO_LANES_INLINE D8 operator* (F8 a, D8 b) noexcept { return toDouble (a) * b; }
HALMO_LANES_INLINE D8 operator* (F8 a, double b) noexcept { return toDouble (a) * b; }
HALMO_LANES_INLINE D8 operator* (double a, F8 b) noexcept { return a * toDouble (b); }
HALMO_LANES_INLINE D8 operator+ (F8 a, double b) noexcept { return toDouble (a) + b; }

// Ordered comparisons that are false for NaN, as the plain operators are.
HALMO_LANES_INLINE M8 operator< (F8 a, F8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_LT_OQ) }; }
HALMO_LANES_INLINE M8 operator<= (F8 a, F8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_LE_OQ) }; }
HALMO_LANES_INLINE M8 operator> (F8 a, F8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_GT_OQ) }; }
HALMO_LANES_INLINE M8 operator>= (F8 a, F8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_GE_OQ) }; }
HALMO_LANES_INLINE M8 operator> (F8 a, float b) noexcept { return a > splat (b); }
HALMO_LANES_INLINE M8 operator>= (F8 a, float b) noexcept { return a >= splat (b); }
HALMO_LANES_INLINE M8 operator< (F8 a, float b) noexcept { return a < splat (b); }
HALMO_LANES_INLINE M8 operator&& (M8 a, M8 b) noexcept { return { _mm256_and_ps (a.v, b.v) }; }
HALMO_LANES_INLINE M8 operator|| (M8 a, M8 b) noexcept { return { _mm256_or_ps (a.v, b.v) }; }
HALMO_LANES_INLINE M8 operator! (M8 a) noexcept { return { _mm256_xor_ps (a.v, _mm256_castsi256_ps (_mm256_set1_epi32 (-1))) }; }

// A double comparison's two halves packed into one eight-lane mask.
HALMO_LANES_INLINE M8 packMask (__m256d lo, __m256d hi) noexcept
{
    // Per 128 bits: lo's lanes 0 1, hi's lanes 0 1 | lo's 2 3, hi's 2 3; then the 64-bit pieces in order.
    const __m256 mixed = _mm256_shuffle_ps (_mm256_castpd_ps (lo), _mm256_castpd_ps (hi), _MM_SHUFFLE (2, 0, 2, 0));
    return { _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (mixed), _MM_SHUFFLE (3, 1, 2, 0))) };
}
HALMO_LANES_INLINE M8 operator>= (D8 a, D8 b) noexcept
{
    return packMask (_mm256_cmp_pd (a.lo, b.lo, _CMP_GE_OQ), _mm256_cmp_pd (a.hi, b.hi, _CMP_GE_OQ));
}
HALMO_LANES_INLINE M8 operator>= (D8 a, double b) noexcept { return a >= splat (b); }
HALMO_LANES_INLINE M8 operator> (D8 a, D8 b) noexcept
{
    return packMask (_mm256_cmp_pd (a.lo, b.lo, _CMP_GT_OQ), _mm256_cmp_pd (a.hi, b.hi, _CMP_GT_OQ));
}
HALMO_LANES_INLINE M8 operator< (D8 a, D8 b) noexcept
{
    return packMask (_mm256_cmp_pd (a.lo, b.lo, _CMP_LT_OQ), _mm256_cmp_pd (a.hi, b.hi, _CMP_LT_OQ));
}

HALMO_LANES_INLINE M8 allLanes() noexcept { return { _mm256_castsi256_ps (_mm256_set1_epi32 (-1)) }; }
HALMO_LANES_INLINE int bits (M8 m) noexcept { return _mm256_movemask_ps (m.v); }
HALMO_LANES_INLINE bool any (M8 m) noexcept { return bits (m) != 0; }
HALMO_LANES_INLINE bool laneSet (M8 m, int i) noexcept { return ((bits (m) >> i) & 1) != 0; }

// The mask of eight lanes widened to the two halves of eight doubles.
HALMO_LANES_INLINE __m256d lowDoubleMask (M8 m) noexcept
{
    return _mm256_castsi256_pd (_mm256_cvtepi32_epi64 (_mm256_castsi256_si128 (_mm256_castps_si256 (m.v))));
}
HALMO_LANES_INLINE __m256d highDoubleMask (M8 m) noexcept
{
    return _mm256_castsi256_pd (_mm256_cvtepi32_epi64 (_mm256_extracti128_si256 (_mm256_castps_si256 (m.v), 1)));
}

HALMO_LANES_INLINE F8 select (M8 m, F8 a, F8 b) noexcept { return { _mm256_blendv_ps (b.v, a.v, m.v) }; }
HALMO_LANES_INLINE U8 select (M8 m, U8 a, U8 b) noexcept
{
    return { _mm256_castps_si256 (_mm256_blendv_ps (_mm256_castsi256_ps (b.v), _mm256_castsi256_ps (a.v), m.v)) };
}
HALMO_LANES_INLINE D8 select (M8 m, D8 a, D8 b) noexcept
{
    return { _mm256_blendv_pd (b.lo, a.lo, lowDoubleMask (m)), _mm256_blendv_pd (b.hi, a.hi, highDoubleMask (m)) };
}

// std::clamp, std::min and std::max with the library's comparisons and tie operands (see Lanes.h).
HALMO_LANES_INLINE F8 clamp (F8 x, float lo, float hi) noexcept
{
    return { _mm256_min_ps (_mm256_set1_ps (hi), _mm256_max_ps (_mm256_set1_ps (lo), x.v)) };
}
HALMO_LANES_INLINE F8 clamp01 (F8 x) noexcept { return clamp (x, 0.0f, 1.0f); }
HALMO_LANES_INLINE F8 minOf (F8 a, F8 b) noexcept { return { _mm256_min_ps (b.v, a.v) }; }
HALMO_LANES_INLINE F8 minOf (float a, F8 b) noexcept { return minOf (splat (a), b); }
HALMO_LANES_INLINE F8 maxOf (F8 a, F8 b) noexcept { return { _mm256_max_ps (b.v, a.v) }; }
HALMO_LANES_INLINE D8 maxOf (D8 a, double b) noexcept
{
    const __m256d limit = _mm256_set1_pd (b);
    return { _mm256_max_pd (limit, a.lo), _mm256_max_pd (limit, a.hi) };
}

HALMO_LANES_INLINE F8 abs (F8 a) noexcept { return { _mm256_andnot_ps (_mm256_set1_ps (-0.0f), a.v) }; }
HALMO_LANES_INLINE D8 abs (D8 a) noexcept
{
    const __m256d sign = _mm256_set1_pd (-0.0);
    return { _mm256_andnot_pd (sign, a.lo), _mm256_andnot_pd (sign, a.hi) };
}

// floorExact of each lane, by the rounding instruction: the floor, -0 kept, NaN passed on.
HALMO_LANES_INLINE D8 floorExact (D8 x) noexcept
{
    constexpr int down = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
    return { _mm256_round_pd (x.lo, down), _mm256_round_pd (x.hi, down) };
}

// quickSin's folding and series on four doubles, in the steps of the pair form (QuickSin.h).
namespace wideSine
{
using namespace quickSinDetail;

// The remainder r within a quarter turn of a multiple of pi/2, and that multiple's index (32 bits
// per lane).
HALMO_LANES_INLINE __m256d foldQuarter (__m256d x, __m128i& quarterIndex) noexcept
{
    const __m256d shifted = _mm256_add_pd (_mm256_mul_pd (x, _mm256_set1_pd (twoOverPi)), _mm256_set1_pd (0.5));
    const __m256d truncated = _mm256_cvtepi32_pd (_mm256_cvttpd_epi32 (shifted));
    const __m256d quarter = _mm256_sub_pd (truncated, _mm256_and_pd (_mm256_cmp_pd (truncated, shifted, _CMP_GT_OQ), _mm256_set1_pd (1.0)));
    quarterIndex = _mm256_cvttpd_epi32 (quarter);
    return _mm256_sub_pd (_mm256_sub_pd (x, _mm256_mul_pd (quarter, _mm256_set1_pd (halfPiHigh))),
                          _mm256_mul_pd (quarter, _mm256_set1_pd (halfPiLow)));
}

HALMO_LANES_INLINE __m256d sineSeries (__m256d r, __m256d z) noexcept
{
    const auto next = [z] (double c, __m256d inner) { return _mm256_add_pd (_mm256_set1_pd (c), _mm256_mul_pd (z, inner)); };
    __m256d inner = _mm256_set1_pd (-1.0 / 1307674368000.0);
    inner = next (1.0 / 6227020800.0, inner);
    inner = next (-1.0 / 39916800.0, inner);
    inner = next (1.0 / 362880.0, inner);
    inner = next (-1.0 / 5040.0, inner);
    inner = next (1.0 / 120.0, inner);
    inner = next (-1.0 / 6.0, inner);
    return _mm256_add_pd (r, _mm256_mul_pd (_mm256_mul_pd (r, z), inner));
}

HALMO_LANES_INLINE __m256d cosineSeries (__m256d z) noexcept
{
    const auto next = [z] (double c, __m256d inner) { return _mm256_add_pd (_mm256_set1_pd (c), _mm256_mul_pd (z, inner)); };
    __m256d inner = _mm256_set1_pd (1.0 / 20922789888000.0);
    inner = next (-1.0 / 87178291200.0, inner);
    inner = next (1.0 / 479001600.0, inner);
    inner = next (-1.0 / 3628800.0, inner);
    inner = next (1.0 / 40320.0, inner);
    inner = next (-1.0 / 720.0, inner);
    inner = next (1.0 / 24.0, inner);
    inner = next (-0.5, inner);
    return _mm256_add_pd (_mm256_set1_pd (1.0), _mm256_mul_pd (z, inner));
}

// Whether every lane lies inside quickSin's folded range (never for infinities or NaN).
HALMO_LANES_INLINE bool inside (__m256d x) noexcept
{
    const __m256d magnitude = _mm256_andnot_pd (_mm256_set1_pd (-0.0), x);
    return _mm256_movemask_pd (_mm256_cmp_pd (magnitude, _mm256_set1_pd (1.0e5), _CMP_LT_OQ)) == 0xF;
}

// sin x and cos x of four lanes inside the folded range, as quickSinCosInRange gives them.
HALMO_LANES_INLINE void sinCosInRange (__m256d x, __m256d& sine, __m256d& cosine) noexcept
{
    __m128i quarter32;
    const __m256d r = foldQuarter (x, quarter32);
    const __m256d z = _mm256_mul_pd (r, r);
    const __m256i quarterIndex = _mm256_cvtepi32_epi64 (quarter32); // the low bits are the quarter's
    const __m256i one = _mm256_set1_epi64x (1), two = _mm256_set1_epi64x (2);
    const __m256d odd = _mm256_castsi256_pd (_mm256_cmpeq_epi64 (_mm256_and_si256 (quarterIndex, one), one));
    const __m256d sineNegative = _mm256_castsi256_pd (_mm256_cmpeq_epi64 (_mm256_and_si256 (quarterIndex, two), two));
    const __m256i nextQuarter = _mm256_add_epi64 (quarterIndex, one);
    const __m256d cosineNegative = _mm256_castsi256_pd (_mm256_cmpeq_epi64 (_mm256_and_si256 (nextQuarter, two), two));

    const __m256d sinePart = sineSeries (r, z), cosinePart = cosineSeries (z);
    const __m256d sign = _mm256_set1_pd (-0.0);
    sine = _mm256_xor_pd (_mm256_blendv_pd (sinePart, cosinePart, odd), _mm256_and_pd (sineNegative, sign));
    cosine = _mm256_xor_pd (_mm256_blendv_pd (cosinePart, sinePart, odd), _mm256_and_pd (cosineNegative, sign));
}
} // namespace wideSine

// sin x and cos x of each lane from one folding, as lanes::sinCos gives them.
struct SinCos
{
    D8 sine, cosine;
};

HALMO_LANES_INLINE void sinCosQuad (__m256d x, __m256d& sine, __m256d& cosine) noexcept
{
    if (wideSine::inside (x))
    {
        wideSine::sinCosInRange (x, sine, cosine);
        return;
    }
    // A far lane: the pair form on each half, which takes quickSin lane by lane where it must.
    __m128d sLo, cLo, sHi, cHi;
    lanes::sinCosHalf (_mm256_castpd256_pd128 (x), sLo, cLo);
    lanes::sinCosHalf (_mm256_extractf128_pd (x, 1), sHi, cHi);
    sine = _mm256_set_m128d (sHi, sLo);
    cosine = _mm256_set_m128d (cHi, cLo);
}

HALMO_LANES_INLINE SinCos sinCos (D8 x) noexcept
{
    SinCos result;
    sinCosQuad (x.lo, result.sine.lo, result.cosine.lo);
    sinCosQuad (x.hi, result.sine.hi, result.cosine.hi);
    return result;
}

// sin x and cos x of each lane in single precision, as lanes::sinCosSingle and lanes::sinCosFloat
// give them (see there).
struct SinCosSingle
{
    F8 sine, cosine;
};

HALMO_LANES_INLINE SinCosSingle sinCosSeriesSingle (__m256 r, __m256i quarterIndex) noexcept
{
    const __m256 z = _mm256_mul_ps (r, r);

    const auto next = [z] (float c, __m256 inner) { return _mm256_add_ps (_mm256_set1_ps (c), _mm256_mul_ps (z, inner)); };
    __m256 sine = _mm256_set1_ps (1.0f / 362880.0f);
    sine = next (-1.0f / 5040.0f, sine);
    sine = next (1.0f / 120.0f, sine);
    sine = next (-1.0f / 6.0f, sine);
    sine = _mm256_add_ps (r, _mm256_mul_ps (_mm256_mul_ps (r, z), sine));
    __m256 cosine = _mm256_set1_ps (-1.0f / 3628800.0f);
    cosine = next (1.0f / 40320.0f, cosine);
    cosine = next (-1.0f / 720.0f, cosine);
    cosine = next (1.0f / 24.0f, cosine);
    cosine = next (-0.5f, cosine);
    cosine = next (1.0f, cosine);

    const __m256i one = _mm256_set1_epi32 (1), two = _mm256_set1_epi32 (2);
    const __m256 odd = _mm256_castsi256_ps (_mm256_cmpeq_epi32 (_mm256_and_si256 (quarterIndex, one), one));
    const __m256 sineNegative = _mm256_castsi256_ps (_mm256_cmpeq_epi32 (_mm256_and_si256 (quarterIndex, two), two));
    const __m256 cosineNegative = _mm256_castsi256_ps (_mm256_cmpeq_epi32 (_mm256_and_si256 (_mm256_add_epi32 (quarterIndex, one), two), two));
    const __m256 sign = _mm256_set1_ps (-0.0f);
    const __m256 s = _mm256_blendv_ps (sine, cosine, odd);
    const __m256 c = _mm256_blendv_ps (cosine, sine, odd);
    return { { _mm256_xor_ps (s, _mm256_and_ps (sineNegative, sign)) }, { _mm256_xor_ps (c, _mm256_and_ps (cosineNegative, sign)) } };
}

HALMO_LANES_INLINE SinCosSingle joinHalves (const lanes::SinCosSingle& low, const lanes::SinCosSingle& high) noexcept
{
    return { join (low.sine, high.sine), join (low.cosine, high.cosine) };
}

HALMO_LANES_INLINE SinCosSingle sinCosSingle (D8 x) noexcept
{
    // The four-lane form falls back to double for all four of a half when one lane is far.
    if (! wideSine::inside (x.lo) || ! wideSine::inside (x.hi))
        return joinHalves (lanes::sinCosSingle (lowHalf (x)), lanes::sinCosSingle (highHalf (x)));

    __m128i quarterLo, quarterHi;
    const __m256d rLo = wideSine::foldQuarter (x.lo, quarterLo), rHi = wideSine::foldQuarter (x.hi, quarterHi);
    const __m256 r = _mm256_set_m128 (_mm256_cvtpd_ps (rHi), _mm256_cvtpd_ps (rLo));
    return sinCosSeriesSingle (r, _mm256_set_m128i (quarterHi, quarterLo));
}

HALMO_LANES_INLINE SinCosSingle sinCosFloat (F8 x) noexcept
{
    const __m256 magnitude = _mm256_andnot_ps (_mm256_set1_ps (-0.0f), x.v);
    if (_mm256_movemask_ps (_mm256_cmp_ps (magnitude, _mm256_set1_ps (8192.0f), _CMP_LT_OQ)) != 0xFF)
        return joinHalves (lanes::sinCosFloat (lowHalf (x)), lanes::sinCosFloat (highHalf (x)));
    const __m256i quarterIndex = _mm256_cvtps_epi32 (_mm256_mul_ps (x.v, _mm256_set1_ps (0.63661977f)));
    const __m256 quarter = _mm256_cvtepi32_ps (quarterIndex);
    __m256 r = _mm256_sub_ps (x.v, _mm256_mul_ps (quarter, _mm256_set1_ps (1.5703125f)));
    r = _mm256_sub_ps (r, _mm256_mul_ps (quarter, _mm256_set1_ps (4.837512969970703125e-4f)));
    r = _mm256_sub_ps (r, _mm256_mul_ps (quarter, _mm256_set1_ps (7.54978995489188216e-8f)));
    return sinCosSeriesSingle (r, quarterIndex);
}

HALMO_LANES_INLINE F8 sinSingle (D8 x) noexcept { return sinCosSingle (x).sine; }

// wrapPhase on every lane.
HALMO_LANES_INLINE D8 wrapPhase (D8 phase) noexcept
{
    const __m256d cycle = _mm256_set1_pd (twoPi);
    const __m256d overLo = _mm256_cmp_pd (phase.lo, cycle, _CMP_GE_OQ), overHi = _mm256_cmp_pd (phase.hi, cycle, _CMP_GE_OQ);
    D8 wrapped { _mm256_sub_pd (phase.lo, _mm256_and_pd (overLo, cycle)), _mm256_sub_pd (phase.hi, _mm256_and_pd (overHi, cycle)) };
    // A step beyond a whole cycle (a partial above the sample rate) wraps fully, as the scalar form does.
    if (_mm256_movemask_pd (_mm256_cmp_pd (wrapped.lo, cycle, _CMP_GE_OQ)) != 0
        || _mm256_movemask_pd (_mm256_cmp_pd (wrapped.hi, cycle, _CMP_GE_OQ)) != 0)
    {
        alignas (32) double p[8];
        store (p, phase);
        for (double& x : p)
            engine::wrapPhase (x);
        wrapped = load (p);
    }
    return wrapped;
}

// Advances the phases of the lanes in `m` by `step` and wraps them; returns the lanes that wrapped.
HALMO_LANES_INLINE M8 advance (D8& phase, D8 step, M8 m) noexcept
{
    const D8 stepped = phase + step;
    const M8 wrapped = m && (stepped >= twoPi);
    phase = select (m, wrapPhase (stepped), phase);
    return wrapped;
}

// nextBipolar on each lane's state.
HALMO_LANES_INLINE F8 nextBipolar (U8& state) noexcept
{
    __m256i s = state.v;
    s = _mm256_xor_si256 (s, _mm256_slli_epi32 (s, 13));
    s = _mm256_xor_si256 (s, _mm256_srli_epi32 (s, 17));
    s = _mm256_xor_si256 (s, _mm256_slli_epi32 (s, 5));
    state.v = s;
    const F8 value { _mm256_cvtepi32_ps (_mm256_and_si256 (s, _mm256_set1_epi32 (0xFFFFFF))) };
    return value / 8388607.5f - 1.0f;
}
} // namespace engine::HALMO_WIDE_LANES_NAMESPACE
