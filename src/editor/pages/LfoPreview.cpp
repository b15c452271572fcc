/*
 * Draws one LFO's preview: a panel, a grid, the curve over one cycle, a moving marker and a
 * caption. drawWaveformPreview lays the area out with previewGeometry, then draws what
 * previewCurve, previewMarker and previewCaption return, each of which holds the settings in range
 * itself. evaluateShape turns shape, bend and bias at a phase into a value in -1..1. plotPoint
 * maps that value, scaled by depth, to pixels about the plot's middle. markerPhase turns a rate
 * and a time into the marker's phase in 0..1.
 */
#include "editor/pages/LfoPage.h"

#include "editor/RoundDrawing.h"

#include <cmath>

namespace
{
using Page = QuoraneHalmoAudioProcessorEditor::LfoPage;
using rounddrawing::clampSafe;

// Points are spaced i / 159 across the plot, so the first sits at its left edge and the last at
// its right: the cycle is drawn with both ends included.
constexpr int curvePoints = 160;

// At full depth the wave swings over 84 % of the plot's height about its middle.
constexpr float swing = 0.42f;

constexpr std::array<const char*, Page::numShapes> shapeNames { "SINE", "TRIANGLE", "SAW", "STEPPED" };

juce::Colour withAlphaByte (juce::Colour colour, int alpha) { return colour.withAlpha (static_cast<juce::uint8> (alpha)); }

// The fractional part, kept in 0..1 for negative input too: 1.25 gives 0.25 and -0.25 gives 0.75.
float wrapPhase (float x) { return x - std::floor (x); }

// What the drawing works with: the shape index held within 0..3 (negative as the sine) and every
// knob value held within 0..1.
Page::WaveformSettings heldInRange (const Page::WaveformSettings& s)
{
    Page::WaveformSettings held;
    held.shape = juce::jlimit (0, Page::numShapes - 1, s.shape);
    held.phase = clampSafe (s.phase, 0.0f, 1.0f);
    held.smooth = clampSafe (s.smooth, 0.0f, 1.0f);
    held.bend = clampSafe (s.bend, 0.0f, 1.0f);
    held.bias = clampSafe (s.bias, 0.0f, 1.0f);
    held.depth = clampSafe (s.depth, 0.0f, 1.0f);
    return held;
}

float waveAt (const Page::WaveformSettings& s, float x) { return Page::evaluateShape (s.shape, s.bend, s.bias, x); }

// s runs 0..1 across the plot, and a positive value goes up because y grows downwards. For a plot
// 100 px high with its middle at 60, depth 0.5 and value 1: y = 60 - 0.5 × 100 × 0.42 = 39.
juce::Point<float> plotPoint (const Page::PreviewGeometry& geometry, float depth, float s, float value)
{
    const auto plot = geometry.plot.toFloat();
    return { plot.getX() + plot.getWidth() * s, geometry.middle - value * depth * plot.getHeight() * swing };
}
} // namespace

// The raw wave is made in -1..1, mapped to 0..1 for the bend, then mapped back to -1..1 with the
// bias added; x may be any phase, since only its fractional part counts.
float QuoraneHalmoAudioProcessorEditor::LfoPage::evaluateShape (int shape, float bend, float bias, float x)
{
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;
    const auto p = wrapPhase (x);

    float v;
    switch (shape)
    {
        case triangle: v = 1.0f - 4.0f * std::abs (p - 0.5f); break;
        case saw:      v = 2.0f * p - 1.0f; break;
        // Sixteen held steps, each sampling the sine at the step's start: p = 0.3 gives floor(4.8)
        // = 4, so sin(2π · 4/16) = 1.
        case stepped:  v = std::sin (twoPi * std::floor (16.0f * p) / 16.0f); break;
        default:       v = std::sin (twoPi * p); break;
    }

    auto u = clampSafe (0.5f * v + 0.5f, 0.0f, 1.0f);

    // Bend raises the unipolar wave to a power: above 0.5 it sags towards the bottom, below 0.5 it
    // bulges towards the top; within 0.0005 of 0.5 it is left alone.
    const auto c = 2.0f * (bend - 0.5f);
    // Bend 1 gives c = 1 and exponent 5, so u = 0.5 drops to 0.03125; bend 0 gives c = -1 and
    // lifts u = 0.5 to 1 - 0.5^5 = 0.96875.
    if (c > 0.001f)
        u = std::pow (u, 1.0f + 4.0f * c);
    else if (c < -0.001f)
        u = 1.0f - std::pow (1.0f - u, 1.0f - 4.0f * c);

    // Bias shifts the result by up to ±0.6 before the clamp: at bias 1 a peak of u = 1 reaches 1.6
    // and is flattened to 1.
    return clampSafe (2.0f * u - 1.0f + 1.2f * (bias - 0.5f), -1.0f, 1.0f);
}

float QuoraneHalmoAudioProcessorEditor::LfoPage::markerPhase (float rate, double seconds)
{
    const auto cycles = seconds * static_cast<double> (clampSafe (rate, 0.001f, 20.0f));
    auto phase = std::fmod (cycles, 1.0);
    if (phase < 0.0)
        phase += 1.0;

    // A phase a hair below 1 would round up to 1 as a float: that is the cycle's start.
    const auto result = static_cast<float> (phase);
    return result < 1.0f && result >= 0.0f ? result : 0.0f;
}

float QuoraneHalmoAudioProcessorEditor::LfoPage::markerPhase (float rate)
{
    return markerPhase (rate, juce::Time::getMillisecondCounterHiRes() * 0.001);
}

