/*
 * Draws the exciter page: four cards, each holding an animated picture driven by the current
 * parameter values and by a summary of the engine's voices. paint takes its clock from the
 * millisecond counter and passes it to paintAt. paintAt draws the card panels, summarises the
 * voices once into a Frame (glow, tone, time), then calls the four picture routines with that same
 * Frame, so the pictures move together. Each picture reads its own parameters through
 * readUnitParameter, draws its framed box with drawVisualBox and works inside the inset rectangle
 * that call returns, giving up when that rectangle is empty. The helpers below clamp values and
 * sizes so that small areas never give negative widths or diameters.
 */
#include "editor/pages/EnginePage.h"

#include "editor/RoundDrawing.h"

#include <cmath>

namespace
{
using rounddrawing::clampSafe;
using Page = QuoraneHalmoAudioProcessorEditor::EnginePage;

constexpr float pi = juce::MathConstants<float>::pi;

// Names in the order sevenStep yields them: step 0 is the first entry, step 6 the last.
constexpr std::array<const char*, 7> exciterTypeNames { "FINGER", "PICK", "FELT", "WOOD", "METAL", "BOW", "HAMMER" };

// Indexed [exciter type][material variant].
constexpr std::array<std::array<const char*, 7>, 7> exciterVariantNames { {
    { "SOFT PAD", "FLESH", "NAIL", "CALLUS", "MUTE", "FIRM", "SLAP" },
    { "NYLON", "THIN", "MEDIUM", "HEAVY", "SHARP", "DULL", "RIGID" },
    { "SOFT FELT", "DENSE", "CLOTH", "WOOL", "PADDED", "DRY", "MUTED" },
    { "SOFT WOOD", "MEDIUM", "HARD WOOD", "SOLID", "HOLLOW", "CRACKED", "AGED" },
    { "DULL METAL", "BRONZE", "STEEL", "THIN TIN", "BELL", "RUSTED", "STRESSED" },
    { "SOFT HAIR", "ROSIN", "DRY BOW", "PRESSURE", "NOISY", "SCRAPE", "HARSH" },
    { "PADDED", "FELT HAM", "WOOD HAM", "HARD", "HEAVY", "CRACKED", "METAL CAP" },
} };

// A 0..1 value read as one of seven steps.
size_t sevenStep (float value)
{
    // Rounds 6 × value to the nearest step, so each step covers a band centred on k/6. For
    // example, 0.5 gives 3, 0.09 rounds 0.54 up to 1, and 0.08 rounds 0.48 down to 0. jlimit keeps
    // the result a valid index into the seven-entry tables.
    return static_cast<size_t> (juce::jlimit (0, 6, juce::roundToInt (6.0f * clampSafe (value, 0.0f, 1.0f))));
}

// Every alpha, level and parameter reading on this page passes through this clamp to 0..1.
float unit (float value) { return clampSafe (value, 0.0f, 1.0f); }

// Held within lo..hi; when a tiny area makes lo pass hi, lo wins.
float within (float value, float lo, float hi) { return juce::jmax (lo, juce::jmin (value, hi)); }

// Clamping the alpha lets the pictures add weights whose sum can pass 1 (such as 0.48 + 0.24 ×
// glow) without giving JUCE an out-of-range value.
juce::Colour withAlpha (juce::Colour colour, float alpha) { return colour.withAlpha (unit (alpha)); }

// The ellipse is centred on cx, cy rather than placed from a corner; a negative diameter from a
// formula is drawn as zero.
void fillCircle (juce::Graphics& g, float cx, float cy, float diameter)
{
    const auto d = juce::jmax (0.0f, diameter);
    g.fillEllipse (cx - 0.5f * d, cy - 0.5f * d, d, d);
}

// Centred on cx, cy, with width and height clamped at zero, like fillCircle.
void outlineEllipse (juce::Graphics& g, float cx, float cy, float width, float height, float thickness)
{
    const auto w = juce::jmax (0.0f, width), h = juce::jmax (0.0f, height);
    g.drawEllipse (cx - 0.5f * w, cy - 0.5f * h, w, h, thickness);
}

// Used wherever an inset such as w - 1 or w - 24 can go negative on a small area.
juce::Rectangle<float> nonNegative (float x, float y, float w, float h) { return { x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h) }; }

// The four cards: title and accent.
struct SectionStyle
{
    const char* title;
    juce::uint32 accent;
};

