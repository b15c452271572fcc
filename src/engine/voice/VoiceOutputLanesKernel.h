// The output steps of a call's voices side by side (HeldOutputLanes). This file is compiled once
// per instruction set, each time inside its own namespace (HALMO_OUTPUT_KERNEL_NAMESPACE) and with
// everything it includes already seen under the library's own flags, so the wider forms share no
// function with the SSE2 one: VoiceOutputLanes.cpp, VoiceOutputLanesAvx2.cpp and
// VoiceOutputLanesAvx512.cpp include it, nothing else does. The SSE2 form runs four voices to a
// register; HALMO_OUTPUT_KERNEL_WIDTH 8 adds eight to a 256-bit register (WideLanes.h, in
// HALMO_WIDE_LANES_NAMESPACE) and 16 sixteen to a 512-bit one (WideLanes16.h). Every form gives
// the bits of the one-voice form (finishVoiceSampleWith and mixVoiceOutputs in VoiceRender.cpp):
// each step is the same float or double operation per lane in the same order, no multiply is
// fused with an add, and no lane's bits depend on the lanes beside it. Keep the two in step.

#include "engine/lanes/EngineMath.h"
#include "engine/lanes/Lanes.h"
#include "engine/voice/VoiceOutputLanes.h"

#include <cstdint>

#ifndef HALMO_OUTPUT_KERNEL_NAMESPACE
 #error "define HALMO_OUTPUT_KERNEL_NAMESPACE before including the output kernel"
#endif
#ifndef HALMO_OUTPUT_KERNEL_WIDTH
 #define HALMO_OUTPUT_KERNEL_WIDTH 4
#endif

namespace engine::HALMO_OUTPUT_KERNEL_NAMESPACE
{
namespace
{
// The lane sets: the register types (their operators and helpers are found with them) and what
// has to be named for each width.
struct FourLanes
{
    using F = lanes::F4;
    using D = lanes::D4;
    static constexpr int width = 4;

    HALMO_LANES_INLINE static F splat (float x) noexcept { return lanes::splat (x); }
    HALMO_LANES_INLINE static D splat (double x) noexcept { return lanes::splat (x); }
    HALMO_LANES_INLINE static F load (const float* x) noexcept { return { _mm_load_ps (x) }; }
    HALMO_LANES_INLINE static F loadUnaligned (const float* x) noexcept { return { _mm_loadu_ps (x) }; }
    HALMO_LANES_INLINE static D load (const double* x) noexcept { return { _mm_load_pd (x), _mm_load_pd (x + 2) }; }
    HALMO_LANES_INLINE static void store (float* x, F a) noexcept { _mm_store_ps (x, a.v); }
    HALMO_LANES_INLINE static void store (double* x, D a) noexcept { lanes::store (x, a); }
    HALMO_LANES_INLINE static F squareRoot (F a) noexcept { return { _mm_sqrt_ps (a.v) }; }
    // A register of what `get` (lane index to double) gives, put together in registers.
    template <typename Get>
    HALMO_LANES_INLINE static D doubles (Get get) noexcept
    {
        return { _mm_setr_pd (get (0), get (1)), _mm_setr_pd (get (2), get (3)) };
    }
};

#if HALMO_OUTPUT_KERNEL_WIDTH >= 8
struct EightLanes
{
    using F = HALMO_WIDE_LANES_NAMESPACE::F8;
    using D = HALMO_WIDE_LANES_NAMESPACE::D8;
    static constexpr int width = 8;

    HALMO_LANES_INLINE static F splat (float x) noexcept { return HALMO_WIDE_LANES_NAMESPACE::splat (x); }
    HALMO_LANES_INLINE static D splat (double x) noexcept { return HALMO_WIDE_LANES_NAMESPACE::splat (x); }
    HALMO_LANES_INLINE static F load (const float* x) noexcept { return { _mm256_load_ps (x) }; }
    HALMO_LANES_INLINE static F loadUnaligned (const float* x) noexcept { return { _mm256_loadu_ps (x) }; }
    HALMO_LANES_INLINE static D load (const double* x) noexcept { return { _mm256_load_pd (x), _mm256_load_pd (x + 4) }; }
    HALMO_LANES_INLINE static void store (float* x, F a) noexcept { _mm256_store_ps (x, a.v); }
    HALMO_LANES_INLINE static void store (double* x, D a) noexcept { HALMO_WIDE_LANES_NAMESPACE::store (x, a); }
    HALMO_LANES_INLINE static F squareRoot (F a) noexcept { return { _mm256_sqrt_ps (a.v) }; }
    template <typename Get>
    HALMO_LANES_INLINE static D doubles (Get get) noexcept
    {
        return { _mm256_setr_pd (get (0), get (1), get (2), get (3)), _mm256_setr_pd (get (4), get (5), get (6), get (7)) };
    }
};
#endif

#if HALMO_OUTPUT_KERNEL_WIDTH >= 16
struct SixteenLanes
{
    using F = wide16::F16;
    using D = wide16::D16;
    static constexpr int width = 16;