// Only shape and depth are set, and they are held like the drawing's values: title LFO 1 with
// shape 2 at depth 0.5 reads LFO 1 / SAW / AMP 50%, and a depth of 1.4 shows 100%.
juce::String QuoraneHalmoAudioProcessorEditor::LfoPage::previewCaption (const juce::String& title, int shape, float depth)
{
    WaveformSettings settings;
    settings.shape = shape;
    settings.depth = depth;
    const auto held = heldInRange (settings);

    return title + " / " + shapeNames[static_cast<size_t> (held.shape)] + " / AMP "
           + juce::String (juce::roundToInt (100.0f * held.depth)) + "%";
}

// For a 300 × 120 area: inner is 280 × 106, its bottom 16 px become the caption band, and the plot
// is the 276 × 86 left after a 2 px inset, with its middle 43 px below its top.
QuoraneHalmoAudioProcessorEditor::LfoPage::PreviewGeometry QuoraneHalmoAudioProcessorEditor::LfoPage::previewGeometry (juce::Rectangle<int> area)
{
    auto inner = area.reduced (10, 7);

    PreviewGeometry geometry;
    geometry.captionBand = inner.removeFromBottom (16);
    geometry.plot = inner.reduced (2);
    geometry.middle = static_cast<float> (geometry.plot.getY()) + static_cast<float> (geometry.plot.getHeight()) / 2.0f;
    return geometry;
}

juce::Path QuoraneHalmoAudioProcessorEditor::LfoPage::previewCurve (const PreviewGeometry& geometry, const WaveformSettings& settings)
{
    const auto s = heldInRange (settings);

    // A one-pole lag from point to point: heavy smoothing rounds the wave and delays it.
    const auto k = clampSafe (1.0f - 0.86f * s.smooth, 0.08f, 1.0f);
    auto value = waveAt (s, s.phase);

    juce::Path curve;
    for (int i = 0; i < curvePoints; ++i)
    {
        const auto position = static_cast<float> (i) / static_cast<float> (curvePoints - 1);
        // Each point moves a fraction k of the way towards the wave: at k = 0.5, going from 0
        // towards 1, it reads 0.5 and then 0.75, so the curve trails the wave. Adding s.phase
        // shifts the wave, not the plot.
        value += (waveAt (s, wrapPhase (position + s.phase)) - value) * k;

        const auto point = plotPoint (geometry, s.depth, position, value);
        if (i == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }
    return curve;
}

juce::Point<float> QuoraneHalmoAudioProcessorEditor::LfoPage::previewMarker (const PreviewGeometry& geometry, const WaveformSettings& settings,
                                                                             float phase)
{
    const auto s = heldInRange (settings);

    // The marker rides the unsmoothed wave: with heavy smoothing it may sit off the drawn curve.
    const auto m = wrapPhase (phase);
    // x comes from the marker's phase alone; the value comes from that phase shifted by s.phase,
    // the same mapping the curve uses.
    return plotPoint (geometry, s.depth, m, waveAt (s, wrapPhase (m + s.phase)));
}

void QuoraneHalmoAudioProcessorEditor::LfoPage::drawWaveformPreview (juce::Graphics& g, juce::Rectangle<int> area,
                                                                     const WaveformSettings& settings, float phase,
                                                                     const juce::String& title, juce::Colour accent)
{
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return;

    const auto s = heldInRange (settings);

    drawPanel (g, area, accent, { 2.0f, 9.0f, { { 0.48, 0xF015100C } }, 0xF5120D0A, 61, 1.0f });

    // Grid: quarter lines across the cycle and the zero line.
    const auto geometry = previewGeometry (area);
    const auto& plot = geometry.plot;

    // Three lines at quarters of the width: a 276 px plot gets them 69, 138 and 207 px in.
    if (plot.getHeight() > 0)
    {
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (14)));
        for (int i = 1; i <= 3; ++i)
        {
            const auto lineX = juce::roundToInt (static_cast<float> (plot.getX()) + static_cast<float> (plot.getWidth() * i) / 4.0f);
            g.drawVerticalLine (lineX, static_cast<float> (plot.getY()), static_cast<float> (plot.getBottom()));
        }
    }

    if (plot.getWidth() > 0)
    {
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (23)));
        g.drawHorizontalLine (juce::roundToInt (geometry.middle), static_cast<float> (plot.getX()), static_cast<float> (plot.getRight()));
    }

    // Curve: a soft glow under a bright line; the steps keep square corners.
    const auto curve = previewCurve (geometry, s);
    const auto joint = s.shape == stepped ? juce::PathStrokeType::mitered : juce::PathStrokeType::curved;

    g.setColour (withAlphaByte (accent, 41));
    g.strokePath (curve, juce::PathStrokeType (5.0f, joint, juce::PathStrokeType::rounded));
    g.setColour (withAlphaByte (accent.brighter (0.12f), 224));
    g.strokePath (curve, juce::PathStrokeType (1.6f, joint, juce::PathStrokeType::rounded));

    // Marker: glow, dot and a thin white ring.
    const auto marker = previewMarker (geometry, s, phase);

    g.setColour (withAlphaByte (accent, 56));
    g.fillEllipse (marker.x - 8.5f, marker.y - 8.5f, 17.0f, 17.0f);
    g.setColour (withAlphaByte (accent.brighter (0.28f), 245));
    g.fillEllipse (marker.x - 3.5f, marker.y - 3.5f, 7.0f, 7.0f);
    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (214)));
    g.drawEllipse (marker.x - 2.8f, marker.y - 2.8f, 5.6f, 5.6f, 1.0f);

    g.setFont (juce::Font (9.8f, juce::Font::plain));
    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (163)));
    g.drawText (previewCaption (title, s.shape, s.depth), geometry.captionBand, juce::Justification::centred, true);
}
