/*
 * An interactive ADSR graph. computeGeometry reads the four parameters afresh on each call and
 * maps them onto the plot: attack, decay and release get widths in proportion to a compressed time
 * scale, sustain a fixed share, and the sloped segments are cubic Bézier curves. Hit-testing
 * checks the four handles first and the segments second, and the result drives the hover cursor. A
 * press on a node begins that parameter's change gesture and stores the geometry and position of
 * that moment. Each drag turns the offset from the press into a value and sends it to the host.
 * dragParameter marks the open gesture, which a release, a new press or destruction ends through
 * endHeldGesture.
 */
#include "editor/pages/EnvelopeGraph.h"

#include "editor/RoundDrawing.h"

#include <cmath>
#include <limits>
#include <utility>

namespace
{
using Point = juce::Point<float>;
using rounddrawing::clampSafe;

// A handle grabs within this distance, before any curve is considered; a curve within the second.
constexpr float handleReach = 15.0f;
// Each Bézier is measured as 36 straight pieces.
constexpr float curveReach = 12.0f;
constexpr int curvePieces = 36;

float distanceToPiece (Point p, Point a, Point b) noexcept
{
    // The projection parameter is clamped to 0..1, so past either end the distance is to the
    // nearer endpoint. For a = (0,0), b = (10,0) and p = (15,3), u = 1.5 becomes 1 and the
    // distance is √34 ≈ 5.83.
    const auto ab = b - a;
    const auto lengthSquared = ab.getDotProduct (ab);

    // Pieces shorter than 0.01 px count as a point, which avoids dividing by a near-zero length.
    if (lengthSquared <= 0.0001f)
        return p.getDistanceFrom (a);

    const auto u = clampSafe ((p - a).getDotProduct (ab) / lengthSquared, 0.0f, 1.0f);
    return p.getDistanceFrom (a + ab * u);
}

float distanceToCurve (Point p, Point p0, Point p1, Point p2, Point p3) noexcept
{
    using Graph = QuoraneHalmoAudioProcessorEditor::EnvelopeGraph;
    // Starting at the largest float lets the first piece always win.
    auto nearest = std::numeric_limits<float>::max();
    auto previous = p0;

    for (int k = 1; k <= curvePieces; ++k)
    {
        const auto next = Graph::bezierPoint (p0, p1, p2, p3, static_cast<float> (k) / static_cast<float> (curvePieces));
        nearest = std::min (nearest, distanceToPiece (p, previous, next));
        previous = next;
    }
    return nearest;
}

// The nearest of four candidates (1..4) if it lies within reach; the lower number wins a tie.
int nearestWithin (const std::array<float, 4>& distances, float reach) noexcept
{
    // The strict comparison keeps the earlier index on a tie. For distances {20, 9, 9, 30} and
    // reach 12 the result is 2; 0 means none is within reach.
    size_t best = 0;
    for (size_t i = 1; i < distances.size(); ++i)
        if (distances[i] < distances[best])
            best = i;

    return distances[best] <= reach ? static_cast<int> (best) + 1 : 0;
}
} // namespace

QuoraneHalmoAudioProcessorEditor::EnvelopeGraph::EnvelopeGraph (QuoraneHalmoAudioProcessor& p, const juce::String& graphTitle,
                                                                 juce::Colour accentColour, int graphKind, const char* attackId,
                                                                 const char* decayId, const char* sustainId, const char* releaseId)
    : processor (p),
      title (graphTitle),
      accent (accentColour),
      kind (graphKind),
      parameterIds { attackId, decayId, sustainId, releaseId }
{
    setOpaque (false);
    // The graph takes clicks itself; any child components never get them.
    setInterceptsMouseClicks (true, false);
}

QuoraneHalmoAudioProcessorEditor::EnvelopeGraph::~EnvelopeGraph()
{
    // The host must see every gesture it was told of end, even when the window closes mid-drag.
    endHeldGesture();
}

bool QuoraneHalmoAudioProcessorEditor::EnvelopeGraph::endHeldGesture()
{
    // The pointer is cleared before the gesture ends, so a repeated call returns false and never
    // ends a gesture twice; the result tells callers whether to repaint.
    auto* parameter = std::exchange (dragParameter, nullptr);
    if (parameter == nullptr)
        return false;

    parameter->endChangeGesture();
    return true;
}

//==============================================================================================
float QuoraneHalmoAudioProcessorEditor::EnvelopeGraph::timeToLogUnits (float seconds) noexcept
{
    // Time 0 maps to 0.18 units, so a zero-length segment still has width. 1 s maps to ln 2.8 +
    // 0.18 ≈ 1.21 and 10 s to ln 19 + 0.18 ≈ 3.12, so long times are compressed.
    return std::log1p (std::max (0.0f, seconds) * 1.8f) + 0.18f;
}

