#include "editor/VisionCore.h"

QuoraneHalmoAudioProcessorEditor::VisionCore::VisionCore (QuoraneHalmoAudioProcessor& p)
    : processor (p)
{
    // Rotary from 124 degrees over the top to 416 (JUCE's clockwise-from-twelve-o'clock radians).
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setRotaryParameters (2.1642084f, 7.26057f, true);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (0.0, 6.0, 1.0);
    slider.setValue (3.0, juce::sendNotificationAsync);
    slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::transparentBlack);
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::transparentBlack);
    slider.setColour (juce::Slider::thumbColourId, juce::Colours::transparentBlack);
    slider.setInterceptsMouseClicks (false, false);
    slider.onValueChange = [this] { repaint(); };
    addAndMakeVisible (slider);

    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void QuoraneHalmoAudioProcessorEditor::VisionCore::resized()
{
    slider.setBounds (getLocalBounds());
}
