#pragma once

#include <juce_graphics/juce_graphics.h>

// Drawing shared by the round widgets and the main view. Angles are in degrees from the positive x
// axis and grow clockwise on screen (y points down), so 90 is straight down.
namespace rounddrawing
{
using Point = juce::Point<float>;

Point pointOnCircle (Point centre, float radius, float degrees);

// Continues the path along a circle as straight segments to the points at
// from + (to - from) k / segments, k = 1..segments.
void addPolylineArc (juce::Path&, Point centre, float radius, float fromDegrees, float toDegrees, int segments);

// An open path that starts on the circle at fromDegrees and follows it in straight segments.
juce::Path polylineArc (Point centre, float radius, float fromDegrees, float toDegrees, int segments);

// Strokes with curved joints and rounded ends, as every arc and ring of the widgets is drawn.
void strokeRounded (juce::Graphics&, const juce::Path&, juce::Colour, float width);

// A straight mark from one radius to another along an angle (Graphics::drawLine, butt ends).
void drawRadialLine (juce::Graphics&, Point centre, float degrees, float innerRadius, float outerRadius, float thickness);

// The square of the given side centred on a point; a negative side gives an empty square.
juce::Rectangle<float> squareAround (Point centre, float side);

// A circle inscribed in the square, filled or outlined (an empty square draws nothing).
void fillCircle (juce::Graphics&, juce::Rectangle<float> square);
void outlineCircle (juce::Graphics&, juce::Rectangle<float> square, float thickness);

// A circle inscribed in the square, filled with a gradient from one colour through a stop to
// another: across its square from the top-left to the bottom-right corner, or from its top down.
enum class Shading { diagonal, vertical };
void fillShadedCircle (juce::Graphics&, juce::Rectangle<float> square, Shading, juce::Colour start, double stopPosition,
                       juce::Colour stop, juce::Colour end);

// Clamps into [low, high]; NaN maps to the lower bound.
float clampSafe (float value, float low, float high) noexcept;
double clampSafe (double value, double low, double high) noexcept;
} // namespace rounddrawing
