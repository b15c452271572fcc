#pragma once

#include "engine/VoiceDisplay.h"

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

// What the body page's four pictures compute before they draw: the readings they share and their
// geometry, as pure functions of the section rectangles, the parameter values and the voices.
namespace bodypictures
{
constexpr int numBodyTypes = 7;
constexpr int numVariants = 7;

// The raw "morphMode" value as a body type: rounded to the nearest integer (halves to even) and
// held within 0..6; NaN reads as 0.
int bodyType (float rawMorphMode) noexcept;

// The 0..1 variant value as one of seven variants: round(6 v) held within 0..6.
int variantIndex (float variantValue) noexcept;

// "WOOD" .. "CRYSTAL", and the picture's name line, e.g. "HYBRID / BALANCED". Type and variant
// are held within 0..6.
juce::String materialName (int type);
juce::String variantName (int type, int variant);
juce::String bodyNameText (int type, int variant);

// The body's colour by type (opaque; the pictures add their alphas).
juce::Colour bodyColour (int type);

// How lit the pictures are by the loudest sounding voice. glow: its level (amp envelope mostly),
// faded by its age, or by its release age once released; tone: its brightness. Both 0..1; both 0
// when no voice is active or released. Of equal levels the earlier record counts.
struct VoiceLight
{
    float glow = 0.0f;
    float tone = 0.0f;
};

VoiceLight voiceLight (const VoiceDisplayRecord* records, size_t count) noexcept;

// The picture box of a section: under its title, 104 high, 20 px in from each side (empty for a
// section 40 px wide or narrower); and the drawing area inside a box.
juce::Rectangle<float> pictureBox (juce::Rectangle<int> section) noexcept;
juce::Rectangle<float> innerArea (juce::Rectangle<float> box) noexcept;

// BODY MODEL's drawing area split into the name column (name line over the variant bar) and the
// body on the right.
struct BodyModelColumns
{
    juce::Rectangle<float> nameLine;       // where the name text is drawn
    juce::Rectangle<float> variantTrack;   // the variant bar's full track
    juce::Rectangle<float> bodyArea;       // the body drawing's column
};

BodyModelColumns bodyModelColumns (juce::Rectangle<float> inner) noexcept;

// The body drawn in the body column: its centre, its width W and height H (from size, thickness
// and the glow) and its outline's width (from density, drive and the glow).
struct BodyShape
{
    juce::Point<float> centre;
    float width = 0.0f;
    float height = 0.0f;
    float lineWidth = 0.0f;
};

BodyShape bodyShape (juce::Rectangle<float> bodyArea, float size, float thickness, float density, float drive, float glow) noexcept;

// The closed outline of a body type: an eight-point star (crystal), a leaning quadrilateral
// (metal), else an ellipse; empty for the hollow type, which is drawn as a ring with a hole.
juce::Path bodySilhouette (int type, const BodyShape& shape);

// MATERIAL BLEND's bar n (0..4: wood, glass, metal, dark, cavity) at a value: five equal bars 8 px
// apart whose bottoms all lie 14 px above the drawing area's bottom.
juce::Rectangle<float> materialBar (juce::Rectangle<float> inner, int n, float value, float glow) noexcept;

// The square of dust dot n (0..21) over MATERIAL BLEND for a dust amount: scattered by a fixed
// hash of n and the amount, so the dots move only when the values move.
juce::Rectangle<float> dustDot (juce::Rectangle<float> inner, int n, float amount) noexcept;
} // namespace bodypictures
