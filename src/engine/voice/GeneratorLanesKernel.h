// The held generator lanes' sample (GeneratorLaneState). This file is compiled once per
// instruction set, each time inside its own namespace (HALMO_GENERATOR_KERNEL_NAMESPACE) and with
// everything it includes already seen under the library's own flags: GeneratorLanes.cpp,
// GeneratorLanesAvx2.cpp and GeneratorLanesAvx512.cpp include it, nothing else does. The SSE2
// form takes four voices to a group; HALMO_GENERATOR_KERNEL_WIDTH 8 eight (WideLanes.h, in
// HALMO_WIDE_LANES_NAMESPACE) and 16 sixteen (WideLanes16.h). Each lane takes the steps of the
// one-voice form (advanceGeneratorPhases, rotatedSines, modalOutput and utilityOutput in
// EngineLayers.cpp) with the same double and float operations in the same order, no multiply
// fused with an add, and no lane's bits depending on the lanes beside it. Keep the two in step.

#include "engine/lanes/EngineMath.h"
#include "engine/lanes/Lanes.h"
#include "engine/voice/GeneratorLanes.h"

#include <cmath>
#include <cstdint>

#ifndef HALMO_GENERATOR_KERNEL_NAMESPACE
 #error "define HALMO_GENERATOR_KERNEL_NAMESPACE before including the generator kernel"
#endif
#ifndef HALMO_GENERATOR_KERNEL_WIDTH
 #define HALMO_GENERATOR_KERNEL_WIDTH 4
#endif

namespace engine::HALMO_GENERATOR_KERNEL_NAMESPACE
{
namespace
{
struct FourLanes
{
    using F = lanes::F4;
    using D = lanes::D4;
    using M = lanes::M4;
    static constexpr int width = 4;

    HALMO_LANES_INLINE static D splat (double x) noexcept { return lanes::splat (x); }
    HALMO_LANES_INLINE static D load (const double* x) noexcept { return { _mm_load_pd (x), _mm_load_pd (x + 2) }; }
    HALMO_LANES_INLINE static F load (const float* x) noexcept { return lanes::load (x); }
    HALMO_LANES_INLINE static void store (double* x, D a) noexcept
    {
        _mm_store_pd (x, a.lo);
        _mm_store_pd (x + 2, a.hi);
    }
    HALMO_LANES_INLINE static void store (float* x, F a) noexcept { _mm_store_ps (x, a.v); }
    // a == b as _mm_cmpeq_pd takes it: false where either is not a number.
    HALMO_LANES_INLINE static M equal (D a, D b) noexcept { return lanes::packMask (_mm_cmpeq_pd (a.lo, b.lo), _mm_cmpeq_pd (a.hi, b.hi)); }
    // quickSinCosInRange of each lane, for lanes inside the folded range.
    HALMO_LANES_INLINE static void sinCos (D x, D& sine, D& cosine) noexcept
    {
        const auto both = lanes::sinCos (x);
        sine = both.sine;
        cosine = both.cosine;
    }
    // The lanes whose bits are set in the low four of `laneBits`.
    HALMO_LANES_INLINE static M mask (std::uint32_t laneBits) noexcept
    {
        const __m128i each = _mm_setr_epi32 (1, 2, 4, 8);
        return { _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_and_si128 (_mm_set1_epi32 ((int) laneBits), each), each)) };
    }
};

#if HALMO_GENERATOR_KERNEL_WIDTH >= 8
struct EightLanes
{
    using F = HALMO_WIDE_LANES_NAMESPACE::F8;
    using D = HALMO_WIDE_LANES_NAMESPACE::D8;
    using M = HALMO_WIDE_LANES_NAMESPACE::M8;
    static constexpr int width = 8;

