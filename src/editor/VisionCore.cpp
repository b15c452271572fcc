#include "editor/VisionCore.h"

#include "editor/KnobSupport.h"

QuoraneHalmoAudioProcessorEditor::VisionCore::VisionCore (QuoraneHalmoAudioProcessor& p)
    : processor (p)
{
    // Rotary from 124 degrees over the top to 416 (JUCE's clockwise-from-twelve-o'clock radians).
    setUpTransparentRotarySlider (slider);
    slider.setRotaryParameters (2.1642084f, 7.26057f, true);
    slider.setRange (0.0, 6.0, 1.0);
    slider.setValue (3.0, juce::sendNotificationAsync);
    slider.setInterceptsMouseClicks (false, false);
    slider.onValueChange = [this] { repaint(); };
    addAndMakeVisible (slider);

    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void QuoraneHalmoAudioProcessorEditor::VisionCore::resized()
{
    slider.setBounds (getLocalBounds());
}