float QuoraneHalmoAudioProcessorEditor::EnvelopeGraph::logUnitsToTime (float units) noexcept
{
    // This is the inverse of timeToLogUnits: 1.21 units gives (e^1.03 − 1)/1.8 ≈ 1 s. Units at or
    // below 0.18 give 0 s.
    return std::max (0.0f, (std::exp (std::max (units, 0.18f) - 0.18f) - 1.0f) / 1.8f);
}

juce::Point<float> QuoraneHalmoAudioProcessorEditor::EnvelopeGraph::bezierPoint (Point p0, Point p1, Point p2, Point p3,
                                                                                 float t) noexcept
{
    t = clampSafe (t, 0.0f, 1.0f);
    const auto s = 1.0f - t;
    return p0 * (s * s * s) + p1 * (3.0f * s * s * t) + p2 * (3.0f * s * t * t) + p3 * (t * t * t);
}

juce::RangedAudioParameter* QuoraneHalmoAudioProcessorEditor::EnvelopeGraph::parameterOf (int node) const
{
    // Nodes 1 to 4 index parameterIds in attack, decay, sustain, release order. Anything else,
    // such as noNode, gives nullptr, so a press on empty space opens no gesture.
    if (node < attackNode || node > releaseNode)
        return nullptr;
    return processor.parameters.getParameter (parameterIds[static_cast<size_t> (node - 1)]);
}

//==============================================================================================
QuoraneHalmoAudioProcessorEditor::EnvelopeGraph::Geometry QuoraneHalmoAudioProcessorEditor::EnvelopeGraph::computeGeometry() const
{
    Geometry g;
    g.outerX = 0.5f;
    g.outerY = 0.5f;
    g.outerWidth = static_cast<float> (std::max (0, getWidth() - 1));
    g.outerHeight = static_cast<float> (std::max (0, getHeight() - 1));

    // A zero-sized component returns with only the outer area filled in.
    if (g.isEmpty())
        return g;

    // The outer area less 18 px at the sides and 15 px at top and bottom; an 18 px title band from
    // its bottom, moved 5 px down; 3 px more off; the rest is the plot.
    g.plotX = g.outerX + 18.0f;
    g.plotY = g.outerY + 15.0f;
    g.plotWidth = std::max (0.0f, g.outerWidth - 36.0f);
    const auto innerHeight = std::max (0.0f, g.outerHeight - 30.0f);
    const auto band = std::min (innerHeight, 18.0f);
    g.labelX = g.plotX;
    // For a component 100 px high: innerHeight is 69 and the band is 18, so the labels start 56 px
    // below plotY and the plot is 69 − 18 − 3 = 48 px tall.
    g.labelY = g.plotY + innerHeight - band + 5.0f;
    g.labelWidth = g.plotWidth;
    g.labelHeight = band;
    g.plotHeight = (innerHeight - band) - std::min (innerHeight - band, 3.0f);

    auto& tree = processor.parameters;
    const auto read = [&tree] (const char* id, float fallback)
    {
        const auto* value = tree.getRawParameterValue (id);
        return value != nullptr ? value->load() : fallback;
    };

    // Times at or below 0 are drawn as 1 ms so every segment keeps a direction.
    g.attack = std::max (0.001f, read (parameterIds[0], fallbackAttack));
    g.decay = std::max (0.001f, read (parameterIds[1], fallbackDecay));
    g.sustain = clampSafe (read (parameterIds[2], fallbackSustain), 0.0f, 1.0f);
    g.release = std::max (0.001f, read (parameterIds[3], fallbackRelease));

    const auto tA = timeToLogUnits (g.attack);
    const auto tD = timeToLogUnits (g.decay);
    const auto tR = timeToLogUnits (g.release);
    const auto total = tA + tD + sustainWidthUnits + tR;

    g.left = g.plotX;
    g.right = g.plotX + g.plotWidth;
    g.top = g.plotY;
    g.bottom = g.plotY + g.plotHeight;
    // Each boundary's x is its running share of total, so a longer decay widens its own segment
    // and narrows all the others.
    g.attackEnd = g.left + g.plotWidth * tA / total;
    g.decayEnd = g.attackEnd + g.plotWidth * tD / total;
    g.sustainEnd = g.decayEnd + g.plotWidth * sustainWidthUnits / total;
    // Sustain 1 puts the plateau on the top edge, 0 on the bottom, and 0.5 halfway.
    g.sustainY = g.bottom + (g.top - g.bottom) * g.sustain;

    const auto xA = g.attackEnd, xD = g.decayEnd, xS = g.sustainEnd;
    g.attackP0 = { g.left, g.bottom };
    // Every curve's control points lie level with its start and its end, so each sloped segment
    // leaves and arrives horizontally. The release always ends in the bottom-right corner.
    g.attackP1 = { g.left + 0.34f * (xA - g.left), g.bottom };
    g.attackP2 = { g.left + 0.72f * (xA - g.left), g.top };
    g.attackP3 = { xA, g.top };
    g.decayP1 = { xA + 0.28f * (xD - xA), g.top };
    g.decayP2 = { xA + 0.72f * (xD - xA), g.sustainY };
    g.decayP3 = { xD, g.sustainY };
    g.sustainEndPoint = { xS, g.sustainY };
    g.releaseP1 = { xS + 0.28f * (g.right - xS), g.sustainY };
    g.releaseP2 = { xS + 0.76f * (g.right - xS), g.bottom };
    g.releaseP3 = { g.right, g.bottom };
    return g;
}

