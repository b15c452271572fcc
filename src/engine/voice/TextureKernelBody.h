// The texture kernel: the layers of a call's voices, one sample of one group of lanes at a time,
// four lanes to a group in the SSE2 form, eight in the AVX2 form (HALMO_TEXTURE_KERNEL_WIDE 8, on
// WideLanes.h) and sixteen in the AVX-512 form (HALMO_TEXTURE_KERNEL_WIDE 16, on WideLanes16.h).
// This file is compiled once per instruction set, each time inside its own namespace
// (HALMO_TEXTURE_KERNEL_NAMESPACE) and with everything it includes already seen under the
// library's own flags, so the wider forms share no function with the SSE2 one:
// TextureBatch.cpp, TextureBatchAvx2.cpp and TextureBatchAvx512.cpp include it, nothing else does.
// Every form gives the same bits: the wider ones take the same operations in each lane (no fused
// multiply-add), take their floors by one rounding instruction, which gives the same values, and
// decide every shortcut that spans lanes for each four-lane quarter alone, or for the whole call.
//
// Each step below is the one renderTextures and the layer functions in TextureLayers.cpp take,
// written on lanes: keep the two in step, operation for operation, operand for operand.
//
// The lanes follow the plain form bit for bit in everything that other stages read or that sets a
// later step: phases, clocks, random draws, noise states, grain offsets and morphs, the aura's
// wobble (which sets two phase steps). What only sounds is worked out in single precision where the
// plain form works in double: sines folded in float, harmonics of one phase from its sine and
// cosine by the angle-sum identities and recurrences, small moving offsets by short series, rotors
// in float between reseedings, and tanh by one rational. Each differs from the plain value by a few
// units in the last place of a float; the texture values stay within 1e-7 plus 1e-6 of their size.

#include "engine/voice/TextureBatch.h"
#include "engine/voice/VoiceOffsets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <limits>

#ifndef HALMO_TEXTURE_KERNEL_NAMESPACE
#error "define HALMO_TEXTURE_KERNEL_NAMESPACE before including the texture kernel"
#endif

