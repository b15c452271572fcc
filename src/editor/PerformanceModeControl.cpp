#include "editor/PerformanceModeControl.h"

#include "editor/PluginEditor.h"
#include "editor/SmallMacroKnob.h"
#include "editor/pages/EnginePage.h"
#include "editor/pages/FxPage.h"

void setPerformanceMode (juce::AudioProcessorValueTreeState& tree, int mode)
{
    mode = juce::jlimit (0, 3, mode);

    if (auto* performanceMode = tree.getParameter ("performanceMode"))
    {
        const auto& range = performanceMode->getNormalisableRange();
        performanceMode->beginChangeGesture();
        performanceMode->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (static_cast<float> (mode))));
        performanceMode->endChangeGesture();
    }

    if (auto* cpuSaver = tree.getParameter ("cpuSaver"))
        cpuSaver->setValueNotifyingHost (mode >= 2 ? 1.0f : 0.0f);
}

int getPerformanceMode (juce::AudioProcessorValueTreeState& tree)
{
    if (const auto* mode = tree.getRawParameterValue ("performanceMode"))
        return juce::jlimit (0, 3, juce::roundToInt (mode->load()));

    if (const auto* cpuSaver = tree.getRawParameterValue ("cpuSaver"))
        return cpuSaver->load() >= 0.5f ? 2 : 1;

    return 1;
}

int cyclePerformanceMode (juce::AudioProcessorValueTreeState& tree)
{
    const auto next = (getPerformanceMode (tree) + 1) % 4;
    setPerformanceMode (tree, next);
    return next;
}

juce::String performanceModeName (int mode)
{
    if (mode <= 0)
        return "FULL";
    if (mode == 1)
        return "OPTIMAL";
    if (mode == 2)
        return "CPU SAVER";
    return "ULTRA SAVER";
}

void setPerformanceDisabled (juce::Component& component, bool disabled)
{
    component.setEnabled (! disabled);
    component.setAlpha (disabled ? 0.3f : 1.0f);
    component.repaint();
}

void setPerformanceDimmed (juce::Component& component, bool dimmed, float alpha)
{
    component.setEnabled (true);
    component.setAlpha (dimmed ? alpha : 1.0f);
    component.repaint();
}

//==============================================================================================
// The main view's mode buttons and costly controls

void QuoraneHalmoAudioProcessorEditor::performanceModeClicked (int mode)
{
    // A click on the selected mode writes it again, inside a gesture like any other.
    setPerformanceMode (processor.parameters, mode);
    refreshPerformanceButtons();
    applyPerformanceAvailability();
    fxPage->applyPerformanceMode();
    enginePage->repaint();   // the exciter page shows the mode on its own button
}

void QuoraneHalmoAudioProcessorEditor::refreshPerformanceButtons()
{
    const auto mode = getPerformanceMode (processor.parameters);

    for (size_t i = 0; i < modeButtons.size(); ++i)
    {
        const auto selected = static_cast<int> (i) == mode;
        modeButtons[i].setToggleState (selected, juce::dontSendNotification);
        modeButtons[i].setAlpha (selected ? 1.0f : 0.72f);
    }
}

// The cheaper modes give up costly effects: from CPU SAVER on, the chorus, ensemble and dimension
// controls and the glass and glow knobs are disabled; ULTRA SAVER also dims the reverb's two
// controls, which stay usable.
void QuoraneHalmoAudioProcessorEditor::applyPerformanceAvailability()
{
    const auto mode = getPerformanceMode (processor.parameters);

    for (juce::Component* control : std::initializer_list<juce::Component*> {
             &effectToggles[chorusToggle], macroKnobs[chorusKnob].get(),
             &effectToggles[ensembleToggle], macroKnobs[ensembleKnob].get(),
             &effectToggles[dimensionToggle], macroKnobs[dimensionKnob].get(),
             macroKnobs[glassKnob].get(), macroKnobs[glowKnob].get() })
        setPerformanceDisabled (*control, mode > 1);

    for (juce::Component* control : std::initializer_list<juce::Component*> { &effectToggles[reverbToggle], macroKnobs[reverbKnob].get() })
        setPerformanceDimmed (*control, mode > 2, 0.68f);
}