int QuoraneHalmoAudioProcessorEditor::EnvelopeGraph::hitTestNode (Point p, const Geometry& g)
{
    if (g.isEmpty())
        return noNode;

    const std::array<float, 4> handles { p.getDistanceFrom (g.attackP3), p.getDistanceFrom (g.decayP3),
                                         p.getDistanceFrom (g.sustainEndPoint), p.getDistanceFrom (g.releaseP3) };

    // Handles win over curves: a press within 15 px of a handle takes it even when it also lies on
    // another segment.
    if (const auto node = nearestWithin (handles, handleReach); node != noNode)
        return node;

    // A segment maps to the node that sets it: the attack curve to attack, the decay curve to
    // decay, the flat line to sustain, and the release curve to release.
    const std::array<float, 4> curves { distanceToCurve (p, g.attackP0, g.attackP1, g.attackP2, g.attackP3),
                                        distanceToCurve (p, g.attackP3, g.decayP1, g.decayP2, g.decayP3),
                                        distanceToPiece (p, g.decayP3, g.sustainEndPoint),
                                        distanceToCurve (p, g.sustainEndPoint, g.releaseP1, g.releaseP2, g.releaseP3) };
    return nearestWithin (curves, curveReach);
}

//==============================================================================================
void QuoraneHalmoAudioProcessorEditor::EnvelopeGraph::setCursorForNode (int node)
{
    // Sustain changes a level, so it moves vertically; the three times move horizontally.
    if (node == sustainNode)
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    else if (node == noNode)
        setMouseCursor (juce::MouseCursor());
    else
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
}

void QuoraneHalmoAudioProcessorEditor::EnvelopeGraph::mouseMove (const juce::MouseEvent& event)
{
    // During a drag the hover node and cursor stay on the dragged node.
    if (dragNodeIndex != noNode)
        return;

    const auto node = hitTestNode (event.position, computeGeometry());
    // Repainting only on a change of node avoids a repaint on every mouse move.
    if (node == hoverNode)
        return;

    hoverNode = node;
    setCursorForNode (node);
    repaint();
}

void QuoraneHalmoAudioProcessorEditor::EnvelopeGraph::mouseExit (const juce::MouseEvent&)
{
    if (dragNodeIndex != noNode)
        return;

    hoverNode = noNode;
    setCursorForNode (noNode);
    repaint();
}

void QuoraneHalmoAudioProcessorEditor::EnvelopeGraph::mouseDown (const juce::MouseEvent& event)
{
    // A second press while a drag is held (another button, another finger) closes the open
    // gesture first, so the host never sees two begins for one end; the handle it held is drawn
    // plain again even when this press grabs nothing.
    if (endHeldGesture())
        repaint();

    const auto geometry = computeGeometry();
    const auto node = hitTestNode (event.position, geometry);
    // The hover state follows the press so the grabbed node stays marked through the drag.
    dragNodeIndex = hoverNode = node;

    if (auto* parameter = parameterOf (node))
    {
        dragParameter = parameter;
        // The geometry is copied, so every later drag is measured against the plot as it stood at
        // the press.
        pressGeometry = geometry;
        pressPosition = event.position;
        parameter->beginChangeGesture();
        setCursorForNode (node);
        repaint();
        return;
    }

    // Nothing grabbed, or a parameter ID the tree does not know: no drag is held, so mouse moves
    // go back to updating the hover node.
    dragNodeIndex = noNode;
    setCursorForNode (node);
}

void QuoraneHalmoAudioProcessorEditor::EnvelopeGraph::mouseDrag (const juce::MouseEvent& event)
{
    // dragNode returns at once when no gesture is open.
    dragNode (event.position);
}

