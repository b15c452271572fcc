// The drive and filter chain of many voices side by side (renderDriveAndFilters on voice lists).
// This file is compiled once per instruction set, each time inside its own namespace
// (HALMO_FILTER_KERNEL_NAMESPACE) and with everything it includes already seen under the
// library's own flags, so the wider forms share no function with the SSE2 one: FilterStages.cpp,
// FilterLanesAvx2.cpp and FilterLanesAvx512.cpp include it, nothing else does. The SSE2 form runs
// four voices to a register; HALMO_FILTER_KERNEL_WIDTH 8 adds eight to a 256-bit register and 16
// sixteen to a 512-bit one (each wider form needs its saturation's register set: the string
// model's tanh instantiated in namespace stringmodel::HALMO_FILTER_MATH_NAMESPACE). Every form gives
// the same bits: each step is one operation per lane in the one-voice form's order, no multiply is
// fused with an add, and no lane's bits depend on the lanes beside it.

#include "engine/filters/FilterStages.h"
#include "engine/filters/FilterStagesLadder.h"
#include "engine/lanes/EngineMath.h"
#include "engine/model/StringModelSaturation.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <emmintrin.h>

#ifndef HALMO_FILTER_KERNEL_NAMESPACE
#error "define HALMO_FILTER_KERNEL_NAMESPACE before including the filter kernel"
#endif
#ifndef HALMO_FILTER_KERNEL_WIDTH
 #define HALMO_FILTER_KERNEL_WIDTH 4
#endif

namespace engine::HALMO_FILTER_KERNEL_NAMESPACE
{
namespace
{
using namespace filterDetail;

inline float clamp01 (float x) noexcept
{
    return std::clamp (x, 0.0f, 1.0f);
}

#define HALMO_FILTER_OP static inline __attribute__ ((always_inline))

// The lane operations the chain takes, on four floats to a register. Each gives in every lane what
// the scalar expression it stands for gives: min and max take their operands in the order the
// callers give them, which is the order that keeps a NaN as std::clamp and std::max do.
struct FourLanes
{
    using V = __m128;
    using M = __m128; // all ones in a lane that is set
    static constexpr int width = 4;

    HALMO_FILTER_OP V splat (float x) noexcept { return _mm_set1_ps (x); }
    HALMO_FILTER_OP V load (const float* lanes) noexcept { return _mm_load_ps (lanes); }
    HALMO_FILTER_OP void store (float* lanes, V v) noexcept { _mm_store_ps (lanes, v); }
    HALMO_FILTER_OP V add (V a, V b) noexcept { return _mm_add_ps (a, b); }
    HALMO_FILTER_OP V sub (V a, V b) noexcept { return _mm_sub_ps (a, b); }
    HALMO_FILTER_OP V mul (V a, V b) noexcept { return _mm_mul_ps (a, b); }
    HALMO_FILTER_OP V div (V a, V b) noexcept { return _mm_div_ps (a, b); }
    HALMO_FILTER_OP V min (V a, V b) noexcept { return _mm_min_ps (a, b); }
    HALMO_FILTER_OP V max (V a, V b) noexcept { return _mm_max_ps (a, b); }
    HALMO_FILTER_OP V abs (V a) noexcept { return _mm_and_ps (_mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)), a); }
    HALMO_FILTER_OP M greater (V a, V b) noexcept { return _mm_cmpgt_ps (a, b); }
    HALMO_FILTER_OP M atMost (V a, V b) noexcept { return _mm_cmple_ps (a, b); }
    HALMO_FILTER_OP M either (M a, M b) noexcept { return _mm_or_ps (a, b); }
    HALMO_FILTER_OP M onlySecond (M a, M b) noexcept { return _mm_andnot_ps (a, b); } // b and not a
    HALMO_FILTER_OP V select (M m, V a, V b) noexcept { return _mm_or_ps (_mm_and_ps (m, a), _mm_andnot_ps (m, b)); }
    HALMO_FILTER_OP int bits (M m) noexcept { return _mm_movemask_ps (m); }
    HALMO_FILTER_OP M laneMask (std::uint32_t bits) noexcept
    {
        const auto lane = [bits] (int i) { return (bits >> i) & 1u ? -1 : 0; };
        return _mm_castsi128_ps (_mm_setr_epi32 (lane (0), lane (1), lane (2), lane (3)));
    }
    // A register of what `read` (lane index to float) gives, put together in registers: storing
    // the lanes one by one and loading them as a whole would stall the load.
    template <typename Read>
    HALMO_FILTER_OP V make (Read read) noexcept
    {
        return _mm_setr_ps (read (0), read (1), read (2), read (3));
    }
    HALMO_FILTER_OP M notEqual (V a, V b) noexcept { return _mm_cmpneq_ps (a, b); }
    HALMO_FILTER_OP M both (M a, M b) noexcept { return _mm_and_ps (a, b); }