namespace engine::HALMO_TEXTURE_KERNEL_NAMESPACE
{
namespace
{
// The lane types: four voices side by side in the baseline form, eight or sixteen in the wider
// forms (HALMO_TEXTURE_KERNEL_WIDE). Every lane gives the same bits either way.
#if defined(HALMO_TEXTURE_KERNEL_WIDE) && HALMO_TEXTURE_KERNEL_WIDE == 16
using namespace wide16;
using FV = F16;
using DV = D16;
using MV = M16;
using UV = U16;
using IV = __m512i;
constexpr int laneCount = 16;
 #define HALMO_TEXTURE_CONSTANT(c) splat (c)
#elif defined(HALMO_TEXTURE_KERNEL_WIDE)
static_assert (HALMO_TEXTURE_KERNEL_WIDE == 8, "the wide forms take eight or sixteen lanes");
using namespace HALMO_WIDE_LANES_NAMESPACE;
using FV = F8;
using DV = D8;
using MV = M8;
using UV = U8;
using IV = __m256i;
constexpr int laneCount = 8;
 #define HALMO_TEXTURE_CONSTANT(c) splat (c)
#else
using namespace lanes;
using FV = F4;
using DV = D4;
using MV = M4;
using UV = U4;
using IV = __m128i;
constexpr int laneCount = 4;
 #define HALMO_TEXTURE_CONSTANT(c) HALMO_CONSTANT_QUAD (c)
#endif
constexpr int allLaneBits = (1 << laneCount) - 1;

constexpr double pi = 3.141592653589793;
constexpr float audibleLevel = 5e-4f;

// floorExact of each lane: the wider forms' (WideLanes.h) round down in one instruction, which
// gives the same value in every case (the floor, -0 kept as -0, NaN passed on); the baseline has
// no such instruction.
HALMO_LANES_INLINE DV floorOf (DV x) noexcept { return floorExact (x); }

// Lanes filled one by one: get (i) for lane i.
#if defined(HALMO_TEXTURE_KERNEL_WIDE) && HALMO_TEXTURE_KERNEL_WIDE == 16
template <typename Get>
HALMO_LANES_INLINE FV floatsOf (Get get) noexcept
{
    return { _mm512_set_ps (get (15), get (14), get (13), get (12), get (11), get (10), get (9), get (8), get (7), get (6), get (5), get (4),
                            get (3), get (2), get (1), get (0)) };
}
template <typename Get>
HALMO_LANES_INLINE DV doublesOf (Get get) noexcept
{
    return { _mm512_set_pd (get (7), get (6), get (5), get (4), get (3), get (2), get (1), get (0)),
             _mm512_set_pd (get (15), get (14), get (13), get (12), get (11), get (10), get (9), get (8)) };
}
template <typename Get>
HALMO_LANES_INLINE UV wordsOf (Get get) noexcept
{
    return { _mm512_set_epi32 ((int) get (15), (int) get (14), (int) get (13), (int) get (12), (int) get (11), (int) get (10), (int) get (9),
                               (int) get (8), (int) get (7), (int) get (6), (int) get (5), (int) get (4), (int) get (3), (int) get (2),
                               (int) get (1), (int) get (0)) };
}
HALMO_LANES_INLINE MV maskOfBits (int m) noexcept { return { (__mmask16) m }; }
// Whether a and b are equal in every lane.
HALMO_LANES_INLINE bool sameLanes (FV a, FV b) noexcept { return _mm512_cmp_ps_mask (a.v, b.v, _CMP_EQ_OQ) == 0xFFFF; }
HALMO_LANES_INLINE bool sameLanes (DV a, DV b) noexcept
{
    return (_mm512_cmp_pd_mask (a.lo, b.lo, _CMP_EQ_OQ) & _mm512_cmp_pd_mask (a.hi, b.hi, _CMP_EQ_OQ)) == 0xFF;
}
// The lanes (as bits) where x is 0.
HALMO_LANES_INLINE int zeroLanes (FV x) noexcept { return _mm512_cmp_ps_mask (x.v, _mm512_setzero_ps(), _CMP_EQ_OQ); }
HALMO_LANES_INLINE IV splatInt (int x) noexcept { return _mm512_set1_epi32 (x); }
HALMO_LANES_INLINE IV minOf (IV a, IV b) noexcept { return _mm512_min_epi32 (a, b); }
HALMO_LANES_INLINE IV maxOf (IV a, IV b) noexcept { return _mm512_max_epi32 (a, b); }
HALMO_LANES_INLINE MV greaterThan (IV a, int b) noexcept { return { _mm512_cmpgt_epi32_mask (a, _mm512_set1_epi32 (b)) }; }
HALMO_LANES_INLINE IV truncateToInts (FV x) noexcept { return _mm512_cvttps_epi32 (x.v); }
HALMO_LANES_INLINE IV truncateToInts (DV x) noexcept
{
    return _mm512_inserti64x4 (_mm512_castsi256_si512 (_mm512_cvttpd_epi32 (x.lo)), _mm512_cvttpd_epi32 (x.hi), 1);
}
HALMO_LANES_INLINE FV floatsOfInts (IV x) noexcept { return { _mm512_cvtepi32_ps (x) }; }
HALMO_LANES_INLINE DV doublesOfInts (IV x) noexcept
{
    return { _mm512_cvtepi32_pd (_mm512_castsi512_si256 (x)), _mm512_cvtepi32_pd (_mm512_extracti64x4_epi64 (x, 1)) };
}
HALMO_LANES_INLINE IV shiftLeft8 (IV x) noexcept { return _mm512_slli_epi32 (x, 8); }
HALMO_LANES_INLINE IV addInts (IV a, IV b) noexcept { return _mm512_add_epi32 (a, b); }
HALMO_LANES_INLINE void storeInts (std::int32_t* x, IV a) noexcept { _mm512_store_si512 (x, a); }

// The quads at base + at[lane] for lanes i, i + 4, i + 8 and i + 12, one to each 128-bit part. A
// function of its own with the always-inline attribute: the profile-guided build left this step as
// a call when it was a lambda.
HALMO_LANES_INLINE __m512 quadRowAt (const char* base, const std::int32_t* at, int i) noexcept
{
    __m512 r = _mm512_castps128_ps512 (_mm_load_ps (reinterpret_cast<const float*> (base + at[i])));
    r = _mm512_insertf32x4 (r, _mm_load_ps (reinterpret_cast<const float*> (base + at[i + 4])), 1);
    r = _mm512_insertf32x4 (r, _mm_load_ps (reinterpret_cast<const float*> (base + at[i + 8])), 2);
    return _mm512_insertf32x4 (r, _mm_load_ps (reinterpret_cast<const float*> (base + at[i + 12])), 3);
}

// The four values at byte offset `bytes` lane i from `values` (a quad's index times 16) for each
// lane, as four rows of lanes (value 0, 1, 2 and 3). The offsets go through memory and each lane's
// comes back by one plain load: taken out of the register instead (as the compiler does with
// offsets it sees stored) a lane costs three or four instructions more, and the sixteen-lane
// gather instructions cost more still.
HALMO_LANES_INLINE void fetchQuadsAt (const float* values, IV bytes, FV& v0, FV& v1, FV& v2, FV& v3) noexcept
{
    alignas (64) std::int32_t at[laneCount];
    _mm512_store_si512 (at, bytes);
    asm ("" : "+m" (at)); // the loads below read the stored offsets, not the register
    const char* const base = reinterpret_cast<const char*> (values);
    const __m512 r0 = quadRowAt (base, at, 0), r1 = quadRowAt (base, at, 1), r2 = quadRowAt (base, at, 2), r3 = quadRowAt (base, at, 3);
    const __m512 t0 = _mm512_unpacklo_ps (r0, r1), t1 = _mm512_unpacklo_ps (r2, r3);
    const __m512 t2 = _mm512_unpackhi_ps (r0, r1), t3 = _mm512_unpackhi_ps (r2, r3);
    v0.v = _mm512_castpd_ps (_mm512_unpacklo_pd (_mm512_castps_pd (t0), _mm512_castps_pd (t1)));
    v1.v = _mm512_castpd_ps (_mm512_unpackhi_pd (_mm512_castps_pd (t0), _mm512_castps_pd (t1)));
    v2.v = _mm512_castpd_ps (_mm512_unpacklo_pd (_mm512_castps_pd (t2), _mm512_castps_pd (t3)));
    v3.v = _mm512_castpd_ps (_mm512_unpackhi_pd (_mm512_castps_pd (t2), _mm512_castps_pd (t3)));
}

// The four-lane quarters of a group's doubles, one 256-bit register each: lanes 4k to 4k + 3 in quads[k].
HALMO_LANES_INLINE void doubleQuads (DV x, __m256d (&quads)[4]) noexcept
{
    quads[0] = _mm512_castpd512_pd256 (x.lo), quads[1] = _mm512_extractf64x4_pd (x.lo, 1);
    quads[2] = _mm512_castpd512_pd256 (x.hi), quads[3] = _mm512_extractf64x4_pd (x.hi, 1);
}

// Loads in one instruction: lane i reads the value `offsets` lane i bytes on from `base`.
HALMO_LANES_INLINE FV floatsAt (const float* base, IV offsets) noexcept { return { _mm512_i32gather_ps (offsets, base, 1) }; }
HALMO_LANES_INLINE DV doublesAt (const double* base, IV offsets) noexcept
{
    return { _mm512_i32gather_pd (_mm512_castsi512_si256 (offsets), base, 1),
             _mm512_i32gather_pd (_mm512_extracti64x4_epi64 (offsets, 1), base, 1) };
}
HALMO_LANES_INLINE UV wordsAt (const std::uint32_t* base, IV offsets) noexcept { return { _mm512_i32gather_epi32 (offsets, base, 1) }; }
HALMO_LANES_INLINE IV loadInts (const std::int32_t* x) noexcept { return _mm512_loadu_si512 (x); }

// Lane i's word into *at (i), straight from the register: a store through memory would be read
// back narrower than it was written.
template <typename At>
HALMO_LANES_INLINE void storeQuadWords (__m128i quad, int first, At at) noexcept
{
    *at (first) = (std::uint32_t) _mm_cvtsi128_si32 (quad);
    *at (first + 1) = (std::uint32_t) _mm_extract_epi32 (quad, 1);
    *at (first + 2) = (std::uint32_t) _mm_extract_epi32 (quad, 2);
    *at (first + 3) = (std::uint32_t) _mm_extract_epi32 (quad, 3);
}

template <typename At>
HALMO_LANES_INLINE void storeEachWord (UV value, At at) noexcept
{
    storeQuadWords (_mm512_castsi512_si128 (value.v), 0, at);
    storeQuadWords (_mm512_extracti32x4_epi32 (value.v, 1), 4, at);
    storeQuadWords (_mm512_extracti32x4_epi32 (value.v, 2), 8, at);
    storeQuadWords (_mm512_extracti32x4_epi32 (value.v, 3), 12, at);
}
#elif defined(HALMO_TEXTURE_KERNEL_WIDE)
template <typename Get>
HALMO_LANES_INLINE FV floatsOf (Get get) noexcept
{
    return { _mm256_set_ps (get (7), get (6), get (5), get (4), get (3), get (2), get (1), get (0)) };
}
template <typename Get>
HALMO_LANES_INLINE DV doublesOf (Get get) noexcept
{
    return { _mm256_set_pd (get (3), get (2), get (1), get (0)), _mm256_set_pd (get (7), get (6), get (5), get (4)) };
}
template <typename Get>
HALMO_LANES_INLINE UV wordsOf (Get get) noexcept
{
    return { _mm256_set_epi32 ((int) get (7), (int) get (6), (int) get (5), (int) get (4), (int) get (3), (int) get (2), (int) get (1),
                               (int) get (0)) };
}
HALMO_LANES_INLINE MV maskOfBits (int m) noexcept
{
    const __m256i laneBit = _mm256_set_epi32 (128, 64, 32, 16, 8, 4, 2, 1);
    return { _mm256_castsi256_ps (_mm256_cmpeq_epi32 (_mm256_and_si256 (_mm256_set1_epi32 (m), laneBit), laneBit)) };
}
// Whether a and b are equal in every lane.
HALMO_LANES_INLINE bool sameLanes (FV a, FV b) noexcept { return _mm256_movemask_ps (_mm256_cmp_ps (a.v, b.v, _CMP_EQ_OQ)) == 0xFF; }
HALMO_LANES_INLINE bool sameLanes (DV a, DV b) noexcept
{
    return _mm256_movemask_pd (_mm256_and_pd (_mm256_cmp_pd (a.lo, b.lo, _CMP_EQ_OQ), _mm256_cmp_pd (a.hi, b.hi, _CMP_EQ_OQ))) == 0xF;
}
// The lanes (as bits) where x is 0.
HALMO_LANES_INLINE int zeroLanes (FV x) noexcept { return _mm256_movemask_ps (_mm256_cmp_ps (x.v, _mm256_setzero_ps(), _CMP_EQ_OQ)); }
HALMO_LANES_INLINE IV splatInt (int x) noexcept { return _mm256_set1_epi32 (x); }
HALMO_LANES_INLINE IV minOf (IV a, IV b) noexcept { return _mm256_min_epi32 (a, b); }
HALMO_LANES_INLINE IV maxOf (IV a, IV b) noexcept { return _mm256_max_epi32 (a, b); }
HALMO_LANES_INLINE MV greaterThan (IV a, int b) noexcept { return { _mm256_castsi256_ps (_mm256_cmpgt_epi32 (a, _mm256_set1_epi32 (b))) }; }
HALMO_LANES_INLINE IV truncateToInts (FV x) noexcept { return _mm256_cvttps_epi32 (x.v); }
HALMO_LANES_INLINE IV truncateToInts (DV x) noexcept { return _mm256_set_m128i (_mm256_cvttpd_epi32 (x.hi), _mm256_cvttpd_epi32 (x.lo)); }
HALMO_LANES_INLINE FV floatsOfInts (IV x) noexcept { return { _mm256_cvtepi32_ps (x) }; }
HALMO_LANES_INLINE DV doublesOfInts (IV x) noexcept
{
    return { _mm256_cvtepi32_pd (_mm256_castsi256_si128 (x)), _mm256_cvtepi32_pd (_mm256_extracti128_si256 (x, 1)) };
}
HALMO_LANES_INLINE IV shiftLeft8 (IV x) noexcept { return _mm256_slli_epi32 (x, 8); }
HALMO_LANES_INLINE IV addInts (IV a, IV b) noexcept { return _mm256_add_epi32 (a, b); }
HALMO_LANES_INLINE void storeInts (std::int32_t* x, IV a) noexcept { _mm256_store_si256 (reinterpret_cast<__m256i*> (x), a); }

// The four values at quads + 4 at[i] for each lane, as four rows of lanes (value 0, 1, 2 and 3).
HALMO_LANES_INLINE void fetchQuads (const float* values, const std::int32_t* at, FV& v0, FV& v1, FV& v2, FV& v3) noexcept
{
    // Lanes i and i + 4 in row i.
    const __m256 r0 = _mm256_set_m128 (_mm_load_ps (values + 4 * at[4]), _mm_load_ps (values + 4 * at[0]));
    const __m256 r1 = _mm256_set_m128 (_mm_load_ps (values + 4 * at[5]), _mm_load_ps (values + 4 * at[1]));
    const __m256 r2 = _mm256_set_m128 (_mm_load_ps (values + 4 * at[6]), _mm_load_ps (values + 4 * at[2]));
    const __m256 r3 = _mm256_set_m128 (_mm_load_ps (values + 4 * at[7]), _mm_load_ps (values + 4 * at[3]));
    const __m256 t0 = _mm256_unpacklo_ps (r0, r1), t1 = _mm256_unpacklo_ps (r2, r3);
    const __m256 t2 = _mm256_unpackhi_ps (r0, r1), t3 = _mm256_unpackhi_ps (r2, r3);
    v0.v = _mm256_castpd_ps (_mm256_unpacklo_pd (_mm256_castps_pd (t0), _mm256_castps_pd (t1)));
    v1.v = _mm256_castpd_ps (_mm256_unpackhi_pd (_mm256_castps_pd (t0), _mm256_castps_pd (t1)));
    v2.v = _mm256_castpd_ps (_mm256_unpacklo_pd (_mm256_castps_pd (t2), _mm256_castps_pd (t3)));
    v3.v = _mm256_castpd_ps (_mm256_unpackhi_pd (_mm256_castps_pd (t2), _mm256_castps_pd (t3)));
}

// The four-lane halves of a group's doubles.
HALMO_LANES_INLINE void doubleQuads (DV x, __m256d (&quads)[2]) noexcept { quads[0] = x.lo, quads[1] = x.hi; }

// Loads in one instruction: lane i reads the value `offsets` lane i bytes on from `base`.
HALMO_LANES_INLINE FV floatsAt (const float* base, IV offsets) noexcept { return { _mm256_i32gather_ps (base, offsets, 1) }; }
HALMO_LANES_INLINE DV doublesAt (const double* base, IV offsets) noexcept
{
    return { _mm256_i32gather_pd (base, _mm256_castsi256_si128 (offsets), 1), _mm256_i32gather_pd (base, _mm256_extracti128_si256 (offsets, 1), 1) };
}
HALMO_LANES_INLINE UV wordsAt (const std::uint32_t* base, IV offsets) noexcept
{
    return { _mm256_i32gather_epi32 (reinterpret_cast<const int*> (base), offsets, 1) };
}
HALMO_LANES_INLINE IV loadInts (const std::int32_t* x) noexcept { return _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (x)); }

// Lane i's word into *at (i), straight from the register.
template <typename At>
HALMO_LANES_INLINE void storeQuadWords (__m128i quad, int first, At at) noexcept
{
    *at (first) = (std::uint32_t) _mm_cvtsi128_si32 (quad);
    *at (first + 1) = (std::uint32_t) _mm_extract_epi32 (quad, 1);
    *at (first + 2) = (std::uint32_t) _mm_extract_epi32 (quad, 2);
    *at (first + 3) = (std::uint32_t) _mm_extract_epi32 (quad, 3);
}

template <typename At>
HALMO_LANES_INLINE void storeEachWord (UV value, At at) noexcept
{
    storeQuadWords (_mm256_castsi256_si128 (value.v), 0, at);
    storeQuadWords (_mm256_extracti128_si256 (value.v, 1), 4, at);
}
#else
template <typename Get>
HALMO_LANES_INLINE FV floatsOf (Get get) noexcept
{
    return { _mm_set_ps (get (3), get (2), get (1), get (0)) };
}
template <typename Get>
HALMO_LANES_INLINE DV doublesOf (Get get) noexcept
{
    return { _mm_set_pd (get (1), get (0)), _mm_set_pd (get (3), get (2)) };
}
template <typename Get>
HALMO_LANES_INLINE UV wordsOf (Get get) noexcept
{
    return { _mm_set_epi32 ((int) get (3), (int) get (2), (int) get (1), (int) get (0)) };
}
HALMO_LANES_INLINE MV maskOfBits (int m) noexcept { return maskOf ((m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0); }
HALMO_LANES_INLINE bool sameLanes (FV a, FV b) noexcept { return _mm_movemask_ps (_mm_cmpeq_ps (a.v, b.v)) == 0xF; }
HALMO_LANES_INLINE bool sameLanes (DV a, DV b) noexcept
{
    return _mm_movemask_pd (_mm_and_pd (_mm_cmpeq_pd (a.lo, b.lo), _mm_cmpeq_pd (a.hi, b.hi))) == 3;
}
HALMO_LANES_INLINE int zeroLanes (FV x) noexcept { return _mm_movemask_ps (_mm_cmpeq_ps (x.v, _mm_setzero_ps())); }
HALMO_LANES_INLINE IV splatInt (int x) noexcept { return _mm_set1_epi32 (x); }
// The smaller and the larger of two, as SSE2 has no such instruction.
HALMO_LANES_INLINE IV minOf (IV a, IV b) noexcept
{
    const __m128i less = _mm_cmplt_epi32 (a, b);
    return _mm_or_si128 (_mm_and_si128 (less, a), _mm_andnot_si128 (less, b));
}
HALMO_LANES_INLINE IV maxOf (IV a, IV b) noexcept
{
    const __m128i greater = _mm_cmpgt_epi32 (a, b);
    return _mm_or_si128 (_mm_and_si128 (greater, a), _mm_andnot_si128 (greater, b));
}
HALMO_LANES_INLINE MV greaterThan (IV a, int b) noexcept { return { _mm_castsi128_ps (_mm_cmpgt_epi32 (a, _mm_set1_epi32 (b))) }; }
HALMO_LANES_INLINE IV truncateToInts (FV x) noexcept { return _mm_cvttps_epi32 (x.v); }
HALMO_LANES_INLINE IV truncateToInts (DV x) noexcept { return _mm_unpacklo_epi64 (_mm_cvttpd_epi32 (x.lo), _mm_cvttpd_epi32 (x.hi)); }
HALMO_LANES_INLINE FV floatsOfInts (IV x) noexcept { return { _mm_cvtepi32_ps (x) }; }
HALMO_LANES_INLINE DV doublesOfInts (IV x) noexcept { return { _mm_cvtepi32_pd (x), _mm_cvtepi32_pd (_mm_unpackhi_epi64 (x, x)) }; }
HALMO_LANES_INLINE IV shiftLeft8 (IV x) noexcept { return _mm_slli_epi32 (x, 8); }
HALMO_LANES_INLINE IV addInts (IV a, IV b) noexcept { return _mm_add_epi32 (a, b); }
HALMO_LANES_INLINE void storeInts (std::int32_t* x, IV a) noexcept { _mm_store_si128 (reinterpret_cast<__m128i*> (x), a); }
HALMO_LANES_INLINE IV loadInts (const std::int32_t* x) noexcept { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (x)); }

HALMO_LANES_INLINE void fetchQuads (const float* values, const std::int32_t* at, FV& v0, FV& v1, FV& v2, FV& v3) noexcept
{
    // Rows of lanes in, rows of values out.
    __m128 r0 = _mm_load_ps (values + 4 * at[0]), r1 = _mm_load_ps (values + 4 * at[1]);
    __m128 r2 = _mm_load_ps (values + 4 * at[2]), r3 = _mm_load_ps (values + 4 * at[3]);
    _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
    v0.v = r0, v1.v = r1, v2.v = r2, v3.v = r3;
}
#endif

HALMO_LANES_INLINE DV fracOf (DV x) noexcept { return x - floorOf (x); }

// The amp envelopes of laneCount inputs in a row.
HALMO_LANES_INLINE FV ampEnvelopes (const TextureVoiceInput* in) noexcept
{
#ifdef HALMO_TEXTURE_KERNEL_WIDE
    alignas (64) std::int32_t offsets[laneCount];
    for (int i = 0; i < laneCount; ++i)
        offsets[i] = i * static_cast<std::int32_t> (sizeof (TextureVoiceInput));
    return floatsAt (&in->ampEnvelope, loadInts (offsets));
#else
    return floatsOf ([in] (int i) { return in[i].ampEnvelope; });
#endif
}

// The lanes (as bits) whose flag is set, of laneCount flags in a row.
HALMO_LANES_INLINE int trueLanes (const bool* flags) noexcept
{
    alignas (16) unsigned char bytes[16] = {};
    std::memcpy (bytes, flags, laneCount);
    const __m128i flagBytes = _mm_load_si128 (reinterpret_cast<const __m128i*> (bytes));
    return ~_mm_movemask_epi8 (_mm_cmpeq_epi8 (flagBytes, _mm_setzero_si128())) & allLaneBits;
}

// tri of each lane, as lanes::tri takes it, with the floor above.
HALMO_LANES_INLINE FV triOf (DV theta) noexcept
{
    const DV f = fracOf (theta * (1.0 / twoPi));
    return toFloat (splat (1.0) - splat (4.0) * abs (f - 0.5));
}

// The plain form returns early when a level is 5e-4 or less (and goes on for NaN).
HALMO_LANES_INLINE MV audible (FV level) noexcept { return ! (level <= splat (audibleLevel)); }

HALMO_LANES_INLINE FV sinSingle (FV x) noexcept { return sinCosFloat (x).sine; }

// tanh of each lane in single precision, for values that only sound: one odd rational of degrees
// 13 over 6 on the argument limited to +-7.9 (where tanh is 1 to within 3e-7), with no branch
// and no exponential. Within 5e-7 of tanh relative to its value everywhere (a few units in the
// last place of a float); a NaN lane stays NaN.
HALMO_LANES_INLINE FV quickTanh (FV x) noexcept
{
    const FV v = clamp (x, -7.90531110f, 7.90531110f);
    const FV v2 = v * v;
    FV p = HALMO_TEXTURE_CONSTANT (-2.76076847742355e-16f) * v2 + HALMO_TEXTURE_CONSTANT (2.00018790482477e-13f);
    p = p * v2 + HALMO_TEXTURE_CONSTANT (-8.60467152213735e-11f);
    p = p * v2 + HALMO_TEXTURE_CONSTANT (5.12229709037114e-08f);
    p = p * v2 + HALMO_TEXTURE_CONSTANT (1.48572235717979e-05f);
    p = p * v2 + HALMO_TEXTURE_CONSTANT (6.37261928875436e-04f);
    p = p * v2 + HALMO_TEXTURE_CONSTANT (4.89352455891786e-03f);
    FV q = HALMO_TEXTURE_CONSTANT (1.19825839466702e-06f) * v2 + HALMO_TEXTURE_CONSTANT (1.18534705686654e-04f);
    q = q * v2 + HALMO_TEXTURE_CONSTANT (2.26843463243900e-03f);
    q = q * v2 + HALMO_TEXTURE_CONSTANT (4.89352518554385e-03f);
    return (p * v) / q;
}

// sin d and cos d of each lane for small angles, by their series to the ninth and tenth powers:
// within 3e-8 for |d| <= 1, with no folding.
HALMO_LANES_INLINE void smallSinCos (FV d, FV& sine, FV& cosine) noexcept
{
    const FV d2 = d * d;
    sine = d * (1.0f - d2 * (1.0f / 6.0f) * (1.0f - d2 * (1.0f / 20.0f) * (1.0f - d2 * (1.0f / 42.0f) * (1.0f - d2 * (1.0f / 72.0f)))));
    cosine = 1.0f - d2 * 0.5f * (1.0f - d2 * (1.0f / 12.0f) * (1.0f - d2 * (1.0f / 30.0f) * (1.0f - d2 * (1.0f / 56.0f) * (1.0f - d2 * (1.0f / 90.0f)))));
}

// sin (angle + offset + d) of each lane from the angle's sine s and cosine c, the fixed offset's
// sine and cosine, and a small d.
HALMO_LANES_INLINE FV shiftedSine (FV s, FV c, float offsetSine, float offsetCosine, FV d) noexcept
{
    FV dSine, dCosine;
    smallSinCos (d, dSine, dCosine);
    const FV shiftedS = s * offsetCosine + c * offsetSine;
    const FV shiftedC = c * offsetCosine - s * offsetSine;
    return shiftedS * dCosine + shiftedC * dSine;
}

// fastSin of each lane.
HALMO_LANES_INLINE FV fastSin (DV x) noexcept
{
    constexpr float period = 6.2831855f;
    const DV shifted = x + 3.141592653589793;
    const DV cycle = splat (static_cast<double> (period));
    // cycleRemainder for 0 <= a < 2 cycles in one subtraction; other lanes take the scalar form.
    const MV inside = ! (shifted < splat (0.0)) && (shifted < splat (2.0 * static_cast<double> (period)));
    DV remainder = select (shifted >= cycle, shifted - cycle, shifted);
    if (bits (inside) != allLaneBits)
    {
        alignas (64) double r[laneCount];
        store (r, remainder);
        for (int i = 0; i < laneCount; ++i)
            if (! laneSet (inside, i))
                r[i] = cycleRemainder (lane (shifted, i), static_cast<double> (period));
        remainder = load (r);
    }
    FV a = toFloat (remainder);
    a = select (a < 0.0f, a + period, a);
    a = a - 3.1415927f;
    const FV y = 1.2732395f * a - 0.4052847f * a * abs (a);
    return y + 0.225f * (y * abs (y) - y);
}

// harmonicBlend of a phase with its first four harmonics' sines at hand (as floats, as sinf64 gives them).
HALMO_LANES_INLINE FV harmonicBlend (FV s1, FV s2, FV s3, FV s4) noexcept
{
    return 0.24f * 0.5f * s2 + 0.58f * s1 + 0.16f / 3.0f * s3 + 0.1f * 0.25f * s4;
}

// The first four harmonics' sines of a phase from its sine s and cosine c, in single precision.
HALMO_LANES_INLINE FV harmonicBlendOf (FV s, FV c) noexcept
{
    const FV s2 = 2.0f * s * c;
    const FV c2 = c * c - s * s;
    return harmonicBlend (s, s2, s2 * c + c2 * s, 2.0f * s2 * c2);
}

// pulseCore: sin theta - 0.42 sin (shift pi + theta), saturated, from the sine s and cosine c of theta.
HALMO_LANES_INLINE FV pulseCore (FV s, FV c, FV pulseCos, FV pulseSin) noexcept
{
    const FV shifted = s * pulseCos + c * pulseSin;
    return quickTanh (1.7f * (s - 0.42f * shifted));
}

// The aura's waveShape of one type for every lane, its sines in single precision (the shapes only
// sound). `pulseCos` and `pulseSin` are the cosine and sine of the pulse shift times pi, for the
// types that have one (0 and 3).
HALMO_LANES_INLINE FV waveShape (int type, DV theta, FV a, FV b, FV c, FV pulseCos, FV pulseSin) noexcept
{
    if (type == 2)
        return triOf (theta) * (0.22f * b + 0.82f);

    if (type >= 4)
    {
        // Harmonics of half the phase: its first and fourth are the phase's own sine and double.
        const SinCosSingle half = sinCosFloat (toFloat (theta * 0.5));
        const FV s = 2.0f * half.sine * half.cosine;
        return quickTanh (0.16f * triOf (2.0 * theta) + 0.42f * harmonicBlendOf (half.sine, half.cosine) + 0.52f * s);
    }

    const SinCosSingle phase = sinCosFloat (toFloat (theta));
    const FV s = phase.sine;
    if (type == 3)
        return pulseCore (s, phase.cosine, pulseCos, pulseSin) * (0.3f * c + 0.58f);

    const FV blend = harmonicBlendOf (phase.sine, phase.cosine);
    if (type == 1)
        return blend * (0.36f * a + 0.74f);

    const FV l = clamp01 (0.74f * a);
    const FV h = pulseCore (s, phase.cosine, pulseCos, pulseSin);
    return quickTanh (0.86f * ((0.62f - 0.2f * l) * s + (0.28f + 0.2f * clamp01 (0.72f * b)) * triOf (theta) + (0.18f + 0.36f * l) * blend
                               + 0.18f * clamp01 (0.58f * c) * h));
}

// The pulse shift of waveShape's types 0 and 3 for its b argument (0 for the others).
HALMO_LANES_INLINE FV pulseShift (int type, FV b) noexcept
{
    if (type == 3)
        return 0.15f * b + 0.31f;
    if (type < 4 && type != 1 && type != 2)
        return 0.16f * b + 0.28f;
    return splat (0.0f);
}

// The four rows of table values one read site fetched last, and the quads (table x 256 + index, one
// per lane) they came from. The tables never change, so a read whose every lane falls on the quad it
// fell on before takes the rows as they stand, the very values a fetch would give. The grain reads
// move a few indices per hundred samples, so most of their samples fetch nothing.
struct FetchedQuads
{
    IV quadIndex;
    FV lowHere, lowNext, highHere, highNext;

