/*
 * Paints the window's backdrop and, on the main view only, the outline around the two orbs and the
 * vision core, the preset bar's panel and the output dial. The backdrop fills the window in window
 * pixels. Everything else is drawn after the design transform, in the 1180 x 720 space where
 * resized places the controls, so slots and dial line up with the components over them. The
 * outline is four polyline arcs joined by cubic curves.
 */
#include "editor/PluginEditor.h"

#include "editor/RoundDrawing.h"

#include <cmath>
#include <utility>

namespace
{
using rounddrawing::addPolylineArc;
using rounddrawing::Point;
using rounddrawing::pointOnCircle;

// A cubic from the end of one arc (left while its angle falls) into the start of the next, with
// control points along both tangents, each pulled towards the other end by a fraction of the chord.
void addJoin (juce::Path& path, Point fromCentre, float fromDegrees, Point toCentre, float toDegrees,
              float radius, float tangentLength, float chordFraction)
{
    // The first control point leaves start by tangentLength along (sin a, -cos a) and moves
    // chordFraction of the chord towards end; the second mirrors this from end. With a 100 px
    // chord and a fraction of 0.08, each control point shifts 8 px along the chord towards the
    // other end.
    const auto start = pointOnCircle (fromCentre, radius, fromDegrees);
    const auto end = pointOnCircle (toCentre, radius, toDegrees);
    const auto chord = end - start;
    const auto a = juce::degreesToRadians (fromDegrees);
    const auto b = juce::degreesToRadians (toDegrees);

    path.cubicTo (start + Point (std::sin (a), -std::cos (a)) * tangentLength + chord * chordFraction,
                  end + Point (-std::sin (b), std::cos (b)) * tangentLength - chord * chordFraction,
                  end);
}

juce::Colour whiteAlpha (int alpha) { return juce::Colours::white.withAlpha (static_cast<juce::uint8> (alpha)); }
juce::Colour blackAlpha (int alpha) { return juce::Colours::black.withAlpha (static_cast<juce::uint8> (alpha)); }

void drawPresetBarPanel (juce::Graphics& g)
{
    // The panel's top is the preset row's centre line (668) less 23.
    const juce::Rectangle<float> panel (177.0f, 645.0f, 570.0f, 46.0f);

    // The gradient runs diagonally from faint white at the top left to dark at the bottom right,
    // with a near-opaque dark stop 45 % of the way.
    juce::ColourGradient fill (whiteAlpha (14), panel.getX(), panel.getY(), blackAlpha (148), panel.getRight(), panel.getBottom(), false);
    fill.addColour (0.45, juce::Colour (0xF0160F0Cu));
    g.setGradientFill (fill);
    g.fillRoundedRectangle (panel, 12.0f);

    g.setColour (blackAlpha (92));
    g.drawRoundedRectangle (panel.reduced (2.0f), 10.0f, 1.0f);
    g.setColour (whiteAlpha (38));
    g.drawRoundedRectangle (panel, 12.0f, 1.1f);

    // Slots around "<" and ">", the two boxes, the star, SAVE and LOAD.
    constexpr std::pair<int, int> slots[] { { 185, 70 }, { 268, 108 }, { 386, 200 }, { 595, 26 }, { 629, 48 }, { 685, 48 } };
    // Each slot matches controls' design bounds from resized at y 653, 30 px high. The first spans
    // both arrow buttons (185 to 255), and the combo boxes at y 663 end on the same line, 683.
    g.setColour (whiteAlpha (26));
    for (const auto& [x, width] : slots)
        g.drawRoundedRectangle (juce::Rectangle<int> (x, 653, width, 30).toFloat(), 7.0f, 1.0f);

    g.setFont (juce::Font (10.0f, juce::Font::plain));
    g.setColour (whiteAlpha (117));
    // The captions fill the slot's top 11 px, above the combo boxes that start at 663.
    g.drawText ("CATEGORY", juce::Rectangle<int> (268, 653, 108, 11), juce::Justification::centredLeft, false);
    g.drawText ("PRESET", juce::Rectangle<int> (386, 653, 200, 11), juce::Justification::centredLeft, false);
}

// The output dial beside the preset bar, drawn from the output slider's design bounds and value.
void drawOutputDial (juce::Graphics& g, juce::Rectangle<int> sliderBounds, double outputValue)
{
    const auto bounds = sliderBounds.toFloat();
    const auto centre = bounds.getCentre();
    // For the 52 px output slider the radius is 21.84 and the diameter 43.68; the shadow is the
    // same circle 3 px lower.
    const auto radius = 0.42f * bounds.getWidth();
    const auto diameter = 2.0f * radius;
    const auto v = static_cast<float> (outputValue);

    g.setColour (blackAlpha (89));
    g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre.translated (0.0f, 3.0f)));

    const auto dial = juce::Rectangle<float> (diameter, diameter).withCentre (centre);
    juce::ColourGradient face (whiteAlpha (56), dial.getX(), dial.getY(),
                               juce::Colour (0xFF130D0Au).withAlpha (0.98f), dial.getRight(), dial.getBottom(), false);
    face.addColour (0.48, juce::Colour (0xFF1B130Fu).withAlpha (0.92f));
    g.setGradientFill (face);
    g.fillEllipse (dial);

    g.setColour (whiteAlpha (33));
    g.drawEllipse (dial.reduced (3.0f), 1.0f);

    // 132 degrees at 0 (lower left), clockwise over the top to 48 degrees at 1 (lower right).
    const auto pointerDegrees = v * 276.0f + 132.0f;
    g.setColour (whiteAlpha (224));
    // The pointer runs from 18 % to 78 % of the radius; v = 0.5 gives 270 degrees, the middle of
    // the sweep.
    g.drawLine ({ pointOnCircle (centre, 0.18f * radius, pointerDegrees), pointOnCircle (centre, 0.78f * radius, pointerDegrees) }, 2.0f);

    const auto barX = bounds.getRight() + 10.0f;
    const auto barY = bounds.getY() + 11.0f;
    const juce::Rectangle<float> bar (barX, barY, 88.0f, 22.0f);

    g.setColour (blackAlpha (87));
    g.fillRoundedRectangle (bar, 6.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFE89E55u), barX + 5.0f, barY + 11.0f,
                                             juce::Colour (0xFFEBB762u), barX + 88.0f, barY + 11.0f, false));
    // The fill starts 5 px in and is 78 * v wide, so at v = 1 it ends 5 px before the bar's right
    // edge and at v = 0.5 it is 39 px long.
    g.fillRoundedRectangle ({ barX + 5.0f, barY + 7.0f, 78.0f * v, 8.0f }, 2.0f);

    g.setColour (whiteAlpha (31));
    g.drawRoundedRectangle (bar, 6.0f, 1.0f);

    g.setFont (juce::Font (11.0f, juce::Font::plain));
    g.setColour (whiteAlpha (199));
    g.drawText ("OUTPUT", juce::Rectangle<float> (barX, barY - 18.0f, 70.0f, 14.0f).toNearestInt(), juce::Justification::centredLeft, false);
    g.setColour (juce::Colours::white.withAlpha (0.54f));
    g.drawText (QuoraneHalmoAudioProcessorEditor::outputLevelText (outputValue),
                juce::Rectangle<float> (barX + 30.0f, barY - 18.0f, 58.0f, 14.0f).toNearestInt(), juce::Justification::centredRight, false);
}
} // namespace