    // The lanes' doubles, the lower half of the lanes in one register and the upper in another.
    using D = __m128d;
    using DM = __m128d;
    HALMO_FILTER_OP D lowerHalf (V v) noexcept { return _mm_cvtps_pd (v); }
    HALMO_FILTER_OP D upperHalf (V v) noexcept { return _mm_cvtps_pd (_mm_movehl_ps (v, v)); }
    HALMO_FILTER_OP V toFloats (D lower, D upper) noexcept { return _mm_movelh_ps (_mm_cvtpd_ps (lower), _mm_cvtpd_ps (upper)); }
    HALMO_FILTER_OP D splatDouble (double x) noexcept { return _mm_set1_pd (x); }
    HALMO_FILTER_OP D add (D a, D b) noexcept { return _mm_add_pd (a, b); }
    HALMO_FILTER_OP D sub (D a, D b) noexcept { return _mm_sub_pd (a, b); }
    HALMO_FILTER_OP D mul (D a, D b) noexcept { return _mm_mul_pd (a, b); }
    HALMO_FILTER_OP D div (D a, D b) noexcept { return _mm_div_pd (a, b); }
    HALMO_FILTER_OP D abs (D a) noexcept { return _mm_andnot_pd (_mm_set1_pd (-0.0), a); }
    HALMO_FILTER_OP D keepBits (D a, std::uint64_t bits) noexcept { return _mm_and_pd (a, _mm_castsi128_pd (_mm_set1_epi64x ((long long) bits))); }
    HALMO_FILTER_OP D setBits (D a, std::uint64_t bits) noexcept { return _mm_or_pd (a, _mm_castsi128_pd (_mm_set1_epi64x ((long long) bits))); }
    HALMO_FILTER_OP DM greater (D a, D b) noexcept { return _mm_cmpgt_pd (a, b); }
    HALMO_FILTER_OP DM less (D a, D b) noexcept { return _mm_cmplt_pd (a, b); }
    HALMO_FILTER_OP DM atLeast (D a, D b) noexcept { return _mm_cmpge_pd (a, b); }
    HALMO_FILTER_OP DM atMost (D a, D b) noexcept { return _mm_cmple_pd (a, b); }
    HALMO_FILTER_OP D select (DM m, D a, D b) noexcept { return _mm_or_pd (_mm_and_pd (m, a), _mm_andnot_pd (m, b)); }
    HALMO_FILTER_OP int bits (DM m) noexcept { return _mm_movemask_pd (m); }

    // The chain's saturation: the same steps as the one-voice form's. The wider forms take them
    // inline, where their extra registers hold the ladder's states across them.
    HALMO_FILTER_OP V saturate (V x) noexcept
    {
#if HALMO_FILTER_KERNEL_WIDTH > 4
        return stringmodel::saturateLanesInline (x);
#else
        return stringmodel::saturateLanes (x);
#endif
    }
};

#if HALMO_FILTER_KERNEL_WIDTH >= 8
// The same operations on eight floats to a 256-bit register.
struct EightLanes
{
    using V = __m256;
    using M = __m256;
    static constexpr int width = 8;

    HALMO_FILTER_OP V splat (float x) noexcept { return _mm256_set1_ps (x); }
    HALMO_FILTER_OP V load (const float* lanes) noexcept { return _mm256_load_ps (lanes); }
    HALMO_FILTER_OP void store (float* lanes, V v) noexcept { _mm256_store_ps (lanes, v); }
    HALMO_FILTER_OP V add (V a, V b) noexcept { return _mm256_add_ps (a, b); }
    HALMO_FILTER_OP V sub (V a, V b) noexcept { return _mm256_sub_ps (a, b); }
    HALMO_FILTER_OP V mul (V a, V b) noexcept { return _mm256_mul_ps (a, b); }
    HALMO_FILTER_OP V div (V a, V b) noexcept { return _mm256_div_ps (a, b); }
    HALMO_FILTER_OP V min (V a, V b) noexcept { return _mm256_min_ps (a, b); }
    HALMO_FILTER_OP V max (V a, V b) noexcept { return _mm256_max_ps (a, b); }
    HALMO_FILTER_OP V abs (V a) noexcept { return _mm256_and_ps (_mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff)), a); }
    HALMO_FILTER_OP M greater (V a, V b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GT_OQ); }
    HALMO_FILTER_OP M atMost (V a, V b) noexcept { return _mm256_cmp_ps (a, b, _CMP_LE_OQ); }
    HALMO_FILTER_OP M either (M a, M b) noexcept { return _mm256_or_ps (a, b); }
    HALMO_FILTER_OP M onlySecond (M a, M b) noexcept { return _mm256_andnot_ps (a, b); }
    HALMO_FILTER_OP V select (M m, V a, V b) noexcept { return _mm256_blendv_ps (b, a, m); }
    HALMO_FILTER_OP int bits (M m) noexcept { return _mm256_movemask_ps (m); }
    HALMO_FILTER_OP M laneMask (std::uint32_t bits) noexcept
    {
        const __m256i bit = _mm256_setr_epi32 (1, 2, 4, 8, 16, 32, 64, 128);
        return _mm256_castsi256_ps (_mm256_cmpeq_epi32 (_mm256_and_si256 (_mm256_set1_epi32 ((int) (bits & 0xFFu)), bit), bit));
    }
    template <typename Read>
    HALMO_FILTER_OP V make (Read read) noexcept
    {
        return _mm256_setr_ps (read (0), read (1), read (2), read (3), read (4), read (5), read (6), read (7));
    }
    HALMO_FILTER_OP M notEqual (V a, V b) noexcept { return _mm256_cmp_ps (a, b, _CMP_NEQ_UQ); }
    HALMO_FILTER_OP M both (M a, M b) noexcept { return _mm256_and_ps (a, b); }

    using D = __m256d;
    using DM = __m256d;
    HALMO_FILTER_OP D lowerHalf (V v) noexcept { return _mm256_cvtps_pd (_mm256_castps256_ps128 (v)); }
    HALMO_FILTER_OP D upperHalf (V v) noexcept { return _mm256_cvtps_pd (_mm256_extractf128_ps (v, 1)); }
    HALMO_FILTER_OP V toFloats (D lower, D upper) noexcept
    {
        return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm256_cvtpd_ps (lower)), _mm256_cvtpd_ps (upper), 1);
    }
    HALMO_FILTER_OP D splatDouble (double x) noexcept { return _mm256_set1_pd (x); }
    HALMO_FILTER_OP D add (D a, D b) noexcept { return _mm256_add_pd (a, b); }
    HALMO_FILTER_OP D sub (D a, D b) noexcept { return _mm256_sub_pd (a, b); }
    HALMO_FILTER_OP D mul (D a, D b) noexcept { return _mm256_mul_pd (a, b); }
    HALMO_FILTER_OP D div (D a, D b) noexcept { return _mm256_div_pd (a, b); }
    HALMO_FILTER_OP D abs (D a) noexcept { return _mm256_andnot_pd (_mm256_set1_pd (-0.0), a); }
    HALMO_FILTER_OP D keepBits (D a, std::uint64_t bits) noexcept
    {
        return _mm256_and_pd (a, _mm256_castsi256_pd (_mm256_set1_epi64x ((long long) bits)));
    }
    HALMO_FILTER_OP D setBits (D a, std::uint64_t bits) noexcept
    {
        return _mm256_or_pd (a, _mm256_castsi256_pd (_mm256_set1_epi64x ((long long) bits)));
    }
    HALMO_FILTER_OP DM greater (D a, D b) noexcept { return _mm256_cmp_pd (a, b, _CMP_GT_OQ); }
    HALMO_FILTER_OP DM less (D a, D b) noexcept { return _mm256_cmp_pd (a, b, _CMP_LT_OQ); }
    HALMO_FILTER_OP DM atLeast (D a, D b) noexcept { return _mm256_cmp_pd (a, b, _CMP_GE_OQ); }
    HALMO_FILTER_OP DM atMost (D a, D b) noexcept { return _mm256_cmp_pd (a, b, _CMP_LE_OQ); }
    HALMO_FILTER_OP D select (DM m, D a, D b) noexcept { return _mm256_blendv_pd (b, a, m); }
    HALMO_FILTER_OP int bits (DM m) noexcept { return _mm256_movemask_pd (m); }

    HALMO_FILTER_OP V saturate (V x) noexcept
    {
        return stringmodel::HALMO_FILTER_MATH_NAMESPACE::saturateWith<stringmodel::HALMO_FILTER_MATH_NAMESPACE::WideFloats> (x);
    }
};
#endif