    // No lane holds a quad: the next read fetches.
    void clear() noexcept { quadIndex = splatInt (-1); }
};

// Whether a and b hold the same integer in every lane.
HALMO_LANES_INLINE bool sameInts (IV a, IV b) noexcept
{
#if defined(HALMO_TEXTURE_KERNEL_WIDE) && HALMO_TEXTURE_KERNEL_WIDE == 16
    return _mm512_cmpneq_epi32_mask (a, b) == 0;
#elif defined(HALMO_TEXTURE_KERNEL_WIDE)
    return _mm256_movemask_epi8 (_mm256_cmpeq_epi32 (a, b)) == -1;
#else
    return _mm_movemask_epi8 (_mm_cmpeq_epi32 (a, b)) == 0xFFFF;
#endif
}

// Whether a and b hold the same bits in every lane.
HALMO_LANES_INLINE bool sameBits (DV a, DV b) noexcept
{
#if defined(HALMO_TEXTURE_KERNEL_WIDE) && HALMO_TEXTURE_KERNEL_WIDE == 16
    return (_mm512_cmpneq_epi64_mask (_mm512_castpd_si512 (a.lo), _mm512_castpd_si512 (b.lo))
            | _mm512_cmpneq_epi64_mask (_mm512_castpd_si512 (a.hi), _mm512_castpd_si512 (b.hi)))
           == 0;
#elif defined(HALMO_TEXTURE_KERNEL_WIDE)
    const __m256i same = _mm256_and_si256 (_mm256_cmpeq_epi64 (_mm256_castpd_si256 (a.lo), _mm256_castpd_si256 (b.lo)),
                                           _mm256_cmpeq_epi64 (_mm256_castpd_si256 (a.hi), _mm256_castpd_si256 (b.hi)));
    return _mm256_movemask_epi8 (same) == -1;
#else
    const __m128i same = _mm_and_si128 (_mm_cmpeq_epi32 (_mm_castpd_si128 (a.lo), _mm_castpd_si128 (b.lo)),
                                        _mm_cmpeq_epi32 (_mm_castpd_si128 (a.hi), _mm_castpd_si128 (b.hi)));
    return _mm_movemask_epi8 (same) == 0xFFFF;
#endif
}

HALMO_LANES_INLINE bool sameBits (FV a, FV b) noexcept
{
#if defined(HALMO_TEXTURE_KERNEL_WIDE) && HALMO_TEXTURE_KERNEL_WIDE == 16
    return sameInts (_mm512_castps_si512 (a.v), _mm512_castps_si512 (b.v));
#elif defined(HALMO_TEXTURE_KERNEL_WIDE)
    return sameInts (_mm256_castps_si256 (a.v), _mm256_castps_si256 (b.v));
#else
    return sameInts (_mm_castps_si128 (a.v), _mm_castps_si128 (b.v));
#endif
}

// The four values of each lane's quad, fetched anew unless `kept` (if any) already holds them.
HALMO_LANES_INLINE void quadRows (const WavetableQuads& quads, IV quadIndex, FetchedQuads* kept, FV& lowHere, FV& lowNext, FV& highHere,
                                  FV& highNext) noexcept
{
    if (kept != nullptr && sameInts (kept->quadIndex, quadIndex))
    {
        lowHere = kept->lowHere, lowNext = kept->lowNext, highHere = kept->highHere, highNext = kept->highNext;
        return;
    }
#if defined(HALMO_TEXTURE_KERNEL_WIDE) && HALMO_TEXTURE_KERNEL_WIDE == 16
    static_assert (sizeof (WavetableQuad) == 16, "a quad is 16 bytes");
    fetchQuadsAt (quads.front().front().value, _mm512_slli_epi32 (quadIndex, 4), lowHere, lowNext, highHere, highNext);
#else
    alignas (64) std::int32_t at[laneCount];
    storeInts (at, quadIndex);
    fetchQuads (quads.front().front().value, at, lowHere, lowNext, highHere, highNext);
#endif
    if (kept != nullptr)
    {
        kept->quadIndex = quadIndex;
        kept->lowHere = lowHere, kept->lowNext = lowNext, kept->highHere = highHere, kept->highNext = highNext;
    }
}

// wavetableRead of each lane, on a phase in cycles rather than radians: indices and blends in
// lanes, each lane's four table values (both tables, here and next) in one load. The texture reads
// only sound, so a phase already in cycles is read as it is, not turned to radians and back.
// `kept` (if any) holds the read site's last rows.
HALMO_LANES_INLINE FV wavetableReadCycles (const WavetableQuads& quads, DV cycles, FV position, FetchedQuads* kept = nullptr) noexcept
{
    const FV e = clamp01 (position) * 3.0f;
    // e is 0..3 here, so truncation is its floor (NaN truncates to the integer minimum, limited to 0).
    const IV zero = splatInt (0);
    const IV table = maxOf (minOf (truncateToInts (e), splatInt (wavetableCount - 1)), zero);

    const DV x = cycles * static_cast<double> (wavetableSize);
    const IV index = maxOf (minOf (truncateToInts (x), splatInt (wavetableSize - 1)), zero);

    static_assert (wavetableSize == 256, "table offsets are shifted by 8");
    FV lowHere, lowNext, highHere, highNext;
    quadRows (quads, addInts (shiftLeft8 (table), index), kept, lowHere, lowNext, highHere, highNext);

    const FV step = toFloat (x - doublesOfInts (index));
    const FV low = lowHere + (lowNext - lowHere) * step;
    const FV high = highHere + (highNext - highHere) * step;
    return low + (high - low) * (e - floatsOfInts (table));
}

// The same on a phase in radians, anywhere on the line.
HALMO_LANES_INLINE FV wavetableRead (const WavetableQuads& quads, DV theta, FV position) noexcept
{
    return wavetableReadCycles (quads, fracOf (theta * (1.0 / twoPi)), position);
}

// The sine and cosine of an angle that moves by an even step from sample to sample, turned by the
// angle-sum identity rather than folded anew each sample: in double where the sine sets phase steps
// or its error is multiplied into high harmonics, in float where it only sounds (turned at most
// reseedInterval times, its error stays within a few units in the last place of a float).
// While steady a rotor's step angle stands still for the call (and from call to call while the
// notes and settings hold), so a reseeding takes the step's sine and cosine anew only when the step
// angle differs, bit for bit, from the one they were worked out for (`stepAngle`, once `stepKept`).
struct Rotor
{
    DV sine, cosine, stepSine, stepCosine;
    DV stepAngle;
    bool stepKept = false;
};

struct SingleRotor
{
    FV sine, cosine, stepSine, stepCosine;
    DV stepAngle;
    bool stepKept = false;
};

// The voices of one group of lanes: their state, the values that stand still for the call, and
// the inputs of the sample at hand.
struct LaneGroup
{
    std::array<SynthVoice*, laneCount> voices {};
    int count = 0; // lanes holding a voice; the rest repeat the first voice and are never written back
    // Where each lane's voice lies from the first lane's, in bytes, when every distance fits an int:
    // the wider forms then load a field of all the lanes' voices in one gather.
    IV voiceOffsets;
    bool voicesNear = false;

    // Texture state.
    DV subPhase, shimmerPhase, texturePhase, auraPhaseA, auraPhaseB, sinePhase, glowPhase, tablePhase, harmonicPhase, noiseTexturePhase,
        grainClock;
    FV airWalk, grainOffset, nextGrainOffset, grainMorph, nextGrainMorph, textureSmoothed;
    std::array<FV, 6> noiseState; // q1..q6
    UV randomState;

    // The voices' own constants, the aura's angle pi tv and the sine and cosine of 0.6 tv for the
    // harmonic texture.
    FV seed, variation, rateVariation;
    DV variationAngle;
    FV variationSine, variationCosine;