    HALMO_LANES_INLINE static D splat (double x) noexcept { return HALMO_WIDE_LANES_NAMESPACE::splat (x); }
    HALMO_LANES_INLINE static D load (const double* x) noexcept { return { _mm256_load_pd (x), _mm256_load_pd (x + 4) }; }
    HALMO_LANES_INLINE static F load (const float* x) noexcept { return HALMO_WIDE_LANES_NAMESPACE::load (x); }
    HALMO_LANES_INLINE static void store (double* x, D a) noexcept
    {
        _mm256_store_pd (x, a.lo);
        _mm256_store_pd (x + 4, a.hi);
    }
    HALMO_LANES_INLINE static void store (float* x, F a) noexcept { _mm256_store_ps (x, a.v); }
    HALMO_LANES_INLINE static M equal (D a, D b) noexcept
    {
        return HALMO_WIDE_LANES_NAMESPACE::packMask (_mm256_cmp_pd (a.lo, b.lo, _CMP_EQ_OQ), _mm256_cmp_pd (a.hi, b.hi, _CMP_EQ_OQ));
    }
    HALMO_LANES_INLINE static void sinCos (D x, D& sine, D& cosine) noexcept
    {
        const auto both = HALMO_WIDE_LANES_NAMESPACE::sinCos (x);
        sine = both.sine;
        cosine = both.cosine;
    }
    HALMO_LANES_INLINE static M mask (std::uint32_t laneBits) noexcept
    {
        const __m256i each = _mm256_setr_epi32 (1, 2, 4, 8, 16, 32, 64, 128);
        return { _mm256_castsi256_ps (_mm256_cmpeq_epi32 (_mm256_and_si256 (_mm256_set1_epi32 ((int) laneBits), each), each)) };
    }
};
#endif

#if HALMO_GENERATOR_KERNEL_WIDTH >= 16
struct SixteenLanes
{
    using F = wide16::F16;
    using D = wide16::D16;
    using M = wide16::M16;
    static constexpr int width = 16;

    HALMO_LANES_INLINE static D splat (double x) noexcept { return wide16::splat (x); }
    HALMO_LANES_INLINE static D load (const double* x) noexcept { return { _mm512_load_pd (x), _mm512_load_pd (x + 8) }; }
    HALMO_LANES_INLINE static F load (const float* x) noexcept { return wide16::load (x); }
    HALMO_LANES_INLINE static void store (double* x, D a) noexcept
    {
        _mm512_store_pd (x, a.lo);
        _mm512_store_pd (x + 8, a.hi);
    }
    HALMO_LANES_INLINE static void store (float* x, F a) noexcept { _mm512_store_ps (x, a.v); }
    HALMO_LANES_INLINE static M equal (D a, D b) noexcept
    {
        return { wide16::detail16::joinMasks (_mm512_cmp_pd_mask (a.lo, b.lo, _CMP_EQ_OQ), _mm512_cmp_pd_mask (a.hi, b.hi, _CMP_EQ_OQ)) };
    }
    // Four lanes at a time, as the eight-lane form takes them.
    HALMO_LANES_INLINE static void sinCos (D x, D& sine, D& cosine) noexcept
    {
        const auto half = [] (__m512d v, __m512d& s, __m512d& c)
        {
            __m256d sLow, cLow, sHigh, cHigh;
            HALMO_WIDE_LANES_NAMESPACE::sinCosQuad (_mm512_castpd512_pd256 (v), sLow, cLow);
            HALMO_WIDE_LANES_NAMESPACE::sinCosQuad (_mm512_extractf64x4_pd (v, 1), sHigh, cHigh);
            s = _mm512_insertf64x4 (_mm512_castpd256_pd512 (sLow), sHigh, 1);
            c = _mm512_insertf64x4 (_mm512_castpd256_pd512 (cLow), cHigh, 1);
        };
        half (x.lo, sine.lo, cosine.lo);
        half (x.hi, sine.hi, cosine.hi);
    }
    HALMO_LANES_INLINE static M mask (std::uint32_t laneBits) noexcept { return { (__mmask16) (laneBits & 0xFFFF) }; }
};
#endif

// The lanes past a whole turn after the one subtraction (a step of a turn or more): what is left
// goes to the full wrap, lane by lane.
template <typename L>
[[gnu::noinline, gnu::cold]] typename L::D wrapFar (typename L::D x) noexcept
{
    alignas (64) double lane[L::width];
    L::store (lane, x);
    for (double& value : lane)
        if (value >= twoPi)
            value = std::fmod (value, twoPi);
    return L::load (lane);
}

