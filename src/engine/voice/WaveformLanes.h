#pragma once

#include "engine/lanes/EngineMath.h"
#include "engine/lanes/Lanes.h"
#include "engine/lanes/QuickSin.h"
#include "engine/lanes/QuickTanh.h"

#include <algorithm>
#include <emmintrin.h>

// The oscillator shapes of Waveforms.h on four phases at once (a bank's unison copies side by
// side), bit for bit what waveShape and pulseCore give on each phase: the same double steps for
// the phases and sines, the same float steps in the same order for the mixes, the same tanh.
// The lanes hold only for phases whose multiples stay inside the sine's folded range: callers
// check `insideShapeRange` and take the plain functions otherwise.
namespace engine::waveLanes
{
using lanes::D4;
using lanes::F4;

// |theta| below 2e4 in every lane: 4 theta and theta plus a half turn of shift stay below the
// 1e5 the sine lanes fold, and theta / 2 pi within what the floor's truncation covers. Never
// true for a lane that is not a number.
HALMO_LANES_INLINE bool insideShapeRange (D4 theta) noexcept
{
    const __m128d sign = _mm_set1_pd (-0.0), limit = _mm_set1_pd (2.0e4);
    const int lo = _mm_movemask_pd (_mm_cmplt_pd (_mm_andnot_pd (sign, theta.lo), limit));
    const int hi = _mm_movemask_pd (_mm_cmplt_pd (_mm_andnot_pd (sign, theta.hi), limit));
    return (lo & hi) == 3;
}

// static_cast<float> (quickSin (x)) of each lane, for lanes inside the folded range.
HALMO_LANES_INLINE F4 sineOf (D4 x) noexcept
{
    return lanes::toFloat ({ quickSinInRange (x.lo), quickSinInRange (x.hi) });
}

// tri (theta): the cycle found by dividing by 2 pi, as the plain form does.
HALMO_LANES_INLINE F4 triangle (D4 theta) noexcept
{
    const D4 f = lanes::frac (theta / twoPi);
    return lanes::toFloat (lanes::splat (1.0) - lanes::splat (4.0) * lanes::abs (f - 0.5));
}

// harmonicBlend (theta), with sin theta already at hand.
HALMO_LANES_INLINE F4 harmonicBlend (D4 theta, F4 sine) noexcept
{
    const F4 second = sineOf (2.0 * theta), third = sineOf (3.0 * theta), fourth = sineOf (4.0 * theta);
    return (0.24f * 0.5f) * second + 0.58f * sine + (0.16f / 3.0f) * third + (0.1f * 0.25f) * fourth;
}

// pulseCore (theta, shift) with sin theta at hand and shiftTimesPi = double (shift) * pi.
HALMO_LANES_INLINE F4 pulseCore (D4 theta, F4 sine, D4 shiftTimesPi) noexcept
{
    const F4 shifted = sineOf (shiftTimesPi + theta);
    return { quickTanhLanes ((1.7f * (sine - 0.42f * shifted)).v) };
}

constexpr double pi = 3.141592653589793;

// What waveShape derives from its controls for shapes 0 to 3 (each the very float it forms).
struct ShapeControls
{
    int type = 0; // 0 modal, 1 blend, 2 triangle, 3 bent square
    float blendGain = 0.0f, triangleGain = 0.0f, squareGain = 0.0f;
    double squareShiftPi = 0.0, modalShiftPi = 0.0;
    float modalSine = 0.0f, modalTriangle = 0.0f, modalBlend = 0.0f, modalPulse = 0.0f;
};

inline ShapeControls makeShapeControls (int type, float a, float b, float c) noexcept
{
    const auto clamp01 = [] (float x) { return std::clamp (x, 0.0f, 1.0f); };
    ShapeControls s;
    s.type = std::clamp (type, 0, 3);
    s.blendGain = 0.36f * a + 0.74f;
    s.triangleGain = 0.22f * b + 0.82f;
    s.squareGain = 0.3f * c + 0.58f;
    s.squareShiftPi = static_cast<double> (0.15f * b + 0.31f) * pi;
    s.modalShiftPi = static_cast<double> (0.16f * b + 0.28f) * pi;
    const float l = clamp01 (0.74f * a);
    s.modalSine = 0.62f - 0.2f * l;
    s.modalTriangle = 0.28f + 0.2f * clamp01 (0.72f * b);
    s.modalBlend = 0.18f + 0.36f * l;
    s.modalPulse = 0.18f * clamp01 (0.58f * c);
    return s;
}

// waveShape (controls.type, theta, a, b, c) of each lane, for theta inside the shape range.
HALMO_LANES_INLINE F4 waveShape (const ShapeControls& controls, D4 theta) noexcept
{
    const F4 sine = sineOf (theta);
    switch (controls.type)
    {
        case 1: return harmonicBlend (theta, sine) * controls.blendGain;
        case 2: return triangle (theta) * controls.triangleGain;
        case 3: return pulseCore (theta, sine, lanes::splat (controls.squareShiftPi)) * controls.squareGain;
        default: break;
    }
    const F4 pulse = pulseCore (theta, sine, lanes::splat (controls.modalShiftPi));
    const F4 mix = controls.modalSine * sine + controls.modalTriangle * triangle (theta) + controls.modalBlend * harmonicBlend (theta, sine)
                   + controls.modalPulse * pulse;
    return { quickTanhLanes ((0.86f * mix).v) };
}
} // namespace engine::waveLanes
