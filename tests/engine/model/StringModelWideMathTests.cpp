// The model's lane math on 256-bit registers (the registers the wider kernels use) against the
// SSE2 forms the one-voice model calls: every lane the same bits, whatever sits in the other lanes.
#include "engine/lanes/InstructionSets.h"
#include "engine/lanes/KernelTarget.h"
#include "engine/model/StringModelExciter.h"
#include "engine/model/StringModelSaturation.h"
#include "engine/model/StringModelTone.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>
#include <immintrin.h>

HALMO_KERNEL_TARGET_AVX2
#define HALMO_MODEL_MATH_NAMESPACE wideMathTest
#include "engine/model/StringModelWideMath.h"
#undef HALMO_MODEL_MATH_NAMESPACE

namespace
{
void saturateEight (const float* in, float* out) noexcept
{
    using namespace stringmodel::wideMathTest;
    _mm256_storeu_ps (out, saturateWith<WideFloats> (_mm256_loadu_ps (in)));
}

void decayFour (const double* in, double* out) noexcept
{
    using namespace stringmodel::wideMathTest;
    _mm256_storeu_pd (out, decayExpWith<WideDoubles> (_mm256_loadu_pd (in)));
}

void toneFour (const double* in, double* out) noexcept
{
    using namespace stringmodel::wideMathTest;
    _mm256_storeu_pd (out, toneSineWith<WideDoubles> (_mm256_loadu_pd (in)));
}
} // namespace
HALMO_KERNEL_TARGET_END

HALMO_KERNEL_TARGET_AVX512
#define HALMO_MODEL_MATH_NAMESPACE wide16MathTest
#include "engine/model/StringModelWide16Math.h"
#include "engine/model/StringModelWideMath.h"
#undef HALMO_MODEL_MATH_NAMESPACE

namespace
{
void saturateSixteen (const float* in, float* out) noexcept
{
    using namespace stringmodel::wide16MathTest;
    _mm512_storeu_ps (out, saturateWith<SixteenFloats> (_mm512_loadu_ps (in)));
}

void decayEight (const double* in, double* out) noexcept
{
    using namespace stringmodel::wide16MathTest;
    _mm512_storeu_pd (out, decayExpWith<EightDoubles> (_mm512_loadu_pd (in)));
}

void toneEight (const double* in, double* out) noexcept
{
    using namespace stringmodel::wide16MathTest;
    _mm512_storeu_pd (out, toneSineWith<EightDoubles> (_mm512_loadu_pd (in)));
}
} // namespace
HALMO_KERNEL_TARGET_END

namespace
{
template <typename T>
bool sameBits (T a, T b)
{
    return std::memcmp (&a, &b, sizeof (T)) == 0;
}

// `values` in every lane, each beside three or seven others drawn from the rest of the list.
template <typename T, int Lanes>
std::vector<std::array<T, Lanes>> mixedRows (const std::vector<T>& values)
{
    std::vector<std::array<T, Lanes>> rows;
    const auto n = values.size();
    for (std::size_t i = 0; i < n; ++i)
        for (int lane = 0; lane < Lanes; ++lane)
        {
            std::array<T, Lanes> row;
            for (int l = 0; l < Lanes; ++l)
                row[(std::size_t) l] = values[(i * 7919 + (std::size_t) l * 104729 + 3) % n];
            row[(std::size_t) lane] = values[i];
            rows.push_back (row);
        }
    return rows;
}
} // namespace

namespace
{
// The wide math with `FloatLanes` floats or `DoubleLanes` doubles to a register, lane by lane
// against the SSE2 form.
template <int FloatLanes, int DoubleLanes>
void expectEveryLaneIsTheSse2Form (void (*saturateWide) (const float*, float*), void (*decayWide) (const double*, double*),
                                   void (*toneWide) (const double*, double*))
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    std::mt19937 random (11);

    // Saturation: the Pade edge, the limit, tiny, huge, signed zeros, infinities and NaN, and a
    // spread of the sizes the model meets; rows of all-small lanes take the shortcut.
    std::vector<float> sat { 0.0f, -0.0f, 0.625f, -0.625f, std::nextafter (0.625f, 0.0f), 9.5f, -9.5f, 1.0e-30f, 0.3f, -0.2f,
                             3.0f, std::numeric_limits<float>::max(), inf, -inf, nan };
    std::uniform_real_distribution<float> small (-0.6f, 0.6f), spread (-12.0f, 12.0f);
    for (int i = 0; i < 3000; ++i)
        sat.push_back (i % 3 == 0 ? spread (random) : small (random));
    for (const auto& row : mixedRows<float, FloatLanes> (sat))
    {
        float wide[FloatLanes];
        saturateWide (row.data(), wide);
        for (int l = 0; l < FloatLanes; ++l)
            ASSERT_TRUE (sameBits (wide[l], stringmodel::saturate (row[(std::size_t) l]))) << row[(std::size_t) l] << " in lane " << l;
    }

    // Four or eight double lanes at once against two: each lane as the SSE2 form gives it on its own.
    const auto matchDoubles = [] (const std::vector<double>& values, void (*wide) (const double*, double*), __m128d (*plain) (__m128d)) {
        for (const auto& row : mixedRows<double, DoubleLanes> (values))
        {
            double out[DoubleLanes];
            wide (row.data(), out);
            for (int l = 0; l < DoubleLanes; ++l)
                ASSERT_TRUE (sameBits (out[l], _mm_cvtsd_f64 (plain (_mm_set_sd (row[(std::size_t) l]))))) << row[(std::size_t) l] << " in lane " << l;
        }
    };

    // The decay's exponential: both ends of the held range and past them, the floor, 0, NaN.
    std::vector<double> decay { 0.0, -0.0, -110.0, -120.0, -130.0, 700.0, 710.0, 1.0, -1.0, 0.5, -0.5, -103.97,
                                std::numeric_limits<double>::quiet_NaN() };
    std::uniform_real_distribution<double> exponents (-115.0, 5.0);
    for (int i = 0; i < 2000; ++i)
        decay.push_back (exponents (random));
    matchDoubles (decay, decayWide, [] (__m128d x) { return stringmodel::decayExpLanes (x); });

    // The tone's sine: every quarter of the turn with both signs (odd and negative quarter counts
    // pick the cosine and the sign), quarter edges, large arguments within range, -0 and NaN.
    std::vector<double> tone { 0.0, -0.0, 0.7853981633974483, -0.7853981633974483, 1.5707963267948966, -1.5707963267948966, 3.141592653589793,
                               -3.141592653589793, 4.71238898038469, -4.71238898038469, 99999.0, -99999.0, 12345.678,
                               std::numeric_limits<double>::quiet_NaN() };
    std::uniform_real_distribution<double> arguments (-20.0, 20.0);
    for (int i = 0; i < 2000; ++i)
        tone.push_back (arguments (random));
    matchDoubles (tone, toneWide, [] (__m128d x) { return stringmodel::toneSineLanes (x); });
}
} // namespace

TEST (StringModelWideMath, EveryLaneIsTheSse2FormBitForBit)
{
    if (! engine::instructionSetSupported (engine::InstructionSet::avx2))
        GTEST_SKIP() << "no AVX2 here";
    expectEveryLaneIsTheSse2Form<8, 4> (saturateEight, decayFour, toneFour);
    if (engine::instructionSetSupported (engine::InstructionSet::avx512))
        expectEveryLaneIsTheSse2Form<16, 8> (saturateSixteen, decayEight, toneEight);
}
