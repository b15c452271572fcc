// The string model's lane functions, written once over a register type: the saturation (tanh of
// float lanes), the strike's decay exponential and the tone's sine (both on double lanes). `R` is
// a set of register operations (StringModelLaneRegisters.h for SSE2; the wider kernels bring their
// own), each one operation per lane, so every register width gives each lane the same bits.
//
// No include guard on purpose: the file is included once for the library's own flags (namespace
// stringmodel::sse2Math, from StringModelLaneRegisters.h) and once more inside each wider kernel's
// target bracket, in that kernel's namespace (HALMO_MODEL_MATH_NAMESPACE), so that every
// instantiation is compiled for the instruction set of the registers it works on.
//
// Float registers `R::F` with integer registers `R::I` of the same lane count:
//   set, add, sub, mul, div, bitAnd, bitOr, andNot (~a & b), min, less, ordered, all (every lane of
//   a mask set), select (m, a, b: a in the lanes of mask m, b in the others), truncate (to int,
//   towards zero), toFloat (int to float), powerOfTwo (2^k from int k). less and ordered give masks
//   (R::Mask), which only all and select read.
// Double registers `R::D` with their lanes' 32-bit integers `R::I32`:
//   set, add, sub, mul, min, max, bitAnd, bitOr, bitXor, truncate, round (to nearest), toDouble,
//   powerOfTwo (2^k), oddLanes (a mask of the lanes whose integer is odd), quarterSign (the sign bit
//   in each lane whose integer has bit 1 set).

#ifndef HALMO_MODEL_MATH_NAMESPACE
#error "define HALMO_MODEL_MATH_NAMESPACE before including the string model's lane math"
#endif

#include <initializer_list>

