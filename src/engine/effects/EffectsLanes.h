#pragma once

#include "engine/lanes/EngineMath.h"

#include <algorithm>
#include <emmintrin.h>

// The effect stages take several tanh and sines per sample that do not depend on one another
// (both sides of a stage, the bands of one side, the taps of a delay). Four of them go through
// the four lanes of one register here.
namespace effects
{
struct FourValues
{
    float a, b, c, d;
};

namespace tanhDetail
{
// e^x for 0 <= x <= 20: x = n ln 2 + r with |r| <= ln 2 / 2, a degree-6 polynomial for e^r
// (relative error about 4e-9 on that range), and 2^n put straight into the exponent bits.
[[gnu::always_inline]] inline __m128 exponential (__m128 x) noexcept
{
    const __m128 n = _mm_cvtepi32_ps (_mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (x, _mm_set1_ps (1.44269504088896341f)), _mm_set1_ps (0.5f))));
    __m128 r = _mm_sub_ps (x, _mm_mul_ps (n, _mm_set1_ps (0.693359375f)));
    r = _mm_sub_ps (r, _mm_mul_ps (n, _mm_set1_ps (-2.12194440e-4f)));

    __m128 p = _mm_set1_ps (1.9875691500e-4f);
    p = _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (1.3981999507e-3f));
    p = _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (8.3334519073e-3f));
    p = _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (4.1665795894e-2f));
    p = _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (1.6666665459e-1f));
    p = _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (5.0000001201e-1f));
    const __m128 er = _mm_add_ps (_mm_add_ps (_mm_mul_ps (p, _mm_mul_ps (r, r)), r), _mm_set1_ps (1.0f));

    const __m128i scale = _mm_slli_epi32 (_mm_add_epi32 (_mm_cvttps_epi32 (n), _mm_set1_epi32 (127)), 23);
    return _mm_mul_ps (er, _mm_castsi128_ps (scale));
}
} // namespace tanhDetail

// tanh of each lane, without branches: within a few units in the last place of the float
// result, which is far below anything a saturation stage makes audible. Below 0.625 in magnitude an odd polynomial; above, 1 - 2 / (e^2|x| + 1) with
// the sign put back. Magnitudes from about 8.7 on give exactly 1, as the float result does.
[[gnu::always_inline]] inline __m128 tanh4 (__m128 x) noexcept
{
    const __m128 signBit = _mm_set1_ps (-0.0f);
    const __m128 magnitude = _mm_min_ps (_mm_andnot_ps (signBit, x), _mm_set1_ps (10.0f));

    const __m128 s = _mm_mul_ps (x, x);
    __m128 p = _mm_set1_ps (-5.70498872745e-3f);
    p = _mm_add_ps (_mm_mul_ps (p, s), _mm_set1_ps (2.06390887954e-2f));
    p = _mm_add_ps (_mm_mul_ps (p, s), _mm_set1_ps (-5.37397155531e-2f));
    p = _mm_add_ps (_mm_mul_ps (p, s), _mm_set1_ps (1.33314422036e-1f));
    p = _mm_add_ps (_mm_mul_ps (p, s), _mm_set1_ps (-3.33332819422e-1f));
    const __m128 small = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (p, s), x), x);

    // The stages' saturations nearly always see four small arguments at once; the exponential
    // of the large branch would then be thrown away, so it is left out. (A NaN lane counts as
    // large: its magnitude is the limit 10.)
    const __m128 useSmall = _mm_cmplt_ps (magnitude, _mm_set1_ps (0.625f));
    if (_mm_movemask_ps (useSmall) == 0xf)
        return small;

    const __m128 e = tanhDetail::exponential (_mm_add_ps (magnitude, magnitude));
    const __m128 largeMagnitude = _mm_sub_ps (_mm_set1_ps (1.0f), _mm_div_ps (_mm_set1_ps (2.0f), _mm_add_ps (e, _mm_set1_ps (1.0f))));
    const __m128 large = _mm_or_ps (largeMagnitude, _mm_and_ps (x, signBit));
    return _mm_or_ps (_mm_and_ps (useSmall, small), _mm_andnot_ps (useSmall, large));
}

[[gnu::always_inline]] inline FourValues tanh4 (float a, float b, float c, float d) noexcept
{
    alignas (16) float out[4];
    _mm_store_ps (out, tanh4 (_mm_setr_ps (a, b, c, d)));
    return { out[0], out[1], out[2], out[3] };
}

