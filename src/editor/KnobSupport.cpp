#include "editor/KnobSupport.h"

void setUpTransparentRotarySlider (juce::Slider& slider)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);

    for (const auto id : { juce::Slider::rotarySliderFillColourId, juce::Slider::rotarySliderOutlineColourId, juce::Slider::thumbColourId })
        slider.setColour (id, juce::Colours::transparentBlack);
}

bool ModulationRing::setAmount (float newAmount) noexcept
{
    // NaN maps to the lower bound, as every clamp here does.
    const auto clamped = std::isnan (newAmount) ? -1.0f : juce::jlimit (-1.0f, 1.0f, newAmount);
    if (std::abs (clamped - amount) < 0.0005f)
        return false;

    amount = clamped;
    return true;
}