// Indexed by Section: paintAt pairs sectionStyles[i] with sections[i], so this order must match
// the enum and `sections`.
constexpr std::array<SectionStyle, Page::numSections> sectionStyles { {
    { "EXCITER TYPE / PERFORMANCE", 0xFFE29A52 },
    { "CONTACT / IMPACT", 0xFFE9C07C },
    { "FRICTION / BOW", 0xFFE0A86F },
    { "TONE / BODY SEND", 0xFFE3B25F },
} };
} // namespace

//==============================================================================================
// What the pictures read.

QuoraneHalmoAudioProcessorEditor::EnginePage::ExciterNames
QuoraneHalmoAudioProcessorEditor::EnginePage::exciterNames (float typeValue, float variantValue)
{
    // The type step picks both the type name and the row of variant names, so one variant value
    // names a different material under each type. Variant 0.5 (step 3) reads CALLUS under FINGER
    // (type 0), and HEAVY under PICK (type 0.17, which rounds to step 1).
    const auto type = sevenStep (typeValue);
    return { exciterTypeNames[type], exciterVariantNames[type][sevenStep (variantValue)] };
}

QuoraneHalmoAudioProcessorEditor::EnginePage::VoiceSummary
QuoraneHalmoAudioProcessorEditor::EnginePage::summariseVoices (const std::array<VoiceDisplayRecord, Engine::numVoices>& voices)
{
    // best starts at 0, so a voice is taken only if its level is above 0. With none taken, tone
    // stays 0 and glow works out to 0.
    float best = 0.0f, age = 0.0f;
    VoiceSummary summary;

    // The loudest voice wins; on a tie the lower slot keeps it.
    for (const auto& voice : voices)
    {
        // A releasing voice still counts, so the glow fades out with the note's tail instead of
        // stopping at note-off.
        if (! voice.active && ! voice.released)
            continue;

        // The amplitude envelope weighs most. For example, ampEnv 1, filterEnv 0.5 and
        // resonanceEnv 0 give 0.74 + 0.09 = 0.83.
        const auto level = unit (0.74f * voice.ampEnv + 0.18f * voice.filterEnv + 0.08f * voice.resonanceEnv);

        if (level > best)
        {
            best = level;
            // Tone and age are taken from the same winning voice and are overwritten only when a
            // louder one appears. For example, filterEnv 0.5, brightnessEnv 0.4 and follower 0
            // give 0.15 + 0.22 = 0.37.
            summary.tone = unit (0.3f * voice.filterEnv + 0.55f * voice.brightnessEnv + 0.15f * voice.filterFollower);
            // A releasing voice is aged by releaseAge instead of age, so its fade is measured from
            // its release.
            age = voice.released ? voice.releaseAge : voice.age;
        }
    }

    // The factor falls from 1 at age 0 towards 0.55. At age 0.5 it is 0.55 + 0.45 × e^-1.3 ≈ 0.67,
    // so a best level of 0.83 gives a glow of about 0.56.
    summary.glow = unit ((0.55f + 0.45f * std::exp (-2.6f * age)) * best);
    return summary;
}

float QuoraneHalmoAudioProcessorEditor::EnginePage::animationTime (double milliseconds)
{
    // 0.0012 units per ms is 1.2 units a second, so the clock wraps every 3000 s. For example,
    // 3,600,000 ms gives 4320 units, which wraps to 720.
    auto t = std::fmod (0.0012 * milliseconds, animationPeriod);
    // fmod keeps the sign of its dividend, so a negative millisecond value leaves a negative
    // remainder; adding one period maps it into 0..animationPeriod.
    if (t < 0.0)
        t += animationPeriod;
    return static_cast<float> (t);
}

float QuoraneHalmoAudioProcessorEditor::EnginePage::readUnitParameter (const juce::String& parameterId, float fallback) const
{
    // getRawParameterValue gives a null pointer for an ID the tree does not hold, and the fallback
    // is returned then. Otherwise the atomic value is read with load() and clamped.
    if (const auto* value = processor.parameters.getRawParameterValue (parameterId))
        return unit (value->load());
    return fallback;
}

//==============================================================================================
// The page.

void QuoraneHalmoAudioProcessorEditor::EnginePage::paint (juce::Graphics& g)
{
    // Reading the counter on each paint moves the pictures on with every repaint the timer asks
    // for. paintAt takes the time as an argument so that a still picture can be drawn at a chosen
    // moment.
    paintAt (g, animationTime (juce::Time::getMillisecondCounterHiRes()));
}

