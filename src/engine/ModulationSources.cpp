/*
 * Turns LFO and random-generator settings into per-sample values: lfoShape gives a raw wave for a
 * phase, lfoBendBias bends and offsets it, and the coefficient functions give smoothing and walk
 * steps. Each clamps its settings before use.
 */
#include "engine/ModulationSources.h"

#include "engine/Waveforms.h"

#include <cmath>

namespace engine
{
float lfoShape (double phase, int shape) noexcept
{
    if (shape <= 0)
        return static_cast<float> (std::sin (phase));
    if (shape == 1)
        return tri (phase);

    const auto cycles = static_cast<float> (phase / twoPi);
    if (shape == 2)
        return 2.0f * cycles - 1.0f;

    // Sixteen held steps per turn: a phase of pi gives step 8, so sin(pi) = 0.
    const double step = floorExact (16.0 * frac (static_cast<double> (cycles)));
    return static_cast<float> (std::sin (twoPi * step / 16.0));
}

float lfoBendBias (float raw, float bend, float bias) noexcept
{
    float c = std::clamp (0.5f * raw + 0.5f, 0.0f, 1.0f);
    const float s = std::min (2.0f * (bend - 0.5f), 1.0f);

    // A bend below 0 reuses exponent 5; raw 0 with bend 1 gives 0.5 to the fifth, so the output is
    // -0.9375.
    if (s < -1.0f)
        c = 1.0f - std::pow (1.0f - c, 5.0f);
    else if (s > 0.001f)
        c = std::pow (c, 4.0f * s + 1.0f);
    else if (s < -0.001f)
        c = 1.0f - std::pow (1.0f - c, 1.0f - 4.0f * s);

    return std::clamp (2.0f * c - 1.0f + 1.2f * (std::clamp (bias, 0.0f, 1.0f) - 0.5f), -1.0f, 1.0f);
}

float lfoSmoothingCoefficient (float smooth, double sampleRate) noexcept
{
    const double seconds = 0.0685f * std::clamp (smooth, 0.0f, 1.0f) + 0.0015f;
    // At 48000 Hz and smooth 0 this is 1 / 72, about 0.0139.
    return std::clamp (static_cast<float> (1.0 / (std::max (sampleRate, 1.0) * seconds)), 5e-5f, 1.0f);
}

float randomWalkCoefficient (int generator, float rate, float smooth) noexcept
{
    struct Pace
    {
        float perRate, floor;
    };
    static constexpr std::array<Pace, 3> paces { { { 0.0018f, 9e-5f }, { 0.0014f, 7e-5f }, { 0.001f, 5e-5f } } };

    const auto& pace = paces[(size_t) std::clamp (generator, 0, 2)];
    const float r = std::clamp (rate, 0.001f, 1.0f);
    const float s = std::clamp (smooth, 0.0f, 1.0f);
    // Generator 0 at rate 1 and smooth 0 steps 0.00189 per sample.
    return std::clamp ((1.0f - 0.84f * s) * (pace.perRate * r + pace.floor), 1e-5f, 0.025f);
}
} // namespace engine
