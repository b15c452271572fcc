/*
 * Tests two knob helpers: a modulation ring that ignores amount changes smaller than 0.0005, holds
 * its amount within -1..1 and is drawn only past a small threshold, and a rotary slider set up to
 * paint nothing of its own, with drag style and no text box.
 */
#include "editor/KnobSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace knobsupporttests
{
TEST (ModulationRing, IgnoresChangesBelowHalfAThousandthAndClampsToOne)
{
    struct Step
    {
        float requested;
        bool changed;
        float stored;
    };

    // In order, on one ring that starts at 0.
    const Step steps[] = { { 0.0004f, false, 0.0f },  { 0.0005f, true, 0.0005f }, { 2.0f, true, 1.0f },
                           { 1.0003f, false, 1.0f },   { -3.0f, true, -1.0f },     { -0.9996f, false, -1.0f },
                           { 0.0f, true, 0.0f },       { std::nanf (""), true, -1.0f } };

    ModulationRing ring;
    // Each step compares against the amount the previous step left: 1.0003 is within 0.0005 of the
    // stored 1 so nothing changes, and NaN reports a change and stores -1.
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.requested);
        EXPECT_EQ (ring.setAmount (step.requested), step.changed);
        EXPECT_EQ (ring.getAmount(), step.stored);
    }
}

TEST (ModulationRing, IsDrawnOnlyAboveItsThreshold)
{
    for (const auto& [amount, drawn] : { std::pair { 0.003f, false }, std::pair { -0.0035f, false },
                                         std::pair { 0.004f, true }, std::pair { -0.5f, true } })
    {
        ModulationRing ring;
        ring.setAmount (amount);
        EXPECT_EQ (ring.isDrawn(), drawn) << amount;
    }
}

TEST (TransparentRotarySlider, DrawsNothingOfItsOwn)
{
    juce::Slider slider;
    setUpTransparentRotarySlider (slider);
    slider.setRange (0.0, 1.0, 0.001);
    slider.setValue (0.6);
    slider.setSize (60, 60);

    // The snapshot holds the slider alone, so any painted pixel would show a nonzero alpha.
    const auto image = slider.createComponentSnapshot (slider.getLocalBounds());
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;

    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
}
} // namespace knobsupporttests
} // namespace
