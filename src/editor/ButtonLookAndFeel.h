#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of every TextButton of the editor and its pages, chosen by the button's component ID:
// "tab-button" (tab row and mode buttons), "primary-action", "secondary-action", "effect-toggle"
// (with an indicator dot) and a plain style for any other ID. The comparison is exact. Drawing
// depends only on the ID, the toggle state, the mouse state and the size: the button's own
// colour IDs are not read.
class QuoraneButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    QuoraneButtonLookAndFeel() = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

// The one instance every editor in the process shares, built on first use (never before JUCE is
// up). A component that takes it sets its look-and-feel back to none before it is destroyed.
QuoraneButtonLookAndFeel& buttonLookAndFeel();