#if HALMO_FILTER_KERNEL_WIDTH >= 16
// The same operations on sixteen floats to a 512-bit register, truth values one bit per lane.
struct SixteenLanes
{
    using V = __m512;
    using M = __mmask16;
    static constexpr int width = 16;

    HALMO_FILTER_OP V splat (float x) noexcept { return _mm512_set1_ps (x); }
    HALMO_FILTER_OP V load (const float* lanes) noexcept { return _mm512_load_ps (lanes); }
    HALMO_FILTER_OP void store (float* lanes, V v) noexcept { _mm512_store_ps (lanes, v); }
    HALMO_FILTER_OP V add (V a, V b) noexcept { return _mm512_add_ps (a, b); }
    HALMO_FILTER_OP V sub (V a, V b) noexcept { return _mm512_sub_ps (a, b); }
    HALMO_FILTER_OP V mul (V a, V b) noexcept { return _mm512_mul_ps (a, b); }
    HALMO_FILTER_OP V div (V a, V b) noexcept { return _mm512_div_ps (a, b); }
    HALMO_FILTER_OP V min (V a, V b) noexcept { return _mm512_min_ps (a, b); }
    HALMO_FILTER_OP V max (V a, V b) noexcept { return _mm512_max_ps (a, b); }
    HALMO_FILTER_OP V abs (V a) noexcept
    {
        return _mm512_castsi512_ps (_mm512_and_si512 (_mm512_set1_epi32 (0x7fffffff), _mm512_castps_si512 (a)));
    }
    HALMO_FILTER_OP M greater (V a, V b) noexcept { return _mm512_cmp_ps_mask (a, b, _CMP_GT_OQ); }
    HALMO_FILTER_OP M atMost (V a, V b) noexcept { return _mm512_cmp_ps_mask (a, b, _CMP_LE_OQ); }
    HALMO_FILTER_OP M either (M a, M b) noexcept { return (M) (a | b); }
    HALMO_FILTER_OP M onlySecond (M a, M b) noexcept { return (M) (~a & b); }
    HALMO_FILTER_OP V select (M m, V a, V b) noexcept { return _mm512_mask_blend_ps (m, b, a); }
    HALMO_FILTER_OP int bits (M m) noexcept { return (int) m; }
    HALMO_FILTER_OP M laneMask (std::uint32_t bits) noexcept { return (M) (bits & 0xFFFFu); }
    template <typename Read>
    HALMO_FILTER_OP V make (Read read) noexcept
    {
        return _mm512_setr_ps (read (0), read (1), read (2), read (3), read (4), read (5), read (6), read (7), read (8), read (9),
                               read (10), read (11), read (12), read (13), read (14), read (15));
    }
    HALMO_FILTER_OP M notEqual (V a, V b) noexcept { return _mm512_cmp_ps_mask (a, b, _CMP_NEQ_UQ); }
    HALMO_FILTER_OP M both (M a, M b) noexcept { return (M) (a & b); }