    // The voice scenes V and gain offsets: the call's for the whole call without voice routes.
    FV aether, drift, tone, air, motion, body, space, warmth;
    FV auraOffset, glowOffset, airOffset, normaliserOffset;
    // With voice routes, the inputs that may move from sample to sample (the rest hold for the
    // call), and whether the lanes hold the call's inputs yet.
    TextureInputs movingInputs = 0;
    bool inputsRead = false;
    FV auraGain, glowGain, airGain, normaliserGain;
    // Levels and steps that only V, the voice and the call set.
    FV shimmerFactor, auraLevel, glowLevel, airLevel, tableLevel, harmonicLevel, grainLevel, noiseLevel, breathLevel;
    MV auraOn, glowOn, airOn, tableOn, harmonicOn, grainOn, noiseOn, breathOn;
    DV textureStep, auraStep, grainStep;
    // The pulse shifts of the aura's two shapes: cos and sin of (shift x pi) where a shape has one.
    FV pulseCosA, pulseSinA, pulseCosB, pulseSinB;
    // Factors of the layers that only V sets (setFactors), so that a sample does not work them out anew.
    FV auraJ, auraL;
    FV glowSwayDepth, glowFirstWeight, glowSeventhWeight;
    FV airFirstPole, airSecondPole, airColourGain;
    FV tablePitchFactor, tableSpread, tableDeltaFactor, tableColour;
    FV harmonicPitchFactor, harmonicExponent, harmonicSwayDepth, harmonicSpread, harmonicColour;
    FV grainSpan, grainSpread, grainColour;
    DV grainStagger;
    FV noiseFirstPole, noiseSecondPole, noiseColour;
    FV breathFirstPole, breathDrive, breathSecondPole, breathColour, breathSwayRate;
    // Partial weights of lanes whose exponent differs from the call's table, kept while it holds
    // (filled anew only when a lane's exponent moves, never cleared per sample).
    std::array<TextureCallValues::PartialWeights, laneCount> laneWeights;
    // The harmonic texture's partial counts, weights and totals, and the frequencies, exponents,
    // sounding lanes and call table exponent they were worked out for.
    struct HarmonicPartials
    {
        DV frequency;
        FV exponent, total;
        IV counts;
        const TextureCallValues::PartialWeights* weights[laneCount];
        int onBits;
        float sharedExponent;
        int mostPartials;
        bool allShared;
        bool valid;
    } harmonicPartials {};

