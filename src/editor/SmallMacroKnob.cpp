/*
 * Draws a macro knob over a transparent rotary slider that holds the value and takes the mouse.
 * resized sizes and places the slider, and paint derives every figure from the slider's bounds and
 * value. In order, paint draws a shadow, a shaded body, a track, the segmented value ring, an
 * optional modulation arc, a cap and a pointer. A value change repaints through onValueChange,
 * while a modulation change repaints only when the ring reports one.
 */
#include "editor/SmallMacroKnob.h"

#include "editor/RoundDrawing.h"

namespace
{
using namespace rounddrawing;

// Angles of the full turn start straight down.
constexpr float turnStart = 90.0f;
// Each value-ring segment covers 1/96 of the turn, which is 3.75 degrees.
constexpr int ringSegments = 96;

// A fraction of 0 gives 90 (bottom), 0.25 gives 180 (left), 0.5 gives 270 (top) and 1 gives 450,
// back at the bottom.
float turnAngle (float fraction) { return turnStart + 360.0f * fraction; }
} // namespace

QuoraneHalmoAudioProcessorEditor::SmallMacroKnob::SmallMacroKnob (const juce::String& knobName, juce::Colour accent)
    : name (knobName), accentColour (accent)
{
    nameLabel.setText (name, juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (0xC7FFFFFFu));
    nameLabel.setFont (juce::Font (11.2f, juce::Font::plain));

    setUpTransparentRotarySlider (slider);
    slider.setRange (0.0, 1.0, 0.001);
    // Until a binding sets it, the knob starts at half a turn, with the ring reaching the top.
    slider.setValue (0.5, juce::sendNotificationAsync);
    // The ring and pointer come from the slider's value in paint and not from the slider itself,
    // so every value change needs a repaint.
    slider.onValueChange = [this] { repaint(); };

    addAndMakeVisible (nameLabel);
    addAndMakeVisible (slider);
}

void QuoraneHalmoAudioProcessorEditor::SmallMacroKnob::setModulationAmount (float amount)
{
    // A repaint happens only when setAmount returns true, so setting the same amount again costs
    // nothing.
    if (modulationRing.setAmount (amount))
        repaint();
}

void QuoraneHalmoAudioProcessorEditor::SmallMacroKnob::resized()
{
    nameLabel.setBounds (0, 6, getWidth(), 16);

    // The height loses 28 for the caption and the width loses 8 for margins, and the side never
    // goes below 0. For example, an 80 x 110 knob gives min(82, 72) = 72. The slider then sits at
    // x 4, y 29, with its centre 10 below the middle to clear the caption.
    const auto side = juce::jmax (0, juce::jmin (getHeight() - 28, getWidth() - 8));
    slider.setBounds (getWidth() / 2 - side / 2, getHeight() / 2 + 10 - side / 2, side, side);
}

juce::Colour QuoraneHalmoAudioProcessorEditor::SmallMacroKnob::ringColour (juce::Colour accent, float fraction)
{
    const auto bright = accent.brighter (0.22f);
    const auto warm = accent.interpolatedWith (juce::Colour (0xFFECA056u), 0.4f);
    const auto soft = accent.interpolatedWith (juce::Colour (0xFFEAB661u), 0.34f);

    // The colour blends soft to bright over the first half and bright to warm over the second. So
    // 0.25 is midway from soft to bright, and 0.75 is midway from bright to warm.
    return fraction < 0.5f ? soft.interpolatedWith (bright, 2.0f * fraction)
                           : bright.interpolatedWith (warm, 2.0f * (fraction - 0.5f));
}

