#pragma once

#include "core/PluginProcessor.h"

#include <juce_gui_extra/juce_gui_extra.h>

class QuoraneHalmoAudioProcessorEditor : public juce::AudioProcessorEditor,
                                         private juce::Timer
{
public:
    static constexpr int designWidth = 1180;
    static constexpr int designHeight = 720;
    static constexpr int refreshIntervalMs = 50;

    explicit QuoraneHalmoAudioProcessorEditor (QuoraneHalmoAudioProcessor&);
    ~QuoraneHalmoAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;

    QuoraneHalmoAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuoraneHalmoAudioProcessorEditor)
};
