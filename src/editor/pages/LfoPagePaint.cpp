/*
 * Paints the motion page into the areas that resized last left: a faint tint, the four cards, the
 * combo captions, one waveform preview per LFO, the curve-shaping captions and the random
 * generators' labels and hairlines. paint only turns the high-resolution millisecond counter into
 * seconds and hands off to paintAt, so all three markers come from one time value. Each card goes
 * through drawSectionPanel, which lays its body down with drawPanel and adds a hairline, the texts
 * and a divider.
 */
#include "editor/pages/LfoPage.h"

#include "editor/PageKnob.h"

namespace
{
using Page = QuoraneHalmoAudioProcessorEditor::LfoPage;

// Alpha as a byte, 0..255; 26, for instance, is about 10 % opacity.
juce::Colour withAlphaByte (juce::Colour colour, int alpha) { return colour.withAlpha (static_cast<juce::uint8> (alpha)); }
juce::Colour whiteByte (int alpha) { return withAlphaByte (juce::Colours::white, alpha); }

constexpr juce::uint32 randomAccent = 0xFFE6BF7A;

// Indexed in step with cardAreas, so the order must match the card order resized writes.
struct CardText
{
    const char* title;
    const char* subtitle;
    juce::uint32 accent;
};

// LFO 1, LFO 2, LFO 3, RANDOM GENERATORS; the LFO cards' accents are also their previews'.
constexpr std::array<CardText, 4> cardTexts { {
    { "LFO 1", "PRIMARY MATRIX MODULATION SOURCE", 0xFFE69D54 },
    { "LFO 2", "SECONDARY MATRIX MODULATION SOURCE", 0xFFDF9851 },
    { "LFO 3 / INTERNAL MOTION", "QUORANE ENGINE MOVEMENT", 0xFFE6AD71 },
    { "RANDOM GENERATORS", "THREE SLOW ORGANIC MODULATION SOURCES", randomAccent },
} };

// The last drawText argument ends text that does not fit in an ellipsis.
void drawCentredText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float fontHeight, juce::Colour colour)
{
    g.setFont (juce::Font (fontHeight, juce::Font::plain));
    g.setColour (colour);
    g.drawText (text, area, juce::Justification::centred, true);
}
} // namespace

void QuoraneHalmoAudioProcessorEditor::LfoPage::paint (juce::Graphics& g)
{
    // The counter's start is arbitrary; markerPhase needs only a steady clock, not wall time.
    paintAt (g, juce::Time::getMillisecondCounterHiRes() * 0.001);
}

void QuoraneHalmoAudioProcessorEditor::LfoPage::paintAt (juce::Graphics& g, double seconds)
{
    // An 8 % black tint; the page is built non-opaque, so the editor behind shows through.
    g.setColour (juce::Colour (0x14000000u));
    g.fillRect (getLocalBounds());

    for (size_t i = 0; i < cardAreas.size(); ++i)
        drawSectionPanel (g, cardAreas[i], cardTexts[i].title, cardTexts[i].subtitle, juce::Colour (cardTexts[i].accent));

    // Each combo's caption follows the combo wherever it stands.
    for (auto& box : shapeBoxes)
        drawCentredText (g, "Shape", { box.getX(), box.getY() - 17, box.getWidth(), 15 }, 11.2f, whiteByte (240));

    // One moment for all three markers, so LFOs of equal rate move in step.
    for (int lfo = 0; lfo < numLfos; ++lfo)
    {
        // The rate is read from the knob, as lfoSettings reads the other values, so the marker
        // uses what the knob holds now.
        const auto rate = static_cast<float> (knobs[static_cast<size_t> (lfoKnobIndex (lfo, lfoRate))]->slider.getValue());
        drawWaveformPreview (g, previewAreas[static_cast<size_t> (lfo)], lfoSettings (lfo), markerPhase (rate, seconds),
                             "LFO " + juce::String (lfo + 1), juce::Colour (cardTexts[static_cast<size_t> (lfo)].accent));
    }

    // Only LFO 1 and 2 have curve areas; the caption fills at most 18 px of the 20 px that
    // layoutLfoCard keeps clear.
    for (const auto& area : curveAreas)
        drawCentredText (g, "CURVE SHAPING", area.withHeight (juce::jmin (area.getHeight(), 18)), 10.8f, whiteByte (194));

    const auto labelColour = withAlphaByte (juce::Colour (randomAccent).brighter (0.12f), 214);
    for (size_t i = 0; i < randomColumns.size(); ++i)
    {
        const auto& column = randomColumns[i];
        // At most 22 px high, over the 19 px band that layoutRandomColumn leaves above the knobs.
        drawCentredText (g, "RND " + juce::String (i + 1), column.withHeight (juce::jmin (column.getHeight(), 22)), 11.2f, labelColour);
    }

    // Hairlines between the columns.
    g.setColour (withAlphaByte (juce::Colour (randomAccent), 31));
    // Three columns give two lines, one per gap.
    for (size_t i = 0; i + 1 < randomColumns.size(); ++i)
    {
        const auto& column = randomColumns[i];
        // Skips columns that collapsed at small sizes.
        if (column.isEmpty())
            continue;

        // Right + 5 is the middle of the 10 px gap: a column ending at x = 400 gets its line at
        // 405, within the gap 400..410. The line stops 12 px short of both ends.
        g.drawVerticalLine (column.getRight() + 5, static_cast<float> (column.getY() + 12), static_cast<float> (column.getBottom() - 12));
    }
}

