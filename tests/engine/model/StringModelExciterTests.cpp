#include "StringModelTestRig.h"
#include "engine/model/StringModelTone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
namespace stringmodelexcitertests
{
using namespace stringmodel;

TEST (StringModelExciter, DecayEnvelopeStartsAtOneAndDiesAtTheStrikesRate)
{
    EXPECT_EQ (decayEnvelope (1.0f, 0.0, 1.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ (decayEnvelope (1.0f, 1.0, 1.0f, 1.0f), std::exp (-22.0f));
    EXPECT_FLOAT_EQ (decayEnvelope (0.0f, 1.0, 1.0f, 1.0f), std::exp (-76.0f));
    EXPECT_FLOAT_EQ (decayEnvelope (0.5f, 0.1, 1.0f, 1.0f), std::exp (-4.9f));

    // x4 and k speed the decay up alike.
    EXPECT_FLOAT_EQ (decayEnvelope (1.0f, 0.5, 2.0f, 1.0f), std::exp (-22.0f));
    EXPECT_FLOAT_EQ (decayEnvelope (1.0f, 0.5, 1.0f, 2.0f), std::exp (-22.0f));
}

// A voice works its envelope's rate out once and skips the exponential once the float result can
// only be 0: either way these values are the float of the library's exp of the plain product, bit
// for bit (the envelope's own exponential is within a few units of a double of it).
TEST (StringModelExciter, KeptDecayRateGivesThePlainEnvelopeUntilItUnderflows)
{
    struct Case { float strike, x4, scale; };
    for (const Case c : { Case { 1.0f, 1.0f, 1.0f }, Case { 0.0f, 2.1f, 1.75f }, Case { 0.37f, 0.2f, 0.62f }, Case { 0.8f, 1.3f, 1.1f } })
    {
        const DecayEnvelope envelope (c.strike, c.x4, c.scale);
        const double rate = static_cast<double> (76.0f - 54.0f * c.strike);
        for (double age = 0.0; age < 30.0; age = age * 1.01 + 1.0e-4)
        {
            const float plain = static_cast<float> (std::exp (-rate * age * static_cast<double> (c.x4) * static_cast<double> (c.scale)));
            const float kept = envelope.at (age);
            ASSERT_EQ (std::memcmp (&plain, &kept, sizeof (float)), 0) << "strike " << c.strike << ", age " << age;
        }
        EXPECT_EQ (envelope.at (30.0), 0.0f);
    }
}

TEST (StringModelExciter, DampedStringsShortenTheStrikeWithinItsLimits)
{
    StringModelRig rig;
    const auto decayScaleFor = [&] (int stringType) {
        rig.settings.drift = typeIndexToValue (stringType);
        return buildModelRecords (rig.inputs()).exciter.decayScale;
    };

    const float pure = decayScaleFor (StringType::pure);
    const float damped = decayScaleFor (StringType::damped);
    EXPECT_GT (damped, pure + 0.5f);
    EXPECT_LE (damped, 1.75f);
    EXPECT_GE (decayScaleFor (StringType::bowed), 0.62f);
}

TEST (StringModelExciter, ASoftStrikeStillSoundsAndFades)
{
    StringModelRig rig (44100.0, 220.0);
    rig.voice->velocity = 0.0f;
    rig.settings.aether = typeIndexToValue (ExciterType::hammer);

    const auto rms = [&] (int samples) {
        double sum = 0.0;
        for (int i = 0; i < samples; ++i)
        {
            const float out = rig.renderSample();
            sum += static_cast<double> (out) * out;
        }
        return std::sqrt (sum / samples);
    };

    const double strike = rms (2205);
    rig.ampEnvelope = 0.0f;
    rms (44100);
    const double later = rms (2205);

    EXPECT_GT (strike, 1.0e-3);
    EXPECT_GT (strike, 2.0 * later);
}

// The envelope's exponential over the whole range that sounds: never more than one unit in the
// last place of a float from the library's, and almost always the same float.
TEST (StringModelExciter, DecayExponentialMatchesTheLibraryWithinOneFloatUnit)
{
    juce::Random random (91);
    int differing = 0;
    constexpr int points = 200000;
    for (int i = 0; i < points; ++i)
    {
        const double exponent = i < 1100 ? -0.1 * i : -110.0 * random.nextDouble();
        const float library = static_cast<float> (std::exp (exponent));
        const float own = decayOf (exponent);
        std::int32_t a, b;
        std::memcpy (&a, &library, sizeof (a));
        std::memcpy (&b, &own, sizeof (b));
        ASSERT_LE (std::abs (a - b), 1) << "exponent " << exponent;
        differing += a != b ? 1 : 0;
    }
    EXPECT_LE (differing, points / 10000);
    EXPECT_EQ (decayOf (0.0), 1.0f);
    EXPECT_EQ (decayOf (-111.0), 0.0f);
    EXPECT_TRUE (std::isnan (decayOf (std::numeric_limits<double>::quiet_NaN())));
}

// The tone sine over the arguments it meets (a few turns either way) and far beyond: the float of
// the double sine (itself within half a unit of a double) all but never off, and never more than
// one unit in the last place from the library's float sine; out of range it is the library's.
TEST (StringModelExciter, ToneSineIsTheRoundedSineWithinOneFloatUnitOfTheLibrary)
{
    juce::Random random (17);
    const auto units = [] (float a, float b)
    {
        std::int32_t x, y;
        std::memcpy (&x, &a, sizeof (x));
        std::memcpy (&y, &b, sizeof (y));
        return std::abs (x - y);
    };
    int offRounded = 0;
    constexpr int points = 300000;
    for (int i = 0; i < points; ++i)
    {
        const float argument = i % 3 == 0 ? 40.0f * random.nextFloat() - 20.0f : (i % 3 == 1 ? 1.0e-4f * (float) i : 9.0e4f * random.nextFloat());
        const float own = toneSine (argument);
        ASSERT_LE (units (own, std::sin (argument)), 1) << "argument " << argument;
        offRounded += units (own, static_cast<float> (std::sin (static_cast<double> (argument)))) != 0 ? 1 : 0;
    }
    EXPECT_LE (offRounded, points / 10000);

    for (const float argument : { 0.0f, -0.0f, 1.0e6f, -3.0e7f })
        EXPECT_EQ (units (toneSine (argument), static_cast<float> (std::sin (static_cast<double> (argument)))), 0) << argument;
    EXPECT_TRUE (std::isnan (toneSine (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE (std::isnan (toneSine (std::numeric_limits<float>::infinity())));
}
} // namespace stringmodelexcitertests
} // namespace
