/*
 * paint builds one PictureFrame per call, with the phase, a single copy of the voice display and
 * the body type and variant, and hands it to all four picture methods, so every picture in a frame
 * shares the same phase and light. Each picture method reads its own parameters, turns a weighted
 * sum of them into the intensity of drawVisualBox, and draws only inside the inner area that call
 * returns, stopping when that area is empty. The bodypictures functions supply all geometry:
 * picture boxes, columns, body shapes, bars and dust dots. This file supplies colours, alphas and
 * strokes, with the unnamed helpers keeping alphas inside 0..1 and sizes non-negative.
 */
#include "editor/pages/MorphPage.h"

#include "editor/RoundDrawing.h"
#include "editor/pages/MorphPagePictures.h"

#include <cmath>

// The page's drawing, back to front: a faint wash, the four section cards, a picture box in each
// with its picture, and the caption over the body-type combo; the knobs and the combo lie on top.
// Every picture reads its own parameters, clamped to 0..1, at each paint and is moved by the
// animation phase and lit by the loudest sounding voice. Nothing is cached between paints.

namespace
{
using rounddrawing::clampSafe;
using bodypictures::bodyColour;

constexpr float twoPi = juce::MathConstants<float>::twoPi;

// One accent per section; each tints that section's card, its picture box and parts of its
// picture.
const juce::Colour bodyModelAccent (0xFFE29A52u);
const juce::Colour resonanceCoreAccent (0xFFE9C07Cu);
const juce::Colour materialBlendAccent (0xFFE3B25Fu);
const juce::Colour surfaceAccent (0xFFE7AE72u);

// A colour at an alpha held within 0..1 (the sums of the pictures stay inside it; NaN reads as 0).
juce::Colour at (juce::Colour colour, float alpha) { return colour.withAlpha (clampSafe (alpha, 0.0f, 1.0f)); }

// Rounded rectangles of negative size (a page squeezed below its margins) draw as empty ones.
juce::Rectangle<float> nonNegative (float x, float y, float w, float h) { return { x, y, juce::jmax (w, 0.0f), juce::jmax (h, 0.0f) }; }

// Mitered joins keep the corners of silhouettes and waves sharp, and butt caps end open waves
// exactly at the box edges rather than half a stroke width beyond them.
void strokeMitered (juce::Graphics& g, const juce::Path& path, float width)
{
    g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// Bounds of the given size centred on (cx, cy); for example (50, 40, 20, 10) gives x 40, y 35, 20
// x 10.
juce::Rectangle<float> ellipseAround (float cx, float cy, float width, float height)
{
    return { cx - width / 2.0f, cy - height / 2.0f, width, height };
}

// Each field is rounded on its own, so the rounded right edge can differ by a pixel from the
// rounded float right edge (x 10.4 and width 10.4 give 10 and 10, right edge 20, while 20.8 would
// round to 21). Used only for text boxes, where that pixel does not matter.
juce::Rectangle<int> rounded (juce::Rectangle<float> r)
{
    return { juce::roundToInt (r.getX()), juce::roundToInt (r.getY()), juce::roundToInt (r.getWidth()), juce::roundToInt (r.getHeight()) };
}

// An open wave of a number of points across the area's width, y given per fraction u (0..1).
template <typename YOf>
juce::Path waveAcross (juce::Rectangle<float> area, int points, YOf yOf)
{
    juce::Path path;

    for (int n = 0; n < points; ++n)
    {
        // u runs from 0 at the left edge to exactly 1 at the right, so points must be at least 2;
        // the callers pass 54 and 56, a step of 1/53 and 1/55.
        const auto u = static_cast<float> (n) / static_cast<float> (points - 1);
        const juce::Point<float> p (area.getX() + u * area.getWidth(), yOf (u));

        // The first point opens the subpath so the wave is not joined to the path's origin.
        if (n == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }

    return path;
}
} // namespace

// The fallback goes through the same clamp as a stored value, so the pictures only ever see 0..1.
float QuoraneHalmoAudioProcessorEditor::MorphPage::readUnitParameter (const char* parameterId, float fallback) const
{
    return clampSafe (readRawParameter (parameterId, fallback), 0.0f, 1.0f);
}

void QuoraneHalmoAudioProcessorEditor::MorphPage::paint (juce::Graphics& g)
{
    // A faint dark wash over the whole page, drawn first so the cards and pictures cover it.
    g.setColour (juce::Colours::black.withAlpha (0.08f));
    g.fillRect (getLocalBounds());

    // The cards go down before the pictures because each picture box sits inside its card; the
    // rectangles come from sections as resized last set them.
    drawSectionPanel (g, sections[bodyModel], "BODY MODEL", bodyModelAccent);
    drawSectionPanel (g, sections[resonanceCore], "RESONANCE CORE", resonanceCoreAccent);
    drawSectionPanel (g, sections[materialBlend], "MATERIAL BLEND", materialBlendAccent);
    drawSectionPanel (g, sections[surfaceCharacter], "SURFACE / CHARACTER", surfaceAccent);

    // One copy of the voice display per paint, so all four pictures are lit by the same glow and
    // tone.
    const auto voices = processor.engine.copyVoiceDisplay();
    const auto light = bodypictures::voiceLight (voices.data(), voices.size());

    PictureFrame frame;
    frame.phase = phase;
    frame.glow = light.glow;
    frame.tone = light.tone;
    // morphMode is read raw, not through the 0..1 clamp, because it is a choice index 0..6; the
    // fallback 3 matches the PictureFrame default.
    frame.bodyType = bodypictures::bodyType (readRawParameter ("morphMode", 3.0f));
    frame.variantValue = readUnitParameter ("halmoBodyVariant", 0.33f);
    // The index is derived from the clamped value, so the name text and the variant track always
    // describe the same variant.
    frame.variant = bodypictures::variantIndex (frame.variantValue);

    drawBodyModel (g, frame);
    drawResonanceCore (g, frame);
    drawMaterialBlend (g, frame);
    drawSurface (g, frame);

    const auto combo = bodyTypeBox.getBounds();
    g.setColour (juce::Colours::white.withAlpha (0.94f));
    g.setFont (juce::Font (11.2f, juce::Font::plain));
    // The caption box is 15 px high and ends 2 px above the combo's top edge.
    g.drawFittedText ("Body Type", combo.getX(), combo.getY() - 17, combo.getWidth(), 15, juce::Justification::centred, 1);
}

void QuoraneHalmoAudioProcessorEditor::MorphPage::drawSectionPanel (juce::Graphics& g, juce::Rectangle<int> section,
                                                                    const juce::String& title, juce::Colour accent) const
{
    // Cards under a pixel wide or high draw nothing, not even the shadow.
    if (section.getWidth() < 1 || section.getHeight() < 1)
        return;

    const auto x = static_cast<float> (section.getX()), y = static_cast<float> (section.getY());
    const auto w = static_cast<float> (section.getWidth()), h = static_cast<float> (section.getHeight());

    g.setColour (juce::Colours::black.withAlpha (0.3f));
    // The shadow is the card's own shape moved 3 px down, so only its lower edge shows past the
    // card.
    g.fillRoundedRectangle (x + 0.5f, y + 3.5f, w - 1.0f, h - 1.0f, 12.0f);

    // The gradient runs diagonally from an accent tint at the top left to near-black at the bottom
    // right, with two darker stops at 0.42 and 0.78.
    juce::ColourGradient body (accent.withAlpha (0.1f), x + 0.5f, y + 0.5f, juce::Colour (0xF0130E0Bu), x + w - 0.5f, y + h - 0.5f, false);
    body.addColour (0.42, juce::Colour (0xE617120Du));
    body.addColour (0.78, juce::Colour (0xF0140F0Cu));
    g.setGradientFill (body);
    g.fillRoundedRectangle (x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f, 12.0f);

    g.setColour (accent.withAlpha (0.28f));
    // An accent outline 1 px inside the edge, then a faint white ring 2.5 px inside with a smaller
    // corner radius (10 against 12) so the two curves stay near parallel.
    g.drawRoundedRectangle (nonNegative (x + 1.0f, y + 1.0f, w - 2.0f, h - 2.0f), 12.0f, 1.2f);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.drawRoundedRectangle (nonNegative (x + 2.5f, y + 2.5f, w - 5.0f, h - 5.0f), 10.0f, 1.0f);

    g.setColour (accent.brighter (0.18f).withAlpha (0.86f));
    g.setFont (juce::Font (11.6f, juce::Font::plain));
    // The title sits in a band at most 24 px high, 12 px in from each side; jmax and jmin keep the
    // text box non-negative and inside the card when the section is small.
    g.drawFittedText (title, section.getX() + 12, section.getY(), juce::jmax (section.getWidth() - 24, 0),
                      juce::jmin (section.getHeight(), 24), juce::Justification::centredLeft, 1);

    g.setColour (accent.withAlpha (0.18f));
    // A 1 px rule just under the title band, inset like the title.
    g.fillRect (nonNegative (x + 12.5f, y + 25.5f, w - 25.0f, 1.0f));
}

juce::Rectangle<float> QuoraneHalmoAudioProcessorEditor::MorphPage::drawVisualBox (juce::Graphics& g, juce::Rectangle<float> box,
                                                                                   juce::Colour accent, float intensity) const
{
    // An empty box is handed back unchanged, so the caller's empty check stops the picture.
    if (box.getWidth() <= 0.0f || box.getHeight() <= 0.0f)
        return box;

    const auto x = box.getX(), y = box.getY(), w = box.getWidth(), h = box.getHeight();

    g.setColour (juce::Colours::black.withAlpha (0.38f));
    g.fillRoundedRectangle (x, y + 2.0f, w, h, 13.0f);

    // Intensity raises the accent's alpha at the first and 0.78 stops; at intensity 0.5 they are
    // 0.0975 and 0.052. Weighted sums can exceed 1, and at() clamps the result.
    juce::ColourGradient body (at (accent, 0.075f + 0.045f * intensity), x, y, juce::Colour (0xF5120D0Au), x + w, y + h, false);
    body.addColour (0.42, juce::Colour (0xF015110Du));
    body.addColour (0.78, at (accent, 0.035f + 0.034f * intensity));
    g.setGradientFill (body);
    g.fillRoundedRectangle (box, 13.0f);

    g.setColour (accent.withAlpha (0.24f));
    g.drawRoundedRectangle (nonNegative (x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f), 13.0f, 1.1f);
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.drawRoundedRectangle (nonNegative (x + 2.0f, y + 2.0f, w - 4.0f, h - 4.0f), 11.0f, 1.0f);

    // The pictures get the inner area, not the box, so they stay clear of the frame and its
    // rounded corners.
    return bodypictures::innerArea (box);
}

void QuoraneHalmoAudioProcessorEditor::MorphPage::drawBodyModel (juce::Graphics& g, const PictureFrame& frame) const
{
    const auto size = readUnitParameter ("halmoBodySize", 0.5f);
    const auto thickness = readUnitParameter ("halmoBodyThickness", 0.44f);
    const auto density = readUnitParameter ("halmoBodyDensity", 0.48f);
    const auto knock = readUnitParameter ("halmoBodyKnock", 0.22f);
    const auto drive = readUnitParameter ("halmoBodyDrive", 0.2f);

    // At the defaults the intensity is 0.48 x 0.3 + 0.5 x 0.4 + 0.2 x 0.2 = 0.384.
    const auto inner = drawVisualBox (g, bodypictures::pictureBox (sections[bodyModel]), bodyModelAccent,
                                      density * 0.3f + size * 0.4f + drive * 0.2f);
    if (inner.getWidth() <= 0.0f || inner.getHeight() <= 0.0f)
        return;

    const auto P = frame.phase, G = frame.glow, T = frame.tone, v = frame.variantValue;
    const auto type = frame.bodyType;
    // The inner area splits into a name line, a variant track and the area the body shape fills.
    const auto columns = bodypictures::bodyModelColumns (inner);

    g.setColour (juce::Colours::white.withAlpha (0.84f));
    g.setFont (juce::Font (14.2f, juce::Font::plain));
    g.drawText (bodypictures::bodyNameText (type, frame.variant), rounded (columns.nameLine), juce::Justification::centredLeft, false);

    g.setColour (bodyModelAccent.withAlpha (0.13f));
    g.fillRoundedRectangle (columns.variantTrack, 4.0f);
    g.setColour (bodyModelAccent.withAlpha (0.58f));
    // The filled part of the track is proportional to the variant value, so the default 0.33 fills
    // a third of it.
    g.fillRoundedRectangle (columns.variantTrack.withWidth (juce::jmax (columns.variantTrack.getWidth() * v, 0.0f)), 4.0f);

    // The glow G feeds the shape, so a louder voice also changes the body's outline.
    const auto shape = bodypictures::bodyShape (columns.bodyArea, size, thickness, density, drive, G);
    const auto cx = shape.centre.x, cy = shape.centre.y, W = shape.width, H = shape.height;
    const auto colour = bodyColour (type);

    // Type 4 is drawn as ellipses in place of a silhouette. At v = 0 the outer ring is 1.05 W x
    // 1.02 H with a hole 0.48 x 0.42 of it; at v = 1 it is 1.25 W x 1.3 H with a hole 0.66 x 0.62.
    if (type == 4)
    {
        // The hollow body: a ring whose hole opens with the variant.
        const auto outerW = (1.05f + 0.2f * v) * W, outerH = (1.02f + 0.28f * v) * H;
        const auto holeW = (0.48f + 0.18f * v) * outerW, holeH = (0.42f + 0.2f * v) * outerH;

        g.setColour (at (colour, 0.07f + 0.1f * density));
        g.fillEllipse (ellipseAround (cx, cy, outerW, outerH));
        g.setColour (at (colour.brighter (0.2f), 0.3f + 0.12f * drive));
        g.drawEllipse (ellipseAround (cx, cy, outerW, outerH), shape.lineWidth);
        g.setColour (at (juce::Colours::black, 0.2f + 0.12f * v));
        // The hole is black drawn over the outer fill, so it darkens the body rather than cutting
        // through to the box.
        g.fillEllipse (ellipseAround (cx, cy, holeW, holeH));
        g.setColour (at (colour.brighter (0.3f), 0.18f + 0.16f * G));
        g.drawEllipse (ellipseAround (cx, cy, holeW, holeH), 1.2f);
    }
    else
    {
        // Every other type takes its outline from bodySilhouette, filled faintly and stroked with
        // the shape's line width.
        const auto silhouette = bodypictures::bodySilhouette (type, shape);
        g.setColour (at (colour, 0.07f + 0.1f * density));
        g.fillPath (silhouette);
        g.setColour (at (colour.brighter (0.18f), 0.28f + 0.15f * drive + 0.08f * G));
        strokeMitered (g, silhouette, shape.lineWidth);
    }

    // Types 3 and 4 fall to the default and get no surface detail beyond the outline.
    switch (type)
    {
        case 0:   // wood grain, swaying with the phase
            g.setColour (at (colour.brighter (0.18f), 0.08f + 0.08f * density));
            for (int n = 0; n < 5; ++n)
            {
                // Five lines spaced evenly over 0.56 H about the centre; each right end is moved
                // by 3 sin(5f + P) px, so the lines tilt and sway at staggered offsets.
                const auto f = static_cast<float> (n) / 4.0f;
                const auto yn = cy - 0.28f * H + 0.56f * H * f;
                g.drawLine (cx - 0.38f * W, yn, cx + 0.38f * W, yn + 3.0f * std::sin (5.0f * f + P), 1.0f);
            }
            break;

        case 1:
        case 6:   // glints circling the centre; the sixth lands on the first
        {
            g.setColour (at (colour.brighter (0.35f), 0.1f + 0.14f * T + 0.08f * G));
            // The circle grows with the variant from 0.16 W to 0.32 W in radius and is squashed to
            // 0.58 of that vertically.
            const auto r = (0.16f + 0.16f * v) * W;
            for (int j = 0; j < 6; ++j)
            {
                const auto a = twoPi * static_cast<float> (j) / 5.0f + 0.2f * P;
                const auto px = cx + std::cos (a) * r, py = cy + std::sin (a) * r * 0.58f;
                g.drawLine (px - 4.0f, py + 4.0f, px + 4.0f, py - 4.0f, 1.0f + 0.6f * v);
            }
            break;
        }

        case 2:   // brushed strokes across the plate
            g.setColour (at (colour.brighter (0.18f), 0.09f + 0.12f * drive));
            for (int n = 0; n < 4; ++n)
            {
                // Four strokes from cx - 0.34 W to cx + 0.34 W in steps of 0.68 W / 3, each
                // slanted 6 px to the right over its height.
                const auto xn = cx - 0.34f * W + 0.68f * W * static_cast<float> (n) / 3.0f;
                g.drawLine (xn, cy - 0.35f * H, xn + 6.0f, cy + 0.35f * H, 1.1f);
            }
            break;

        case 5:   // a dark core
            g.setColour (at (juce::Colours::black, 0.16f + 0.14f * v));
            // The core is 0.46 of the body's width and height, centred on it.
            g.fillEllipse (cx - 0.23f * W, cy - 0.23f * H, 0.46f * W, 0.46f * H);
            break;

        default:
            break;
    }

    // Where the knock strikes: left for a soft knock, right for a hard one.
    const auto d = 8.0f + 10.0f * knock + 4.0f * G;
    g.setColour (at (juce::Colours::white, 0.07f + 0.16f * knock + 0.1f * G));
    g.fillEllipse (ellipseAround (cx - 0.28f * W + 0.56f * W * knock, cy, d, d));
}

void QuoraneHalmoAudioProcessorEditor::MorphPage::drawResonanceCore (juce::Graphics& g, const PictureFrame& frame) const
{
    const auto Q = readUnitParameter ("halmoBodyModalQ", 0.5f);
    const auto R = readUnitParameter ("halmoBodyResonance", 0.52f);
    const auto D = readUnitParameter ("halmoBodyDecay", 0.46f);
    const auto S = readUnitParameter ("halmoBodySpread", 0.36f);
    const auto Dm = readUnitParameter ("halmoBodyDamping", 0.32f);

    // At the defaults the intensity is 0.55 x 0.52 + 0.25 x 0.46 + 0.18 x 0.5 = 0.491.
    const auto inner = drawVisualBox (g, bodypictures::pictureBox (sections[resonanceCore]), resonanceCoreAccent,
                                      0.55f * R + 0.25f * D + 0.18f * Q);
    if (inner.getWidth() <= 0.0f || inner.getHeight() <= 0.0f)
        return;

    const auto P = frame.phase, G = frame.glow;
    const auto c = inner.getCentre();
    // The innermost ring's size is a share of the box's shorter side; R = 0.52 with no glow gives
    // 0.212 of it.
    const auto base = (0.16f + 0.1f * R + 0.018f * G) * juce::jmin (inner.getWidth(), inner.getHeight());

    // Five modal rings, spread and flattened by the spread and Q, each breathing with the decay.
    g.setColour (at (resonanceCoreAccent, (0.055f + 0.05f * R + 0.025f * G) * (1.0f - 0.38f * Dm)));
    for (int n = 0; n < 5; ++n)
    {
        const auto f = static_cast<float> (n) / 4.0f;
        // Each ring's pulse swings between 0 and D at its own rate (0.72 to 0.96 of the phase) and
        // offset, so the rings never breathe in step.
        const auto pulse = D * (0.5f + 0.5f * std::sin ((0.72f + 0.24f * f) * P + 2.3f * f));
        // The outermost ring (f = 1) reaches (1.82 + 0.7 S) base across, 2.072 base at S = 0.36,
        // and (1.2 + 0.44 Q) base high, 1.42 base at Q = 0.5; the innermost starts at 1 x 0.62
        // base, so every ring is wider than tall.
        const auto rx = (1.0f + (0.82f + 0.7f * S) * f) * base + (7.0f + 3.0f * G) * pulse;
        const auto ry = (0.62f + (0.58f + 0.44f * Q) * f) * base + (4.0f + 2.0f * G) * pulse;
        g.drawEllipse (c.x - rx, c.y - ry, 2.0f * rx, 2.0f * ry, 1.0f + 0.7f * Q + 0.25f * G);
    }

    // The decay wave across the box.
    const auto amplitude = inner.getHeight() * (0.05f + 0.12f * R + 0.025f * G) * (1.0f - 0.48f * Dm);
    // The wave spans 1.5 + 3 S cycles across the box (2.58 at S = 0.36) and scrolls as the phase
    // grows; the lambda's references are used only inside this call.
    const auto wave = waveAcross (inner, 54, [&] (float u) { return c.y + amplitude * std::sin (twoPi * u * (1.5f + 3.0f * S) + P); });
    g.setColour (at (resonanceCoreAccent.brighter (0.2f), 0.24f + 0.22f * R + 0.08f * G));
    strokeMitered (g, wave, 1.4f + Q + 0.4f * G);
}

void QuoraneHalmoAudioProcessorEditor::MorphPage::drawMaterialBlend (juce::Graphics& g, const PictureFrame& frame) const
{
    struct Material
    {
        const char* parameterId;
        float fallback;
        juce::uint32 colour;
        const char* letter;
    };

    // The table's order must match the enum below and the index handed to materialBar, or bars,
    // letters and details would fall out of step. The fallbacks add up to 1.35.
    static constexpr Material materials[] = {
        { "halmoBodyWood", 0.35f, 0xFFD88A49, "W" },  { "halmoBodyGlass", 0.25f, 0xFFC4E0E0, "G" },
        { "halmoBodyMetal", 0.25f, 0xFFD8BE8C, "M" }, { "halmoBodyDark", 0.2f, 0xFF846558, "D" },
        { "halmoBodyCavity", 0.3f, 0xFFC0804E, "C" },
    };
    enum { wood, glass, metal, dark, cavity };

    float values[5] {};
    float sum = 0.0f;
    for (size_t n = 0; n < 5; ++n)
    {
        values[n] = readUnitParameter (materials[n].parameterId, materials[n].fallback);
        sum += values[n];
    }

    // The sum is at most 5, so the intensity is at most 0.8; at the defaults it is 0.216.
    const auto inner = drawVisualBox (g, bodypictures::pictureBox (sections[materialBlend]), materialBlendAccent, 0.16f * sum);
    if (inner.getWidth() <= 0.0f || inner.getHeight() <= 0.0f)
        return;

    const auto P = frame.phase, G = frame.glow, T = frame.tone;
    const auto y = inner.getY(), h = inner.getHeight();

    for (int n = 0; n < 5; ++n)
    {
        const auto c = values[n];
        const auto cm = juce::Colour (materials[n].colour);
        const auto bar = bodypictures::materialBar (inner, n, c, G);
        const auto xn = bar.getX(), yb = bar.getY(), m = bar.getWidth(), B = bar.getHeight();

        g.setColour (materialBlendAccent.withAlpha (0.075f));
        // A faint track behind each bar, stopping 16 px short of the bottom of the area to leave a
        // strip for the letter.
        g.fillRoundedRectangle (nonNegative (xn, y + 4.0f, m, h - 20.0f), 5.0f);

        // A diagonal gradient whose alpha grows with the material's value at both ends.
        juce::ColourGradient fill (at (cm, 0.18f + 0.24f * c), xn, yb, at (cm.brighter (0.35f), 0.2f + 0.3f * c), xn + m, yb + B, false);
        g.setGradientFill (fill);
        g.fillRoundedRectangle (bar, 5.0f);
        g.setColour (at (cm.brighter (0.22f), 0.22f + 0.2f * c));
        g.drawRoundedRectangle (nonNegative (xn + 0.5f, yb + 0.5f, m - 1.0f, B - 1.0f), 5.0f, 1.0f);

        switch (n)
        {
            case wood:   // grain lines swaying with the phase
                g.setColour (at (cm.brighter (0.18f), 0.1f + 0.1f * c));
                for (int k = 0; k < 4; ++k)
                {
                    const auto f = static_cast<float> (k) / 3.0f;
                    const auto yl = yb + (0.18f + 0.64f * f) * B;
                    g.drawLine (xn + 4.0f, yl, xn + m - 4.0f, yl + 2.0f * std::sin (5.0f * f + P), 1.0f);
                }
                break;

            case glass:   // glints drifting down the bar and starting over
                g.setColour (at (juce::Colours::white, 0.08f + 0.16f * c + 0.04f * T));
                for (int k = 0; k < 4; ++k)
                {
                    const auto f = static_cast<float> (k) / 3.0f;
                    const auto gx = xn + (0.2f + 0.6f * f) * m;
                    // fmod wraps each glint's drop to 0..0.65 of the bar, so it falls from 0.18 B
                    // to 0.83 B and starts over; at about 0.032 phase a tick one fall takes about
                    // 677 ticks, some 22 s at 33 ms.
                    const auto gy = yb + (0.18f + std::fmod (0.03f * P + 1.7f * f, 0.65f)) * B;
                    g.drawLine (gx - 3.0f, gy + 4.0f, gx + 4.0f, gy - 4.0f, 1.0f);
                }
                break;

            case metal:   // brushed strokes down the bar
                g.setColour (at (cm.brighter (0.12f), 0.09f + 0.15f * c));
                for (int k = 0; k < 5; ++k)
                {
                    // Five strokes at 0.15, 0.325, 0.5, 0.675 and 0.85 of the bar's width, each
                    // slanted 3 px.
                    const auto mx = xn + (0.15f + 0.175f * static_cast<float> (k)) * m;
                    g.drawLine (mx, yb + 3.0f, mx + 3.0f, yb + B - 3.0f, 1.0f);
                }
                break;

            case dark:
                g.setColour (at (juce::Colours::black, 0.13f + 0.28f * c));
                // A dark band 0.56 of the bar wide and 0.8 of it high, centred.
                g.fillRoundedRectangle (xn + 0.22f * m, yb + 0.1f * B, 0.56f * m, 0.8f * B, 4.0f);
                break;

            case cavity:
            {
                // The hole's diameter runs from 0.26 to 0.48 of the bar's shorter side as the
                // cavity value grows.
                const auto e = (0.26f + 0.22f * c) * juce::jmin (B, m);
                const auto hole = ellipseAround (bar.getCentreX(), bar.getCentreY(), e, e);
                g.setColour (at (juce::Colours::black, 0.15f + 0.22f * c));
                g.fillEllipse (hole);
                g.setColour (at (cm.brighter (0.35f), 0.1f + 0.15f * c));
                g.drawEllipse (hole, 1.0f);
                break;
            }

            default:
                break;
        }

        g.setColour (juce::Colours::white.withAlpha (0.5f));
        g.setFont (juce::Font (9.5f, juce::Font::plain));
        // The letter sits in a 12 px strip 13 px above the area's bottom, under the track.
        g.drawText (materials[n].letter, rounded ({ xn, y + h - 13.0f, m, 12.0f }), juce::Justification::centred, false);
    }

    // Dust over the bars, thicker with more glass, metal and cavity.
    const auto amount = 0.35f * values[glass] + 0.3f * values[metal] + 0.18f * values[cavity] + 0.1f * G;
    // At the defaults the amount is 0.2165, giving the dust an alpha of about 0.054.
    g.setColour (at (materialBlendAccent.brighter (0.2f), 0.028f + 0.12f * amount));
    for (int n = 0; n < 22; ++n)
        g.fillEllipse (bodypictures::dustDot (inner, n, amount));
}

void QuoraneHalmoAudioProcessorEditor::MorphPage::drawSurface (juce::Graphics& g, const PictureFrame& frame) const
{
    const auto Bl = readUnitParameter ("halmoBodyBloom", 0.42f);
    const auto Sh = readUnitParameter ("halmoBodyShimmer", 0.28f);
    const auto Ai = readUnitParameter ("halmoBodyAir", 0.3f);
    const auto Wa = readUnitParameter ("halmoBodyWarp", 0.18f);

    // At the defaults the intensity is 0.24 x 0.28 + 0.34 x 0.42 + 0.24 x 0.3 + 0.18 x 0.18 =
    // 0.3144.
    const auto inner = drawVisualBox (g, bodypictures::pictureBox (sections[surfaceCharacter]), surfaceAccent,
                                      0.24f * Sh + 0.34f * Bl + 0.24f * Ai + 0.18f * Wa);
    if (inner.getWidth() <= 0.0f || inner.getHeight() <= 0.0f)
        return;

    const auto P = frame.phase, G = frame.glow;
    const auto y = inner.getY(), h = inner.getHeight();

    // Four flowing lines, wavier with warp, taller with bloom, sloping down with air.
    for (int n = 0; n < 4; ++n)
    {
        // The four lines rest from 0.25 h to 0.43 h down the area and move at 0.5 to 0.74 of the
        // phase.
        const auto f = static_cast<float> (n) / 3.0f;
        const auto line = waveAcross (inner, 56, [&] (float u)
        {
            // The air term grows with u, so at the right edge a line sits 0.1 Ai h higher on
            // screen (smaller y) than at the left.
            return y + (0.25f + 0.18f * f) * h + h * (0.04f + 0.08f * Bl + 0.018f * G) * std::sin (twoPi * u * (1.0f + 4.0f * Wa) + (0.5f + 0.24f * f) * P)
                   - 0.1f * Ai * h * u;
        });
        g.setColour (at (surfaceAccent, 0.1f + 0.12f * Bl + 0.04f * f + 0.04f * G));
        strokeMitered (g, line, 1.0f + 1.1f * Sh + 0.3f * G);
    }

    // Fourteen shimmering dots bobbing across the middle.
    const auto d = 1.4f + 3.4f * Sh + 1.2f * Ai + 1.1f * G;
    g.setColour (at (surfaceAccent.brighter (0.25f), 0.1f + 0.26f * Sh + 0.06f * G));
    for (int j = 0; j < 14; ++j)
    {
        // u runs from 0 to 1, so the first dot sits on the left edge of the area and the last on
        // the right.
        const auto u = static_cast<float> (j) / 13.0f;
        // Each dot bobs about mid-height at its own rate (0.55 to 0.85 of the phase) and offset,
        // and warp deepens the swing.
        const auto cy = y + h / 2.0f + h * (0.12f + 0.12f * Wa + 0.025f * G) * std::sin ((0.55f + 0.3f * u) * P + 6.0f * u);
        g.fillEllipse (ellipseAround (inner.getX() + u * inner.getWidth(), cy, d, d));
    }
}
