#include "editor/PageKnob.h"

QuoraneHalmoAudioProcessorEditor::PageKnob::PageKnob (const juce::String& knobName, juce::Colour accent, int code)
    : name (knobName), accentColour (accent), formatCode (code)
{
    nameLabel.setText (name, juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (0xF5FFFFFFu));
    nameLabel.setFont (juce::Font (11.8f, juce::Font::plain));
    nameLabel.setInterceptsMouseClicks (false, false);

    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setColour (juce::Label::textColourId, juce::Colour (0xB8FFFFFFu));
    valueLabel.setFont (juce::Font (10.6f, juce::Font::plain));
    valueLabel.setInterceptsMouseClicks (false, false);

    // Rotary from 132 degrees over the top to 408 (JUCE's clockwise-from-twelve-o'clock radians).
    setUpTransparentRotarySlider (slider);
    slider.setRotaryParameters (2.3038347f, 7.1209435f, true);
    slider.setRange (0.0, 1.0, 0.001);
    slider.setValue (0.5, juce::sendNotificationAsync);
    slider.onValueChange = [this] { repaint(); };

    addAndMakeVisible (slider);
    addAndMakeVisible (nameLabel);
    addAndMakeVisible (valueLabel);
}

void QuoraneHalmoAudioProcessorEditor::PageKnob::setSquareLayout()
{
    squareLayout = true;
    resized();
    repaint();
}

void QuoraneHalmoAudioProcessorEditor::PageKnob::setModulationAmount (float amount)
{
    if (modulationRing.setAmount (amount))
        repaint();
}

void QuoraneHalmoAudioProcessorEditor::PageKnob::resized()
{
    const auto w = getWidth();
    auto top = juce::jmin (getHeight(), 16);
    auto rest = getHeight() - top;
    nameLabel.setBounds (0, 0, w, top);

    // The coarse and fine pitch knobs sit a little lower under their captions.
    if (name == "Coarse" || name == "Fine")
    {
        const auto gap = juce::jmin (rest, 5);
        top += gap;
        rest -= gap;
    }

    const auto valueHeight = juce::jmin (rest, 15);
    valueLabel.setBounds (0, top + rest - valueHeight, w, valueHeight);
    rest -= valueHeight;

    if (squareLayout)
    {
        const auto side = juce::jmax (0, juce::jmin (rest - 2, w - 4));
        slider.setBounds (w / 2 - side / 2, top + rest / 2 - side / 2, side, side);
    }
    else
    {
        slider.setBounds (2, top + 2, juce::jmax (0, w - 4), juce::jmax (0, rest - 4));
    }
}
