#pragma once

#include <cmath>

namespace engine
{
// sin x in double, within a few units of 1e-16 of the library's result, at a fraction of its
// cost: the engine layers and the oscillator waveforms take several sines per voice and sample
// and round them to float, where the two agree. The phase is folded to within a quarter turn
// of the nearest multiple of pi/2, where the Taylor series of the sine or cosine, cut after
// the terms that still matter in double, finishes it. Far phases (beyond 1e5 radians),
// infinities and NaN go to the library.
inline double quickSin (double x) noexcept
{
    if (! (std::abs (x) < 1.0e5))
        return std::sin (x);

    // pi/2 split in two so that quarter * halfPiHigh is exact for every quarter this range yields.
    constexpr double twoOverPi = 6.36619772367581382433e-01;
    constexpr double halfPiHigh = 1.57079632673412561417e+00;
    constexpr double halfPiLow = 6.07710050650619224932e-11;

    // Within this range a 64-bit truncation gives the floor exactly, far cheaper than std::floor
    // on the baseline target; the shifted value is never -0.
    const double shifted = x * twoOverPi + 0.5;
    const auto truncated = static_cast<double> (static_cast<long> (shifted));
    const double quarter = truncated > shifted ? truncated - 1.0 : truncated;
    const double r = (x - quarter * halfPiHigh) - quarter * halfPiLow;
    const double z = r * r;
    const auto quarterIndex = static_cast<long> (quarter);

    double value;
    if ((quarterIndex & 1) == 0)
        value = r + r * z * (-1.0 / 6.0 + z * (1.0 / 120.0 + z * (-1.0 / 5040.0 + z * (1.0 / 362880.0
                + z * (-1.0 / 39916800.0 + z * (1.0 / 6227020800.0 + z * (-1.0 / 1307674368000.0)))))));
    else
        value = 1.0 + z * (-0.5 + z * (1.0 / 24.0 + z * (-1.0 / 720.0 + z * (1.0 / 40320.0 + z * (-1.0 / 3628800.0
                + z * (1.0 / 479001600.0 + z * (-1.0 / 87178291200.0 + z * (1.0 / 20922789888000.0))))))));

    return (quarterIndex & 2) == 0 ? value : -value;
}
} // namespace engine