    HALMO_LANES_INLINE static F splat (float x) noexcept { return wide16::splat (x); }
    HALMO_LANES_INLINE static D splat (double x) noexcept { return wide16::splat (x); }
    HALMO_LANES_INLINE static F load (const float* x) noexcept { return { _mm512_load_ps (x) }; }
    HALMO_LANES_INLINE static F loadUnaligned (const float* x) noexcept { return { _mm512_loadu_ps (x) }; }
    HALMO_LANES_INLINE static D load (const double* x) noexcept { return { _mm512_load_pd (x), _mm512_load_pd (x + 8) }; }
    HALMO_LANES_INLINE static void store (float* x, F a) noexcept { _mm512_store_ps (x, a.v); }
    HALMO_LANES_INLINE static void store (double* x, D a) noexcept { wide16::store (x, a); }
    HALMO_LANES_INLINE static F squareRoot (F a) noexcept { return { _mm512_sqrt_ps (a.v) }; }
    template <typename Get>
    HALMO_LANES_INLINE static D doubles (Get get) noexcept
    {
        return { _mm512_setr_pd (get (0), get (1), get (2), get (3), get (4), get (5), get (6), get (7)),
                 _mm512_setr_pd (get (8), get (9), get (10), get (11), get (12), get (13), get (14), get (15)) };
    }
};
#endif

// fastSin of each lane: the same double and float steps. A shifted phase of 0 up to two periods
// takes one exact subtraction, which is what the remainder gives there; the rare other lanes take
// the remainder itself.
template <typename L>
HALMO_LANES_INLINE typename L::F fastSinOf (typename L::D x) noexcept
{
    using F = typename L::F;
    using D = typename L::D;
    constexpr float period = 6.2831855f;
    constexpr double cycle = static_cast<double> (period);
    const D shifted = x + 3.141592653589793;
    D remainder = select (shifted >= cycle, shifted - cycle, shifted);
    const int inside = bits (! (shifted < L::splat (0.0)) && shifted < L::splat (2.0 * cycle));
    if (inside != (1 << L::width) - 1) [[unlikely]]
    {
        alignas (64) double r[L::width];
        L::store (r, remainder);
        for (int i = 0; i < L::width; ++i)
            if (((inside >> i) & 1) == 0)
                r[i] = cycleRemainder (lane (shifted, i), cycle);
        remainder = L::load (r);
    }
    F a = toFloat (remainder);
    a = select (a < 0.0f, a + period, a);
    a = a - 3.1415927f;
    const F y = 1.2732395f * a - 0.4052847f * a * abs (a);
    return y + 0.225f * (y * abs (y) - y);
}

// One sample of lanes first .. first + width - 1, as finishVoiceSampleWith takes each voice
// outside the reduced tier, then each lane's gains of the mix as mixVoiceOutputs works them out.
template <typename L>
HALMO_LANES_INLINE void renderGroup (VoiceOutputLaneState& s, SynthVoice* const* voices, int first, const float* textures,
                                     const VoiceOutputCallValues& call, const VoiceOutputSampleValues& sample) noexcept
{
    using F = typename L::F;
    const F voiceSample = L::load (s.sum + first);
    const F texture = L::loadUnaligned (textures + first);
    const F level = L::load ((sample.levels != nullptr ? sample.levels : s.level) + first);

    const auto texturePhase = sample.texturePhases != nullptr ? L::load (sample.texturePhases + first)
                                                              : L::doubles ([voices, first] (int i) { return voices[first + i]->texturePhase; });
    const F wobble = 1.0f + fastSinOf<L> (L::load (s.seed + first) + texturePhase) * call.wobbleAmount;
    const F fadeIn = clamp01 (L::load (s.fadeIn + first) + call.fadeInStep);

    F y = level * (wobble * voiceSample + texture);
    if (call.breathes)
        y = y * (0.91f + 0.09f * fastSinOf<L> (L::load (s.breatheOffset + first) + sample.breathePhase));
    y = y * fadeIn;

    F stealCarry = L::load (s.stealCarry + first);
    const auto carries = abs (stealCarry) > 1e-6f;
    y = select (carries, y + stealCarry, y);
    stealCarry = select (carries, stealCarry * 0.97f, stealCarry);

    const F out = y - L::load (s.dcInput + first) + 0.995f * L::load (s.dcOutput + first);

    const F widthOffset = L::load (s.widthOffset + first);
    const F width = clamp01 (0.35f * widthOffset + L::load (s.shapedWidth + first));
    F panTarget = L::splat (0.0f);
    if (! call.mono)
    {
        const F panWobble = call.panWobbleDepth * fastSinOf<L> (L::load (s.panSeed + first) + sample.panDrift);
        const F spread = L::load (s.spread + first) * (0.56f * width + 0.16f);
        panTarget = clamp (spread + panWobble + call.slowDriftPan * L::load (s.slowDrift + first), -0.86f, 0.86f);
    }
    F panPosition = L::load (s.panPosition + first);
    panPosition = panPosition + (panTarget - panPosition) * call.panCoefficient;

    const F sideDepth = 0.28f * width + call.sideDepthBase + 0.1f * L::load (s.shapedMotion + first) + 0.08f * widthOffset;
    const F sideSource = 0.06f * voiceSample * sample.motion + 0.95f * texture;
    const F sideTarget = sideDepth * sideSource * level * fadeIn * 0.62f;
    F sideSignal = L::load (s.sideSignal + first);
    sideSignal = sideSignal + (sideTarget - sideSignal) * call.sideCoefficient;

    L::store (s.fadeIn + first, fadeIn);
    L::store (s.stealCarry + first, stealCarry);
    L::store (s.dcInput + first, y);
    L::store (s.dcOutput + first, out);
    L::store (s.panPosition + first, panPosition);
    L::store (s.sideSignal + first, sideSignal);

    if (call.mono)
    {
        const F toBoth = 1.15f * 0.98f * out;
        L::store (s.toLeft + first, toBoth);
        L::store (s.toRight + first, toBoth);
        return;
    }
    const F leftGain = L::squareRoot ((1.0f - panPosition) * 0.5f);
    const F rightGain = L::squareRoot ((1.0f + panPosition) * 0.5f);
    L::store (s.toLeft + first, 1.15f * (out * leftGain + sideSignal));
    L::store (s.toRight + first, 1.15f * (out * rightGain - sideSignal));
}

template <typename L>
HALMO_LANES_INLINE void renderGroups (VoiceOutputLaneState& s, SynthVoice* const* voices, int count, std::uint32_t finishing,
                                      const float* textures, const VoiceOutputCallValues& call,
                                      const VoiceOutputSampleValues& sample) noexcept
{
    constexpr std::uint32_t groupBits = L::width == 32 ? ~0u : (1u << L::width) - 1u;
    for (int first = 0; first < count; first += L::width)
        if (((finishing >> first) & groupBits) != 0)
            renderGroup<L> (s, voices, first, textures, call, sample);
}
} // namespace

// `voices` holds maxOutputLanes entries (past `count` the last voice again), `textures` as many
// values. A call of few voices takes the narrowest registers that hold them all.
void renderOutputLanes (VoiceOutputLaneState& s, SynthVoice* const* voices, int count, std::uint32_t finishing, const float* textures,
                        const VoiceOutputCallValues& call, const VoiceOutputSampleValues& sample, float& left, float& right) noexcept
{
    bool rendered = false;
#if HALMO_OUTPUT_KERNEL_WIDTH >= 16
    if (count > 8)
    {
        renderGroups<SixteenLanes> (s, voices, count, finishing, textures, call, sample);
        rendered = true;
    }
#endif
#if HALMO_OUTPUT_KERNEL_WIDTH >= 8
    if (! rendered && count > 4)
    {
        renderGroups<EightLanes> (s, voices, count, finishing, textures, call, sample);
        rendered = true;
    }
#endif
    if (! rendered)
        renderGroups<FourLanes> (s, voices, count, finishing, textures, call, sample);

    // The voices added one after another in lane order, which is voice order, in registers:
    // the sums in memory would put a store and a load into every step of the chain.
    float leftSum = left, rightSum = right;
    for (std::uint32_t m = finishing; m != 0; m &= m - 1)
    {
        const int l = __builtin_ctz (m);
        leftSum += s.toLeft[l];
        rightSum += s.toRight[l];
    }
    left = leftSum;
    right = rightSum;
}
} // namespace engine::HALMO_OUTPUT_KERNEL_NAMESPACE
