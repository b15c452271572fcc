#include "editor/EditorTestSupport.h"
#include "editor/RoundDrawing.h"
#include "editor/SmallMacroKnob.h"

#include <gtest/gtest.h>

namespace
{
namespace smallmacroknobtests
{
namespace
{
using editortest::brightness;
using editortest::pixel;
using editortest::sameImage;
using editortest::snapshot;
using editortest::warmth;
using SmallMacroKnob = QuoraneHalmoAudioProcessorEditor::SmallMacroKnob;

const juce::Colour teal (0xFF135656u);

// A knob large enough to sample its drawing: the slider gets (4, 28, 192, 192), so the ring runs
// at radius 0.45 x 184 around (100, 124).
struct LargeKnob
{
    explicit LargeKnob (double value, juce::Colour accent = teal) : knob ("WIDTH", accent)
    {
        knob.setSize (200, 228);
        knob.slider.setValue (value);
    }

    juce::Colour at (const juce::Image& image, float degrees, float radius = ringRadius) const
    {
        const auto p = rounddrawing::pointOnCircle (centre, radius, degrees);
        return pixel (image, p.x, p.y);
    }

    static constexpr float ringRadius = 0.45f * 184.0f;
    const juce::Point<float> centre { 100.0f, 124.0f };
    SmallMacroKnob knob;
};

int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));
}

// The grading as the drawing defines it, worked out channel by channel in plain arithmetic.
juce::Colour mix (juce::Colour a, juce::Colour b, float t)
{
    const auto channel = [t] (int x, int y) { return static_cast<juce::uint8> (juce::roundToInt (static_cast<float> (x) + (static_cast<float> (y - x)) * t)); };
    return juce::Colour (channel (a.getRed(), b.getRed()), channel (a.getGreen(), b.getGreen()), channel (a.getBlue(), b.getBlue()));
}
} // namespace

TEST (SmallMacroKnob, PlacesItsKnobUnderTheCaptionAtBothMainViewSizes)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> slider;
    };

    // The big knobs' 80 x 100 cells and the small knobs' 72 x 82; too small a cell gives an empty knob.
    for (const auto& c : { Case { 80, 100, { 4, 24, 72, 72 } }, Case { 72, 82, { 9, 24, 54, 54 } }, Case { 10, 20, { 5, 20, 0, 0 } } })
    {
        SmallMacroKnob knob ("TONE", teal);
        knob.setSize (c.width, c.height);
        EXPECT_EQ (knob.slider.getBounds(), c.slider) << c.width << " x " << c.height;
        EXPECT_EQ (knob.getChildComponent (0)->getBounds(), juce::Rectangle<int> (0, 6, c.width, 16));
    }
}

TEST (SmallMacroKnobPaint, ValueRingRunsClockwiseFromTheBottom)
{
    struct Case
    {
        double value;
        float degrees;
        bool lit;
    };

    // Half a turn ends at the top; a whole turn closes at the bottom; 0.004 is one short segment
    // (90 to 91.44 degrees), and the last segment always ends at the value; 0 draws no ring at all.
    const Case cases[] = { { 0.5, 100.0f, true },  { 0.5, 260.0f, true },  { 0.5, 280.0f, false }, { 0.5, 45.0f, false },
                           { 1.0, 280.0f, true },  { 1.0, 80.0f, true },   { 0.004, 90.7f, true }, { 0.004, 96.0f, false }, { 0.001, 93.0f, false },
                           { 0.0, 90.7f, false },  { 0.0, 200.0f, false } };

    for (const auto& c : cases)
    {
        LargeKnob knob (c.value, juce::Colour (0xFFECA056u));
        const auto colour = knob.at (snapshot (knob.knob), c.degrees);
        EXPECT_EQ (warmth (colour) > 80, c.lit) << c.value << " at " << c.degrees << ": " << colour.toDisplayString (false);
    }

    // The pointer points straight down at 0 and straight up at 0.5.
    for (const auto& [value, up] : { std::pair { 0.0, false }, std::pair { 0.5, true } })
    {
        LargeKnob knob (value);
        const auto image = snapshot (knob.knob);
        const auto pointerRadius = 0.15f * 184.0f;
        EXPECT_GT (brightness (knob.at (image, up ? 270.0f : 90.0f, pointerRadius)), 450) << value;
        EXPECT_LT (brightness (knob.at (image, up ? 90.0f : 270.0f, pointerRadius)), 200) << value;
    }
}

TEST (SmallMacroKnobPaint, RingIsSoftAtTheStartBrightestHalfWayAndWarmAtTheEnd)
{
    // The grading itself: the accent 34% of the way to a pale gold, the accent brightened by 0.22
    // (each channel 255 - (255 - x) / 1.22, truncated), and the accent 40% of the way to orange.
    const juce::Colour soft = mix (teal, juce::Colour (0xFFEAB661u), 0.34f);
    const juce::Colour bright (61, 116, 116);
    const juce::Colour warm = mix (teal, juce::Colour (0xFFECA056u), 0.4f);

    EXPECT_LE (channelDistance (SmallMacroKnob::ringColour (teal, 0.0f), soft), 1);
    EXPECT_LE (channelDistance (SmallMacroKnob::ringColour (teal, 0.5f), bright), 1);
    EXPECT_LE (channelDistance (SmallMacroKnob::ringColour (teal, 0.25f), mix (soft, bright, 0.5f)), 2);
    EXPECT_LE (channelDistance (SmallMacroKnob::ringColour (teal, 95.0f / 96.0f), mix (bright, warm, 2.0f * (95.0f / 96.0f - 0.5f))), 2);

    // Drawn on a full ring, each segment shows its grade: sampled in the middle of the first, the
    // 49th and the last segment (the stroke lies almost opaque over the dark track).
    LargeKnob full (1.0);
    const auto image = snapshot (full.knob);
    const auto segmentMiddle = [] (int n) { return 90.0f + 360.0f * (static_cast<float> (n) + 0.5f) / 96.0f; };

    for (const auto& [segment, expected] : { std::pair { 0, soft }, std::pair { 48, bright }, std::pair { 95, warm } })
    {
        const auto drawn = full.at (image, segmentMiddle (segment));
        EXPECT_LE (channelDistance (drawn, expected), 10) << segment << ": " << drawn.toDisplayString (false);
    }

    EXPECT_GT (channelDistance (full.at (image, segmentMiddle (0)), bright), 20);
}

