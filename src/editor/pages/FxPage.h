#pragma once

#include "editor/PluginEditor.h"

// The effects page (tab "Fx"): every parameter of the six effect stages in six titled cards.
// The editor builds it hidden over the whole 1180 x 720 design area; it binds its own controls.
class QuoraneHalmoAudioProcessorEditor::FxPage : public juce::Component
{
public:
    explicit FxPage (QuoraneHalmoAudioProcessor& processor);
    ~FxPage() override = default;

    // Disables or dims the costly effect controls for the current performance mode; runs whether
    // or not the page shows.
    void applyPerformanceMode();

private:
    QuoraneHalmoAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxPage)
};
