// The drive and filter chain of many voices side by side (renderDriveAndFilters on voice lists).
// This file is compiled once per instruction set, each time inside its own namespace
// (HALMO_FILTER_KERNEL_NAMESPACE) and with everything it includes already seen under the
// library's own flags, so the wider forms share no function with the SSE2 one: FilterStages.cpp,
// FilterLanesAvx2.cpp and FilterLanesAvx512.cpp include it, nothing else does. Every form gives
// the same bits: the wider ones only encode the same four-lane operations differently (three
// operands, and 32 registers with AVX-512) and never fuse a multiply with an add.

#include "engine/FilterStages.h"
#include "engine/FilterStagesLadder.h"
#include "engine/StringModelSaturation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <emmintrin.h>

#ifndef HALMO_FILTER_KERNEL_NAMESPACE
#error "define HALMO_FILTER_KERNEL_NAMESPACE before including the filter kernel"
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

// The chain's saturation of four lanes: the same steps as the one-voice form's. The wider forms
// take them inline, where their extra registers hold the ladder's states across them.
inline __m128 chainTanhLanes (__m128 x) noexcept
{
#if HALMO_FILTER_KERNEL_INLINE_SATURATION
    return stringmodel::saturateLanesInline (x);
#else
    return stringmodel::saturateLanes (x);
#endif
}

// Four-float lane helpers. Each gives in every lane what the scalar expression it stands for gives
// (clamp keeps a NaN as std::clamp does; min and max take their operands in the order that
// makes that so).
inline __m128 splat (float x) noexcept { return _mm_set1_ps (x); }
inline __m128 clampLanes (__m128 x, float low, float high) noexcept
{
    return _mm_min_ps (splat (high), _mm_max_ps (splat (low), x));
}

// The drive, filters and saturation of up to maxFilterLanes voices, four side by side in each
// register and the registers stage by stage, so that one group's saturators work while another's
// wait on their inputs. The chain's state is in lane-major arrays (FilterLaneState), loaded and
// stored four lanes at a time; only what other stages set (the smoothed cutoff and resonance,
// the state-variable coefficients and types, the velocity) is read from the voices. Every lane
// takes its own voice's steps in the plain form's order, with chainTanhLanes in place of
// chainTanh, so each voice comes out bit for bit as the plain chain (the one-voice
// renderDriveAndFilters) gives it. Lanes outside `running` are worked on too (their sums are 0
// and their voices are only read), but their ladder caches stand still.
class FilterLanes
{
public:
    FilterLanes (FilterLaneState& laneState, SynthVoice* const* laneVoices, int laneCount, float* laneSums, std::uint32_t runningLanes) noexcept
        : state (laneState), voices (laneVoices), sums (laneSums), groups ((laneCount + 3) / 4), running (runningLanes)
    {
        for (int group = 0; group < groups; ++group)
            x[group] = _mm_load_ps (sums + 4 * group);
    }

    void render (const VoiceFilterCallValues& call, float lfo3) noexcept
    {
        const auto& drive = call.drive;
        if (drive.blend > 1.0e-4f)
            for (int group = 0; group < groups; ++group)
            {
                const __m128 shaped = _mm_div_ps (chainTanhLanes (_mm_mul_ps (splat (drive.gain), x[group])), splat (drive.normaliser));
                x[group] = _mm_add_ps (x[group], _mm_mul_ps (_mm_sub_ps (shaped, x[group]), splat (drive.blend)));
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
                        x[group] = _mm_mul_ps (splat (0.94f), chainTanhLanes (_mm_mul_ps (splat (1.18f), x[group])));
                    break;
                case ThirdFilterStage::ladderTone: ladder (1, call.sampleRate); break;
                case ThirdFilterStage::allpass: thirdStageAllpass (0.1f * lfo3 + 0.42f); break;
                case ThirdFilterStage::off: break;
            }

            for (int group = 0; group < groups; ++group)
            {
                const __m128 saturated = chainTanhLanes (_mm_mul_ps (splat (drive.saturationGain), x[group]));
                x[group] = _mm_add_ps (x[group], _mm_mul_ps (_mm_sub_ps (saturated, x[group]), splat (drive.saturationBlend)));
            }
        }

        for (int group = 0; group < groups; ++group)
            _mm_store_ps (sums + 4 * group, x[group]);
    }

