/*
 * Draws the popup list of the editor's combo boxes. The background is a vertical gradient inside a
 * 1 px frame. Each item is either a separator line or a row, with a gradient when highlighted, a
 * faint tint when it is a favourite, and text whose colour follows the caller's colour, the
 * favourite flag and the active and highlighted states. getPopupMenuFont fixes the font that the
 * items are drawn in.
 */
#include "editor/ComboLookAndFeel.h"

namespace
{
constexpr juce::juce_wchar filledStar = 0x2605;

juce::Colour whiteByte (int alpha) { return juce::Colours::white.withAlpha (static_cast<juce::uint8> (alpha)); }
} // namespace

bool QuoraneComboLookAndFeel::isFavouriteItem (const juce::String& text)
{
    // On an empty string JUCE's operator[] returns 0, so empty text is never a favourite.
    return text[0] == filledStar;
}

void QuoraneComboLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const juce::Rectangle<float> area (static_cast<float> (width), static_cast<float> (height));

    juce::ColourGradient fill (juce::Colour (0xFA16110Du), 0.0f, 0.0f, juce::Colour (0xFA130E0Bu), 0.0f, area.getHeight(), false);
    fill.addColour (0.45, juce::Colour (0xFA15100Cu));
    g.setGradientFill (fill);
    g.fillRect (area);

    g.setColour (whiteByte (26));
    g.drawRect (area, 1.0f);
}

void QuoraneComboLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                 bool isSeparator, bool isActive, bool isHighlighted, bool, bool,
                                                 const juce::String& text, const juce::String&,
                                                 const juce::Drawable*, const juce::Colour* textColour)
{
    const auto x = static_cast<float> (area.getX());
    const auto y = static_cast<float> (area.getY());
    const auto w = static_cast<float> (area.getWidth());
    const auto h = static_cast<float> (area.getHeight());

    if (isSeparator)
    {
        g.setColour (whiteByte (26));
        // A 1 px line across the middle of the row, 10 px short of each side.
        g.drawLine (x + 10.0f, y + h / 2.0f, x + w - 10.0f, y + h / 2.0f, 1.0f);
        return;
    }

    const auto favourite = isFavouriteItem (text);
    // The highlight and the favourite tint are inset 4 px at each side and 1 px at the top and
    // bottom.
    const auto row = area.toFloat().reduced (4.0f, 1.0f);

    if (isHighlighted)
    {
        juce::ColourGradient fill (juce::Colours::white.withAlpha (favourite ? 0.16f : 0.1f), row.getX(), row.getY(),
                                   juce::Colours::black.withAlpha (static_cast<juce::uint8> (20)), row.getRight(), row.getBottom(), false);
        fill.addColour (0.45, juce::Colour (favourite ? 0xFFEDB963u : 0xFFE69D54u).withAlpha (static_cast<juce::uint8> (36)));
        g.setGradientFill (fill);
        g.fillRoundedRectangle (row, 7.0f);
    }
    else if (favourite)
    {
        g.setColour (juce::Colour (0x14EDB963u));
        g.fillRoundedRectangle (row, 7.0f);
    }

    g.setFont (getPopupMenuFont());

    // A colour given by the caller wins over the favourite and default colours.
    auto colour = textColour != nullptr ? *textColour
                                        : juce::Colour (favourite ? 0xFFEDB963u : 0xFFE3AB70u);

    // A disabled item keeps its hue but with the fixed alpha 89 of 255, whatever its own alpha
    // was.
    if (! isActive)
        colour = colour.withAlpha (static_cast<juce::uint8> (89));
    else if (isHighlighted)
        colour = colour.brighter (0.18f);
    else
        colour = colour.withAlpha (favourite ? 0.96f : 0.82f);

    g.setColour (colour);
    // The text keeps 12 px at each side and is fitted to one line.
    g.drawFittedText (text, area.getX() + 12, area.getY(), juce::jmax (0, area.getWidth() - 24), area.getHeight(),
                      juce::Justification::centredLeft, 1);
}

juce::Font QuoraneComboLookAndFeel::getPopupMenuFont()
{
    return juce::Font (13.0f, juce::Font::plain);
}

QuoraneComboLookAndFeel& comboLookAndFeel()
{
    // The same single shared instance scheme as the button look.
    static QuoraneComboLookAndFeel instance;
    return instance;
}