void QuoraneHalmoAudioProcessorEditor::EnginePage::paintAt (juce::Graphics& g, float time)
{
    g.setColour (juce::Colours::black.withAlpha (0.08f));
    g.fillRect (getLocalBounds());

    // Cards are drawn before the pictures, so each picture lies over its card's body.
    for (size_t i = 0; i < sections.size(); ++i)
        drawSectionPanel (g, sections[i], sectionStyles[i].title, juce::Colour (sectionStyles[i].accent), 1.0f);

    // The voices are summarised once per paint and shared through Frame, so all four pictures
    // answer to the same voice at the same instant.
    const auto voices = summariseVoices (processor.engine.copyVoiceDisplay());
    const Frame frame { voices.glow, voices.tone, time };

    // Each picture sits in the band between its card's title and its knob row.
    const auto boxIn = [this] (Section s)
    {
        const auto& section = sections[static_cast<size_t> (s)];
        // The picture starts 20 px in from each side and 16 px below the card top, plus a title
        // offset held to 0..32, and is always 104 px high. A 300 px card starts it at y + 48; a 40
        // px card gets an offset of min(32, 12) = 12 and starts it at y + 28.
        return juce::Rectangle<int> (section.getX() + 20,
                                     section.getY() + 16 + juce::jmin (32, juce::jmax (0, section.getHeight() - 28)),
                                     juce::jmax (0, section.getWidth() - 40), 104).toFloat();
    };

    drawExciterTypeSection (g, boxIn (exciterTypeSection), juce::Colour (sectionStyles[exciterTypeSection].accent), frame);
    drawContactSection (g, boxIn (contactSection), juce::Colour (sectionStyles[contactSection].accent), frame);
    drawFrictionSection (g, boxIn (frictionSection), juce::Colour (sectionStyles[frictionSection].accent), frame);
    drawToneSection (g, boxIn (toneSection), juce::Colour (sectionStyles[toneSection].accent), frame);
}

void QuoraneHalmoAudioProcessorEditor::EnginePage::drawSectionPanel (juce::Graphics& g, juce::Rectangle<int> section,
                                                                     const juce::String& title, juce::Colour accent, float emphasis)
{
    // emphasis, held to 0..1, scales every alpha on the card; paintAt always passes 1.
    const auto e = unit (emphasis);
    const auto x = section.getX(), y = section.getY(), w = section.getWidth(), h = section.getHeight();

    // A card less than 1 px wide or high is not drawn at all.
    if (w < 1 || h < 1)
        return;

    // The half-pixel offset and one-pixel shrink put the edges on pixel centres for the 1 px
    // strokes that follow.
    const auto r = nonNegative (static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f,
                                static_cast<float> (w - 1), static_cast<float> (h - 1));

    // The shadow is the card's shape moved 3 px down, drawn first so that the body covers all of
    // it but the lower edge.
    g.setColour (juce::Colours::black.withAlpha (0.3f * e));
    g.fillRoundedRectangle (r.translated (0.0f, 3.0f), 12.0f);

    // The diagonal runs from an accent tint at the top-left to a dark, almost opaque bottom-right,
    // with two dark stops between them.
    juce::ColourGradient body (withAlpha (accent, 0.1f * e), r.getTopLeft(), juce::Colour (0xFF130E0Bu).withAlpha (0.94f * e),
                               r.getBottomRight(), false);
    body.addColour (0.42, juce::Colour (0xFF17120Du).withAlpha (0.9f * e));
    body.addColour (0.78, juce::Colour (0xFF140F0Cu).withAlpha (0.94f * e));
    g.setGradientFill (body);
    g.fillRoundedRectangle (r, 12.0f);

    g.setColour (withAlpha (accent, 0.28f * e));
    g.drawRoundedRectangle (nonNegative (r.getX() + 0.5f, r.getY() + 0.5f, r.getWidth() - 1.0f, r.getHeight() - 1.0f), 12.0f, 1.2f);

    g.setColour (juce::Colours::white.withAlpha (0.06f * e));
    // The inner highlight sits 2 px inside with a 10 px radius, so its corners follow the outer 12
    // px corner.
    g.drawRoundedRectangle (nonNegative (r.getX() + 2.0f, r.getY() + 2.0f, r.getWidth() - 4.0f, r.getHeight() - 4.0f), 10.0f, 1.0f);

    g.setFont (juce::Font (11.6f, juce::Font::plain));
    g.setColour (withAlpha (accent.brighter (0.18f), 0.86f * e));
    // The title uses the top 24 px with 12 px side margins and is fitted to one line.
    g.drawFittedText (title, x + 12, y, juce::jmax (0, w - 24), juce::jmin (24, h), juce::Justification::centredLeft, 1);

    g.setColour (withAlpha (accent, 0.18f * e));
    // A 1 px rule 25 px below the card top, just under the 24 px title row.
    g.fillRect (nonNegative (r.getX() + 12.0f, r.getY() + 25.0f, r.getWidth() - 24.0f, 1.0f));
}

