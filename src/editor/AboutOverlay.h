#pragma once

#include "editor/PluginEditor.h"

// A full-window layer over the editor with a centred card about the product and a "Close"
// button. It covers the editor in window pixels (not in the design space) and scales its card itself.
class QuoraneHalmoAudioProcessorEditor::AboutOverlay : public juce::Component
{
public:
    explicit AboutOverlay (QuoraneHalmoAudioProcessorEditor& editor);
    ~AboutOverlay() override;

    juce::TextButton closeButton;

private:
    QuoraneHalmoAudioProcessorEditor& editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutOverlay)
};
