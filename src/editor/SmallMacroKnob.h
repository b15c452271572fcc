#pragma once

#include "editor/KnobSupport.h"
#include "editor/PluginEditor.h"

// One of the thirteen macro knobs of the main view: a caption over a round knob. The slider holds
// the value (0..1) and the binding and takes the mouse; the knob draws itself.
class QuoraneHalmoAudioProcessorEditor::SmallMacroKnob : public juce::Component
{
public:
    SmallMacroKnob (const juce::String& name, juce::Colour accentColour);
    ~SmallMacroKnob() override = default;

    // The signed modulation-ring amount, kept within -1..1; a change below 0.0005 does nothing.
    void setModulationAmount (float amount);
    float getModulationAmount() const noexcept { return modulationRing.getAmount(); }

    void resized() override;

    juce::Slider slider;

private:
    const juce::String name;
    const juce::Colour accentColour;
    juce::Label nameLabel;
    ModulationRing modulationRing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmallMacroKnob)
};
