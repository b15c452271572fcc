#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>
#include <optional>

// What the knob-like widgets share: the JUCE slider each holds for its value, binding and mouse
// handling, drawn fully transparent because the widget draws itself; and the modulation ring.

// Rotary with horizontal or vertical drag, no text box, and nothing of its own drawn.
void setUpTransparentRotarySlider (juce::Slider&);

// The change gesture of a widget that sets its slider from the mouse itself: held from the first
// value a press writes until the release, so the slider's binding writes every value of the press
// and its drags inside one gesture, as it does for a drag of the slider's own.
class PressGesture
{
public:
    // Opens the gesture if this press has not yet, then sets the slider's value with a synchronous
    // notification, so a binding writes its parameter at once.
    void setValue (juce::Slider& slider, double value);

    // Ends the gesture, if one is open.
    void end() noexcept { drag.reset(); }

private:
    std::unique_ptr<juce::Slider::ScopedDragNotification> drag;
};

// The signed modulation amount every knob and orb holds, kept within -1..1.
class ModulationRing
{
public:
    // Stores the amount clamped to -1..1 (NaN as -1); a change of less than 0.0005 is ignored, so timers that
    // set the same amount many times a second cause no repaint. True when the amount changed.
    bool setAmount (float amount) noexcept;

    float getAmount() const noexcept { return amount; }

    // The ring is drawn only for magnitudes above 0.0035.
    bool isDrawn() const noexcept { return std::abs (amount) > 0.0035f; }

    // Where the ring runs to from a widget's value (0..1 of its sweep): the value moved by the
    // amount and held within 0..1. Nothing when the ring is not drawn or would be shorter than
    // 0.002 of the sweep (at either end of the sweep a ring pointing outwards vanishes).
    std::optional<float> ringEnd (float value) const noexcept;

    // Positive amounts are drawn in a deep orange, negative ones in a pale gold; callers add the alpha.
    juce::Colour colour() const noexcept;

private:
    float amount = 0.0f;
};