void QuoraneHalmoAudioProcessorEditor::EnvelopeGraph::mouseUp (const juce::MouseEvent& event)
{
    if (dragParameter != nullptr)
    {
        // Applying the final position before ending makes the last value fall inside the gesture.
        dragNode (event.position);
        endHeldGesture();
    }

    dragNodeIndex = noNode;
    // Hover is tested against fresh geometry, since the values may have moved the handles.
    hoverNode = hitTestNode (event.position, computeGeometry());
    setCursorForNode (hoverNode);
    repaint();
}

//==============================================================================================
// Every drag is measured against the press: the geometry and values of that moment, so a drag
// that moves a boundary past another cannot feed back into itself.
void QuoraneHalmoAudioProcessorEditor::EnvelopeGraph::dragNode (Point position)
{
    const auto& g = pressGeometry;

    // A plot with no width or height would divide by zero below.
    if (dragParameter == nullptr || dragNodeIndex == noNode || ! g.hasPlot())
        return;

    const auto& range = dragParameter->getNormalisableRange();
    // Taking the min and max of both ends gives lo and hi whichever way the range runs.
    const auto lo = std::min (dragParameter->convertFrom0to1 (0.0f), dragParameter->convertFrom0to1 (1.0f));
    const auto hi = std::max (dragParameter->convertFrom0to1 (0.0f), dragParameter->convertFrom0to1 (1.0f));
    float value = 0.0f;

    if (dragNodeIndex == sustainNode)
    {
        // The level follows the absolute mouse height, not the movement since the press.
        const auto level = clampSafe (1.0f - (position.y - g.plotY) / g.plotHeight, 0.0f, 1.0f);
        value = clampSafe (level, lo, hi);
    }
    else
    {
        const auto dx = position.x - pressPosition.x;
        // The dragged boundary keeps at least 7 px, or 1.8% of the plot width, from its
        // neighbours: 9 px on a 500 px plot.
        const auto gap = std::max (7.0f, 0.018f * g.plotWidth);
        const auto tA = timeToLogUnits (g.attack);
        const auto tD = timeToLogUnits (g.decay);
        const auto tR = timeToLogUnits (g.release);

        // Where the dragged boundary lands, as a share C of the plot; each formula gives the one
        // time that puts the boundary there with the other two unchanged.
        const auto share = [&g] (float boundary, float low, float high)
        {
            // If the limits cross, low wins. The 0.001..0.999 clamp keeps c/(1 − c) and (1 − c)/c
            // finite.
            const auto placed = boundary < low ? low : std::min (boundary, high);
            return clampSafe ((placed - g.left) / g.plotWidth, 0.001f, 0.999f);
        };

        float units = 0.0f;

        if (dragNodeIndex == attackNode)
        {
            const auto c = share (g.attackEnd + dx, g.left + gap, g.decayEnd - gap);
            // From tA/total = c: if the other units sum to 3 and c = 0.25, attack needs 1 unit.
            units = (tD + sustainWidthUnits + tR) * c / (1.0f - c);
        }
        else if (dragNodeIndex == decayNode)
        {
            const auto c = share (g.decayEnd + dx, g.attackEnd + gap, g.sustainEnd - gap);
            // From (tA + tD)/total = c, solved for tD. This can go negative, and the clamp below
            // catches it.
            units = (sustainWidthUnits + tR) * c / (1.0f - c) - tA;
        }
        else
        {
            // The release handle stays in the bottom-right corner: dragging it moves the sustain
            // end, so a move to the right shortens the release.
            const auto c = share (g.sustainEnd + dx, g.decayEnd + gap, g.right - gap);
            // From (tA + tD + S)/total = c, solved for tR, so a larger c gives fewer units.
            units = (tA + tD + sustainWidthUnits) * (1.0f - c) / c;
        }

        // Units are held within the parameter's range on the compressed scale, then turned back
        // into seconds and held within lo..hi.
        const auto unitsLo = std::min (timeToLogUnits (lo), timeToLogUnits (hi));
        const auto unitsHi = std::max (timeToLogUnits (lo), timeToLogUnits (hi));
        value = clampSafe (logUnitsToTime (clampSafe (units, unitsLo, unitsHi)), lo, hi);
    }

    // snapToLegalValue applies the range's step before normalising, and the value goes to the host
    // inside the gesture begun at the press.
    const auto normalised = clampSafe (range.convertTo0to1 (range.snapToLegalValue (value)), 0.0f, 1.0f);
    dragParameter->setValueNotifyingHost (normalised);
    repaint();
}
