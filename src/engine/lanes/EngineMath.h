#pragma once

#include <cmath>
#include <cstdint>

// Small numeric helpers shared by the voice render, the texture layers and the modulation
// generators. Their exact arithmetic is part of the sound: keep the float/double steps as written.
namespace engine
{
constexpr double twoPi = 6.283185307179586;

// std::floor (x), bit for bit, without the library's general path: the oscillators and table
// readers take it once or more per voice and sample, and on the baseline x86-64 target the
// compiler cannot use a rounding instruction. Below 2^52 in magnitude truncating through a
// 64-bit integer is exact; beyond, every double is already whole (or not finite).
inline double floorExact (double x) noexcept
{
    if (! (std::abs (x) < 4503599627370496.0))
        return std::floor (x);
    const auto truncated = static_cast<double> (static_cast<long long> (x));
    // Truncation rounds negative fractions up; -0 keeps its sign, as floor's does.
    return truncated > x ? truncated - 1.0 : std::copysign (truncated, x);
}

// Fractional part that stays in 0..1 for negative x too: oscillators and table readers are
// handed negative phases, and truncating toward zero would read outside their tables.
inline double frac (double x) noexcept
{
    return x - floorExact (x);
}

// Brings an advancing phase back below 2 pi. One subtraction covers every step below 2 pi; a
// larger step (a partial above the sample rate) wraps fully so the phase never creeps upward.
inline void wrapPhase (double& phase) noexcept
{
    if (phase >= twoPi)
    {
        phase -= twoPi;
        if (phase >= twoPi)
            phase = std::fmod (phase, twoPi);
    }
}

// What std::fmod (a, cycle) gives, bit for bit. Within two cycles either side of 0 one exact
// subtraction does it (Sterbenz), which spares the per-sample callers the library's general
// remainder.
inline double cycleRemainder (double a, double cycle) noexcept
{
    if (a >= 0.0)
    {
        if (a < cycle)
            return a;
        if (a < 2.0 * cycle)
            return a - cycle;
    }
    else
    {
        if (a > -cycle)
            return a;
        if (a > -2.0 * cycle)
            return std::copysign (a + cycle, -1.0); // a whole cycle leaves -0, as fmod does
    }
    return std::fmod (a, cycle);
}

// Parabolic sine approximation with one refinement step; x in radians, any range. Within 0.0011
// of sin x for |x| up to a few hundred radians; further out its single-precision period drifts
// from the true one by 1.7e-7 radians per turn.
inline float fastSin (double x) noexcept
{
    constexpr float period = 6.2831855f;
    float a = static_cast<float> (cycleRemainder (x + 3.141592653589793, static_cast<double> (period)));
    if (a < 0.0f)
        a += period;
    a -= 3.1415927f;
    const float y = 1.2732395f * a - 0.4052847f * a * std::abs (a);
    return y + 0.225f * (y * std::abs (y) - y);
}

// The random generators' step: 32-bit xorshift.
constexpr std::uint32_t noiseStep (std::uint32_t state) noexcept
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// One xorshift step (noiseStep); returns a value in -1..1. Every random value of the render comes
// from one of these, each on its own state.
inline float nextBipolar (std::uint32_t& state) noexcept
{
    state = noiseStep (state);
    return static_cast<float> (state & 0xFFFFFFu) / 8388607.5f - 1.0f;
}
} // namespace engine
