#include "editor/VisionCore.h"

#include "editor/VisionCorePalette.h"

#include <cmath>

// The picture, back to front: a halo, a dark disc lit by a drifting radial gradient, 26 strands
// fanning out clockwise from the inside, two sweeping arcs, a glowing core, two rings, then the
// seven body-type marks with their names and the pointer at the selected one. Every colour comes
// from the three palette colours of the current sound; the phase moves everything but the marks.
// Nothing is cached: about 40 paths per paint, at most 30 paints a second while showing.

namespace
{
using visioncore::Palette;
using visioncore::shiftingColour;

// Circles are drawn by centre and radius; a radius below 0 (a component under 24 px) draws nothing.
juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
{
    const auto r = juce::jmax (0.0f, radius);
    return { centre.x - r, centre.y - r, 2.0f * r, 2.0f * r };
}

juce::PathStrokeType roundStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

void strokeCircle (juce::Graphics& g, juce::Point<float> centre, float radius, float thickness)
{
    juce::Path path;
    path.addEllipse (circle (centre, radius));
    g.strokePath (path, roundStroke (thickness));
}

// An arc between two angles in degrees, clockwise from twelve o'clock.
void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float fromDegrees, float toDegrees, float thickness)
{
    const auto r = juce::jmax (0.0f, radius);
    juce::Path path;
    path.addCentredArc (centre.x, centre.y, r, r, 0.0f, juce::degreesToRadians (fromDegrees), juce::degreesToRadians (toDegrees), true);
    g.strokePath (path, roundStroke (thickness));
}

// A point at a distance and an angle in degrees from the positive x axis, clockwise on screen.
juce::Point<float> polar (juce::Point<float> centre, float distance, float degrees)
{
    const auto radians = juce::degreesToRadians (degrees);
    return centre + juce::Point<float> (std::cos (radians), std::sin (radians)) * distance;
}

// An angle in radians from the positive x axis; used by the drifting gradient centres.
juce::Point<float> ellipsePoint (juce::Point<float> centre, float radiusX, float radiusY, float radians)
{
    return { centre.x + radiusX * std::cos (radians), centre.y + radiusY * std::sin (radians) };
}

juce::Colour withAlphaByte (juce::Colour c, int alpha)
{
    return c.withAlpha (static_cast<juce::uint8> (alpha));
}

void paintDisc (juce::Graphics& g, const Palette& p, juce::Point<float> c, float r, float phi)
{
    // Halo.
    g.setColour (shiftingColour (p, 0.63f * phi, 0.47f * phi, 0.22f).withAlpha (0.18f));
    g.fillEllipse (circle (c, r + 16.0f));

    // Disc, lit from a point that wanders round an inner ellipse.
    const auto alpha = 0.34f * phi + 1.15f;
    const auto beta = 0.28f * phi + 4.05f;
    juce::ColourGradient light (shiftingColour (p, 0.52f * phi + 0.6f, 0.41f * phi + 1.8f, 0.34f).darker (0.8f).withAlpha (0.94f),
                                ellipsePoint (c, 0.46f * r, 0.42f * r, alpha),
                                juce::Colour (0xFF140E0Bu).withAlpha (0.985f),
                                ellipsePoint (c, 0.52f * r, 0.48f * r, beta),
                                true);
    light.addColour (0.27, shiftingColour (p, 0.71f * phi + 2.2f, 0.57f * phi + 0.9f, 0.28f).withAlpha (0.34f));
    light.addColour (0.58, shiftingColour (p, 0.49f * phi + 4.1f, 0.66f * phi + 1.7f, 0.38f).darker (0.82f).withAlpha (0.86f));
    g.setGradientFill (light);
    g.fillEllipse (circle (c, r));

    // Rim.
    g.setColour (juce::Colours::black.withAlpha (0.36f));
    strokeCircle (g, c, r, 3.2f);
}