private:
    static constexpr int maxGroups = maxFilterLanes / 4;

    static __m128 load (const float* lanes, int group) noexcept { return _mm_load_ps (lanes + 4 * group); }
    static void store (float* lanes, int group, __m128 value) noexcept { _mm_store_ps (lanes + 4 * group, value); }

    // A value each lane's voice holds. The lanes are put together in registers, not stored one by
    // one and loaded as a whole, which would stall the load.
    template <typename Read>
    __m128 gather (int group, Read read) const noexcept
    {
        const int l = 4 * group;
        return _mm_setr_ps (read (*voices[l]), read (*voices[l + 1]), read (*voices[l + 2]), read (*voices[l + 3]));
    }

    __m128 gatherVoice (int group, float SynthVoice::*field) const noexcept
    {
        return gather (group, [field] (const SynthVoice& voice) { return voice.*field; });
    }

    // All ones in the lanes of `group` that run.
    __m128 runningMask (int group) const noexcept
    {
        const auto bits = running >> (4 * group);
        const auto lane = [bits] (int i) { return (bits >> i) & 1u ? -1 : 0; };
        return _mm_castsi128_ps (_mm_setr_epi32 (lane (0), lane (1), lane (2), lane (3)));
    }

    // allpass1 on each lane; the two states are updated in place.
    static __m128 allpass (__m128 in, __m128 coefficient, __m128& lastInput, __m128& lastOutput) noexcept
    {
        const __m128 c = clampLanes (coefficient, -0.98f, 0.98f);
        const __m128 y = _mm_add_ps (_mm_sub_ps (lastInput, _mm_mul_ps (c, in)), _mm_mul_ps (c, lastOutput));
        lastInput = in;
        lastOutput = y;
        return y;
    }

    void ripple (const VoiceFilterCallValues& call) noexcept
    {
        const __m128 mix = splat (clamp01 (0.24f * call.shapedAether + 0.1f));
        const __m128 aetherTerm = splat (0.3f * call.shapedAether);
        auto& rs = state.rippleState;
        for (int group = 0; group < groups; ++group)
        {
            const __m128 velocity = gatherVoice (group, &SynthVoice::velocity);
            const __m128 cutoff = gatherVoice (group, &SynthVoice::smoothedCutoff);
            __m128 firstInput = load (rs[firstAllpassInput], group);
            __m128 firstOutput = load (rs[firstAllpassOutput], group);
            __m128 secondInput = load (rs[secondAllpassInput], group);
            __m128 secondOutput = load (rs[secondAllpassOutput], group);
            __m128 feedbackState = load (rs[rippleFeedback], group);

            const __m128 feedback = clampLanes (_mm_add_ps (_mm_add_ps (_mm_mul_ps (splat (0.06f), velocity), aetherTerm), splat (0.14f)), 0.0f, 0.42f);
            const __m128 coefficient = clampLanes (_mm_add_ps (_mm_div_ps (_mm_mul_ps (splat (0.7f), cutoff), splat (20000.0f)), splat (0.18f)), 0.06f, 0.94f);
            const __m128 in = _mm_add_ps (_mm_mul_ps (feedback, feedbackState), x[group]);
            const __m128 first = allpass (in, coefficient, firstInput, firstOutput);
            const __m128 rippled = _mm_sub_ps (allpass (first, _mm_mul_ps (splat (-0.82f), coefficient), secondInput, secondOutput), in);
            feedbackState = _mm_add_ps (feedbackState, _mm_mul_ps (_mm_sub_ps (rippled, feedbackState), splat (0.09f)));
            x[group] = clampLanes (_mm_add_ps (x[group], _mm_mul_ps (mix, rippled)), -3.0f, 3.0f);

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
            __m128 lastInput = load (rs[firstAllpassInput], group);
            __m128 lastOutput = load (rs[firstAllpassOutput], group);
            x[group] = allpass (x[group], splat (coefficient), lastInput, lastOutput);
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
            const auto typeMask = [this, filter, group] (Type type)
            {
                const auto is = [filter, type] (const SynthVoice& voice) { return (voice.*filter).getType() == type ? -1 : 0; };
                const int l = 4 * group;
                return _mm_castsi128_ps (_mm_setr_epi32 (is (*voices[l]), is (*voices[l + 1]), is (*voices[l + 2]), is (*voices[l + 3])));
            };
            const __m128 g = gather (group, coefficient (&VoiceStateVariableFilter::Coefficients::g));
            const __m128 h = gather (group, coefficient (&VoiceStateVariableFilter::Coefficients::h));
            const __m128 r2 = gather (group, coefficient (&VoiceStateVariableFilter::Coefficients::r2));
            const __m128 first = load (states[0], group);
            const __m128 second = load (states[1], group);

            const __m128 highPass = _mm_mul_ps (h, _mm_sub_ps (_mm_sub_ps (x[group], _mm_mul_ps (first, _mm_add_ps (g, r2))), second));
            const __m128 bandPass = _mm_add_ps (_mm_mul_ps (highPass, g), first);
            const __m128 nextFirst = _mm_add_ps (_mm_mul_ps (highPass, g), bandPass);
            const __m128 lowPass = _mm_add_ps (_mm_mul_ps (bandPass, g), second);
            const __m128 nextSecond = _mm_add_ps (_mm_mul_ps (bandPass, g), lowPass);

            const __m128 isBandPass = typeMask (Type::bandpass), isHighPass = typeMask (Type::highpass);
            const __m128 out = _mm_or_ps (_mm_and_ps (isBandPass, bandPass), _mm_andnot_ps (isBandPass, lowPass));
            x[group] = _mm_or_ps (_mm_and_ps (isHighPass, highPass), _mm_andnot_ps (isHighPass, out));

            store (states[0], group, nextFirst);
            store (states[1], group, nextSecond);
        }
    }

    // ladderCoefficients for every running lane, the test for a recalculation four lanes at a
    // time and the recalculation itself (rare: at most every ninth sample of a voice) lane by lane.
    void ladderCoefficientLanes (int use, double sampleRate, __m128* g, __m128* k) noexcept
    {
        float* cachedCutoff = state.ladderCache[2 * use];
        float* cachedResonance = state.ladderCache[2 * use + 1];
        float* gs = state.rippleState[ladderCoefficientSlot (use)];
        float* ks = state.rippleState[ladderFeedbackSlot (use)];
        float* countdown = state.rippleState[ladderCountdownSlot (use)];
        const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        const __m128 resonanceScale = splat (use == 0 ? 0.85f : 0.66f);

        for (int group = 0; group < groups; ++group)
        {
            const __m128 smoothedCutoff = gatherVoice (group, &SynthVoice::smoothedCutoff);
            const __m128 cutoff = use == 0 ? smoothedCutoff : _mm_mul_ps (splat (0.78f), smoothedCutoff);
            const __m128 resonance = _mm_mul_ps (resonanceScale, gatherVoice (group, &SynthVoice::smoothedResonance));
            const __m128 fc = clampLanes (cutoff, 20.0f, 19500.0f);
            const __m128 r = clampLanes (resonance, 0.01f, 2.0f);

            const __m128 remaining = load (countdown, group);
            const __m128 cutoffMoved = _mm_cmpgt_ps (_mm_and_ps (magnitude, _mm_sub_ps (load (cachedCutoff, group), fc)),
                                                     _mm_max_ps (splat (8.0f), _mm_mul_ps (splat (0.006f), fc)));
            const __m128 resonanceMoved = _mm_cmpgt_ps (_mm_and_ps (magnitude, _mm_sub_ps (load (cachedResonance, group), r)), splat (0.0035f));
            const __m128 due = _mm_or_ps (_mm_cmple_ps (remaining, _mm_setzero_ps()), _mm_or_ps (cutoffMoved, resonanceMoved));
            const __m128 counts = _mm_andnot_ps (due, runningMask (group));
            store (countdown, group, _mm_or_ps (_mm_and_ps (counts, _mm_sub_ps (remaining, splat (1.0f))), _mm_andnot_ps (counts, remaining)));

            if (int recalculate = _mm_movemask_ps (due) & (int) ((running >> (4 * group)) & 15u))
            {
                alignas (16) float fcs[4], rs[4];
                _mm_store_ps (fcs, fc);
                _mm_store_ps (rs, r);
                for (int i = 0; recalculate != 0; ++i, recalculate >>= 1)
                    if ((recalculate & 1) != 0)
                    {
                        const int l = 4 * group + i;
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
        __m128 g[maxGroups], k[maxGroups], s[maxGroups][4], t[maxGroups][4];
        ladderCoefficientLanes (use, sampleRate, g, k);
        for (int group = 0; group < groups; ++group)
            for (int stage = 0; stage < 4; ++stage)
            {
                s[group][stage] = load (state.ladderState[stage], group);
                t[group][stage] = load (state.ladderSaturated[stage], group);
            }

        __m128 before[maxGroups];
        for (int group = 0; group < groups; ++group)
            before[group] = chainTanhLanes (_mm_mul_ps (splat (1.18f), _mm_sub_ps (x[group], _mm_mul_ps (k[group], s[group][3]))));
        for (int stage = 0; stage < 4; ++stage)
            for (int group = 0; group < groups; ++group)
            {
                s[group][stage] = _mm_add_ps (s[group][stage], _mm_mul_ps (_mm_sub_ps (before[group], t[group][stage]), g[group]));
                t[group][stage] = chainTanhLanes (_mm_mul_ps (splat (1.04f), s[group][stage]));
                before[group] = t[group][stage];
            }
        for (int group = 0; group < groups; ++group)
        {
            x[group] = chainTanhLanes (_mm_mul_ps (splat (0.96f), s[group][3]));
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
    __m128 x[maxGroups];
};
} // namespace

// `voices` and `sums` hold a multiple of four lanes (the lanes past `count` repeat a voice and are
// not in `running`); `sums` is 16-byte aligned.
void renderHeldFilterLanes (FilterLaneState& state, SynthVoice* const* voices, int count, float* sums, std::uint32_t running,
                            const VoiceFilterCallValues& call, float lfo3) noexcept
{
    FilterLanes (state, voices, std::min (count, maxFilterLanes), sums, running).render (call, lfo3);
}
} // namespace engine::HALMO_FILTER_KERNEL_NAMESPACE
