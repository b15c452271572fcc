/*
 * Draws every editor button in one of five styles chosen by its component ID. drawButtonBackground
 * first lays a dark copy of the body 2 px lower as a drop shadow, then hands the tab style to
 * drawTabBody and all the others to drawActionBody. drawButtonText picks the font height, colour
 * and text area per style and draws a single fitted line. Both read only the ID, the toggle state,
 * the mouse flags and the size, and buttonLookAndFeel hands out one shared instance.
 */
#include "editor/ButtonLookAndFeel.h"

namespace
{
using Rect = juce::Rectangle<float>;

const juce::Colour tabAccent (0xFFE29A52u);
const juce::Colour primaryAccent (0xFFE39A53u);
const juce::Colour secondaryAccent (0xFFEBB762u);

enum class Style { tab, primary, secondary, effectToggle, plain };

// The ID must match exactly; any other ID, the empty one included, falls through to the plain
// style.
Style styleOf (const juce::Component& button)
{
    const auto& id = button.getComponentID();

    if (id == "tab-button")       return Style::tab;
    if (id == "primary-action")   return Style::primary;
    if (id == "secondary-action") return Style::secondary;
    if (id == "effect-toggle")    return Style::effectToggle;
    return Style::plain;
}

juce::Colour white (float alpha) { return juce::Colours::white.withAlpha (alpha); }
juce::Colour blackByte (int alpha) { return juce::Colours::black.withAlpha (static_cast<juce::uint8> (alpha)); }

// A linear gradient running from the area's top-left corner to its bottom-right corner, with stops
// given as positions from 0 to 1, filled as a rounded rectangle.
void fillDiagonal (juce::Graphics& g, Rect area, float corner, std::initializer_list<std::pair<double, juce::Colour>> stops)
{
    juce::ColourGradient gradient;
    gradient.point1 = area.getTopLeft();
    gradient.point2 = area.getBottomRight();
    gradient.isRadial = false;

    for (const auto& [position, colour] : stops)
        gradient.addColour (position, colour);

    g.setGradientFill (gradient);
    g.fillRoundedRectangle (area, corner);
}

void outline (juce::Graphics& g, Rect area, float corner, float thickness, juce::Colour colour)
{
    g.setColour (colour);
    g.drawRoundedRectangle (area, corner, thickness);
}

// For a tab that is on, two accent outlines drawn around the body form a glow. The body is then
// filled and edged, and an accent bar is drawn along its bottom.
void drawTabBody (juce::Graphics& g, Rect bounds, Rect body, bool on, bool highlighted, bool down)
{
    if (on)
    {
        outline (g, bounds.reduced (1.2f), 9.0f, 2.4f, tabAccent.withAlpha (down ? 0.2f : 0.3f));
        outline (g, bounds.reduced (3.0f), 7.5f, 1.4f, juce::Colour (0x1FE29A52u));
    }

    const auto tint = on ? tabAccent.withAlpha (down ? 0.18f : 0.26f)
                         : white (highlighted ? 0.08f : 0.04f);
    fillDiagonal (g, body, 9.0f, { { 0.0, tint },
                                   { 0.42, juce::Colour (0xFF17120Eu).withAlpha (on ? 0.96f : 0.88f) },
                                   { 0.78, juce::Colour (0xF5130F0Bu) },
                                   { 1.0, blackByte (158) } });

    outline (g, bounds.reduced (1.3f), 9.0f, 1.0f,
             on ? juce::Colour (0x94E29A52u) : white (highlighted ? 0.24f : 0.12f));

    if (on)
    {
        g.setColour (juce::Colour (0xEBE29A52u));
        // The bar leaves 10.8 px at each end and sits 3.8 px above the bottom. For a 100 x 30 tab
        // it runs from x 10.8 to 89.2 at y 26.2, 2 px high; jmax keeps a tab narrower than 21.6 px
        // from getting a negative width.
        g.fillRoundedRectangle ({ 10.8f, bounds.getHeight() - 3.8f, juce::jmax (0.0f, bounds.getWidth() - 21.6f), 2.0f }, 1.0f);
    }
}

// The on/off lamp at the right end of an effect toggle.
void drawIndicatorDot (juce::Graphics& g, Rect bounds, bool on)
{
    // The dot's left edge is 20.8 px in from the right and it is centred vertically: on a 30 px
    // high button it spans y 11 to 19.
    const Rect dot (bounds.getWidth() - 20.8f, bounds.getHeight() / 2.0f - 4.0f, 8.0f, 8.0f);
    const auto colour = on ? tabAccent : juce::Colour (0xFF114E4Eu);

    g.setColour (blackByte (122));
    // 14 px is the 8 px dot plus 3 px on each side, so this dark disc sits centred under the dot.
    g.fillEllipse (dot.getX() - 3.0f, dot.getY() - 3.0f, 14.0f, 14.0f);

    g.setColour (colour.withAlpha (on ? 0.42f : 0.16f));
    // The halo grows 5 px around the dot when on (18 px across) and 2 px when off (12 px).
    g.fillEllipse (dot.expanded (on ? 5.0f : 2.0f));

    g.setColour (colour.withAlpha (on ? 0.96f : 0.5f));
    g.fillEllipse (dot);

    g.setColour (white (on ? 0.55f : 0.16f));
    g.drawEllipse (dot.reduced (0.7f), 1.0f);
}

void drawActionBody (juce::Graphics& g, Style style, Rect bounds, Rect body, bool on, bool highlighted, bool down)
{
    const bool primary = style == Style::primary;
    const bool secondary = style == Style::secondary;
    const auto accent = primary ? primaryAccent : secondaryAccent;

    // Only the primary and secondary styles get the outer glow. The inner outline uses 0.55 of the
    // glow's alpha and the inner fill uses 0.28 of it: for a primary button that is not pressed,
    // 0.3 gives 0.165 and 0.084.
    if (primary || secondary)
    {
        const auto glow = primary ? (down ? 0.24f : 0.3f) : (down ? 0.16f : 0.2f);
        outline (g, bounds.reduced (1.8f), 9.0f, primary ? 3.0f : 2.2f, accent.withAlpha (glow));
        outline (g, bounds.reduced (3.4f), 8.0f, primary ? 2.0f : 1.5f, accent.withAlpha (0.55f * glow));
        g.setColour (accent.withAlpha (0.28f * glow));
        g.fillRoundedRectangle (body.reduced (primary ? 4.0f : 4.8f), 6.6f);
    }

    if (primary)
        fillDiagonal (g, body, 9.0f, { { 0.0, accent.withAlpha (down ? 0.24f : 0.34f) },
                                       { 0.18, accent.withAlpha (0.18f) },
                                       { 0.42, juce::Colour (0xEB17100Du) },
                                       { 1.0, blackByte (148) } });
    else if (secondary)
        fillDiagonal (g, body, 9.0f, { { 0.0, accent.withAlpha (down ? 0.16f : 0.22f) },
                                       { 0.18, accent.withAlpha (0.1f) },
                                       { 0.42, juce::Colour (0xEB17100Du) },
                                       { 1.0, blackByte (148) } });
    else
        fillDiagonal (g, body, 9.0f, { { 0.0, white (down ? 0.055f : 0.085f) },
                                       { 0.42, juce::Colour (0xEB17100Du) },
                                       { 1.0, blackByte (148) } });

    const auto edge = primary   ? accent.withAlpha (highlighted ? 0.78f : 0.54f)
                    : secondary ? accent.withAlpha (highlighted ? 0.48f : 0.34f)
                                : white (highlighted ? 0.3f : 0.18f);
    outline (g, bounds.reduced (1.3f), 9.0f, 1.1f, edge);
    // A dark outline just inside the coloured edge, giving the edge its depth.
    outline (g, bounds.reduced (2.8f), 7.0f, 1.0f, blackByte (87));

    // The dot is drawn last so that it sits on top of the body fill.
    if (style == Style::effectToggle)
        drawIndicatorDot (g, bounds, on);
}
} // namespace