// The steps of the lanes in `fresh` formed from their inputs as fillGeneratorSteps forms them
// (modalSteps and utilityStep in EngineLayers.cpp): modal 1, modal 2, modal 3 (0 in the reduced
// tier) and the utility sine; the other lanes keep theirs.
template <typename L>
[[gnu::noinline]] void formFreshSteps (GeneratorLaneState& s, int first, typename L::M fresh) noexcept
{
    using D = typename L::D;
    const D pitch = L::load (s.stepPitch + first);
    const D frequency = toDouble (L::load (s.modalFactor + first)) * pitch;
    const D formed[GeneratorLaneState::columns] = {
        frequency * twoPi * s.timeStep,
        toDouble (0.022f * L::load (s.walk1 + first) + 1.507f) * frequency * twoPi * s.timeStep,
        s.reducedModal ? L::splat (0.0) : toDouble (0.028f * L::load (s.walk2 + first) + 2.273f) * frequency * twoPi * s.timeStep,
        toDouble (L::load (s.utilityFactor + first)) * pitch * twoPi * s.timeStep,
    };
    for (int k = 0; k < GeneratorLaneState::columns; ++k)
        L::store (s.step[k] + first, select (fresh, formed[k], L::load (s.step[k] + first)));
}

// The step sines owed in the lanes of pair `pair` that turn (`owedTurns`), taken from the owed
// steps; the other lanes read 0, so that no lane of the register leaves the range. Out of line:
// only the first rotation after a reseed with a new step comes here.
template <typename L>
[[gnu::noinline]] void takeOwedStepSines (GeneratorLaneState& s, int first, int pair, typename L::M owedTurns) noexcept
{
    using D = typename L::D;
    const D zero = L::splat (0.0);
    for (const int k : { 2 * pair, 2 * pair + 1 })
    {
        D stepSine, stepCosine;
        L::sinCos (select (owedTurns, L::load (s.owedStep[k] + first), zero), stepSine, stepCosine);
        L::store (s.stepSine[k] + first, select (owedTurns, stepSine, L::load (s.stepSine[k] + first)));
        L::store (s.stepCosine[k] + first, select (owedTurns, stepCosine, L::load (s.stepCosine[k] + first)));
    }
    s.stepSinesOwed[pair] &= ~((std::uint32_t) bits (owedTurns) << first);
}

// One column's phases moved by their steps (the cache's where `stepping`, else 0) with wrapStep's
// wrap where `moving`, kept where not; `before` and `step` are what it started from.
template <typename L>
HALMO_LANES_INLINE typename L::D advanceColumn (double* phase, const double* cachedStep, typename L::M stepping, typename L::M moving,
                                                typename L::D& before, typename L::D& step) noexcept
{
    using D = typename L::D;
    const D zero = L::splat (0.0), turn = L::splat (twoPi);
    before = L::load (phase);
    step = select (stepping, L::load (cachedStep), zero);
    D after = before + step;
    // x - 0 is x in every lane that stays below a turn, so only the lanes at or past it move.
    after = after - select (after >= turn, turn, zero);
    if (any (after >= turn)) [[unlikely]]
        after = wrapFar<L> (after);
    after = select (moving, after, before);
    L::store (phase, after);
    return after;
}

