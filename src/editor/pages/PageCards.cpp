/*
 * Paints a card in two passes: a translucent black rounded rectangle 3 px lower as the shadow,
 * then the card over it filled with a diagonal gradient, with two stops at 0.42 and 0.78 keeping
 * the middle dark.
 */
#include "editor/pages/PageCards.h"

void pagecards::fillCardShadowAndBody (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour accent)
{
    constexpr float corner = 12.0f;

    g.setColour (juce::Colour (0x4C000000u));
    g.fillRoundedRectangle (area.translated (0.0f, 3.0f), corner);

    juce::ColourGradient body (accent.withAlpha (static_cast<juce::uint8> (26)), area.getTopLeft(),
                               juce::Colour (0xF0130E0Bu), area.getBottomRight(), false);
    body.addColour (0.42, juce::Colour (0xE617120Du));
    body.addColour (0.78, juce::Colour (0xF0140F0Cu));
    g.setGradientFill (body);
    g.fillRoundedRectangle (area, corner);
}
