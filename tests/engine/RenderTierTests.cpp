/*
 * Checks chooseRenderTier, which maps a performance mode and a count of sounding voices to the
 * flags and masks that decide what each voice renders, and renderUnisonCap, which limits the
 * unison setting under a tier. A table pins every field of each case, and out-of-range modes are
 * expected to act as the nearest end: 7 as the lightest mode and -2 as full. Two further tests
 * compare the voice-ending thresholds across modes and check the unison cap's lower and upper
 * clamps.
 */
#include "engine/RenderTier.h"

#include <gtest/gtest.h>

namespace
{
namespace rendertiertests
{
namespace
{
struct TierCase
{
    int mode, voices;
    bool crowded, reduced, modelOff, textures;
    // unisonCapForFour is what renderUnisonCap gives for a setting of four; the masks are compared
    // as whole values and widen by one low bit per heavier step in the table (1, 3, 7, 15 and 7,
    // 15, 31).
    int controlMask, motionMask, unisonCapForFour;
};

// Performance mode and sounding voices -> what the render spends on each voice.
constexpr TierCase tierCases[] = {
    { 0, 1, false, false, false, true, 1, 7, 4 },
    { 0, 16, false, false, false, true, 1, 7, 4 },
    { 1, 1, false, false, false, true, 3, 15, 2 },
    { 1, 2, true, false, false, false, 7, 15, 1 },
    { 1, 5, true, false, true, false, 7, 15, 1 },
    { 1, 6, true, true, true, false, 7, 15, 1 },
    { 2, 1, false, true, false, false, 7, 31, 1 },
    { 2, 5, false, true, true, false, 7, 31, 1 },
    { 3, 1, false, true, true, false, 15, 31, 1 },
    { 7, 1, false, true, true, false, 15, 31, 1 },  // out of range: the lightest mode
    { -2, 3, false, false, false, true, 1, 7, 4 },  // out of range: full
};
} // namespace

TEST (RenderTier, FollowsPerformanceModeAndVoiceCount)
{
    // Within mode 1 the table steps down as voices grow: crowded from 2 voices, model and layers
    // off from 5, reduced oscillators from 6.
    for (const auto& c : tierCases)
    {
        SCOPED_TRACE ("mode " + std::to_string (c.mode) + ", " + std::to_string (c.voices) + " voices");
        const auto tier = chooseRenderTier (c.mode, c.voices);
        EXPECT_EQ (tier.crowdedOptimal, c.crowded);
        EXPECT_EQ (tier.reducedOscillators, c.reduced);
        EXPECT_EQ (tier.modelAndLayersOff, c.modelOff);
        EXPECT_EQ (tier.texturesOn, c.textures);
        EXPECT_EQ (tier.controlMask, c.controlMask);
        EXPECT_EQ (tier.motionMask, c.motionMask);
        EXPECT_EQ (renderUnisonCap (tier, 4, c.voices), c.unisonCapForFour);
    }
}

TEST (RenderTier, SaverModesEndQuietVoicesSoonerAndSkipQuietModelTails)
{
    const auto full = chooseRenderTier (0, 3);
    const auto crowded = chooseRenderTier (1, 3);
    const auto cpu = chooseRenderTier (2, 2);
    const auto ultra = chooseRenderTier (3, 2);

    // A negative release age in full mode is what "no early end" looks like here; mode 1 ends
    // sooner with three voices (0.12 s) than with one (0.3 s).
    EXPECT_LT (full.end.releaseAge, 0.0);
    EXPECT_FALSE (full.modelTailSkip);
    EXPECT_DOUBLE_EQ (chooseRenderTier (1, 1).end.releaseAge, 0.3);
    EXPECT_DOUBLE_EQ (crowded.end.releaseAge, 0.12);
    EXPECT_DOUBLE_EQ (cpu.end.laterReleaseAge, 1.1);
    EXPECT_DOUBLE_EQ (ultra.end.laterReleaseAge, 0.62);
    // The end level rises from full to mode 2 to mode 3.
    EXPECT_LT (full.end.level, cpu.end.level);
    EXPECT_LT (cpu.end.level, ultra.end.level);
    EXPECT_TRUE (crowded.modelTailSkip && cpu.modelTailSkip && ultra.modelTailSkip);
    EXPECT_FLOAT_EQ (cpu.tailSkipEnvelope, 0.01f);
}

TEST (RenderTier, UnisonCapLimitsTheSettingInFullMode)
{
    const auto full = chooseRenderTier (0, 1);
    // In full mode a setting of 0 is raised to 1 and 40 is held to 16.
    EXPECT_EQ (renderUnisonCap (full, 0, 1), 1);
    EXPECT_EQ (renderUnisonCap (full, 40, 1), 16);
    EXPECT_EQ (renderUnisonCap (chooseRenderTier (1, 1), 1, 1), 1);
}
} // namespace rendertiertests
} // namespace