    using D = __m512d;
    using DM = __mmask8;
    HALMO_FILTER_OP D lowerHalf (V v) noexcept { return _mm512_cvtps_pd (_mm512_castps512_ps256 (v)); }
    HALMO_FILTER_OP D upperHalf (V v) noexcept
    {
        return _mm512_cvtps_pd (_mm256_castpd_ps (_mm512_extractf64x4_pd (_mm512_castps_pd (v), 1)));
    }
    HALMO_FILTER_OP V toFloats (D lower, D upper) noexcept
    {
        const __m512d low = _mm512_castps_pd (_mm512_castps256_ps512 (_mm512_cvtpd_ps (lower)));
        return _mm512_castpd_ps (_mm512_insertf64x4 (low, _mm256_castps_pd (_mm512_cvtpd_ps (upper)), 1));
    }
    HALMO_FILTER_OP D splatDouble (double x) noexcept { return _mm512_set1_pd (x); }
    HALMO_FILTER_OP D add (D a, D b) noexcept { return _mm512_add_pd (a, b); }
    HALMO_FILTER_OP D sub (D a, D b) noexcept { return _mm512_sub_pd (a, b); }
    HALMO_FILTER_OP D mul (D a, D b) noexcept { return _mm512_mul_pd (a, b); }
    HALMO_FILTER_OP D div (D a, D b) noexcept { return _mm512_div_pd (a, b); }
    HALMO_FILTER_OP D abs (D a) noexcept
    {
        return _mm512_castsi512_pd (_mm512_and_si512 (_mm512_set1_epi64 (0x7fffffffffffffffLL), _mm512_castpd_si512 (a)));
    }
    HALMO_FILTER_OP D keepBits (D a, std::uint64_t bits) noexcept
    {
        return _mm512_castsi512_pd (_mm512_and_si512 (_mm512_castpd_si512 (a), _mm512_set1_epi64 ((long long) bits)));
    }
    HALMO_FILTER_OP D setBits (D a, std::uint64_t bits) noexcept
    {
        return _mm512_castsi512_pd (_mm512_or_si512 (_mm512_castpd_si512 (a), _mm512_set1_epi64 ((long long) bits)));
    }
    HALMO_FILTER_OP DM greater (D a, D b) noexcept { return _mm512_cmp_pd_mask (a, b, _CMP_GT_OQ); }
    HALMO_FILTER_OP DM less (D a, D b) noexcept { return _mm512_cmp_pd_mask (a, b, _CMP_LT_OQ); }
    HALMO_FILTER_OP DM atLeast (D a, D b) noexcept { return _mm512_cmp_pd_mask (a, b, _CMP_GE_OQ); }
    HALMO_FILTER_OP DM atMost (D a, D b) noexcept { return _mm512_cmp_pd_mask (a, b, _CMP_LE_OQ); }
    HALMO_FILTER_OP D select (DM m, D a, D b) noexcept { return _mm512_mask_blend_pd (m, b, a); }
    HALMO_FILTER_OP int bits (DM m) noexcept { return (int) m; }

    HALMO_FILTER_OP V saturate (V x) noexcept
    {
        return stringmodel::HALMO_FILTER_MATH_NAMESPACE::saturateWith<stringmodel::HALMO_FILTER_MATH_NAMESPACE::SixteenFloats> (x);
    }
};
#endif
#undef HALMO_FILTER_OP

// The drive, filters and saturation of up to maxFilterLanes voices, O::width side by side in each
// register and the registers stage by stage, so that one group's saturators work while another's
// wait on their inputs. The chain's state is in lane-major arrays (FilterLaneState), loaded and
// stored a register at a time; only what other stages set (the smoothed cutoff and resonance, the
// state-variable coefficients and types, the velocity) is read from the voices. Every lane takes
// its own voice's steps in the plain form's order, with O::saturate in place of chainTanh, so each
// voice comes out bit for bit as the plain chain (the one-voice renderDriveAndFilters) gives it.
// Lanes outside `running` are worked on too (from a sum of 0, their voices only read), but
// their ladder caches stand still.
template <class O>
class FilterLanes
{
public:
    using V = typename O::V;
    using M = typename O::M;

    FilterLanes (FilterLaneState& laneState, SynthVoice* const* laneVoices, int laneCount, float* laneSums, std::uint32_t runningLanes) noexcept
        : state (laneState), voices (laneVoices), sums (laneSums), groups ((laneCount + O::width - 1) / O::width), running (runningLanes)
    {
        // Lanes that do not run start from 0 whatever their entries hold.
        for (int group = 0; group < groups; ++group)
            x[group] = O::select (runningMask (group), load (sums, group), O::splat (0.0f));
    }

    void render (const VoiceFilterCallValues& call, float lfo3) noexcept
    {
        const auto& drive = call.drive;
        if (drive.blend > 1.0e-4f)
            for (int group = 0; group < groups; ++group)
            {
                const V shaped = O::div (O::saturate (O::mul (O::splat (drive.gain), x[group])), O::splat (drive.normaliser));
                x[group] = O::add (x[group], O::mul (O::sub (shaped, x[group]), O::splat (drive.blend)));
            }

        if (! call.bypass)
        {
            switch (call.firstStage)
            {
                case FirstFilterStage::ripple: ripple (call); break;
                case FirstFilterStage::ladder: ladder (0, call.sampleRate); break;
                case FirstFilterStage::stateVariable: stateVariable (&SynthVoice::mainFilter, state.mainFilter, 0); break;
                case FirstFilterStage::off: break;
            }

            if (call.secondStage != SecondFilterStage::off)
                stateVariable (&SynthVoice::secondFilter, state.secondFilter, 1);

            switch (call.thirdStage)
            {
                case ThirdFilterStage::clip:
                    for (int group = 0; group < groups; ++group)
                        x[group] = O::mul (O::splat (0.94f), O::saturate (O::mul (O::splat (1.18f), x[group])));
                    break;
                case ThirdFilterStage::ladderTone: ladder (1, call.sampleRate); break;
                case ThirdFilterStage::allpass: thirdStageAllpass (0.1f * lfo3 + 0.42f); break;
                case ThirdFilterStage::off: break;
            }

            for (int group = 0; group < groups; ++group)
            {
                const V saturated = O::saturate (O::mul (O::splat (drive.saturationGain), x[group]));
                x[group] = O::add (x[group], O::mul (O::sub (saturated, x[group]), O::splat (drive.saturationBlend)));
            }
        }

        for (int group = 0; group < groups; ++group)
            store (sums, group, x[group]);
    }

private:
    static constexpr std::size_t maxGroups = (std::size_t) (maxFilterLanes / O::width);

    static V load (const float* lanes, int group) noexcept { return O::load (lanes + O::width * group); }
    static void store (float* lanes, int group, V value) noexcept { O::store (lanes + O::width * group, value); }
    static V clamp (V x, float low, float high) noexcept { return O::min (O::splat (high), O::max (O::splat (low), x)); }

