#include "core/PluginProcessor.h"
#include "editor/EditorTestSupport.h"
#include "editor/PerformanceModeControl.h"

#include <gtest/gtest.h>

namespace
{
using editortest::ParameterEvents;
using editortest::TreeHolder;

juce::AudioProcessorValueTreeState::ParameterLayout onlyCpuSaver (bool on)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "cpuSaver", 0 }, "CPU Saver", on));
    return layout;
}
} // namespace

TEST (PerformanceMode, SetsTheModeInOneGestureAndKeepsCpuSaverInStep)
{
    QuoraneHalmoAudioProcessor processor;
    auto& tree = processor.parameters;

    struct Case
    {
        int requested, mode;
        float cpuSaver;
    };

    const Case cases[] = { { 3, 3, 1.0f }, { 0, 0, 0.0f }, { 2, 2, 1.0f }, { 1, 1, 0.0f }, { 9, 3, 1.0f }, { -4, 0, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested);
        ParameterEvents modeEvents (tree.getParameter ("performanceMode"));
        ParameterEvents saverEvents (tree.getParameter ("cpuSaver"));

        setPerformanceMode (tree, c.requested);

        EXPECT_EQ (tree.getRawParameterValue ("performanceMode")->load(), static_cast<float> (c.mode));
        EXPECT_EQ (tree.getRawParameterValue ("cpuSaver")->load(), c.cpuSaver);
        EXPECT_EQ (getPerformanceMode (tree), c.mode);

        ASSERT_EQ (modeEvents.events.size(), 3) << modeEvents.events.joinIntoString (", ");
        EXPECT_EQ (modeEvents.events[0], "gesture+");
        EXPECT_TRUE (modeEvents.events[1].startsWith ("value "));
        EXPECT_EQ (modeEvents.events[2], "gesture-");
        EXPECT_EQ (saverEvents.events, juce::StringArray ("value " + juce::String (c.cpuSaver)));
    }
}

TEST (PerformanceMode, FallsBackToCpuSaverWithoutAModeParameter)
{
    for (bool on : { false, true })
    {
        TreeHolder holder (onlyCpuSaver (on));
        EXPECT_EQ (getPerformanceMode (holder.tree), on ? 2 : 1);
    }

    TreeHolder holder (onlyCpuSaver (false));
    setPerformanceMode (holder.tree, 3);
    EXPECT_EQ (holder.tree.getRawParameterValue ("cpuSaver")->load(), 1.0f);
    EXPECT_EQ (getPerformanceMode (holder.tree), 2);

    setPerformanceMode (holder.tree, 1);
    EXPECT_EQ (holder.tree.getRawParameterValue ("cpuSaver")->load(), 0.0f);
    EXPECT_EQ (getPerformanceMode (holder.tree), 1);
}

TEST (PerformanceMode, TreeWithNeitherParameterReadsOptimalAndIgnoresWrites)
{
    TreeHolder holder ({});
    setPerformanceMode (holder.tree, 3);
    EXPECT_EQ (getPerformanceMode (holder.tree), 1);
}
