#pragma once

#include <cmath>

namespace engine
{
// sin x in double, within a few units of 1e-16 of the library's result, at a fraction of its
// cost: the engine layers and the oscillator waveforms take several sines per voice and sample
// and round them to float, where the two agree. Phases are folded into a quarter turn around the
// nearest multiple of pi/2 and evaluated on the classic minimax polynomials of that interval.
// Far phases (beyond 1e5 radians), infinities and NaN go to the library.
inline double quickSin (double x) noexcept
{
    if (! (std::abs (x) < 1.0e5))
        return std::sin (x);

    // pi/2 split in two so that quarter * halfPiHigh is exact for every quarter this range yields.
    constexpr double twoOverPi = 6.36619772367581382433e-01;
    constexpr double halfPiHigh = 1.57079632673412561417e+00;
    constexpr double halfPiLow = 6.07710050650619224932e-11;

    const double quarter = std::floor (x * twoOverPi + 0.5);
    const double r = (x - quarter * halfPiHigh) - quarter * halfPiLow;
    const double z = r * r;

    double value;
    if ((static_cast<long> (quarter) & 1) == 0)
        value = r + r * z * (-1.66666666666666324348e-01 + z * (8.33333333332248946124e-03 + z * (-1.98412698298579493134e-04
                + z * (2.75573137070700676789e-06 + z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)))));
    else
        value = 1.0 - 0.5 * z + z * z * (4.16666666666666019037e-02 + z * (-1.38888888888741095749e-03 + z * (2.48015872894767294178e-05
                + z * (-2.75573143513906633035e-07 + z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));

    return (static_cast<long> (quarter) & 2) == 0 ? value : -value;
}
} // namespace engine
