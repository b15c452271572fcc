#pragma once

#include "editor/PluginEditor.h"

// The motion page (tab "Motion"): the three LFOs and the three random generators.
// The editor builds it hidden over the whole 1180 x 720 design area; it binds its own controls.
class QuoraneHalmoAudioProcessorEditor::LfoPage : public juce::Component
{
public:
    explicit LfoPage (QuoraneHalmoAudioProcessor& processor);
    ~LfoPage() override = default;

private:
    QuoraneHalmoAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoPage)
};
