/*
 * Paints the matrix page: a faint wash, two cards with title bands, column headers over each card
 * and a card behind each route row. The card rectangles and rowBounds come from resized and
 * layoutRouteRows, and the headers take their columns from routeColumns, so the labels line up
 * with the controls placed there. paint calls refreshRouteStates before drawing the rows, so each
 * row's button and alphas agree with the lit or dim card that isRouteActive chooses.
 */
#include "editor/pages/MatrixPage.h"

#include "editor/pages/PageCards.h"

namespace
{
using Page = QuoraneHalmoAudioProcessorEditor::MatrixPage;

const juce::Colour leftAccent (0xFFE6AD71u);
const juce::Colour rightAccent (0xFFECC37Cu);

// Keeps inset sizes at 0 on tiny cards: a 1 px card gives fw - 2 = -1, which is drawn as 0.
float atLeastZero (float length) { return juce::jmax (0.0f, length); }

juce::Colour withAlphaByte (juce::Colour colour, int alpha) { return colour.withAlpha (static_cast<juce::uint8> (alpha)); }

// Draws one line of text at the given font height. The area's size is held at 0 or more, and
// drawFittedText squashes or shortens text that does not fit.
void drawFittedLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float height,
                     juce::Justification justification)
{
    g.setFont (juce::Font (height, juce::Font::plain));
    g.drawFittedText (text, area.withWidth (juce::jmax (0, area.getWidth())).withHeight (juce::jmax (0, area.getHeight())),
                      justification, 1);
}

// A card holding six routes: shadow, body, outlines, the title and subtitle in a band along its
// top and a thin rule under them. An empty card draws nothing.
void drawSectionPanel (juce::Graphics& g, juce::Rectangle<int> card, const juce::String& title,
                       const juce::String& subtitle, juce::Colour accent)
{
    const auto x = card.getX(), y = card.getY(), w = card.getWidth(), h = card.getHeight();

    if (w < 1 || h < 1)
        return;

    const auto fx = static_cast<float> (x), fy = static_cast<float> (y);
    const auto fw = static_cast<float> (w), fh = static_cast<float> (h);

    pagecards::fillCardShadowAndBody (g, { fx + 0.5f, fy + 0.5f, fw - 1.0f, fh - 1.0f }, accent);

    g.setColour (withAlphaByte (accent, 71));
    g.drawRoundedRectangle ({ fx + 1.0f, fy + 1.0f, atLeastZero (fw - 2.0f), atLeastZero (fh - 2.0f) }, 12.0f, 1.2f);

    g.setColour (juce::Colour (0x0FFFFFFFu));
    g.drawRoundedRectangle ({ fx + 2.5f, fy + 2.5f, atLeastZero (fw - 5.0f), atLeastZero (fh - 5.0f) }, 10.0f, 1.0f);

    // The band loses 12 px on each side. The title takes its left half and the subtitle the rest,
    // so a 565 px card gives a 541 px band split 270 and 271.
    const auto band = juce::jmax (0, w - 24);
    const auto bandHeight = juce::jmin (h, 24);

    g.setColour (withAlphaByte (accent.brighter (0.18f), 219));
    drawFittedLine (g, title, { x + 12, y, band / 2, bandHeight }, 11.6f, juce::Justification::centredLeft);

    g.setColour (juce::Colour (0xA8FFFFFFu));
    drawFittedLine (g, subtitle, { x + 12 + band / 2, y, band - band / 2, bandHeight }, 10.2f, juce::Justification::centredRight);

    g.setColour (withAlphaByte (accent, 46));
    // The rule sits at y + 25.5, just under the title band, which is at most 24 px high.
    g.fillRect (juce::Rectangle<float> (fx + 12.5f, fy + 25.5f, atLeastZero (fw - 25.0f), 1.0f));
}

