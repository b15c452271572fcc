#include "editor/SmallMacroKnob.h"

QuoraneHalmoAudioProcessorEditor::SmallMacroKnob::SmallMacroKnob (const juce::String& knobName, juce::Colour accent)
    : name (knobName), accentColour (accent)
{
    nameLabel.setText (name, juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (0xC7FFFFFFu));
    nameLabel.setFont (juce::Font (11.2f, juce::Font::plain));

    setUpTransparentRotarySlider (slider);
    slider.setRange (0.0, 1.0, 0.001);
    slider.setValue (0.5, juce::sendNotificationAsync);
    slider.onValueChange = [this] { repaint(); };

    addAndMakeVisible (nameLabel);
    addAndMakeVisible (slider);
}

void QuoraneHalmoAudioProcessorEditor::SmallMacroKnob::setModulationAmount (float amount)
{
    if (modulationRing.setAmount (amount))
        repaint();
}

void QuoraneHalmoAudioProcessorEditor::SmallMacroKnob::resized()
{
    nameLabel.setBounds (0, 6, getWidth(), 16);

    const auto side = juce::jmax (0, juce::jmin (getHeight() - 28, getWidth() - 8));
    slider.setBounds (getWidth() / 2 - side / 2, getHeight() / 2 + 10 - side / 2, side, side);
}
