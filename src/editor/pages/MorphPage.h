#pragma once

#include "editor/PluginEditor.h"

// The body page (tab "Body"): the modal body controls in four framed sections.
// The editor builds it hidden over the whole 1180 x 720 design area; it binds its own controls.
class QuoraneHalmoAudioProcessorEditor::MorphPage : public juce::Component
{
public:
    explicit MorphPage (QuoraneHalmoAudioProcessor& processor);
    ~MorphPage() override = default;

private:
    QuoraneHalmoAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorphPage)
};