juce::Rectangle<float> QuoraneHalmoAudioProcessorEditor::EnginePage::drawVisualBox (juce::Graphics& g, juce::Rectangle<float> box,
                                                                                   juce::Colour accent, float intensity)
{
    const auto x = box.getX(), y = box.getY(), w = box.getWidth(), h = box.getHeight();

    // An empty box is returned unchanged and nothing is drawn; the caller's size check then stops
    // the picture.
    if (w <= 0.0f || h <= 0.0f)
        return box;

    g.setColour (juce::Colour (0x61000000u));
    g.fillRoundedRectangle (box.translated (0.0f, 2.0f), 13.0f);

    // intensity lifts only the accent tint at the top-left: 0 gives alpha 0.075, and 1 gives 0.12.
    juce::ColourGradient body (withAlpha (accent, 0.075f + 0.045f * intensity), x, y, juce::Colour (0xF5120D0Au), x + w, y + h, false);
    body.addColour (0.42, juce::Colour (0xF015110Du));
    body.addColour (0.78, withAlpha (accent, 0.035f + 0.03f * intensity));
    g.setGradientFill (body);
    g.fillRoundedRectangle (box, 13.0f);

    g.setColour (accent.withAlpha (static_cast<juce::uint8> (0x38)));
    g.drawRoundedRectangle (nonNegative (x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f), 13.0f, 1.1f);

    g.setColour (juce::Colour (0x0DFFFFFFu));
    g.drawRoundedRectangle (nonNegative (x + 2.0f, y + 2.0f, w - 4.0f, h - 4.0f), 11.0f, 1.0f);

    // The drawing area inside the frame is inset 10 px left and right and 8 px top and bottom. On
    // a tiny box it clamps to empty, and every picture tests for that.
    return nonNegative (x + 10.0f, y + 8.0f, w - 20.0f, h - 16.0f);
}

//==============================================================================================
// The pictures.

