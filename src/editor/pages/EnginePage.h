#pragma once

#include "editor/PluginEditor.h"

// The exciter page (tab "Exciter"): the exciter and voice controls in four framed sections.
// The editor builds it hidden over the whole 1180 x 720 design area; it binds its own controls.
class QuoraneHalmoAudioProcessorEditor::EnginePage : public juce::Component
{
public:
    explicit EnginePage (QuoraneHalmoAudioProcessor& processor);
    ~EnginePage() override = default;

private:
    QuoraneHalmoAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnginePage)
};
