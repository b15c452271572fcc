#include "StringModelTestRig.h"
#include "engine/model/StringModelLanes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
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

// Settings, scene and voice offsets drawn at random, with the three type choices given.
ModelInputs randomInputs (std::mt19937& random, int exciter, int string, int body)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f), bipolar (-1.0f, 1.0f);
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
    return rig.inputs();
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
    for (int exciter = 0; exciter < numTypes; ++exciter)
        for (int string = 0; string < numTypes; ++string)
            for (int body = 0; body < numTypes; ++body)
            {
                const ModelInputs in = randomInputs (random, exciter, string, body);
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

// The lanes splat only the moving words over a build whose still words they hold: through LFO
// values that move a little, jump, come back to earlier ones, turn NaN and stand still, through
// mode counts that change and records that change under them (a whole build, whose still words
// must be splatted afresh), every word of every lane is bit for bit a fresh splat of a whole build.
TEST (StringModelCoefficients, SplattingTheMovingWordsOverTheStillOnesGivesAWholeSplat)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Step
    {
        float lfo1, lfo2;
        int modeCount;
        int records; // which of the two records
    };
    const Step steps[] = { { 0.5f, -0.5f, 4, 0 },     { 0.5001f, -0.4999f, 4, 0 }, { 0.5002f, -0.4998f, 4, 0 }, { 0.5002f, -0.4998f, 4, 0 },
                           { 0.37f, -0.81f, 4, 0 },   { 0.5f, -0.5f, 4, 0 },       { 1.0f, -1.0f, 2, 0 },        { -0.0f, 0.0f, 2, 0 },
                           { nan, 0.2f, 4, 0 },       { 0.2f, nan, 4, 0 },         { 0.3f, 0.1f, 4, 1 },         { 0.31f, 0.11f, 4, 1 },
                           { 0.31f, 0.11f, 1, 1 },    { 0.3f, 0.1f, 4, 0 },        { 0.5f, -0.5f, 4, 0 },        { 3.0f, -3.0f, 0, 0 } };

    std::mt19937 random (68);
    for (int exciter = 0; exciter < numTypes; ++exciter)
        for (int string = 0; string < numTypes; ++string)
            for (int body = 0; body < numTypes; ++body)
            {
                const ModelInputs inputs[] = { randomInputs (random, exciter, string, body), randomInputs (random, exciter, string, body) };
                ModelRecords records[] = { buildModelRecords (inputs[0]), buildModelRecords (inputs[1]) };
                records[0].build = 7;
                records[1].build = 8;

                ModelCoefficientCache cache;
                std::uint64_t stamps = 0;
                auto splatted = std::make_unique<LaneCoefficients>();
                int n = 0;
                for (const auto& step : steps)
                {
                    SampleInputs sample;
                    sample.lfo1 = step.lfo1;
                    sample.lfo2 = step.lfo2;
                    sample.modeCount = step.modeCount;
                    const auto r = static_cast<std::size_t> (step.records);
                    const ModelCoefficients& model = cache.coefficientsFor (inputs[r], records[r], sample, stamps);
                    splatted->splatFrom (model, cache.stamp(), cache.stillStamp());

                    ModelCoefficients whole {};
                    buildModelCoefficients (whole, inputs[r], records[r], step.lfo1, step.lfo2, step.modeCount);
                    auto fresh = std::make_unique<LaneCoefficients>();
                    fresh->splatFrom (whole, 0);
                    const auto* words = reinterpret_cast<const float*> (&whole);
                    for (std::size_t w = 0; w < sizeof (ModelCoefficients) / sizeof (float); ++w)
                    {
                        const __m128 got = splatted->of (model, reinterpret_cast<const float*> (&model)[w]);
                        const __m128 want = fresh->of (whole, words[w]);
                        ASSERT_EQ (std::memcmp (&got, &want, sizeof (__m128)), 0)
                            << "exciter " << exciter << ", string " << string << ", body " << body << ", step " << n << ", word " << w;
                    }
                    ++n;
                }
            }
}
} // namespace stringmodelcoefficientstests
} // namespace
