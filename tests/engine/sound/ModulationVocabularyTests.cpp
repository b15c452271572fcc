/*
 * Checks the modulation matrix's name and ID tables against the expected tables, both through the
 * accessor functions and through the raw arrays. It also checks how those accessors behave at and
 * beyond the tables' ends. The matrix has 28 sources and 127 targets. Target 0 has an empty
 * parameter ID, and every other target has its own ID.
 */
#include "engine/sound/ModulationVocabulary.h"

#include "engine/sound/ExpectedVocabulary.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace
{
namespace modulationvocabularytests
{
TEST (ModulationVocabulary, SourcesAndTargetsAreTheDesignedTables)
{
    const auto sources = getMatrixSourceNames();
    // The count is asserted before the loop, so a short table stops the test instead of indexing
    // past the expected arrays.
    ASSERT_EQ (sources.size(), 28);
    for (int i = 0; i < sources.size(); ++i)
    {
        EXPECT_EQ (sources[i], expected::sourceNames[static_cast<size_t> (i)]) << "source " << i;
        EXPECT_STREQ (matrixSourceNames[static_cast<size_t> (i)], expected::sourceNames[static_cast<size_t> (i)]) << "source " << i;
    }

    const auto targetNames = getMatrixTargetNames();
    ASSERT_EQ (targetNames.size(), 127);
    for (int i = 0; i < targetNames.size(); ++i)
    {
        const auto& target = expected::targets[static_cast<size_t> (i)];
        SCOPED_TRACE ("target " + juce::String (i));
        EXPECT_EQ (targetNames[i], target.displayName);
        EXPECT_STREQ (matrixTargets[static_cast<size_t> (i)].displayName, target.displayName);
        // The accessor and the raw array must agree on each target's ID and depth scale, not only
        // on its display name.
        EXPECT_EQ (getMatrixTargetId (i), target.parameterId);
        EXPECT_STREQ (matrixTargets[static_cast<size_t> (i)].parameterId, target.parameterId);
        EXPECT_FLOAT_EQ (modulationDepthScale (i), target.depthScale);
    }
}

TEST (ModulationVocabulary, TwoSourcesShareTheNameFilterEnv)
{
    const auto sources = getMatrixSourceNames();
    EXPECT_EQ (sources[8], "Filter Env");
    EXPECT_EQ (sources[11], "Filter Env");
    // Searching from index 9 skips the first "Filter Env" at 8, which shows that a name lookup
    // cannot tell the two sources apart.
    EXPECT_EQ (sources.indexOf ("Filter Env", false, 9), 11);
}

TEST (ModulationVocabulary, TargetIdsAreDistinctExceptOff)
{
    std::set<juce::String> ids;
    // Index 0 is skipped: it is the target whose ID is the empty string. The insert's second
    // member is false on a repeated ID.
    for (int i = 1; i < numMatrixTargets; ++i)
        EXPECT_TRUE (ids.insert (getMatrixTargetId (i)).second) << "duplicate target ID " << getMatrixTargetId (i);

    // These two variant parameters must never be matrix targets.
    EXPECT_EQ (ids.count ("halmoExciterMaterialVariant"), 0u);
    EXPECT_EQ (ids.count ("halmoBodyVariant"), 0u);
}

TEST (ModulationVocabulary, IndicesOutsideTheTablesAreClamped)
{
    struct Case
    {
        int index;
        const char* id;
        float depthScale;
    };

    // Any index below 0 reads like target 0 (empty ID, scale 0.34), and any index past 126 reads
    // like target 126. For example, 200 and INT_MAX both give "glowMix", so the int limits must
    // not overflow the clamp.
    const Case cases[] = {
        { -5, "", 0.34f },
        { std::numeric_limits<int>::min(), "", 0.34f },
        { 0, "", 0.34f },
        { 3, "depth", 0.36f },
        { 30, "halmoExciterBow", 0.55f },
        { 56, "sustain", 0.34f },
        { 126, "glowMix", 0.34f },
        { 200, "glowMix", 0.34f },
        { 500, "glowMix", 0.34f },
        { std::numeric_limits<int>::max(), "glowMix", 0.34f },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (getMatrixTargetId (c.index), c.id) << c.index;
        EXPECT_FLOAT_EQ (modulationDepthScale (c.index), c.depthScale) << c.index;
    }
}

TEST (ModulationVocabulary, RouteIdsNameTheRouteParameters)
{
    for (int route = 0; route < 12; ++route)
    {
        const auto& ids = getMatrixRouteIds (route);
        // Routes are numbered from 1 in their IDs, so route 0 reads "matrix1Source".
        const auto number = juce::String (route + 1);
        EXPECT_EQ (juce::String (ids.source), "matrix" + number + "Source");
        EXPECT_EQ (juce::String (ids.target), "matrix" + number + "Target");
        EXPECT_EQ (juce::String (ids.amount), "matrix" + number + "Amount");
    }

    // Comparing addresses shows that out-of-range routes return the same stored entry as routes 0
    // and 11, not a copy.
    EXPECT_EQ (&getMatrixRouteIds (-1), &getMatrixRouteIds (0));
    EXPECT_EQ (&getMatrixRouteIds (12), &getMatrixRouteIds (11));
    EXPECT_EQ (&getMatrixRouteIds (1000), &getMatrixRouteIds (11));
}
} // namespace modulationvocabularytests
} // namespace