    // While the modulation-off switch holds the motion signal and the slow drift at 0 and no voice
    // of the call glides, most texture sines follow phases that step evenly: they turn as rotors,
    // seeded anew from the phase every reseedInterval samples and wherever their phase wraps.
    bool steady = false;
    int samplesToReseed = 0;
    // The modulation-off switch: every voice of the call reads a slow drift of 0 in every sample.
    bool driftStill = false;
    // Whether other stages touch the table, sub and texture phases within the call (TexturePhaseSharing).
    bool tableShared = true, subShared = true, textureShared = true;
    // The group's entries of the call's texture phase row, which follows the lanes every sample.
    double* texturePhaseRow = nullptr;
    // The group's entries of the call's rows that hold the voices' random states and sine phases
    // (SharedVoiceRows), which the lanes load and store whole; null where those are the voices' own.
    std::uint32_t* randomStateRow = nullptr;
    double* sinePhaseRow = nullptr;
    // The group's entries of the call's follower rows, for a group whose every lane holds a voice
    // (past the call's voices the rows need not hold numbers); null where the lanes gather the
    // voices' fields.
    const float* brightnessRow = nullptr;
    const float* filterRow = nullptr;
    // While no voice of the group glides (each pitch is its target at the call's start, and only a
    // glide moves a pitch within a call), the pitches and their phase step hold for the whole call.
    bool pitchesHeld = false;
    DV heldPitch, heldPitchStep;
    // While steady the pitches hold, so the phase steps that only the pitches, the voice scenes
    // (held too) and the motion signal set are worked out once for a motion signal and kept while
    // it holds, each by the very steps a sample takes.
    struct SteadySteps
    {
        DV sub, shimmer, table, tableDelta, harmonicFrequency, harmonic, noise;
        float motionSignal;
        bool valid;
    } steadySteps {};
    Rotor auraWobble;                                              // of the slow phase auraPhaseB
    SingleRotor glowSway, tableSway, harmonicSwayA, harmonicSwayB; // of the slow phase too
    SingleRotor airFlutter, breathSway;                            // of the texture phase
    Rotor harmonicPartial;
    SingleRotor noiseSway, grainWindow, shimmerSine, shimmerBlend;
    // The grain's six table read sites (u, w, G, I, K, M).
    std::array<FetchedQuads, 6> grainQuads;
};

template <typename Field>
HALMO_LANES_INLINE FV gather (const LaneGroup& g, Field SynthVoice::*field) noexcept
{
    return floatsOf ([&v = g.voices, field] (int i) { return v[(size_t) i]->*field; });
}

template <typename Field>
HALMO_LANES_INLINE DV gatherDouble (const LaneGroup& g, Field SynthVoice::*field) noexcept
{
    return doublesOf ([&v = g.voices, field] (int i) { return v[(size_t) i]->*field; });
}

HALMO_LANES_INLINE UV gatherRandomStates (const LaneGroup& g) noexcept
{
    return wordsOf ([&v = g.voices] (int i) { return v[(size_t) i]->randomState; });
}

// The same, what a sample reads afresh: in one gather each where the voices lie near each other.
HALMO_LANES_INLINE FV gatherEach (const LaneGroup& g, float SynthVoice::*field) noexcept
{
#ifdef HALMO_TEXTURE_KERNEL_WIDE
    if (g.voicesNear)
        return floatsAt (&(g.voices[0]->*field), g.voiceOffsets);
#endif
    return gather (g, field);
}

HALMO_LANES_INLINE DV gatherEach (const LaneGroup& g, double SynthVoice::*field) noexcept
{
#ifdef HALMO_TEXTURE_KERNEL_WIDE
    if (g.voicesNear)
        return doublesAt (&(g.voices[0]->*field), g.voiceOffsets);
#endif
    return gatherDouble (g, field);
}

HALMO_LANES_INLINE UV gatherEachRandomState (const LaneGroup& g) noexcept
{
#ifdef HALMO_TEXTURE_KERNEL_WIDE
    if (g.voicesNear)
        return wordsAt (&g.voices[0]->randomState, g.voiceOffsets);
#endif
    return gatherRandomStates (g);
}

// Sets the group's voice offsets (and whether they hold) for its voices.
inline void measureVoiceOffsets (LaneGroup& g) noexcept
{
    alignas (64) std::int32_t offsets[laneCount];
    g.voicesNear = engine::measureVoiceOffsets (g.voices.data(), laneCount, offsets);
    g.voiceOffsets = loadInts (offsets);
}

// Writes `value` into the field of the voices whose lanes are in `m`.
template <typename Field>
HALMO_LANES_INLINE void scatter (const LaneGroup& g, int m, Field SynthVoice::*field, FV value) noexcept
{
    alignas (64) float x[laneCount];
    store (x, value);
    for (int i = 0; i < g.count; ++i)
        if (((m >> i) & 1) != 0)
            g.voices[(size_t) i]->*field = x[i];
}

template <typename Field>
HALMO_LANES_INLINE void scatter (const LaneGroup& g, int m, Field SynthVoice::*field, DV value) noexcept
{
    // Every lane sounding (so the group holds a voice in each): straight from the registers.
    if (m == allLaneBits)
    {
        const auto& v = g.voices;
#ifdef HALMO_TEXTURE_KERNEL_WIDE
        __m256d quads[laneCount / 4];
        doubleQuads (value, quads);
        for (int k = 0; k < laneCount / 4; ++k)
        {
            const __m128d low = _mm256_castpd256_pd128 (quads[k]), high = _mm256_extractf128_pd (quads[k], 1);
            _mm_storel_pd (&(v[(size_t) (4 * k)]->*field), low);
            _mm_storeh_pd (&(v[(size_t) (4 * k + 1)]->*field), low);
            _mm_storel_pd (&(v[(size_t) (4 * k + 2)]->*field), high);
            _mm_storeh_pd (&(v[(size_t) (4 * k + 3)]->*field), high);
        }
#else
        _mm_storel_pd (&(v[0]->*field), value.lo);
        _mm_storeh_pd (&(v[1]->*field), value.lo);
        _mm_storel_pd (&(v[2]->*field), value.hi);
        _mm_storeh_pd (&(v[3]->*field), value.hi);
#endif
        return;
    }
    alignas (64) double x[laneCount];
    store (x, value);
    for (int i = 0; i < g.count; ++i)
        if (((m >> i) & 1) != 0)
            g.voices[(size_t) i]->*field = x[i];
}

// An input of each lane: a field of its voice scene or of its gain offsets.
HALMO_LANES_INLINE FV inputValues (const TextureVoiceInput* in, float MacroScene::*field) noexcept
{
    return floatsOf ([in, field] (int i) { return in[i].voiceScene->*field; });
}

HALMO_LANES_INLINE FV inputValues (const TextureVoiceInput* in, float TextureGainOffsets::*field) noexcept
{
    return floatsOf ([in, field] (int i) { return in[i].offsets.*field; });
}

// Sets anew the factors of a group's layers that follow from the inputs in `moved` (each factor
// names the inputs it reads; the rest keep what they hold), from the voice scenes and offsets the
// group's lanes hold.
void setFactors (LaneGroup& g, TextureInputs moved, const TextureCallValues& call, const MacroScene& S) noexcept
{
    namespace in = textureInput;
    const auto reads = [moved] (TextureInputs inputs) { return (moved & inputs) != 0; };
    const FV a = g.aether, b = g.drift, c = g.tone, d = g.air, f = g.motion;
    const float e = S.shapedGlow;

    if (reads (in::auraOffset))
        g.auraGain = clamp (1.0f + 1.2f * g.auraOffset, 0.0f, 2.4f);
    if (reads (in::glowOffset))
        g.glowGain = clamp (1.0f + 1.1f * g.glowOffset, 0.0f, 2.2f);
    if (reads (in::airOffset))
        g.airGain = clamp (1.0f + 1.1f * g.airOffset, 0.0f, 2.2f);
    if (reads (in::body | in::normaliserOffset))
        g.normaliserGain = clamp (0.25f * (g.body - S.shapedBody) + 1.0f + 0.85f * g.normaliserOffset, 0.0f, 2.0f);
    if (reads (in::aether | in::air))
        g.shimmerFactor = 0.5f * clamp01 (0.45f * a + 0.55f * d) + 1.5f;

    if (reads (in::aether | in::air))
    {
        g.auraLevel = clamp01 (0.26f * a + call.auraAmount + 0.08f * d + 0.24f * e + 0.08f * g.variation);
        g.auraOn = audible (g.auraLevel);
    }
    if (reads (in::drift | in::motion))
    {
        const FV auraRate = clamp ((1.3f * call.internalMotion2 + 0.65f + 0.4f * b + 0.18f * f) * call.auraRate * (0.2f * g.rateVariation + 1.0f),
                                   0.004f, 0.45f);
        g.auraStep = auraRate * call.radiansPerHz;
    }
    // The aura's shapes take L as their b argument.
    if (reads (in::tone | in::aether))
    {
        const AuraCharacter& character = auraCharacters[call.auraCharacter];
        const FV L = clamp01 (0.62f * (1.0f - c) + 0.1f * a);
        g.auraL = L;
        const SinCos pulseA = sinCos (toDouble (pulseShift (character.typeA, L)) * pi);
        const SinCos pulseB = sinCos (toDouble (pulseShift (character.typeB, L)) * pi);
        g.pulseCosA = toFloat (pulseA.cosine), g.pulseSinA = toFloat (pulseA.sine);
        g.pulseCosB = toFloat (pulseB.cosine), g.pulseSinB = toFloat (pulseB.sine);
    }
    if (reads (in::tone | in::air | in::aether))
        g.auraJ = clamp01 (0.3f * c + 0.44f * d + 0.22f * a + 0.3f * e);

    if (reads (in::aether | in::air))
    {
        g.glowLevel = clamp01 (0.2f * a + call.harmonicGlowAmount + 0.1f * d + 0.34f * e);
        g.glowOn = audible (g.glowLevel);
        // The air layer reads the call's glow and squared air as its d and f, the voice's tone as b.
        g.airLevel = clamp01 (0.6f * call.airTextureAmount + 0.55f * S.airSquared + 0.2f * d + 0.05f * a + 0.08f * e);
        g.airOn = audible (g.airLevel);
    }
    if (reads (in::motion | in::aether))
    {
        g.tableLevel = clamp01 (0.18f * f + 0.34f * a + 0.24f * call.auraMorph + 0.12f * call.internalMotion2 + 0.12f * call.harmonicGlowAmount);
        g.tableOn = audible (g.tableLevel);
    }
    if (reads (in::aether | in::tone | in::body))
    {
        g.harmonicLevel = clamp01 (0.28f * a + 0.2f * c + 0.12f * g.body + 0.26f * call.harmonicGlowAmount + 0.1f * call.internalMotion1);
        g.harmonicOn = audible (g.harmonicLevel);
    }

    const FV grainMotion = select (f <= splat (0.45f), f, 0.45f + 0.2f * (f - 0.45f));
    if (reads (in::air | in::motion | in::aether | in::space))
    {
        g.grainLevel = clamp01 (0.22f * d + 0.22f * grainMotion + 0.2f * a + 0.12f * g.space + 0.18f * call.auraMorph);
        g.grainOn = audible (g.grainLevel);
    }
    if (reads (in::motion | in::drift))
    {
        const FV grainRate = clamp (6.0f * grainMotion + 2.2f + 1.8f * b + 1.8f * call.internalMotion2, 1.6f, 18.0f);
        g.grainStep = toDouble (grainRate) / splat (call.rate);
    }
    if (reads (in::air | in::motion | in::body))
    {
        g.noiseLevel = clamp01 (0.28f * d + 0.18f * f + 0.12f * g.body + 0.26f * call.airTextureAmount + 0.1f * call.internalMotion3);
        g.noiseOn = audible (g.noiseLevel);
    }
    if (reads (in::air | in::space | in::motion))
    {
        g.breathLevel = clamp01 (0.34f * d + 0.18f * g.space + 0.12f * f + 0.14f * call.airTextureColor + 0.1f * call.env2Amount);
        g.breathOn = audible (g.breathLevel);
    }

    // The layers' factors that V alone sets, each as its layer writes it (for the layers the call runs).
    if (call.glow)
    {
        if (reads (in::motion | in::drift))
            g.glowSwayDepth = 0.04f * g.motion + 0.04f + 0.04f * g.drift;
        if (reads (in::tone))
            g.glowFirstWeight = 0.03f * (1.0f - g.tone) + 0.03f;
        if (reads (in::air | in::drift))
            g.glowSeventhWeight = 0.04f * g.air + 0.01f + 0.02f * g.drift;
    }
    if (call.air && reads (in::air | in::tone | in::motion))
    {
        const FV airColour = clamp01 (0.52f * call.airTextureColor + 0.3f * g.air + 0.08f * g.tone + 0.22f * S.shapedGlow);
        g.airFirstPole = 0.012f * airColour + 0.0018f + 0.0025f * g.motion;
        g.airSecondPole = 0.01f * airColour + 0.004f;
        g.airColourGain = 0.05f * airColour + 0.06f;
    }
    if (call.table)
    {
        if (reads (in::tone | in::air))
            g.tablePitchFactor = 0.4f * g.tone + 0.5f + 0.25f * g.air;
        if (reads (in::air | in::tone | in::aether))
            g.tableSpread = minOf (1.0f, 1.65f * (0.3f * g.air + 0.42f * g.tone + 0.28f * g.aether + 0.16f * call.internalMotion2 - 0.34f));
        if (reads (in::motion))
            g.tableDeltaFactor = 0.22f * g.motion + 0.35f;
        if (reads (in::tone | in::air | in::warmth))
            g.tableColour = clamp (0.32f * g.tone + 0.72f + 0.24f * g.air - 0.08f * g.warmth, 0.45f, 1.35f);
    }
    if (call.harmonic)
    {
        if (reads (in::tone | in::aether))
            g.harmonicPitchFactor = 0.35f * g.tone + 0.75f + 0.22f * g.aether;
        if (reads (in::air | in::tone))
            g.harmonicExponent = 1.0f + 1.4f * clamp01 (0.66f * call.harmonicTilt + 0.24f * g.air + 0.1f * g.tone);
        if (reads (in::motion))
            g.harmonicSwayDepth = 0.18f * g.motion + 0.1f + 0.08f * call.internalMotion2;
        if (reads (in::air | in::tone | in::aether))
            g.harmonicSpread = minOf (1.0f, 1.55f * (0.34f * g.air + 0.34f * g.tone + 0.22f * g.aether + 0.12f * call.internalMotion1 - 0.3f));
        if (reads (in::air | in::tone | in::warmth))
            g.harmonicColour = clamp (0.25f * g.air + 0.75f + 0.2f * g.tone - 0.08f * g.warmth, 0.55f, 1.35f);
    }
    if (call.grain)
    {
        if (reads (in::space | in::air | in::motion))
            g.grainSpan = clamp (0.14f * g.space + 0.07f + 0.08f * g.air + 0.04f * grainMotion, 0.04f, 0.28f);
        if (reads (in::air | in::tone | in::motion))
            g.grainSpread = minOf (1.0f, 1.7f * (0.3f * g.air + 0.26f * g.tone + 0.24f * grainMotion + 0.2f * call.internalMotion2 - 0.33f));
        if (reads (in::space | in::motion))
            g.grainStagger = toDouble (0.026f * g.space + 0.014f + 0.014f * grainMotion);
        if (reads (in::air | in::tone | in::warmth))
            g.grainColour = clamp (0.2f * g.air + 0.74f + 0.18f * g.tone - 0.06f * g.warmth, 0.6f, 1.38f);
    }
    if (call.noise)
    {
        if (reads (in::air | in::motion))
            g.noiseFirstPole = 0.01f * g.air + 0.0018f + 0.004f * g.motion;
        if (reads (in::tone | in::air))
            g.noiseSecondPole = 0.018f * g.tone + 0.01f + 0.008f * g.air;
        if (reads (in::tone | in::air | in::warmth))
            g.noiseColour = clamp (0.22f * g.tone + 0.74f + 0.24f * g.air - 0.1f * g.warmth, 0.5f, 1.38f);
    }
    if (call.breath)
    {
        if (reads (in::air | in::motion))
            g.breathFirstPole = 0.015f * g.air + 0.008f + 0.006f * g.motion;
        if (reads (in::air | in::space))
            g.breathDrive = 0.35f * g.air + 0.55f + 0.18f * g.space;
        if (reads (in::space | in::motion))
            g.breathSecondPole = 0.0045f * g.space + 0.0016f + 0.002f * g.motion;
        if (reads (in::air | in::space | in::tone))
            g.breathColour = clamp (0.26f * g.air + 0.76f + 0.16f * g.space + 0.1f * g.tone, 0.6f, 1.36f);
    }
    if (reads (in::motion))
        g.breathSwayRate = 0.18f * g.motion + 0.33f;
}

// Reads the inputs of the group's lanes that may have moved since the group last read them (every
// input on its first reading in the call, the call's moving ones after that) and sets anew the
// factors of those whose bits differ. An input outside the moving ones is the same for every voice
// of the call, from its first sample to its last, so that what a lane read first holds for any voice.
void takeInputs (LaneGroup& g, const TextureVoiceInput* in, const TextureCallValues& call, const MacroScene& S) noexcept
{
    const TextureInputs all = textureInput::all;
    const TextureInputs read = g.inputsRead ? g.movingInputs : all;
    TextureInputs moved = g.inputsRead ? 0 : all;
    const auto take = [&] (FV& kept, auto field, TextureInputs input)
    {
        if ((read & input) == 0)
            return;
        const FV value = inputValues (in, field);
        if (! sameBits (kept, value))
            moved |= input;
        kept = value;
    };
    namespace ti = textureInput;
    take (g.aether, &MacroScene::shapedAether, ti::aether);
    take (g.drift, &MacroScene::shapedDrift, ti::drift);
    take (g.tone, &MacroScene::shapedTone, ti::tone);
    take (g.air, &MacroScene::shapedAir, ti::air);
    take (g.motion, &MacroScene::shapedMotion, ti::motion);
    take (g.body, &MacroScene::shapedBody, ti::body);
    take (g.space, &MacroScene::shapedSpace, ti::space);
    take (g.warmth, &MacroScene::shapedWarmth, ti::warmth);
    take (g.auraOffset, &TextureGainOffsets::aura, ti::auraOffset);
    take (g.glowOffset, &TextureGainOffsets::glow, ti::glowOffset);
    take (g.airOffset, &TextureGainOffsets::air, ti::airOffset);
    take (g.normaliserOffset, &TextureGainOffsets::normaliser, ti::normaliserOffset);
    g.inputsRead = true;
    if (moved != 0)
        setFactors (g, moved, call, S);
}

// Rotors are filled member by member: a whole-struct copy goes through the stack in wide moves
// that wait on the narrower stores before them.
HALMO_LANES_INLINE void seedRotor (Rotor& rotor, DV angle, DV stepAngle) noexcept
{
    const SinCos now = sinCos (angle);
    rotor.sine = now.sine, rotor.cosine = now.cosine;
    if (rotor.stepKept && sameBits (rotor.stepAngle, stepAngle))
        return;
    const SinCos step = sinCos (stepAngle);
    rotor.stepSine = step.sine, rotor.stepCosine = step.cosine;
    rotor.stepAngle = stepAngle;
    rotor.stepKept = true;
}

HALMO_LANES_INLINE void seedRotor (SingleRotor& rotor, DV angle, DV stepAngle) noexcept
{
    const SinCosSingle now = sinCosSingle (angle);
    rotor.sine = now.sine, rotor.cosine = now.cosine;
    if (rotor.stepKept && sameBits (rotor.stepAngle, stepAngle))
        return;
    const SinCosSingle step = sinCosSingle (stepAngle);
    rotor.stepSine = step.sine, rotor.stepCosine = step.cosine;
    rotor.stepAngle = stepAngle;
    rotor.stepKept = true;
}

// Moves the lanes in `m` of a rotor to its angle (where that angle wrapped).
HALMO_LANES_INLINE void restartRotor (Rotor& rotor, MV m, DV angle) noexcept
{
    const SinCos now = sinCos (angle);
    rotor.sine = select (m, now.sine, rotor.sine);
    rotor.cosine = select (m, now.cosine, rotor.cosine);
}

HALMO_LANES_INLINE void restartRotor (SingleRotor& rotor, MV m, DV angle) noexcept
{
    const SinCosSingle now = sinCosSingle (angle);
    rotor.sine = select (m, now.sine, rotor.sine);
    rotor.cosine = select (m, now.cosine, rotor.cosine);
}

HALMO_LANES_INLINE void turnRotor (Rotor& rotor, MV m) noexcept
{
    const DV sine = rotor.sine * rotor.stepCosine + rotor.cosine * rotor.stepSine;
    const DV cosine = rotor.cosine * rotor.stepCosine - rotor.sine * rotor.stepSine;
    if (bits (m) == allLaneBits)
    {
        rotor.sine = sine, rotor.cosine = cosine;
        return;
    }
    rotor.sine = select (m, sine, rotor.sine);
    rotor.cosine = select (m, cosine, rotor.cosine);
}

HALMO_LANES_INLINE void turnRotor (SingleRotor& rotor, MV m) noexcept
{
    const FV sine = rotor.sine * rotor.stepCosine + rotor.cosine * rotor.stepSine;
    const FV cosine = rotor.cosine * rotor.stepCosine - rotor.sine * rotor.stepSine;
    rotor.sine = select (m, sine, rotor.sine);
    rotor.cosine = select (m, cosine, rotor.cosine);
}

HALMO_LANES_INLINE FV sineOf (const Rotor& rotor) noexcept { return toFloat (rotor.sine); }
HALMO_LANES_INLINE FV sineOf (const SingleRotor& rotor) noexcept { return rotor.sine; }

// Whether any item of the call draws from the voices' random states.
HALMO_LANES_INLINE bool drawsRandom (const TextureCallValues& call) noexcept
{
    return call.airWalk || call.air || call.grain || call.noise || call.breath;
}

// One sample of one group: the layers in renderTextures' order.
class GroupSample
{
public:
    GroupSample (LaneGroup& group, MV soundingLanes, const TextureCallValues& callValues, const MacroScene& callScene, float ms,
                 const lanes::SinCos& driftTerms, const WavetableQuads& tableQuads) noexcept
        : g (group), live (soundingLanes), call (callValues), S (callScene), x (ms), msTerms (driftTerms), quads (tableQuads)
    {
        if (g.steady)
        {
            reseed = g.samplesToReseed == 0;
            g.samplesToReseed = (reseed ? SideBySideTextures::reseedInterval : g.samplesToReseed) - 1;
        }
        slowDrift = g.driftStill ? splat (0.0f) : gatherEach (g, &SynthVoice::slowDrift);
        if (g.pitchesHeld)
        {
            pitch = g.heldPitch;
            pitchStep = g.heldPitchStep;
        }
        else
        {
            pitch = gatherEach (g, &SynthVoice::currentPitch);
            pitchStep = pitchStepOf();
        }
        if (g.steady)
        {
            const auto& kept = g.steadySteps;
            if (! kept.valid || std::memcmp (&kept.motionSignal, &x, sizeof (float)) != 0)
                keepSteadySteps();
        }
        filterFollower = g.filterRow != nullptr ? load (g.filterRow) : gatherEach (g, &SynthVoice::filterFollower);
        brightnessFollower = g.brightnessRow != nullptr ? load (g.brightnessRow) : gatherEach (g, &SynthVoice::brightnessFollower);
        // The engine layers step the table phase and the voice noise draws from the random state
        // between two texture samples: both come in afresh whenever the textures move them.
        if (call.table && g.tableShared)
            g.tablePhase = gatherEach (g, &SynthVoice::tablePhase);
        if (drawsRandom (call))
            g.randomState = g.randomStateRow != nullptr ? load (g.randomStateRow) : gatherEachRandomState (g);
    }

