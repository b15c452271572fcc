#include "engine/modulation/ModulationSources.h"
#include "engine/voice/Waveforms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
namespace modulationsourcetests
{
// The LFO and random-generator arithmetic on its own: waveforms, bend and bias, smoothing and the
// random walks' pace and range.
namespace
{
constexpr double twoPi = 6.283185307179586;
} // namespace

TEST (LfoShape, WaveformsAtKnownPhases)
{
    struct Case
    {
        int shape;
        double phase;
        float expected;
    };
    const Case cases[] = {
        { 0, 0.25 * twoPi, 1.0f },                 // sine
        { -3, 0.75 * twoPi, -1.0f },               // below 0 is the sine too
        { 1, 0.0, -1.0f },                         // triangle
        { 1, 0.5 * twoPi, 1.0f },
        { 1, 0.25 * twoPi, 0.0f },
        { 2, 0.0, -1.0f },                         // saw rises from -1
        { 2, 0.5 * twoPi, 0.0f },
        { 3, 0.0, 0.0f },                          // stepped: sin of the step's start
        { 3, (4.0 + 0.9) / 16.0 * twoPi, 1.0f },   // anywhere in step 4 holds sin (pi/2)
        { 9, (12.0 + 0.1) / 16.0 * twoPi, -1.0f }, // above 3 is the stepped sine too
    };
    for (const auto& c : cases)
        EXPECT_NEAR (engine::lfoShape (c.phase, c.shape), c.expected, 1e-6f) << "shape " << c.shape << " at " << c.phase;

    // The saw ends just below 1; the stepped sine holds each of its 16 levels for a sixteenth.
    const double lastStep = twoPi - 20.0 * twoPi / 48000.0; // the last sample of a 20 Hz cycle
    EXPECT_LT (engine::lfoShape (lastStep, 2), 1.0f);
    EXPECT_GT (engine::lfoShape (lastStep, 2), 0.998f);
    for (int step = 0; step < 16; ++step)
        for (double within : { 0.01, 0.5, 0.99 })
            EXPECT_EQ (engine::lfoShape ((step + within) / 16.0 * twoPi, 3), static_cast<float> (std::sin (twoPi * step / 16.0)))
                << "step " << step;
}

// The waves with the library's sine, the reference the cheaper sine is held to.
float librarySineShape (double phase, int shape)
{
    if (shape <= 0)
        return static_cast<float> (std::sin (phase));
    if (shape == 1)
        return engine::tri (phase);
    const double cycles = static_cast<float> (phase / twoPi);
    if (shape == 2)
        return static_cast<float> (2.0 * cycles - 1.0);
    const double step = std::floor (16.0 * (cycles - std::floor (cycles)));
    return static_cast<float> (std::sin (twoPi * step / 16.0));
}

TEST (LfoShape, SineShapesStayWithinAMillionthOfTheLibrarySineThroughBendBiasAndSmoothing)
{
    // The waves alone, over the whole cycle: one float step at most from the library's. The
    // phases are the floats the LFO reads, up to the float just above 2 pi that rounding reaches.
    std::vector<double> phases;
    constexpr int phaseCount = 1 << 20;
    for (int i = 0; i <= phaseCount; ++i)
        phases.push_back (static_cast<float> (twoPi * i / phaseCount));
    for (const double exact : { 0.0, 0.25 * twoPi, 0.5 * twoPi, 0.75 * twoPi, twoPi, std::nextafter (twoPi, 0.0) })
        phases.push_back (exact);
    for (const int shape : { 0, 1, 2, 3 })
    {
        double worst = 0.0;
        for (const double phase : phases)
            worst = std::max (worst, (double) std::abs (engine::lfoShape (phase, shape) - librarySineShape (phase, shape)));
        EXPECT_LE (worst, 6e-8) << "shape " << shape;
    }
    // A phase that is not a number gives not a number, as the library's sine does.
    for (const int shape : { 0, 3 })
        EXPECT_TRUE (std::isnan (engine::lfoShape (std::numeric_limits<double>::quiet_NaN(), shape))) << "shape " << shape;

    // The whole output as the LFO forms it (wave, bend and bias, smoothing) over two cycles, for
    // every bend (the matrix may push it past 0..1), bias and smoothing: within 1e-6 throughout.
    const double phaseStep = twoPi / 2999.3;
    for (const int shape : { 0, 1, 2, 3 })
        for (const float bend : { -0.4f, 0.0f, 0.1f, 0.25f, 0.4f, 0.499f, 0.5f, 0.501f, 0.6f, 0.75f, 0.9f, 1.0f, 1.4f })
            for (const float bias : { 0.0f, 0.2f, 0.5f, 0.8f, 1.0f })
                for (const float smoothing : { 1.0f, engine::lfoSmoothingCoefficient (0.0f, 48000.0),
                                               engine::lfoSmoothingCoefficient (0.3f, 48000.0), engine::lfoSmoothingCoefficient (1.0f, 48000.0) })
                {
                    float smoothed = 0.0f, reference = 0.0f, worst = 0.0f;
                    double accumulator = 0.0;
                    for (int i = 0; i < 6000; ++i)
                    {
                        const double phase = static_cast<float> (accumulator);
                        smoothed += (engine::lfoBendBias (engine::lfoShape (phase, shape), bend, bias) - smoothed) * smoothing;
                        reference += (engine::lfoBendBias (librarySineShape (phase, shape), bend, bias) - reference) * smoothing;
                        worst = std::max (worst, std::abs (smoothed - reference));
                        accumulator += phaseStep;
                        if (accumulator >= twoPi)
                            accumulator -= twoPi;
                    }
                    EXPECT_LE (worst, 1e-6f) << "shape " << shape << " bend " << bend << " bias " << bias << " smoothing " << smoothing;
                }
}

TEST (LfoShape, BendAndBias)
{
    struct Case
    {
        float raw, bend, bias, expected;
    };
    const Case cases[] = {
        { 0.3f, 0.5f, 0.5f, 0.3f },                       // no bend, no bias
        { 0.0f, 1.0f, 0.5f, 2.0f * 0.03125f - 1.0f },     // c^5 at c = 0.5
        { 0.0f, 0.0f, 0.5f, 1.0f - 2.0f * 0.03125f },     // 1 - (1 - c)^5
        { 0.0f, 0.5f, 1.0f, 0.6f },                       // bias 1 shifts by +0.6
        { 0.0f, 0.5f, 0.0f, -0.6f },
        { 0.8f, 0.5f, 1.0f, 1.0f },                       // then the limit
        { -0.9f, 0.5f, 0.0f, -1.0f },
        { 3.0f, 0.5f, 0.5f, 1.0f },                       // raw values beyond -1..1 are limited first
        { 0.0f, -2.0f, 0.5f, 1.0f - 2.0f * 0.03125f },    // a bend below 0 keeps the fifth power
    };
    for (const auto& c : cases)
        EXPECT_NEAR (engine::lfoBendBias (c.raw, c.bend, c.bias), c.expected, 1e-6f)
            << "raw " << c.raw << " bend " << c.bend << " bias " << c.bias;
}

TEST (LfoShape, SmoothingAndRandomWalkPace)
{
    EXPECT_NEAR (engine::lfoSmoothingCoefficient (0.0f, 48000.0), 1.0 / (48000.0 * 0.0015), 1e-7);
    EXPECT_NEAR (engine::lfoSmoothingCoefficient (1.0f, 48000.0), 1.0 / (48000.0 * 0.07), 1e-8);
    EXPECT_NEAR (engine::lfoSmoothingCoefficient (0.5f, 48000.0), 1.0 / (48000.0 * 0.03575), 1e-8);
    EXPECT_EQ (engine::lfoSmoothingCoefficient (7.0f, 48000.0), engine::lfoSmoothingCoefficient (1.0f, 48000.0));
    EXPECT_EQ (engine::lfoSmoothingCoefficient (0.0f, 0.0), 1.0f);      // rate taken as at least 1 Hz
    EXPECT_EQ (engine::lfoSmoothingCoefficient (1.0f, 1.0e9), 5e-5f);   // lower limit

    EXPECT_NEAR (engine::randomWalkCoefficient (0, 1.0f, 0.0f), 0.00189f, 1e-8f);
    EXPECT_NEAR (engine::randomWalkCoefficient (1, 1.0f, 0.0f), 0.00147f, 1e-8f);
    EXPECT_NEAR (engine::randomWalkCoefficient (2, 0.5f, 0.5f), 0.58f * 0.00055f, 1e-8f);
    EXPECT_EQ (engine::randomWalkCoefficient (2, 0.0f, 1.0f), 1e-5f);  // rate 0 counts as 0.001; floor
    EXPECT_EQ (engine::randomWalkCoefficient (0, 50.0f, -1.0f), engine::randomWalkCoefficient (0, 1.0f, 0.0f));
}

TEST (RandomWalk, DrawsOnTheSampleItComesCloseAndStaysInRange)
{
    // Within 0.02 of the target: a new one is drawn before the step.
    float value = 0.5f, target = 0.51f;
    std::uint32_t state = 0x1234567u;
    std::uint32_t expectedState = state;
    const float expectedTarget = engine::nextBipolar (expectedState);
    engine::stepRandomWalk (value, target, state, 0.01f);
    EXPECT_EQ (target, expectedTarget);
    EXPECT_EQ (state, expectedState);
    EXPECT_FLOAT_EQ (value, 0.5f + (expectedTarget - 0.5f) * 0.01f);

    // Far from it: no draw.
    engine::stepRandomWalk (value, target = 0.9f, state, 0.01f);
    EXPECT_EQ (state, expectedState);

    // A long run with random settings never leaves -1..1.
    std::mt19937 settings (7);
    std::uniform_real_distribution<float> unit (-0.5f, 1.5f);
    for (int run = 0; run < 20; ++run)
    {
        const float coefficient = engine::randomWalkCoefficient (run % 3, unit (settings), unit (settings));
        const float bias = unit (settings);
        value = target = 0.0f;
        for (int i = 0; i < 200000; ++i)
        {
            const float out = engine::randomOutput (engine::stepRandomWalk (value, target, state, coefficient), bias);
            ASSERT_GE (out, -1.0f);
            ASSERT_LE (out, 1.0f);
        }
        EXPECT_LE (std::abs (value), 1.0f);
    }
}
} // namespace modulationsourcetests
} // namespace
