#pragma once

#include "editor/KnobSupport.h"
#include "editor/PluginEditor.h"

// One of the thirteen macro knobs of the main view: a caption over a round knob whose value is a
// ring of 96 colour-graded segments, from the bottom clockwise. The slider holds the value (0..1,
// drawn as that fraction of a full turn) and the binding and takes the mouse; the knob draws
// itself and has no disabled look of its own (the performance mode dims the whole component).
class QuoraneHalmoAudioProcessorEditor::SmallMacroKnob : public juce::Component
{
public:
    SmallMacroKnob (const juce::String& name, juce::Colour accentColour);
    ~SmallMacroKnob() override = default;

    // The signed modulation-ring amount, kept within -1..1; a change below 0.0005 does nothing.
    void setModulationAmount (float amount);
    float getModulationAmount() const noexcept { return modulationRing.getAmount(); }

    void paint (juce::Graphics&) override;
    void resized() override;

    // The colour of the value ring at a fraction of the turn: soft at the start, brightest half
    // way round, warm at the end.
    static juce::Colour ringColour (juce::Colour accentColour, float fraction);

    juce::Slider slider;

private:
    const juce::String name;
    const juce::Colour accentColour;
    juce::Label nameLabel;
    ModulationRing modulationRing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmallMacroKnob)
};
