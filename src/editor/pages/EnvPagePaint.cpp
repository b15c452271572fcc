/*
 * Draws the string page behind its child controls: paint lays a faint dark veil over the whole
 * page, frames each of the four sections that resized stored with a titled panel, then draws the
 * animated pictures in the two top sections. Each picture reads its parameters straight from the
 * processor's parameter tree through readUnitParameter, falling back to a fixed value when an ID
 * is unknown, and turns them into sizes, colours, counts and motion rates. One clock reading per
 * paint is handed to both pictures, which turn it into phases with animationPhase. The motion
 * comes from the page's timer calling repaint.
 */
#include "editor/pages/EnvPage.h"

#include "editor/RoundDrawing.h"

#include <cmath>

namespace
{
using rounddrawing::clampSafe;

// pi is float for the per-point sines; twoPi is double so animationPhase can wrap a phase before
// narrowing it.
constexpr auto pi = juce::MathConstants<float>::pi;
constexpr auto twoPi = juce::MathConstants<double>::twoPi;

const juce::Colour coreAccent (0xFFEBC27Cu);
const juce::Colour resonanceAccent (0xFFE6AD71u);
const juce::Colour ampAccent (0xFFE69D54u);
const juce::Colour filterAccent (0xFFDF9851u);

// The byte is an alpha from 0 to 255, so 0x1A gives about 10% opacity.
juce::Colour withAlphaByte (juce::Colour colour, int alpha) { return colour.withAlpha (static_cast<juce::uint8> (alpha)); }

// Mitered joins and butt caps keep the strokes' corners and ends sharp instead of rounded.
juce::PathStrokeType sharpStroke (float width)
{
    return juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
}

// A framed panel: a dropped shadow, the body's gradient fill, an accent outline and a faint inner
// outline 2 px in with a corner 2 px tighter.
void drawFramedPanel (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour shadow, float shadowDrop,
                      const juce::ColourGradient& body, juce::Colour outline, float outlineWidth, juce::Colour innerOutline)
{
    g.setColour (shadow);
    // The shadow is the same rounded shape moved down by shadowDrop and filled first, so the body
    // covers all of it but a strip along the bottom.
    g.fillRoundedRectangle (area.translated (0.0f, shadowDrop), corner);

    g.setGradientFill (body);
    g.fillRoundedRectangle (area, corner);

    g.setColour (outline);
    // The outline sits half a pixel inside the area; the inner outline's corner is 2 px tighter so
    // it runs parallel to the outer curve.
    g.drawRoundedRectangle (area.reduced (0.5f), corner, outlineWidth);
    g.setColour (innerOutline);
    g.drawRoundedRectangle (area.reduced (2.0f), corner - 2.0f, 1.0f);
}

// String types 0..6, as round (6 x "drift").
enum StringMode { pure, dual, harmonic, bowed, damped, bass, overtone };
} // namespace

void QuoraneHalmoAudioProcessorEditor::EnvPage::paint (juce::Graphics& g)
{
    // The page is not opaque, so this veil at alpha 0x14 darkens whatever the editor drew beneath
    // it.
    g.setColour (juce::Colour (0x14000000u));
    g.fillRect (0, 0, getWidth(), getHeight());

    // Before the first resized the section rectangles are empty, and drawSectionPanel returns
    // without drawing.
    drawSectionPanel (g, stringCoreSection, "STRING CORE", "Mode, damping, stiffness and motion", coreAccent);
    drawSectionPanel (g, stringResonanceSection, "STRING RESONANCE", "Dual string, harmonics, bow and body send", resonanceAccent);
    drawSectionPanel (g, ampSection, "AMP ADSR", "Pluck / strike amplitude envelope", ampAccent);
    drawSectionPanel (g, filterSection, "FILTER", "Damping, brightness and velocity response", filterAccent);

    // The clock's milliseconds since start-up stay in double precision until each picture has
    // turned them into a phase.
    const auto seconds = juce::Time::getMillisecondCounterHiRes() * 0.001;
    // Only the top sections get pictures here; the bottom sections hold the envelope graph
    // children.
    drawStringMode (g, stringCoreSection, coreAccent, seconds);
    drawResonance (g, stringResonanceSection, resonanceAccent, seconds);
}

