#pragma once

#include "editor/PluginEditor.h"

// The matrix page (tab "Matrix"): the twelve modulation routes in two cards of six.
// The editor builds it hidden over the whole 1180 x 720 design area; it binds its own controls.
class QuoraneHalmoAudioProcessorEditor::MatrixPage : public juce::Component
{
public:
    explicit MatrixPage (QuoraneHalmoAudioProcessor& processor);
    ~MatrixPage() override = default;

private:
    QuoraneHalmoAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MatrixPage)
};
