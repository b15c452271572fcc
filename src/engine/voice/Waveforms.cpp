/*
 * Computes the oscillator and wavetable waveforms from a phase in radians held as a double, taking
 * sines through quickSin and soft clipping through quickTanh. harmonicBlend, tri and pulseCore are
 * the building blocks that both waveShape and the private wavetable sources combine.
 * buildWavetable samples each of the four sources once per table entry and scales the table so its
 * largest magnitude becomes 1. staticWavetable keeps that result in a function-local static, and
 * the one-argument wavetableRead reads through it on every call.
 */
#include "engine/voice/Waveforms.h"

#include "engine/lanes/EngineMath.h"
#include "engine/lanes/QuickSin.h"
#include "engine/lanes/QuickTanh.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace
{
constexpr double pi = 3.141592653589793;

// The sine is worked out in double and rounded to float once, so every shape built from it carries
// the same single rounding.
float sinf64 (double theta) noexcept
{
    return static_cast<float> (quickSin (theta));
}

float clamp01 (float x) noexcept
{
    return std::clamp (x, 0.0f, 1.0f);
}

// Only buildWavetable calls this, with t from 0 to 3; any other table number would take the
// default source.
float wavetableSource (int table, double theta) noexcept
{
    switch (table)
    {
        case 0:
            return 0.84f * sinf64 (theta) + 0.18f * sinf64 (2.0 * theta) + 0.08f * sinf64 (3.0 * theta);
        case 1:
            return 0.22f * tri (2.0 * theta + 0.35) + 0.82f * harmonicBlend (theta);
        case 2:
            return 0.58f * quickTanh (1.7f * (sinf64 (theta) - 0.42f * sinf64 (theta + 0.34 * pi)))
                   + 0.3f * harmonicBlend (theta / 2.0 + 0.2)
                   + 0.12f * sinf64 (3.0 * theta + 0.6);
        default:
            return quickTanh (0.1f * tri (7.0 * theta + 0.7) + 0.28f * harmonicBlend (2.0 * theta)
                              + 0.32f * sinf64 (theta) + 0.14f * sinf64 (5.0 * theta));
    }
}

Wavetable buildWavetable() noexcept
{
    Wavetable tables {};
    for (int t = 0; t < wavetableCount; ++t)
    {
        auto& table = tables[(size_t) t];
        // Starting the peak at 0.001 keeps 1 / peak finite for a silent table and caps the scale
        // at 1000.
        float peak = 0.001f;
        for (int i = 0; i < wavetableSize; ++i)
        {
            // One turn without its end point: entry 64 of 256 is at pi / 2, and wavetableRead
            // wraps entry 255 back to entry 0.
            table[(size_t) i] = wavetableSource (t, twoPi * i / wavetableSize);
            peak = std::max (peak, std::abs (table[(size_t) i]));
        }
        const float scale = 1.0f / peak;
        for (auto& value : table)
            value *= scale;
    }
    return tables;
}

} // namespace

// shift counts half turns: shift 0.5 subtracts a sine a quarter turn ahead, and the 1.7 gain sets
// how hard quickTanh bends the difference.
float pulseCore (double theta, float shift) noexcept
{
    return quickTanh (1.7f * (sinf64 (theta) - 0.42f * sinf64 (static_cast<double> (shift) * pi + theta)));
}

float harmonicBlend (double theta) noexcept
{
    return 0.24f * 0.5f * sinf64 (2.0 * theta) + 0.58f * sinf64 (theta) + 0.16f / 3.0f * sinf64 (3.0 * theta)
           + 0.1f * 0.25f * sinf64 (4.0 * theta);
}

float tri (double theta) noexcept
{
    return static_cast<float> (1.0 - 4.0 * std::abs (frac (theta / twoPi) - 0.5));
}

float waveShape (int type, double theta, float a, float b, float c) noexcept
{
    const float s = sinf64 (theta);
    switch (type)
    {
        case 1:
            return harmonicBlend (theta) * (0.36f * a + 0.74f);
        case 2:
            return tri (theta) * (0.22f * b + 0.82f);
        case 3:
            return pulseCore (theta, 0.15f * b + 0.31f) * (0.3f * c + 0.58f);
        default:
            break;
    }

    // Only types 4 and above reach this line; zero and negative types fall through to the modal
    // mix below.
    if (type >= 4)
        return quickTanh (0.16f * tri (2.0 * theta) + 0.42f * harmonicBlend (theta / 2.0) + 0.52f * s);

    // The clamp stops brightness from acting once 0.74 a reaches 1, that is for a above about
    // 1.35.
    const float l = clamp01 (0.74f * a);
    const float h = pulseCore (theta, 0.16f * b + 0.28f);
    return quickTanh (0.86f * ((0.62f - 0.2f * l) * s + (0.28f + 0.2f * clamp01 (0.72f * b)) * tri (theta)
                               + (0.18f + 0.36f * l) * harmonicBlend (theta) + 0.18f * clamp01 (0.58f * c) * h));
}

// Fetches the static tables on every call; loops that read many samples can fetch them once and
// call the overload.
float wavetableRead (double theta, float position) noexcept
{
    return wavetableRead (staticWavetable(), theta, position);
}

const Wavetable& staticWavetable() noexcept
{
    // A function-local static is built exactly once even when two threads arrive together.
    static const Wavetable tables = buildWavetable();
    return tables;
}
} // namespace engine
