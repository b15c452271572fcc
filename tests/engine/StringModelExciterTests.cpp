/*
 * Tests the string model's strike: the free decayEnvelope function, the DecayEnvelope object a
 * voice keeps, the decay scale buildModelRecords derives from the string type, and a rendered soft
 * hammer strike through StringModelRig. The expected values follow exp(-(76 - 54 * strike) * age *
 * x4 * scale), so strike 1 gives a rate of 22 and strike 0 a rate of 76.
 */
#include "StringModelTestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace stringmodel;

TEST (StringModelExciter, DecayEnvelopeStartsAtOneAndDiesAtTheStrikesRate)
{
    EXPECT_EQ (decayEnvelope (1.0f, 0.0, 1.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ (decayEnvelope (1.0f, 1.0, 1.0f, 1.0f), std::exp (-22.0f));
    EXPECT_FLOAT_EQ (decayEnvelope (0.0f, 1.0, 1.0f, 1.0f), std::exp (-76.0f));
    // Strike 0.5 gives a rate of 76 - 27 = 49, and times an age of 0.1 that is exp(-4.9).
    EXPECT_FLOAT_EQ (decayEnvelope (0.5f, 0.1, 1.0f, 1.0f), std::exp (-4.9f));

    // x4 and k speed the decay up alike.
    EXPECT_FLOAT_EQ (decayEnvelope (1.0f, 0.5, 2.0f, 1.0f), std::exp (-22.0f));
    EXPECT_FLOAT_EQ (decayEnvelope (1.0f, 0.5, 1.0f, 2.0f), std::exp (-22.0f));
}

// A voice works its envelope's rate out once and skips the library once the float result can
// only be 0: either way every value is the plain exp of the plain product, bit for bit.
TEST (StringModelExciter, KeptDecayRateGivesThePlainEnvelopeUntilItUnderflows)
{
    struct Case { float strike, x4, scale; };
    for (const Case c : { Case { 1.0f, 1.0f, 1.0f }, Case { 0.0f, 2.1f, 1.75f }, Case { 0.37f, 0.2f, 0.62f }, Case { 0.8f, 1.3f, 1.1f } })
    {
        const DecayEnvelope envelope (c.strike, c.x4, c.scale);
        const double rate = static_cast<double> (76.0f - 54.0f * c.strike);
        // Ages grow by 1% plus 0.1 ms a step, dense near 0 and sparse near 30 s; by 30 s even the
        // slowest case (rate about 56 * 0.2 * 0.62, near 7) has fallen below the smallest float.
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
    // The rig is reused, so each call changes only the drift setting to the string type's value
    // before building records.
    const auto decayScaleFor = [&] (int stringType) {
        rig.settings.drift = typeIndexToValue (stringType);
        return buildModelRecords (rig.inputs()).exciter.decayScale;
    };

    const float pure = decayScaleFor (StringType::pure);
    const float damped = decayScaleFor (StringType::damped);
    // A larger scale decays faster; the bounds 1.75 and 0.62 are the largest and smallest scales
    // used in the kept-rate test above.
    EXPECT_GT (damped, pure + 0.5f);
    EXPECT_LE (damped, 1.75f);
    EXPECT_GE (decayScaleFor (StringType::bowed), 0.62f);
}

TEST (StringModelExciter, ASoftStrikeStillSoundsAndFades)
{
    // A 220 Hz string at 44.1 kHz, with velocity 0 and the hammer exciter for the softest strike.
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

    // 2205 samples is 50 ms; after it the rig's amp envelope is set to 0 and a further second is
    // rendered and discarded, and the later 50 ms must be under half the strike's RMS.
    const double strike = rms (2205);
    rig.ampEnvelope = 0.0f;
    rms (44100);
    const double later = rms (2205);

    EXPECT_GT (strike, 1.0e-3);
    EXPECT_GT (strike, 2.0 * later);
}
