/*
 * Draws the envelope graph from scratch on every repaint: paint computes a fresh Geometry from the
 * current size and parameter values, then layers the panel, the grid and segment guides, the
 * filled and stroked curve, the four handles, one marker per active voice and the title. Handles
 * grow and brighten when they are the hovered or dragged node, read from hoverNode and
 * dragNodeIndex as the mouse handlers left them. Voice markers come from a snapshot of the
 * engine's voice display taken on each paint, so nothing drawn is cached between repaints.
 */
#include "editor/pages/EnvelopeGraph.h"

#include "editor/RoundDrawing.h"

#include <cmath>

namespace
{
using Point = juce::Point<float>;
using rounddrawing::clampSafe;

// The alpha is a byte out of 255, so 0x3D gives about 24 % opacity.
juce::Colour withAlphaByte (juce::Colour colour, int alpha) { return colour.withAlpha (static_cast<juce::uint8> (alpha)); }

juce::PathStrokeType roundedStroke (float width)
{
    return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

juce::Rectangle<float> circleAround (Point centre, float diameter)
{
    // The square of side diameter centred on centre, the box the ellipse calls take.
    return { centre.x - diameter / 2.0f, centre.y - diameter / 2.0f, diameter, diameter };
}
} // namespace

void QuoraneHalmoAudioProcessorEditor::EnvelopeGraph::paint (juce::Graphics& g)
{
    const auto geometry = computeGeometry();
    // A component with no width or height draws nothing at all.
    if (geometry.isEmpty())
        return;

    const juce::Rectangle<float> outer (geometry.outerX, geometry.outerY, geometry.outerWidth, geometry.outerHeight);

    // Panel: shadow, body, outlines.
    g.setColour (juce::Colour (0x61000000u));
    // The shadow is the panel's shape shifted 2 px down, drawn first so the body covers all but
    // its lower edge.
    g.fillRoundedRectangle (outer.translated (0.0f, 2.0f), 11.0f);

    // Faint accent at the top-left blends into a near-opaque dark brown at the bottom-right, with
    // an extra stop at 0.48.
    juce::ColourGradient body (withAlphaByte (accent, 0x17), outer.getTopLeft(), juce::Colour (0xF7120D0Au), outer.getBottomRight(), false);
    body.addColour (0.48, juce::Colour (0xF215100Cu));
    g.setGradientFill (body);
    g.fillRoundedRectangle (outer, 11.0f);

    g.setColour (withAlphaByte (accent, 0x3D));
    g.drawRoundedRectangle (outer.reduced (0.5f), 11.0f, 1.1f);
    g.setColour (withAlphaByte (juce::Colours::white, 0x0D));
    g.drawRoundedRectangle (outer.reduced (2.0f), 9.0f, 1.0f);

    const auto left = geometry.left, right = geometry.right, top = geometry.top, bottom = geometry.bottom;

    // Grid: quarters of the level, eighths of the width.
    g.setColour (juce::Colour (0x09FFFFFFu));
    // The guards skip the grid when the plot has no height or width; with plotY 10 and plotHeight
    // 100 the level lines fall at y 35, 60 and 85.
    if (right > left)
        for (int i = 1; i <= 3; ++i)
            g.drawHorizontalLine (juce::roundToInt (geometry.plotY + geometry.plotHeight * static_cast<float> (i) * 0.25f), left, right);

    if (bottom > top)
        for (int i = 1; i <= 7; ++i)
            g.drawVerticalLine (juce::roundToInt (geometry.plotX + geometry.plotWidth * static_cast<float> (i) * 0.125f), top, bottom);

    g.setColour (juce::Colour (0x1AFFFFFFu));
    g.drawLine (left, bottom, right, bottom, 1.0f);

    g.setColour (withAlphaByte (accent, 0x1A));
    // Guides mark only the three inner segment boundaries; the plot's left and right edges get
    // none.
    for (const auto x : { geometry.attackEnd, geometry.decayEnd, geometry.sustainEnd })
        g.drawLine (x, top, x, bottom, 1.0f);

    // The curve, and the area under it.
    juce::Path curve;
    // Each cubic starts where the previous piece ended: attack from attackP0, decay from attackP3,
    // a straight sustain line to sustainEndPoint, and the release from there.
    curve.startNewSubPath (geometry.attackP0);
    curve.cubicTo (geometry.attackP1, geometry.attackP2, geometry.attackP3);
    curve.cubicTo (geometry.decayP1, geometry.decayP2, geometry.decayP3);
    curve.lineTo (geometry.sustainEndPoint);
    curve.cubicTo (geometry.releaseP1, geometry.releaseP2, geometry.releaseP3);

    // The fill uses a copy closed down to the baseline, so the stroked curve stays an open path.
    auto area = curve;
    area.lineTo (right, bottom);
    area.lineTo (left, bottom);
    area.closeSubPath();

    const auto middleX = geometry.plotX + geometry.plotWidth / 2.0f;
    g.setGradientFill (juce::ColourGradient (withAlphaByte (accent, 0x2E), middleX, top, withAlphaByte (accent, 0x03), middleX, bottom, false));
    g.fillPath (area);

    g.setColour (withAlphaByte (accent, 0x29));
    // A wide faint stroke under a thin bright one makes the curve glow.
    g.strokePath (curve, roundedStroke (7.0f));
    g.setColour (withAlphaByte (accent, 0xEB));
    g.strokePath (curve, roundedStroke (1.8f));

    // Handles go on top of the curve and voice markers on top of the handles; the sustain handle
    // sits at the sustain line's right end.
    drawNode (g, geometry.attackP3, "A", attackNode, geometry);
    drawNode (g, geometry.decayP3, "D", decayNode, geometry);
    drawNode (g, geometry.sustainEndPoint, "S", sustainNode, geometry);
    drawNode (g, geometry.releaseP3, "R", releaseNode, geometry);

    drawVoiceMarkers (g, geometry);

    g.setFont (juce::Font (10.2f, juce::Font::plain));
    g.setColour (juce::Colour (0x6BFFFFFFu));
    const juce::Rectangle<float> label (geometry.labelX, geometry.labelY, geometry.labelWidth, geometry.labelHeight);
    g.drawFittedText (title, label.toNearestInt(), juce::Justification::centred, 1, 0.0f);
}

void QuoraneHalmoAudioProcessorEditor::EnvelopeGraph::drawNode (juce::Graphics& g, Point centre, const juce::String& label, int node,
                                                                const Geometry& geometry) const
{
    // A node is emphasised while hovered or while being dragged.
    const bool emphasised = node == hoverNode || node == dragNodeIndex;
    const auto outerSize = emphasised ? 22.0f : 16.0f;
    const auto innerSize = emphasised ? 9.0f : 7.0f;

    g.setColour (accent.withAlpha (emphasised ? 0.24f : 0.14f));
    g.fillEllipse (circleAround (centre, outerSize));
    g.setColour (accent.withAlpha (emphasised ? 1.0f : 0.92f));
    g.fillEllipse (circleAround (centre, innerSize));

    // The ring is 1 px narrower than the dot and offset half a pixel, so for a 7 px dot it is a 6
    // px circle just inside the dot's edge.
    const auto ringSize = std::max (0.0f, innerSize - 1.0f);
    g.setColour (juce::Colours::white.withAlpha (emphasised ? 0.92f : 0.7f));
    g.drawEllipse (centre.x - innerSize / 2.0f + 0.5f, centre.y - innerSize / 2.0f + 0.5f, ringSize, ringSize, emphasised ? 1.3f : 1.0f);

    // The letter sits under the plot, below its handle.
    g.setFont (juce::Font (emphasised ? 10.4f : 9.8f, juce::Font::plain));
    g.setColour (juce::Colours::white.withAlpha (emphasised ? 0.82f : 0.52f));
    // Every letter lands in a 24 x 13 box centred on its handle's x, 2 px under the plot, so all
    // four share one row whatever the handle heights.
    g.drawFittedText (label, { juce::roundToInt (centre.x - 12.0f), juce::roundToInt (geometry.plotY + geometry.plotHeight + 2.0f), 24, 13 },
                      juce::Justification::centred, 1, 0.0f);
}

// Each sounding voice sits where its envelope is: on the attack or decay curve by its age, at its
// own place along the sustain line while held, and on the release curve by its release age.
void QuoraneHalmoAudioProcessorEditor::EnvelopeGraph::drawVoiceMarkers (juce::Graphics& g, const Geometry& geometry) const
{
    const auto voices = processor.engine.copyVoiceDisplay();

    for (size_t i = 0; i < voices.size(); ++i)
    {
        const auto& voice = voices[i];
        if (! voice.active)
            continue;

        // Any kind other than the filter or third envelope reads the amplitude level.
        const auto envelopeLevel = kind == filterEnvelope ? voice.filterEnv : kind == thirdEnvelope ? voice.resonanceEnv : voice.ampEnv;
        const auto level = clampSafe (envelopeLevel, 0.0f, 1.0f);
        // Negative notes count as 0 in the spread and the hue.
        const auto note = std::max (0, static_cast<int> (voice.note));
        const auto& a = geometry;
        Point position;

        // Release is tested first, so a released voice goes on the release curve at any age;
        // bezierPoint clamps t, so a voice past the release time sits at its end.
        if (voice.released)
            position = bezierPoint (a.sustainEndPoint, a.releaseP1, a.releaseP2, a.releaseP3, voice.releaseAge / a.release);
        else if (a.attack > voice.age)
            position = bezierPoint (a.attackP0, a.attackP1, a.attackP2, a.attackP3, voice.age / a.attack);
        else if (a.attack + a.decay > voice.age)
            position = bezierPoint (a.attackP3, a.decayP1, a.decayP2, a.decayP3, (voice.age - a.attack) / a.decay);
        else
        {
            // Held voices spread over 12 % to 88 % of the sustain line, by note and slot.
            const auto step = (note + 7 * static_cast<int> (i)) % 19;
            // Steps 0 to 18 map to 0.12 to 0.88 of the line; note 60 in slot 2 gives step (60 +
            // 14) % 19 = 17 and f of about 0.838.
            const auto f = static_cast<float> (step) * 0.76f / 18.0f + 0.12f;
            position = { a.decayEnd + (a.sustainEnd - a.decayEnd) * f, a.sustainY };
        }

        // Each slot moves the hue by 0.618034 of a turn and each note by 0.007, wrapped into 0..1;
        // slot 1 with note 0 gives 0.698.
        const auto hueTurns = 0.618034 * static_cast<double> (i) + 0.08 + 0.007 * static_cast<double> (note);
        const auto hue = static_cast<float> (hueTurns - std::floor (hueTurns));
        const juce::Colour colour (hue, 0.48f, 1.0f, static_cast<juce::uint8> (255));
        // Level 0 gives 0.42 and level 0.8 gives 0.996; from about 0.81 up it is held at 1.
        const auto strength = clampSafe (0.72f * level + 0.42f, 0.34f, 1.0f);
        const auto x = position.x, y = position.y;

        // Three concentric fills of 20, 11 and 6 px and a white ring, all scaled by the strength.
        g.setColour (colour.withAlpha (0.12f * strength));
        g.fillEllipse (x - 10.0f, y - 10.0f, 20.0f, 20.0f);
        g.setColour (colour.withAlpha (0.3f * strength));
        g.fillEllipse (x - 5.5f, y - 5.5f, 11.0f, 11.0f);
        g.setColour (colour.withAlpha (0.98f * strength));
        g.fillEllipse (x - 3.0f, y - 3.0f, 6.0f, 6.0f);
        g.setColour (juce::Colours::white.withAlpha (0.76f * strength));
        g.drawEllipse (x - 2.6f, y - 2.6f, 5.2f, 5.2f, 0.9f);
    }
}
