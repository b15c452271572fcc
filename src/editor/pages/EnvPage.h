#pragma once

#include "editor/PluginEditor.h"

// The string page (tab "String"): string core and resonance controls and the envelope graphs.
// The editor builds it hidden over the whole 1180 x 720 design area; it binds its own controls.
class QuoraneHalmoAudioProcessorEditor::EnvPage : public juce::Component
{
public:
    explicit EnvPage (QuoraneHalmoAudioProcessor& processor);
    ~EnvPage() override = default;

private:
    QuoraneHalmoAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvPage)
};
