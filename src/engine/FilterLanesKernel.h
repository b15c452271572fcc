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
// wait on their inputs. Every lane takes its own voice's steps in the plain form's order, with
// chainTanhLanes in place of chainTanh, so each voice comes out bit for bit as the plain chain
// (the one-voice renderDriveAndFilters) gives it.
class FilterLanes
{
public:
    FilterLanes (SynthVoice* const* laneVoices, float* laneSums, int laneCount) noexcept
        : voices (laneVoices), sums (laneSums), count (laneCount), groups ((laneCount + 3) / 4)
    {
        for (int group = 0; group < groups; ++group)
            x[group] = gather (group, [this] (int l) { return sums[l]; });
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
                case FirstFilterStage::stateVariable: stateVariable (&SynthVoice::mainFilter); break;
                case FirstFilterStage::off: break;
            }

            if (call.secondStage != SecondFilterStage::off)
                stateVariable (&SynthVoice::secondFilter);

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
            scatter (group, x[group], [this] (int l, float value) { sums[l] = value; });
    }

private:
    static constexpr int maxGroups = maxFilterLanes / 4;

    // The lanes past the last voice repeat its values: they are worked on and never written back.
    // The lanes are put together in registers, not stored one by one and loaded as a whole, which
    // would stall the load.
    int laneIndex (int l) const noexcept { return std::min (l, count - 1); }

    template <typename Read>
    __m128 gather (int group, Read read) const noexcept
    {
        const int l = 4 * group;
        return _mm_setr_ps (read (laneIndex (l)), read (laneIndex (l + 1)), read (laneIndex (l + 2)), read (laneIndex (l + 3)));
    }

    template <typename Write>
    void scatter (int group, __m128 lanes, Write write) const noexcept
    {
        alignas (16) float values[4];
        _mm_store_ps (values, lanes);
        for (int i = 0, l = 4 * group; i < 4 && l < count; ++i, ++l)
            write (l, values[i]);
    }

    __m128 gatherState (int group, float SynthVoice::*field) const noexcept
    {
        return gather (group, [this, field] (int l) { return voices[l]->*field; });
    }

    template <size_t size>
    __m128 gatherState (int group, std::array<float, size> SynthVoice::*field, size_t index) const noexcept
    {
        return gather (group, [this, field, index] (int l) { return (voices[l]->*field)[index]; });
    }

    template <size_t size>
    void scatterState (int group, __m128 lanes, std::array<float, size> SynthVoice::*field, size_t index) const noexcept
    {
        scatter (group, lanes, [this, field, index] (int l, float value) { (voices[l]->*field)[index] = value; });
    }

    // A voice's four floats `run` (a std::array<float, 4> of SynthVoice) for the four lanes of
    // `group`: one register per float, a voice per lane, by loading each voice's run whole and
    // transposing.
    void gatherRun (int group, std::array<float, 4> SynthVoice::*run, __m128* lanes) const noexcept
    {
        const int l = 4 * group;
        __m128 r0 = _mm_loadu_ps ((voices[laneIndex (l)]->*run).data());
        __m128 r1 = _mm_loadu_ps ((voices[laneIndex (l + 1)]->*run).data());
        __m128 r2 = _mm_loadu_ps ((voices[laneIndex (l + 2)]->*run).data());
        __m128 r3 = _mm_loadu_ps ((voices[laneIndex (l + 3)]->*run).data());
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
        lanes[0] = r0, lanes[1] = r1, lanes[2] = r2, lanes[3] = r3;
    }

    // The inverse of gatherRun, for the lanes that hold a voice.
    void scatterRun (int group, const __m128* lanes, std::array<float, 4> SynthVoice::*run) const noexcept
    {
        __m128 r0 = lanes[0], r1 = lanes[1], r2 = lanes[2], r3 = lanes[3];
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
        const __m128 rows[4] = { r0, r1, r2, r3 };
        for (int i = 0, l = 4 * group; i < 4 && l < count; ++i, ++l)
            _mm_storeu_ps ((voices[l]->*run).data(), rows[i]);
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
        for (int group = 0; group < groups; ++group)
        {
            const __m128 velocity = gatherState (group, &SynthVoice::velocity);
            const __m128 cutoff = gatherState (group, &SynthVoice::smoothedCutoff);
            __m128 firstInput = gatherState (group, &SynthVoice::rippleState, firstAllpassInput);
            __m128 firstOutput = gatherState (group, &SynthVoice::rippleState, firstAllpassOutput);
            __m128 secondInput = gatherState (group, &SynthVoice::rippleState, secondAllpassInput);
            __m128 secondOutput = gatherState (group, &SynthVoice::rippleState, secondAllpassOutput);
            __m128 feedbackState = gatherState (group, &SynthVoice::rippleState, rippleFeedback);

            const __m128 feedback = clampLanes (_mm_add_ps (_mm_add_ps (_mm_mul_ps (splat (0.06f), velocity), aetherTerm), splat (0.14f)), 0.0f, 0.42f);
            const __m128 coefficient = clampLanes (_mm_add_ps (_mm_div_ps (_mm_mul_ps (splat (0.7f), cutoff), splat (20000.0f)), splat (0.18f)), 0.06f, 0.94f);
            const __m128 in = _mm_add_ps (_mm_mul_ps (feedback, feedbackState), x[group]);
            const __m128 first = allpass (in, coefficient, firstInput, firstOutput);
            const __m128 rippled = _mm_sub_ps (allpass (first, _mm_mul_ps (splat (-0.82f), coefficient), secondInput, secondOutput), in);
            feedbackState = _mm_add_ps (feedbackState, _mm_mul_ps (_mm_sub_ps (rippled, feedbackState), splat (0.09f)));
            x[group] = clampLanes (_mm_add_ps (x[group], _mm_mul_ps (mix, rippled)), -3.0f, 3.0f);

            scatterState (group, firstInput, &SynthVoice::rippleState, firstAllpassInput);
            scatterState (group, firstOutput, &SynthVoice::rippleState, firstAllpassOutput);
            scatterState (group, secondInput, &SynthVoice::rippleState, secondAllpassInput);
            scatterState (group, secondOutput, &SynthVoice::rippleState, secondAllpassOutput);
            scatterState (group, feedbackState, &SynthVoice::rippleState, rippleFeedback);
        }
    }

    // Shares the ripple's first all-pass state on purpose.
    void thirdStageAllpass (float coefficient) noexcept
    {
        for (int group = 0; group < groups; ++group)
        {
            __m128 lastInput = gatherState (group, &SynthVoice::rippleState, firstAllpassInput);
            __m128 lastOutput = gatherState (group, &SynthVoice::rippleState, firstAllpassOutput);
            x[group] = allpass (x[group], splat (coefficient), lastInput, lastOutput);
            scatterState (group, lastInput, &SynthVoice::rippleState, firstAllpassInput);
            scatterState (group, lastOutput, &SynthVoice::rippleState, firstAllpassOutput);
        }
    }

    // VoiceStateVariableFilter::processSample on each lane: all three outputs, each lane taking the
    // one its filter's type asks for.
    void stateVariable (VoiceStateVariableFilter SynthVoice::*filter) noexcept
    {
        using Type = VoiceStateVariableFilter::Type;
        for (int group = 0; group < groups; ++group)
        {
            const auto coefficient = [this, filter] (float VoiceStateVariableFilter::Coefficients::*c)
            {
                return [this, filter, c] (int l) { return (voices[l]->*filter).coefficients().*c; };
            };
            const auto typeMask = [this, filter, group] (Type type)
            {
                const auto is = [this, filter, type] (int l) { return (voices[l]->*filter).getType() == type ? -1 : 0; };
                const int l = 4 * group;
                return _mm_castsi128_ps (_mm_setr_epi32 (is (laneIndex (l)), is (laneIndex (l + 1)), is (laneIndex (l + 2)), is (laneIndex (l + 3))));
            };
            const __m128 g = gather (group, coefficient (&VoiceStateVariableFilter::Coefficients::g));
            const __m128 h = gather (group, coefficient (&VoiceStateVariableFilter::Coefficients::h));
            const __m128 r2 = gather (group, coefficient (&VoiceStateVariableFilter::Coefficients::r2));
            const __m128 first = gather (group, [this, filter] (int l) { return (voices[l]->*filter).firstState(); });
            const __m128 second = gather (group, [this, filter] (int l) { return (voices[l]->*filter).secondState(); });

            const __m128 highPass = _mm_mul_ps (h, _mm_sub_ps (_mm_sub_ps (x[group], _mm_mul_ps (first, _mm_add_ps (g, r2))), second));
            const __m128 bandPass = _mm_add_ps (_mm_mul_ps (highPass, g), first);
            const __m128 nextFirst = _mm_add_ps (_mm_mul_ps (highPass, g), bandPass);
            const __m128 lowPass = _mm_add_ps (_mm_mul_ps (bandPass, g), second);
            const __m128 nextSecond = _mm_add_ps (_mm_mul_ps (bandPass, g), lowPass);

            const __m128 isBandPass = typeMask (Type::bandpass), isHighPass = typeMask (Type::highpass);
            const __m128 out = _mm_or_ps (_mm_and_ps (isBandPass, bandPass), _mm_andnot_ps (isBandPass, lowPass));
            x[group] = _mm_or_ps (_mm_and_ps (isHighPass, highPass), _mm_andnot_ps (isHighPass, out));

            scatter (group, nextFirst, [this, filter] (int l, float value) { (voices[l]->*filter).firstState() = value; });
            scatter (group, nextSecond, [this, filter] (int l, float value) { (voices[l]->*filter).secondState() = value; });
        }
    }

    // The first stage's ladder (use 0) or the third stage's "Ladder Tone" (use 1).
    void ladder (int use, double sampleRate) noexcept
    {
        __m128 g[maxGroups], k[maxGroups], s[maxGroups][4], t[maxGroups][4];
        LadderCoefficients laneCoefficients[maxFilterLanes];
        for (int l = 0; l < count; ++l)
        {
            auto& voice = *voices[l];
            const float cutoff = use == 0 ? voice.smoothedCutoff : 0.78f * voice.smoothedCutoff;
            const float resonance = use == 0 ? 0.85f * voice.smoothedResonance : 0.66f * voice.smoothedResonance;
            laneCoefficients[l] = ladderCoefficients (voice, cutoff, resonance, use, sampleRate);
        }
        for (int group = 0; group < groups; ++group)
        {
            g[group] = gather (group, [&laneCoefficients] (int l) { return laneCoefficients[l].g; });
            k[group] = gather (group, [&laneCoefficients] (int l) { return laneCoefficients[l].k; });
            gatherRun (group, &SynthVoice::ladderState, s[group]);
            gatherRun (group, &SynthVoice::ladderSaturated, t[group]);
        }

        __m128 before[maxGroups];
        for (int group = 0; group < groups; ++group)
            before[group] = chainTanhLanes (_mm_mul_ps (splat (1.18f), _mm_sub_ps (x[group], _mm_mul_ps (k[group], s[group][3]))));
        for (size_t stage = 0; stage < 4; ++stage)
            for (int group = 0; group < groups; ++group)
            {
                s[group][stage] = _mm_add_ps (s[group][stage], _mm_mul_ps (_mm_sub_ps (before[group], t[group][stage]), g[group]));
                t[group][stage] = chainTanhLanes (_mm_mul_ps (splat (1.04f), s[group][stage]));
                before[group] = t[group][stage];
            }
        for (int group = 0; group < groups; ++group)
        {
            x[group] = chainTanhLanes (_mm_mul_ps (splat (0.96f), s[group][3]));
            scatterRun (group, s[group], &SynthVoice::ladderState);
            scatterRun (group, t[group], &SynthVoice::ladderSaturated);
        }
    }

    SynthVoice* const* voices;
    float* sums;
    int count, groups;
    __m128 x[maxGroups];
};
} // namespace

void renderFilterLanes (SynthVoice* const* voices, float* sums, int count, const VoiceFilterCallValues& call, float lfo3) noexcept
{
    for (int start = 0; start < count; start += maxFilterLanes)
        FilterLanes (voices + start, sums + start, std::min (maxFilterLanes, count - start)).render (call, lfo3);
}
} // namespace engine::HALMO_FILTER_KERNEL_NAMESPACE