juce::String QuoraneHalmoAudioProcessorEditor::outputLevelText (double outputValue)
{
    // Rounded to the tenth shown, so a level a hair below 0 dB reads "0.0", never "-0.0".
    auto decibels = std::round ((outputValue * 33.0 - 24.0) * 10.0) / 10.0;
    // -0.0 compares equal to 0.0, so this assignment turns a negative zero positive. The scale
    // runs from -24 dB at 0 to +9 dB at 1. For 0.7272, 23.9976 - 24 rounds to -0.0 and shows "0.0
    // dB"; 0.5 shows "-7.5 dB".
    if (decibels == 0.0)
        decibels = 0.0;

    return juce::String (decibels, 1) + " dB";
}

juce::Path QuoraneHalmoAudioProcessorEditor::mainViewOutline()
{
    // Circles of radius 180 about the EXCITER orb, the vision core and the STRING orb: round the
    // left orb, under the core, round the right orb and back over the top of the core.
    constexpr float radius = 180.0f;
    // These are the centres of the EXCITER orb, vision core and STRING orb bounds set in resized.
    const Point exciter (243.0f, 250.0f), core (590.0f, 190.0f), string (937.0f, 250.0f);

    juce::Path path;
    // The arcs fall by 260, 80, 260 and 100 degrees in 96, 56, 96 and 64 segments. Each arc begins
    // where the previous join ended, and the last join ends at this starting point, so
    // closeSubPath adds no visible edge.
    path.startNewSubPath (pointOnCircle (exciter, radius, -42.0f));
    addPolylineArc (path, exciter, radius, -42.0f, -302.0f, 96);
    addJoin (path, exciter, -302.0f, core, 130.0f, radius, 24.0f, 0.08f);
    addPolylineArc (path, core, radius, 130.0f, 50.0f, 56);
    addJoin (path, core, 50.0f, string, 122.0f, radius, 24.0f, 0.08f);
    addPolylineArc (path, string, radius, 122.0f, -138.0f, 96);
    addJoin (path, string, -138.0f, core, -40.0f, radius, 22.0f, 0.06f);
    addPolylineArc (path, core, radius, -40.0f, -140.0f, 64);
    addJoin (path, core, -140.0f, exciter, -42.0f, radius, 22.0f, 0.06f);
    path.closeSubPath();
    return path;
}

void QuoraneHalmoAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    // The backdrop is painted before any transform, so it also covers the margins the design
    // transform leaves around the scaled design.
    g.fillAll (juce::Colour (0xFF120D0Au));
    juce::ColourGradient background (juce::Colour (0xFF140F0Cu), 0.0f, 0.0f, juce::Colour (0xFF15100Cu), width, height, false);
    background.addColour (0.5, juce::Colour (0xFF130E0Bu));
    g.setGradientFill (background);
    g.fillRect (juce::Rectangle<float> (width, height));

    // Every page but the main view gets only the backdrop.
    if (pageIndex != 0)
        return;

    const juce::Graphics::ScopedSaveState designSpace (g);
    g.addTransform (getDesignTransform());

    const auto outline = mainViewOutline();
    g.setColour (blackAlpha (87));
    g.fillPath (outline, juce::AffineTransform::translation (0.0f, 7.0f));

    juce::ColourGradient shade (whiteAlpha (33), 0.0f, 10.0f, blackAlpha (76), 0.0f, 430.0f, false);
    shade.addColour (0.43, juce::Colour (0x85104949u));
    g.setGradientFill (shade);
    g.fillPath (outline);

    // Strokes go widest first, so the thin highlight and warm line sit on top of the 6 px dark
    // edge.
    const std::pair<juce::Colour, float> strokes[] { { blackAlpha (87), 6.0f }, { whiteAlpha (46), 1.3f }, { juce::Colour (0x21E29A52u), 2.8f } };
    for (const auto& [colour, thickness] : strokes)
    {
        g.setColour (colour);
        g.strokePath (outline, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    g.setColour (whiteAlpha (15));
    g.drawLine (24.0f, 608.0f, 1156.0f, 608.0f, 1.0f);

    drawPresetBarPanel (g);

    // getBounds excludes the slider's transform, so these are design units like this painting.
    // Empty bounds, before the first layout, skip the dial.
    if (outputSlider.getWidth() > 0 && outputSlider.getHeight() > 0)
        drawOutputDial (g, outputSlider.getBounds(), outputSlider.getValue());
}
