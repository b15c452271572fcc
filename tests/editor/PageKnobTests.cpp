#include "editor/EditorTestSupport.h"
#include "editor/PageKnob.h"
#include "editor/RoundDrawing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace pageknobtests
{
namespace
{
using editortest::brightness;
using editortest::pixel;
using editortest::sameImage;
using editortest::snapshot;
using PageKnob = QuoraneHalmoAudioProcessorEditor::PageKnob;

const juce::Colour blueAccent (0xFF3080F0u);

// The knob's children in the order it adds them: slider, caption, value text.
using editortest::captionLabelOf;
using editortest::valueLabelOf;

// A knob large enough to sample its drawing: the slider gets (2, 18, 196, 195), so the knob's
// square is 188 px across, centred at (100, 115.5), and its track runs at radius 0.37 x 188.
struct LargeKnob
{
    explicit LargeKnob (int formatCode = PageKnob::percent) : knob ("Mix", blueAccent, formatCode) { knob.setSize (200, 230); }

    juce::Colour at (const juce::Image& image, float degrees, float radius = trackRadius) const
    {
        const auto p = rounddrawing::pointOnCircle (centre, radius, degrees);
        return pixel (image, p.x, p.y);
    }

    static constexpr float trackRadius = 0.37f * 188.0f;
    const juce::Point<float> centre { 100.0f, 115.5f };
    PageKnob knob;
};

bool isBlue (juce::Colour c) { return c.getBlue() > c.getRed() + 80; }

float sweepDegrees (float proportion) { return 132.0f + 276.0f * proportion; }
} // namespace

TEST (PageKnobText, EveryFormatCodeAtItsEdgeValues)
{
    struct Case
    {
        int code;
        double value;
        const char* text;
    };

    const Case cases[] = {
        { 0, 0.5, "50%" },           { 0, 0.125, "12%" },       { 0, 1.0, "100%" },     // whole percent, halves to even
        { 1, 7.0, "+7 st" },         { 1, 0.4, "0 st" },        { 1, -0.4, "0 st" },    { 1, -12.0, "-12 st" }, { 1, 2.5, "+2 st" },
        { 2, 12.5, "+12.5 ct" },     { 2, -3.0, "-3.0 ct" },    { 2, 0.04, "+0.0 ct" }, { 2, -0.04, "-0.0 ct" },
        { 2, -0.0, "0.0 ct" },       { 2, 0.0, "0.0 ct" },
        { 3, 20.0, "20 Hz" },        { 3, 440.0, "440 Hz" },    { 3, 999.4, "999 Hz" }, { 3, 999.6, "1000 Hz" },
        { 3, 1000.0, "1.00 kHz" },   { 3, 2500.0, "2.50 kHz" }, { 3, 9999.9, "10.00 kHz" }, { 3, 10000.0, "10.0 kHz" },
        { 3, 12000.0, "12.0 kHz" },  { 3, 20000.0, "20.0 kHz" },
        { 4, 0.001, "1 ms" },        { 4, 0.25, "250 ms" },     { 4, 0.9996, "1000 ms" }, { 4, 1.0, "1.00 s" }, { 4, 1.5, "1.50 s" },
        { 5, 3.0, "3" },             { 5, 15.5, "16" },         { 5, 14.5, "14" },
        { 6, 0.25, "0.250 Hz" },     { 6, 20.0, "20.000 Hz" },
        { 7, 0.0, "ROOM" },          { 7, 2.0, "HALL" },        { 7, 5.0, "CLOUD" },    { 7, 7.3, "CLOUD" },    { 7, -1.0, "ROOM" },
        { 8, 0.0, "STEREO" },        { 8, 2.0, "PING PONG" },   { 8, 4.4, "DUB" },
        { 9, -0.2, "FINGER" },       { 9, 0.25, "FELT" },       { 9, 0.5, "WOOD" },     { 9, 1.0, "HAMMER" },   { 9, 3.0, "HAMMER" },
        { 10, 0.0, "VAR 1" },        { 10, 0.33, "VAR 3" },     { 10, 1.0, "VAR 7" },
        { 11, 0.5, "BODY 4" },       { 11, 2.0, "BODY 7" },     { 11, -1.0, "BODY 1" },
        { 12, 0.0, "PURE" },         { 12, 0.34, "HARMONIC" },  { 12, 1.0, "OVERTONE" },
        { 13, 0.25, "+25%" },        { 13, 0.004, "0%" },       { 13, -0.004, "0%" },   { 13, -0.4, "-40%" },
        { 14, 0.5, "0.50" },         { 14, -0.0, "0.00" },      { -1, 3.14159, "3.14" }, { 99, -2.005, "-2.00" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PageKnob::formatValueText (c.value, c.code), c.text) << "code " << c.code << " at " << c.value;
}

TEST (PageKnob, ShowsItsValueAtOnceAndFollowsItsBindingInTheParameterUnits)
{
    // Unbound, the knob starts at 0.5 and shows it before any message is delivered.
    PageKnob percent ("Mix", blueAccent, PageKnob::percent), other ("Mix", blueAccent, 14);
    EXPECT_EQ (valueLabelOf (percent).getText(), "50%");
    EXPECT_EQ (valueLabelOf (other).getText(), "0.50");
    EXPECT_EQ (captionLabelOf (percent).getText(), "Mix");

    QuoraneHalmoAudioProcessor processor;
    editortest::setParametersToDefaults (processor);
    PageKnob cutoff ("Cutoff", blueAccent, PageKnob::hertz), reverb ("Type", blueAccent, PageKnob::reverbTypeName);
    auto& tree = processor.parameters;
    {
        juce::AudioProcessorValueTreeState::SliderAttachment cutoffBinding (tree, "cutoff", cutoff.slider);
        juce::AudioProcessorValueTreeState::SliderAttachment reverbBinding (tree, "reverbType", reverb.slider);

        // The defaults, 3200 Hz and the third reverb type, in the parameters' own units.
        EXPECT_EQ (valueLabelOf (cutoff).getText(), "3.20 kHz");
        EXPECT_EQ (valueLabelOf (reverb).getText(), "HALL");

        auto* cutoffParameter = tree.getParameter ("cutoff");
        cutoffParameter->setValueNotifyingHost (cutoffParameter->convertTo0to1 (440.0f));
        EXPECT_EQ (valueLabelOf (cutoff).getText(), "440 Hz");

        auto* reverbParameter = tree.getParameter ("reverbType");
        reverbParameter->setValueNotifyingHost (reverbParameter->convertTo0to1 (5.0f));
        EXPECT_EQ (valueLabelOf (reverb).getText(), "CLOUD");
    }

    // Binding moves the start value 0.5 into the parameter's range without telling anyone: a
    // parameter that already holds the moved value (the second reverb type; one unison voice)
    // must still be shown, not the text of 0.5.
    for (const auto& [id, code, value, text] : { std::tuple { "reverbType", PageKnob::reverbTypeName, 1.0f, "CHAMBER" },
                                                  std::tuple { "unisonVoices", PageKnob::integer, 1.0f, "1" } })
    {
        auto* parameter = tree.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

        PageKnob knob ("Knob", blueAccent, code);
        juce::AudioProcessorValueTreeState::SliderAttachment binding (tree, id, knob.slider);
        EXPECT_EQ (knob.slider.getValue(), value);
        EXPECT_EQ (valueLabelOf (knob).getText(), text) << id;
    }
}

TEST (PageKnob, LaysOutCaptionKnobAndValueTextInEveryLayout)
{
    struct Case
    {
        const char* name;
        bool square;
        int width, height;
        juce::Rectangle<int> caption, slider, valueText;
    };

    // "Coarse" and "Fine" sit 5 px lower than any other knob of their size; the value text stays
    // at the bottom. Too small a knob gives empty bounds, never negative ones.
    const Case cases[] = {
        { "Cutoff", false, 80, 100, { 0, 0, 80, 16 }, { 2, 18, 76, 65 }, { 0, 85, 80, 15 } },
        { "Coarse", false, 80, 100, { 0, 0, 80, 16 }, { 2, 23, 76, 60 }, { 0, 85, 80, 15 } },
        { "coarse", false, 80, 100, { 0, 0, 80, 16 }, { 2, 18, 76, 65 }, { 0, 85, 80, 15 } },
        { "Mix", true, 80, 100, { 0, 0, 80, 16 }, { 7, 17, 67, 67 }, { 0, 85, 80, 15 } },
        { "Fine", true, 64, 90, { 0, 0, 64, 16 }, { 6, 22, 52, 52 }, { 0, 75, 64, 15 } },
        { "Rate", true, 120, 80, { 0, 0, 120, 16 }, { 37, 17, 47, 47 }, { 0, 65, 120, 15 } },
        { "Mix", false, 10, 10, { 0, 0, 10, 10 }, { 2, 12, 6, 0 }, { 0, 10, 10, 0 } },
        { "Fine", true, 3, 20, { 0, 0, 3, 16 }, { 1, 20, 0, 0 }, { 0, 20, 3, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + (c.square ? " square " : " ") + juce::String (c.width) + " x " + juce::String (c.height));
        PageKnob knob (c.name, blueAccent, PageKnob::percent);
        knob.setSize (c.width, c.height);
        if (c.square)
            knob.setSquareLayout();

        EXPECT_EQ (captionLabelOf (knob).getBounds(), c.caption);
        EXPECT_EQ (knob.slider.getBounds(), c.slider);
        EXPECT_EQ (valueLabelOf (knob).getBounds(), c.valueText);
    }
}

TEST (PageKnobPaint, ValueArcAndPointerFollowTheSlidersNormalisedPosition)
{
    LargeKnob half;
    half.knob.slider.setValue (0.5);
    const auto image = snapshot (half.knob);

    // The arc runs from the lower left over to the top; the rest of the track stays dark.
    EXPECT_TRUE (isBlue (half.at (image, 200.0f))) << half.at (image, 200.0f).toDisplayString (false);
    EXPECT_FALSE (isBlue (half.at (image, 330.0f)));
    EXPECT_GT (brightness (half.at (image, 270.0f, 0.12f * 188.0f)), 450);   // the pointer, straight up
    EXPECT_LT (brightness (half.at (image, 200.0f, 0.12f * 188.0f)), 200);

    // At the start there is no arc at all.
    LargeKnob empty;
    empty.knob.slider.setValue (0.0);
    EXPECT_FALSE (isBlue (empty.at (snapshot (empty.knob), 140.0f)));

    // A square-law rate parameter at 5 Hz is half way along its normalised range: the arc ends
    // at the top, not a quarter of the way along as the plain value would put it.
    QuoraneHalmoAudioProcessor processor;
    LargeKnob rate (PageKnob::rateHertz);
    juce::AudioProcessorValueTreeState::SliderAttachment binding (processor.parameters, "lfo1Rate", rate.knob.slider);
    processor.parameters.getParameter ("lfo1Rate")->setValueNotifyingHost (0.5f);
    EXPECT_EQ (valueLabelOf (rate.knob).getText(), "5.001 Hz");

    const auto rateImage = snapshot (rate.knob);
    EXPECT_TRUE (isBlue (rate.at (rateImage, 255.0f)));
    EXPECT_FALSE (isBlue (rate.at (rateImage, 285.0f)));
    EXPECT_GT (brightness (rate.at (rateImage, 270.0f, 0.12f * 188.0f)), 450);
}

TEST (PageKnobPaint, ChoiceMarksShowTheSelectedTypeForTheTwoTypeCodesOnly)
{
    QuoraneHalmoAudioProcessor processor;
    auto* reverbType = processor.parameters.getParameter ("reverbType");
    reverbType->setValueNotifyingHost (reverbType->convertTo0to1 (3.0f));

    const auto markRadius = LargeKnob::trackRadius + 7.0f;
    const auto markDegrees = [] (int i) { return sweepDegrees (static_cast<float> (i) / 5.0f); };

    for (const auto code : { PageKnob::reverbTypeName, PageKnob::delayTypeName, PageKnob::percent })
    {
        SCOPED_TRACE (code);
        LargeKnob choice (code);
        juce::AudioProcessorValueTreeState::SliderAttachment binding (processor.parameters, "reverbType", choice.knob.slider);
        const auto image = snapshot (choice.knob);

        const bool marked = code != PageKnob::percent;
        EXPECT_EQ (isBlue (choice.at (image, markDegrees (3), markRadius)), marked);
        EXPECT_EQ (brightness (choice.at (image, markDegrees (0), markRadius)) > 100, marked);
        EXPECT_FALSE (isBlue (choice.at (image, markDegrees (4), markRadius)));
    }
}

TEST (PageKnobPaint, ADisabledKnobDimsItsValueMarksButNotItsBody)
{
    QuoraneHalmoAudioProcessor processor;
    LargeKnob knob (PageKnob::reverbTypeName);
    juce::AudioProcessorValueTreeState::SliderAttachment binding (processor.parameters, "reverbType", knob.knob.slider);
    knob.knob.setModulationAmount (-0.2f);
    const auto enabled = snapshot (knob.knob);

    // Disabled through its parent, as a page disables a group of controls.
    juce::Component parent;
    parent.addAndMakeVisible (knob.knob);
    parent.setEnabled (false);
    const auto disabled = snapshot (knob.knob);

    const auto valueDegrees = sweepDegrees (0.2f);   // on the arc, which runs to 0.4 (the default, HALL)
    const auto markDegrees = sweepDegrees (0.4f);
    const auto ringDegrees = sweepDegrees (0.3f);    // the ring runs back from 0.4 to 0.2

    // The arc's line, the selected mark, the pointer and the ring lose most of their light.
    EXPECT_LT (brightness (knob.at (disabled, valueDegrees - 30.0f)) + 150, brightness (knob.at (enabled, valueDegrees - 30.0f)));
    EXPECT_LT (brightness (knob.at (disabled, markDegrees, LargeKnob::trackRadius + 7.0f)) + 150,
               brightness (knob.at (enabled, markDegrees, LargeKnob::trackRadius + 7.0f)));
    EXPECT_LT (brightness (knob.at (disabled, markDegrees, 0.12f * 188.0f)) + 200, brightness (knob.at (enabled, markDegrees, 0.12f * 188.0f)));
    EXPECT_LT (brightness (knob.at (disabled, ringDegrees)) + 150, brightness (knob.at (enabled, ringDegrees)));

    // Body, track and cap do not change.
    for (const auto& [degrees, radius] : { std::pair { 20.0f, 40.0f }, std::pair { 30.0f, LargeKnob::trackRadius }, std::pair { 300.0f, 0.2f * 188.0f } })
        EXPECT_EQ (knob.at (disabled, degrees, radius), knob.at (enabled, degrees, radius)) << degrees;
}

TEST (PageKnobPaint, ModulationRingRunsFromTheValueInTheSignsColour)
{
    const auto ringAt = [] (float value, float amount, float degrees)
    {
        LargeKnob knob;
        knob.knob.slider.setValue (value);
        knob.knob.setModulationAmount (amount);
        return knob.at (snapshot (knob.knob), degrees);
    };

    // Up from the top, in deep orange over the dark track; down from it, in pale gold over the arc.
    const auto upwards = ringAt (0.5f, 0.3f, 320.0f);
    EXPECT_GT (upwards.getRed(), upwards.getBlue() + 60) << upwards.toDisplayString (false);
    EXPECT_GT (upwards.getRed(), ringAt (0.5f, 0.0f, 320.0f).getRed() + 80);

    const auto downwards = ringAt (0.5f, -0.3f, 230.0f);
    EXPECT_GT (downwards.getRed(), ringAt (0.5f, 0.0f, 230.0f).getRed() + 80) << downwards.toDisplayString (false);
    EXPECT_GT (downwards.getGreen(), downwards.getRed() * 0.9f);   // pale gold, not the orange of a rise
    EXPECT_GT (brightness (downwards), 480);

    // No ring for an amount at the threshold, nor where the clamped end equals the value.
    for (const auto& [value, amount] : { std::pair { 0.5f, 0.003f }, std::pair { 1.0f, 0.5f }, std::pair { 0.0f, -0.5f } })
    {
        LargeKnob plain, modulated;
        plain.knob.slider.setValue (value);
        modulated.knob.slider.setValue (value);
        modulated.knob.setModulationAmount (amount);
        EXPECT_TRUE (sameImage (snapshot (plain.knob), snapshot (modulated.knob))) << value << ", " << amount;
    }
}

// A knob too small for its margins draws every part at zero size (all radii and widths held at 0
// or more), which leaves nothing to see but the six choice marks of a type knob around one point
// (a remnant at most 20 px across); it never spreads rings of negative radius over its neighbours.
TEST (PageKnobPaint, TooSmallAKnobPaintsNothingHarmful)
{
    for (const int format : { PageKnob::percent, PageKnob::reverbTypeName })
        for (const auto size : { 0, 3, 8, 12 })
            for (const bool square : { false, true })
            {
                SCOPED_TRACE (testing::Message() << "format " << format << ", size " << size << (square ? ", square" : ""));
                PageKnob knob ("Coarse", blueAccent, format);
                if (square)
                    knob.setSquareLayout();
                knob.setSize (size, size);
                knob.setModulationAmount (0.5f);

                juce::Image image (juce::Image::ARGB, 80, 80, true);
                {
                    juce::Graphics g (image);
                    g.setOrigin ({ 30, 30 });
                    knob.paint (g);
                }
                const auto painted = editortest::paintedBounds (image);
                if (format == PageKnob::percent)
                    EXPECT_TRUE (painted.isEmpty()) << painted.toString();
                EXPECT_LE (painted.getWidth(), 20) << painted.toString();
                EXPECT_LE (painted.getHeight(), 20) << painted.toString();
            }
}

TEST (PageKnobPaint, ScreenshotOfEveryLayoutAndState)
{
    // A strip of knobs on the window's dark background, for people to look at: the default and
    // square layouts, the coarse and fine pair, choice marks, both ring signs and a disabled knob.
    struct Sample
    {
        const char* name;
        int code;
        double value;
        float modulation;
        bool square, enabled;
    };

    const Sample samples[] = {
        { "Cutoff", PageKnob::percent, 0.0, 0.0f, false, true },   { "Mix", PageKnob::percent, 0.5, 0.0f, false, true },
        { "Coarse", PageKnob::percent, 0.75, 0.0f, false, true },  { "Fine", PageKnob::signedPercent, 1.0, 0.0f, false, true },
        { "Rate", PageKnob::exciterTypeName, 0.35, 0.3f, true, true }, { "Depth", PageKnob::cents, 0.6, -0.35f, true, true },
        { "Type", PageKnob::reverbTypeName, 3.0, 0.0f, true, true }, { "Type", PageKnob::delayTypeName, 1.0, 0.2f, true, false },
    };

    juce::Component strip;
    strip.setSize (8 * 84, 112);
    std::vector<std::unique_ptr<PageKnob>> knobs;

    for (const auto& sample : samples)
    {
        auto& knob = *knobs.emplace_back (std::make_unique<PageKnob> (sample.name, juce::Colour (0xFFECA056u), sample.code));
        strip.addAndMakeVisible (knob);
        knob.setBounds (static_cast<int> (knobs.size() - 1) * 84 + 2, 6, 80, 100);
        if (sample.square)
            knob.setSquareLayout();
        if (sample.code == PageKnob::reverbTypeName || sample.code == PageKnob::delayTypeName)
            knob.slider.setRange (0.0, 5.0, 1.0);   // as a six-way choice binds it
        knob.slider.setValue (sample.value, juce::sendNotificationSync);
        knob.setModulationAmount (sample.modulation);
        knob.setEnabled (sample.enabled);
    }

    const auto image = editortest::paintOnBackground (strip, 2.0f);
    editortest::writeScreenshot (image, "page-knobs.png");

    // Every knob drew its body: the pixel just below each centre is lighter than the background.
    for (const auto& knob : knobs)
    {
        const auto centre = 2.0f * (knob->getBoundsInParent().getPosition().toFloat() + knob->slider.getBounds().getCentre().toFloat());
        EXPECT_GT (brightness (pixel (image, centre.x, centre.y + 12.0f)), brightness (juce::Colour (0xFF140F0Cu)));
    }
}
} // namespace pageknobtests
} // namespace
