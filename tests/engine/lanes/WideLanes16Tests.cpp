/*
 * Compares the sixteen-lane helpers with the four-lane helpers in engine::lanes, one quarter at a
 * time, and bit for bit. The sixteen-lane helpers are compiled inside the AVX-512 target region.
 * lanesWith builds sixteen ordinary inputs with one odd value in a chosen lane. Small wrappers run
 * the sixteen-lane sine, single and float sines, wrapPhase and floorExact and store their outputs.
 * The test then reruns each group of four lanes through the four-lane helpers and compares the
 * bytes. The test skips itself on a processor without AVX-512, because the wrappers may only run
 * after that check.
 */
#include "engine/lanes/InstructionSets.h"
#include "engine/lanes/KernelTarget.h"
#include "engine/lanes/Lanes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <immintrin.h>
#include <limits>
#include <type_traits>
#include <vector>

// The sixteen-lane helpers against the four-lane ones they stand for: each quarter of sixteen
// lanes gives the bits the four-lane form gives on those four lanes, also where one quarter holds
// a lane that sends the four-lane form down its slower exact path and the others do not.
HALMO_KERNEL_TARGET_AVX512
#include "engine/lanes/WideLanes16.h"

namespace
{
namespace widelanes16tests
{
namespace
{
using namespace engine::wide16;

// The wrappers sit between the target macros, so the AVX-512 code is generated only for them. The
// test body calls them after its support check.
void sinCos16 (const double* x, double* sine, double* cosine)
{
    const SinCos r = sinCos (load (x));
    store (sine, r.sine);
    store (cosine, r.cosine);
}

void sinCosSingle16 (const double* x, float* sine, float* cosine)
{
    const SinCosSingle r = sinCosSingle (load (x));
    store (sine, r.sine);
    store (cosine, r.cosine);
}

void sinCosFloat16 (const float* x, float* sine, float* cosine)
{
    const SinCosSingle r = sinCosFloat (load (x));
    store (sine, r.sine);
    store (cosine, r.cosine);
}

// Both outputs are computed from the same sixteen inputs.
void wrapAndFloor16 (const double* x, double* wrapped, double* floors)
{
    store (wrapped, wrapPhase (load (x)));
    store (floors, floorExact (load (x)));
}
} // namespace
// The test body below is compiled outside the AVX-512 region, and it reaches the wide code only
// through the wrappers.
HALMO_KERNEL_TARGET_END

namespace
{
// A byte comparison means NaN payloads and signed zeros count as equal only when their bits match.
template <typename T>
bool sameBits (const T* a, const T* b, int count)
{
    return std::memcmp (a, b, sizeof (T) * (size_t) count) == 0;
}

// Sixteen lanes of ordinary angles and phases, with `odd` put into lane `at`.
std::vector<double> lanesWith (double odd, int at)
{
    // Lane i holds 0.37 * i - 2.1, which runs from -2.1 in lane 0 to 3.45 in lane 15.
    std::vector<double> x (16);
    for (int i = 0; i < 16; ++i)
        x[(size_t) i] = 0.37 * i - 2.1;
    // A negative lane index, as in the first case, leaves every lane ordinary.
    if (at >= 0)
        x[(size_t) at] = odd;
    return x;
}
} // namespace

TEST (WideLanes16, EachQuarterGivesTheFourLaneBits)
{
    // GTEST_SKIP ends the test here, before any wrapper runs.
    if (! engine::instructionSetSupported (engine::InstructionSet::avx512))
        GTEST_SKIP() << "no AVX-512 here";

    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* what;
        double odd;
        int at;
    };
    // The quarter is the lane divided by 4. Lane 5 is the second quarter, 10 the third, and 13 and
    // 15 the fourth. Each case thus changes one quarter and leaves the other three ordinary.
    const Case cases[] = {
        { "every lane ordinary", 0.0, -1 },
        { "a far angle in the second quarter", 3.0e6, 5 },
        { "a far negative angle in the last lane", -2.0e5, 15 },
        { "a float angle past 8192 in the third quarter", 9000.5, 10 },
        { "NaN in the first lane", nan, 0 },
        { "infinity in the fourth quarter", inf, 13 },
        { "a phase several cycles on", 5.5 * engine::twoPi, 7 },
        { "a phase just at the cycle", engine::twoPi, 2 },
        { "minus zero", -0.0, 9 },
    };

    for (const auto& c : cases)
    {
        const std::vector<double> x = lanesWith (c.odd, c.at);
        // The float copy feeds sinCosFloat in both widths, so they see the same rounded angles.
        std::vector<float> xf (16);
        for (int i = 0; i < 16; ++i)
            xf[(size_t) i] = (float) x[(size_t) i];

        double sine[16], cosine[16], wrapped[16], floors[16];
        float sineSingle[16], cosineSingle[16], sineFloat[16], cosineFloat[16];
        sinCos16 (x.data(), sine, cosine);
        sinCosSingle16 (x.data(), sineSingle, cosineSingle);
        sinCosFloat16 (xf.data(), sineFloat, cosineFloat);
        wrapAndFloor16 (x.data(), wrapped, floors);

        // q takes the values 0, 4, 8 and 12. Each pass reloads those four inputs and computes
        // every expected output with the four-lane helpers.
        for (int q = 0; q < 16; q += 4)
        {
            namespace lanes = engine::lanes;
            const lanes::D4 quad = lanes::load (x.data() + q);
            double expectedSine[4], expectedCosine[4], expectedWrapped[4], expectedFloors[4];
            float expectedSingleSine[4], expectedSingleCosine[4], expectedFloatSine[4], expectedFloatCosine[4];
            const lanes::SinCos both = lanes::sinCos (quad);
            lanes::store (expectedSine, both.sine);
            lanes::store (expectedCosine, both.cosine);
            const lanes::SinCosSingle single = lanes::sinCosSingle (quad);
            lanes::store (expectedSingleSine, single.sine);
            lanes::store (expectedSingleCosine, single.cosine);
            const lanes::SinCosSingle fromFloat = lanes::sinCosFloat (lanes::load (xf.data() + q));
            lanes::store (expectedFloatSine, fromFloat.sine);
            lanes::store (expectedFloatCosine, fromFloat.cosine);
            lanes::store (expectedWrapped, lanes::wrapPhase (quad));
            lanes::store (expectedFloors, lanes::floorExact (quad));

            // A mismatch names the case and the quarter, so a fault confined to the quarter
            // holding the odd lane shows where it is.
            EXPECT_TRUE (sameBits (sine + q, expectedSine, 4) && sameBits (cosine + q, expectedCosine, 4)) << c.what << ", quarter " << q / 4;
            EXPECT_TRUE (sameBits (sineSingle + q, expectedSingleSine, 4) && sameBits (cosineSingle + q, expectedSingleCosine, 4))
                << c.what << ", quarter " << q / 4;
            EXPECT_TRUE (sameBits (sineFloat + q, expectedFloatSine, 4) && sameBits (cosineFloat + q, expectedFloatCosine, 4))
                << c.what << ", quarter " << q / 4;
            EXPECT_TRUE (sameBits (wrapped + q, expectedWrapped, 4)) << c.what << ", quarter " << q / 4;
            EXPECT_TRUE (sameBits (floors + q, expectedFloors, 4)) << c.what << ", quarter " << q / 4;
        }
    }
}
} // namespace widelanes16tests
} // namespace