// Pair `pair` (columns a and b) rotated on in the lanes where its generators run, the steps and
// the phases are the ones it last turned by and gave, and it has rotated fewer than
// rotationsBeforeReseed times since its seed; the other running lanes start it again from the
// series (reseededSines) where the phases and steps lie inside its range. Those lanes are
// returned, with the pair's sines of the sample in sineA and sineB (stale in the other lanes,
// which reseed one voice at a time).
template <typename L>
HALMO_LANES_INLINE typename L::M rotatePair (GeneratorLaneState& s, int first, int pair, typename L::M modal, typename L::D beforeA,
                                             typename L::D beforeB, typename L::D stepA, typename L::D stepB, typename L::D afterA,
                                             typename L::D afterB, typename L::D& sineA, typename L::D& sineB) noexcept
{
    using D = typename L::D;
    using M = typename L::M;
    const int a = 2 * pair, b = a + 1;
    const D rotations = L::load (s.rotations[pair] + first);
    const D phaseA = L::load (s.pairPhase[a] + first), phaseB = L::load (s.pairPhase[b] + first);
    const D pairStepA = L::load (s.pairStep[a] + first), pairStepB = L::load (s.pairStep[b] + first);
    const M sameStep = L::equal (stepA, pairStepA) && L::equal (stepB, pairStepB);
    const M samePhase = L::equal (beforeA, phaseA) && L::equal (beforeB, phaseB);
    const M turns = modal && sameStep && samePhase && rotations < L::splat ((double) RotatingSinePair::rotationsBeforeReseed);

    // Step sines owed since the pair last reseeded with a new step are taken before it turns by it.
    constexpr std::uint32_t all = (1u << L::width) - 1u;
    if (const std::uint32_t owed = (s.stepSinesOwed[pair] >> first) & all; owed != 0)
        if (const M owedTurns = turns && L::mask (owed); any (owedTurns))
            takeOwedStepSines<L> (s, first, pair, owedTurns);

    const auto turn = [&s, first, turns] (int k, D after, D pairPhase) noexcept
    {
        const D sine = L::load (s.sine[k] + first), cosine = L::load (s.cosine[k] + first);
        const D stepSine = L::load (s.stepSine[k] + first), stepCosine = L::load (s.stepCosine[k] + first);
        const D nextSine = sine * stepCosine + cosine * stepSine;
        const D nextCosine = cosine * stepCosine - sine * stepSine;
        const D sines = select (turns, nextSine, sine);
        L::store (s.sine[k] + first, sines);
        L::store (s.cosine[k] + first, select (turns, nextCosine, cosine));
        L::store (s.pairPhase[k] + first, select (turns, after, pairPhase));
        return sines;
    };
    sineA = turn (a, afterA, phaseA);
    sineB = turn (b, afterB, phaseB);
    const D rotated = select (turns, rotations + 1.0, rotations);

    const M reseeds = modal && ! turns;
    if (! any (reseeds))
    {
        L::store (s.rotations[pair] + first, rotated);
        return turns;
    }

    // The series on the lanes that reseed inside its range; every other lane reads 0, so that
    // no lane of the register leaves the range. A new step's sines are owed until a rotation.
    const D zero = L::splat (0.0), limit = L::splat (1.0e5), negativeLimit = L::splat (-1.0e5);
    const auto inside = [&] (D x) { return x < limit && negativeLimit < x; };
    const M seeds = reseeds && inside (afterA) && inside (afterB) && inside (stepA) && inside (stepB);
    const M newSteps = seeds && ! sameStep;
    s.stepSinesOwed[pair] |= (std::uint32_t) bits (newSteps) << first;
    const auto seed = [&s, first, seeds, newSteps, zero] (int k, D after, D step, D& sines) noexcept
    {
        if (any (newSteps))
            L::store (s.owedStep[k] + first, select (newSteps, step, L::load (s.owedStep[k] + first)));
        D sine, cosine;
        L::sinCos (select (seeds, after, zero), sine, cosine);
        sines = select (seeds, sine, sines);
        L::store (s.sine[k] + first, sines);
        L::store (s.cosine[k] + first, select (seeds, cosine, L::load (s.cosine[k] + first)));
        L::store (s.pairPhase[k] + first, select (seeds, after, L::load (s.pairPhase[k] + first)));
        L::store (s.pairStep[k] + first, select (seeds, step, L::load (s.pairStep[k] + first)));
    };
    seed (a, afterA, stepA, sineA);
    seed (b, afterB, stepB, sineB);
    L::store (s.rotations[pair] + first, select (seeds, zero, rotated));
    return turns || seeds;
}

