#pragma once

#include "engine/lanes/EngineMath.h"
#include "engine/lanes/QuickSin.h"

#include <cmath>
#include <cstdint>
#include <emmintrin.h>

// Four voices side by side in SSE2 registers: four floats in one register, four doubles in two.
// Every operation here gives in each lane exactly what the same operation gives on one plain
// float or double (same rounding, same operand order for min and max, same signs of zero), so a
// stage written on these lanes matches its one-voice form bit for bit.
// Lane helpers are always inlined: a four-double value handed to a function travels through memory.
#define HALMO_LANES_INLINE inline __attribute__ ((always_inline))

namespace engine::lanes
{
struct F4
{
    __m128 v;
};

// Lanes 0 and 1 in `lo`, 2 and 3 in `hi`.
struct D4
{
    __m128d lo, hi;
};

// A per-lane truth value: all bits set where true.
struct M4
{
    __m128 v;
};

struct U4
{
    __m128i v;
};

HALMO_LANES_INLINE F4 splat (float x) noexcept { return { _mm_set1_ps (x) }; }
HALMO_LANES_INLINE D4 splat (double x) noexcept
{
    const __m128d v = _mm_set1_pd (x);
    return { v, v };
}

HALMO_LANES_INLINE F4 load (const float* x) noexcept { return { _mm_loadu_ps (x) }; }
HALMO_LANES_INLINE void store (float* x, F4 a) noexcept { _mm_storeu_ps (x, a.v); }
HALMO_LANES_INLINE D4 load (const double* x) noexcept { return { _mm_loadu_pd (x), _mm_loadu_pd (x + 2) }; }
HALMO_LANES_INLINE void store (double* x, D4 a) noexcept
{
    _mm_storeu_pd (x, a.lo);
    _mm_storeu_pd (x + 2, a.hi);
}
HALMO_LANES_INLINE U4 load (const std::uint32_t* x) noexcept { return { _mm_loadu_si128 (reinterpret_cast<const __m128i*> (x)) }; }
HALMO_LANES_INLINE void store (std::uint32_t* x, U4 a) noexcept { _mm_storeu_si128 (reinterpret_cast<__m128i*> (x), a.v); }

HALMO_LANES_INLINE float lane (F4 a, int i) noexcept
{
    alignas (16) float x[4];
    _mm_store_ps (x, a.v);
    return x[i];
}
HALMO_LANES_INLINE double lane (D4 a, int i) noexcept
{
    alignas (16) double x[4];
    _mm_store_pd (x, a.lo);
    _mm_store_pd (x + 2, a.hi);
    return x[i];
}

HALMO_LANES_INLINE F4 operator+ (F4 a, F4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
HALMO_LANES_INLINE F4 operator- (F4 a, F4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
HALMO_LANES_INLINE F4 operator* (F4 a, F4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
HALMO_LANES_INLINE F4 operator/ (F4 a, F4 b) noexcept { return { _mm_div_ps (a.v, b.v) }; }
HALMO_LANES_INLINE F4 operator+ (F4 a, float b) noexcept { return a + splat (b); }
HALMO_LANES_INLINE F4 operator- (F4 a, float b) noexcept { return a - splat (b); }
HALMO_LANES_INLINE F4 operator* (F4 a, float b) noexcept { return a * splat (b); }
HALMO_LANES_INLINE F4 operator/ (F4 a, float b) noexcept { return a / splat (b); }
HALMO_LANES_INLINE F4 operator+ (float a, F4 b) noexcept { return splat (a) + b; }
HALMO_LANES_INLINE F4 operator- (float a, F4 b) noexcept { return splat (a) - b; }
HALMO_LANES_INLINE F4 operator* (float a, F4 b) noexcept { return splat (a) * b; }
HALMO_LANES_INLINE F4 operator/ (float a, F4 b) noexcept { return splat (a) / b; }

HALMO_LANES_INLINE D4 operator+ (D4 a, D4 b) noexcept { return { _mm_add_pd (a.lo, b.lo), _mm_add_pd (a.hi, b.hi) }; }
HALMO_LANES_INLINE D4 operator- (D4 a, D4 b) noexcept { return { _mm_sub_pd (a.lo, b.lo), _mm_sub_pd (a.hi, b.hi) }; }
HALMO_LANES_INLINE D4 operator* (D4 a, D4 b) noexcept { return { _mm_mul_pd (a.lo, b.lo), _mm_mul_pd (a.hi, b.hi) }; }
HALMO_LANES_INLINE D4 operator/ (D4 a, D4 b) noexcept { return { _mm_div_pd (a.lo, b.lo), _mm_div_pd (a.hi, b.hi) }; }
HALMO_LANES_INLINE D4 operator+ (D4 a, double b) noexcept { return a + splat (b); }
HALMO_LANES_INLINE D4 operator- (D4 a, double b) noexcept { return a - splat (b); }
HALMO_LANES_INLINE D4 operator* (D4 a, double b) noexcept { return a * splat (b); }
HALMO_LANES_INLINE D4 operator/ (D4 a, double b) noexcept { return a / splat (b); }
HALMO_LANES_INLINE D4 operator/ (double a, D4 b) noexcept { return splat (a) / b; }
HALMO_LANES_INLINE D4 operator+ (double a, D4 b) noexcept { return splat (a) + b; }
HALMO_LANES_INLINE D4 operator- (double a, D4 b) noexcept { return splat (a) - b; }
HALMO_LANES_INLINE D4 operator* (double a, D4 b) noexcept { return splat (a) * b; }

// Float to double and back, each lane as static_cast does it.
HALMO_LANES_INLINE D4 toDouble (F4 a) noexcept { return { _mm_cvtps_pd (a.v), _mm_cvtps_pd (_mm_movehl_ps (a.v, a.v)) }; }
HALMO_LANES_INLINE F4 toFloat (D4 a) noexcept { return { _mm_movelh_ps (_mm_cvtpd_ps (a.lo), _mm_cvtpd_ps (a.hi)) }; }

// Mixed float and double operands widen the float, as C++ does.
HALMO_LANES_INLINE D4 operator+ (D4 a, F4 b) noexcept { return a + toDouble (b); }
HALMO_LANES_INLINE D4 operator- (D4 a, F4 b) noexcept { return a - toDouble (b); }
HALMO_LANES_INLINE D4 operator* (D4 a, F4 b) noexcept { return a * toDouble (b); }
HALMO_LANES_INLINE D4 operator+ (F4 a, D4 b) noexcept { return toDouble (a) + b; }
HALMO_LANES_INLINE D4 operator- (F4 a, D4 b) noexcept { return toDouble (a) - b; }
HALMO_LANES_INLINE D4 operator* (F4 a, D4 b) noexcept { return toDouble (a) * b; }
HALMO_LANES_INLINE D4 operator* (F4 a, double b) noexcept { return toDouble (a) * b; }
HALMO_LANES_INLINE D4 operator* (double a, F4 b) noexcept { return a * toDouble (b); }
HALMO_LANES_INLINE D4 operator+ (F4 a, double b) noexcept { return toDouble (a) + b; }

HALMO_LANES_INLINE M4 operator< (F4 a, F4 b) noexcept { return { _mm_cmplt_ps (a.v, b.v) }; }
HALMO_LANES_INLINE M4 operator<= (F4 a, F4 b) noexcept { return { _mm_cmple_ps (a.v, b.v) }; }
HALMO_LANES_INLINE M4 operator> (F4 a, F4 b) noexcept { return { _mm_cmpgt_ps (a.v, b.v) }; }
HALMO_LANES_INLINE M4 operator>= (F4 a, F4 b) noexcept { return { _mm_cmpge_ps (a.v, b.v) }; }
HALMO_LANES_INLINE M4 operator> (F4 a, float b) noexcept { return a > splat (b); }
HALMO_LANES_INLINE M4 operator>= (F4 a, float b) noexcept { return a >= splat (b); }
HALMO_LANES_INLINE M4 operator< (F4 a, float b) noexcept { return a < splat (b); }
HALMO_LANES_INLINE M4 operator&& (M4 a, M4 b) noexcept { return { _mm_and_ps (a.v, b.v) }; }
HALMO_LANES_INLINE M4 operator|| (M4 a, M4 b) noexcept { return { _mm_or_ps (a.v, b.v) }; }
HALMO_LANES_INLINE M4 operator! (M4 a) noexcept { return { _mm_xor_ps (a.v, _mm_castsi128_ps (_mm_set1_epi32 (-1))) }; }

// A double comparison's two halves packed into one four-lane mask.
HALMO_LANES_INLINE M4 packMask (__m128d lo, __m128d hi) noexcept
{
    return { _mm_shuffle_ps (_mm_castpd_ps (lo), _mm_castpd_ps (hi), _MM_SHUFFLE (2, 0, 2, 0)) };
}
HALMO_LANES_INLINE M4 operator>= (D4 a, D4 b) noexcept { return packMask (_mm_cmpge_pd (a.lo, b.lo), _mm_cmpge_pd (a.hi, b.hi)); }
HALMO_LANES_INLINE M4 operator>= (D4 a, double b) noexcept { return a >= splat (b); }
HALMO_LANES_INLINE M4 operator> (D4 a, D4 b) noexcept { return packMask (_mm_cmpgt_pd (a.lo, b.lo), _mm_cmpgt_pd (a.hi, b.hi)); }
HALMO_LANES_INLINE M4 operator< (D4 a, D4 b) noexcept { return packMask (_mm_cmplt_pd (a.lo, b.lo), _mm_cmplt_pd (a.hi, b.hi)); }

HALMO_LANES_INLINE M4 maskOf (bool a, bool b, bool c, bool d) noexcept
{
    return { _mm_castsi128_ps (_mm_set_epi32 (d ? -1 : 0, c ? -1 : 0, b ? -1 : 0, a ? -1 : 0)) };
}
HALMO_LANES_INLINE M4 allLanes() noexcept { return { _mm_castsi128_ps (_mm_set1_epi32 (-1)) }; }
HALMO_LANES_INLINE int bits (M4 m) noexcept { return _mm_movemask_ps (m.v); }
HALMO_LANES_INLINE bool any (M4 m) noexcept { return bits (m) != 0; }
HALMO_LANES_INLINE bool laneSet (M4 m, int i) noexcept { return ((bits (m) >> i) & 1) != 0; }

HALMO_LANES_INLINE F4 select (M4 m, F4 a, F4 b) noexcept { return { _mm_or_ps (_mm_and_ps (m.v, a.v), _mm_andnot_ps (m.v, b.v)) }; }
HALMO_LANES_INLINE U4 select (M4 m, U4 a, U4 b) noexcept
{
    const __m128i mask = _mm_castps_si128 (m.v);
    return { _mm_or_si128 (_mm_and_si128 (mask, a.v), _mm_andnot_si128 (mask, b.v)) };
}
HALMO_LANES_INLINE D4 select (M4 m, D4 a, D4 b) noexcept
{
    const __m128d lo = _mm_castps_pd (_mm_unpacklo_ps (m.v, m.v)), hi = _mm_castps_pd (_mm_unpackhi_ps (m.v, m.v));
    return { _mm_or_pd (_mm_and_pd (lo, a.lo), _mm_andnot_pd (lo, b.lo)), _mm_or_pd (_mm_and_pd (hi, a.hi), _mm_andnot_pd (hi, b.hi)) };
}

// std::clamp (x, lo, hi), std::min (a, b) and std::max (a, b) as the library writes them: the
// comparison and the operand it returns on ties (and on NaN) are the library's.
HALMO_LANES_INLINE F4 clamp (F4 x, float lo, float hi) noexcept
{
    return { _mm_min_ps (_mm_set1_ps (hi), _mm_max_ps (_mm_set1_ps (lo), x.v)) };
}
HALMO_LANES_INLINE F4 clamp01 (F4 x) noexcept { return clamp (x, 0.0f, 1.0f); }
HALMO_LANES_INLINE F4 minOf (F4 a, F4 b) noexcept { return { _mm_min_ps (b.v, a.v) }; }       // std::min: b < a ? b : a
HALMO_LANES_INLINE F4 minOf (float a, F4 b) noexcept { return minOf (splat (a), b); }
HALMO_LANES_INLINE F4 maxOf (F4 a, F4 b) noexcept { return { _mm_max_ps (b.v, a.v) }; }       // std::max: a < b ? b : a
HALMO_LANES_INLINE D4 maxOf (D4 a, double b) noexcept
{
    const __m128d limit = _mm_set1_pd (b);
    return { _mm_max_pd (limit, a.lo), _mm_max_pd (limit, a.hi) };
}

HALMO_LANES_INLINE F4 abs (F4 a) noexcept { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) }; }
HALMO_LANES_INLINE D4 abs (D4 a) noexcept
{
    const __m128d sign = _mm_set1_pd (-0.0);
    return { _mm_andnot_pd (sign, a.lo), _mm_andnot_pd (sign, a.hi) };
}

// floorExact of each lane; lanes beyond 2^31 in magnitude (or not finite) take the scalar form.
HALMO_LANES_INLINE __m128d floorLanes (__m128d x) noexcept
{
    const __m128d magnitude = _mm_andnot_pd (_mm_set1_pd (-0.0), x);
    if (_mm_movemask_pd (_mm_cmplt_pd (magnitude, _mm_set1_pd (2147483647.0))) != 3)
        return _mm_set_pd (engine::floorExact (_mm_cvtsd_f64 (_mm_unpackhi_pd (x, x))), engine::floorExact (_mm_cvtsd_f64 (x)));
    const __m128d truncated = _mm_cvtepi32_pd (_mm_cvttpd_epi32 (x));
    // Truncation rounds negative fractions up; a whole result keeps the sign of x, so -0 stays -0.
    const __m128d above = _mm_cmpgt_pd (truncated, x);
    const __m128d lowered = _mm_sub_pd (truncated, _mm_and_pd (above, _mm_set1_pd (1.0)));
    return _mm_or_pd (lowered, _mm_andnot_pd (above, _mm_and_pd (x, _mm_set1_pd (-0.0))));
}
HALMO_LANES_INLINE D4 floorExact (D4 x) noexcept { return { floorLanes (x.lo), floorLanes (x.hi) }; }
HALMO_LANES_INLINE D4 frac (D4 x) noexcept { return x - floorExact (x); }

// quickSin of each lane.
HALMO_LANES_INLINE D4 quickSin (D4 x) noexcept { return { quickSinLanes (x.lo), quickSinLanes (x.hi) }; }

// sin x and cos x of each lane from one folding: the sine as quickSin gives it, the cosine within
// a unit or two of 1e-16 of quickSin (x + pi/2).
struct SinCos
{
    D4 sine, cosine;
};

HALMO_LANES_INLINE void sinCosHalf (__m128d x, __m128d& sine, __m128d& cosine) noexcept
{
    if (insideSineRange (x))
    {
        quickSinCosInRange (x, sine, cosine);
        return;
    }
    const double a = _mm_cvtsd_f64 (x), b = _mm_cvtsd_f64 (_mm_unpackhi_pd (x, x));
    sine = _mm_set_pd (engine::quickSin (b), engine::quickSin (a));
    cosine = _mm_set_pd (engine::quickSin (b + 0.5 * 3.141592653589793), engine::quickSin (a + 0.5 * 3.141592653589793));
}

HALMO_LANES_INLINE SinCos sinCos (D4 x) noexcept
{
    SinCos result;
    sinCosHalf (x.lo, result.sine.lo, result.cosine.lo);
    sinCosHalf (x.hi, result.sine.hi, result.cosine.hi);
    return result;
}
HALMO_LANES_INLINE F4 sinOf (D4 x) noexcept { return toFloat (quickSin (x)); }

// A constant in all four lanes, loaded whole from memory (see loadPair).
struct alignas (16) ConstantQuad
{
    float value[4];
};

HALMO_LANES_INLINE F4 loadQuad (const ConstantQuad& quad) noexcept
{
    __m128 v;
    asm ("movaps %1, %0" : "=x" (v) : "m" (quad));
    return { v };
}

#define HALMO_CONSTANT_QUAD(c) \
    ::engine::lanes::loadQuad ([]() -> const ::engine::lanes::ConstantQuad& { static constexpr ::engine::lanes::ConstantQuad quad { { c, c, c, c } }; return quad; }())

// quickSin's folding of one pair of phases: the remainder r within a quarter turn of a multiple of
// pi/2, and that multiple's index.
HALMO_LANES_INLINE __m128d foldQuarter (__m128d x, __m128i& quarterIndex) noexcept
{
    using namespace quickSinDetail;
    const __m128d shifted = _mm_add_pd (_mm_mul_pd (x, HALMO_CONSTANT_PAIR (twoOverPi)), HALMO_CONSTANT_PAIR (0.5));
    const __m128d truncated = _mm_cvtepi32_pd (_mm_cvttpd_epi32 (shifted));
    const __m128d quarter = _mm_sub_pd (truncated, _mm_and_pd (_mm_cmpgt_pd (truncated, shifted), HALMO_CONSTANT_PAIR (1.0)));
    quarterIndex = _mm_cvttpd_epi32 (quarter);
    return _mm_sub_pd (_mm_sub_pd (x, _mm_mul_pd (quarter, HALMO_CONSTANT_PAIR (halfPiHigh))), _mm_mul_pd (quarter, HALMO_CONSTANT_PAIR (halfPiLow)));
}

// sin x and cos x of each lane in single precision, for values that only sound: folded in double
// exactly as quickSin folds, the remainder's Taylor series (to the ninth and tenth powers, whose
// error stays below 3e-9) in float. Each within two units in the last place of quickSin rounded to
// float, at under half the cost of two pairs in double. Far phases take quickSin.
struct SinCosSingle
{
    F4 sine, cosine;
};

// The float series of sinCosSingle on a remainder r within about a quarter turn of the multiple
// `quarterIndex` of pi/2, and the signs and swaps that multiple asks for.
HALMO_LANES_INLINE SinCosSingle sinCosSeriesSingle (__m128 r, __m128i quarterIndex) noexcept
{
    const __m128 z = _mm_mul_ps (r, r);

    const auto next = [z] (F4 c, __m128 inner) { return _mm_add_ps (c.v, _mm_mul_ps (z, inner)); };
    __m128 sine = HALMO_CONSTANT_QUAD (1.0f / 362880.0f).v;
    sine = next (HALMO_CONSTANT_QUAD (-1.0f / 5040.0f), sine);
    sine = next (HALMO_CONSTANT_QUAD (1.0f / 120.0f), sine);
    sine = next (HALMO_CONSTANT_QUAD (-1.0f / 6.0f), sine);
    sine = _mm_add_ps (r, _mm_mul_ps (_mm_mul_ps (r, z), sine));
    __m128 cosine = HALMO_CONSTANT_QUAD (-1.0f / 3628800.0f).v;
    cosine = next (HALMO_CONSTANT_QUAD (1.0f / 40320.0f), cosine);
    cosine = next (HALMO_CONSTANT_QUAD (-1.0f / 720.0f), cosine);
    cosine = next (HALMO_CONSTANT_QUAD (1.0f / 24.0f), cosine);
    cosine = next (HALMO_CONSTANT_QUAD (-0.5f), cosine);
    cosine = next (HALMO_CONSTANT_QUAD (1.0f), cosine);

    const __m128i one = _mm_set1_epi32 (1), two = _mm_set1_epi32 (2);
    const __m128 odd = _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_and_si128 (quarterIndex, one), one));
    const __m128 sineNegative = _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_and_si128 (quarterIndex, two), two));
    const __m128 cosineNegative = _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_and_si128 (_mm_add_epi32 (quarterIndex, one), two), two));
    const __m128 sign = _mm_set1_ps (-0.0f);
    const __m128 s = _mm_or_ps (_mm_and_ps (odd, cosine), _mm_andnot_ps (odd, sine));
    const __m128 c = _mm_or_ps (_mm_and_ps (odd, sine), _mm_andnot_ps (odd, cosine));
    return { { _mm_xor_ps (s, _mm_and_ps (sineNegative, sign)) }, { _mm_xor_ps (c, _mm_and_ps (cosineNegative, sign)) } };
}


