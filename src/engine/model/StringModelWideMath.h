// The string model's lane math (StringModelLaneMath.h) on 256-bit registers: eight floats, or four
// doubles, to a register, each operation the one the SSE2 registers (StringModelLaneRegisters.h)
// take on four floats or two doubles, so every lane gets the same bits.
//
// Only for code compiled for AVX2 or wider: include it inside a HALMO_KERNEL_TARGET_ bracket
// (engine/lanes/KernelTarget.h), after <immintrin.h> and with HALMO_MODEL_MATH_NAMESPACE defined to a name
// of its own for each instruction set; the registers and the math land in that namespace. No
// include guard: each bracket takes its own copy.

#ifndef HALMO_MODEL_MATH_NAMESPACE
#error "define HALMO_MODEL_MATH_NAMESPACE before including the string model's wide lane math"
#endif

namespace stringmodel::HALMO_MODEL_MATH_NAMESPACE
{
#define HALMO_REGISTER_OP static inline __attribute__ ((always_inline))
struct WideFloats
{
    using F = __m256;
    using I = __m256i;
    using Mask = F; // whole lanes of ones

    HALMO_REGISTER_OP F set (float x) noexcept { return _mm256_set1_ps (x); }
    HALMO_REGISTER_OP F add (F a, F b) noexcept { return _mm256_add_ps (a, b); }
    HALMO_REGISTER_OP F sub (F a, F b) noexcept { return _mm256_sub_ps (a, b); }
    HALMO_REGISTER_OP F mul (F a, F b) noexcept { return _mm256_mul_ps (a, b); }
    HALMO_REGISTER_OP F div (F a, F b) noexcept { return _mm256_div_ps (a, b); }
    HALMO_REGISTER_OP F bitAnd (F a, F b) noexcept { return _mm256_and_ps (a, b); }
    HALMO_REGISTER_OP F bitOr (F a, F b) noexcept { return _mm256_or_ps (a, b); }
    HALMO_REGISTER_OP F andNot (F a, F b) noexcept { return _mm256_andnot_ps (a, b); }
    HALMO_REGISTER_OP F select (Mask m, F a, F b) noexcept { return bitOr (bitAnd (m, a), andNot (m, b)); }
    HALMO_REGISTER_OP F min (F a, F b) noexcept { return _mm256_min_ps (a, b); }
    HALMO_REGISTER_OP F less (F a, F b) noexcept { return _mm256_cmp_ps (a, b, _CMP_LT_OQ); }
    HALMO_REGISTER_OP F ordered (F a) noexcept { return _mm256_cmp_ps (a, a, _CMP_ORD_Q); }
    HALMO_REGISTER_OP bool all (F mask) noexcept { return _mm256_movemask_ps (mask) == 0xFF; }
    HALMO_REGISTER_OP I truncate (F a) noexcept { return _mm256_cvttps_epi32 (a); }
    HALMO_REGISTER_OP F toFloat (I k) noexcept { return _mm256_cvtepi32_ps (k); }
    HALMO_REGISTER_OP F powerOfTwo (I k) noexcept
    {
        return _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_add_epi32 (k, _mm256_set1_epi32 (127)), 23));
    }
};

struct WideDoubles
{
    using D = __m256d;
    using I32 = __m128i;

    HALMO_REGISTER_OP D set (double x) noexcept { return _mm256_set1_pd (x); }
    HALMO_REGISTER_OP D add (D a, D b) noexcept { return _mm256_add_pd (a, b); }
    HALMO_REGISTER_OP D sub (D a, D b) noexcept { return _mm256_sub_pd (a, b); }
    HALMO_REGISTER_OP D mul (D a, D b) noexcept { return _mm256_mul_pd (a, b); }
    HALMO_REGISTER_OP D min (D a, D b) noexcept { return _mm256_min_pd (a, b); }
    HALMO_REGISTER_OP D max (D a, D b) noexcept { return _mm256_max_pd (a, b); }
    HALMO_REGISTER_OP D bitAnd (D a, D b) noexcept { return _mm256_and_pd (a, b); }
    HALMO_REGISTER_OP D bitOr (D a, D b) noexcept { return _mm256_or_pd (a, b); }
    HALMO_REGISTER_OP D bitXor (D a, D b) noexcept { return _mm256_xor_pd (a, b); }
    HALMO_REGISTER_OP D andNot (D a, D b) noexcept { return _mm256_andnot_pd (a, b); }
    HALMO_REGISTER_OP I32 truncate (D a) noexcept { return _mm256_cvttpd_epi32 (a); }
    HALMO_REGISTER_OP I32 round (D a) noexcept { return _mm256_cvtpd_epi32 (a); }
    HALMO_REGISTER_OP D toDouble (I32 k) noexcept { return _mm256_cvtepi32_pd (k); }
    // The 64-bit lanes below hold each integer sign-extended; only its low bits reach the result.
    HALMO_REGISTER_OP D powerOfTwo (I32 k) noexcept
    {
        return _mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_cvtepi32_epi64 (_mm_add_epi32 (k, _mm_set1_epi32 (1023))), 52));
    }
    HALMO_REGISTER_OP D oddLanes (I32 k) noexcept
    {
        const __m256i one = _mm256_set1_epi64x (1);
        return _mm256_castsi256_pd (_mm256_cmpeq_epi64 (_mm256_and_si256 (_mm256_cvtepi32_epi64 (k), one), one));
    }
    HALMO_REGISTER_OP D quarterSign (I32 k) noexcept
    {
        return _mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_and_si256 (_mm256_cvtepi32_epi64 (k), _mm256_set1_epi64x (2)), 62));
    }
};
#undef HALMO_REGISTER_OP
} // namespace stringmodel::HALMO_MODEL_MATH_NAMESPACE

#include "engine/model/StringModelLaneMath.h"
