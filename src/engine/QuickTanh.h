#pragma once

#include <cmath>

namespace engine
{
// tanh of a float, within one unit in the last place of the correctly rounded result (the C
// library's tanhf is within two) at about a third of its cost: the string model saturates with
// sixteen of these per voice and sample. Small arguments take a Pade approximant, evaluated in
// double so that its error stays far below float resolution; the rest take the exponential form.
inline float quickTanh (float x) noexcept
{
    const float magnitude = std::abs (x);
    if (magnitude < 0.625f)
    {
        const double v = x;
        const double v2 = v * v;
        return static_cast<float> (v * (135135.0 + v2 * (17325.0 + v2 * (378.0 + v2)))
                                   / (135135.0 + v2 * (62370.0 + v2 * (3150.0 + v2 * 28.0))));
    }

    // exp overflows to infinity for large arguments, which still gives exactly 1; a NaN stays NaN.
    const double e = static_cast<double> (std::exp (2.0f * magnitude));
    return std::copysign (static_cast<float> (1.0 - 2.0 / (e + 1.0)), x);
}
} // namespace engine