// The exciter's name and material over an energy bar, and four dots circling on rings that widen
// with energy and velocity and wobble with humanising.
void QuoraneHalmoAudioProcessorEditor::EnginePage::drawExciterTypeSection (juce::Graphics& g, juce::Rectangle<float> box,
                                                                           juce::Colour accent, const Frame& frame)
{
    // Each fallback is what the picture shows when the tree has no parameter with that ID.
    const auto names = exciterNames (readUnitParameter ("aether", 0.5f), readUnitParameter ("halmoExciterMaterialVariant", 0.33f));
    const auto E = readUnitParameter ("halmoExciterEnergy", 0.55f);
    const auto Vl = readUnitParameter ("halmoExciterVelocity", 0.5f);
    const auto Hu = readUnitParameter ("halmoExciterHumanize", 0.14f);
    const auto G = frame.glow, t = frame.time;

    const auto inner = drawVisualBox (g, box, accent, E);
    const auto x = inner.getX(), y = inner.getY(), w = inner.getWidth(), h = inner.getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    // Mixes the energy setting with the live glow. With E 0.55 and no voice this gives 0.396,
    // which sets the bar fill and the ring and dot alphas.
    const auto glow = unit (0.72f * E + 0.28f * G);

    // Text column on the left, the orbits in the rest.
    const auto cw = juce::jmin (w, 0.38f * w, 180.0f);
    // cw is at most 0.38 w and 180 px (w 300 gives 114). The gap never exceeds what is left, so fw
    // stays at or above zero.
    const auto gap = juce::jmin (w - cw, 8.0f);
    const auto fx = x + cw + gap, fw = w - cw - gap;

    // Text rows are taken from the top down, each capped by the height left, so a short box gives
    // its height to the type row first. y1/r1 and y2/r2 track the next row's top and the height
    // remaining.
    const auto typeHeight = juce::jmin (h, 22.0f);
    g.setFont (juce::Font (15.4f, juce::Font::plain));
    g.setColour (juce::Colour (0xD1FFFFFFu));
    g.drawText (names.type, juce::Rectangle<float> (x, y, cw, typeHeight).toNearestInt(), juce::Justification::centredLeft, false);
    const auto y1 = y + typeHeight, r1 = h - typeHeight;

    const auto variantHeight = juce::jmin (r1, 18.0f);
    g.setFont (juce::Font (11.7f, juce::Font::plain));
    g.setColour (juce::Colour (0xD6E29A52u));
    g.drawText (names.variant, juce::Rectangle<float> (x, y1, cw, variantHeight).toNearestInt(), juce::Justification::centredLeft, false);
    const auto y2 = y1 + variantHeight, r2 = r1 - variantHeight;

    // Energy bar: 6 px high, 3 px above the bottom when there is room.
    const auto barBand = juce::jmin (r2, 12.0f);
    // With a full 12 px band the bar is 6 px high and ends 3 px above the bottom; below a 6 px
    // band its height clamps to zero.
    const auto bar = nonNegative (x, y2 + r2 - barBand + 3.0f, cw, barBand - 6.0f);
    g.setColour (juce::Colour (0x21E29A52u));
    g.fillRoundedRectangle (bar, 4.0f);
    g.setColour (juce::Colour (0x94E29A52u));
    // The fill width follows glow, so 0.396 fills about 40% of the column.
    g.fillRoundedRectangle (bar.withWidth (juce::jmax (0.0f, cw * glow)), 4.0f);

    const auto cx = fx + 0.5f * fw, cy = y + 0.5f * h;
    // Base half-axes of the orbits, centred in the right-hand column. With E 0.55 and no voice,
    // rx0 is 0.279 fw.
    const auto rx0 = (0.235f + 0.08f * E + 0.03f * G) * fw;
    const auto ry0 = (0.145f + 0.06f * Hu) * h;
    const auto dotColour = accent.brighter (0.25f);

    for (int i = 0; i < 4; ++i)
    {
        // k runs 0, 1/3, 2/3, 1 over the four rings, so the outer rings are wider and taller.
        const auto k = static_cast<float> (i) / 3.0f;
        // The caps at 0.47 fw and 0.43 h keep each ring inside the column and the box whatever the
        // settings.
        const auto rx = juce::jmin ((1.0f + 0.34f * k + 0.28f * Vl) * rx0, 0.47f * fw);
        const auto ry = juce::jmin ((0.92f + 0.3f * k + 0.55f * Hu) * ry0, 0.43f * h);

        g.setColour (withAlpha (accent, 0.05f + 0.045f * glow + 0.03f * Vl));
        outlineEllipse (g, cx, cy, 2.0f * rx, 2.0f * ry, 1.0f + 0.45f * E);

        // The angle advances with time at a speed set by velocity and by the ring; the 2.7 k
        // offset starts the dots apart. At Vl 0.5 ring 0 turns 1.325 rad per unit, about 1.6 rad a
        // second.
        const auto theta = (0.7f + 1.25f * Vl) * t * (0.85f + 0.26f * k) + 2.7f * k;
        const auto dx = cx + rx * std::cos (theta);
        // The extra vertical wobble runs at 2.7 times the orbit angle and scales with humanise; at
        // Hu 0 the dot stays on its ellipse.
        const auto dy = cy + ry * std::sin (theta) + (0.02f + 0.012f * k) * Hu * h * std::sin (2.7f * theta);
        // The halo is 3.2 times this diameter and is drawn under the dot.
        const auto d = 2.0f + 0.9f * k + 3.0f * E + Vl + 2.2f * G;

        g.setColour (withAlpha (accent, 0.16f + 0.2f * glow));
        fillCircle (g, dx, dy, 3.2f * d);
        g.setColour (withAlpha (dotColour, 0.48f + 0.24f * glow));
        fillCircle (g, dx, dy, d);
    }
}