void paintStrands (juce::Graphics& g, const Palette& p, juce::Point<float> c, float r, float phi)
{
    constexpr int numStrands = 26;

    for (int i = 0; i < numStrands; ++i)
    {
        const auto d = static_cast<float> (i) / static_cast<float> (numStrands - 1);
        const auto radius = r * (0.3f + 0.5f * d + 0.025f * std::sin (1.4f * phi + 11.0f * d));
        const auto start = 332.0f * d - 144.0f + 18.0f * std::sin (7.0f * d + phi);
        const auto end = start + 70.0f + 48.0f * std::sin (0.7f * phi + 8.7f * d);

        const auto towardsP2 = juce::jlimit (0.0f, 1.0f, 0.5f + 0.5f * std::sin (0.82f * phi + 10.0f * d));
        const auto towardsP3 = juce::jlimit (0.0f, 1.0f, 0.22f + 0.14f * std::sin (0.31f * phi + 9.0f * d) + 0.25f * std::sin (0.57f * phi + 6.6f * d));
        g.setColour (p.p1.interpolatedWith (p.p2, towardsP2).interpolatedWith (p.p3, towardsP3).withAlpha (0.11f + 0.24f * (1.0f - d)));
        strokeArc (g, c, radius, start, end, 2.6f - 1.1f * d);
    }
}

void paintArcsAndCore (juce::Graphics& g, const Palette& p, juce::Point<float> c, float r, float phi)
{
    g.setColour (shiftingColour (p, 1.14f * phi + 0.2f, 0.63f * phi + 1.6f, 0.16f).withAlpha (0.54f));
    strokeArc (g, c, 0.43f * r, 16.0f * std::sin (0.8f * phi) - 142.0f, 20.0f * std::cos (0.6f * phi) + 28.0f, 5.8f);

    g.setColour (withAlphaByte (shiftingColour (p, 0.93f * phi + 2.7f, 0.74f * phi + 0.5f, 0.18f), 0x8F));
    strokeArc (g, c, 0.33f * r, 20.0f * std::cos (0.9f * phi) + 22.0f, 14.0f * std::sin (0.7f * phi) + 196.0f, 5.2f);

    // Core, with a gradient between two points that circle near the centre.
    const auto coreRadius = 0.64f * r;
    const auto gamma = 0.58f * phi + 2.1f;
    const auto delta = 0.51f * phi + 5.0f;
    juce::ColourGradient glowFill (withAlphaByte (shiftingColour (p, 0.77f * phi + 1.0f, 0.48f * phi + 2.2f, 0.24f).brighter (0.12f), 0x7A),
                                   ellipsePoint (c, 0.21f * r, 0.19f * r, gamma),
                                   withAlphaByte (shiftingColour (p, 0.68f * phi + 3.9f, 0.58f * phi + 4.8f, 0.2f).brighter (0.06f), 0x75),
                                   ellipsePoint (c, 0.23f * r, 0.21f * r, delta),
                                   true);
    glowFill.addColour (0.35, withAlphaByte (shiftingColour (p, 0.59f * phi + 5.4f, 0.43f * phi + 1.4f, 0.3f), 0x42));
    glowFill.addColour (0.52, withAlphaByte (shiftingColour (p, 0.86f * phi + 2.9f, 0.69f * phi + 3.5f, 0.42f).darker (1.04f), 0xD6));
    g.setGradientFill (glowFill);
    g.fillEllipse (circle (c, coreRadius));

    // Its bright middle: 0.32 of the core's diameter.
    g.setColour (withAlphaByte (shiftingColour (p, 1.02f * phi + 0.9f, 0.88f * phi + 2.6f, 0.26f), 0x33));
    g.fillEllipse (circle (c, 0.32f * coreRadius));

    g.setColour (juce::Colour (0x12FFFFFFu));
    strokeCircle (g, c, r - 16.0f, 1.0f);

    g.setColour (withAlphaByte (shiftingColour (p, 0.94f * phi + 4.4f, 0.67f * phi + 0.8f, 0.24f), 0x70));
    strokeCircle (g, c, r - 2.0f, 2.0f);
}

