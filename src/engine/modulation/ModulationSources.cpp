#include "engine/modulation/ModulationSources.h"

#include "engine/lanes/QuickSin.h"
#include "engine/voice/Waveforms.h"

#include <cmath>
#include <limits>

namespace engine
{
namespace
{
// sin x for 0 <= x <= 2 pi (and the float just above 2 pi that a rounded phase can reach):
// sin x = sin (pi - x), folded into -pi/2..pi/2 by sin t = sin (+-pi - t), where quickSin's Taylor
// series finishes it. Rounded to float it is the library's sine or one float step from it (within
// 6e-8) at well under half the cost; the LFOs take it every sample.
float lfoSine (double x) noexcept
{
    constexpr double pi = 3.141592653589793, halfPi = 1.5707963267948966;
    double t = pi - x;
    if (std::abs (t) > halfPi)
        t = std::copysign (pi, t) - t;
    return static_cast<float> (quickSinDetail::sineSeries (t, t * t));
}

// The stepped sine's sixteen levels, static_cast<float> (std::sin (twoPi * step / 16.0)) bit for
// bit (step 8 is the float of sin of the double nearest pi, not 0).
constexpr std::array<float, 16> steppedLevels { 0.0f,         0x1.87de2ap-2f,  0x1.6a09e6p-1f,  0x1.d906bcp-1f,
                                                1.0f,         0x1.d906bcp-1f,  0x1.6a09e6p-1f,  0x1.87de2ap-2f,
                                                0x1.1a6264p-53f, -0x1.87de2ap-2f, -0x1.6a09e6p-1f, -0x1.d906bcp-1f,
                                                -1.0f,        -0x1.d906bcp-1f, -0x1.6a09e6p-1f, -0x1.87de2ap-2f };
} // namespace

float lfoShape (double phase, int shape) noexcept
{
    if (shape <= 0)
        return lfoSine (phase);
    if (shape == 1)
        return tri (phase);

    const auto cycles = static_cast<float> (phase / twoPi);
    if (shape == 2)
        return 2.0f * cycles - 1.0f;

    const double step = floorExact (16.0 * frac (static_cast<double> (cycles)));
    // Every phase that is a number falls in one of the steps; one that is not reads as not a
    // number, as the library's sine of it would.
    if (! (step >= 0.0 && step < 16.0))
        return std::numeric_limits<float>::quiet_NaN();
    return steppedLevels[static_cast<std::size_t> (step)];
}

float lfoBendBias (float raw, float bend, float bias) noexcept
{
    float c = std::clamp (0.5f * raw + 0.5f, 0.0f, 1.0f);
    const float s = std::min (2.0f * (bend - 0.5f), 1.0f);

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
    return std::clamp ((1.0f - 0.84f * s) * (pace.perRate * r + pace.floor), 1e-5f, 0.025f);
}
} // namespace engine