HALMO_LANES_INLINE SinCosSingle sinCosSingle (D4 x) noexcept
{
    if (! insideSineRange (x.lo) || ! insideSineRange (x.hi))
    {
        const SinCos both = sinCos (x);
        return { toFloat (both.sine), toFloat (both.cosine) };
    }

    __m128i quarterLo, quarterHi;
    const __m128d rLo = foldQuarter (x.lo, quarterLo), rHi = foldQuarter (x.hi, quarterHi);
    const __m128 r = _mm_movelh_ps (_mm_cvtpd_ps (rLo), _mm_cvtpd_ps (rHi));
    return sinCosSeriesSingle (r, _mm_unpacklo_epi64 (quarterLo, quarterHi));
}

// sin x and cos x of each lane of a float angle, folded in single precision as well (pi/2 in three
// parts, so the remainder is good to a few units in the last place of x for |x| up to 8192): for
// angles that are floats already and only sound. Larger or non-finite lanes take the double form.
HALMO_LANES_INLINE SinCosSingle sinCosFloat (F4 x) noexcept
{
    const __m128 magnitude = _mm_andnot_ps (_mm_set1_ps (-0.0f), x.v);
    if (_mm_movemask_ps (_mm_cmplt_ps (magnitude, _mm_set1_ps (8192.0f))) != 0xF)
        return sinCosSingle (toDouble (x));
    const __m128i quarterIndex = _mm_cvtps_epi32 (_mm_mul_ps (x.v, HALMO_CONSTANT_QUAD (0.63661977f).v));
    const __m128 quarter = _mm_cvtepi32_ps (quarterIndex);
    __m128 r = _mm_sub_ps (x.v, _mm_mul_ps (quarter, HALMO_CONSTANT_QUAD (1.5703125f).v));
    r = _mm_sub_ps (r, _mm_mul_ps (quarter, HALMO_CONSTANT_QUAD (4.837512969970703125e-4f).v));
    r = _mm_sub_ps (r, _mm_mul_ps (quarter, HALMO_CONSTANT_QUAD (7.54978995489188216e-8f).v));
    return sinCosSeriesSingle (r, quarterIndex);
}

