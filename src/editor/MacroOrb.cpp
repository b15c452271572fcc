#include "editor/MacroOrb.h"

QuoraneHalmoAudioProcessorEditor::MacroOrb::MacroOrb (const juce::String& orbName, juce::Colour accent)
    : name (orbName), accentColour (accent)
{
    const bool typed = name == "EXCITER" || name == "STRING";

    setUpTransparentRotarySlider (slider);
    slider.setRange (0.0, 1.0, typed ? 1.0 / 6.0 : 0.001);
    slider.setValue (0.0, juce::sendNotificationAsync);
    slider.setInterceptsMouseClicks (false, false);
    slider.onValueChange = [this] { repaint(); };
    addAndMakeVisible (slider);

    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void QuoraneHalmoAudioProcessorEditor::MacroOrb::setModulationAmount (float amount)
{
    if (modulationRing.setAmount (amount))
        repaint();
}

void QuoraneHalmoAudioProcessorEditor::MacroOrb::resized()
{
    const auto side = juce::jlimit (120, 238, juce::jmin (getWidth(), getHeight()) - 84);
    slider.setBounds (getWidth() / 2 - side / 2, getHeight() / 2 - side / 2, side, side);
}
