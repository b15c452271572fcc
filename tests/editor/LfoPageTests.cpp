#include "editor/EditorTestSupport.h"
#include "editor/PageKnob.h"
#include "editor/pages/LfoPage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
namespace lfopagetests
{
namespace
{
using editortest::Editor;
using LfoPage = Editor::LfoPage;
using PageKnob = Editor::PageKnob;
using Settings = LfoPage::WaveformSettings;
using Rect = juce::Rectangle<int>;

struct LfoPageTest : editortest::EditorFixture
{
    LfoPage& page = *editor->lfoPage;
    juce::AudioProcessorValueTreeState& tree = processor.parameters;

    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = tree.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
};

// The knob's children in the order it adds them: slider, caption, value text.
using editortest::captionOf;
using editortest::valueTextOf;

Settings settings (int shape, float phase, float smooth, float bend, float bias, float depth)
{
    return { shape, phase, smooth, bend, bias, depth };
}

std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.emplace_back (it.x1, it.y1);
    return points;
}

// The page over a dark window with its markers at a given moment, its knobs and combos on top.
juce::Image pagePicture (LfoPage& page, double seconds, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (scale * static_cast<float> (page.getWidth())),
                       juce::roundToInt (scale * static_cast<float> (page.getHeight())), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xFF140F0Cu));
    g.addTransform (juce::AffineTransform::scale (scale));
    page.paintAt (g, seconds);

    for (auto* child : page.getChildren())
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (child->getPosition());
        g.reduceClipRegion (child->getLocalBounds());
        child->paintEntireComponent (g, true);
    }
    return image;
}

// The LFO 1 preview at the design size: plot (342, 73, 211, 46), middle line at y 96.
const Rect designPreview (330, 64, 235, 80);
} // namespace

//==============================================================================================
// Waveform preview

