#pragma once

#include "editor/KnobSupport.h"
#include "editor/PluginEditor.h"

// The large round control of the main view: EXCITER (bound to "aether") and STRING ("drift")
// select one of seven types; an orb of any other name is a continuous knob. The slider holds the
// value and the binding; the orb takes every mouse event itself.
class QuoraneHalmoAudioProcessorEditor::MacroOrb : public juce::Component
{
public:
    MacroOrb (const juce::String& name, juce::Colour accentColour);
    ~MacroOrb() override = default;

    // The signed modulation-ring amount, kept within -1..1; a change below 0.0005 does nothing.
    void setModulationAmount (float amount);
    float getModulationAmount() const noexcept { return modulationRing.getAmount(); }

    void resized() override;

    juce::Slider slider;

private:
    const juce::String name;
    const juce::Colour accentColour;
    ModulationRing modulationRing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroOrb)
};
