#pragma once

#include "editor/KnobSupport.h"
#include "editor/PluginEditor.h"

// The labelled rotary knob of every detail page and matrix route row: a caption, a round knob and
// the value as text below it. The slider holds the value and takes the mouse; the page binds it
// to a parameter by ID and keeps the attachment, which must die before the knob.
class QuoraneHalmoAudioProcessorEditor::PageKnob : public juce::Component
{
public:
    PageKnob (const juce::String& name, juce::Colour accentColour, int formatCode);
    ~PageKnob() override = default;

    // Lays the slider out as a centred square from now on.
    void setSquareLayout();

    // The signed modulation-ring amount, kept within -1..1; a change below 0.0005 does nothing.
    void setModulationAmount (float amount);
    float getModulationAmount() const noexcept { return modulationRing.getAmount(); }

    void resized() override;

    juce::Slider slider;

private:
    const juce::String name;
    const juce::Colour accentColour;
    const int formatCode;
    juce::Label nameLabel;
    juce::Label valueLabel;
    bool squareLayout = false;
    ModulationRing modulationRing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PageKnob)
};