    FV render (FV amp) noexcept
    {
        const auto& kept = g.steadySteps;
        if (call.sub)
            advance (g.subPhase, g.steady ? kept.sub : subStepOf(), live);
        if (call.shimmer)
        {
            const DV step = g.steady ? kept.shimmer : shimmerStepOf();
            const MV wrapped = advance (g.shimmerPhase, step, live);
            if (g.steady)
            {
                follow (g.shimmerSine, live, wrapped, [&] { return g.shimmerPhase; }, [&] { return step; });
                follow (g.shimmerBlend, live, wrapped, [&] { return 0.503 * g.shimmerPhase + 0.9; }, [&] { return 0.503 * step; });
            }
        }
        if (call.texturePhase)
        {
            const MV wrapped = advance (g.texturePhase, g.textureStep, live);
            if (g.steady && call.air)
                follow (g.airFlutter, live, wrapped, [&] { return airFlutterAngle(); }, [&] { return 0.47 * g.textureStep; });
            if (g.steady && call.breath)
                follow (g.breathSway, live, wrapped, [&] { return breathSwayAngle(); }, [&] { return g.breathSwayRate * g.textureStep; });
        }

        if (call.airWalk)
            g.airWalk = select (live, 0.9965f * g.airWalk + 0.0035f * draw (live), g.airWalk);

        const FV zero = splat (0.0f);
        FV sub = zero, shimmer = zero, wobble = zero;
        if (call.sub)
            sub = triOf (g.subPhase) * call.subLevel;
        if (call.shimmer)
        {
            const DV phi = g.shimmerPhase;
            const SinCosSingle blendPhase = g.steady ? SinCosSingle { g.shimmerBlend.sine, g.shimmerBlend.cosine } : sinCosSingle (0.503 * phi + 0.9);
            const FV blend = harmonicBlendOf (blendPhase.sine, blendPhase.cosine);
            const FV sine = g.steady ? sineOf (g.shimmerSine) : sinSingle (phi);
            shimmer = (0.1f * triOf (2.01 * phi + 1.7) + 0.22f * blend + 0.62f * sine) * call.shimmerLevel;
        }
        if (call.wobble)
            wobble = (0.3f * fastSin (0.43 * g.texturePhase + 2.0) + 0.7f) * call.wobbleLevel * g.airWalk;

        FV aura = zero, glow = zero, airTexture = zero, table = zero, harmonic = zero, grain = zero, noise = zero, breath = zero;
        if (call.aura)
            aura = auraLayer() * g.auraGain;
        else if (g.steady)
            followSlowPhase (MV {}, MV {});
        if (call.glow)
            glow = glowLayer() * g.glowGain;
        if (call.air)
            airTexture = airLayer() * g.airGain;
        if (call.table)
            table = tableTexture();
        if (call.harmonic)
            harmonic = harmonicTexture();
        if (call.grain)
            grain = grainTexture();
        if (call.noise)
            noise = noiseTexture();
        if (call.breath)
            breath = breathTexture();

        const FV A = amp * (table + harmonic + grain + noise) + breath;
        const FV B = amp * (0.82f * shimmer + sub + 0.68f * wobble) + aura + glow + airTexture;
        const FV norm = clamp (1.0f / ((0.74f * abs (A) + 0.62f * abs (B)) * call.normaliserScale + 1.0f), 0.48f, 1.0f);
        g.textureSmoothed = select (live, g.textureSmoothed + ((A + B) * norm * g.normaliserGain - g.textureSmoothed) * call.smoothing,
                                    g.textureSmoothed);

        // What other stages of the voices read in the next sample.
        const int m = bits (live);
        // The rows take every lane whole: the lanes that do not sound keep what they loaded, and
        // those past the group's voices are no call voice's entries.
        if (call.aura)
        {
            if (g.sinePhaseRow != nullptr)
                store (g.sinePhaseRow, g.sinePhase);
            else
                scatter (g, m, &SynthVoice::sinePhase, g.sinePhase);
        }
        if (call.table && g.tableShared)
            scatter (g, m, &SynthVoice::tablePhase, g.tablePhase);
        if (call.texturePhase)
        {
            store (g.texturePhaseRow, g.texturePhase);
            if (g.textureShared)
                scatter (g, m, &SynthVoice::texturePhase, g.texturePhase);
        }
        if (call.sub && g.subShared)
            scatter (g, m, &SynthVoice::subPhase, g.subPhase);
        if (drawsRandom (call) && g.randomStateRow != nullptr)
            store (g.randomStateRow, g.randomState);
        else if (drawsRandom (call))
        {
#ifdef HALMO_TEXTURE_KERNEL_WIDE
            if (m == allLaneBits)
            {
                storeEachWord (g.randomState, [&v = g.voices] (int i) { return &v[(size_t) i]->randomState; });
                return g.textureSmoothed;
            }
#endif
            alignas (64) std::uint32_t states[laneCount];
            store (states, g.randomState);
            for (int i = 0; i < g.count; ++i)
                if (((m >> i) & 1) != 0)
                    g.voices[(size_t) i]->randomState = states[i];
        }
        return g.textureSmoothed;
    }

private:
    // The phase steps of a sample, from the pitches (and their step), the slow drift and the motion signal.
    HALMO_LANES_INLINE DV pitchStepOf() const noexcept { return pitch * call.radiansPerHz; }
    HALMO_LANES_INLINE DV subStepOf() const noexcept { return 0.5 * pitchStep; }
    HALMO_LANES_INLINE DV shimmerStepOf() const noexcept
    {
        return g.shimmerFactor * pitchStep * static_cast<double> (1.0f + 0.006f * x);
    }
    HALMO_LANES_INLINE DV tableStepOf() const noexcept
    {
        return g.tablePitchFactor * pitchStep * (0.003f * call.slowDriftAmount * slowDrift + 0.006f * x + 1.0f);
    }
    HALMO_LANES_INLINE DV tableDeltaOf() const noexcept { return g.tableDeltaFactor * pitchStep; }
    HALMO_LANES_INLINE DV harmonicFrequencyOf() const noexcept { return g.harmonicPitchFactor * pitch; }
    HALMO_LANES_INLINE DV harmonicStepOf (DV frequency) const noexcept
    {
        return (0.003f * call.slowDriftAmount * slowDrift + 0.005f * x + 1.0f) * frequency * call.radiansPerHz;
    }
    HALMO_LANES_INLINE DV noiseStepOf() const noexcept
    {
        return (0.72f * g.motion + 0.18f + 0.36f * call.internalMotion2 + 0.08f * x) * call.radiansPerHz;
    }

    // The steps of the layers the call runs, kept for this sample's motion signal.
    void keepSteadySteps() noexcept
    {
        auto& kept = g.steadySteps;
        if (call.sub)
            kept.sub = subStepOf();
        if (call.shimmer)
            kept.shimmer = shimmerStepOf();
        if (call.table)
        {
            kept.table = tableStepOf();
            kept.tableDelta = tableDeltaOf();
        }
        if (call.harmonic)
        {
            kept.harmonicFrequency = harmonicFrequencyOf();
            kept.harmonic = harmonicStepOf (kept.harmonicFrequency);
        }
        if (call.noise)
            kept.noise = noiseStepOf();
        kept.motionSignal = x;
        kept.valid = true;
    }

    // Brings a rotor to this sample's angle: seeded from the angle on a reseeding sample, else turned
    // where its phase stepped and seeded anew where that phase wrapped. The angle and its step come
    // as functions that give them: most samples only turn the rotor and need neither.
    template <typename AnyRotor, typename Angle, typename StepAngle>
    HALMO_LANES_INLINE void follow (AnyRotor& rotor, MV stepped, MV wrapped, Angle angle, StepAngle stepAngle) const noexcept
    {
        if (reseed)
        {
            seedRotor (rotor, angle(), stepAngle());
            return;
        }
        turnRotor (rotor, stepped && ! wrapped);
        if (any (wrapped))
            restartRotor (rotor, wrapped, angle());
    }

    // The rotors on the slow phase auraPhaseB, which the aura steps and the glow, table and harmonic
    // textures read.
    void followSlowPhase (MV stepped, MV wrapped) const noexcept
    {
        const DV step = g.auraStep;
        follow (g.auraWobble, stepped, wrapped, [&] { return 0.9 * slowDrift + g.auraPhaseB; }, [&] { return step; });
        if (call.glow)
        {
            const float rate = 0.22f * call.internalMotion2 + 0.34f;
            follow (g.glowSway, stepped, wrapped, [&] { return 1.7f * g.seed + rate * g.auraPhaseB; },
                    [&] { return static_cast<double> (rate) * step; });
        }
        if (call.table)
        {
            const float rate = 0.45f * call.internalMotion2 + 0.7f;
            follow (g.tableSway, stepped, wrapped, [&] { return 1.5f * g.seed + rate * g.auraPhaseB; },
                    [&] { return static_cast<double> (rate) * step; });
        }
        if (call.harmonic)
        {
            follow (g.harmonicSwayA, stepped, wrapped, [&] { return 0.05 * g.auraPhaseB + 0.73; }, [&] { return 0.05 * step; });
            follow (g.harmonicSwayB, stepped, wrapped, [&] { return 0.25 * g.auraPhaseB + 1.2 * toDouble (g.seed); }, [&] { return 0.25 * step; });
        }
    }

    HALMO_LANES_INLINE DV airFlutterAngle() const noexcept { return 5.0f * x + 2.1f * g.seed + 0.47 * g.texturePhase; }
    HALMO_LANES_INLINE DV breathSwayAngle() const noexcept { return 1.3f * x + g.breathSwayRate * g.texturePhase + 3.1f * g.seed; }

    // nextBipolar of the voices' random states, moving only the states of the lanes in `m`.
    FV draw (MV m) noexcept
    {
        UV next = g.randomState;
        const FV value = nextBipolar (next);
        g.randomState = select (m, next, g.randomState);
        return value;
    }

    FV auraLayer() noexcept
    {
        const FV a = g.aether, b = g.drift;
        const float e = S.shapedGlow, gm = x;
        const MV on = live && g.auraOn;
        MV wrapped {};
        if (any (on))
            wrapped = advance (g.auraPhaseB, g.auraStep, on);
        if (g.steady)
            followSlowPhase (on, wrapped);
        if (! any (on))
            return splat (0.0f);

        // w sets the steps of two phases, so it is quickSin's float exactly (a rotor's double rounds to
        // it; sinCos gives quickSin's sine bit for bit).
        const FV w = 0.5f * (g.steady ? sineOf (g.auraWobble) : toFloat (sinCos (0.9 * slowDrift + g.auraPhaseB).sine)) + 0.5f;
        const FV shape = (0.22f * w + 0.1f + 0.08f * b + 0.12f * gm) * call.auraMorph;

        const AuraCharacter& character = auraCharacters[call.auraCharacter];
        const FV ratio1 = character.ratio1Base + character.ratio1Slope * shape;
        const FV ratio2 = character.ratio2Base + character.ratio2Slope * shape;

        advance (g.sinePhase, pitchStep * ratio1, on);
        advance (g.auraPhaseA, pitchStep * ratio2, on);

        const FV J = g.auraJ, L = g.auraL;
        const FV MA = waveShape (character.typeA, g.variationAngle + g.auraPhaseA, (0.14f * w + 0.86f) * J, L, a, g.pulseCosA, g.pulseSinA);
        const FV MB = waveShape (character.typeB, g.sinePhase, J, L, a, g.pulseCosB, g.pulseSinB);
        const FV value = (0.32f * MA + 0.68f * MB) * ((0.42f * call.env3Amount + 0.48f) * filterFollower + 0.16f) * g.auraLevel
                         * (0.07f * call.auraMorph + 0.08f + 0.05f * e);
        return select (on, value, splat (0.0f));
    }

    FV glowLayer() noexcept
    {
        const FV a = g.aether, b = g.drift, d = g.air;
        const float e = S.shapedGlow, gm = x;
        const MV on = live && g.glowOn;
        if (! any (on))
            return splat (0.0f);

        advance (g.glowPhase, pitchStep, on);
        const FV theta = toFloat (g.glowPhase);

        const FV mm = clamp ((0.45f * call.slowDriftAmount + 0.55f) * slowDrift + 0.85f * gm, -1.0f, 1.0f);
        const FV r = clamp01 (0.58f * call.harmonicTilt + 0.26f * d + 0.1f * b + 0.08f * mm);
        const FV sway = g.steady ? sineOf (g.glowSway) : sinSingle (1.7f * g.seed + (0.22f * call.internalMotion2 + 0.34f) * g.auraPhaseB);
        const FV u = sway * g.glowSwayDepth;

        // The five partials from one sine and cosine of theta: its harmonics by the angle-sum
        // identities, each turned by its fixed offset and then by its small moving one (|u| stays
        // below 0.12 and |mm| below 1).
        const SinCosSingle first = sinCosFloat (theta);
        const FV s1 = first.sine, c1 = first.cosine;
        const FV s2h = 2.0f * s1 * c1, c2h = c1 * c1 - s1 * s1;
        const FV s3h = s2h * c1 + c2h * s1, c3h = c2h * c1 - s2h * s1;
        const FV s5h = s3h * c2h + c3h * s2h, c5h = c3h * c2h - s3h * s2h;
        const FV s7h = s5h * c2h + c5h * s2h, c7h = c5h * c2h - s5h * s2h;
        const FV s3 = shiftedSine (s3h, c3h, 0.548023937f, 0.83646265f, -0.8f * u);     // 0.58
        const FV s2 = shiftedSine (s2h, c2h, 0.119712207f, 0.992808636f, u);           // 0.12
        FV s5, s7;
        const int still = zeroLanes (mm);
        if (still == allLaneBits)
        {
            // mm is 0 in every lane (no motion signal, no slow drift): only the fixed offsets turn them.
            s5 = s5h * 0.506220257f + c5h * 0.862404227f;
            s7 = s7h * -0.197888815f + c7h * 0.980224473f;
        }
        else
        {
            s5 = shiftedSine (s5h, c5h, 0.862404227f, 0.506220257f, 0.2f * mm);   // 1.04
            s7 = shiftedSine (s7h, c7h, 0.980224473f, -0.197888815f, -0.14f * mm); // 1.77
#ifdef HALMO_TEXTURE_KERNEL_WIDE
            // A four-lane quarter where mm is 0 throughout takes the fixed offsets, as a group of four does.
            int stillQuarters = 0;
            for (int q = 0; q < laneCount; q += 4)
                stillQuarters |= ((still >> q) & 0xF) == 0xF ? 0xF << q : 0;
            if (stillQuarters != 0)
            {
                const MV fixed = maskOfBits (stillQuarters);
                s5 = select (fixed, s5h * 0.506220257f + c5h * 0.862404227f, s5);
                s7 = select (fixed, s7h * -0.197888815f + c7h * 0.980224473f, s7);
            }
#endif
        }

        const FV partials = s3 * (0.08f * a + 0.16f + 0.2f * u) + s2 * (0.04f * a + 0.24f - 0.06f * r) + s1 * g.glowFirstWeight
                            + s5 * (0.12f * d + 0.08f + 0.06f * r) + s7 * g.glowSeventhWeight;
        const FV value = partials * ((0.3f * call.env3Amount + 0.56f) * filterFollower + 0.1f) * g.glowLevel * (0.08f * r + 0.18f + 0.06f * e);
        return select (on, value, splat (0.0f));
    }

    FV airLayer() noexcept
    {
        const MV on = live && g.airOn;
        if (! any (on))
            return splat (0.0f);

        auto& q = g.noiseState;
        const FV z = draw (on);
        q[0] = select (on, q[0] + g.airFirstPole * (z - q[0]), q[0]);
        q[1] = select (on, q[1] + (q[0] - q[1]) * g.airSecondPole, q[1]);

        const FV flutter = 0.28f * (g.steady ? sineOf (g.airFlutter) : sinSingle (airFlutterAngle())) + 0.72f;
        const FV value = flutter * (0.82f * q[1] + 0.18f * g.airWalk) * ((0.26f * call.env2Amount + 0.44f) * brightnessFollower + 0.14f)
                         * g.airLevel * g.airColourGain;
        return select (on, value, splat (0.0f));
    }