void QuoraneHalmoAudioProcessorEditor::SmallMacroKnob::paint (juce::Graphics& g)
{
    // With a 72 px slider, a is 64, the ring radius is 28.8 and the body side is 71.68.
    const auto area = slider.getBounds().toFloat().reduced (4.0f);
    const auto a = juce::jmax (0.0f, area.getWidth());
    const auto c = area.getCentre();
    const auto v = static_cast<float> (slider.getValue());
    const auto ringRadius = 0.45f * a;

    // The body reaches a little beyond the slider's reduced area.
    const auto body = squareAround (c, 1.12f * a);

    g.setColour (juce::Colour (0x57000000u));
    // The shadow is drawn first, as the same circle moved 3 px down, so the body covers all of it
    // except the bottom edge.
    fillCircle (g, body.translated (0.0f, 3.0f));

    fillShadedCircle (g, body, Shading::diagonal, juce::Colour (0x1FFFFFFFu), 0.42, juce::Colour (0xC71B130Eu), juce::Colour (0xA8000000u));

    g.setColour (juce::Colour (0x14FFFFFFu));
    outlineCircle (g, body.reduced (2.0f), 1.1f);

    // Ring track: a full circle that starts and ends at the bottom.
    const auto track = polylineArc (c, ringRadius, turnAngle (0.0f), turnAngle (1.0f), 120);
    // A wide dark stroke goes down first and a narrower faint light one lies inside it.
    strokeRounded (g, track, juce::Colour (0x8A000000u), 8.0f);
    strokeRounded (g, track, juce::Colour (0x11FFFFFFu), 4.8f);

    // Value ring: one path per segment in its own colour; the last ends exactly at the value.
    for (int n = 0; n < ringSegments && static_cast<float> (n) / ringSegments < v; ++n)
    {
        const auto from = static_cast<float> (n) / ringSegments;
        // The loop stops at the first n with n/96 >= v, so a value of 0 draws nothing. With v =
        // 0.51, segments 0 to 48 are drawn and the last is cut off at 0.51 rather than 49/96.
        const auto to = juce::jmin (v, static_cast<float> (n + 1) / ringSegments);
        const auto segment = polylineArc (c, ringRadius, turnAngle (from), turnAngle (to), 4);
        // Each segment takes its colour from the fraction where it starts, so the grading steps
        // once per segment.
        const auto colour = ringColour (accentColour, from);

        strokeRounded (g, segment, colour.withAlpha (static_cast<juce::uint8> (0x2E)), 9.2f);
        strokeRounded (g, segment, colour.withAlpha (static_cast<juce::uint8> (0xED)), 4.6f);
    }

    // With no ring end, no modulation arc is drawn. Otherwise it runs from the value's angle to
    // the returned end.
    if (const auto end = modulationRing.ringEnd (v))
    {
        const auto ring = polylineArc (c, ringRadius, turnAngle (v), turnAngle (*end), 42);
        strokeRounded (g, ring, modulationRing.colour().withAlpha (static_cast<juce::uint8> (0x33)), 9.2f);
        strokeRounded (g, ring, modulationRing.colour().withAlpha (static_cast<juce::uint8> (0xDB)), 4.6f);
        strokeRounded (g, ring, juce::Colour (0x33FFFFFFu), 1.1f);
    }

    g.setColour (accentColour.withAlpha (static_cast<juce::uint8> (0x42)));
    // The accent circle sits 8 px inside the body, under the cap.
    outlineCircle (g, body.reduced (8.0f), 1.1f);

    // Cap.
    const auto cap = squareAround (c, 0.6f * a);
    fillShadedCircle (g, cap, Shading::vertical, juce::Colour (0x3DFFFFFFu), 0.52, juce::Colour (0xF21B130Fu), juce::Colour (0xFA130D0Au));

    g.setColour (juce::Colour (0x73000000u));
    outlineCircle (g, cap, 2.0f);
    g.setColour (juce::Colour (0x1FFFFFFFu));
    outlineCircle (g, cap.reduced (4.0f), 1.0f);

    // Pointer from 0.18 to 0.78 of the cap's radius, over its own shadow.
    const auto angle = turnAngle (v);
    g.setColour (juce::Colour (0x57000000u));
    // The shadow is the same mark moved 1 px down and drawn thicker (2.9 against 2.0), so it shows
    // as an edge below the white pointer.
    drawRadialLine (g, c.translated (0.0f, 1.0f), angle, 0.054f * a, 0.234f * a, 2.9f);
    g.setColour (juce::Colour (0xE6FFFFFFu));
    drawRadialLine (g, c, angle, 0.054f * a, 0.234f * a, 2.0f);
}
