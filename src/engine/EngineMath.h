#pragma once

#include <cmath>
#include <cstdint>

// Small numeric helpers shared by the voice render, the texture layers and the modulation
// generators. Their exact arithmetic is part of the sound: keep the float/double steps as written.
namespace engine
{
// Parabolic sine approximation with one refinement step; x in radians, any range.
inline float fastSin (double x) noexcept
{
    constexpr float twoPi = 6.2831855f;
    float a = static_cast<float> (std::fmod (x + 3.141592653589793, static_cast<double> (twoPi)));
    if (a < 0.0f)
        a += twoPi;
    a -= 3.1415927f;
    const float y = 1.2732395f * a - 0.4052847f * a * std::abs (a);
    return y + 0.225f * (y * std::abs (y) - y);
}

// 32-bit xorshift step; returns a value in -1..1. Every random value of the render comes from
// one of these, each on its own state.
inline float nextBipolar (std::uint32_t& state) noexcept
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float> (state & 0xFFFFFFu) / 8388607.5f - 1.0f;
}
} // namespace engine