    FV tableTexture() noexcept
    {
        const FV a = g.aether, tone = g.tone, air = g.air;
        const MV on = live && g.tableOn;
        if (! any (on))
            return splat (0.0f);

        advance (g.tablePhase, g.steady ? g.steadySteps.table : tableStepOf(), on);

        const FV swaySine = g.steady ? sineOf (g.tableSway)
                                     : sinSingle (1.5f * g.seed + (0.45f * call.internalMotion2 + 0.7f) * g.auraPhaseB);
        const FV sway = 0.5f * swaySine + 0.5f;
        const FV e = clamp01 (0.2f * sway + 0.58f * a + 0.18f * tone + 0.12f * air + 0.1f * x);
        const auto& tables = quads;
        FV f = wavetableRead (tables, g.tablePhase, e);

        const FV spreadAmount = g.tableSpread;
        const MV spreadOn = on && (spreadAmount > audibleLevel);
        if (any (spreadOn))
        {
            const FV o = clamp01 (0.08f * x + e);
            const DV delta = g.steady ? g.steadySteps.tableDelta : tableDeltaOf();
            const FV spread = wavetableRead (tables, g.tablePhase - delta, o) + wavetableRead (tables, g.tablePhase + delta, o);
            f = select (spreadOn, f + ((spread + f) / 3.0f - f) * spreadAmount, f);
        }

        const FV value = g.tableLevel * f * g.tableColour * 0.26f;
        return select (on, value, splat (0.0f));
    }

    FV harmonicTexture() noexcept
    {
        MV on = live && g.harmonicOn;
        if (! any (on))
            return splat (0.0f);

        const DV frequency = g.steady ? g.steadySteps.harmonicFrequency : harmonicFrequencyOf();
        const DV step = g.steady ? g.steadySteps.harmonic : harmonicStepOf (frequency);
        const MV wrapped = advance (g.harmonicPhase, step, on);
        const DV e = g.harmonicPhase;
        if (g.steady)
            follow (g.harmonicPartial, on, wrapped, [&] { return e; }, [&] { return step; });

        // The partial weights: the call's table holds the first sounding lane's exponent; a lane
        // with another has a table of its own. What follows from the lanes' frequencies and
        // exponents is kept for as long as they, the sounding lanes and the call's table hold.
        const FV p = g.harmonicExponent;
        auto& shared = call.partialWeights;
        auto& kept = g.harmonicPartials;
        const bool same = kept.valid && kept.onBits == bits (on) && kept.sharedExponent == shared.exponent
                          && sameLanes (kept.exponent, p) && sameLanes (kept.frequency, frequency);
        if (! same)
        {
            alignas (64) float exponent[laneCount], laneTotal[laneCount];
            store (exponent, p);
            for (int k = 0; k < laneCount; ++k)
                if (laneSet (on, k))
                {
                    if (shared.exponent != exponent[k])
                        fillPartialWeights (shared, exponent[k]);
                    break;
                }

            // harmonicPartialCount of every lane.
            const DV fitting = splat (0.48 * call.rate) / maxOf (frequency, 30.0);
            const DV limited = select (fitting > splat (1.0), select (fitting >= 10.0, splat (10.0), fitting), splat (2.0));
            const IV counts = maxOf (truncateToInts (limited), splatInt (2));
            alignas (64) std::int32_t partialCount[laneCount];
            storeInts (partialCount, counts);

            int mostPartials = 0;
            bool allShared = true;
            for (int k = 0; k < laneCount; ++k)
            {
                kept.weights[k] = &shared;
                if (shared.exponent != exponent[k])
                {
                    auto& own = g.laneWeights[(size_t) k];
                    if (own.exponent != exponent[k])
                        fillPartialWeights (own, exponent[k]);
                    kept.weights[k] = &own;
                    allShared = false;
                }
                laneTotal[k] = kept.weights[k]->total[(size_t) partialCount[k]];
                if (laneSet (on, k))
                    mostPartials = std::max (mostPartials, partialCount[k]);
            }
            kept.frequency = frequency;
            kept.exponent = p;
            kept.total = load (laneTotal);
            kept.counts = counts;
            kept.onBits = bits (on);
            kept.sharedExponent = shared.exponent;
            kept.mostPartials = mostPartials;
            kept.allShared = allShared;
            kept.valid = true;
        }
        const IV counts = kept.counts;
        const auto* const* weights = kept.weights;
        const int mostPartials = kept.mostPartials;
        const bool allShared = kept.allShared;
        const FV total = kept.total;
        on = on && ! (total <= splat (1e-4f));
        if (! any (on))
            return splat (0.0f);

        // Partial i: sin (i e + (0.04 i + 0.18) x + 0.6 tv), swayed by sin ((0.05 i + 0.25) P + 0.73 i + 1.2 seed),
        // both by the plain form's recurrence; its starting sines come from the sines and cosines of
        // the harmonic phase e, of 0.6 tv (held for the call) and of 0.04 x and 0.18 x (one per sample).
        // Everything from here on only sounds: the starting sines in single precision, from the
        // sines and cosines of the harmonic phase e, of 0.6 tv (held for the call) and of 0.04 x
        // and 0.18 x (one per sample), and the recurrences too, whose rounding grows over at most
        // ten partials to a few units in the last place of a float.
        const SinCosSingle partialPhase = g.steady ? SinCosSingle { toFloat (g.harmonicPartial.sine), toFloat (g.harmonicPartial.cosine) }
                                                   : sinCosSingle (e);
        const FV sk = splat ((float) lane (msTerms.sine, 0)), ck = splat ((float) lane (msTerms.cosine, 0)); // 0.04 x
        const FV sx = splat ((float) lane (msTerms.sine, 1)), cx = splat ((float) lane (msTerms.cosine, 1)); // 0.18 x
        const FV sinAlpha = partialPhase.sine * ck + partialPhase.cosine * sk;
        const FV cosAlpha = partialPhase.cosine * ck - partialPhase.sine * sk;
        const FV sinBeta = g.variationSine * cx + g.variationCosine * sx;
        const FV cosBeta = g.variationCosine * cx - g.variationSine * sx;
        const FV partialTwoCos = 2.0f * cosAlpha;
        FV partialPrevious = sinBeta, partial = sinAlpha * cosBeta + cosAlpha * sinBeta;

        const SinCosSingle swayAlpha = g.steady ? SinCosSingle { g.harmonicSwayA.sine, g.harmonicSwayA.cosine }
                                                : sinCosSingle (0.05 * g.auraPhaseB + 0.73);
        const SinCosSingle swayBeta = g.steady ? SinCosSingle { g.harmonicSwayB.sine, g.harmonicSwayB.cosine }
                                               : sinCosSingle (0.25 * g.auraPhaseB + 1.2 * toDouble (g.seed));
        const FV swayTwoCos = 2.0f * swayAlpha.cosine;
        FV swayPrevious = swayBeta.sine, sway = swayAlpha.sine * swayBeta.cosine + swayAlpha.cosine * swayBeta.sine;
        const FV swayDepth = g.harmonicSwayDepth;

        FV sum = splat (0.0f);
        for (int i = 0; i < mostPartials; ++i)
        {
            const FV weight = allShared ? splat (shared.weight[(size_t) i])
                                        : floatsOf ([weights, i] (int k) { return weights[k]->weight[(size_t) i]; });
            const MV counted = greaterThan (counts, i);
            sum = select (counted, sum + partial * weight * (1.0f + sway * swayDepth), sum);
            const FV partialFollowing = partialTwoCos * partial - partialPrevious;
            partialPrevious = partial;
            partial = partialFollowing;
            const FV swayFollowing = swayTwoCos * sway - swayPrevious;
            swayPrevious = sway;
            sway = swayFollowing;
        }
        sum = sum / total;

        const FV q = g.harmonicSpread;
        const MV spreadOn = on && (q > audibleLevel);
        if (any (spreadOn))
        {
            // sin (u + e) and sin (e - u); u is 0 while steady.
            FV up = partialPhase.sine, down = partialPhase.sine;
            if (! g.steady)
            {
                FV spreadSine, spreadCosine; // u is small: |u| <= 0.035 + 0.055 |x|
                smallSinCos (0.035f * slowDrift * call.slowDriftAmount + 0.055f * x, spreadSine, spreadCosine);
                up = partialPhase.sine * spreadCosine + partialPhase.cosine * spreadSine;
                down = partialPhase.sine * spreadCosine - partialPhase.cosine * spreadSine;
            }
            const FV v = quickTanh (1.08f * (0.14f * up + sum));
            const FV w = g.steady ? v : quickTanh (1.08f * (0.14f * down + sum)); // the same sum while steady
            sum = select (spreadOn, sum + ((v + sum + w) / 3.0f - sum) * q, sum);
        }

        const FV value = quickTanh (1.1f * sum) * g.harmonicLevel * g.harmonicColour
                         * ((0.34f * call.env3Amount + 0.42f) * filterFollower + 0.2f) * 0.22f;
        return select (on, value, splat (0.0f));
    }

    FV grainTexture() noexcept
    {
        const FV b = g.air, c = g.aether;
        const MV on = live && g.grainOn;
        if (! any (on))
            return splat (0.0f);

        g.grainClock = select (on, g.grainClock + g.grainStep, g.grainClock);
        const MV wrapped = on && (g.grainClock >= splat (1.0));
        if (any (wrapped))
            startGrains (wrapped, b, c);
        if (g.steady)
            follow (g.grainWindow, on, wrapped, [&] { return twoPi * g.grainClock + 0.5 * pi; }, [&] { return twoPi * g.grainStep; });

        const DV h = g.grainClock;
        const DV l = fracOf (h + 0.5);
        const FV m = g.grainSpan;
        const FV y = 0.1f * call.slowDriftAmount * slowDrift + 0.08f * x;
        const DV o = fracOf (m * h + g.grainOffset + y + 1.0);
        const DV r = fracOf (m * l + g.nextGrainOffset - y + 1.0);

        // The second window is the first half a cycle on: its cosine is the first one's, negated.
        const FV cosH = g.steady ? sineOf (g.grainWindow) : sinSingle (twoPi * h + 0.5 * pi);
        const FV wt = 0.5f - 0.5f * cosH;
        const FV wv = 0.5f - 0.5f * (0.0f - cosH);

        const auto& tables = quads;
        auto* const kept = g.grainQuads.data();
        const FV u = wavetableReadCycles (tables, o, g.grainMorph, kept);
        const FV w = wavetableReadCycles (tables, r, g.nextGrainMorph, kept + 1);
        FV D = 0.92f * (w * wv + u * wt);

        const FV C = g.grainSpread;
        const MV spreadOn = on && (C > audibleLevel);
        if (any (spreadOn))
        {
            const DV E = g.grainStagger;
            const FV G = wavetableReadCycles (tables, fracOf (E + r), g.nextGrainMorph, kept + 2);
            const FV I = wavetableReadCycles (tables, fracOf (E + o), g.grainMorph, kept + 3);
            const FV K = wavetableReadCycles (tables, fracOf (r - E + 1.0), g.nextGrainMorph, kept + 4);
            const FV M = wavetableReadCycles (tables, fracOf (o - E + 1.0), g.grainMorph, kept + 5);
            D = select (spreadOn, D + ((0.92f * (M * wt + K * wv) + 0.92f * (I * wt + G * wv) + D) / 3.0f - D) * C, D);
        }

        const FV value = ((0.22f * call.env2Amount + 0.32f) * brightnessFollower + 0.16f) * g.grainLevel * D
                         * g.grainColour * 0.3f;
        return select (on, value, splat (0.0f));
    }

    // A new grain in the lanes of `m`, each from its own voice's random state, in the plain order.
    void startGrains (MV m, FV b, FV c) noexcept
    {
        alignas (64) double clock[laneCount];
        alignas (64) float offset[laneCount], nextOffset[laneCount], morph[laneCount], nextMorph[laneCount], tones[laneCount], airs[laneCount],
            aethers[laneCount];
        alignas (64) std::uint32_t states[laneCount];
        store (clock, g.grainClock);
        store (offset, g.grainOffset);
        store (nextOffset, g.nextGrainOffset);
        store (morph, g.grainMorph);
        store (nextMorph, g.nextGrainMorph);
        store (tones, g.tone);
        store (airs, b);
        store (aethers, c);
        store (states, g.randomState);
        for (int k = 0; k < laneCount; ++k)
        {
            if (! laneSet (m, k))
                continue;
            offset[k] = nextOffset[k];
            morph[k] = nextMorph[k];
            clock[k] -= 1.0;
            nextOffset[k] = 0.5f * engine::nextBipolar (states[k]) + 0.5f;
            nextMorph[k] = std::clamp (0.16f * tones[k] + 0.58f * aethers[k] + 0.12f * airs[k] + 0.22f * engine::nextBipolar (states[k]), 0.0f, 1.0f);
        }
        g.grainClock = load (clock);
        g.grainOffset = load (offset);
        g.nextGrainOffset = load (nextOffset);
        g.grainMorph = load (morph);
        g.nextGrainMorph = load (nextMorph);
        g.randomState = load (states);
    }

    FV noiseTexture() noexcept
    {
        const MV on = live && g.noiseOn;
        if (! any (on))
            return splat (0.0f);

        auto& q = g.noiseState;
        const FV z = draw (on);
        q[2] = select (on, q[2] + g.noiseFirstPole * (z - q[2]), q[2]);
        q[3] = select (on, q[3] + g.noiseSecondPole * (z - q[2] - q[3]), q[3]);

        const DV step = g.steady ? g.steadySteps.noise : noiseStepOf();
        const MV wrapped = advance (g.noiseTexturePhase, step, on);
        if (g.steady)
            follow (g.noiseSway, on, wrapped, [&] { return 2.4f * g.seed + g.noiseTexturePhase; }, [&] { return step; });
        const FV sway = g.steady ? sineOf (g.noiseSway) : sinSingle (2.4f * g.seed + g.noiseTexturePhase);

        const FV value = (0.62f * q[3] + 0.38f * q[2]) * g.noiseLevel * (0.24f * sway + 0.76f)
                         * g.noiseColour * 0.2f;
        return select (on, value, splat (0.0f));
    }