// Holds the parameter's raw value within 0..1 for the pictures' formulas, which all treat their
// inputs as 0..1.
float QuoraneHalmoAudioProcessorEditor::EnvPage::readUnitParameter (const char* parameterId, float fallback) const
{
    const auto* value = processor.parameters.getRawParameterValue (parameterId);
    return value != nullptr ? clampSafe (value->load(), 0.0f, 1.0f) : fallback;
}

// fmod works on the full double product. For example 10 s at 1 rad/s gives 10 − 2π ≈ 3.717. A
// negative product gives a negative remainder, which is lifted by 2π.
float QuoraneHalmoAudioProcessorEditor::EnvPage::animationPhase (double seconds, double radiansPerSecond) noexcept
{
    const auto phase = std::fmod (seconds * radiansPerSecond, twoPi);

    // An infinite or NaN product leaves a NaN remainder, which is drawn as phase 0.
    if (! std::isfinite (phase))
        return 0.0f;
    return static_cast<float> (phase < 0.0 ? phase + twoPi : phase);
}

// The box sits 16 px in from both sides, 12 px below the top plus up to 30 px for the title band,
// and is always 100 px tall. A section 40 px high leaves only 20 px for the band, so the box
// starts 32 px down.
juce::Rectangle<float> QuoraneHalmoAudioProcessorEditor::EnvPage::pictureBoxFor (juce::Rectangle<int> section)
{
    const auto x = static_cast<float> (section.getX()), y = static_cast<float> (section.getY());
    const auto w = static_cast<float> (section.getWidth()), h = static_cast<float> (section.getHeight());
    return { x + 16.0f, y + 12.0f + std::min (30.0f, std::max (0.0f, h - 20.0f)), std::max (0.0f, w - 32.0f), 100.0f };
}

//==============================================================================================
void QuoraneHalmoAudioProcessorEditor::EnvPage::drawSectionPanel (juce::Graphics& g, juce::Rectangle<int> section,
                                                                  const juce::String& title, const juce::String& subtitle,
                                                                  juce::Colour accent) const
{
    // Empty sections, as before the first resized, draw nothing.
    if (section.getWidth() < 1 || section.getHeight() < 1)
        return;

    // The half-pixel offset and the width and height one pixel short keep the outline's strokes
    // inside the section's integer bounds.
    const juce::Rectangle<float> r (static_cast<float> (section.getX()) + 0.5f, static_cast<float> (section.getY()) + 0.5f,
                                    static_cast<float> (std::max (0, section.getWidth() - 1)),
                                    static_cast<float> (std::max (0, section.getHeight() - 1)));

    // The body runs diagonally from an accent tint at the top-left to near-black at the
    // bottom-right, with two dark stops at 42% and 78%.
    juce::ColourGradient body (withAlphaByte (accent, 0x1A), r.getTopLeft(), juce::Colour (0xF0130E0Bu), r.getBottomRight(), false);
    body.addColour (0.42, juce::Colour (0xE617120Du));
    body.addColour (0.78, juce::Colour (0xF0140F0Cu));
    drawFramedPanel (g, r, 12.0f, juce::Colour (0x4C000000u), 3.0f, body, withAlphaByte (accent, 0x47), 1.2f, juce::Colour (0x0FFFFFFFu));

    // Title on the left half of the header band, subtitle on the right half.
    juce::Rectangle<int> band (section.getX() + 12, section.getY(), std::max (0, section.getWidth() - 24), std::min (24, section.getHeight()));
    // The title takes the left half of the band; the subtitle gets the right half, drawn
    // right-aligned on one line.
    const auto titleBox = band.removeFromLeft (band.getWidth() / 2);

    g.setFont (juce::Font (11.6f, juce::Font::plain));
    g.setColour (withAlphaByte (accent.brighter (0.18f), 0xDB));
    g.drawFittedText (title, titleBox, juce::Justification::centredLeft, 1, 0.0f);

    g.setFont (juce::Font (10.2f, juce::Font::plain));
    g.setColour (juce::Colour (0xA8FFFFFFu));
    g.drawFittedText (subtitle, band, juce::Justification::centredRight, 1, 0.0f);

    g.setColour (withAlphaByte (accent, 0x2E));
    // A 1 px divider just below the 24 px header band, 12 px in from each side.
    g.fillRect (r.getX() + 12.0f, r.getY() + 25.0f, r.getWidth() - 24.0f, 1.0f);
}

