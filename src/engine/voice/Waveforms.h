#pragma once

#include "engine/lanes/EngineMath.h"

#include <algorithm>
#include <array>

// The waveform functions shared by the oscillator banks, the engine layers, the texture layers
// and the glint chirps, and the static four-table wavetable they morph through. Phases are
// radians in doubles and may be negative or beyond 2 pi; results are floats.
namespace engine
{
constexpr int wavetableCount = 4;
constexpr int wavetableSize = 256;
using Wavetable = std::array<std::array<float, wavetableSize>, wavetableCount>;

// Four sine partials; the plain building block of most shapes.
float harmonicBlend (double theta) noexcept;

// Triangle from -1 at theta = 0 to 1 at theta = pi.
float tri (double theta) noexcept;

// A sine minus a sine shifted by `shift` half turns, soft-clipped: the square and pulse core.
float pulseCore (double theta, float shift) noexcept;

// The five oscillator shapes; a, b, c are the brightness, woodiness and aether colour controls.
// Type 0 (or negative) is the modal shape, 1 the blend, 2 the triangle, 3 the bent square,
// 4 and above the soft pulse.
float waveShape (int type, double theta, float a, float b, float c) noexcept;

// The static wavetable morphed by position 0..1 (0 table 0, 1 table 3), read with linear
// interpolation around the cycle.
float wavetableRead (double theta, float position) noexcept;

// Built on first use, once, whichever thread asks first; every table peaks at 1.
const Wavetable& staticWavetable() noexcept;

// wavetableRead on tables already at hand, for readers that fetch them once per render call
// rather than once per sample. Both neighbouring tables are read at the one position in the cycle.
inline float wavetableRead (const Wavetable& tables, double theta, float position) noexcept
{
    const float e = std::clamp (position, 0.0f, 1.0f) * 3.0f;
    // e is 0..3 here (or not a number, which reads the first table), so truncation is its floor.
    const int f = std::clamp (e >= 0.0f ? static_cast<int> (e) : 0, 0, wavetableCount - 1);
    const auto& lowTable = tables[(size_t) f];
    const auto& highTable = tables[(size_t) std::min (f + 1, wavetableCount - 1)];

    // Phases kept within one turn skip the floor: frac gives back any turn in (0, 1) unchanged.
    const double turns = theta / twoPi;
    const double x = (turns > 0.0 && turns < 1.0 ? turns : frac (turns)) * wavetableSize;
    // A phase that is not a number reads entry 0 (and gives a sample that is not a number): the
    // conversion to int is only defined for values it can hold.
    const int i = x >= 0.0 ? static_cast<int> (std::min (x, static_cast<double> (wavetableSize - 1))) : 0;
    const auto next = (size_t) ((i + 1) % wavetableSize);
    const float step = static_cast<float> (x - i);

    const float lowHere = lowTable[(size_t) i], highHere = highTable[(size_t) i];
    const float low = lowHere + (lowTable[next] - lowHere) * step;
    const float high = highHere + (highTable[next] - highHere) * step;
    return low + (high - low) * (e - static_cast<float> (f));
}
} // namespace engine
