#pragma once

#include "engine/lanes/EngineMath.h"

#include <algorithm>
#include <cmath>

namespace engine
{
// Coefficient k of the one-pole smoother y += (x - y) k whose corner is `frequency` Hz. The corner
// stays between 1 Hz and 0.45 of the sample rate, where the smoother still behaves as a low-pass,
// and k never falls to 0, so a smoother always moves towards its input.
inline float onePoleCoefficient (float frequency, double sampleRate) noexcept
{
    const double rate = std::max (sampleRate, 1.0);
    const double corner = std::max (1.0, std::min (static_cast<double> (frequency), 0.45 * rate));
    const auto k = static_cast<float> (1.0 - std::exp (-twoPi * corner / rate));
    return std::clamp (k, 1.0e-6f, 1.0f);
}
} // namespace engine