TEST (LfoPreview, ShapesBendAndBiasTheWave)
{
    struct Case
    {
        int shape;
        float bend, bias, x, expected;
    };

    const Case cases[] = {
        { LfoPage::sine, 0.5f, 0.5f, 0.0f, 0.0f },           { LfoPage::sine, 0.5f, 0.5f, 0.25f, 1.0f },
        { LfoPage::sine, 0.5f, 0.5f, 1.25f, 1.0f },          { LfoPage::sine, 0.5f, 0.5f, -0.25f, -1.0f },      // any cycle
        { LfoPage::triangle, 0.5f, 0.5f, 0.0f, -1.0f },      { LfoPage::triangle, 0.5f, 0.5f, 0.5f, 1.0f },
        { LfoPage::triangle, 0.5f, 0.5f, 0.25f, 0.0f },
        { LfoPage::saw, 0.5f, 0.5f, 0.0f, -1.0f },           { LfoPage::saw, 0.5f, 0.5f, 0.75f, 0.5f },
        { LfoPage::stepped, 0.5f, 0.5f, 0.1f, 0.38268343f }, { LfoPage::stepped, 0.5f, 0.5f, 0.0624f, 0.0f },    // first step flat
        { LfoPage::stepped, 0.5f, 0.5f, 0.999f, -0.38268343f },
        { 9, 0.5f, 0.5f, 0.25f, 1.0f },                      { -1, 0.5f, 0.5f, 0.25f, 1.0f },                    // unknown: sine
        // Bend: above 0.5 the unipolar wave is raised to a power above 1 and sags; below, it bulges.
        { LfoPage::sine, 1.0f, 0.5f, 0.0f, -0.9375f },       { LfoPage::sine, 0.0f, 0.5f, 0.0f, 0.9375f },
        { LfoPage::sine, 1.0f, 0.5f, 0.25f, 1.0f },          { LfoPage::sine, 0.0f, 0.5f, 0.75f, -1.0f },        // ends stay put
        { LfoPage::saw, 0.5004f, 0.5f, 0.75f, 0.5f },        { LfoPage::saw, 0.4996f, 0.5f, 0.75f, 0.5f },       // dead zone
        // Bias shifts by up to 0.6 and the result stays within -1..1.
        { LfoPage::sine, 0.5f, 1.0f, 0.25f, 1.0f },          { LfoPage::sine, 0.5f, 1.0f, 0.75f, -0.4f },
        { LfoPage::sine, 0.5f, 0.0f, 0.25f, 0.4f },          { LfoPage::sine, 0.5f, 0.0f, 0.75f, -1.0f },
        { LfoPage::saw, 0.5f, 0.75f, 0.75f, 0.8f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (LfoPage::evaluateShape (c.shape, c.bend, c.bias, c.x), c.expected, 2.0e-6f)
            << "shape " << c.shape << " bend " << c.bend << " bias " << c.bias << " at " << c.x;

    // Just outside the dead zone the bend acts.
    EXPECT_LT (LfoPage::evaluateShape (LfoPage::saw, 0.5006f, 0.5f, 0.75f), 0.4995f);

    // Whatever comes in, the value stays within -1..1 (NaN included, which reads as the bottom).
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto x : { nan, std::numeric_limits<float>::infinity(), -1.0e9f, 3.3f })
        for (const auto bend : { nan, -2.0f, 0.0f, 3.0f })
            for (const auto bias : { nan, -5.0f, 0.5f, 5.0f })
                for (int shape = -1; shape <= 4; ++shape)
                {
                    const auto v = LfoPage::evaluateShape (shape, bend, bias, x);
                    EXPECT_TRUE (v >= -1.0f && v <= 1.0f) << v << " shape " << shape << " bend " << bend << " bias " << bias << " at " << x;
                }
}

TEST (LfoPreview, MarkerRunsAtTheRateHeldWithinItsRange)
{
    struct Case
    {
        float rate;
        double seconds;
        float expected;
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();

    const Case cases[] = {
        { 0.25f, 3.0, 0.75f },      { 2.0f, 10.3, 0.6f },      { 1.0f, -0.25, 0.75f },     // negative time wraps forward
        { 0.001f, 250.0, 0.25f },   { 0.0f, 250.0, 0.25f },    { -3.0f, 250.0, 0.25f },    { nan, 250.0, 0.25f },   // as 0.001 Hz
        { 20.0f, 0.0125, 0.25f },   { 25.0f, 0.0125, 0.25f },  { infinity, 0.0125, 0.25f },                         // as 20 Hz
    };

    for (const auto& c : cases)
        EXPECT_NEAR (LfoPage::markerPhase (c.rate, c.seconds), c.expected, 1.0e-4f) << c.rate << " Hz at " << c.seconds << " s";

    // Always within [0, 1): also a hair before a whole cycle, and on the running clock.
    EXPECT_EQ (LfoPage::markerPhase (1.0f, 5.0 - 1.0e-12), 0.0f);
    for (const auto rate : { 0.001f, 0.3f, 7.0f, 20.0f })
    {
        const auto m = LfoPage::markerPhase (rate);
        EXPECT_TRUE (m >= 0.0f && m < 1.0f) << m;
    }
}

TEST (LfoPreview, CaptionNamesTheLfoItsShapeAndItsDepth)
{
    struct Case
    {
        const char* title;
        int shape;
        float depth;
        const char* caption;
    };

    const Case cases[] = {
        { "LFO 1", LfoPage::triangle, 0.1f, "LFO 1 / TRIANGLE / AMP 10%" },
        { "LFO 2", LfoPage::sine, 0.03f, "LFO 2 / SINE / AMP 3%" },
        { "LFO 3", LfoPage::saw, 0.08f, "LFO 3 / SAW / AMP 8%" },
        { "LFO 1", LfoPage::stepped, 1.0f, "LFO 1 / STEPPED / AMP 100%" },
        { "LFO 2", -1, 0.5f, "LFO 2 / SINE / AMP 50%" },        // nothing selected
        { "LFO 3", 7, 1.7f, "LFO 3 / STEPPED / AMP 100%" },     // held within range
        { "LFO 1", LfoPage::saw, -0.2f, "LFO 1 / SAW / AMP 0%" },
        { "LFO 1", LfoPage::saw, std::numeric_limits<float>::quiet_NaN(), "LFO 1 / SAW / AMP 0%" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (LfoPage::previewCaption (c.title, c.shape, c.depth), c.caption);
}

TEST (LfoPreview, GeometryLeavesMarginsAndCollapsesOnSmallRectangles)
{
    struct Case
    {
        Rect area, plot;
        float middle;
        Rect captionBand;
    };

    const Case cases[] = {
        { designPreview, { 342, 73, 211, 46 }, 96.0f, { 340, 121, 215, 16 } },
        { { 282, 435, 138, 227 }, { 294, 444, 114, 193 }, 540.5f, { 292, 639, 118, 16 } },    // LFO 3: narrow and tall
        { { 0, 0, 30, 40 }, { 12, 9, 6, 6 }, 12.0f, { 10, 17, 10, 16 } },
        { { 0, 0, 20, 20 }, { 12, 9, 0, 0 }, 9.0f, { 10, 7, 0, 6 } },                          // no room for a plot
    };

    for (const auto& c : cases)
    {
        const auto g = LfoPage::previewGeometry (c.area);
        EXPECT_EQ (g.plot, c.plot) << c.area.toString();
        EXPECT_EQ (g.middle, c.middle) << c.area.toString();
        EXPECT_EQ (g.captionBand, c.captionBand) << c.area.toString();
    }
}

TEST (LfoPreview, CurveStartsAtThePhaseAndSwingsWithDepthAndSmoothing)
{
    const auto geometry = LfoPage::previewGeometry (designPreview);
    const auto top = geometry.middle - 0.42f * 46.0f;
    const auto bottom = geometry.middle + 0.42f * 46.0f;

    const auto pointsFor = [&geometry] (const Settings& s) { return pointsOf (LfoPage::previewCurve (geometry, s)); };

    // 160 points across the plot from its left edge to its right.
    const auto sine = pointsFor (settings (LfoPage::sine, 0.0f, 0.0f, 0.5f, 0.5f, 1.0f));
    ASSERT_EQ (sine.size(), 160u);
    EXPECT_FLOAT_EQ (sine.front().x, 342.0f);
    EXPECT_FLOAT_EQ (sine.back().x, 553.0f);

    // Where it starts: the middle line, the top, the bottom of the swing.
    EXPECT_NEAR (sine.front().y, geometry.middle, 1.0e-4f);
    EXPECT_NEAR (pointsFor (settings (LfoPage::sine, 0.25f, 0.0f, 0.5f, 0.5f, 1.0f)).front().y, top, 1.0e-4f);
    EXPECT_NEAR (pointsFor (settings (LfoPage::triangle, 0.0f, 0.0f, 0.5f, 0.5f, 1.0f)).front().y, bottom, 1.0e-4f);

    // Full depth swings over 84 % of the plot; depth 0 (and a depth below it) is a flat line on the middle.
    const auto swingOf = [] (const Settings& s) { return LfoPage::previewCurve (LfoPage::previewGeometry (designPreview), s).getBounds(); };
    EXPECT_NEAR (swingOf (settings (LfoPage::sine, 0.0f, 0.0f, 0.5f, 0.5f, 1.0f)).getHeight(), 0.84f * 46.0f, 0.05f);
    EXPECT_NEAR (swingOf (settings (LfoPage::sine, 0.0f, 0.0f, 0.5f, 0.5f, 3.0f)).getHeight(), 0.84f * 46.0f, 0.05f);
    for (const auto depth : { 0.0f, -0.5f })
    {
        const auto flat = swingOf (settings (LfoPage::saw, 0.3f, 0.0f, 0.9f, 0.7f, depth));
        EXPECT_EQ (flat.getHeight(), 0.0f);
        EXPECT_EQ (flat.getY(), geometry.middle);
    }

    // Heavy smoothing lags and rounds the wave: its peak comes some 8 px late and falls short of the top.
    const auto peakOf = [] (const std::vector<juce::Point<float>>& points)
    {
        return *std::min_element (points.begin(), points.end(), [] (auto a, auto b) { return a.y < b.y; });
    };
    const auto sharpPeak = peakOf (sine);
    const auto smoothPeak = peakOf (pointsFor (settings (LfoPage::sine, 0.0f, 1.0f, 0.5f, 0.5f, 1.0f)));
    EXPECT_GT (smoothPeak.x, sharpPeak.x + 5.0f);
    EXPECT_GT (smoothPeak.y, sharpPeak.y + 0.3f);

    // Stepped without smoothing: every point on one of the 16 levels, with 16 changes of level over
    // the cycle (the last point is the next cycle's first step).
    const auto steps = pointsFor (settings (LfoPage::stepped, 0.0f, 0.0f, 0.5f, 0.5f, 1.0f));
    int changes = 0;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const auto value = (geometry.middle - steps[i].y) / (0.42f * 46.0f);
        bool onLevel = false;
        for (int j = 0; j < 16; ++j)
            onLevel = onLevel || std::abs (value - std::sin (juce::MathConstants<float>::twoPi * static_cast<float> (j) / 16.0f)) < 1.0e-4f;
        EXPECT_TRUE (onLevel) << "point " << i << " at " << value;

        if (i > 0 && steps[i].y != steps[i - 1].y)
            ++changes;
    }
    EXPECT_EQ (changes, 16);

    // A plot of no size: the curve collapses to a point.
    const auto collapsed = LfoPage::previewCurve (LfoPage::previewGeometry ({ 0, 0, 20, 20 }), settings (LfoPage::sine, 0.0f, 0.0f, 0.5f, 0.5f, 1.0f));
    EXPECT_TRUE (collapsed.getBounds().isEmpty());
}

TEST (LfoPreview, MarkerRidesTheUnsmoothedWaveAcrossThePlot)
{
    const auto geometry = LfoPage::previewGeometry (designPreview);
    const auto top = geometry.middle - 0.42f * 46.0f;

    // Horizontal place from the marker phase alone (wrapped); the phase knob moves it up and down.
    const auto atQuarter = LfoPage::previewMarker (geometry, settings (LfoPage::sine, 0.0f, 0.0f, 0.5f, 0.5f, 1.0f), 0.25f);
    EXPECT_FLOAT_EQ (atQuarter.x, 342.0f + 211.0f * 0.25f);
    EXPECT_NEAR (atQuarter.y, top, 1.0e-4f);

    const auto shifted = LfoPage::previewMarker (geometry, settings (LfoPage::sine, 0.75f, 0.0f, 0.5f, 0.5f, 1.0f), 1.25f);
    EXPECT_FLOAT_EQ (shifted.x, atQuarter.x);
    EXPECT_NEAR (shifted.y, geometry.middle, 1.0e-4f);

    // Smoothing does not move it: it stays on the wave itself, off the lagging curve.
    const auto smoothed = LfoPage::previewMarker (geometry, settings (LfoPage::sine, 0.0f, 1.0f, 0.5f, 0.5f, 1.0f), 0.25f);
    EXPECT_NEAR (smoothed.y, top, 1.0e-4f);

    // Depth 0: on the middle line.
    EXPECT_EQ (LfoPage::previewMarker (geometry, settings (LfoPage::saw, 0.2f, 0.0f, 0.5f, 0.9f, 0.0f), 0.6f).y, geometry.middle);
}

TEST (LfoPreview, DrawsItsMarkerAndNothingIntoAnEmptyRectangle)
{
    const juce::Colour accent (0xFFE69D54u);
    const auto s = settings (LfoPage::sine, 0.0f, 0.0f, 0.5f, 0.5f, 1.0f);

    juce::Image image (juce::Image::ARGB, 260, 100, true);
    {
        juce::Graphics g (image);
        LfoPage::drawWaveformPreview (g, { 0, 0, 0, 80 }, s, 0.25f, "LFO 1", accent);
        LfoPage::drawWaveformPreview (g, { 0, 0, 235, 0 }, s, 0.25f, "LFO 1", accent);
    }
    EXPECT_TRUE (editortest::sameImage (image, juce::Image (juce::Image::ARGB, 260, 100, true)));

    {
        juce::Graphics g (image);
        LfoPage::drawWaveformPreview (g, { 0, 0, 235, 80 }, s, 0.25f, "LFO 1", accent);
    }

    // The marker's dot in the brightened accent at (64.75, 12.68); the plot below the wave at the
    // same place shows only the dark panel.
    const auto marker = LfoPage::previewMarker (LfoPage::previewGeometry ({ 0, 0, 235, 80 }), s, 0.25f);
    const auto dot = editortest::pixel (image, marker.x, marker.y);
    EXPECT_GT (editortest::warmth (dot), 40);
    EXPECT_GT (editortest::brightness (dot), 450);
    EXPECT_LT (editortest::brightness (editortest::pixel (image, marker.x, marker.y + 25.0f)), 120);

    // The caption band holds light text.
    EXPECT_GT (editortest::brightness (editortest::brightestPixel (image, { 10, 57, 215, 16 })), 300);
}

//==============================================================================================
// The page in the editor

TEST_F (LfoPageTest, KnobsCombosAndPreviewsStandWhereTheDesignPutsThem)
{
    struct KnobCase
    {
        const char* caption;
        const char* parameter;
        Rect bounds;
    };

    const KnobCase knobs[] = {
        { "Rate", "lfo1Rate", { 58, 118, 108, 106 } },     { "Depth", "lfo1Depth", { 174, 118, 108, 106 } },
        { "Phase", "lfo1Phase", { 369, 173, 74, 81 } },     { "Smooth", "lfo1Smooth", { 451, 173, 74, 81 } },
        { "Bend", "lfo1Bend", { 369, 259, 74, 82 } },       { "Bias", "lfo1Bias", { 451, 259, 74, 82 } },
        { "Rate", "lfo2Rate", { 635, 118, 108, 106 } },     { "Depth", "lfo2Depth", { 751, 118, 108, 106 } },
        { "Phase", "lfo2Phase", { 946, 173, 74, 81 } },     { "Smooth", "lfo2Smooth", { 1028, 173, 74, 81 } },
        { "Bend", "lfo2Bend", { 946, 259, 74, 82 } },       { "Bias", "lfo2Bias", { 1028, 259, 74, 82 } },
        { "Rate", "lfo3Rate", { 41, 461, 66, 112 } },       { "Depth", "lfo3Depth", { 115, 461, 66, 112 } },
        { "Phase", "lfo3Phase", { 189, 461, 66, 112 } },    { "Smooth", "lfo3Smooth", { 41, 578, 66, 112 } },
        { "Bend", "lfo3Bend", { 115, 578, 66, 112 } },      { "Bias", "lfo3Bias", { 189, 578, 66, 112 } },
        { "Rate", "rnd1Rate", { 487, 426, 80, 130 } },      { "Depth", "rnd1Depth", { 575, 426, 80, 130 } },
        { "Smooth", "rnd1Smooth", { 487, 560, 80, 130 } },  { "Bias", "rnd1Bias", { 575, 560, 80, 130 } },
        { "Rate", "rnd2Rate", { 720, 426, 80, 130 } },      { "Depth", "rnd2Depth", { 808, 426, 80, 130 } },
        { "Smooth", "rnd2Smooth", { 720, 560, 80, 130 } },  { "Bias", "rnd2Bias", { 808, 560, 80, 130 } },
        { "Rate", "rnd3Rate", { 954, 426, 80, 130 } },      { "Depth", "rnd3Depth", { 1042, 426, 80, 130 } },
        { "Smooth", "rnd3Smooth", { 954, 560, 80, 130 } },  { "Bias", "rnd3Bias", { 1042, 560, 80, 130 } },
    };

    EXPECT_EQ (page.getBounds(), Rect (0, 0, 1180, 720));
    ASSERT_EQ (std::size (knobs), page.knobs.size());

    for (size_t i = 0; i < page.knobs.size(); ++i)
    {
        auto& knob = *page.knobs[i];
        SCOPED_TRACE (knobs[i].parameter);
        EXPECT_EQ (knob.getBounds(), knobs[i].bounds);
        EXPECT_EQ (captionOf (knob), knobs[i].caption);
        EXPECT_TRUE (knob.isVisible());
        EXPECT_EQ (knob.getParentComponent(), &page);

    }

    // Each knob is bound to its own parameter: values set there, a different one for each, reach
    // the knobs (within the knobs' steps).
    for (size_t i = 0; i < page.knobs.size(); ++i)
        tree.getParameter (knobs[i].parameter)->setValueNotifyingHost (0.05f + 0.03f * static_cast<float> (i));

    for (size_t i = 0; i < page.knobs.size(); ++i)
    {
        auto* parameter = tree.getParameter (knobs[i].parameter);
        EXPECT_NEAR (page.knobs[i]->slider.getValue(), parameter->convertFrom0to1 (0.05f + 0.03f * static_cast<float> (i)), 1.0e-3)
            << knobs[i].parameter;
    }

    const Rect combos[] = { { 85, 81, 170, 26 }, { 662, 81, 170, 26 }, { 58, 427, 180, 26 } };
    const Rect previews[] = { { 330, 64, 235, 80 }, { 907, 64, 235, 80 }, { 282, 435, 138, 227 } };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (page.shapeBoxes[i].getBounds(), combos[i]) << "LFO " << i + 1;
        EXPECT_TRUE (page.shapeBoxes[i].isVisible());
        EXPECT_EQ (page.previewAreas[i], previews[i]) << "LFO " << i + 1;
    }

    const Rect cards[] = { { 18, 18, 567, 337 }, { 595, 18, 567, 337 }, { 18, 365, 420, 337 }, { 448, 365, 714, 337 } };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (page.cardAreas[i], cards[i]) << "card " << i;

    EXPECT_EQ (page.curveAreas[0], Rect (322, 151, 251, 192));
    EXPECT_EQ (page.curveAreas[1], Rect (899, 151, 251, 192));

    const Rect columns[] = { { 460, 407, 223, 283 }, { 693, 407, 223, 283 }, { 926, 407, 224, 283 } };
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (page.randomColumns[i], columns[i]) << "column " << i;
}

TEST_F (LfoPageTest, KnobsShowRatesInHertzAndTheRestAsPercentages)
{
    EXPECT_EQ (valueTextOf (*page.knobs[LfoPage::lfoKnobIndex (0, LfoPage::lfoRate)]), "0.080 Hz");
    EXPECT_EQ (valueTextOf (*page.knobs[LfoPage::lfoKnobIndex (2, LfoPage::lfoRate)]), "0.160 Hz");
    EXPECT_EQ (valueTextOf (*page.knobs[LfoPage::randomKnobIndex (0, LfoPage::randomRate)]), "0.180 Hz");
    EXPECT_EQ (valueTextOf (*page.knobs[LfoPage::lfoKnobIndex (0, LfoPage::lfoDepth)]), "10%");
    EXPECT_EQ (valueTextOf (*page.knobs[LfoPage::lfoKnobIndex (1, LfoPage::lfoBias)]), "50%");
    EXPECT_EQ (valueTextOf (*page.knobs[LfoPage::randomKnobIndex (2, LfoPage::randomSmooth)]), "38%");

    // The rate's square-law range reaches the knob in hertz.
    setParameter ("lfo2Rate", 20.0f);
    EXPECT_EQ (valueTextOf (*page.knobs[LfoPage::lfoKnobIndex (1, LfoPage::lfoRate)]), "20.000 Hz");
}

TEST_F (LfoPageTest, ShapeCombosAndParametersFollowEachOther)
{
    for (size_t i = 0; i < page.shapeBoxes.size(); ++i)
    {
        auto& box = page.shapeBoxes[i];
        ASSERT_EQ (box.getNumItems(), 4);
        for (int item = 0; item < 4; ++item)
        {
            EXPECT_EQ (box.getItemId (item), item + 1);
            EXPECT_EQ (box.getItemText (item), juce::StringArray ({ "Sine", "Triangle", "Saw", "Stepped" })[item]);
        }
        EXPECT_EQ (box.getSelectedId(), 1) << "the default, Sine";
    }

    // A choice in the combo is written to the parameter inside a change gesture.
    auto* shape2 = tree.getParameter ("lfo2Shape");
    {
        editortest::ParameterEvents events (shape2);
        page.shapeBoxes[1].setSelectedId (4, juce::sendNotificationSync);
        EXPECT_EQ (tree.getRawParameterValue ("lfo2Shape")->load(), 3.0f);
        EXPECT_EQ (events.events.joinIntoString (" "), "gesture+ value 1 gesture-");
    }
    EXPECT_EQ (page.lfoSettings (1).shape, LfoPage::stepped);
    EXPECT_EQ (tree.getRawParameterValue ("lfo1Shape")->load(), 0.0f);

    // The parameter moves the combo: set by the host, and by a loaded sound.
    setParameter ("lfo3Shape", 2.0f);
    EXPECT_EQ (page.shapeBoxes[2].getSelectedId(), 3);

    auto record = processor.capturePresetFromParameters();
    record.lfo1Shape = 1;
    record.lfo2Shape = 2;
    processor.applyPresetToParameters (record);
    EXPECT_EQ (page.shapeBoxes[0].getSelectedId(), 2);
    EXPECT_EQ (page.shapeBoxes[1].getSelectedId(), 3);
    EXPECT_EQ (page.lfoSettings (1).shape, LfoPage::saw);

    // Nothing selected reads as -1, which the preview draws as the sine.
    page.shapeBoxes[0].setSelectedId (0, juce::dontSendNotification);
    EXPECT_EQ (page.lfoSettings (0).shape, -1);
}

TEST_F (LfoPageTest, PreviewsTakeTheirLfosKnobValues)
{
    setParameter ("lfo2Phase", 0.25f);
    setParameter ("lfo2Smooth", 0.6f);
    setParameter ("lfo2Bend", 0.7f);
    setParameter ("lfo2Bias", 0.2f);
    setParameter ("lfo2Depth", 0.9f);

    const auto s = page.lfoSettings (1);
    EXPECT_FLOAT_EQ (s.phase, 0.25f);
    EXPECT_FLOAT_EQ (s.smooth, 0.6f);
    EXPECT_FLOAT_EQ (s.bend, 0.7f);
    EXPECT_FLOAT_EQ (s.bias, 0.2f);
    EXPECT_FLOAT_EQ (s.depth, 0.9f);

    // The other LFOs keep their own: LFO 1 and 3 at their default depths.
    EXPECT_FLOAT_EQ (page.lfoSettings (0).depth, 0.1f);
    EXPECT_FLOAT_EQ (page.lfoSettings (2).depth, 0.08f);
    EXPECT_FLOAT_EQ (page.lfoSettings (2).phase, 0.0f);
}

TEST_F (LfoPageTest, OpensFromTheMotionTabAndItsTimerActsOnlyWhileItShows)
{
    // The timer runs from construction on, whether or not the page shows.
    EXPECT_TRUE (page.isTimerRunning());
    EXPECT_EQ (page.getTimerInterval(), 33);

    if (! editortest::showOnDesktop (*editor))
        GTEST_SKIP() << "no display";

    for (auto& knob : page.knobs)
        knob->setModulationAmount (0.5f);

    // In the window on the main view, the page is hidden and its tick leaves every ring alone.
    ASSERT_FALSE (page.isShowing());
    page.timerCallback();
    for (auto& knob : page.knobs)
        EXPECT_EQ (knob->getModulationAmount(), 0.5f);

    // The "Motion" tab shows this page alone over the main view.
    auto& tab = editor->tabButtons[4];
    ASSERT_EQ (tab.getButtonText(), "Motion");
    tab.onClick();
    ASSERT_TRUE (page.isShowing());
    EXPECT_TRUE (tab.getToggleState());
    for (auto* control : editor->mainViewControls())
        EXPECT_EQ (control->isVisible(), control == &editor->aboutButton);
    for (auto* other : editor->pageComponents())
        EXPECT_EQ (other->isVisible(), other == &page);

    // Shown, one tick sets the rings back to rest, except LFO 3's curve knobs, which keep theirs.
    page.timerCallback();
    for (int i = 0; i < LfoPage::numKnobs; ++i)
    {
        const auto untouched = i >= LfoPage::lfoKnobIndex (2, LfoPage::lfoPhase) && i <= LfoPage::lfoKnobIndex (2, LfoPage::lfoBias);
        EXPECT_EQ (page.knobs[static_cast<size_t> (i)]->getModulationAmount(), untouched ? 0.5f : 0.0f) << "knob " << i;
    }

    EXPECT_TRUE (page.isTimerRunning());
}

TEST_F (LfoPageTest, PaintsCaptionsLabelsAndSeparatorsInTheirPlaces)
{
    const auto image = editortest::paintOnBackground (page, 1.0f);
    const auto brightestIn = [&image] (Rect area) { return editortest::brightness (editortest::brightestPixel (image, area)); };

    for (auto& box : page.shapeBoxes)
        EXPECT_GT (brightestIn ({ box.getX(), box.getY() - 17, box.getWidth(), 15 }), 450) << "\"Shape\" over " << box.getBounds().toString();

    for (const auto& area : page.curveAreas)
        EXPECT_GT (brightestIn (area.withHeight (18)), 350) << "\"CURVE SHAPING\" in " << area.toString();

    for (const auto& column : page.randomColumns)
    {
        const auto label = editortest::brightestPixel (image, column.withHeight (22));
        EXPECT_GT (editortest::brightness (label), 350) << column.toString();
        EXPECT_GT (editortest::warmth (label), 60) << "the warm accent, brightened";
    }

    // A faint warm line 5 px right of the first two columns, half-way down; none after the third.
    for (size_t i = 0; i < page.randomColumns.size(); ++i)
    {
        const auto& column = page.randomColumns[i];
        const auto x = static_cast<float> (column.getRight() + 5);
        const auto y = static_cast<float> (column.getCentreY());
        const auto lift = editortest::warmth (editortest::pixel (image, x, y)) - editortest::warmth (editortest::pixel (image, x - 3.0f, y));

        if (i + 1 < page.randomColumns.size())
            EXPECT_GE (lift, 8) << "separator after column " << i;
        else
            EXPECT_LT (std::abs (lift), 3) << "nothing after the last column";
    }
}

// Each marker stands where the clock puts an LFO of its Rate knob, on the wave itself rather than on
// the smoothed curve; the phase knob shifts the wave under it, not the marker across.
TEST_F (LfoPageTest, MarkersFollowTheClockAtTheRateKnobsAndRideTheUnsmoothedWave)
{
    // At 0.25 Hz the markers stand a quarter into the cycle after 1 s and three quarters after 3 s.
    // The phases put the wave's zero crossings there: rising for LFO 1 and 3, falling for LFO 2.
    const float phases[] = { 0.75f, 0.25f, 0.75f };
    for (int lfo = 0; lfo < LfoPage::numLfos; ++lfo)
    {
        const auto prefix = "lfo" + juce::String (lfo + 1);
        setParameter (prefix + "Rate", 0.25f);
        setParameter (prefix + "Shape", 0.0f);
        setParameter (prefix + "Depth", 1.0f);
        setParameter (prefix + "Smooth", 1.0f);
        setParameter (prefix + "Phase", phases[lfo]);
    }

    const auto atOneSecond = pagePicture (page, 1.0);
    EXPECT_TRUE (editortest::sameImage (atOneSecond, pagePicture (page, 1.0)));
    const auto atThreeSeconds = pagePicture (page, 3.0);

    for (int lfo = 0; lfo < LfoPage::numLfos; ++lfo)
    {
        SCOPED_TRACE ("LFO " + juce::String (lfo + 1));
        const auto geometry = LfoPage::previewGeometry (page.previewAreas[static_cast<size_t> (lfo)]);
        const auto plot = geometry.plot.toFloat();
        const auto quarter = plot.getX() + plot.getWidth() * 0.25f;
        const auto threeQuarters = plot.getX() + plot.getWidth() * 0.75f;

        EXPECT_GT (editortest::brightness (editortest::pixel (atOneSecond, quarter, geometry.middle)), 450);
        EXPECT_GT (editortest::brightness (editortest::pixel (atThreeSeconds, threeQuarters, geometry.middle)), 450);

        // In LFO 3's tall plot the smoothed curve lags well clear of the middle line at the crossings,
        // so where the marker is not, that line stays dark.
        if (lfo == 2)
        {
            EXPECT_LT (editortest::brightness (editortest::pixel (atOneSecond, threeQuarters, geometry.middle)), 200);
            EXPECT_LT (editortest::brightness (editortest::pixel (atThreeSeconds, quarter, geometry.middle)), 200);
        }
    }
}

TEST_F (LfoPageTest, SmallSizesShrinkEveryAreaTowardsZeroAndStillPaint)
{
    struct Case
    {
        int width, height, lfo3PreviewHeight;
    };

    // The LFO 3 card's inner height is 56 at a page height of 265 and 57 at 268.
    for (const auto& c : { Case { 0, 0, 0 }, Case { 40, 30, 0 }, Case { 700, 265, 0 }, Case { 700, 268, 1 }, Case { 500, 400, 67 } })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        page.setSize (c.width, c.height);

        EXPECT_EQ (page.previewAreas[2].getHeight(), c.lfo3PreviewHeight);

        for (auto* child : page.getChildren())
        {
            EXPECT_GE (child->getWidth(), 0);
            EXPECT_GE (child->getHeight(), 0);
        }
        for (const auto& area : page.cardAreas)
            EXPECT_TRUE (page.getLocalBounds().contains (area) || area.isEmpty()) << area.toString();

        if (c.width > 0 && c.height > 0)
            editortest::snapshot (page);
    }
}

TEST_F (LfoPageTest, Screenshot)
{
    setParameter ("lfo1Shape", 1.0f);
    setParameter ("lfo1Depth", 0.1f);
    setParameter ("lfo2Shape", 3.0f);
    setParameter ("lfo2Depth", 0.85f);
    setParameter ("lfo2Phase", 0.25f);
    setParameter ("lfo3Shape", 2.0f);
    setParameter ("lfo3Depth", 0.7f);
    setParameter ("lfo3Smooth", 0.8f);
    setParameter ("lfo3Bend", 0.8f);

    // At 3 s the markers of the default rates stand 0.24, 0.3 and 0.48 into their cycles.
    const auto image = pagePicture (page, 3.0);
    editortest::writeScreenshot (image, "motion-page.png");

    // The LFO 1 caption reads its shape and depth; its band holds light text.
    EXPECT_EQ (LfoPage::previewCaption ("LFO 1", page.lfoSettings (0).shape, page.lfoSettings (0).depth), "LFO 1 / TRIANGLE / AMP 10%");
    EXPECT_GT (editortest::brightness (editortest::brightestPixel (image, LfoPage::previewGeometry (page.previewAreas[0]).captionBand)), 300);

    editortest::writeScreenshot (pagePicture (page, 3.0, 2.0f).getClippedImage ({ 640, 110, 510, 200 }), "motion-page-lfo1-preview.png");
}
} // namespace lfopagetests
} // namespace