TEST (SmallMacroKnobPaint, ModulationRingAndNoDisabledLook)
{
    // Up from a quarter turn in deep orange over the dark track; down from three quarters in pale
    // gold over the teal value ring.
    LargeKnob rising (0.25), falling (0.75), plain (0.75);
    rising.knob.setModulationAmount (0.2f);
    falling.knob.setModulationAmount (-0.2f);

    const auto up = rising.at (snapshot (rising.knob), 230.0f);
    EXPECT_GT (up.getRed(), up.getBlue() + 60) << up.toDisplayString (false);

    const auto down = falling.at (snapshot (falling.knob), 320.0f);
    const auto under = plain.at (snapshot (plain.knob), 320.0f);
    EXPECT_GT (down.getRed(), under.getRed() + 100) << down.toDisplayString (false);
    EXPECT_GT (down.getGreen(), down.getRed() * 0.75f);

    // Below the threshold, or clamped to the value at the end of the turn, no ring is drawn.
    for (const auto& [value, amount] : { std::pair { 0.5, 0.003f }, std::pair { 1.0, 0.4f }, std::pair { 0.0, -0.4f } })
    {
        LargeKnob without (value), with (value);
        with.knob.setModulationAmount (amount);
        EXPECT_TRUE (sameImage (snapshot (without.knob), snapshot (with.knob))) << value << ", " << amount;
    }

    // The performance mode dims the whole component; the knob itself draws the same when disabled
    // (only JUCE's caption label greys its text).
    LargeKnob enabled (0.6), disabled (0.6);
    disabled.knob.setEnabled (false);
    const auto knobOnly = [] (LargeKnob& k)
    {
        juce::Image image (juce::Image::ARGB, k.knob.getWidth(), k.knob.getHeight(), true);
        juce::Graphics g (image);
        k.knob.paint (g);
        return image;
    };
    EXPECT_TRUE (sameImage (knobOnly (enabled), knobOnly (disabled)));
}

// A knob too small for its margins draws every part at zero size (all radii and widths held at 0
// or more), which leaves nothing to see: it paints no pixel at all, and never spreads rings of
// negative radius over its neighbours.
TEST (SmallMacroKnobPaint, TooSmallAKnobPaintsNothingHarmful)
{
    for (const auto size : { 0, 4, 9, 30 })
    {
        SCOPED_TRACE (size);
        SmallMacroKnob knob ("TONE", teal);
        knob.setSize (size, size);
        knob.slider.setValue (0.7);
        knob.setModulationAmount (-0.3f);

        juce::Image image (juce::Image::ARGB, 80, 80, true);
        {
            juce::Graphics g (image);
            g.setOrigin ({ 30, 30 });
            knob.paint (g);
        }
        const auto painted = editortest::paintedBounds (image);
        EXPECT_TRUE (painted.isEmpty()) << painted.toString();
    }
}

TEST (SmallMacroKnobPaint, ScreenshotOfValuesAndRings)
{
    struct Sample
    {
        const char* name;
        juce::uint32 accent;
        double value;
        float modulation;
    };

    // The main view's captions and accents at the ring's landmarks, and both ring signs.
    const Sample samples[] = { { "TONE", 0xFFDDAD5C, 0.0, 0.0f },    { "BODY", 0xFFD8A95A, 0.004, 0.0f },  { "DAMP", 0xFF9A5924, 0.25, 0.0f },
                               { "WIDTH", 0xFF135656, 0.5, 0.0f },   { "SPACE", 0xFFAF6529, 0.75, 0.0f },  { "AIR", 0xFFD6CEB3, 1.0, 0.0f },
                               { "WARMTH", 0xFFDDAD5C, 0.3, 0.25f }, { "DIMENSION", 0xFFECA056, 0.7, -0.3f } };

    juce::Component strip;
    strip.setSize (8 * 84, 104);
    std::vector<std::unique_ptr<SmallMacroKnob>> knobs;

    for (const auto& sample : samples)
    {
        auto& knob = *knobs.emplace_back (std::make_unique<SmallMacroKnob> (sample.name, juce::Colour (sample.accent)));
        strip.addAndMakeVisible (knob);
        knob.setBounds (static_cast<int> (knobs.size() - 1) * 84 + 2, 2, 80, 100);
        knob.slider.setValue (sample.value);
        knob.setModulationAmount (sample.modulation);
    }

    const auto image = editortest::paintOnBackground (strip, 2.0f);
    editortest::writeScreenshot (image, "small-macro-knobs.png");

    // The caption of each knob is drawn above it.
    for (const auto& knob : knobs)
    {
        const auto caption = (knob->getBoundsInParent().withHeight (22).withTrimmedTop (6) * 2);
        EXPECT_GT (brightness (editortest::brightestPixel (image, caption)), 450);
    }
}
} // namespace smallmacroknobtests
} // namespace