    FV breathTexture() noexcept
    {
        const MV on = live && g.breathOn;
        if (! any (on))
            return splat (0.0f);

        auto& q = g.noiseState;
        const FV z = draw (on);
        q[4] = select (on, q[4] + g.breathFirstPole * (z - q[4]), q[4]);
        q[5] = select (on, q[5] + (g.breathDrive * q[4] - q[5]) * g.breathSecondPole, q[5]);

        const FV sway = g.steady ? sineOf (g.breathSway) : sinSingle (breathSwayAngle());
        const FV value = q[5] * g.breathLevel * (0.26f * sway + 0.74f)
                         * ((0.3f * call.env2Amount + 0.4f) * brightnessFollower + 0.18f)
                         * g.breathColour * 0.24f;
        return select (on, value, splat (0.0f));
    }

    LaneGroup& g;
    MV live;
    const TextureCallValues& call;
    const MacroScene& S;
    float x; // the motion signal ms
    const lanes::SinCos& msTerms;
    const WavetableQuads& quads;
    bool reseed = false;
    DV pitch, pitchStep;
    FV slowDrift, filterFollower, brightnessFollower;
};

// The call's voices in groups of laneCount: what SideBySideTextures does, in this form's lanes.
class Batch
{
public:
    static constexpr int maxGroups = (SideBySideTextures::maxGroups * textureLanes + laneCount - 1) / laneCount;
    static_assert (maxGroups * laneCount <= SideBySideTextures::maxVoices, "the texture phase row holds every group's lanes");

    void beginCall (SynthVoice* const* voices, int count, const TextureCallValues& callValues, const MacroScene& scene, bool voiceScenesVary,
                    TextureInputs movingInputs, bool modulationOff, TexturePhaseSharing sharing, TextureFollowerRows followers, SharedVoiceRows voiceRows,
                    double* texturePhases) noexcept
    {
        call = &callValues;
        callScene = &scene;
        scenesVary = voiceScenesVary;
        count = std::min (count, maxGroups * laneCount);
        groupCount = (count + laneCount - 1) / laneCount;

        // The rotors hold for the whole call or not at all, so that how the voices fall into groups
        // changes no lane's value.
        bool pitchesHeld = true;
        for (int i = 0; i < count; ++i)
            pitchesHeld = pitchesHeld && voices[i]->currentPitch == voices[i]->targetPitch;
        const bool steady = modulationOff && ! scenesVary && pitchesHeld;

        std::array<TextureVoiceInput, laneCount> callInputs;
        callInputs.fill ({ &scene, {}, 0.0f });

        for (int n = 0; n < groupCount; ++n)
        {
            auto& g = groups[(size_t) n];
            g.count = std::min (laneCount, count - n * laneCount);
            for (int i = 0; i < laneCount; ++i)
                g.voices[(size_t) i] = voices[n * laneCount + (i < g.count ? i : 0)];
            measureVoiceOffsets (g);

            g.subPhase = gatherDouble (g, &SynthVoice::subPhase);
            g.shimmerPhase = gatherDouble (g, &SynthVoice::shimmerPhase);
            g.texturePhase = gatherDouble (g, &SynthVoice::texturePhase);
            g.auraPhaseA = gatherDouble (g, &SynthVoice::auraPhaseA);
            g.auraPhaseB = gatherDouble (g, &SynthVoice::auraPhaseB);
            g.sinePhase = gatherDouble (g, &SynthVoice::sinePhase);
            g.glowPhase = gatherDouble (g, &SynthVoice::glowPhase);
            g.tablePhase = gatherDouble (g, &SynthVoice::tablePhase);
            g.harmonicPhase = gatherDouble (g, &SynthVoice::harmonicPhase);
            g.noiseTexturePhase = gatherDouble (g, &SynthVoice::noiseTexturePhase);
            g.grainClock = gatherDouble (g, &SynthVoice::grainClock);
            g.airWalk = gather (g, &SynthVoice::airWalk);
            g.grainOffset = gather (g, &SynthVoice::grainOffset);
            g.nextGrainOffset = gather (g, &SynthVoice::nextGrainOffset);
            g.grainMorph = gather (g, &SynthVoice::grainMorph);
            g.nextGrainMorph = gather (g, &SynthVoice::nextGrainMorph);
            g.textureSmoothed = gather (g, &SynthVoice::textureSmoothed);
            for (size_t k = 0; k < g.noiseState.size(); ++k)
                g.noiseState[k] = floatsOf ([&v = g.voices, k] (int i) { return v[(size_t) i]->textureNoiseState[k]; });
            g.randomState = gatherRandomStates (g);

            g.seed = gather (g, &SynthVoice::voiceSeed);
            g.variation = gather (g, &SynthVoice::textureVariation);
            g.variationAngle = pi * g.variation;
            g.rateVariation = gather (g, &SynthVoice::textureRateVariation);
            const SinCos variationTerm = sinCos (0.6 * toDouble (g.variation));
            g.variationSine = toFloat (variationTerm.sine);
            g.variationCosine = toFloat (variationTerm.cosine);

            g.textureStep = splat (callValues.texturePhaseStep) * (1.0f + 0.35f * g.rateVariation);
            g.movingInputs = movingInputs;
            g.inputsRead = false;
            if (! scenesVary)
                takeInputs (g, callInputs.data(), callValues, scene);

            g.harmonicPartials.valid = false; // it points into the call's values
            for (auto& kept : g.grainQuads)
                kept.clear();
            g.steady = steady;
            g.samplesToReseed = 0;
            g.driftStill = modulationOff;
            g.tableShared = sharing.tablePhase;
            g.subShared = sharing.subPhase;
            g.textureShared = sharing.texturePhase;
            g.texturePhaseRow = texturePhases + n * laneCount;
            store (g.texturePhaseRow, g.texturePhase);
            const bool voiceRowsHeld = voiceRows.randomStates != nullptr && voiceRows.sinePhases != nullptr;
            g.randomStateRow = voiceRowsHeld ? voiceRows.randomStates + n * laneCount : nullptr;
            g.sinePhaseRow = voiceRowsHeld ? voiceRows.sinePhases + n * laneCount : nullptr;
            const bool fromRows = g.count == laneCount && followers.brightness != nullptr && followers.filter != nullptr;
            g.brightnessRow = fromRows ? followers.brightness + n * laneCount : nullptr;
            g.filterRow = fromRows ? followers.filter + n * laneCount : nullptr;
            g.steadySteps.valid = false;
            g.pitchesHeld = true;
            for (int i = 0; i < g.count; ++i)
                g.pitchesHeld = g.pitchesHeld && g.voices[(size_t) i]->currentPitch == g.voices[(size_t) i]->targetPitch;
            if (g.pitchesHeld)
            {
                g.heldPitch = gatherDouble (g, &SynthVoice::currentPitch);
                g.heldPitchStep = g.heldPitch * callValues.radiansPerHz;
            }
        }
        // Past the groups the row holds no voice, but stays a number for whoever reads it whole.
        std::fill (texturePhases + groupCount * laneCount, texturePhases + SideBySideTextures::maxVoices, 0.0);
    }

    void render (const bool* sounding, const TextureVoiceInput* inputs, float motionSignal, float* textures) noexcept
    {
        // The harmonic texture's sines of 0.04 x and 0.18 x, shared by every voice, worked out anew
        // only when x moves (it stays at 0 while the modulation-off switch is set).
        if (! motionTermsValid || ! (motionTermsSignal == motionSignal))
        {
            const double x = static_cast<double> (motionSignal);
            motionTerms = lanes::sinCos (lanes::D4 { _mm_set_pd (0.18 * x, 0.04 * x), _mm_setzero_pd() });
            motionTermsSignal = motionSignal;
            motionTermsValid = true;
        }

        for (int n = 0; n < groupCount; ++n)
        {
            auto& g = groups[(size_t) n];
            const int first = n * laneCount;
            int liveBits = 0;
            if (g.count == laneCount)
                liveBits = trueLanes (sounding + first);
            else
                for (int i = 0; i < g.count; ++i)
                    liveBits |= sounding[first + i] ? 1 << i : 0;
            if (liveBits == 0)
                continue;

            // Every lane a sounding voice: inputs and outputs go straight by lane.
            if (liveBits == allLaneBits)
            {
                if (scenesVary)
                    takeInputs (g, inputs + first, *call, *callScene);
                const FV amp = ampEnvelopes (inputs + first);
                store (textures + first, GroupSample (g, maskOfBits (liveBits), *call, *callScene, motionSignal, motionTerms, *quads).render (amp));
                continue;
            }

            // A lane without a sounding voice reads a sounding lane's inputs; nothing of it comes back.
            int firstSounding = 0;
            while (((liveBits >> firstSounding) & 1) == 0)
                ++firstSounding;
            int inputOf[laneCount];
            for (int i = 0; i < laneCount; ++i)
                inputOf[i] = first + (((liveBits >> i) & 1) != 0 ? i : firstSounding);
            if (scenesVary)
            {
                std::array<TextureVoiceInput, laneCount> laneInputs;
                for (int i = 0; i < laneCount; ++i)
                    laneInputs[(size_t) i] = inputs[inputOf[i]];
                takeInputs (g, laneInputs.data(), *call, *callScene);
            }
            const FV amp = floatsOf ([inputs, &inputOf] (int i) { return inputs[inputOf[i]].ampEnvelope; });

            alignas (64) float out[laneCount];
            store (out, GroupSample (g, maskOfBits (liveBits), *call, *callScene, motionSignal, motionTerms, *quads).render (amp));
            for (int i = 0; i < g.count; ++i)
                if (((liveBits >> i) & 1) != 0)
                    textures[first + i] = out[i];
        }
    }

    void endCall() noexcept
    {
        for (int n = 0; n < groupCount; ++n)
        {
            auto& g = groups[(size_t) n];
            int stillActive = 0;
            for (int i = 0; i < g.count; ++i)
                if (g.voices[(size_t) i]->active)
                    stillActive |= 1 << i;

            scatter (g, stillActive, &SynthVoice::subPhase, g.subPhase);
            // A shared table phase went back every sample, and the engine layers may have stepped it since.
            if (call->table && ! g.tableShared)
                scatter (g, stillActive, &SynthVoice::tablePhase, g.tablePhase);
            scatter (g, stillActive, &SynthVoice::shimmerPhase, g.shimmerPhase);
            scatter (g, stillActive, &SynthVoice::texturePhase, g.texturePhase);
            scatter (g, stillActive, &SynthVoice::auraPhaseA, g.auraPhaseA);
            scatter (g, stillActive, &SynthVoice::auraPhaseB, g.auraPhaseB);
            scatter (g, stillActive, &SynthVoice::sinePhase, g.sinePhase);
            scatter (g, stillActive, &SynthVoice::glowPhase, g.glowPhase);
            scatter (g, stillActive, &SynthVoice::harmonicPhase, g.harmonicPhase);
            scatter (g, stillActive, &SynthVoice::noiseTexturePhase, g.noiseTexturePhase);
            scatter (g, stillActive, &SynthVoice::grainClock, g.grainClock);
            scatter (g, stillActive, &SynthVoice::airWalk, g.airWalk);
            scatter (g, stillActive, &SynthVoice::grainOffset, g.grainOffset);
            scatter (g, stillActive, &SynthVoice::nextGrainOffset, g.nextGrainOffset);
            scatter (g, stillActive, &SynthVoice::grainMorph, g.grainMorph);
            scatter (g, stillActive, &SynthVoice::nextGrainMorph, g.nextGrainMorph);
            scatter (g, stillActive, &SynthVoice::textureSmoothed, g.textureSmoothed);
            alignas (64) float noise[6][laneCount];
            for (size_t k = 0; k < g.noiseState.size(); ++k)
                store (noise[k], g.noiseState[k]);
            for (int i = 0; i < g.count; ++i)
                if (((stillActive >> i) & 1) != 0)
                    for (size_t k = 0; k < g.noiseState.size(); ++k)
                        g.voices[(size_t) i]->textureNoiseState[k] = noise[k][i];
        }
        groupCount = 0;
    }

    std::array<LaneGroup, maxGroups> groups;
    int groupCount = 0;
    const WavetableQuads* quads = &staticWavetableQuads();
    lanes::SinCos motionTerms;
    float motionTermsSignal = 0.0f;
    bool motionTermsValid = false;
    const TextureCallValues* call = nullptr;
    const MacroScene* callScene = nullptr;
    bool scenesVary = false;
};

void* createBatch()
{
    return new Batch;
}

void destroyBatch (void* batch) noexcept
{
    delete static_cast<Batch*> (batch);
}

void beginCall (void* batch, SynthVoice* const* voices, int count, const TextureCallValues& call, const MacroScene& callScene, bool scenesVary,
                TextureInputs movingInputs, bool modulationOff, TexturePhaseSharing sharing, TextureFollowerRows followers, SharedVoiceRows voiceRows,
                double* texturePhases) noexcept
{
    static_cast<Batch*> (batch)->beginCall (voices, count, call, callScene, scenesVary, movingInputs, modulationOff, sharing, followers, voiceRows,
                                            texturePhases);
}

void render (void* batch, const bool* sounding, const TextureVoiceInput* inputs, float motionSignal, float* textures) noexcept
{
    static_cast<Batch*> (batch)->render (sounding, inputs, motionSignal, textures);
}

void endCall (void* batch) noexcept
{
    static_cast<Batch*> (batch)->endCall();
}
} // namespace

constexpr TextureKernel kernel { &createBatch, &destroyBatch, &beginCall, &render, &endCall };
} // namespace engine::HALMO_TEXTURE_KERNEL_NAMESPACE

#undef HALMO_TEXTURE_CONSTANT