    // A value each lane's voice holds.
    template <typename Read>
    V gather (int group, Read read) const noexcept
    {
        SynthVoice* const* groupVoices = voices + O::width * group;
        return O::make ([groupVoices, &read] (int i) { return read (*groupVoices[i]); });
    }

    V gatherVoice (int group, float SynthVoice::*field) const noexcept
    {
        return gather (group, [field] (const SynthVoice& voice) { return voice.*field; });
    }

    // A value of the control step's part: the lanes' row while they hold it, else the voices'.
    V controlValue (int group, float SynthVoice::*field, const float* row) const noexcept
    {
        return state.controlHeld ? load (row, group) : gatherVoice (group, field);
    }

    // The lanes of `group` that run.
    M runningMask (int group) const noexcept { return O::laneMask (running >> (O::width * group)); }

    // allpass1 on each lane; the two states are updated in place.
    static V allpass (V in, V coefficient, V& lastInput, V& lastOutput) noexcept
    {
        const V c = clamp (coefficient, -0.98f, 0.98f);
        const V y = O::add (O::sub (lastInput, O::mul (c, in)), O::mul (c, lastOutput));
        lastInput = in;
        lastOutput = y;
        return y;
    }

    void ripple (const VoiceFilterCallValues& call) noexcept
    {
        const V mix = O::splat (clamp01 (0.24f * call.shapedAether + 0.1f));
        const V aetherTerm = O::splat (0.3f * call.shapedAether);
        auto& rs = state.rippleState;
        for (int group = 0; group < groups; ++group)
        {
            const V velocity = controlValue (group, &SynthVoice::velocity, state.velocity);
            const V cutoff = controlValue (group, &SynthVoice::smoothedCutoff, state.smoothedCutoff);
            V firstInput = load (rs[firstAllpassInput], group);
            V firstOutput = load (rs[firstAllpassOutput], group);
            V secondInput = load (rs[secondAllpassInput], group);
            V secondOutput = load (rs[secondAllpassOutput], group);
            V feedbackState = load (rs[rippleFeedback], group);

            const V feedback = clamp (O::add (O::add (O::mul (O::splat (0.06f), velocity), aetherTerm), O::splat (0.14f)), 0.0f, 0.42f);
            const V coefficient = clamp (O::add (O::div (O::mul (O::splat (0.7f), cutoff), O::splat (20000.0f)), O::splat (0.18f)), 0.06f, 0.94f);
            const V in = O::add (O::mul (feedback, feedbackState), x[group]);
            const V first = allpass (in, coefficient, firstInput, firstOutput);
            const V rippled = O::sub (allpass (first, O::mul (O::splat (-0.82f), coefficient), secondInput, secondOutput), in);
            feedbackState = O::add (feedbackState, O::mul (O::sub (rippled, feedbackState), O::splat (0.09f)));
            x[group] = clamp (O::add (x[group], O::mul (mix, rippled)), -3.0f, 3.0f);

            store (rs[firstAllpassInput], group, firstInput);
            store (rs[firstAllpassOutput], group, firstOutput);
            store (rs[secondAllpassInput], group, secondInput);
            store (rs[secondAllpassOutput], group, secondOutput);
            store (rs[rippleFeedback], group, feedbackState);
        }
    }

    // Shares the ripple's first all-pass state on purpose.
    void thirdStageAllpass (float coefficient) noexcept
    {
        auto& rs = state.rippleState;
        for (int group = 0; group < groups; ++group)
        {
            V lastInput = load (rs[firstAllpassInput], group);
            V lastOutput = load (rs[firstAllpassOutput], group);
            x[group] = allpass (x[group], O::splat (coefficient), lastInput, lastOutput);
            store (rs[firstAllpassInput], group, lastInput);
            store (rs[firstAllpassOutput], group, lastOutput);
        }
    }

    // VoiceStateVariableFilter::processSample on each lane: all three outputs, each lane taking the
    // one its filter's type asks for. `states` holds the filter's first and second state; `f` is
    // the filter's index in the lanes' control rows (0 main, 1 second).
    void stateVariable (VoiceStateVariableFilter SynthVoice::*filter, float (&states)[2][FilterLaneState::lanes], int f) noexcept
    {
        using Type = VoiceStateVariableFilter::Type;
        const auto& rows = state.stateVariable[f];
        for (int group = 0; group < groups; ++group)
        {
            V g, h, r2;
            M bandPass, highPass;
            if (state.controlHeld)
            {
                g = load (rows[svG], group);
                h = load (rows[svH], group);
                r2 = load (rows[svR2], group);
                bandPass = O::laneMask (state.bandPassLanes[f] >> (O::width * group));
                highPass = O::laneMask (state.highPassLanes[f] >> (O::width * group));
            }
            else
            {
                const auto coefficient = [filter] (float VoiceStateVariableFilter::Coefficients::*c)
                {
                    return [filter, c] (const SynthVoice& voice) { return (voice.*filter).coefficients().*c; };
                };
                SynthVoice* const* groupVoices = voices + O::width * group;
                const auto typeMask = [groupVoices, filter] (Type type)
                {
                    std::uint32_t lanes = 0;
                    for (int i = 0; i < O::width; ++i)
                        lanes |= (groupVoices[i]->*filter).getType() == type ? 1u << i : 0u;
                    return O::laneMask (lanes);
                };
                g = gather (group, coefficient (&VoiceStateVariableFilter::Coefficients::g));
                h = gather (group, coefficient (&VoiceStateVariableFilter::Coefficients::h));
                r2 = gather (group, coefficient (&VoiceStateVariableFilter::Coefficients::r2));
                bandPass = typeMask (Type::bandpass);
                highPass = typeMask (Type::highpass);
            }
            const V first = load (states[0], group);
            const V second = load (states[1], group);

            const V highPassOut = O::mul (h, O::sub (O::sub (x[group], O::mul (first, O::add (g, r2))), second));
            const V bandPassOut = O::add (O::mul (highPassOut, g), first);
            const V nextFirst = O::add (O::mul (highPassOut, g), bandPassOut);
            const V lowPassOut = O::add (O::mul (bandPassOut, g), second);
            const V nextSecond = O::add (O::mul (bandPassOut, g), lowPassOut);

            const V out = O::select (bandPass, bandPassOut, lowPassOut);
            x[group] = O::select (highPass, highPassOut, out);

            store (states[0], group, nextFirst);
            store (states[1], group, nextSecond);
        }
    }

