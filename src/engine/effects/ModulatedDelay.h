#pragma once

#include "engine/effects/EffectsFrame.h"

#include <emmintrin.h>

// What the ensemble and the dimension stage share: four delay taps per sample, read from a pair
// of rings that the stage writes once per sample.
namespace effects
{
// Tap delays in milliseconds.
struct FourTaps
{
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
};

// The value `delay` samples behind `writeIndex`, the slot this sample is about to be written to,
// linearly interpolated. The delay is first limited to 1 .. length - 2 samples: a shorter one
// would read what the ring is about to overwrite, a negative one samples written a whole ring
// ago. `length` is at least 8.
[[gnu::always_inline]] inline float readRing (const float* ring, int length, int writeIndex, float delay) noexcept
{
    float position = static_cast<float> (writeIndex) - clampTo (delay, 1.0f, static_cast<float> (length - 2));
    if (position < 0.0f)
        position += static_cast<float> (length);
    const int i0 = std::min (static_cast<int> (position), length - 1);
    const int i1 = i0 + 1 == length ? 0 : i0 + 1;
    return ring[i0] + (ring[i1] - ring[i0]) * (position - static_cast<float> (i0));
}

// Where readRing reads for four (write index, delay) pairs on rings `length` long: its slots and
// weights, the same float steps lane by lane, so that any ring of that length can then be read
// with them.
struct RingReadPoints
{
    alignas (16) int first[4];
    alignas (16) int second[4];
    __m128 fraction;
    bool adjacent; // every second slot follows its first one in memory

    // Lane i read from ring r[i]; all four rings `length` long.
    [[gnu::always_inline]] __m128 read (const float* r0, const float* r1, const float* r2, const float* r3) const noexcept
    {
        __m128 v0, v1;
        if (adjacent)
        {
            const auto pair = [] (const float* ring, int index)
            { return _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (ring + index))); };
            const __m128 ab = _mm_unpacklo_ps (pair (r0, first[0]), pair (r1, first[1]));
            const __m128 cd = _mm_unpacklo_ps (pair (r2, first[2]), pair (r3, first[3]));
            v0 = _mm_movelh_ps (ab, cd);
            v1 = _mm_movehl_ps (cd, ab);
        }
        else
        {
            v0 = _mm_setr_ps (r0[first[0]], r1[first[1]], r2[first[2]], r3[first[3]]);
            v1 = _mm_setr_ps (r0[second[0]], r1[second[1]], r2[second[2]], r3[second[3]]);
        }
        return _mm_add_ps (v0, _mm_mul_ps (_mm_sub_ps (v1, v0), fraction));
    }

    [[gnu::always_inline]] __m128 read (const float* ring) const noexcept { return read (ring, ring, ring, ring); }
};

[[gnu::always_inline]] inline RingReadPoints ringReadPoints (int length, __m128 writeIndices, __m128 delays) noexcept
{
    // max and min with the limits second take a NaN delay to the low limit, as clampTo does.
    const __m128 limited = _mm_min_ps (_mm_max_ps (delays, _mm_set1_ps (1.0f)), _mm_set1_ps (static_cast<float> (length - 2)));
    __m128 position = _mm_sub_ps (writeIndices, limited);
    const __m128 behind = _mm_cmplt_ps (position, _mm_setzero_ps());
    position = _mm_or_ps (_mm_and_ps (behind, _mm_add_ps (position, _mm_set1_ps (static_cast<float> (length)))), _mm_andnot_ps (behind, position));

    const __m128i last = _mm_set1_epi32 (length - 1);
    __m128i i0 = _mm_cvttps_epi32 (position);
    const __m128i beyond = _mm_cmpgt_epi32 (i0, last);
    i0 = _mm_or_si128 (_mm_and_si128 (beyond, last), _mm_andnot_si128 (beyond, i0));
    const __m128i atLast = _mm_cmpeq_epi32 (i0, last);
    const __m128i i1 = _mm_andnot_si128 (atLast, _mm_add_epi32 (i0, _mm_set1_epi32 (1)));

    RingReadPoints points;
    _mm_store_si128 (reinterpret_cast<__m128i*> (points.first), i0);
    _mm_store_si128 (reinterpret_cast<__m128i*> (points.second), i1);
    points.fraction = _mm_sub_ps (position, _mm_cvtepi32_ps (i0));
    points.adjacent = _mm_movemask_ps (_mm_castsi128_ps (atLast)) == 0;
    return points;
}

// readRing of four delays at once, bit for bit: lanes 0 and 1 read `first`, lanes 2 and 3
// `second`, both rings `length` long with the same write index.
[[gnu::always_inline]] inline __m128 readRingLanes (const float* first, const float* second, int length, int writeIndex, __m128 delays) noexcept
{
    return ringReadPoints (length, _mm_set1_ps (static_cast<float> (writeIndex)), delays).read (first, first, second, second);
}

// A phase that reaches a full turn loses one.
inline void wrapOnce (double& phase, double fullTurn) noexcept
{
    if (phase >= fullTurn)
        phase -= fullTurn;
}

// A run's phase steps, each of the first `padded` (even) entries of both rows divided by `rate`,
// two to a register: the very quotients of one division at a time.
inline void divideStepsByRate (double* steps1, double* steps2, int padded, double rate) noexcept
{
    const __m128d rateWide = _mm_set1_pd (rate);
    for (int j = 0; j < padded; j += 2)
    {
        _mm_store_pd (steps1 + j, _mm_div_pd (_mm_load_pd (steps1 + j), rateWide));
        _mm_store_pd (steps2 + j, _mm_div_pd (_mm_load_pd (steps2 + j), rateWide));
    }
}

// Two oscillator phases through a run of `count` samples: entry j of each row takes the phase
// before sample j's step (step1At (j), step2At (j)), after which the phase steps and wraps once.
template <typename Step1, typename Step2>
inline void phasesBeforeSteps (int count, double& phase1, double& phase2, Step1 step1At, Step2 step2At, double* phases1,
                               double* phases2) noexcept
{
    for (int j = 0; j < count; ++j)
    {
        phases1[j] = phase1;
        phases2[j] = phase2;
        phase1 += step1At (j);
        phase2 += step2At (j);
        wrapOnce (phase1, engine::twoPi);
        wrapOnce (phase2, engine::twoPi);
    }
}
} // namespace effects
