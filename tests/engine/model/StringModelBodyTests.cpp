/*
 * Tests the body resonator of the string model. It checks the base and mode frequency functions
 * against a worked example and their clamps. It checks how many modes run per performance mode and
 * voice count, and how a resonator fades while not running and resumes when the mode count rises.
 * It also checks that out-of-range body types in buildModelRecords take a valid type's shape.
 * StringModelRig supplies the voice state, settings and single-sample rendering.
 */
#include "StringModelTestRig.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
namespace stringmodelbodytests
{
using namespace stringmodel;

TEST (StringModelBody, BaseFrequencyAndFirstModeOfTheWorkedExample)
{
    const float base = bodyBaseFrequency (0.76f, 0.14f, 200.0f, 44100.0);
    EXPECT_NEAR (base, 126.48f, 1.0e-3f);
    EXPECT_NEAR (bodyModeFrequency (base, 0.64f, 44100.0), 80.95f, 1.0e-2f);
}

TEST (StringModelBody, FrequenciesStayWithinTheirLimits)
{
    // The base frequency is held between 36 Hz and 0.16 of the rate, which is 7056 Hz at 44100.
    EXPECT_EQ (bodyBaseFrequency (0.0f, 0.0f, 20.0f, 44100.0), 36.0f);
    EXPECT_EQ (bodyBaseFrequency (1.0f, 1.0f, 18000.0f, 44100.0), static_cast<float> (0.16 * 44100.0));
    // The mode frequency is held between 32 Hz and 0.43 of the rate, which is 82560 Hz at 192000.
    EXPECT_EQ (bodyModeFrequency (36.0f, 0.42f, 44100.0), 32.0f);
    EXPECT_EQ (bodyModeFrequency (0.16f * 192000.0f, 6.18f, 192000.0), static_cast<float> (0.43 * 192000.0));
}

TEST (StringModelBody, ModeCountFollowsThePerformanceModeAndTheVoices)
{
    struct Case { int performanceMode; int activeVoices; int modes; };
    // In these cases mode 0 gives four modes at any voice count. Mode 1 gives four for up to one
    // voice, two for two, and one for three or more. Modes 2 and 3 give one.
    for (const Case c : { Case { 0, 1, 4 }, Case { 0, 16, 4 }, Case { 1, 0, 4 }, Case { 1, 1, 4 }, Case { 1, 2, 2 },
                          Case { 1, 3, 1 }, Case { 1, 12, 1 }, Case { 2, 1, 1 }, Case { 3, 1, 1 } })
        EXPECT_EQ (bodyModeCount (c.performanceMode, c.activeVoices), c.modes)
            << "mode " << c.performanceMode << " with " << c.activeVoices << " voices";
}

TEST (StringModelBody, ResonatorsThatStopRunningFadeAndResumeFromWhatIsLeft)
{
    StringModelRig rig;
    rig.voice->modeY1 = { 0.5f, 0.5f, 0.5f, 0.5f };
    rig.voice->modeY2 = { -0.25f, -0.25f, -0.25f, -0.25f };
    rig.modeCount = 1;
    // Only mode 0 runs, so it gets a new output and shifts its old 0.5 into Y2. Modes 1 to 3 keep
    // their history scaled by 0.9965.
    rig.renderSample();

    EXPECT_NE (rig.voice->modeY1[0], 0.5f);
    EXPECT_EQ (rig.voice->modeY2[0], 0.5f);
    for (std::size_t j = 1; j < 4; ++j)
    {
        EXPECT_EQ (rig.voice->modeY1[j], 0.5f * 0.9965f);
        EXPECT_EQ (rig.voice->modeY2[j], -0.25f * 0.9965f);
    }

    // Mode 3 resumes from its faded state. Its Y2 takes the faded Y1 with no further scaling.
    rig.modeCount = 4;
    rig.renderSample();
    EXPECT_EQ (rig.voice->modeY2[3], 0.5f * 0.9965f);
}

TEST (StringModelBody, BodyTypeBeyondTheChoicesTakesTheNearestType)
{
    StringModelRig rig;
    // The lambda also checks that the recorded type is the clamped index, then returns the body
    // shape for comparison.
    const auto bodyFor = [&] (int morphMode) {
        rig.settings.morphMode = morphMode;
        const auto records = buildModelRecords (rig.inputs());
        EXPECT_EQ (records.bodyType, clampTypeIndex (morphMode));
        return records.body;
    };

    const BodyShape crystal = bodyFor (BodyType::crystal);
    const BodyShape beyond = bodyFor (9);
    // The shapes match byte for byte. So 9 takes crystal's shape, and below, -2 takes wood's.
    EXPECT_EQ (std::memcmp (&crystal, &beyond, sizeof (BodyShape)), 0);

    const BodyShape wood = bodyFor (BodyType::wood);
    const BodyShape negative = bodyFor (-2);
    EXPECT_EQ (std::memcmp (&wood, &negative, sizeof (BodyShape)), 0);
}
} // namespace stringmodelbodytests
} // namespace