// "SLOT", "SOURCE", "TARGET" and "DEPTH" in a 16 px line under the card's title band, each over
// the column of the rows' controls it names.
void drawColumnHeaders (juce::Graphics& g, juce::Rectangle<int> card, juce::Colour accent)
{
    const auto y = card.getY(), h = card.getHeight();

    const auto innerHeight = juce::jmax (0, h - 24);
    // The headers start 32 px below the card's 12 px margin, clear of the title band and rule, and
    // end 4 px above the first row, which layoutRouteRows puts 52 px below that margin. A card 40
    // px high has 16 px inside, so its headers get no height at all.
    const auto top = y + 12 + juce::jmin (32, innerHeight);
    const auto height = juce::jmin (16, innerHeight - juce::jmin (32, innerHeight));
    const auto columns = Page::routeColumns (card);

    g.setColour (withAlphaByte (accent, 173));
    drawFittedLine (g, "SLOT", { columns.slotX, top, columns.slotWidth, height }, 8.8f, juce::Justification::centredLeft);
    drawFittedLine (g, "SOURCE", { columns.sourceX, top, columns.sourceWidth, height }, 8.8f, juce::Justification::centredLeft);
    drawFittedLine (g, "TARGET", { columns.targetX, top, columns.targetWidth, height }, 8.8f, juce::Justification::centredLeft);
    // Centred, to match the amount knob centred in the depth column.
    drawFittedLine (g, "DEPTH", { columns.depthX, top, columns.depthWidth, height }, 8.8f, juce::Justification::centred);
}

// The card behind one route's controls, lit in the route's accent while the route sounds, with an
// accent bar at its left edge and "ROUTE n" under the route button.
void drawRowCard (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour accent, bool active, int routeNumber)
{
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const auto fx = static_cast<float> (x), fy = static_cast<float> (y);
    const auto fw = static_cast<float> (w), fh = static_cast<float> (h);
    const juce::Rectangle<float> card (fx + 0.5f, fy + 0.5f, atLeastZero (fw - 1.0f), atLeastZero (fh - 1.0f));

    // The shadow is the card shape shifted 1.5 px down, a little darker for a silent route.
    g.setColour (withAlphaByte (juce::Colours::black, active ? 71 : 87));
    g.fillRoundedRectangle (card.translated (0.0f, 1.5f), 9.0f);

    // A silent route gets a near-transparent white body; a sounding one starts from a faint accent
    // tint at the top-left.
    juce::ColourGradient body (active ? withAlphaByte (accent, 33) : juce::Colour (0x03FFFFFFu), card.getTopLeft(),
                               active ? juce::Colour (0xC7130E0Au) : juce::Colour (0xE0110C09u), card.getBottomRight(), false);
    body.addColour (0.52, active ? juce::Colour (0xC216120Du) : juce::Colour (0x5716120Du));
    g.setGradientFill (body);
    g.fillRoundedRectangle (card, 9.0f);

    g.setColour (active ? withAlphaByte (accent, 76) : juce::Colour (0x0BFFFFFFu));
    g.drawRoundedRectangle ({ fx + 1.0f, fy + 1.0f, atLeastZero (fw - 2.0f), atLeastZero (fh - 2.0f) }, 9.0f, 1.0f);

    g.setColour (active ? withAlphaByte (accent, 219) : juce::Colour (0x12FFFFFFu));
    g.fillRoundedRectangle ({ fx + 0.5f, fy + 8.5f, 3.0f, atLeastZero (fh - 17.0f) }, 1.5f);

    // The same content height layoutRouteRows uses. The label fills what lies below a 25 px band
    // for the route button, up to 48 px wide. For a 90 px row: content height 74, label from y +
    // 33 and 49 px high.
    const auto contentHeight = juce::jmax (0, h - 16);
    const auto buttonHeight = juce::jmin (25, contentHeight);
    g.setColour (withAlphaByte (juce::Colours::white, active ? 107 : 56));
    drawFittedLine (g, "ROUTE " + juce::String (routeNumber),
                    { x + 12, y + 8 + buttonHeight, juce::jmin (48, juce::jmax (0, w - 24)), contentHeight - buttonHeight },
                    8.8f, juce::Justification::centred);
}
} // namespace

void QuoraneHalmoAudioProcessorEditor::MatrixPage::paint (juce::Graphics& g)
{
    // Only a faint dark wash: the page is not opaque, so what lies behind it shows through.
    g.fillAll (juce::Colour (0x14000000u));

    drawSectionPanel (g, leftCard, "MATRIX ROUTES 1 - 6", "SOURCE / TARGET / DEPTH", leftAccent);
    drawSectionPanel (g, rightCard, "MATRIX ROUTES 7 - 12", "SOURCE / TARGET / DEPTH", rightAccent);
    drawColumnHeaders (g, leftCard, leftAccent);
    drawColumnHeaders (g, rightCard, rightAccent);

    // Runs before the row cards, so the button states and alphas match the cards drawn next.
    refreshRouteStates();

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = *rows[i];

        // rowBounds is empty before the first layout or when the page has no height left for a
        // row; those rows draw no card.
        if (! row.rowBounds.isEmpty())
            drawRowCard (g, row.rowBounds, row.accent, isRouteActive (row), static_cast<int> (i) + 1);
    }
}
