#pragma once

#include "editor/PluginEditor.h"

// The round visualiser at the centre of the main view and the body-type selector: its slider is
// bound to "morphMode" (seven body types, 0..6) and takes no mouse events of its own.
class QuoraneHalmoAudioProcessorEditor::VisionCore : public juce::Component
{
public:
    explicit VisionCore (QuoraneHalmoAudioProcessor& processor);
    ~VisionCore() override = default;

    void resized() override;

    juce::Slider slider;

private:
    QuoraneHalmoAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VisionCore)
};
