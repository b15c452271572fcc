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

#include "engine/FilterStages.h"
#include "engine/FilterStagesLadder.h"
#include "engine/StringModelSaturation.h"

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
// Lanes outside `running` are worked on too (their sums are 0 and their voices are only read), but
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
        for (int group = 0; group < groups; ++group)
            x[group] = load (sums, group);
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
                case FirstFilterStage::stateVariable: stateVariable (&SynthVoice::mainFilter, state.mainFilter); break;
                case FirstFilterStage::off: break;
            }

            if (call.secondStage != SecondFilterStage::off)
                stateVariable (&SynthVoice::secondFilter, state.secondFilter);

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
            const V velocity = gatherVoice (group, &SynthVoice::velocity);
            const V cutoff = gatherVoice (group, &SynthVoice::smoothedCutoff);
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
    // one its filter's type asks for. `states` holds the filter's first and second state.
    void stateVariable (VoiceStateVariableFilter SynthVoice::*filter, float (&states)[2][FilterLaneState::lanes]) noexcept
    {
        using Type = VoiceStateVariableFilter::Type;
        for (int group = 0; group < groups; ++group)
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
            const V g = gather (group, coefficient (&VoiceStateVariableFilter::Coefficients::g));
            const V h = gather (group, coefficient (&VoiceStateVariableFilter::Coefficients::h));
            const V r2 = gather (group, coefficient (&VoiceStateVariableFilter::Coefficients::r2));
            const V first = load (states[0], group);
            const V second = load (states[1], group);

            const V highPass = O::mul (h, O::sub (O::sub (x[group], O::mul (first, O::add (g, r2))), second));
            const V bandPass = O::add (O::mul (highPass, g), first);
            const V nextFirst = O::add (O::mul (highPass, g), bandPass);
            const V lowPass = O::add (O::mul (bandPass, g), second);
            const V nextSecond = O::add (O::mul (bandPass, g), lowPass);

            const V out = O::select (typeMask (Type::bandpass), bandPass, lowPass);
            x[group] = O::select (typeMask (Type::highpass), highPass, out);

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
            const V smoothedCutoff = gatherVoice (group, &SynthVoice::smoothedCutoff);
            const V cutoff = use == 0 ? smoothedCutoff : O::mul (O::splat (0.78f), smoothedCutoff);
            const V resonance = O::mul (resonanceScale, gatherVoice (group, &SynthVoice::smoothedResonance));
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
} // namespace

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