// engine::fastSin of four phases, bit for bit: the same double and float steps, lane by lane.
// The oscillators of the stages and their offsets keep every phase within 0 .. 5 pi, where one
// exact subtraction of no, one or two periods does what the scalar remainder does; any other
// phase sends all four the scalar way.
[[gnu::always_inline]] inline __m128 fastSinLanes (double a, double b, double c, double d) noexcept
{
    constexpr double period = static_cast<double> (6.2831855f);
    const __m128d halfTurn = _mm_set1_pd (3.141592653589793);
    const __m128d low = _mm_add_pd (_mm_setr_pd (a, b), halfTurn);
    const __m128d high = _mm_add_pd (_mm_setr_pd (c, d), halfTurn);

    const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd (period), two = _mm_set1_pd (2.0 * period), three = _mm_set1_pd (3.0 * period);
    const int inRange = _mm_movemask_pd (_mm_and_pd (_mm_cmpge_pd (low, zero), _mm_cmplt_pd (low, three)))
                        & _mm_movemask_pd (_mm_and_pd (_mm_cmpge_pd (high, zero), _mm_cmplt_pd (high, three)));
    if (inRange != 3)
        return _mm_setr_ps (engine::fastSin (a), engine::fastSin (b), engine::fastSin (c), engine::fastSin (d));

    // One subtraction of 0, 1 or 2 periods: exact, and what the remainder gives.
    const auto reduce = [&] (__m128d x)
    {
        const __m128d whole = _mm_or_pd (_mm_and_pd (_mm_cmpge_pd (x, two), two),
                                         _mm_andnot_pd (_mm_cmpge_pd (x, two), _mm_and_pd (_mm_cmpge_pd (x, one), one)));
        return _mm_sub_pd (x, whole);
    };
    const __m128 r = _mm_movelh_ps (_mm_cvtpd_ps (reduce (low)), _mm_cvtpd_ps (reduce (high)));

    const __m128 signBit = _mm_set1_ps (-0.0f);
    const __m128 x = _mm_sub_ps (r, _mm_set1_ps (3.1415927f));
    const __m128 y = _mm_sub_ps (_mm_mul_ps (_mm_set1_ps (1.2732395f), x),
                                 _mm_mul_ps (_mm_mul_ps (_mm_set1_ps (0.4052847f), x), _mm_andnot_ps (signBit, x)));
    return _mm_add_ps (y, _mm_mul_ps (_mm_set1_ps (0.225f), _mm_sub_ps (_mm_mul_ps (y, _mm_andnot_ps (signBit, y)), y)));
}

[[gnu::always_inline]] inline FourValues fastSin4 (double a, double b, double c, double d) noexcept
{
    alignas (16) float out[4];
    _mm_store_ps (out, fastSinLanes (a, b, c, d));
    return { out[0], out[1], out[2], out[3] };
}

// fastSinLanes of an oscillator's next four samples: each lane takes the phase before its step,
// and `phase` steps four times by `step`, losing a full turn each time it reaches one, as the
// one-sample forms step it.
[[gnu::always_inline]] inline __m128 fastSinOfNextFour (double& phase, double step) noexcept
{
    double phases[4];
    for (auto& p : phases)
    {
        p = phase;
        phase += step;
        if (phase >= engine::twoPi)
            phase -= engine::twoPi;
    }
    return fastSinLanes (phases[0], phases[1], phases[2], phases[3]);
}

// A control taken once per block, gliding from the value the last block ended on to this
// block's: sample i of a block of n takes from + (to - from) x (i + 1) / n, so the block ends on
// `to` (within rounding) and the next block glides on from there. While the control holds
// (to == from) every sample takes `from` itself, bit for bit: the change is 0, and from + 0 x t
// is `from` for any value but -0. The four-lane form gives each lane the one-sample form's bits.
struct BlockGlide
{
    BlockGlide (float fromValue, float toValue, int numSamples) noexcept
        : from (fromValue), change (toValue - fromValue), perSample (1.0f / static_cast<float> (std::max (1, numSamples)))
    {
    }

    float at (int i) const noexcept { return from + change * (static_cast<float> (i + 1) * perSample); }
    bool holds() const noexcept { return change == 0.0f; }

    // Samples i .. i + 3.
    __m128 atFour (int i) const noexcept
    {
        const __m128 t = _mm_mul_ps (_mm_cvtepi32_ps (_mm_add_epi32 (_mm_set1_epi32 (i + 1), _mm_setr_epi32 (0, 1, 2, 3))), _mm_set1_ps (perSample));
        return _mm_add_ps (_mm_set1_ps (from), _mm_mul_ps (_mm_set1_ps (change), t));
    }

    float from, change, perSample;
};

// A control that holds through the block, in BlockGlide's form: every sample takes `value`, what
// a glide from `value` to `value` gives it, without the glide's arithmetic.
struct HeldControl
{
    float at (int) const noexcept { return value; }
    __m128 atFour (int) const noexcept { return _mm_set1_ps (value); }

    float value;
};

// A stage whose last step is a saturation of both sides that feeds nothing back: `step (i, j,
// argLeft, argRight)` runs the stage's sample i (the j-th of its run) up to the two tanh
// arguments, and `finish (i, j, tanhLeft, tanhRight)` completes it. Runs of up to 16 samples take
// their saturations four samples of a side per register, which gives each lane tanh4's value.
// A step must not read what a finish writes for an earlier sample of its run.
constexpr int saturationRunLength = 16;

template <typename Step, typename Finish>
[[gnu::always_inline]] inline void saturateInRuns (int numSamples, Step&& step, Finish&& finish) noexcept
{
    constexpr int runLength = saturationRunLength;
    alignas (16) float argsLeft[runLength], argsRight[runLength];
    for (int start = 0; start < numSamples; start += runLength)
    {
        const int count = std::min (runLength, numSamples - start);
        for (int j = 0; j < count; ++j)
            step (start + j, j, argsLeft[j], argsRight[j]);
        for (int j = count; j < ((count + 3) & ~3); ++j)
            argsLeft[j] = argsRight[j] = 0.0f;
        for (int j = 0; j < count; j += 4)
        {
            _mm_store_ps (argsLeft + j, tanh4 (_mm_load_ps (argsLeft + j)));
            _mm_store_ps (argsRight + j, tanh4 (_mm_load_ps (argsRight + j)));
        }
        for (int j = 0; j < count; ++j)
            finish (start + j, j, argsLeft[j], argsRight[j]);
    }
}
} // namespace effects