template <typename L>
HALMO_LANES_INLINE void advanceGroup (GeneratorLaneState& s, int first) noexcept
{
    using D = typename L::D;
    using F = typename L::F;
    using M = typename L::M;
    constexpr std::uint32_t all = (1u << L::width) - 1u;

    const std::uint32_t modalBits = (s.modalRuns >> first) & all, utilityBits = (s.utilityRuns >> first) & all;
    const M modal = L::mask (modalBits), utility = L::mask (utilityBits), none = L::mask (0);
    const bool reduced = s.reducedModal;
    const F zero32 = toFloat (L::splat (0.0));
    if (const std::uint32_t freshBits = (s.freshSteps >> first) & all; freshBits != 0)
        formFreshSteps<L> (s, first, L::mask (freshBits));

    // Pair 0: the first two modal partials.
    D before0, before1, step0, step1;
    const D after0 = advanceColumn<L> (s.phase[0] + first, s.step[0] + first, modal, modal, before0, step0);
    const D after1 = advanceColumn<L> (s.phase[1] + first, s.step[1] + first, modal, modal, before1, step1);
    D sine0, sine1;
    const M rotatedFirst = rotatePair<L> (s, first, 0, modal, before0, before1, step0, step1, after0, after1, sine0, sine1);
    const F first32 = toFloat (sine0), second32 = toFloat (sine1);

    // Pair 1: the third partial (resting in the reduced tier) and the utility sine.
    D before2, before3, step2, step3;
    const D after2 = advanceColumn<L> (s.phase[2] + first, s.step[2] + first, modal, reduced ? none : modal, before2, step2);
    const D after3 = advanceColumn<L> (s.phase[3] + first, s.step[3] + first, utility, utility, before3, step3);

    // The outputs where the pairs rotated (modalOutput, utilityOutput): a lane that does not run a
    // generator gives 0 for it.
    std::uint32_t oneVoice = modalBits & ~(std::uint32_t) bits (rotatedFirst);
    M rotatedSecond = none;
    F modalOut, utilityOut = zero32;
    if (reduced)
    {
        modalOut = (0.74f * first32 + 0.24f * second32) * s.modalLevel * 0.52f;
        oneVoice |= utilityBits; // the utility sine comes from the series
    }
    else
    {
        D sine2, sine3;
        rotatedSecond = rotatePair<L> (s, first, 1, modal, before2, before3, step2, step3, after2, after3, sine2, sine3);
        modalOut = (0.64f * first32 + 0.24f * second32 + 0.16f * toFloat (sine2)) * s.modalLevel * 0.54f;
        utilityOut = toFloat (sine3) * s.utilityLevel * 0.4f;
        oneVoice |= modalBits & ~(std::uint32_t) bits (rotatedSecond);
        oneVoice |= utilityBits & ~modalBits; // the utility alone takes its sine from the series
    }
    L::store (s.modal + first, select (modal, modalOut, zero32));
    L::store (s.utility + first, select (utility, utilityOut, zero32));

    s.rotatedFirst |= (std::uint32_t) bits (rotatedFirst) << first;
    s.rotatedSecond |= (std::uint32_t) bits (rotatedSecond) << first;
    s.oneVoice |= oneVoice << first;
}

template <typename L>
void advanceLanes (GeneratorLaneState& s, int laneCount) noexcept
{
    for (int first = 0; first < laneCount; first += L::width)
        advanceGroup<L> (s, first);
}
} // namespace

void advanceGeneratorLanes (GeneratorLaneState& s, int laneCount) noexcept
{
    s.rotatedFirst = s.rotatedSecond = s.oneVoice = 0;
#if HALMO_GENERATOR_KERNEL_WIDTH >= 16
    if (laneCount > 8)
        return advanceLanes<SixteenLanes> (s, laneCount);
#endif
#if HALMO_GENERATOR_KERNEL_WIDTH >= 8
    if (laneCount > 4)
        return advanceLanes<EightLanes> (s, laneCount);
#endif
    advanceLanes<FourLanes> (s, laneCount);
}
} // namespace engine::HALMO_GENERATOR_KERNEL_NAMESPACE
