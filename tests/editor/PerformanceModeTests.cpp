/*
 * Checks the performance-mode helpers on a processor's parameter tree and in the editor. Writing a
 * mode clamps it to 0..3 and sends it as one gesture; cpuSaver is switched on for modes 2 and 3
 * and off otherwise. Reading falls back to cpuSaver when the tree has no mode parameter. The
 * component helpers set the enabled state and alpha together. In the editor, the mode buttons and
 * the timer keep the costly effect controls disabled or dimmed to match the mode.
 */
#include "core/PluginProcessor.h"
#include "editor/EditorTestSupport.h"
#include "editor/PerformanceModeControl.h"
#include "editor/SmallMacroKnob.h"

#include <gtest/gtest.h>

namespace
{
namespace performancemodetests
{
namespace
{
using editortest::ParameterEvents;
using editortest::TreeHolder;

// Builds a tree holding only the cpuSaver switch, so getPerformanceMode finds no mode parameter
// and must derive the mode from cpuSaver alone.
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

    // Out-of-range requests clamp to the nearest mode: 9 becomes 3 and -4 becomes 0. cpuSaver
    // follows as 1 for modes 2 and 3 and 0 for modes 0 and 1.
    const Case cases[] = { { 3, 3, 1.0f }, { 0, 0, 0.0f }, { 2, 2, 1.0f }, { 1, 1, 0.0f }, { 9, 3, 1.0f }, { -4, 0, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested);
        // The recorders are created inside the loop, so each case counts only the events its own
        // write produces.
        ParameterEvents modeEvents (tree.getParameter ("performanceMode"));
        ParameterEvents saverEvents (tree.getParameter ("cpuSaver"));

        setPerformanceMode (tree, c.requested);

        EXPECT_EQ (tree.getRawParameterValue ("performanceMode")->load(), static_cast<float> (c.mode));
        EXPECT_EQ (tree.getRawParameterValue ("cpuSaver")->load(), c.cpuSaver);
        EXPECT_EQ (getPerformanceMode (tree), c.mode);

        // Exactly one begin, one value change and one end: the mode write is a single host
        // gesture. The normalised value text itself is not checked.
        ASSERT_EQ (modeEvents.events.size(), 3) << modeEvents.events.joinIntoString (", ");
        EXPECT_EQ (modeEvents.events[0], "gesture+");
        EXPECT_TRUE (modeEvents.events[1].startsWith ("value "));
        EXPECT_EQ (modeEvents.events[2], "gesture-");
        // cpuSaver gets a bare value change with no gesture of its own around it.
        EXPECT_EQ (saverEvents.events, juce::StringArray ("value " + juce::String (c.cpuSaver)));
    }
}

TEST (PerformanceMode, FallsBackToCpuSaverWithoutAModeParameter)
{
    for (bool on : { false, true })
    {
        TreeHolder holder (onlyCpuSaver (on));
        // Without a mode parameter, on reads as CPU SAVER (2) and off as OPTIMAL (1), so modes 0
        // and 3 cannot be told apart.
        EXPECT_EQ (getPerformanceMode (holder.tree), on ? 2 : 1);
    }

    TreeHolder holder (onlyCpuSaver (false));
    // Mode 3 can only be stored as cpuSaver on, so it reads back as 2.
    setPerformanceMode (holder.tree, 3);
    EXPECT_EQ (holder.tree.getRawParameterValue ("cpuSaver")->load(), 1.0f);
    EXPECT_EQ (getPerformanceMode (holder.tree), 2);

    setPerformanceMode (holder.tree, 1);
    EXPECT_EQ (holder.tree.getRawParameterValue ("cpuSaver")->load(), 0.0f);
    EXPECT_EQ (getPerformanceMode (holder.tree), 1);
}

TEST (PerformanceMode, TreeWithNeitherParameterReadsOptimalAndIgnoresWrites)
{
    // An empty layout: reads default to OPTIMAL and writes have nothing to change.
    TreeHolder holder ({});
    setPerformanceMode (holder.tree, 3);
    EXPECT_EQ (getPerformanceMode (holder.tree), 1);
}

TEST (PerformanceMode, NamesAndCycleCoverEveryModeAndBeyond)
{
    // Names clamp like modes: anything below 0 is FULL and anything above 3 is ULTRA SAVER.
    const std::pair<int, const char*> names[] = { { -1, "FULL" }, { 0, "FULL" }, { 1, "OPTIMAL" }, { 2, "CPU SAVER" },
                                                  { 3, "ULTRA SAVER" }, { 7, "ULTRA SAVER" } };
    for (const auto& [mode, name] : names)
        EXPECT_EQ (performanceModeName (mode), name) << mode;

    QuoraneHalmoAudioProcessor processor;
    auto& tree = processor.parameters;
    ParameterEvents modeEvents (tree.getParameter ("performanceMode"));

    // From the default OPTIMAL: four steps come back round, each one gesture.
    for (const auto expected : { 2, 3, 0, 1 })
    {
        // The cycle returns the new mode and wraps from 3 back to 0.
        EXPECT_EQ (cyclePerformanceMode (tree), expected);
        EXPECT_EQ (getPerformanceMode (tree), expected);
        EXPECT_EQ (tree.getRawParameterValue ("cpuSaver")->load(), expected >= 2 ? 1.0f : 0.0f);
    }
    // 12 events is four steps of three events each (begin, value, end).
    EXPECT_EQ (modeEvents.events.size(), 12) << modeEvents.events.joinIntoString (", ");
}

TEST (PerformanceMode, DisablingFadesAndDimmingAlwaysEnables)
{
    juce::Component component;

    setPerformanceDisabled (component, true);
    EXPECT_FALSE (component.isEnabled());
    EXPECT_NEAR (component.getAlpha(), 0.3f, 0.003f);

    // Dimming re-enables a component that was disabled and applies the given alpha instead of 0.3.
    setPerformanceDimmed (component, true, 0.68f);
    EXPECT_TRUE (component.isEnabled());
    EXPECT_NEAR (component.getAlpha(), 0.68f, 0.003f);

    setPerformanceDisabled (component, true);
    setPerformanceDimmed (component, false, 0.68f);
    EXPECT_TRUE (component.isEnabled());
    EXPECT_EQ (component.getAlpha(), 1.0f);

    setPerformanceDisabled (component, false);
    EXPECT_TRUE (component.isEnabled());
    EXPECT_EQ (component.getAlpha(), 1.0f);
}

namespace
{
using editortest::Editor;
using PerformanceModeInEditor = editortest::EditorFixture;

// What the main view shows of a mode: the mode buttons, the controls the mode disables and the
// REVERB pair it only dims.
void expectMainViewShowsMode (Editor& e, int mode)
{
    for (size_t i = 0; i < e.modeButtons.size(); ++i)
    {
        const auto selected = static_cast<int> (i) == mode;
        EXPECT_EQ (e.modeButtons[i].getToggleState(), selected) << e.modeButtons[i].getButtonText();
        // The selected button is at full alpha and every other button is at 0.72.
        EXPECT_NEAR (e.modeButtons[i].getAlpha(), selected ? 1.0f : 0.72f, 0.003f) << e.modeButtons[i].getButtonText();
    }

    const std::vector<std::pair<juce::Component*, const char*>> costly {
        { &e.effectToggles[Editor::chorusToggle], "CHORUS toggle" }, { e.macroKnobs[Editor::chorusKnob].get(), "CHORUS knob" },
        { &e.effectToggles[Editor::ensembleToggle], "ENSEMBLE toggle" }, { e.macroKnobs[Editor::ensembleKnob].get(), "ENSEMBLE knob" },
        { &e.effectToggles[Editor::dimensionToggle], "DIMENSION toggle" }, { e.macroKnobs[Editor::dimensionKnob].get(), "DIMENSION knob" },
        { e.macroKnobs[Editor::glassKnob].get(), "GLASS knob" }, { e.macroKnobs[Editor::glowKnob].get(), "GLOW knob" },
    };

    for (const auto& [control, name] : costly)
    {
        // Modes 0 and 1 leave the costly controls on. Modes 2 and 3 disable them and fade them to
        // 0.3.
        EXPECT_EQ (control->isEnabled(), mode <= 1) << name;
        EXPECT_NEAR (control->getAlpha(), mode <= 1 ? 1.0f : 0.3f, 0.003f) << name;
    }

    for (juce::Component* control : std::initializer_list<juce::Component*> { &e.effectToggles[Editor::reverbToggle],
                                                                              e.macroKnobs[Editor::reverbKnob].get() })
    {
        EXPECT_TRUE (control->isEnabled());
        // The REVERB pair stays usable in every mode and is only dimmed, to 0.68, in ULTRA SAVER.
        EXPECT_NEAR (control->getAlpha(), mode == 3 ? 0.68f : 1.0f, 0.003f);
    }

    // Controls the mode leaves alone.
    EXPECT_TRUE (e.macroKnobs[Editor::toneKnob]->isEnabled());
    EXPECT_EQ (e.effectToggles[Editor::holdToggle].getAlpha(), 1.0f);
}
} // namespace

TEST_F (PerformanceModeInEditor, ModeButtonsWriteTheModeAndSetTheCostlyControls)
{
    expectMainViewShowsMode (*editor, 1);

    auto& tree = processor.parameters;

    // Back from ULTRA SAVER to FULL restores everything; a click on the selected mode writes it again.
    for (const auto mode : { 3, 0, 2, 1, 1 })
    {
        SCOPED_TRACE (mode);
        ParameterEvents modeEvents (tree.getParameter ("performanceMode"));
        ParameterEvents saverEvents (tree.getParameter ("cpuSaver"));

        // Clicks go through the mouse, so the button's own handler performs the write.
        editortest::userClick (editor->modeButtons[static_cast<size_t> (mode)]);

        EXPECT_EQ (getPerformanceMode (tree), mode);
        ASSERT_EQ (modeEvents.events.size(), 3) << modeEvents.events.joinIntoString (", ");
        EXPECT_EQ (modeEvents.events[0], "gesture+");
        EXPECT_EQ (modeEvents.events[2], "gesture-");
        // The second click on mode 1 still expects one cpuSaver event, even though its value stays
        // 0.
        EXPECT_EQ (saverEvents.events, juce::StringArray ("value " + juce::String (mode >= 2 ? 1 : 0)));
        expectMainViewShowsMode (*editor, mode);
    }
}

TEST_F (PerformanceModeInEditor, DisabledControlsIgnoreTheMouseWhileDimmedOnesStillTurn)
{
    // ULTRA SAVER disables the chorus pair and only dims the reverb pair.
    editortest::userClick (editor->modeButtons[3]);
    auto& tree = processor.parameters;

    const auto chorusAmount = tree.getRawParameterValue ("chorusAmount")->load();
    const auto reverbAmount = tree.getRawParameterValue ("reverbAmount")->load();

    // Each knob is dragged 40 px upwards, which raises an enabled knob's value.
    editortest::userDrag (editor->macroKnobs[Editor::chorusKnob]->slider, 0.0f, -40.0f);
    editortest::userClick (editor->effectToggles[Editor::chorusToggle]);
    editortest::userDrag (editor->macroKnobs[Editor::reverbKnob]->slider, 0.0f, -40.0f);
    editortest::userClick (editor->effectToggles[Editor::reverbToggle]);

    // The disabled chorus controls keep their values, while the dimmed reverb knob takes the drag.
    EXPECT_EQ (tree.getRawParameterValue ("chorusAmount")->load(), chorusAmount);
    EXPECT_EQ (tree.getRawParameterValue ("chorus")->load(), 1.0f);
    EXPECT_GT (tree.getRawParameterValue ("reverbAmount")->load(), reverbAmount);
    EXPECT_EQ (tree.getRawParameterValue ("reverb")->load(), 0.0f);
}

TEST_F (PerformanceModeInEditor, AModeSetFromOutsideShowsAfterOneTimerTickWithoutAClick)
{
    // The editor is not on screen, as while the host's window is minimised: the timer still acts.
    auto* mode = processor.parameters.getParameter ("performanceMode");

    for (const auto automated : { 2, 3, 0 })
    {
        SCOPED_TRACE (automated);
        const auto before = getPerformanceMode (processor.parameters);
        // The mode is set from outside the editor, as host automation would set it.
        mode->setValueNotifyingHost (mode->convertTo0to1 (static_cast<float> (automated)));

        // Until the timer runs, the view still shows the mode from before the write, since the
        // editor picks up the change only when polled.
        expectMainViewShowsMode (*editor, before);
        editor->timerCallback();
        expectMainViewShowsMode (*editor, automated);
    }
}
} // namespace performancemodetests
} // namespace