    // ladderCoefficients for every running lane, the test for a recalculation a register at a
    // time and the recalculation itself (rare: at most every ninth sample of a voice) lane by lane.
    void ladderCoefficientLanes (int use, double sampleRate, V* g, V* k) noexcept
    {
        float* cachedCutoff = state.ladderCache[2 * use];
        float* cachedResonance = state.ladderCache[2 * use + 1];
        float* gs = state.rippleState[ladderCoefficientSlot (use)];
        float* ks = state.rippleState[ladderFeedbackSlot (use)];
        float* countdown = state.rippleState[ladderCountdownSlot (use)];
        const V resonanceScale = O::splat (use == 0 ? 0.85f : 0.66f);
        constexpr std::uint32_t groupLanes = (1u << O::width) - 1u;

        for (int group = 0; group < groups; ++group)
        {
            const V smoothedCutoff = controlValue (group, &SynthVoice::smoothedCutoff, state.smoothedCutoff);
            const V cutoff = use == 0 ? smoothedCutoff : O::mul (O::splat (0.78f), smoothedCutoff);
            const V resonance = O::mul (resonanceScale, controlValue (group, &SynthVoice::smoothedResonance, state.smoothedResonance));
            const V fc = clamp (cutoff, 20.0f, 19500.0f);
            const V r = clamp (resonance, 0.01f, 2.0f);

            const V remaining = load (countdown, group);
            const M cutoffMoved = O::greater (O::abs (O::sub (load (cachedCutoff, group), fc)), O::max (O::splat (8.0f), O::mul (O::splat (0.006f), fc)));
            const M resonanceMoved = O::greater (O::abs (O::sub (load (cachedResonance, group), r)), O::splat (0.0035f));
            const M due = O::either (O::atMost (remaining, O::splat (0.0f)), O::either (cutoffMoved, resonanceMoved));
            const M counts = O::onlySecond (due, runningMask (group));
            store (countdown, group, O::select (counts, O::sub (remaining, O::splat (1.0f)), remaining));

            if (std::uint32_t recalculate = (std::uint32_t) O::bits (due) & (running >> (O::width * group)) & groupLanes)
            {
                alignas (64) float fcs[O::width], rs[O::width];
                O::store (fcs, fc);
                O::store (rs, r);
                for (int i = 0; recalculate != 0; ++i, recalculate >>= 1)
                    if ((recalculate & 1u) != 0)
                    {
                        const int l = O::width * group + i;
                        recalculateLadder (fcs[i], rs[i], cachedCutoff[l], cachedResonance[l], gs[l], ks[l], countdown[l], sampleRate);
                    }
            }
        }
        for (int group = 0; group < groups; ++group)
        {
            g[group] = load (gs, group);
            k[group] = load (ks, group);
        }
    }

    // The first stage's ladder (use 0) or the third stage's "Ladder Tone" (use 1).
    void ladder (int use, double sampleRate) noexcept
    {
        V g[maxGroups], k[maxGroups], s[maxGroups][4], t[maxGroups][4];
        ladderCoefficientLanes (use, sampleRate, g, k);
        for (int group = 0; group < groups; ++group)
            for (int stage = 0; stage < 4; ++stage)
            {
                s[group][stage] = load (state.ladderState[stage], group);
                t[group][stage] = load (state.ladderSaturated[stage], group);
            }

        V before[maxGroups];
        for (int group = 0; group < groups; ++group)
            before[group] = O::saturate (O::mul (O::splat (1.18f), O::sub (x[group], O::mul (k[group], s[group][3]))));
        for (int stage = 0; stage < 4; ++stage)
            for (int group = 0; group < groups; ++group)
            {
                s[group][stage] = O::add (s[group][stage], O::mul (O::sub (before[group], t[group][stage]), g[group]));
                t[group][stage] = O::saturate (O::mul (O::splat (1.04f), s[group][stage]));
                before[group] = t[group][stage];
            }
        for (int group = 0; group < groups; ++group)
        {
            x[group] = O::saturate (O::mul (O::splat (0.96f), s[group][3]));
            for (int stage = 0; stage < 4; ++stage)
            {
                store (state.ladderState[stage], group, s[group][stage]);
                store (state.ladderSaturated[stage], group, t[group][stage]);
            }
        }
    }

    FilterLaneState& state;
    SynthVoice* const* voices;
    float* sums;
    int groups;
    std::uint32_t running;
    V x[maxGroups];
};

// The control step's filter part (updateFilterControlStep) for the held lanes that run, O::width
// side by side, on the lanes' rows: each lane takes its voice's steps in the one-voice form's
// order, the filters' tangents, reciprocals and divisions included (in double where it works in
// double), so each comes out bit for bit as the one-voice form leaves it. A filter whose settings
// have not moved keeps its coefficients, as the one-voice form's; the rare tangent the fast form
// cannot round with certainty (and any angle outside its range) is the one-voice tangent's.
template <class O>
class ControlLanes
{
public:
    using V = typename O::V;
    using M = typename O::M;
    using D = typename O::D;
    using DM = typename O::DM;

