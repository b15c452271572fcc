// The string model's lane math (StringModelLaneMath.h) on 512-bit registers: sixteen floats, or
// eight doubles, to a register, each operation the one the SSE2 registers (StringModelLaneRegisters.h)
// take on four floats or two doubles, so every lane gets the same bits. The floats' truth values
// are mask registers, which select blends by; the doubles' are whole lanes of ones, as in the
// narrower sets, for the math's bitwise operations. Only the foundation's instructions are used
// (the bitwise operations go through the integer forms).
//
// Only for code compiled for AVX-512: include it inside the HALMO_KERNEL_TARGET_AVX512 bracket
// (engine/lanes/KernelTarget.h), after StringModelWideMath.h with the same HALMO_MODEL_MATH_NAMESPACE:
// the math's templates come from there, these registers only add their own instantiations. No
// include guard: each bracket takes its own copy.

#ifndef HALMO_MODEL_MATH_NAMESPACE
#error "define HALMO_MODEL_MATH_NAMESPACE before including the string model's 512-bit lane math"
#endif

namespace stringmodel::HALMO_MODEL_MATH_NAMESPACE
{
#define HALMO_REGISTER_OP static inline __attribute__ ((always_inline))
struct SixteenFloats
{
    using F = __m512;
    using I = __m512i;
    using Mask = __mmask16;

    HALMO_REGISTER_OP F set (float x) noexcept { return _mm512_set1_ps (x); }
    HALMO_REGISTER_OP F add (F a, F b) noexcept { return _mm512_add_ps (a, b); }
    HALMO_REGISTER_OP F sub (F a, F b) noexcept { return _mm512_sub_ps (a, b); }
    HALMO_REGISTER_OP F mul (F a, F b) noexcept { return _mm512_mul_ps (a, b); }
    HALMO_REGISTER_OP F div (F a, F b) noexcept { return _mm512_div_ps (a, b); }
    HALMO_REGISTER_OP F bitAnd (F a, F b) noexcept
    {
        return _mm512_castsi512_ps (_mm512_and_si512 (_mm512_castps_si512 (a), _mm512_castps_si512 (b)));
    }
    HALMO_REGISTER_OP F bitOr (F a, F b) noexcept
    {
        return _mm512_castsi512_ps (_mm512_or_si512 (_mm512_castps_si512 (a), _mm512_castps_si512 (b)));
    }
    HALMO_REGISTER_OP F andNot (F a, F b) noexcept
    {
        return _mm512_castsi512_ps (_mm512_andnot_si512 (_mm512_castps_si512 (a), _mm512_castps_si512 (b)));
    }
    HALMO_REGISTER_OP F min (F a, F b) noexcept { return _mm512_min_ps (a, b); }
    HALMO_REGISTER_OP F select (Mask m, F a, F b) noexcept { return _mm512_mask_blend_ps (m, b, a); }
    HALMO_REGISTER_OP Mask less (F a, F b) noexcept { return _mm512_cmp_ps_mask (a, b, _CMP_LT_OQ); }
    HALMO_REGISTER_OP Mask ordered (F a) noexcept { return _mm512_cmp_ps_mask (a, a, _CMP_ORD_Q); }
    HALMO_REGISTER_OP bool all (Mask mask) noexcept { return mask == 0xFFFF; }
    HALMO_REGISTER_OP I truncate (F a) noexcept { return _mm512_cvttps_epi32 (a); }
    HALMO_REGISTER_OP F toFloat (I k) noexcept { return _mm512_cvtepi32_ps (k); }
    HALMO_REGISTER_OP F powerOfTwo (I k) noexcept
    {
        return _mm512_castsi512_ps (_mm512_slli_epi32 (_mm512_add_epi32 (k, _mm512_set1_epi32 (127)), 23));
    }
};

struct EightDoubles
{
    using D = __m512d;
    using I32 = __m256i;

    HALMO_REGISTER_OP D set (double x) noexcept { return _mm512_set1_pd (x); }
    HALMO_REGISTER_OP D add (D a, D b) noexcept { return _mm512_add_pd (a, b); }
    HALMO_REGISTER_OP D sub (D a, D b) noexcept { return _mm512_sub_pd (a, b); }
    HALMO_REGISTER_OP D mul (D a, D b) noexcept { return _mm512_mul_pd (a, b); }
    HALMO_REGISTER_OP D min (D a, D b) noexcept { return _mm512_min_pd (a, b); }
    HALMO_REGISTER_OP D max (D a, D b) noexcept { return _mm512_max_pd (a, b); }
    HALMO_REGISTER_OP D bitAnd (D a, D b) noexcept
    {
        return _mm512_castsi512_pd (_mm512_and_si512 (_mm512_castpd_si512 (a), _mm512_castpd_si512 (b)));
    }
    HALMO_REGISTER_OP D bitOr (D a, D b) noexcept
    {
        return _mm512_castsi512_pd (_mm512_or_si512 (_mm512_castpd_si512 (a), _mm512_castpd_si512 (b)));
    }
    HALMO_REGISTER_OP D bitXor (D a, D b) noexcept
    {
        return _mm512_castsi512_pd (_mm512_xor_si512 (_mm512_castpd_si512 (a), _mm512_castpd_si512 (b)));
    }
    HALMO_REGISTER_OP D andNot (D a, D b) noexcept
    {
        return _mm512_castsi512_pd (_mm512_andnot_si512 (_mm512_castpd_si512 (a), _mm512_castpd_si512 (b)));
    }
    HALMO_REGISTER_OP I32 truncate (D a) noexcept { return _mm512_cvttpd_epi32 (a); }
    HALMO_REGISTER_OP I32 round (D a) noexcept { return _mm512_cvtpd_epi32 (a); }
    HALMO_REGISTER_OP D toDouble (I32 k) noexcept { return _mm512_cvtepi32_pd (k); }
    // The 64-bit lanes below hold each integer sign-extended; only its low bits reach the result.
    HALMO_REGISTER_OP D powerOfTwo (I32 k) noexcept
    {
        return _mm512_castsi512_pd (_mm512_slli_epi64 (_mm512_cvtepi32_epi64 (_mm256_add_epi32 (k, _mm256_set1_epi32 (1023))), 52));
    }
    HALMO_REGISTER_OP D oddLanes (I32 k) noexcept
    {
        return _mm512_castsi512_pd (_mm512_maskz_set1_epi64 (_mm256_test_epi32_mask (k, _mm256_set1_epi32 (1)), -1));
    }
    HALMO_REGISTER_OP D quarterSign (I32 k) noexcept
    {
        return _mm512_castsi512_pd (_mm512_slli_epi64 (_mm512_and_si512 (_mm512_cvtepi32_epi64 (k), _mm512_set1_epi64 (2)), 62));
    }
};
#undef HALMO_REGISTER_OP
} // namespace stringmodel::HALMO_MODEL_MATH_NAMESPACE
