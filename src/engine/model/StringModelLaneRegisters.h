/*
 * Wraps the SSE2 intrinsics in two sets of always-inlined static operations: Sse2Floats works on
 * four float lanes and Sse2Doubles on two double lanes. The lane math header is then included with
 * its namespace macro set to sse2Math, so its code, written against these operation names, is
 * compiled here for SSE2. Masks are whole lanes of all ones or all zeros, as the compares produce
 * them. The integer conversions return registers that powerOfTwo, oddLanes and quarterSign take
 * back in.
 */
#pragma once

#include <emmintrin.h>

// The SSE2 registers the model's lane math (StringModelLaneMath.h) works on for the library's own
// build: four floats, or two doubles, to a register. The wider kernels define their own sets with
// the same operations on wider registers.
namespace stringmodel
{
// The operations are static, so each including file gets its own copy, and forced inline, so each
// one compiles down to its intrinsics inside the caller's loop.
#define HALMO_REGISTER_OP static inline __attribute__ ((always_inline))

struct Sse2Floats
{
    using F = __m128;
    using I = __m128i;
    using Mask = F; // whole lanes of ones

    HALMO_REGISTER_OP F set (float x) noexcept { return _mm_set1_ps (x); }
    HALMO_REGISTER_OP F add (F a, F b) noexcept { return _mm_add_ps (a, b); }
    HALMO_REGISTER_OP F sub (F a, F b) noexcept { return _mm_sub_ps (a, b); }
    HALMO_REGISTER_OP F mul (F a, F b) noexcept { return _mm_mul_ps (a, b); }
    HALMO_REGISTER_OP F div (F a, F b) noexcept { return _mm_div_ps (a, b); }
    HALMO_REGISTER_OP F bitAnd (F a, F b) noexcept { return _mm_and_ps (a, b); }
    HALMO_REGISTER_OP F bitOr (F a, F b) noexcept { return _mm_or_ps (a, b); }
    // As with _mm_andnot_ps, the first operand is the one inverted: the result is ~a & b.
    HALMO_REGISTER_OP F andNot (F a, F b) noexcept { return _mm_andnot_ps (a, b); }
    // Bitwise blend: lanes where m is all ones take a, and lanes of zeros take b. A mask lane with
    // mixed bits would mix the bits of both.
    HALMO_REGISTER_OP F select (Mask m, F a, F b) noexcept { return bitOr (bitAnd (m, a), andNot (m, b)); }
    HALMO_REGISTER_OP F min (F a, F b) noexcept { return _mm_min_ps (a, b); }
    HALMO_REGISTER_OP F less (F a, F b) noexcept { return _mm_cmplt_ps (a, b); }
    HALMO_REGISTER_OP F ordered (F a) noexcept { return _mm_cmpord_ps (a, a); }
    HALMO_REGISTER_OP bool all (F mask) noexcept { return _mm_movemask_ps (mask) == 0xF; }
    HALMO_REGISTER_OP I truncate (F a) noexcept { return _mm_cvttps_epi32 (a); }
    HALMO_REGISTER_OP F toFloat (I k) noexcept { return _mm_cvtepi32_ps (k); }
    // Adds the float exponent bias 127 and shifts the sum into the exponent field, giving exactly
    // 2^k for k in -126..127. For example, k = 3 gives 130 << 23, the bits of 8.0f.
    HALMO_REGISTER_OP F powerOfTwo (I k) noexcept { return _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (k, _mm_set1_epi32 (127)), 23)); }
};

struct Sse2Doubles
{
    using D = __m128d;
    using I32 = __m128i; // the two lanes' integers in the low 64 bits

    HALMO_REGISTER_OP D set (double x) noexcept { return _mm_set1_pd (x); }
    HALMO_REGISTER_OP D add (D a, D b) noexcept { return _mm_add_pd (a, b); }
    HALMO_REGISTER_OP D sub (D a, D b) noexcept { return _mm_sub_pd (a, b); }
    HALMO_REGISTER_OP D mul (D a, D b) noexcept { return _mm_mul_pd (a, b); }
    HALMO_REGISTER_OP D min (D a, D b) noexcept { return _mm_min_pd (a, b); }
    HALMO_REGISTER_OP D max (D a, D b) noexcept { return _mm_max_pd (a, b); }
    HALMO_REGISTER_OP D bitAnd (D a, D b) noexcept { return _mm_and_pd (a, b); }
    HALMO_REGISTER_OP D bitOr (D a, D b) noexcept { return _mm_or_pd (a, b); }
    HALMO_REGISTER_OP D bitXor (D a, D b) noexcept { return _mm_xor_pd (a, b); }
    HALMO_REGISTER_OP D andNot (D a, D b) noexcept { return _mm_andnot_pd (a, b); }
    HALMO_REGISTER_OP I32 truncate (D a) noexcept { return _mm_cvttpd_epi32 (a); }
    // Rounds under the current MXCSR mode, which is round to nearest even by default, while
    // truncate cuts toward zero: -1.7 gives -2 here and -1 from truncate.
    HALMO_REGISTER_OP I32 round (D a) noexcept { return _mm_cvtpd_epi32 (a); }
    HALMO_REGISTER_OP D toDouble (I32 k) noexcept { return _mm_cvtepi32_pd (k); }
    HALMO_REGISTER_OP D powerOfTwo (I32 k) noexcept
    {
        // The two biased 32-bit values are interleaved with zeros, so each becomes the low half of
        // a 64-bit lane. The shift by 52 then moves it into the double's exponent field: k = -1
        // gives 1022 << 52, the bits of 0.5.
        const __m128i biased = _mm_unpacklo_epi32 (_mm_add_epi32 (k, _mm_set1_epi32 (1023)), _mm_setzero_si128());
        return _mm_castsi128_pd (_mm_slli_epi64 (biased, 52));
    }
    // Each lane's integer in both halves of its 64 bits, so a 32-bit compare gives a 64-bit mask.
    HALMO_REGISTER_OP D oddLanes (I32 k) noexcept
    {
        const __m128i both = _mm_unpacklo_epi32 (k, k);
        // The mask is all ones where the lane's integer is odd and zero where it is even, so the
        // whole double lane agrees: k = 3 and k = -1 give ones, and k = -2 gives zero.
        return _mm_castsi128_pd (_mm_cmpeq_epi32 (_mm_and_si128 (both, _mm_set1_epi32 (1)), _mm_set1_epi32 (1)));
    }
    HALMO_REGISTER_OP D quarterSign (I32 k) noexcept
    {
        const __m128i both = _mm_unpacklo_epi32 (k, k);
        // The AND keeps bit 1 of each integer in the low half only. The 32-bit shift moves that
        // bit to bit 0, and the 64-bit shift moves it to bit 63, the sign bit. So k = 2 or 3 gives
        // the bits of -0.0, k = 0, 1 or 4 gives zero, and bitXor with the result negates the lanes
        // where bit 1 of k is set.
        return _mm_castsi128_pd (_mm_slli_epi64 (_mm_srli_epi32 (_mm_and_si128 (both, _mm_set_epi32 (0, 2, 0, 2)), 1), 63));
    }
};

#undef HALMO_REGISTER_OP
} // namespace stringmodel

// The lane math is compiled under the namespace name given here. The undef afterwards leaves the
// macro free for the next file that includes that header.
#define HALMO_MODEL_MATH_NAMESPACE sse2Math
#include "engine/model/StringModelLaneMath.h"
#undef HALMO_MODEL_MATH_NAMESPACE