    static void step (FilterLaneState& state, SynthVoice* const* voices, int count, const FilterControlLaneValues& in) noexcept
    {
        const int groups = (count + O::width - 1) / O::width;
        for (int group = 0; group < groups; ++group)
        {
            const std::uint32_t runningBits = (in.running >> (O::width * group)) & groupLanes;
            if (runningBits == 0)
                continue;
            const M running = O::laneMask (runningBits);
            SynthVoice* const* groupVoices = voices + O::width * group;
            const auto read = [groupVoices] (float SynthVoice::*field)
            { return O::make ([groupVoices, field] (int i) { return groupVoices[i]->*field; }); };
            const float* thirds = in.thirdEnvelopes + O::width * group;
            const V third = O::make ([thirds] (int i) { return thirds[i]; });
            const V filterEnvelope = read (&SynthVoice::filterEnvLevel);
            const V velocity = load (state.velocity, group);
            const V toFilter = load (state.velocityToFilter, group);

            V cutoff = O::mul (O::mul (O::splat (in.cutoffBase), load (state.keyFactor, group)),
                               O::add (O::splat (1.0f), O::mul (O::mul (O::splat (4.0f), filterEnvelope), O::splat (in.envelopeDepth))));
            cutoff = O::mul (cutoff, O::add (O::splat (1.0f), load (state.cutoffVariation, group)));
            cutoff = O::mul (cutoff, O::add (O::splat (1.0f), O::mul (O::splat (in.brightTerm), read (&SynthVoice::brightnessFollower))));
            cutoff = O::select (O::greater (toFilter, O::splat (0.0f)),
                                O::mul (cutoff, O::add (O::mul (O::mul (O::splat (3.0f), toFilter), velocity), O::splat (1.0f))), cutoff);
            cutoff = O::mul (cutoff, O::mul (O::add (O::splat (1.0f), O::mul (O::splat (in.aetherVelocity), velocity)),
                                             O::add (O::add (O::splat (1.0f), O::mul (O::splat (0.06f), third)), O::splat (in.randomTerm))));

            V motion = O::add (O::add (O::splat (in.lfoMotion), O::mul (O::splat (in.driftMotion), read (&SynthVoice::slowDrift))),
                               O::splat (in.signalMotion));
            if (in.breathe)
            {
                const double phase = in.breathPhase;
                motion = O::add (motion, O::make ([groupVoices, phase] (int i) { return 0.08f * fastSin (phase + groupVoices[i]->voiceSeed); }));
            }

            const V target = clamp (O::mul (O::add (O::splat (1.0f), clamp (motion, -0.55f, 0.85f)), cutoff), 20.0f, 20000.0f);
            const V lastCutoff = load (state.smoothedCutoff, group);
            const V lastResonance = load (state.smoothedResonance, group);
            const V smoothedCutoff = clamp (O::add (lastCutoff, O::mul (O::sub (target, lastCutoff), O::splat (0.0065f))), 20.0f, 20000.0f);
            const V smoothedResonance = clamp (O::add (lastResonance, O::mul (O::sub (O::splat (in.targetResonance), lastResonance), O::splat (0.0065f))),
                                               0.01f, in.resonanceCeiling);
            store (state.smoothedCutoff, group, O::select (running, smoothedCutoff, lastCutoff));
            store (state.smoothedResonance, group, O::select (running, smoothedResonance, lastResonance));

            if (in.bypass)
                continue;
            if (in.mainStateVariable)
                setFilter (state.stateVariable[0], group, runningBits, clamp (smoothedCutoff, 20.0f, in.mainCeiling), smoothedResonance,
                           in.sampleRate);
            if (in.secondStage == SecondFilterStage::off)
                continue;
            const V secondCutoff = O::mul (O::mul (O::mul (O::add (O::mul (O::splat (in.secondEnvelopeScale), filterEnvelope), O::splat (0.52f)),
                                                           smoothedCutoff),
                                                   O::splat (in.secondScale)),
                                           O::splat (in.lfoFactor));
            setFilter (state.stateVariable[1], group, runningBits, clamp (secondCutoff, 30.0f, in.secondCeiling),
                       clamp (O::mul (O::splat (0.86f), smoothedResonance), 0.01f, in.resonanceCeiling), in.sampleRate);
        }

        // The second filter's type is the stage's.
        if (! in.bypass && in.secondStage != SecondFilterStage::off)
        {
            const std::uint32_t running = in.running;
            state.bandPassLanes[1] = (state.bandPassLanes[1] & ~running) | (in.secondStage == SecondFilterStage::bandPass ? running : 0u);
            state.highPassLanes[1] = (state.highPassLanes[1] & ~running) | (in.secondStage == SecondFilterStage::highPass ? running : 0u);
        }
    }

private:
    static constexpr std::uint32_t groupLanes = O::width == 32 ? ~0u : (1u << O::width) - 1u;

    static V load (const float* lanes, int group) noexcept { return O::load (lanes + O::width * group); }
    static void store (float* lanes, int group, V value) noexcept { O::store (lanes + O::width * group, value); }
    static V clamp (V x, float low, float high) noexcept { return O::min (O::splat (high), O::max (O::splat (low), x)); }