juce::Rectangle<float> QuoraneHalmoAudioProcessorEditor::EnvPage::drawVisualBox (juce::Graphics& g, juce::Rectangle<float> area,
                                                                                juce::Colour accent, float energy) const
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // A box with no area draws nothing and comes back unchanged, so the caller's own size check
    // stops it.
    if (w <= 0.0f || h <= 0.0f)
        return area;

    // The livelier the picture's settings, the more of the accent tints the box.
    juce::ColourGradient body (accent.withAlpha (0.042f * energy + 0.07f), x, y, juce::Colour (0xF5120D0Au), x + w, y + h, false);
    body.addColour (0.42, juce::Colour (0xF015110Du));
    body.addColour (0.78, accent.withAlpha (0.034f * energy + 0.032f));
    drawFramedPanel (g, area, 13.0f, juce::Colour (0x61000000u), 2.0f, body, withAlphaByte (accent, 0x3B), 1.1f, juce::Colour (0x0DFFFFFFu));

    // The area to draw in lies 10 px inside the box at the sides and 8 px at the top and bottom.
    return { x + 10.0f, y + 8.0f, std::max (0.0f, w - 20.0f), std::max (0.0f, h - 16.0f) };
}

//==============================================================================================
// The string type's name and a drift bar on the left; on the right one or two vibrating strings
// between end blocks, bent up towards the bridge when bowed, with the bow or overtone dots where
// the type has them.
void QuoraneHalmoAudioProcessorEditor::EnvPage::drawStringMode (juce::Graphics& g, juce::Rectangle<int> section, juce::Colour accent,
                                                                double seconds) const
{
    const auto d = readUnitParameter ("drift", 0.5f);
    // The same rounding as the Mode knob's sevenths: drift 0.4 gives 2.4, which rounds to 2
    // (harmonic), and the fallback 0.5 gives 3 (bowed).
    const auto mode = juce::jlimit (0, 6, juce::roundToInt (6.0f * d));
    const auto m = readUnitParameter ("halmoStringDamping", 0.34f);
    const auto s = readUnitParameter ("halmoStringStiffness", 0.36f);
    const auto u = readUnitParameter ("halmoStringDual", 0.25f);
    const auto harmonics = readUnitParameter ("halmoStringHarmonic", 0.3f);

    // With the fallback values the energy is 0.24·0.3 + 0.36·0.36 + 0.22·0.66 ≈ 0.35.
    const auto inner = drawVisualBox (g, pictureBoxFor (section), accent, 0.24f * harmonics + 0.36f * s + 0.22f * (1.0f - m));
    const auto cx = inner.getX(), cy = inner.getY(), cw = inner.getWidth(), ch = inner.getHeight();
    if (cw <= 0.0f || ch <= 0.0f)
        return;

    // Left column: name, caption, drift bar.
    const auto columnWidth = std::min (cw, std::min (0.34f * cw, 156.0f));
    // The strings get what is right of the column and the gap. For cw = 511, the column is
    // min(173.7, 156) = 156, the gap is 8, and sw is 347.
    const auto gap = std::min (8.0f, cw - columnWidth);
    const auto sx = cx + columnWidth + gap;
    const auto sw = cw - columnWidth - gap;

    // Name, caption and bar each take up to their height from what is left, so a short box
    // squeezes the later rows down to zero.
    const auto nameHeight = std::min (ch, 22.0f);
    g.setFont (juce::Font (15.0f, juce::Font::plain));
    g.setColour (juce::Colour (0xD6FFFFFFu));
    // Dividing by 6 puts the type back on the knob's 0..1 scale, so the name comes from the same
    // formatter the Mode knob uses.
    const auto modeName = PageKnob::formatValueText (mode / 6.0, PageKnob::stringModeName);   // the Mode knob's text
    g.drawText (modeName, juce::Rectangle<float> (cx, cy, columnWidth, nameHeight).toNearestInt(), juce::Justification::centredLeft, false);
    const auto y1 = cy + nameHeight;
    const auto rest = ch - nameHeight;

    const auto captionHeight = std::min (rest, 16.0f);
    g.setFont (juce::Font (10.8f, juce::Font::plain));
    g.setColour (withAlphaByte (accent, 0xBD));
    g.drawText ("STRING MODE", juce::Rectangle<float> (cx, y1, columnWidth, captionHeight).toNearestInt(),
                juce::Justification::centredLeft, false);
    const auto y2 = y1 + captionHeight;
    const auto rest2 = rest - captionHeight;

    const auto barBand = std::min (rest2, 12.0f);
    // The bar keeps 3 px above and below within a band of up to 12 px at the column's bottom, so
    // it is at most 6 px tall; its fill is the drift fraction of the column width.
    const auto barY = y2 + rest2 - barBand + 3.0f;
    const auto barHeight = std::max (0.0f, barBand - 6.0f);
    g.setColour (withAlphaByte (accent, 0x1F));
    g.fillRoundedRectangle (cx, barY, std::max (0.0f, columnWidth), barHeight, 4.0f);
    g.setColour (withAlphaByte (accent, 0x8A));
    g.fillRoundedRectangle (cx, barY, std::max (0.0f, columnWidth * d), barHeight, 4.0f);

    // The strings.
    const auto midX = sx + sw / 2.0f;
    const auto midY = cy + ch / 2.0f;
    // The string spans 82% of sw at stiffness 0 and 89% at stiffness 1. Damping pushes the end
    // blocks 10 to 18 px outward past the string ends.
    const auto length = (0.82f + 0.07f * s) * sw;
    const auto endOffset = 8.0f * m + 10.0f;
    // With stiffness 0.36 and the bowed type this is 0.288 + 0.62 + 0.105 ≈ 1.01 rad/s, about one
    // cycle every 6.2 s; the overtone layer turns at 0.42 of that rate.
    const auto radiansPerSecond = static_cast<double> (0.8f * s + 0.62f + 0.035f * static_cast<float> (mode));
    const auto phase = animationPhase (seconds, radiansPerSecond);
    const auto overtonePhase = animationPhase (seconds, 0.42 * radiansPerSecond);
    // The Dual type, or a Dual knob above 0.18, draws two strings. The fallback of 0.25 already
    // gives two.
    const auto strings = (mode == dual || u > 0.18f) ? 2 : 1;
    const auto swing = mode == bowed ? 1.25f : mode == damped ? 0.55f : mode == bass ? 0.72f : mode == overtone ? 1.15f : 1.0f;
    // f1 is the number of main wave cycles along the string, from 1 at drift 0 to 3.2 at drift 1.
    // f2 runs from 3 up to 10.08 with harmonics and type.
    const auto f1 = 2.2f * d + 1.0f;
    const auto f2 = 0.18f * static_cast<float> (mode) + 6.0f * harmonics + 3.0f;
    // With the fallback values, ch = 84 and the bowed swing of 1.25: (0.66·0.105 + 0.055 +
    // 0.0156)·84·1.25 ≈ 14.7 px.
    const auto amplitude = ((1.0f - m) * 0.105f + 0.055f + 0.052f * harmonics) * ch * swing;
    const auto x0 = midX - length / 2.0f;
    // With u = 0.25 and ch = 84, each of two strings sits 2.52 + 5 ≈ 7.5 px from the middle.
    const auto separation = 0.12f * u * ch + 5.0f;

    for (int i = 0; i < strings; ++i)
    {
        const auto base = strings == 1 ? midY : (i == 0 ? midY - separation : midY + separation);
        juce::Path path;

        for (int j = 0; j < 80; ++j)
        {
            const auto p = static_cast<float> (j) / 79.0f;
            // The sin(πp) factor pins both ends of each string to its base line whatever the
            // phases.
            auto y = base + amplitude * std::sin (pi * p)
                                * (std::sin (2.0f * pi * p * f1 + phase) + 0.42f * harmonics * std::sin (2.0f * pi * p * f2 - overtonePhase));

            // The bowed lift grows linearly along the string; the bass type lowers the whole
            // string by 8% of the height.
            if (mode == bowed)
                y -= p * ch * (0.04f * harmonics + 0.05f);
            else if (mode == bass)
                y += 0.08f * ch;

            const juce::Point<float> point (x0 + p * length, y);
            if (j == 0)
                path.startNewSubPath (point);
            else
                path.lineTo (point);
        }

        g.setColour (accent.withAlpha (0.19f * s + 0.18f + 0.08f * harmonics));
        // Stroke width runs from 1.3 to 2.2 px with stiffness, 0.2 px thinner for the damped type.
        g.strokePath (path, sharpStroke (0.9f * s + 1.3f - (mode == damped ? 0.2f : 0.0f)));
    }

    const auto blockHeight = (0.18f * s + 0.38f) * ch;
    const auto blockWidth = 5.0f * s + 7.0f;
    g.setColour (accent.withAlpha (0.13f * s + 0.16f));
    // The left block's left edge lies endOffset before the string start; the right block's right
    // edge lies endOffset past its end.
    g.fillRoundedRectangle (midX - length / 2.0f - endOffset, midY - blockHeight / 2.0f, blockWidth, blockHeight, 3.0f);
    g.fillRoundedRectangle (midX + length / 2.0f + endOffset - blockWidth, midY - blockHeight / 2.0f, blockWidth, blockHeight, 3.0f);

    if (mode == harmonic || mode == overtone)
    {
        g.setColour (accent.brighter (0.25f).withAlpha (0.2f * harmonics + 0.14f));

        for (const auto q : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
        {
            // Five dots spread evenly from 36% of the length left of centre to 36% right, 24% of
            // the height above centre. Each dot is 0.15 px wider than the one to its left.
            const auto diameter = 4.0f * harmonics + 2.0f + 0.6f * q;
            const auto dotX = midX - 0.36f * length + 0.72f * length * q;
            const auto dotY = midY - 0.24f * ch;
            g.fillEllipse (dotX - diameter / 2.0f, dotY - diameter / 2.0f, diameter, diameter);
        }
    }

    if (mode == bowed)
    {
        g.setColour (accent.brighter (0.18f).withAlpha (0.12f * harmonics + 0.16f));
        // The bow is a diagonal across the string area, from 18% above its bottom-left to 18%
        // below its top-right.
        g.drawLine (sx + 0.18f * sw, cy + ch - 0.18f * ch, sx + sw - 0.16f * sw, cy + 0.18f * ch, harmonics + 1.3f);
    }
}

// Five resonance rings that widen with the sympathetic and overtone settings and fan out sideways
// with the body send, under a travelling wave whose height follows the bow.
void QuoraneHalmoAudioProcessorEditor::EnvPage::drawResonance (juce::Graphics& g, juce::Rectangle<int> section, juce::Colour accent,
                                                               double seconds) const
{
    const auto a = readUnitParameter ("halmoStringSympathetic", 0.3f);
    const auto b = readUnitParameter ("halmoStringBodySend", 0.35f);
    const auto c = readUnitParameter ("halmoStringBow", 0.18f);
    const auto o = readUnitParameter ("halmoStringOvertone", 0.3f);

    const auto inner = drawVisualBox (g, pictureBoxFor (section), accent, 0.24f * b + 0.3f * a + 0.3f * o + 0.18f * c);
    const auto x = inner.getX(), y = inner.getY(), w = inner.getWidth(), h = inner.getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    const auto cx = x + w / 2.0f, cy = y + h / 2.0f;

    g.setColour (accent.withAlpha (0.055f * o + 0.06f + 0.035f * b));
    for (const auto q : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
    {
        // Ring q's horizontal radius grows from 0.14·w to (0.26 + 0.08·sympathy)·w, and its
        // vertical radius from 0.11·h to (0.2 + 0.08·overtone)·h. The shift moves the first ring
        // left and the last ring right by 0.15·b·w and leaves the middle one centred. With b =
        // 0.35 and w = 511, that is about 26.8 px each way.
        const auto rx = ((0.08f * a + 0.12f) * q + 0.14f) * w;
        const auto ry = ((0.08f * o + 0.09f) * q + 0.11f) * h;
        const auto shift = (q - 0.5f) * b * w * 0.3f;
        g.drawEllipse (cx + shift - rx, cy - ry, 2.0f * rx, 2.0f * ry, 0.9f * c + 1.0f);
    }

    // The wave always moves at 0.7 rad/s, about one cycle every 9 s, whatever the settings.
    const auto phase = animationPhase (seconds, 0.7);
    juce::Path wave;

    for (int j = 0; j < 60; ++j)
    {
        const auto p = static_cast<float> (j) / 59.0f;
        // The wave rises across the box by 13%·b of the height and has 4·overtone + 1 cycles (2.2
        // with the fallback value). Its swing is h·(0.1·bow + 0.035).
        const juce::Point<float> point (x + p * w, cy - 0.13f * b * h * p
                                                       + std::sin (2.0f * pi * p * (4.0f * o + 1.0f) + phase) * h * (0.1f * c + 0.035f));
        if (j == 0)
            wave.startNewSubPath (point);
        else
            wave.lineTo (point);
    }

    g.setColour (accent.brighter (0.2f).withAlpha (0.2f * c + 0.16f + 0.12f * o));
    // Stroke width runs from 1.3 to 2.5 px with the bow.
    g.strokePath (wave, sharpStroke (1.2f * c + 1.3f));
}