HALMO_LANES_INLINE F4 sinSingle (D4 x) noexcept { return sinCosSingle (x).sine; }

// wrapPhase on every lane.
HALMO_LANES_INLINE D4 wrapPhase (D4 phase) noexcept
{
    const __m128d cycle = _mm_set1_pd (twoPi);
    const __m128d overLo = _mm_cmpge_pd (phase.lo, cycle), overHi = _mm_cmpge_pd (phase.hi, cycle);
    D4 wrapped { _mm_sub_pd (phase.lo, _mm_and_pd (overLo, cycle)), _mm_sub_pd (phase.hi, _mm_and_pd (overHi, cycle)) };
    // A step beyond a whole cycle (a partial above the sample rate) wraps fully, as the scalar form does.
    if (_mm_movemask_pd (_mm_cmpge_pd (wrapped.lo, cycle)) != 0 || _mm_movemask_pd (_mm_cmpge_pd (wrapped.hi, cycle)) != 0)
    {
        alignas (16) double p[4];
        store (p, phase);
        for (double& x : p)
            engine::wrapPhase (x);
        wrapped = load (p);
    }
    return wrapped;
}

// Advances the phases of the lanes in `m` by `step` and wraps them as wrapPhase does; returns the
// lanes that wrapped.
HALMO_LANES_INLINE M4 advance (D4& phase, D4 step, M4 m) noexcept
{
    const D4 stepped = phase + step;
    const M4 wrapped = m && (stepped >= twoPi);
    phase = select (m, wrapPhase (stepped), phase);
    return wrapped;
}

// tri (theta) of each lane as the waveform's plain form takes it, but for multiplying by 1 / 2 pi
// where the plain form divides by 2 pi: the cycle may differ by a unit in the last place of a
// double, far below the float the triangle is rounded to.
HALMO_LANES_INLINE F4 tri (D4 theta) noexcept
{
    const D4 f = frac (theta * (1.0 / twoPi));
    return toFloat (splat (1.0) - splat (4.0) * abs (f - 0.5));
}

// nextBipolar on each lane's state.
HALMO_LANES_INLINE F4 nextBipolar (U4& state) noexcept
{
    __m128i s = state.v;
    s = _mm_xor_si128 (s, _mm_slli_epi32 (s, 13));
    s = _mm_xor_si128 (s, _mm_srli_epi32 (s, 17));
    s = _mm_xor_si128 (s, _mm_slli_epi32 (s, 5));
    state.v = s;
    const F4 value { _mm_cvtepi32_ps (_mm_and_si128 (s, _mm_set1_epi32 (0xFFFFFF))) };
    return value / 8388607.5f - 1.0f;
}
} // namespace engine::lanes