// A point of impact: rings spreading from it, rays fanning out to the right and the hammer's
// path swinging in to strike it.
void QuoraneHalmoAudioProcessorEditor::EnginePage::drawContactSection (juce::Graphics& g, juce::Rectangle<float> box,
                                                                       juce::Colour accent, const Frame& frame)
{
    const auto C = readUnitParameter ("halmoExciterContact", 0.35f);
    const auto Hd = readUnitParameter ("halmoExciterHardness", 0.45f);
    const auto Ms = readUnitParameter ("halmoExciterMass", 0.36f);
    const auto Ck = readUnitParameter ("halmoExciterClick", 0.18f);
    const auto Kn = readUnitParameter ("halmoExciterKnock", 0.22f);
    const auto Th = readUnitParameter ("halmoExciterThump", 0.22f);
    const auto G = frame.glow, t = frame.time;

    // m lights the frame and sets the ring size and alpha, the ray alpha and the hammer alpha.
    const auto m = unit (0.35f * Ck + 0.22f * Kn + 0.22f * Th + 0.55f * G);
    const auto inner = drawVisualBox (g, box, accent, m);
    const auto x = inner.getX(), y = inner.getY(), w = inner.getWidth(), h = inner.getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    // The impact point moves right with contact (0.24 w to 0.34 w) and down with thump.
    const auto ix = x + (0.24f + 0.1f * C) * w;
    const auto iy = y + 0.5f * h + 0.08f * Th * h;
    // room is the distance from the impact point to the nearest edge, less 2 px and at least 4; it
    // caps r0 and every ring radius.
    const auto room = juce::jmax (4.0f, juce::jmin (iy - y, y + h - iy, ix - x, x + w - ix) - 2.0f);
    // For example, m 0.3 and Ms 0.36 give r0 = (0.15 + 0.075 + 0.029) h ≈ 0.254 h.
    const auto r0 = juce::jmin ((0.15f + 0.25f * m + 0.08f * Ms) * h, room);

    for (int i = 0; i < 5; ++i)
    {
        // k runs 0..1 in quarters; outer rings are larger, thicker and fainter, down to 0.35 of
        // the innermost ring's alpha.
        const auto k = 0.25f * static_cast<float> (i);
        const auto r = juce::jmin ((0.82f + 0.3f * G) * (0.34f + 1.05f * k) * r0, room);
        g.setColour (withAlpha (accent, (1.0f - 0.65f * k) * (0.12f + 0.12f * m)));
        outlineEllipse (g, ix, iy, 2.0f * r, 2.0f * r, 1.0f + 0.35f * k);
    }

    // Ray ends stay 3 px inside the picture.
    g.setColour (withAlpha (accent.brighter (0.18f), 0.1f + 0.2f * m));

    for (int j = 0; j < 9; ++j)
    {
        // The nine rays fan over 1.44 rad, about ±41° from the horizontal, with the whole fan
        // tilted ±0.12 rad by hardness. Their length swells and shrinks with time.
        const auto a = static_cast<float> (j) / 8.0f;
        const auto length = (0.72f + 0.14f * std::sin (3.1f * a + t)) * (0.18f + 0.15f * Ck + 0.1f * G) * w;
        const auto phi = 1.44f * a - 0.72f + 0.24f * (Hd - 0.5f);
        const auto ex = within (ix + length * std::cos (phi), x + 3.0f, x + w - 3.0f);
        // Knock bends the fan downward, most at the middle ray, where sin(pi a) peaks at 1.
        const auto ey = within (iy + length * std::sin (phi) + 0.14f * Kn * h * std::sin (pi * a), y + 3.0f, y + h - 3.0f);
        g.drawLine (ix, iy, ex, ey, 1.0f + 0.9f * Hd);
    }

    // Every point of the hammer's path stays 4 px inside the top and bottom, so the curve does too.
    const auto lo = y + 4.0f, hi = y + h - 4.0f;
    const auto clampY = [lo, hi] (float value) { return within (value, lo, hi); };

    juce::Path hammer;
    // The path rests 0.18 h below the impact point, runs flat to 7 px short of it, jumps up past
    // it, then curves out to the right edge.
    const auto restY = clampY (iy + 0.18f * h);
    hammer.startNewSubPath (x, restY);
    hammer.lineTo (ix - 7.0f, restY);
    hammer.lineTo (ix, clampY (iy - 0.72f * r0));
    // Mass pushes the first control point further right; thump lowers the curve's right end.
    hammer.cubicTo (ix + (0.12f + 0.15f * Ms) * w, clampY (iy - 0.35f * r0),
                    x + w - 0.18f * w, clampY (iy + (0.08f - 0.12f * Th) * h),
                    x + w, clampY (iy + (0.02f - 0.07f * Th) * h));
    g.setColour (juce::Colours::white.withAlpha (unit (0.12f + 0.2f * m)));
    g.strokePath (hammer, juce::PathStrokeType (1.8f + 0.8f * Hd));
}