// A soft dark plate under a label's text, laid out as the label lays out its text, with a
// tighter shadow round the letters: the name reads in its own colour whatever the picture shows
// behind it, and the plate's edges fade into the picture.
void paintNamePlate (juce::Graphics& g, const juce::Label& label)
{
    const auto area = label.getBorderSize().subtractedFrom (label.getBounds()).toFloat();
    const auto font = label.getFont();

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, label.getText(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          label.getJustificationType(), juce::jmax (1, static_cast<int> (area.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

    const auto ink = glyphs.getBoundingBox (0, -1, false);
    if (ink.isEmpty())
        return;

    juce::Path plate;
    const auto plateArea = ink.expanded (8.0f, 3.0f);
    plate.addRoundedRectangle (plateArea, plateArea.getHeight() / 2.0f);
    juce::DropShadow (juce::Colours::black.withAlpha (0.8f), 10, {}).drawForPath (g, plate);

    juce::Path letters;
    glyphs.createPath (letters);
    juce::DropShadow (juce::Colours::black.withAlpha (0.9f), 4, {}).drawForPath (g, letters);
}
} // namespace

void QuoraneHalmoAudioProcessorEditor::VisionCore::paint (juce::Graphics& g)
{
    const auto palette = visioncore::makePalette (visioncore::readSoundValues (processor.parameters));

    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const juce::Point<float> c (w / 2.0f, h / 2.0f);
    const auto r = (juce::jmin (w, h) - 24.0f) / 2.0f;
    const auto phi = phase;

    paintDisc (g, palette, c, r, phi);
    paintStrands (g, palette, c, r, phi);
    paintArcsAndCore (g, palette, c, r, phi);

    // The type marks round the ring; the selected one larger, haloed and named in its own colour.
    const auto selected = getBodyType();

    for (int type = 0; type < numBodyTypes; ++type)
    {
        const auto isSelected = type == selected;
        const auto angle = firstMarkDegrees + markSweepDegrees * static_cast<float> (type) / static_cast<float> (numBodyTypes - 1);
        const auto colour = bodyTypeColour (type);
        const auto mark = polar (c, 0.66f * r, angle);
        const auto dot = isSelected ? 10.0f : 6.0f;

        g.setColour (juce::Colour (0x85000000u));
        g.fillEllipse (circle (mark, (dot + (isSelected ? 8.0f : 4.0f)) / 2.0f));

        if (isSelected)
        {
            g.setColour (withAlphaByte (colour, 0x3D));
            g.fillEllipse (circle (mark, (dot + 14.0f) / 2.0f));
        }

        g.setColour (colour.withAlpha (isSelected ? 0.96f : 0.32f));
        g.fillEllipse (circle (mark, dot / 2.0f));

        const auto namePoint = polar (c, 0.84f * r, angle);
        g.setColour (isSelected ? colour : juce::Colour (0xBDFFFFFFu));
        g.setFont (juce::Font (isSelected ? 10.6f : 9.6f, juce::Font::plain));
        g.drawFittedText (bodyTypeName (type),
                          { juce::roundToInt (namePoint.x - 34.0f), juce::roundToInt (namePoint.y - 8.0f), 68, 16 },
                          juce::Justification::centred, 1);
    }

    // The pointer from near the centre towards the selected mark, over a soft shadow.
    const auto pointerAngle = firstMarkDegrees + markSweepDegrees * static_cast<float> (selected) / static_cast<float> (numBodyTypes - 1);
    const auto from = polar (c, 0.18f * r, pointerAngle), to = polar (c, 0.54f * r, pointerAngle);
    const juce::Point<float> shadowOffset (0.0f, 1.5f);

    g.setColour (juce::Colour (0x6B000000u));
    g.drawLine ({ from + shadowOffset, to + shadowOffset }, 4.2f);
    g.setColour (withAlphaByte (bodyTypeColour (selected), 0xF0));
    g.drawLine ({ from, to }, 2.6f);

    paintNamePlate (g, typeLabel);
}
