#include "editor/pages/FxPage.h"

#include "editor/pages/PageCards.h"

namespace
{
using Page = QuoraneHalmoAudioProcessorEditor::FxPage;

struct CardText
{
    const char* title;
    const char* subtitle;
    juce::uint32 accent;
};

constexpr std::array<CardText, Page::numCards> cardTexts { {
    { "CHORUS", "CLASSIC MODULATION", 0xFFECA056 },
    { "ENSEMBLE", "RICH MULTI-VOICE WIDTH", 0xFFD9944F },
    { "DIMENSION", "MICRO-DELAY WIDTH ENGINE", 0xFFECA056 },
    { "DELAY", "ECHO AND FEEDBACK SPACE", 0xFFE6AD71 },
    { "REVERB", "BODY SPACE DESIGN", 0xFFE29952 },
    { "GLASS & GLOW", "RESONANT BRIGHTNESS ENGINE", 0xFFEBC27C },
} };

// A card: shadow, body, an outline in the accent and a white hairline inside it; the title on the
// left of a band along the top and the subtitle on its right, in at most half the band and never
// wider than 250 px. Texts that do not fit end in an ellipsis. An empty card draws nothing.
void drawSectionCard (juce::Graphics& g, juce::Rectangle<int> card, const juce::String& title,
                      const juce::String& subtitle, juce::Colour accent)
{
    const auto x = card.getX(), y = card.getY(), w = card.getWidth(), h = card.getHeight();

    if (w < 1 || h < 1)
        return;

    const auto fx = static_cast<float> (x), fy = static_cast<float> (y);
    const auto size = [] (int length, int inset) { return static_cast<float> (juce::jmax (0, length - inset)); };

    pagecards::fillCardShadowAndBody (g, { fx + 0.5f, fy + 0.5f, size (w, 1), size (h, 1) }, accent);

    g.setColour (accent.withAlpha (static_cast<juce::uint8> (66)));
    g.drawRoundedRectangle ({ fx + 1.0f, fy + 1.0f, size (w, 2), size (h, 2) }, 12.0f, 1.0f);

    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (20)));
    g.drawRoundedRectangle ({ fx + 2.5f, fy + 2.5f, size (w, 5), size (h, 5) }, 10.5f, 1.0f);

    const auto bandWidth = juce::jmax (0, w - 28);
    const auto bandHeight = juce::jmin (juce::jmax (0, h - 16), 20);

    g.setFont (juce::Font (12.6f, juce::Font::plain));
    g.setColour (accent.brighter (0.12f).withAlpha (static_cast<juce::uint8> (235)));
    g.drawText (title, juce::Rectangle<int> (x + 14, y + 8, bandWidth, bandHeight), juce::Justification::centredLeft, true);

    const auto subtitleWidth = juce::jmin (bandWidth / 2, 250);
    g.setFont (juce::Font (10.0f, juce::Font::plain));
    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (148)));
    g.drawText (subtitle, juce::Rectangle<int> (x + w - 14 - subtitleWidth, y + 8, subtitleWidth, bandHeight),
                juce::Justification::centredRight, true);
}
} // namespace

void QuoraneHalmoAudioProcessorEditor::FxPage::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x14000000u));

    for (size_t card = 0; card < cardTexts.size(); ++card)
        drawSectionCard (g, cards[card], cardTexts[card].title, cardTexts[card].subtitle, juce::Colour (cardTexts[card].accent));
}
