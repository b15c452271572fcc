#include "StringModelTestRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

namespace
{
namespace stringmodelcoefficientstests
{
using namespace stringmodel;

bool sameCoefficientBits (const ModelCoefficients& a, const ModelCoefficients& b)
{
    return std::memcmp (&a, &b, sizeof (ModelCoefficients)) == 0;
}

// Only the moving part is built again while the records hold: from whatever LFO values and mode
// count the coefficients were built for, moving to the next ones gives bit for bit a whole build
// of them. Every exciter, string and body type, with the other settings, the scene and the voice
// offsets drawn at random, walks through every pair of LFO values (the ends, zero of both signs,
// values between and beyond, NaN) at every mode count, one move after another.
TEST (StringModelCoefficients, MovingPartRebuiltOverAnyEarlierBuildIsAWholeBuild)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float lfoValues[] = { 0.0f, 1.0f, -1.0f, -0.0f, 0.37f, -0.81f, nan, 3.0f };
    const int modeCounts[] = { 4, 2, 1, 0, 5 };

    std::mt19937 random (64);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f), bipolar (-1.0f, 1.0f);

    for (int exciter = 0; exciter < numTypes; ++exciter)
        for (int string = 0; string < numTypes; ++string)
            for (int body = 0; body < numTypes; ++body)
            {
                StringModelRig rig;
                rig.settings.aether = typeIndexToValue (exciter);
                rig.settings.drift = typeIndexToValue (string);
                rig.settings.morphMode = body;
                rig.settings.halmoBodyVariant = unit (random);
                rig.settings.halmoExciterMaterialVariant = unit (random);
                for (const auto field : modelParameterFields)
                    rig.settings.*field = unit (random);
                for (auto& offset : rig.offsets)
                    offset = bipolar (random);
                for (float* shaped : { &rig.scene.shapedTone, &rig.scene.shapedMotion, &rig.scene.shapedBody, &rig.scene.shapedSpace,
                                       &rig.scene.shapedAir, &rig.scene.shapedWarmth })
                    *shaped = unit (random);
                rig.settings.sparkleColor = unit (random);

                const ModelInputs in = rig.inputs();
                const ModelRecords records = buildModelRecords (in);

                ModelCoefficients moved {};
                buildModelCoefficients (moved, in, records, 0.5f, -0.5f, 3);
                for (const int modeCount : modeCounts)
                    for (const float lfo1 : lfoValues)
                        for (const float lfo2 : lfoValues)
                        {
                            moveModelCoefficients (moved, in, records, lfo1, lfo2, modeCount);
                            ModelCoefficients whole {};
                            buildModelCoefficients (whole, in, records, lfo1, lfo2, modeCount);
                            ASSERT_TRUE (sameCoefficientBits (moved, whole))
                                << "exciter " << exciter << ", string " << string << ", body " << body << ", LFO 1 " << lfo1
                                << ", LFO 2 " << lfo2 << ", " << modeCount << " modes";
                        }
            }
}
} // namespace stringmodelcoefficientstests
} // namespace
