#pragma once

#include "engine/lanes/EngineMath.h"

#include <algorithm>
#include <array>
#include <cstdint>

// The arithmetic of the global LFOs and random generators, apart from the engine state they
// move: the LFO waveforms, their bend and bias, the output smoothing and the random walks.
namespace engine
{
// Shape 0 (or below) sine, 1 triangle, 2 rising saw, 3 (or above) a sine held in 16 steps per cycle.
// The phase is in radians, 0 <= phase <= 2 pi. The sine is the library's within one float step
// (6e-8), from a cheaper series; the stepped sine's levels are the library's bit for bit.
float lfoShape (double phase, int shape) noexcept;

// Bends the raw wave by raising its 0..1 form to a power (bend 0.5 leaves it alone), then shifts it
// by up to +-0.6 with the bias; the result stays within -1..1.
float lfoBendBias (float raw, float bend, float bias) noexcept;

// The one-pole coefficient of an LFO's output smoothing: a time constant of 1.5 ms at smooth 0 to
// 70 ms at smooth 1.
float lfoSmoothingCoefficient (float smooth, double sampleRate) noexcept;

// The step of random generator `generator` (0..2) towards its target per sample. Each generator
// walks at its own pace for the same settings; rate and smooth are limited to 0.001..1 and 0..1.
float randomWalkCoefficient (int generator, float rate, float smooth) noexcept;

// A random generator's output from its walk value: shifted by up to +-0.625 with the bias, within -1..1.
inline float randomOutput (float value, float bias) noexcept
{
    return std::clamp (value + 1.25f * (std::clamp (bias, 0.0f, 1.0f) - 0.5f), -1.0f, 1.0f);
}

// One sample of a random walk: a new target from `state` once the value is close to the old one,
// then a step towards it. Returns the new value.
inline float stepRandomWalk (float& value, float& target, std::uint32_t& state, float coefficient) noexcept
{
    if (std::abs (target - value) < 0.02f)
        target = nextBipolar (state);
    value += (target - value) * coefficient;
    return value;
}
} // namespace engine
