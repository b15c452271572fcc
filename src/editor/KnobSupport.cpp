/*
 * Helpers for the knob widgets. PressGesture opens a slider drag notification on the first value
 * of a press and holds it until end(). ModulationRing stores a clamped amount and turns it into
 * the end of an arc along the widget's sweep.
 */
#include "editor/KnobSupport.h"

#include "editor/RoundDrawing.h"

void setUpTransparentRotarySlider (juce::Slider& slider)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);

    for (const auto id : { juce::Slider::rotarySliderFillColourId, juce::Slider::rotarySliderOutlineColourId, juce::Slider::thumbColourId })
        slider.setColour (id, juce::Colours::transparentBlack);
}

void PressGesture::setValue (juce::Slider& slider, double value)
{
    // Only the first value of a press creates the notification; later values reuse it until end()
    // destroys it, which ends the drag.
    if (drag == nullptr)
        drag = std::make_unique<juce::Slider::ScopedDragNotification> (slider);

    slider.setValue (value, juce::sendNotificationSync);
}

bool ModulationRing::setAmount (float newAmount) noexcept
{
    const auto clamped = rounddrawing::clampSafe (newAmount, -1.0f, 1.0f);
    if (std::abs (clamped - amount) < 0.0005f)
        return false;

    amount = clamped;
    return true;
}

std::optional<float> ModulationRing::ringEnd (float value) const noexcept
{
    if (! isDrawn())
        return std::nullopt;

    // For example, value 0.9 with amount 0.3 runs to 1.0. Value 1.0 with amount 0.3 also gives
    // 1.0, a zero length, so nothing is drawn.
    const auto end = rounddrawing::clampSafe (value + amount, 0.0f, 1.0f);
    // Written as a negated comparison so that a NaN difference also yields nothing.
    if (! (std::abs (end - value) > 0.002f))
        return std::nullopt;

    return end;
}

juce::Colour ModulationRing::colour() const noexcept
{
    return amount >= 0.0f ? juce::Colour (0xFF9C5A25u) : juce::Colour (0xFFF2C87Fu);
}