// A titled card: shadow, a body shaded from the accent at its top-left into near black, outline and
// inner hairline, the title left and the subtitle right in a 24 px band, and a divider under it.
void QuoraneHalmoAudioProcessorEditor::LfoPage::drawSectionPanel (juce::Graphics& g, juce::Rectangle<int> card, const juce::String& title,
                                                                 const juce::String& subtitle, juce::Colour accent) const
{
    // A card with no width or height draws nothing.
    if (card.getWidth() < 1 || card.getHeight() < 1)
        return;

    // Shadow drop 3 px, corner 12, two dark stops at 42 % and 78 % of the diagonal, outline alpha
    // 71 at 1.2 px.
    drawPanel (g, card, accent, { 3.0f, 12.0f, { { 0.42, 0xE617120D }, { 0.78, 0xF0140F0C } }, 0xF0130E0B, 71, 1.2f });

    const auto x = static_cast<float> (card.getX());
    const auto y = static_cast<float> (card.getY());
    const auto w = static_cast<float> (card.getWidth());
    const auto h = static_cast<float> (card.getHeight());

    g.setColour (whiteByte (15));
    g.drawRoundedRectangle (x + 2.5f, y + 2.5f, juce::jmax (w - 5.0f, 0.0f), juce::jmax (h - 5.0f, 0.0f), 10.0f, 1.0f);

    // For a card 560 wide the band is 536: the title takes 268 px from x + 12 and the subtitle the
    // other 268, right-aligned 12 px from the edge.
    const auto bandWidth = juce::jmax (0, card.getWidth() - 24);
    const auto titleWidth = bandWidth / 2;
    // The band is at most 24 px high, so the divider at y + 25.5 sits just under it.
    const auto bandHeight = juce::jmin (card.getHeight(), 24);

    g.setFont (juce::Font (11.6f, juce::Font::plain));
    g.setColour (withAlphaByte (accent.brighter (0.18f), 219));
    g.drawText (title, card.getX() + 12, card.getY(), titleWidth, bandHeight, juce::Justification::centredLeft, true);

    g.setFont (juce::Font (10.2f, juce::Font::plain));
    g.setColour (whiteByte (168));
    g.drawText (subtitle, card.getX() + 12 + titleWidth, card.getY(), bandWidth - titleWidth, bandHeight,
                juce::Justification::centredRight, true);

    g.setColour (withAlphaByte (accent, 46));
    g.fillRect (x + 12.5f, y + 25.5f, juce::jmax (w - 25.0f, 0.0f), 1.0f);
}

void QuoraneHalmoAudioProcessorEditor::LfoPage::drawPanel (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour accent, const PanelLook& look)
{
    const auto x = static_cast<float> (area.getX());
    const auto y = static_cast<float> (area.getY());
    const auto w = static_cast<float> (area.getWidth());
    const auto h = static_cast<float> (area.getHeight());
    // The half-pixel inset puts the edges on pixel centres; sizes are clamped at 0 for tiny areas.
    const juce::Rectangle<float> r (x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f));

    g.setColour (juce::Colour (0x4C000000u));
    // The shadow is the body's rectangle moved down, drawn first so that only a strip along the
    // bottom stays visible.
    g.fillRoundedRectangle (r.translated (0.0f, look.shadowDrop), look.corner);

    // Gradient positions run 0..1 along the top-left to bottom-right diagonal; the stops fall
    // between the two ends.
    juce::ColourGradient body (withAlphaByte (accent, 26), r.getTopLeft(), juce::Colour (look.end), r.getBottomRight(), false);
    for (const auto& [position, colour] : look.stops)
        body.addColour (position, juce::Colour (colour));
    g.setGradientFill (body);
    g.fillRoundedRectangle (r, look.corner);

    g.setColour (withAlphaByte (accent, look.outlineAlpha));
    g.drawRoundedRectangle (x + 1.0f, y + 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), look.corner, look.outlineWidth);
}