// Rosin grain as a fixed scatter of specks, five bowed strands and the line of bow pressure.
void QuoraneHalmoAudioProcessorEditor::EnginePage::drawFrictionSection (juce::Graphics& g, juce::Rectangle<float> box,
                                                                        juce::Colour accent, const Frame& frame)
{
    const auto Fr = readUnitParameter ("halmoExciterFriction", 0.2f);
    const auto Sc = readUnitParameter ("halmoExciterScrape", 0.18f);
    const auto Bw = readUnitParameter ("halmoExciterBow", 0.18f);
    const auto Pr = readUnitParameter ("halmoExciterPressure", 0.34f);
    const auto Gr = readUnitParameter ("halmoExciterGrain", 0.16f);
    const auto G = frame.glow, t = frame.time;

    const auto l = unit (0.4f * Fr + 0.25f * Sc + 0.2f * Bw + 0.35f * G);
    const auto inner = drawVisualBox (g, box, accent, l);
    const auto x = inner.getX(), y = inner.getY(), w = inner.getWidth(), h = inner.getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    // The scatter depends on the grain only, never on time: a hash of the speck's number.
    if (Gr > 0.01f)
    {
        // The speck count runs from 18 at almost no grain to 72 at full; for example, grain 0.16
        // gives round(8.64) + 18 = 27.
        const auto count = juce::roundToInt (54.0f * Gr) + 18;
        const auto diameter = 0.7f + 1.6f * Gr + 0.4f * G;
        g.setColour (withAlpha (accent.brighter (0.22f), 0.035f + 0.12f * Gr));

        for (int i = 0; i < count; ++i)
        {
            // Grain is part of the hash input, so any change to it reshuffles the whole scatter.
            const auto a = 12.9898f * static_cast<float> (i) + 78.233f * Gr;
            // fmod keeps the sine's sign, so u and v lie in -1..1; taking their absolute values
            // puts each speck inside the picture.
            const auto u = std::fmod (std::sin (a) * 43758.547f, 1.0f);
            const auto v = std::fmod (std::sin (1.37f * a + 9.17f) * 24634.635f, 1.0f);
            fillCircle (g, x + std::abs (u) * w, y + std::abs (v) * h, diameter);
        }
    }

    // Strand points stay 3 px inside the picture.
    const auto amplitude = (0.025f + 0.07f * Fr + 0.05f * Sc + 0.03f * G) * h;

    for (int i = 0; i < 5; ++i)
    {
        // The strands' base lines run from 0.18 h to 0.82 h, each with its own phase offset and
        // speed.
        const auto k = 0.25f * static_cast<float> (i);
        const auto phase = (0.88f + 0.2f * k) * t + 2.4f * k;
        const auto base = y + (0.18f + 0.64f * k) * h;

        juce::Path strand;
        for (int j = 0; j < 48; ++j)
        {
            // 48 points span the picture from the left edge (s 0) to the right edge (s 1).
            const auto s = static_cast<float> (j) / 47.0f;
            // A fine ripple whose cycles across the width grow with grain (4 to 12.5) plus a
            // slower sine whose cycles grow with scrape (1.8 to 7.8). The two travel in opposite
            // directions as time runs, and their sum stays within about ±1.56 before scaling by
            // amplitude.
            const auto wave = (0.26f + 0.3f * Gr) * std::sin (2.0f * pi * s * (4.0f + 8.5f * Gr) - 0.63f * phase)
                              + std::sin (2.0f * pi * s * (1.8f + 6.0f * Sc) + phase);
            // Bow makes each strand rise towards the right, and pressure spreads the five strands
            // apart around the middle one.
            const auto py = within (amplitude * wave + base - 0.16f * Bw * h * s + 0.13f * Pr * h * (k - 0.5f), y + 3.0f, y + h - 3.0f);
            const auto px = x + s * w;

            if (j == 0)
                strand.startNewSubPath (px, py);
            else
                strand.lineTo (px, py);
        }

        g.setColour (withAlpha (accent, 0.1f + 0.14f * l + 0.035f * k));
        g.strokePath (strand, juce::PathStrokeType (1.0f + Pr + 0.5f * G));
    }

    // The left end rises from 0.08 h above the bottom at no pressure to 0.64 h at full; for
    // example, pressure 0.34 puts it 0.27 h up. Bow lifts the right end by a further 0.2 h at
    // full, held 4 px inside.
    const auto y0 = y + h - (0.08f + 0.56f * Pr) * h;
    const auto y1 = within (y0 - 0.2f * Bw * h, y + 4.0f, y + h - 4.0f);
    g.setColour (withAlpha (accent.brighter (0.25f), 0.14f + 0.24f * Pr + 0.07f * G));
    g.drawLine (x + 8.0f, y0, x + w - 8.0f, y1, 1.5f + 1.2f * Pr);
}

