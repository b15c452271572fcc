#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

// What the knob-like widgets share: the JUCE slider each holds for its value, binding and mouse
// handling, drawn fully transparent because the widget draws itself; and the modulation ring.

// Rotary with horizontal or vertical drag, no text box, and nothing of its own drawn.
void setUpTransparentRotarySlider (juce::Slider&);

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

private:
    float amount = 0.0f;
};
