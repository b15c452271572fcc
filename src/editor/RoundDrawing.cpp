/*
 * Turns an angle and a radius into a point on a circle, then builds open polyline arcs from such
 * points and strokes or fills circles inscribed in squares. polylineArc starts a subpath at the
 * first angle and leaves the rest to addPolylineArc, so a caller can also append arcs to a path it
 * already has. The fills and outlines return early on an empty square. clampSafe keeps a NaN from
 * passing through a range check.
 */
#include "editor/RoundDrawing.h"

#include <cmath>

namespace rounddrawing
{
Point pointOnCircle (Point centre, float radius, float degrees)
{
    const auto radians = juce::degreesToRadians (degrees);
    // Radius 10 at 0 degrees gives centre + (10, 0), and at 90 gives centre + (0, 10).
    return centre + Point (std::cos (radians), std::sin (radians)) * radius;
}

void addPolylineArc (juce::Path& path, Point centre, float radius, float fromDegrees, float toDegrees, int segments)
{
    // k starts at 1 because the arc's first point is already in the path. A segments count of zero
    // or less adds no points. For example, 0 to 90 degrees in 2 segments adds the points at 45 and
    // 90.
    for (int k = 1; k <= segments; ++k)
        path.lineTo (pointOnCircle (centre, radius,
                                    fromDegrees + (toDegrees - fromDegrees) * static_cast<float> (k) / static_cast<float> (segments)));
}

juce::Path polylineArc (Point centre, float radius, float fromDegrees, float toDegrees, int segments)
{
    juce::Path path;
    path.startNewSubPath (pointOnCircle (centre, radius, fromDegrees));
    addPolylineArc (path, centre, radius, fromDegrees, toDegrees, segments);
    return path;
}

void strokeRounded (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float width)
{
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawRadialLine (juce::Graphics& g, Point centre, float degrees, float innerRadius, float outerRadius, float thickness)
{
    g.drawLine ({ pointOnCircle (centre, innerRadius, degrees), pointOnCircle (centre, outerRadius, degrees) }, thickness);
}

juce::Rectangle<float> squareAround (Point centre, float side)
{
    const auto s = juce::jmax (0.0f, side);
    return juce::Rectangle<float> (s, s).withCentre (centre);
}

void fillCircle (juce::Graphics& g, juce::Rectangle<float> square)
{
    if (! square.isEmpty())
        g.fillEllipse (square);
}

void outlineCircle (juce::Graphics& g, juce::Rectangle<float> square, float thickness)
{
    if (! square.isEmpty())
        g.drawEllipse (square, thickness);
}

void fillShadedCircle (juce::Graphics& g, juce::Rectangle<float> square, Shading shading, juce::Colour start, double stopPosition,
                       juce::Colour stop, juce::Colour end)
{
    if (square.isEmpty())
        return;

    const auto from = shading == Shading::diagonal ? square.getTopLeft() : Point (square.getCentreX(), square.getY());
    const auto to = shading == Shading::diagonal ? square.getBottomRight() : Point (square.getCentreX(), square.getBottom());
    // The gradient is linear, not radial, so stopPosition is a proportion from 0 to 1 along the
    // line from 'from' to 'to'.
    juce::ColourGradient fill (start, from, end, to, false);
    fill.addColour (stopPosition, stop);
    g.setGradientFill (fill);
    g.fillEllipse (square);
}

float clampSafe (float value, float low, float high) noexcept
{
    // Every comparison with NaN is false, so a range clamp alone would let a NaN through. The
    // explicit test sends it to low instead.
    return std::isnan (value) ? low : juce::jlimit (low, high, value);
}

double clampSafe (double value, double low, double high) noexcept
{
    return std::isnan (value) ? low : juce::jlimit (low, high, value);
}
} // namespace rounddrawing
