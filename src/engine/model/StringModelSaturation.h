#pragma once

#include "engine/model/StringModelLaneRegisters.h"

#include <emmintrin.h>

// The string model saturates its bands and loops with sixteen or more tanh per voice and sample.
// It does so in float: one float division per four values instead of two double divisions, at
// an error of at most two units in the last place against tanh computed in double (the tests
// hold this bound). The one-voice form and the four-voice lanes both go through saturateLanes,
// so they give the same bits. The voices' drive and filter chain saturates with it too.
namespace stringmodel
{
// tanh of four floats (saturateWith in StringModelLaneMath.h). saturateLanes below is the form to
// call; this one is always inlined, for the wider kernels of the model and the filter chain.
inline __attribute__ ((always_inline)) __m128 saturateLanesInline (__m128 x) noexcept
{
    return sse2Math::saturateWith<Sse2Floats> (x);
}

inline __m128 saturateLanes (__m128 x) noexcept
{
    return saturateLanesInline (x);
}

// saturateLanes of one value, the same bits as any lane of the four-voice form.
inline float saturate (float x) noexcept
{
    return _mm_cvtss_f32 (saturateLanes (_mm_set_ss (x)));
}

struct TanhPair
{
    float first, second;
};

// saturate of two independent values in one pass.
inline TanhPair saturatePair (float a, float b) noexcept
{
    const __m128 t = saturateLanes (_mm_setr_ps (a, b, 0.0f, 0.0f));
    return { _mm_cvtss_f32 (t), _mm_cvtss_f32 (_mm_shuffle_ps (t, t, 1)) };
}
} // namespace stringmodel
