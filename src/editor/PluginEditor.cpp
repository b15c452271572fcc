#include "editor/PluginEditor.h"

QuoraneHalmoAudioProcessorEditor::QuoraneHalmoAudioProcessorEditor (QuoraneHalmoAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setSize (designWidth, designHeight);
    startTimer (refreshIntervalMs);
}

QuoraneHalmoAudioProcessorEditor::~QuoraneHalmoAudioProcessorEditor()
{
    stopTimer();
}

void QuoraneHalmoAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff101418));
}

void QuoraneHalmoAudioProcessorEditor::resized() {}

void QuoraneHalmoAudioProcessorEditor::timerCallback() {}
