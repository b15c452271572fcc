#pragma once

#include <juce_graphics/juce_graphics.h>

// What the titled cards of the effects and matrix pages share: a card of corner 12 lifted by a
// soft shadow 3 px below it, its body a diagonal wash from a faint tint of the card's accent at
// the top-left corner into near-black.
namespace pagecards
{
// Shadow and body of the card occupying `area` (in practice the card's pixel rectangle inset by
// half a pixel).
void fillCardShadowAndBody (juce::Graphics&, juce::Rectangle<float> area, juce::Colour accent);
} // namespace pagecards