namespace stringmodel::HALMO_MODEL_MATH_NAMESPACE
{
// Arguments from here on take the exponential form.
constexpr float padeLimit = 0.625f;
// From here on tanh rounds to 1 in float, and e^2|x| + 1 rounds to e^2|x| - 1: the ratio is exactly 1.
constexpr float saturationLimit = 9.5f;

// tanh of each lane. Small arguments take the Pade [7/6] approximant written as x plus a
// correction, x^3 P(x^2) / Q(x^2), so the rounding of the polynomials only touches the correction
// (below a seventh of the result). The rest take (e - 1) / (e + 1) with e = e^2|x| formed as 2^k
// times a series. The exponential is skipped while every lane is small: it only feeds lanes that
// are not, so the choice never changes a lane's bits. A NaN stays NaN, infinities give +-1.
template <class R>
inline __attribute__ ((always_inline)) typename R::F saturateWith (typename R::F x) noexcept
{
    using F = typename R::F;
    const F sign = R::set (-0.0f);
    const F magnitude = R::andNot (sign, x);
    const auto small = R::less (magnitude, R::set (padeLimit));

    const F x2 = R::mul (x, x);
    F p = R::sub (R::set (-2772.0f), R::mul (x2, R::set (27.0f)));
    p = R::add (R::set (-45045.0f), R::mul (x2, p));
    F num = R::mul (R::mul (x, x2), p);
    F den = R::add (R::set (3150.0f), R::mul (x2, R::set (28.0f)));
    den = R::add (R::set (62370.0f), R::mul (x2, den));
    den = R::add (R::set (135135.0f), R::mul (x2, den));

    if (R::all (small))
        return R::bitOr (R::bitAnd (x, sign), R::add (x, R::div (num, den)));

    // ln 2 in two parts: k ln2High is exact for every k the limited range yields (k <= 28).
    constexpr float log2e = 1.44269504f, ln2High = 0.693145751953125f, ln2Low = 1.42860677e-06f;
    // min with the limit second turns a NaN lane into the limit; that lane keeps x below.
    const F limited = R::min (magnitude, R::set (saturationLimit));
    const F y = R::add (limited, limited);
    const auto k = R::truncate (R::add (R::mul (y, R::set (log2e)), R::set (0.5f))); // y >= 0: truncation rounds
    const F kf = R::toFloat (k);
    const F r = R::sub (R::sub (y, R::mul (kf, R::set (ln2High))), R::mul (kf, R::set (ln2Low)));
    // e^r for |r| <= ln2 / 2 by its Taylor series to the seventh power: truncation below 1e-8.
    F series = R::set (1.0f / 5040.0f);
    for (const float c : { 1.0f / 720.0f, 1.0f / 120.0f, 1.0f / 24.0f, 1.0f / 6.0f, 0.5f, 1.0f, 1.0f })
        series = R::add (R::set (c), R::mul (r, series));
    const F e = R::mul (series, R::powerOfTwo (k));

    num = R::select (small, num, R::sub (e, R::set (1.0f)));
    den = R::select (small, den, R::add (e, R::set (1.0f)));
    const F ratio = R::div (num, den);

    // Small lanes add x to their correction; every lane then takes the sign of x (a small lane
    // already has it unless it is -0); NaN lanes keep x.
    const F unsignedOrSmall = R::select (small, R::add (x, ratio), ratio);
    const F value = R::bitOr (R::bitAnd (x, sign), unsignedOrSmall);
    return R::select (R::ordered (x), value, x);
}

// e^x of each lane, for the strike's decay: 2^k times the series of the remainder, within a few
// units in the last place of a double. Arguments are held to -120..700 (a NaN stays NaN).
template <class R>
inline __attribute__ ((always_inline)) typename R::D decayExpWith (typename R::D x) noexcept
{
    using D = typename R::D;
    x = R::min (R::set (700.0), R::max (R::set (-120.0), x));
    // Round half away from zero: truncating y -+ 0.5 towards zero.
    const D y = R::mul (x, R::set (1.4426950408889634));
    const D half = R::bitOr (R::bitAnd (y, R::set (-0.0)), R::set (0.5));
    const auto k = R::truncate (R::add (y, half));
    const D kd = R::toDouble (k);
    // ln 2 in two parts: k ln2High is exact for every k the held range yields.
    const D r = R::sub (R::sub (x, R::mul (kd, R::set (6.93147180369123816490e-01))), R::mul (kd, R::set (1.90821492927058770002e-10)));
    // |r| <= ln2 / 2: the series to the twelfth power leaves under 2e-16.
    D p = R::set (1.0 / 479001600.0);
    for (const double c : { 1.0 / 39916800.0, 1.0 / 3628800.0, 1.0 / 362880.0, 1.0 / 40320.0, 1.0 / 5040.0, 1.0 / 720.0, 1.0 / 120.0,
                            1.0 / 24.0, 1.0 / 6.0, 0.5, 1.0, 1.0 })
        p = R::add (R::set (c), R::mul (r, p));
    return R::mul (p, R::powerOfTwo (k));
}

// sin of each lane with |x| below toneSineRange: folded by quarter turns (pi / 2 in three parts,
// exact products for every quarter count in range), then the sine or cosine series of the
// remainder (|r| <= pi / 4), within a few units in the last place of a double.
template <class R>
inline __attribute__ ((always_inline)) typename R::D toneSineWith (typename R::D x) noexcept
{
    using D = typename R::D;
    const D q = R::toDouble (R::round (R::mul (x, R::set (6.36619772367581382433e-01))));
    const auto quarter = R::round (q);
    D r = R::sub (x, R::mul (q, R::set (1.57079632673412561417e+00)));
    r = R::sub (r, R::mul (q, R::set (6.07710050630396597660e-11)));
    r = R::sub (r, R::mul (q, R::set (2.02226624879595063154e-21)));
    const D r2 = R::mul (r, r);

    D s = R::set (1.58969099521155010221e-10);
    for (const double c : { -2.50507602534068634195e-08, 2.75573137070700676789e-06, -1.98412698298579493134e-04,
                            8.33333333332248946124e-03, -1.66666666666666324348e-01 })
        s = R::add (R::set (c), R::mul (r2, s));
    // r (1 + r^2 s) rather than r + r^3 s keeps the sign of a zero r.
    const D sine = R::mul (r, R::add (R::set (1.0), R::mul (r2, s)));

    D c = R::set (-1.13596475577881948265e-11);
    for (const double k : { 2.08757232129817482790e-09, -2.75573143513906633035e-07, 2.48015872894767294178e-05,
                            -1.38888888888741095749e-03, 4.16666666666666019037e-02 })
        c = R::add (R::set (k), R::mul (r2, c));
    const D cosine = R::add (R::sub (R::set (1.0), R::mul (R::set (0.5), r2)), R::mul (R::mul (r2, r2), c));

    // Quarter 0: sin r, 1: cos r, 2: -sin r, 3: -cos r.
    const D odd = R::oddLanes (quarter);
    const D value = R::bitOr (R::bitAnd (odd, cosine), R::andNot (odd, sine));
    return R::bitXor (value, R::quarterSign (quarter));
}
} // namespace stringmodel::HALMO_MODEL_MATH_NAMESPACE
