#include "editor/MacroOrb.h"

#include "editor/RoundDrawing.h"

#include <array>
#include <cmath>

namespace
{
using namespace rounddrawing;

// The sweep: from 124 degrees (lower left) over the top to 416 (56, lower right).
constexpr float sweepStart = 124.0f;
constexpr float sweepLength = 292.0f;
constexpr int numTicks = 70;

float sweepAngle (float proportion) { return sweepStart + sweepLength * proportion; }

struct TypeRow
{
    const char* name;
    juce::uint32 colour;
};

using TypeTable = std::array<TypeRow, QuoraneHalmoAudioProcessorEditor::MacroOrb::numTypes>;

constexpr TypeTable exciterTypes { { { "Finger", 0xFFE2B884 }, { "Pick", 0xFFECA056 }, { "Felt", 0xFFDAB080 }, { "Wood", 0xFFB47440 },
                                     { "Metal", 0xFFD6C6A8 }, { "Bow", 0xFFCD914E }, { "Hammer", 0xFFF2BC64 } } };

constexpr TypeTable stringTypes { { { "Pure", 0xFFDCB268 }, { "Dual", 0xFFCE9A58 }, { "Harmonic", 0xFFEBCC88 }, { "Bowed", 0xFFBC7E4C },
                                    { "Damped", 0xFF8E603E }, { "Bass", 0xFF704834 }, { "Overtone", 0xFFDAE8D2 } } };

// The step 0..6 a value shows: the nearest seventh.
size_t typeIndex (double value) { return static_cast<size_t> (juce::jlimit (0, 6, juce::roundToInt (6.0 * value))); }

// The ticks' colour along the sweep: from a first colour through two warm oranges to a last one.
juce::Colour tickGrading (bool exciterGrading, float t)
{
    const juce::Colour first (exciterGrading ? 0xFFD5914Eu : 0xFFE6B460u);
    const juce::Colour last (exciterGrading ? 0xFFECC37Cu : 0xFFE29A52u);
    const juce::Colour orange (0xFFECA056u), deeper (0xFFE39A53u);

    t = clampSafe (t, 0.0f, 1.0f);
    if (t < 0.25f)
        return first.interpolatedWith (orange, 4.0f * t);
    if (t < 0.5f)
        return orange.interpolatedWith (deeper, 4.0f * (t - 0.25f));
    if (t < 0.75f)
        return deeper.interpolatedWith (orange, 4.0f * (t - 0.5f));
    return orange.interpolatedWith (last, 4.0f * (t - 0.75f));
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

// The caption's letters spread 2.4 px apart, the whole centred on a point; the baseline sits
// 0.34 of the font height below it.
void drawLetterSpaced (juce::Graphics& g, const juce::String& text, const juce::Font& font, Point centre)
{
    constexpr float spacing = 2.4f;
    const auto length = text.length();

    float total = spacing * static_cast<float> (juce::jmax (0, length - 1));
    for (int i = 0; i < length; ++i)
        total += textWidth (font, juce::String::charToString (text[i]));

    juce::GlyphArrangement glyphs;
    auto x = centre.x - total / 2.0f;
    const auto baseline = centre.y + 0.34f * font.getHeight();

    for (int i = 0; i < length; ++i)
    {
        const auto letter = juce::String::charToString (text[i]);
        glyphs.addLineOfText (font, letter, x, baseline);
        x += textWidth (font, letter) + spacing;
    }

    glyphs.draw (g);
}
} // namespace

// Shared by the hit test, the angle mapping and the drawing: the slider's square less 8 px on
// every side, the body radius, the tick ring's radii and its middle.
struct QuoraneHalmoAudioProcessorEditor::MacroOrb::Geometry
{
    Point centre;
    float side, body, tickInner, tickOuter, tickMiddle;
};

QuoraneHalmoAudioProcessorEditor::MacroOrb::MacroOrb (const juce::String& orbName, juce::Colour accent)
    : name (orbName), accentColour (accent), typed (orbName == "EXCITER" || orbName == "STRING")
{
    // Unbound, a typed orb's slider holds sevenths; the binding replaces the range with its
    // parameter's, and the steps then come from the angle mapping alone.
    setUpTransparentRotarySlider (slider);
    slider.setRange (0.0, 1.0, typed ? 1.0 / 6.0 : 0.001);
    slider.setValue (0.0, juce::sendNotificationAsync);
    slider.setInterceptsMouseClicks (false, false);
    slider.onValueChange = [this] { repaint(); };
    addAndMakeVisible (slider);

    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

juce::Colour QuoraneHalmoAudioProcessorEditor::MacroOrb::typeColour() const
{
    if (! typed)
        return accentColour;

    const auto& table = name == "EXCITER" ? exciterTypes : stringTypes;
    return juce::Colour (table[typeIndex (slider.getValue())].colour);
}

juce::String QuoraneHalmoAudioProcessorEditor::MacroOrb::typeName() const
{
    if (! typed)
        return {};

    const auto& table = name == "EXCITER" ? exciterTypes : stringTypes;
    return table[typeIndex (slider.getValue())].name;
}

void QuoraneHalmoAudioProcessorEditor::MacroOrb::setModulationAmount (float amount)
{
    if (modulationRing.setAmount (amount))
        repaint();
}

void QuoraneHalmoAudioProcessorEditor::MacroOrb::resized()
{
    const auto side = juce::jlimit (120, 238, juce::jmin (getWidth(), getHeight()) - 84);
    slider.setBounds (getWidth() / 2 - side / 2, getHeight() / 2 - side / 2, side, side);
}

QuoraneHalmoAudioProcessorEditor::MacroOrb::Geometry QuoraneHalmoAudioProcessorEditor::MacroOrb::geometry() const
{
    const auto area = slider.getBounds().toFloat().reduced (8.0f);
    const auto side = juce::jmax (0.0f, area.getWidth());
    const auto body = 0.37f * side;
    const auto tickInner = body + 36.0f;
    const auto tickOuter = tickInner + 12.0f;
    return { area.getCentre(), side, body, tickInner, tickOuter, 0.5f * (tickInner + tickOuter) };
}

bool QuoraneHalmoAudioProcessorEditor::MacroOrb::hitTest (int x, int y)
{
    const auto geo = geometry();
    return geo.centre.getDistanceFrom ({ static_cast<float> (x), static_cast<float> (y) }) <= geo.body + 56.0f;
}

std::optional<double> QuoraneHalmoAudioProcessorEditor::MacroOrb::valueForPosition (juce::Point<float> position) const
{
    const auto offset = position - geometry().centre;
    if (offset.getDistanceFromOrigin() < 12.0f)
        return std::nullopt;

    // Angles below the sweep's start are read a turn later, so the gap at the bottom (56 up to
    // 124 degrees) lies past the end and gives the maximum.
    auto degrees = juce::radiansToDegrees (std::atan2 (offset.y, offset.x));
    if (degrees < 0.0f)
        degrees += 360.0f;
    if (degrees < sweepStart)
        degrees += 360.0f;

    const auto t = static_cast<double> (clampSafe ((degrees - sweepStart) / sweepLength, 0.0f, 1.0f));
    if (! typed)
        return t;

    return static_cast<double> (juce::jlimit (0, 6, juce::roundToInt (6.0 * t))) / 6.0;
}

void QuoraneHalmoAudioProcessorEditor::MacroOrb::setValueFromAngle (juce::Point<float> position)
{
    if (const auto value = valueForPosition (position))
        slider.setValue (*value, juce::sendNotificationSync);
}

void QuoraneHalmoAudioProcessorEditor::MacroOrb::moveTo (juce::Point<float> position)
{
    if (const auto value = valueForPosition (position))
        pressGesture.setValue (slider, *value);
}

void QuoraneHalmoAudioProcessorEditor::MacroOrb::mouseDown (const juce::MouseEvent& e)
{
    pressGesture.end();
    moveTo (e.position);
}

void QuoraneHalmoAudioProcessorEditor::MacroOrb::mouseDrag (const juce::MouseEvent& e)
{
    moveTo (e.position);
}

void QuoraneHalmoAudioProcessorEditor::MacroOrb::mouseUp (const juce::MouseEvent&)
{
    pressGesture.end();
}

void QuoraneHalmoAudioProcessorEditor::MacroOrb::paint (juce::Graphics& g)
{
    const auto geo = geometry();
    const auto c = geo.centre;
    const auto v = static_cast<float> (slider.getValue());

    // Halo and inner ring.
    const auto halo = squareAround (c, 2.0f * (geo.tickMiddle + 5.0f));
    g.setColour (juce::Colours::black.withAlpha (0.28f));
    outlineCircle (g, halo, 8.0f);
    g.setColour (juce::Colours::white.withAlpha (0.055f));
    outlineCircle (g, halo.reduced (3.0f), 1.2f);

    g.setColour (juce::Colours::black.withAlpha (0.34f));
    outlineCircle (g, squareAround (c, 2.0f * (geo.tickInner - 14.0f)), 3.0f);

    // Groove under the ticks: a smooth arc (JUCE measures arc angles from twelve o'clock).
    juce::Path groove;
    groove.addCentredArc (c.x, c.y, geo.tickMiddle, geo.tickMiddle, 0.0f,
                          juce::degreesToRadians (sweepAngle (0.0f) + 90.0f), juce::degreesToRadians (sweepAngle (1.0f) + 90.0f), true);
    strokeRounded (g, groove, juce::Colours::black.withAlpha (0.42f), geo.tickOuter - geo.tickInner + 5.0f);
    strokeRounded (g, groove, juce::Colours::white.withAlpha (0.08f), 12.8f);

    // Ticks: every eighth a little longer; the first round (70 v) of them lit, with a glow.
    const bool exciterGrading = name == "EXCITER" || name == "EXCITE";
    const auto lit = static_cast<int> (clampSafe (std::round (numTicks * v), 0.0f, static_cast<float> (numTicks)));

    for (int i = 0; i < numTicks; ++i)
    {
        const auto fraction = static_cast<float> (i) / (numTicks - 1);
        const auto angle = sweepAngle (fraction);
        const bool major = i % 8 == 0;
        const auto inset = major ? 0.0f : 0.8f;
        const auto colour = tickGrading (exciterGrading, fraction);

        if (i < lit)
        {
            g.setColour (colour.withAlpha (static_cast<juce::uint8> (0x2E)));
            drawRadialLine (g, c, angle, geo.tickInner + inset, geo.tickOuter - inset, major ? 9.0f : 7.4f);
            g.setColour (colour.withAlpha (static_cast<juce::uint8> (0xFA)));
        }
        else
        {
            g.setColour (colour.withAlpha (static_cast<juce::uint8> (0x3D)));
        }

        drawRadialLine (g, c, angle, geo.tickInner + inset, geo.tickOuter - inset, major ? 3.6f : 2.8f);
    }

    // Detents of the seven types, the selected one in its type's colour.
    if (typed)
    {
        const auto selected = typeIndex (slider.getValue());
        const juce::Colour mark (0xFF96704Bu);

        for (size_t j = 0; j < static_cast<size_t> (numTypes); ++j)
        {
            const auto angle = sweepAngle (static_cast<float> (j) / 6.0f);
            const bool isSelected = j == selected;
            const auto colour = isSelected ? typeColour() : mark;

            g.setColour (colour.withAlpha (isSelected ? 0.26f : 0.08f));
            drawRadialLine (g, c, angle, geo.tickInner - 10.0f, geo.tickOuter + 10.0f, isSelected ? 11.0f : 6.0f);
            g.setColour (colour.withAlpha (isSelected ? 0.98f : 0.34f));
            drawRadialLine (g, c, angle, geo.tickInner - 10.0f, geo.tickOuter + 10.0f, isSelected ? 4.8f : 2.2f);
        }
    }

    if (const auto end = modulationRing.ringEnd (v))
    {
        const auto ring = polylineArc (c, geo.tickMiddle, sweepAngle (v), sweepAngle (*end), 42);
        strokeRounded (g, ring, modulationRing.colour().withAlpha (static_cast<juce::uint8> (0x33)), 17.0f);
        strokeRounded (g, ring, modulationRing.colour().withAlpha (static_cast<juce::uint8> (0xE0)), 4.2f);
        strokeRounded (g, ring, juce::Colour (0x33FFFFFFu), 1.2f);
    }

    // Body with its accent circle, and the inner disc.
    const auto body = squareAround (c, 2.0f * geo.body);
    fillShadedCircle (g, body, Shading::diagonal, juce::Colour (0x38FFFFFFu), 0.45, juce::Colour (0xF21C222Fu), juce::Colour (0xFA140E0Bu));

    g.setColour (juce::Colour (0x7A000000u));
    outlineCircle (g, body, 2.5f);
    g.setColour (accentColour.withAlpha (static_cast<juce::uint8> (0x47)));
    outlineCircle (g, body.reduced (5.0f), 1.8f);

    const auto disc = squareAround (c, 2.0f * geo.body - 20.0f);
    fillShadedCircle (g, disc, Shading::vertical, juce::Colour (0x2EFFFFFFu), 0.55, juce::Colour (0xF518120Eu), juce::Colour (0xFA140E0Bu));

    g.setColour (juce::Colour (0x14FFFFFFu));
    outlineCircle (g, disc, 1.0f);

    // Pointer over its shadow, then the thin ring around the body.
    const auto angle = sweepAngle (v);
    g.setColour (juce::Colour (0x66000000u));
    drawRadialLine (g, c.translated (0.0f, 1.0f), angle, 0.52f * geo.body, 0.88f * geo.body, 4.0f);
    g.setColour (juce::Colour (0xE6FFFFFFu));
    drawRadialLine (g, c, angle, 0.52f * geo.body, 0.88f * geo.body, 3.0f);

    g.setColour (juce::Colour (0x24FFFFFFu));
    outlineCircle (g, body.expanded (14.0f), 1.1f);

    // Caption, shrunk from 31 px towards 24 px until it fits 0.9 of the text box; a typed orb
    // lifts it to make room for the type name below.
    const juce::Rectangle<float> textBox (disc.getX() + 8.0f, disc.getY() + 1.0f, juce::jmax (0.0f, disc.getWidth() - 16.0f), disc.getHeight());
    auto captionHeight = 31.0f;
    while (captionHeight > 24.0f && textWidth (juce::Font (captionHeight, juce::Font::plain), name) > 0.9f * textBox.getWidth())
        captionHeight -= 1.0f;

    const juce::Font captionFont (captionHeight, juce::Font::plain);
    g.setColour (juce::Colour (0xE0E5AC71u));
    drawLetterSpaced (g, name, captionFont, textBox.getCentre().translated (0.0f, typed ? -12.0f : 0.0f));

    if (typed)
    {
        g.setFont (juce::Font (13.8f, juce::Font::plain));
        g.setColour (typeColour().brighter (0.12f).withAlpha (static_cast<juce::uint8> (0xEB)));
        g.drawFittedText (typeName().toUpperCase(), textBox.translated (0.0f, 24.0f).toNearestInt(), juce::Justification::centred, 1);
    }
}