    // tangentAsFloat's double on half the lanes; the lanes (from `shift` on) whose float it cannot
    // give go into `fallback`.
    static D tangent (D x, std::uint32_t& fallback, int shift) noexcept
    {
        using namespace quickSinDetail;
        const DM above = O::greater (x, O::splatDouble (0.78539816339744828));
        const D y = O::select (above, O::add (O::sub (O::splatDouble (halfPiHigh), x), O::splatDouble (halfPiLow)), x);
        const D z = O::mul (y, y);
        const D p = O::sub (O::mul (O::add (O::mul (O::splatDouble (-1.30936939181383777646e4), z), O::splatDouble (1.15351664838587416140e6)), z),
                            O::splatDouble (1.79565251976484877988e7));
        D q = O::sub (O::mul (O::add (z, O::splatDouble (1.36812963470692954678e4)), z), O::splatDouble (1.32089234440210967447e6));
        q = O::sub (O::mul (O::add (O::mul (q, z), O::splatDouble (2.50083801823357915839e7)), z), O::splatDouble (5.38695755929454629881e7));
        const D numerator = O::mul (y, O::add (q, O::mul (z, p)));
        const D t = O::div (O::select (above, q, numerator), O::select (above, numerator, q));

        // The distance of the double from the float grid's halfway point, as tangentAsFloat takes
        // it: its 29 lowest bits put under 2^52 make 2^52 plus that count, exactly.
        const D fromHalfway = O::sub (O::setBits (O::keepBits (t, (std::uint64_t { 1 } << 29) - 1), 0x4330000000000000ull),
                                      O::splatDouble (4503599627370496.0 + 268435456.0));
        const int near = O::bits (O::atMost (O::abs (fromHalfway), O::splatDouble (64.0)));
        const int inRange = O::bits (O::atLeast (x, O::splatDouble (1.0e-6))) & O::bits (O::less (x, O::splatDouble (1.57)));
        constexpr int half = (1 << (O::width / 2)) - 1;
        fallback |= (std::uint32_t) ((near | ~inRange) & half) << shift;
        return t;
    }

    // setCutoffAndResonance of the filter whose rows are `rows` for the running lanes whose
    // settings moved.
    static void setFilter (float (&rows)[5][FilterLaneState::lanes], int group, std::uint32_t runningBits, V cutoff, V resonance,
                           double sampleRate) noexcept
    {
        const V lastCutoff = load (rows[svCutoff], group);
        const V lastResonance = load (rows[svResonance], group);
        const std::uint32_t moving = (std::uint32_t) O::bits (O::either (O::notEqual (cutoff, lastCutoff), O::notEqual (resonance, lastResonance)))
                                     & runningBits;
        if (moving == 0)
            return;

        const D pi = O::splatDouble (juce::MathConstants<double>::pi);
        const D rate = O::splatDouble (sampleRate);
        std::uint32_t fallback = 0;
        const D lower = tangent (O::div (O::mul (pi, O::lowerHalf (cutoff)), rate), fallback, 0);
        const D upper = tangent (O::div (O::mul (pi, O::upperHalf (cutoff)), rate), fallback, O::width / 2);
        V g = O::toFloats (lower, upper);
        if ((fallback &= moving) != 0)
        {
            alignas (64) float cutoffs[O::width], gs[O::width];
            O::store (cutoffs, cutoff);
            O::store (gs, g);
            for (int i = 0; fallback != 0; ++i, fallback >>= 1)
                if ((fallback & 1u) != 0)
                    gs[i] = tangentAsFloat (juce::MathConstants<double>::pi * cutoffs[i] / sampleRate);
            g = O::load (gs);
        }

        // 1 / resonance in float is the double quotient rounded to float: a double carries more
        // than twice a float's bits, so rounding twice lands where rounding once does.
        const V r2 = O::div (O::splat (1.0f), resonance);
        const V r2g = O::mul (r2, g), gg = O::mul (g, g);
        const D one = O::splatDouble (1.0);
        const V h = O::toFloats (O::div (one, O::add (O::add (one, O::lowerHalf (r2g)), O::lowerHalf (gg))),
                                 O::div (one, O::add (O::add (one, O::upperHalf (r2g)), O::upperHalf (gg))));

        const M set = O::laneMask (moving);
        store (rows[svCutoff], group, O::select (set, cutoff, lastCutoff));
        store (rows[svResonance], group, O::select (set, resonance, lastResonance));
        store (rows[svG], group, O::select (set, g, load (rows[svG], group)));
        store (rows[svH], group, O::select (set, h, load (rows[svH], group)));
        store (rows[svR2], group, O::select (set, r2, load (rows[svR2], group)));
    }
};
} // namespace

void controlHeldFilterLanes (FilterLaneState& state, SynthVoice* const* voices, int count, const FilterControlLaneValues& values) noexcept
{
    count = std::min (count, maxFilterLanes);
#if HALMO_FILTER_KERNEL_WIDTH >= 16
    if (count > 8)
    {
        ControlLanes<SixteenLanes>::step (state, voices, count, values);
        return;
    }
#endif
#if HALMO_FILTER_KERNEL_WIDTH >= 8
    if (count > 4)
    {
        ControlLanes<EightLanes>::step (state, voices, count, values);
        return;
    }
#endif
    ControlLanes<FourLanes>::step (state, voices, count, values);
}

// `voices` and `sums` hold a multiple of sixteen lanes (the lanes past `count` repeat a voice and
// are not in `running`); `sums` is 64-byte aligned. A call of few voices takes the narrowest
// registers that hold them all, so no lanes past a group of four are worked on for nothing.
void renderHeldFilterLanes (FilterLaneState& state, SynthVoice* const* voices, int count, float* sums, std::uint32_t running,
                            const VoiceFilterCallValues& call, float lfo3) noexcept
{
    count = std::min (count, maxFilterLanes);
#if HALMO_FILTER_KERNEL_WIDTH >= 16
    if (count > 8)
    {
        FilterLanes<SixteenLanes> (state, voices, count, sums, running).render (call, lfo3);
        return;
    }
#endif
#if HALMO_FILTER_KERNEL_WIDTH >= 8
    if (count > 4)
    {
        FilterLanes<EightLanes> (state, voices, count, sums, running).render (call, lfo3);
        return;
    }
#endif
    FilterLanes<FourLanes> (state, voices, count, sums, running).render (call, lfo3);
}
} // namespace engine::HALMO_FILTER_KERNEL_NAMESPACE