// The colour passed in is ignored; the look comes only from styleOf and the button's state.
void QuoraneButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                     bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto bounds = button.getLocalBounds().toFloat();
    const auto body = bounds.reduced (0.8f);
    const auto style = styleOf (button);

    // Drawn before the body, so the body covers this shadow except along its bottom edge.
    g.setColour (blackByte (87));
    g.fillRoundedRectangle (body.translated (0.0f, 2.0f), 9.0f);

    if (style == Style::tab)
        drawTabBody (g, bounds, body, button.getToggleState(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    else
        drawActionBody (g, style, bounds, body, button.getToggleState(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

void QuoraneButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    const auto highlighted = shouldDrawButtonAsHighlighted;
    const auto style = styleOf (button);

    juce::Rectangle<int> textArea;
    float fontHeight = 0.0f;

    if (style == Style::tab)
    {
        const bool on = button.getToggleState();
        fontHeight = on ? 13.4f : 12.8f;
        g.setColour (on ? juce::Colour (0xF5E8AE72u) : white (highlighted ? 0.78f : 0.52f));
        // A tab keeps 10 px on each side; jmax stops a button under 20 px wide from getting a
        // negative width.
        textArea = { 10, 0, juce::jmax (0, w - 20), h };
    }
    else
    {
        // Narrow buttons ("<", ">", the star) get a larger glyph and a small margin.
        fontHeight = w <= 36 ? 16.0f : 13.0f;
        // For example, a 120 px wide button gets an 18 px margin and 84 px of text width. An
        // effect toggle of that width keeps 66 px, and jmin below brings a width under 18 px down
        // to zero rather than below it.
        const auto margin = w <= 60 ? 4 : 18;
        const auto textWidth = juce::jmax (0, w - 2 * margin);

        switch (style)
        {
            case Style::primary:   g.setColour (juce::Colour (0xFFEAAF73u).withAlpha (highlighted ? 0.98f : 0.9f)); break;
            case Style::secondary: g.setColour (juce::Colour (0xFFF1C67Fu).withAlpha (highlighted ? 0.92f : 0.82f)); break;
            // A tab never reaches this branch; it is listed so that the switch handles every
            // enumerator.
            case Style::tab:
            case Style::effectToggle:
            case Style::plain:     g.setColour (white (highlighted ? 0.92f : 0.76f)); break;
        }

        // An effect toggle leaves 18 px on the right to its indicator dot.
        textArea = { margin, 0, style == Style::effectToggle ? textWidth - juce::jmin (textWidth, 18) : textWidth, h };
    }

    g.setFont (juce::Font (fontHeight, juce::Font::plain));
    // At most one line: drawFittedText squashes or truncates the text to fit the area.
    g.drawFittedText (button.getButtonText(), textArea, juce::Justification::centred, 1);
}

QuoraneButtonLookAndFeel& buttonLookAndFeel()
{
    // A function-local static: it is built on the first call and lives until static destruction.
    static QuoraneButtonLookAndFeel instance;
    return instance;
}
