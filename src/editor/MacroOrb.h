#pragma once

#include "editor/KnobSupport.h"
#include "editor/PluginEditor.h"

#include <optional>

// The large round control of the main view: EXCITER (bound to "aether") and STRING ("drift")
// select one of seven types; an orb of any other name is a continuous knob. The slider holds the
// value and the binding; the orb takes every mouse event itself and sets the value from the
// pointer's angle around its centre, over a sweep of 292 degrees with the gap at the bottom.
class QuoraneHalmoAudioProcessorEditor::MacroOrb : public juce::Component
{
public:
    static constexpr int numTypes = 7;

    MacroOrb (const juce::String& name, juce::Colour accentColour);
    ~MacroOrb() override = default;

    // EXCITER and STRING orbs show seven detents and the selected type's name.
    bool isTyped() const noexcept { return typed; }

    // The selected type's colour and name (as stored, "Finger" .. "Overtone"); the accent colour
    // and an empty name for an orb that is not typed.
    juce::Colour typeColour() const;
    juce::String typeName() const;

    // The signed modulation-ring amount, kept within -1..1; a change below 0.0005 does nothing.
    void setModulationAmount (float amount);
    float getModulationAmount() const noexcept { return modulationRing.getAmount(); }

    // Sets the slider (synchronously, so a binding writes its parameter at once) from the angle of
    // a point around the centre; a typed orb snaps to the nearest of its seven steps. A point
    // within 12 px of the centre changes nothing.
    void setValueFromAngle (juce::Point<float> position);

    // The value a press at a point asks for, or nothing for a point too near the centre.
    std::optional<double> valueForPosition (juce::Point<float> position) const;

    // A press or drag sets the value from its angle; the values of one press, its drags and its
    // release are written inside one change gesture of the binding.
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // True inside the round active area, 8 px beyond the tick ring; elsewhere the mouse goes through.
    bool hitTest (int x, int y) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    struct Geometry;
    Geometry geometry() const;

    void moveTo (juce::Point<float> position);

    const juce::String name;
    const juce::Colour accentColour;
    const bool typed;

public:
    juce::Slider slider;

private:
    ModulationRing modulationRing;

    // Open from the first value a press writes until the release; tells the binding's parameter
    // that the user is holding it.
    PressGesture pressGesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroOrb)
};
