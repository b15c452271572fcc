// Sixteen voices side by side in 512-bit registers: sixteen floats in one register, sixteen
// doubles in two (lanes 0-7 in `lo`, 8-15 in `hi`), truth values as one bit per lane in a mask
// register. The promise of Lanes.h holds here too: every operation gives in each lane exactly what
// the same operation gives on one plain float or double, and where a four-lane helper decides
// something for its four lanes together (a fallback to a slower exact form), the sixteen-lane one
// decides it for each four-lane quarter alone, so that sixteen lanes give the bits of four
// four-lane groups. The fallbacks are rare (far phases, angles out of range): they take the
// four-lane form on every quarter, through memory.
//
// Only for code compiled for AVX-512 (foundation and vector-length extensions, nothing more):
// include it inside a HALMO_KERNEL_TARGET_AVX512 bracket (engine/lanes/KernelTarget.h). Lanes.h and
// <immintrin.h> must be included before the bracket. The names live in a namespace of their own,
// so that a translation unit may hold the eight-lane types (WideLanes.h) beside these.

namespace engine::wide16
{
struct F16
{
    __m512 v;
};

struct D16
{
    __m512d lo, hi;
};

// One bit per lane, lane i in bit i.
struct M16
{
    __mmask16 v;
};

struct U16
{
    __m512i v;
};

namespace detail16
{
HALMO_LANES_INLINE __m256 lowFloats (__m512 a) noexcept { return _mm512_castps512_ps256 (a); }
HALMO_LANES_INLINE __m256 highFloats (__m512 a) noexcept { return _mm256_castpd_ps (_mm512_extractf64x4_pd (_mm512_castps_pd (a), 1)); }
HALMO_LANES_INLINE __m512 joinFloats (__m256 low, __m256 high) noexcept
{
    return _mm512_castpd_ps (_mm512_insertf64x4 (_mm512_castps_pd (_mm512_castps256_ps512 (low)), _mm256_castps_pd (high), 1));
}
HALMO_LANES_INLINE __m512i joinInts (__m256i low, __m256i high) noexcept { return _mm512_inserti64x4 (_mm512_castsi256_si512 (low), high, 1); }
HALMO_LANES_INLINE __mmask16 joinMasks (__mmask8 low, __mmask8 high) noexcept { return (__mmask16) (low | (high << 8)); }
HALMO_LANES_INLINE __mmask8 lowMask (__mmask16 m) noexcept { return (__mmask8) (m & 0xFF); }
HALMO_LANES_INLINE __mmask8 highMask (__mmask16 m) noexcept { return (__mmask8) (m >> 8); }
// x with its sign turned in the lanes of m, as an exclusive or with the sign bit does it.
HALMO_LANES_INLINE __m512d negateWhere (__mmask8 m, __m512d x) noexcept
{
    const __m512i bitsOfX = _mm512_castpd_si512 (x);
    return _mm512_castsi512_pd (_mm512_mask_xor_epi64 (bitsOfX, m, bitsOfX, _mm512_castpd_si512 (_mm512_set1_pd (-0.0))));
}
HALMO_LANES_INLINE __m512 negateWhere (__mmask16 m, __m512 x) noexcept
{
    const __m512i bitsOfX = _mm512_castps_si512 (x);
    return _mm512_castsi512_ps (_mm512_mask_xor_epi32 (bitsOfX, m, bitsOfX, _mm512_castps_si512 (_mm512_set1_ps (-0.0f))));
}
} // namespace detail16

HALMO_LANES_INLINE F16 splat (float x) noexcept { return { _mm512_set1_ps (x) }; }
HALMO_LANES_INLINE D16 splat (double x) noexcept
{
    const __m512d v = _mm512_set1_pd (x);
    return { v, v };
}

HALMO_LANES_INLINE F16 load (const float* x) noexcept { return { _mm512_loadu_ps (x) }; }
HALMO_LANES_INLINE void store (float* x, F16 a) noexcept { _mm512_storeu_ps (x, a.v); }
HALMO_LANES_INLINE D16 load (const double* x) noexcept { return { _mm512_loadu_pd (x), _mm512_loadu_pd (x + 8) }; }
HALMO_LANES_INLINE void store (double* x, D16 a) noexcept
{
    _mm512_storeu_pd (x, a.lo);
    _mm512_storeu_pd (x + 8, a.hi);
}
HALMO_LANES_INLINE U16 load (const std::uint32_t* x) noexcept { return { _mm512_loadu_si512 (x) }; }
HALMO_LANES_INLINE void store (std::uint32_t* x, U16 a) noexcept { _mm512_storeu_si512 (x, a.v); }

HALMO_LANES_INLINE float lane (F16 a, int i) noexcept
{
    alignas (64) float x[16];
    _mm512_store_ps (x, a.v);
    return x[i];
}
HALMO_LANES_INLINE double lane (D16 a, int i) noexcept
{
    alignas (64) double x[16];
    store (x, a);
    return x[i];
}

HALMO_LANES_INLINE F16 operator+ (F16 a, F16 b) noexcept { return { _mm512_add_ps (a.v, b.v) }; }
HALMO_LANES_INLINE F16 operator- (F16 a, F16 b) noexcept { return { _mm512_sub_ps (a.v, b.v) }; }
HALMO_LANES_INLINE F16 operator* (F16 a, F16 b) noexcept { return { _mm512_mul_ps (a.v, b.v) }; }
HALMO_LANES_INLINE F16 operator/ (F16 a, F16 b) noexcept { return { _mm512_div_ps (a.v, b.v) }; }
HALMO_LANES_INLINE F16 operator+ (F16 a, float b) noexcept { return a + splat (b); }
HALMO_LANES_INLINE F16 operator- (F16 a, float b) noexcept { return a - splat (b); }
HALMO_LANES_INLINE F16 operator* (F16 a, float b) noexcept { return a * splat (b); }
HALMO_LANES_INLINE F16 operator/ (F16 a, float b) noexcept { return a / splat (b); }
HALMO_LANES_INLINE F16 operator+ (float a, F16 b) noexcept { return splat (a) + b; }
HALMO_LANES_INLINE F16 operator- (float a, F16 b) noexcept { return splat (a) - b; }
HALMO_LANES_INLINE F16 operator* (float a, F16 b) noexcept { return splat (a) * b; }
HALMO_LANES_INLINE F16 operator/ (float a, F16 b) noexcept { return splat (a) / b; }

HALMO_LANES_INLINE D16 operator+ (D16 a, D16 b) noexcept { return { _mm512_add_pd (a.lo, b.lo), _mm512_add_pd (a.hi, b.hi) }; }
HALMO_LANES_INLINE D16 operator- (D16 a, D16 b) noexcept { return { _mm512_sub_pd (a.lo, b.lo), _mm512_sub_pd (a.hi, b.hi) }; }
HALMO_LANES_INLINE D16 operator* (D16 a, D16 b) noexcept { return { _mm512_mul_pd (a.lo, b.lo), _mm512_mul_pd (a.hi, b.hi) }; }
HALMO_LANES_INLINE D16 operator/ (D16 a, D16 b) noexcept { return { _mm512_div_pd (a.lo, b.lo), _mm512_div_pd (a.hi, b.hi) }; }
HALMO_LANES_INLINE D16 operator+ (D16 a, double b) noexcept { return a + splat (b); }
HALMO_LANES_INLINE D16 operator- (D16 a, double b) noexcept { return a - splat (b); }
HALMO_LANES_INLINE D16 operator* (D16 a, double b) noexcept { return a * splat (b); }
HALMO_LANES_INLINE D16 operator/ (D16 a, double b) noexcept { return a / splat (b); }
HALMO_LANES_INLINE D16 operator/ (double a, D16 b) noexcept { return splat (a) / b; }
HALMO_LANES_INLINE D16 operator+ (double a, D16 b) noexcept { return splat (a) + b; }
HALMO_LANES_INLINE D16 operator- (double a, D16 b) noexcept { return splat (a) - b; }
HALMO_LANES_INLINE D16 operator* (double a, D16 b) noexcept { return splat (a) * b; }

// Float to double and back, each lane as static_cast does it.
HALMO_LANES_INLINE D16 toDouble (F16 a) noexcept
{
    return { _mm512_cvtps_pd (detail16::lowFloats (a.v)), _mm512_cvtps_pd (detail16::highFloats (a.v)) };
}
HALMO_LANES_INLINE F16 toFloat (D16 a) noexcept { return { detail16::joinFloats (_mm512_cvtpd_ps (a.lo), _mm512_cvtpd_ps (a.hi)) }; }

// Mixed float and double operands widen the float, as C++ does.
HALMO_LANES_INLINE D16 operator+ (D16 a, F16 b) noexcept { return a + toDouble (b); }
HALMO_LANES_INLINE D16 operator- (D16 a, F16 b) noexcept { return a - toDouble (b); }
HALMO_LANES_INLINE D16 operator* (D16 a, F16 b) noexcept { return a * toDouble (b); }
HALMO_LANES_INLINE D16 operator+ (F16 a, D16 b) noexcept { return toDouble (a) + b; }
HALMO_LANES_INLINE D16 operator- (F16 a, D16 b) noexcept { return toDouble (a) - b; }
HALMO_LANES_INLINE D16 operator* (F16 a, D16 b) noexcept { return toDouble (a) * b; }
HALMO_LANES_INLINE D16 operator* (F16 a, double b) noexcept { return toDouble (a) * b; }
HALMO_LANES_INLINE D16 operator* (double a, F16 b) noexcept { return a * toDouble (b); }
HALMO_LANES_INLINE D16 operator+ (F16 a, double b) noexcept { return toDouble (a) + b; }

// Ordered comparisons that are false for NaN, as the plain operators are.
HALMO_LANES_INLINE M16 operator< (F16 a, F16 b) noexcept { return { _mm512_cmp_ps_mask (a.v, b.v, _CMP_LT_OQ) }; }
HALMO_LANES_INLINE M16 operator<= (F16 a, F16 b) noexcept { return { _mm512_cmp_ps_mask (a.v, b.v, _CMP_LE_OQ) }; }
HALMO_LANES_INLINE M16 operator> (F16 a, F16 b) noexcept { return { _mm512_cmp_ps_mask (a.v, b.v, _CMP_GT_OQ) }; }
HALMO_LANES_INLINE M16 operator>= (F16 a, F16 b) noexcept { return { _mm512_cmp_ps_mask (a.v, b.v, _CMP_GE_OQ) }; }
HALMO_LANES_INLINE M16 operator> (F16 a, float b) noexcept { return a > splat (b); }
HALMO_LANES_INLINE M16 operator>= (F16 a, float b) noexcept { return a >= splat (b); }
HALMO_LANES_INLINE M16 operator< (F16 a, float b) noexcept { return a < splat (b); }
HALMO_LANES_INLINE M16 operator&& (M16 a, M16 b) noexcept { return { (__mmask16) (a.v & b.v) }; }
HALMO_LANES_INLINE M16 operator|| (M16 a, M16 b) noexcept { return { (__mmask16) (a.v | b.v) }; }
HALMO_LANES_INLINE M16 operator! (M16 a) noexcept { return { (__mmask16) ~a.v }; }

HALMO_LANES_INLINE M16 operator>= (D16 a, D16 b) noexcept
{
    return { detail16::joinMasks (_mm512_cmp_pd_mask (a.lo, b.lo, _CMP_GE_OQ), _mm512_cmp_pd_mask (a.hi, b.hi, _CMP_GE_OQ)) };
}
HALMO_LANES_INLINE M16 operator>= (D16 a, double b) noexcept { return a >= splat (b); }
HALMO_LANES_INLINE M16 operator> (D16 a, D16 b) noexcept
{
    return { detail16::joinMasks (_mm512_cmp_pd_mask (a.lo, b.lo, _CMP_GT_OQ), _mm512_cmp_pd_mask (a.hi, b.hi, _CMP_GT_OQ)) };
}
HALMO_LANES_INLINE M16 operator< (D16 a, D16 b) noexcept
{
    return { detail16::joinMasks (_mm512_cmp_pd_mask (a.lo, b.lo, _CMP_LT_OQ), _mm512_cmp_pd_mask (a.hi, b.hi, _CMP_LT_OQ)) };
}

HALMO_LANES_INLINE M16 allLanes() noexcept { return { (__mmask16) 0xFFFF }; }
HALMO_LANES_INLINE int bits (M16 m) noexcept { return (int) m.v; }
HALMO_LANES_INLINE bool any (M16 m) noexcept { return m.v != 0; }
HALMO_LANES_INLINE bool laneSet (M16 m, int i) noexcept { return ((m.v >> i) & 1) != 0; }

HALMO_LANES_INLINE F16 select (M16 m, F16 a, F16 b) noexcept { return { _mm512_mask_blend_ps (m.v, b.v, a.v) }; }
HALMO_LANES_INLINE U16 select (M16 m, U16 a, U16 b) noexcept { return { _mm512_mask_blend_epi32 (m.v, b.v, a.v) }; }
HALMO_LANES_INLINE D16 select (M16 m, D16 a, D16 b) noexcept
{
    return { _mm512_mask_blend_pd (detail16::lowMask (m.v), b.lo, a.lo), _mm512_mask_blend_pd (detail16::highMask (m.v), b.hi, a.hi) };
}

// std::clamp, std::min and std::max with the library's comparisons and tie operands (see Lanes.h;
// the 512-bit minimum and maximum pass on their second operand for NaN and equal zeros, as the
// 128-bit ones do).
HALMO_LANES_INLINE F16 clamp (F16 x, float lo, float hi) noexcept
{
    return { _mm512_min_ps (_mm512_set1_ps (hi), _mm512_max_ps (_mm512_set1_ps (lo), x.v)) };
}
HALMO_LANES_INLINE F16 clamp01 (F16 x) noexcept { return clamp (x, 0.0f, 1.0f); }
HALMO_LANES_INLINE F16 minOf (F16 a, F16 b) noexcept { return { _mm512_min_ps (b.v, a.v) }; }
HALMO_LANES_INLINE F16 minOf (float a, F16 b) noexcept { return minOf (splat (a), b); }
HALMO_LANES_INLINE F16 maxOf (F16 a, F16 b) noexcept { return { _mm512_max_ps (b.v, a.v) }; }
HALMO_LANES_INLINE D16 maxOf (D16 a, double b) noexcept
{
    const __m512d limit = _mm512_set1_pd (b);
    return { _mm512_max_pd (limit, a.lo), _mm512_max_pd (limit, a.hi) };
}

HALMO_LANES_INLINE F16 abs (F16 a) noexcept { return { _mm512_abs_ps (a.v) }; }
HALMO_LANES_INLINE D16 abs (D16 a) noexcept { return { _mm512_abs_pd (a.lo), _mm512_abs_pd (a.hi) }; }

// floorExact of each lane, by the rounding instruction: the floor, -0 kept, NaN passed on.
HALMO_LANES_INLINE D16 floorExact (D16 x) noexcept
{
    constexpr int down = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
    return { _mm512_roundscale_pd (x.lo, down), _mm512_roundscale_pd (x.hi, down) };
}

// The rare fallbacks take the four-lane form on every quarter, through memory, out of line.
#define HALMO_LANES_COLD inline __attribute__ ((noinline, cold))

// quickSin's folding and series on eight doubles, in the steps of the pair form (QuickSin.h).
namespace sine16
{
using namespace quickSinDetail;

// The remainder r within a quarter turn of a multiple of pi/2, and that multiple's index (32 bits
// per lane).
HALMO_LANES_INLINE __m512d foldQuarter (__m512d x, __m256i& quarterIndex) noexcept
{
    const __m512d shifted = _mm512_add_pd (_mm512_mul_pd (x, _mm512_set1_pd (twoOverPi)), _mm512_set1_pd (0.5));
    const __m512d truncated = _mm512_cvtepi32_pd (_mm512_cvttpd_epi32 (shifted));
    const __mmask8 above = _mm512_cmp_pd_mask (truncated, shifted, _CMP_GT_OQ);
    const __m512d quarter = _mm512_sub_pd (truncated, _mm512_maskz_mov_pd (above, _mm512_set1_pd (1.0)));
    quarterIndex = _mm512_cvttpd_epi32 (quarter);
    return _mm512_sub_pd (_mm512_sub_pd (x, _mm512_mul_pd (quarter, _mm512_set1_pd (halfPiHigh))),
                          _mm512_mul_pd (quarter, _mm512_set1_pd (halfPiLow)));
}

HALMO_LANES_INLINE __m512d sineSeries (__m512d r, __m512d z) noexcept
{
    const auto next = [z] (double c, __m512d inner) { return _mm512_add_pd (_mm512_set1_pd (c), _mm512_mul_pd (z, inner)); };
    __m512d inner = _mm512_set1_pd (-1.0 / 1307674368000.0);
    inner = next (1.0 / 6227020800.0, inner);
    inner = next (-1.0 / 39916800.0, inner);
    inner = next (1.0 / 362880.0, inner);
    inner = next (-1.0 / 5040.0, inner);
    inner = next (1.0 / 120.0, inner);
    inner = next (-1.0 / 6.0, inner);
    return _mm512_add_pd (r, _mm512_mul_pd (_mm512_mul_pd (r, z), inner));
}

HALMO_LANES_INLINE __m512d cosineSeries (__m512d z) noexcept
{
    const auto next = [z] (double c, __m512d inner) { return _mm512_add_pd (_mm512_set1_pd (c), _mm512_mul_pd (z, inner)); };
    __m512d inner = _mm512_set1_pd (1.0 / 20922789888000.0);
    inner = next (-1.0 / 87178291200.0, inner);
    inner = next (1.0 / 479001600.0, inner);
    inner = next (-1.0 / 3628800.0, inner);
    inner = next (1.0 / 40320.0, inner);
    inner = next (-1.0 / 720.0, inner);
    inner = next (1.0 / 24.0, inner);
    inner = next (-0.5, inner);
    return _mm512_add_pd (_mm512_set1_pd (1.0), _mm512_mul_pd (z, inner));
}

// The lanes inside quickSin's folded range (never infinities or NaN).
HALMO_LANES_INLINE __mmask8 inside (__m512d x) noexcept
{
    return _mm512_cmp_pd_mask (_mm512_abs_pd (x), _mm512_set1_pd (1.0e5), _CMP_LT_OQ);
}

// sin x and cos x of eight lanes inside the folded range, as quickSinCosInRange gives them.
HALMO_LANES_INLINE void sinCosInRange (__m512d x, __m512d& sine, __m512d& cosine) noexcept
{
    __m256i quarterIndex;
    const __m512d r = foldQuarter (x, quarterIndex);
    const __m512d z = _mm512_mul_pd (r, r);
    // Only the quarter index's low bits count: the 32-bit index tells them as well as a 64-bit one.
    const __m256i one = _mm256_set1_epi32 (1), two = _mm256_set1_epi32 (2);
    const __mmask8 odd = _mm256_test_epi32_mask (quarterIndex, one);
    const __mmask8 sineNegative = _mm256_test_epi32_mask (quarterIndex, two);
    const __mmask8 cosineNegative = _mm256_test_epi32_mask (_mm256_add_epi32 (quarterIndex, one), two);

    const __m512d sinePart = sineSeries (r, z), cosinePart = cosineSeries (z);
    sine = detail16::negateWhere (sineNegative, _mm512_mask_blend_pd (odd, sinePart, cosinePart));
    cosine = detail16::negateWhere (cosineNegative, _mm512_mask_blend_pd (odd, cosinePart, sinePart));
}
} // namespace sine16

// sin x and cos x of each lane from one folding, as lanes::sinCos gives them.
struct SinCos
{
    D16 sine, cosine;
};

// The rare paths below (a lane out of the common range) take their lanes in registers and give
// their results through arrays of the caller's: a group of lanes passed or returned by value goes
// through memory, and the inlined caller would then keep its lanes in memory on the common path
// too, a few wide stores for every call.
HALMO_LANES_COLD void sinCosByQuarters (__m512d lo, __m512d hi, double* sine, double* cosine) noexcept
{
    alignas (64) double in[16];
    _mm512_store_pd (in, lo);
    _mm512_store_pd (in + 8, hi);
    for (int q = 0; q < 16; q += 4)
    {
        const lanes::SinCos part = lanes::sinCos (lanes::load (in + q));
        lanes::store (sine + q, part.sine);
        lanes::store (cosine + q, part.cosine);
    }
}

HALMO_LANES_INLINE SinCos sinCos (D16 x) noexcept
{
    if ((sine16::inside (x.lo) & sine16::inside (x.hi)) == 0xFF)
    {
        SinCos result;
        sine16::sinCosInRange (x.lo, result.sine.lo, result.cosine.lo);
        sine16::sinCosInRange (x.hi, result.sine.hi, result.cosine.hi);
        return result;
    }
    // A far lane: the four-lane form on every quarter, which takes quickSin lane by lane where it must.
    alignas (64) double sine[16], cosine[16];
    sinCosByQuarters (x.lo, x.hi, sine, cosine);
    return { load (sine), load (cosine) };
}

// sin x and cos x of each lane in single precision, as lanes::sinCosSingle and lanes::sinCosFloat
// give them (see there).
struct SinCosSingle
{
    F16 sine, cosine;
};

HALMO_LANES_INLINE SinCosSingle sinCosSeriesSingle (__m512 r, __m512i quarterIndex) noexcept
{
    const __m512 z = _mm512_mul_ps (r, r);

    const auto next = [z] (float c, __m512 inner) { return _mm512_add_ps (_mm512_set1_ps (c), _mm512_mul_ps (z, inner)); };
    __m512 sine = _mm512_set1_ps (1.0f / 362880.0f);
    sine = next (-1.0f / 5040.0f, sine);
    sine = next (1.0f / 120.0f, sine);
    sine = next (-1.0f / 6.0f, sine);
    sine = _mm512_add_ps (r, _mm512_mul_ps (_mm512_mul_ps (r, z), sine));
    __m512 cosine = _mm512_set1_ps (-1.0f / 3628800.0f);
    cosine = next (1.0f / 40320.0f, cosine);
    cosine = next (-1.0f / 720.0f, cosine);
    cosine = next (1.0f / 24.0f, cosine);
    cosine = next (-0.5f, cosine);
    cosine = next (1.0f, cosine);

    const __m512i one = _mm512_set1_epi32 (1), two = _mm512_set1_epi32 (2);
    const __mmask16 odd = _mm512_test_epi32_mask (quarterIndex, one);
    const __mmask16 sineNegative = _mm512_test_epi32_mask (quarterIndex, two);
    const __mmask16 cosineNegative = _mm512_test_epi32_mask (_mm512_add_epi32 (quarterIndex, one), two);
    return { { detail16::negateWhere (sineNegative, _mm512_mask_blend_ps (odd, sine, cosine)) },
             { detail16::negateWhere (cosineNegative, _mm512_mask_blend_ps (odd, cosine, sine)) } };
}

HALMO_LANES_COLD void sinCosSingleByQuarters (__m512d lo, __m512d hi, float* sine, float* cosine) noexcept
{
    alignas (64) double in[16];
    _mm512_store_pd (in, lo);
    _mm512_store_pd (in + 8, hi);
    for (int q = 0; q < 16; q += 4)
    {
        const lanes::SinCosSingle part = lanes::sinCosSingle (lanes::load (in + q));
        lanes::store (sine + q, part.sine);
        lanes::store (cosine + q, part.cosine);
    }
}

HALMO_LANES_COLD void sinCosFloatByQuarters (__m512 x, float* sine, float* cosine) noexcept
{
    alignas (64) float in[16];
    _mm512_store_ps (in, x);
    for (int q = 0; q < 16; q += 4)
    {
        const lanes::SinCosSingle part = lanes::sinCosFloat (lanes::load (in + q));
        lanes::store (sine + q, part.sine);
        lanes::store (cosine + q, part.cosine);
    }
}

HALMO_LANES_INLINE SinCosSingle sinCosSingle (D16 x) noexcept
{
    // The four-lane form falls back to double for all four of a quarter when one lane is far.
    if ((sine16::inside (x.lo) & sine16::inside (x.hi)) != 0xFF)
    {
        alignas (64) float sine[16], cosine[16];
        sinCosSingleByQuarters (x.lo, x.hi, sine, cosine);
        return { load (sine), load (cosine) };
    }

    __m256i quarterLo, quarterHi;
    const __m512d rLo = sine16::foldQuarter (x.lo, quarterLo), rHi = sine16::foldQuarter (x.hi, quarterHi);
    const __m512 r = detail16::joinFloats (_mm512_cvtpd_ps (rLo), _mm512_cvtpd_ps (rHi));
    return sinCosSeriesSingle (r, detail16::joinInts (quarterLo, quarterHi));
}

HALMO_LANES_INLINE SinCosSingle sinCosFloat (F16 x) noexcept
{
    // Each quarter with a lane at 8192 or beyond takes the double form, as four lanes do.
    if (_mm512_cmp_ps_mask (_mm512_abs_ps (x.v), _mm512_set1_ps (8192.0f), _CMP_LT_OQ) != 0xFFFF)
    {
        alignas (64) float sine[16], cosine[16];
        sinCosFloatByQuarters (x.v, sine, cosine);
        return { load (sine), load (cosine) };
    }
    const __m512i quarterIndex = _mm512_cvtps_epi32 (_mm512_mul_ps (x.v, _mm512_set1_ps (0.63661977f)));
    const __m512 quarter = _mm512_cvtepi32_ps (quarterIndex);
    __m512 r = _mm512_sub_ps (x.v, _mm512_mul_ps (quarter, _mm512_set1_ps (1.5703125f)));
    r = _mm512_sub_ps (r, _mm512_mul_ps (quarter, _mm512_set1_ps (4.837512969970703125e-4f)));
    r = _mm512_sub_ps (r, _mm512_mul_ps (quarter, _mm512_set1_ps (7.54978995489188216e-8f)));
    return sinCosSeriesSingle (r, quarterIndex);
}

HALMO_LANES_INLINE F16 sinSingle (D16 x) noexcept { return sinCosSingle (x).sine; }

HALMO_LANES_COLD void wrapPhaseLaneByLane (__m512d lo, __m512d hi, double* wrapped) noexcept
{
    _mm512_store_pd (wrapped, lo);
    _mm512_store_pd (wrapped + 8, hi);
    for (int i = 0; i < 16; ++i)
        engine::wrapPhase (wrapped[i]);
}

// wrapPhase on every lane.
HALMO_LANES_INLINE D16 wrapPhase (D16 phase) noexcept
{
    const __m512d cycle = _mm512_set1_pd (twoPi);
    const __mmask8 overLo = _mm512_cmp_pd_mask (phase.lo, cycle, _CMP_GE_OQ), overHi = _mm512_cmp_pd_mask (phase.hi, cycle, _CMP_GE_OQ);
    const D16 wrapped { _mm512_sub_pd (phase.lo, _mm512_maskz_mov_pd (overLo, cycle)), _mm512_sub_pd (phase.hi, _mm512_maskz_mov_pd (overHi, cycle)) };
    // A step beyond a whole cycle (a partial above the sample rate) wraps fully, as the scalar form does.
    if ((_mm512_cmp_pd_mask (wrapped.lo, cycle, _CMP_GE_OQ) | _mm512_cmp_pd_mask (wrapped.hi, cycle, _CMP_GE_OQ)) != 0)
    {
        alignas (64) double fully[16];
        wrapPhaseLaneByLane (phase.lo, phase.hi, fully);
        return load (fully);
    }
    return wrapped;
}

// Advances the phases of the lanes in `m` by `step` and wraps them; returns the lanes that wrapped.
HALMO_LANES_INLINE M16 advance (D16& phase, D16 step, M16 m) noexcept
{
    const D16 stepped = phase + step;
    const M16 wrapped = m && (stepped >= twoPi);
    phase = select (m, wrapPhase (stepped), phase);
    return wrapped;
}

// nextBipolar on each lane's state.
HALMO_LANES_INLINE F16 nextBipolar (U16& state) noexcept
{
    __m512i s = state.v;
    s = _mm512_xor_si512 (s, _mm512_slli_epi32 (s, 13));
    s = _mm512_xor_si512 (s, _mm512_srli_epi32 (s, 17));
    s = _mm512_xor_si512 (s, _mm512_slli_epi32 (s, 5));
    state.v = s;
    const F16 value { _mm512_cvtepi32_ps (_mm512_and_si512 (s, _mm512_set1_epi32 (0xFFFFFF))) };
    return value / 8388607.5f - 1.0f;
}
} // namespace engine::wide16

#undef HALMO_LANES_COLD
