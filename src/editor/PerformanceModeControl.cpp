#include "editor/PerformanceModeControl.h"

#include "editor/PluginEditor.h"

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

void QuoraneHalmoAudioProcessorEditor::performanceModeClicked (int) {}

void QuoraneHalmoAudioProcessorEditor::refreshPerformanceButtons() {}

void QuoraneHalmoAudioProcessorEditor::applyPerformanceAvailability() {}