// What leaves the bridge (left) for the body (right): five curves between a bridge dot and a
// body disc whose outline the tone squashes or stretches.
void QuoraneHalmoAudioProcessorEditor::EnginePage::drawToneSection (juce::Graphics& g, juce::Rectangle<float> box,
                                                                    juce::Colour accent, const Frame& frame)
{
    const auto To = readUnitParameter ("halmoExciterTone", 0.5f);
    const auto Bl = readUnitParameter ("halmoExciterBlur", 0.35f);
    const auto Sd = readUnitParameter ("halmoExciterBodySend", 0.3f);
    const auto Br = readUnitParameter ("halmoExciterBridge", 0.32f);
    const auto Dp = readUnitParameter ("halmoExciterDamping", 0.28f);
    const auto G = frame.glow, Vt = frame.tone, t = frame.time;

    const auto s = unit (0.24f * Br + 0.48f * Sd + 0.34f * G);
    const auto inner = drawVisualBox (g, box, accent, s);
    const auto x = inner.getX(), y = inner.getY(), w = inner.getWidth(), h = inner.getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    // The bridge dot moves right with bridge (0.12 w to 0.21 w); the body disc moves left with
    // send.
    const auto bx = x + (0.12f + 0.09f * Br) * w;
    const auto ox = x + w - (0.12f + 0.11f * Sd) * w;
    const auto cy = y + 0.5f * h;

    for (int i = 0; i < 5; ++i)
    {
        const auto k = 0.25f * static_cast<float> (i);
        // With k − 0.5 running from -0.5 to 0.5, the middle curve is centred and blur widens the
        // fan. The wobble is added to one control point and taken from the other, so the curves
        // sway.
        const auto spread = (0.14f + 0.42f * Bl + 0.08f * G) * (k - 0.5f) * h;
        const auto wobble = std::sin ((0.52f + 0.52f * To + 0.28f * k) * t + 3.0f * k) * h * (0.025f + 0.075f * Bl + 0.03f * Sd);

        juce::Path curve;
        // The ends take only part of the spread, so the curves gather at the dot and the disc; at
        // the body the spread is negated, which crosses the fan.
        curve.startNewSubPath (bx, cy + (0.25f + 0.3f * Br) * spread);
        curve.cubicTo (bx + (0.17f + 0.18f * Br) * w, cy + spread - 0.36f * Bl * h + wobble,
                       ox - (0.17f + 0.16f * Dp) * w, cy - (0.2f + 0.35f * Sd) * spread + 0.18f * To * h - 0.18f * Dp * h - wobble,
                       ox, cy - (0.14f + 0.24f * Dp) * spread);

        g.setColour (withAlpha (accent, 0.075f + 0.13f * s + 0.04f * k));
        g.strokePath (curve, juce::PathStrokeType (1.0f + 1.35f * Sd + 0.65f * Br + 0.35f * G));
    }

    g.setColour (withAlpha (accent, 0.16f + 0.18f * Br + 0.08f * G));
    fillCircle (g, bx, cy, 10.0f + 26.0f * Br + 7.0f * G);

    // For example, send 0.3, damping 0.28 and no voice give 16 + 12.6 + 5.76 ≈ 34 px.
    const auto bodyDiameter = 16.0f + 42.0f * Sd + 8.0f * (1.0f - Dp) + 8.0f * G;
    g.setColour (withAlpha (accent, 0.1f + 0.22f * Sd + 0.1f * G));
    fillCircle (g, ox, cy, bodyDiameter);

    // Held to 0.72..1.28 as a height-to-width ratio. Damping 0.28 and tone 0.5 give 1.128, a
    // slightly taller outline.
    const auto squash = juce::jlimit (0.72f, 1.28f, 1.12f - 0.4f * Dp + 0.24f * To);
    g.setColour (juce::Colours::white.withAlpha (unit (0.07f + 0.12f * To + 0.08f * Vt)));
    outlineEllipse (g, ox, cy, bodyDiameter, squash * bodyDiameter, 1.0f + 0.7f * Sd);
}
