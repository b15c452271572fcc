#include "editor/EditorTestSupport.h"
#include "editor/MacroOrb.h"
#include "editor/PageKnob.h"
#include "editor/pages/EnvPage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace envpagetests
{
namespace
{
using editortest::brightness;
using editortest::ParameterEvents;
using editortest::pixel;
using Editor = QuoraneHalmoAudioProcessorEditor;
using Page = Editor::EnvPage;
using PageKnob = Editor::PageKnob;
using Graph = Editor::EnvelopeGraph;

struct EnvPageTest : editortest::EditorFixture
{
    Page& page = *editor->envPage;

    void set (const char* id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // One picture drawn at a chosen moment into an image of the design area.
    juce::Image stringPicture (double seconds)
    {
        juce::Image image (juce::Image::ARGB, Editor::designWidth, Editor::designHeight, true);
        juce::Graphics g (image);
        page.drawStringMode (g, page.stringCoreSection, juce::Colour (0xFFEBC27Cu), seconds);
        return image;
    }

    juce::Image resonancePicture (double seconds)
    {
        juce::Image image (juce::Image::ARGB, Editor::designWidth, Editor::designHeight, true);
        juce::Graphics g (image);
        page.drawResonance (g, page.stringResonanceSection, juce::Colour (0xFFE6AD71u), seconds);
        return image;
    }
};

using editortest::captionOf;
using editortest::valueTextOf;

struct KnobExpectation
{
    int number;
    const char* caption;
    const char* id;
    juce::Rectangle<int> bounds;   // empty: hidden
};

// The page's knobs at the design size: four rows, and the third envelope's six hidden.
const KnobExpectation knobExpectations[] = {
    { 1, "Mode", "drift", { 61, 236, 88, 108 } },
    { 21, "Damping", "halmoStringDamping", { 159, 236, 88, 108 } },
    { 22, "Stiff", "halmoStringStiffness", { 257, 236, 88, 108 } },
    { 25, "Dual", "halmoStringDual", { 355, 236, 88, 108 } },
    { 26, "Harmonic", "halmoStringHarmonic", { 453, 236, 88, 108 } },
    { 23, "Sympathy", "halmoStringSympathetic", { 656, 236, 104, 108 } },
    { 24, "Body Send", "halmoStringBodySend", { 770, 236, 104, 108 } },
    { 27, "Bow", "halmoStringBow", { 884, 236, 104, 108 } },
    { 28, "Overtone", "halmoStringOvertone", { 998, 236, 104, 108 } },
    { 2, "Attack", "attack", { 66, 584, 86, 108 } },
    { 3, "Decay", "decay", { 162, 584, 86, 108 } },
    { 4, "Sustain", "sustain", { 258, 584, 86, 108 } },
    { 5, "Release", "release", { 354, 584, 86, 108 } },
    { 6, "Velocity", "velocityToAmp", { 450, 584, 86, 108 } },
    { 7, "Attack", "env2Attack", { 612, 584, 58, 108 } },
    { 8, "Decay", "env2Decay", { 680, 584, 58, 108 } },
    { 9, "Sustain", "env2Sustain", { 748, 584, 58, 108 } },
    { 10, "Release", "env2Release", { 816, 584, 58, 108 } },
    { 11, "Amount", "filterEnvAmount", { 884, 584, 58, 108 } },
    { 12, "Velocity", "velocityToFilter", { 952, 584, 58, 108 } },
    { 13, "Bright", "env2Amount", { 1020, 584, 58, 108 } },
    { 14, "Rise", "env2Rate", { 1088, 584, 58, 108 } },
    { 15, "Res Attack", "env3Attack", {} },
    { 16, "Res Decay", "env3Decay", {} },
    { 17, "Res Hold", "env3Sustain", {} },
    { 18, "Res Release", "env3Release", {} },
    { 19, "Body Send", "env3Amount", {} },
    { 20, "Body Rate", "env3Rate", {} },
};

// Bright spots down one pixel column: rows brighter than the rows 3 px above and below.
int peaksDownColumn (const juce::Image& image, int x, int fromY, int toY)
{
    int peaks = 0;
    bool inPeak = false;

    for (int y = fromY; y <= toY; ++y)
    {
        const auto b = brightness (pixel (image, x, y));
        const bool peak = b > brightness (pixel (image, x, y - 3)) + 20 && b > brightness (pixel (image, x, y + 3)) + 20;
        peaks += (peak && ! inPeak) ? 1 : 0;
        inPeak = peak;
    }
    return peaks;
}
} // namespace

TEST_F (EnvPageTest, SectionsGraphsAndKnobRowsAtTheDesignSize)
{
    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (0, 0, 1180, 720));
    EXPECT_EQ (page.stringCoreSection, juce::Rectangle<int> (18, 18, 566, 336));
    EXPECT_EQ (page.stringResonanceSection, juce::Rectangle<int> (596, 18, 566, 336));
    EXPECT_EQ (page.ampSection, juce::Rectangle<int> (18, 366, 566, 336));
    EXPECT_EQ (page.filterSection, juce::Rectangle<int> (596, 366, 566, 336));

    EXPECT_EQ (page.ampGraph.getBounds(), juce::Rectangle<int> (32, 408, 538, 100));
    EXPECT_EQ (page.filterGraph.getBounds(), juce::Rectangle<int> (610, 408, 538, 100));
    EXPECT_TRUE (page.ampGraph.isVisible() && page.filterGraph.isVisible());
    EXPECT_TRUE (page.thirdGraph.getBounds().isEmpty());
    EXPECT_FALSE (page.thirdGraph.isVisible());

    for (const auto& k : knobExpectations)
    {
        auto& knob = page.knob (k.number);
        EXPECT_EQ (captionOf (knob), k.caption) << k.number;
        EXPECT_EQ (knob.getBounds(), k.bounds) << k.number << " " << k.caption;
        EXPECT_EQ (knob.isVisible(), ! k.bounds.isEmpty()) << k.number << " " << k.caption;
    }

    // However small the page, nothing gets a negative size, and it still paints.
    for (const auto& [w, h] : { std::pair { 100, 60 }, std::pair { 30, 20 }, std::pair { 1, 1 }, std::pair { 0, 0 } })
    {
        page.setBounds (0, 0, w, h);
        for (auto* child : page.getChildren())
            EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0) << w << " x " << h;

        if (w > 0 && h > 0)
            editortest::paintOnBackground (page, 1.0f);
    }
}

TEST_F (EnvPageTest, EachGraphShowsAndDragsItsOwnEnvelope)
{
    struct GraphCase
    {
        Graph Page::*graph;
        const char* ids[4];   // attack, decay, sustain, release
    };

    const GraphCase cases[] = {
        { &Page::ampGraph, { "attack", "decay", "sustain", "release" } },
        { &Page::filterGraph, { "env2Attack", "env2Decay", "env2Sustain", "env2Release" } },
        { &Page::thirdGraph, { "env3Attack", "env3Decay", "env3Sustain", "env3Release" } },
    };

    // Values no two envelopes share, inside every range.
    const float values[3][4] = { { 0.5f, 0.7f, 0.3f, 2.5f }, { 1.1f, 1.3f, 0.45f, 3.5f }, { 2.2f, 2.4f, 0.55f, 4.5f } };

    for (size_t k = 0; k < std::size (cases); ++k)
        for (size_t i = 0; i < 4; ++i)
            set (cases[k].ids[i], values[k][i]);

    editor->tabButtons[3].onClick();   // the "String" tab: the page shows, ready for the mouse
    ASSERT_TRUE (page.isVisible());

    for (size_t k = 0; k < std::size (cases); ++k)
    {
        auto& graph = page.*cases[k].graph;
        SCOPED_TRACE (cases[k].ids[0]);

        // The hidden graph is given a size here only to read its geometry.
        const auto bounds = graph.getBounds();
        if (bounds.isEmpty())
            graph.setSize (538, 100);

        const auto g = graph.computeGeometry();
        EXPECT_NEAR (g.attack, values[k][0], 1e-6f);
        EXPECT_NEAR (g.decay, values[k][1], 1e-6f);
        EXPECT_NEAR (g.sustain, values[k][2], 1e-6f);
        EXPECT_NEAR (g.release, values[k][3], 1e-6f);

        // A sustain drag to the top writes this graph's sustain, inside one gesture.
        ParameterEvents events (processor.parameters.getParameter (cases[k].ids[2]));
        const juce::ModifierKeys held (juce::ModifierKeys::leftButtonModifier);
        const auto from = g.sustainEndPoint, to = juce::Point<float> (from.x, g.top - 20.0f);
        graph.mouseDown (editortest::mouseEvent (graph, from, from, held, false));
        graph.mouseDrag (editortest::mouseEvent (graph, to, from, held, true));
        graph.mouseUp (editortest::mouseEvent (graph, to, from, juce::ModifierKeys(), true));
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (cases[k].ids[2])->load(), 1.0f);
        EXPECT_EQ (events.events.indexOf ("gesture+"), 0);
        EXPECT_EQ (events.events[events.events.size() - 1], "gesture-");

        graph.setBounds (bounds);

        // On the page a press on a shown graph's handles reaches the graph, not a knob.
        if (! bounds.isEmpty())
            for (const auto handle : { g.attackP3, g.decayP3, g.sustainEndPoint, g.releaseP3 })
                EXPECT_EQ (page.getComponentAt (bounds.getPosition() + handle.roundToInt()), &graph) << handle.toString();
    }
}

TEST_F (EnvPageTest, EveryKnobFollowsItsParameterVisibleOrNot)
{
    // The Mode knob moves in sevenths; every other knob shows its parameter's own value.
    for (const auto& k : knobExpectations)
    {
        if (k.number == 1)
            continue;

        auto* parameter = processor.parameters.getParameter (k.id);
        parameter->setValueNotifyingHost (0.75f);
        EXPECT_NEAR (page.knob (k.number).slider.getValue(), parameter->convertFrom0to1 (0.75f), 1e-6) << k.id;
    }

    // The hidden knobs show it in their text too, as a preset would set it.
    set ("env3Attack", 1.5f);
    set ("env3Sustain", 0.4f);
    EXPECT_EQ (valueTextOf (page.knob (15)), "1.50 s");
    EXPECT_EQ (valueTextOf (page.knob (17)), "40%");
}

TEST_F (EnvPageTest, ModeKnobTakesOnlyTheSevenStringTypes)
{
    auto& mode = page.knob (1);
    auto* drift = processor.parameters.getParameter ("drift");
    EXPECT_NEAR (mode.slider.getInterval(), 1.0 / 6.0, 1e-12);

    struct Case
    {
        double turnedTo;
        int step;
        const char* name;
    };

    const Case cases[] = { { 0.05, 0, "PURE" },  { 0.1, 1, "DUAL" },   { 0.3, 2, "HARMONIC" }, { 0.58, 3, "BOWED" },
                           { 0.59, 4, "DAMPED" }, { 0.8, 5, "BASS" }, { 0.97, 6, "OVERTONE" }, { 1.0, 6, "OVERTONE" } };

    for (const auto& c : cases)
    {
        mode.slider.setValue (c.turnedTo, juce::sendNotificationSync);
        EXPECT_NEAR (mode.slider.getValue(), c.step / 6.0, 1e-9) << c.turnedTo;
        EXPECT_NEAR (drift->convertFrom0to1 (drift->getValue()), c.step / 6.0, 0.0006) << c.turnedTo;
        EXPECT_EQ (valueTextOf (mode), c.name) << c.turnedTo;
    }

    // A preset's value between the steps shows the nearest type; the parameter keeps its value.
    set ("drift", 0.58f);
    EXPECT_NEAR (mode.slider.getValue(), 0.5, 1e-9);
    EXPECT_EQ (valueTextOf (mode), "BOWED");
    EXPECT_NEAR (processor.parameters.getRawParameterValue ("drift")->load(), 0.58f, 1e-6f);

    // A user's drag writes stepped values only, inside one gesture.
    ParameterEvents events (drift);
    editortest::userDrag (mode.slider, 0.0f, -60.0f);
    ASSERT_GE (events.events.size(), 3);
    EXPECT_EQ (events.events[0], "gesture+");
    EXPECT_EQ (events.events[events.events.size() - 1], "gesture-");

    for (int i = 1; i < events.events.size() - 1; ++i)
    {
        const auto written = events.events[i].fromFirstOccurrenceOf ("value ", false, false).getDoubleValue();
        EXPECT_NEAR (written * 6.0, std::round (written * 6.0), 0.006) << events.events[i];
    }
}

TEST_F (EnvPageTest, TimerClearsRingsOnlyWhileThePageShows)
{
    for (int number = 1; number <= Page::numKnobs; ++number)
        page.knob (number).setModulationAmount (0.5f);

    // Hidden (the editor is not even on screen): the tick changes nothing.
    page.timerCallback();
    for (int number = 1; number <= Page::numKnobs; ++number)
        EXPECT_EQ (page.knob (number).getModulationAmount(), 0.5f) << number;

    if (! editortest::showOnDesktop (*editor))
        GTEST_SKIP() << "no display";

    // On screen but behind the main view: still nothing.
    ASSERT_FALSE (page.isShowing());
    page.timerCallback();
    EXPECT_EQ (page.knob (2).getModulationAmount(), 0.5f);

    // The "String" tab opens the page over the main view; then a tick clears knobs 2 to 28 and
    // leaves the Mode knob's ring to itself.
    auto& stringTab = editor->tabButtons[3];
    ASSERT_EQ (stringTab.getButtonText(), "String");
    stringTab.onClick();
    ASSERT_TRUE (page.isShowing());
    EXPECT_FALSE (editor->stringOrb->isVisible());
    page.timerCallback();

    for (int number = 2; number <= Page::numKnobs; ++number)
        EXPECT_EQ (page.knob (number).getModulationAmount(), 0.0f) << number;
    EXPECT_EQ (page.knob (1).getModulationAmount(), 0.5f);

    // The window shows the page alone, with nothing of the main view over it.
    editortest::writeScreenshot (editor->createComponentSnapshot (editor->getLocalBounds()), "string-page-in-editor.png");

    // Back on the main view the page is hidden and its ticks change nothing again.
    editor->tabButtons[0].onClick();
    EXPECT_FALSE (page.isShowing());
    page.knob (2).setModulationAmount (0.5f);
    page.timerCallback();
    EXPECT_EQ (page.knob (2).getModulationAmount(), 0.5f);

    editor->removeFromDesktop();
}

TEST_F (EnvPageTest, StringPictureShowsTypeDriftAndStrings)
{
    // Drift 0.58 is BOWED: the bar is filled to 58 % of the 156 px column and the bow is drawn;
    // at 0.59 the type is DAMPED and there is no bow.
    set ("drift", 0.58f);
    const auto bowed = stringPicture (0.0);
    const auto barY = 146.0f;
    EXPECT_GT (brightness (pixel (bowed, 44.0f + 0.55f * 156.0f, barY)), brightness (pixel (bowed, 44.0f + 0.62f * 156.0f, barY)) + 30);

    const juce::Point<float> onBow (208.0f + 0.18f * 350.0f + 0.1f * 0.66f * 350.0f, 68.0f + 0.82f * 84.0f - 0.1f * 0.64f * 84.0f);
    set ("drift", 0.59f);
    const auto damped = stringPicture (0.0);
    const auto aroundBow = juce::Rectangle<float> (3.0f, 3.0f).withCentre (onBow).toNearestInt();
    EXPECT_GT (brightness (editortest::brightestPixel (bowed, aroundBow)), brightness (editortest::brightestPixel (damped, aroundBow)) + 30);

    // Near the string's left end (2 % along) the strings barely swing, so they show apart: one
    // string up to a dual setting of 0.18, two above it, and always two for the DUAL type.
    const auto column = 235;   // left end 235.1 at the default stiffness
    const auto stringsAt = [&] (float driftValue, float dualValue)
    {
        set ("drift", driftValue);
        set ("halmoStringDual", dualValue);
        return peaksDownColumn (stringPicture (0.0), column + 6, 96, 124);
    };

    EXPECT_EQ (stringsAt (0.25f, 0.18f), 1);
    EXPECT_EQ (stringsAt (0.25f, 0.19f), 2);
    EXPECT_EQ (stringsAt (1.0f / 6.0f, 0.0f), 2);
}

TEST_F (EnvPageTest, PicturesReadUnitValuesAndFallBackForUnknownIds)
{
    EXPECT_EQ (page.readUnitParameter ("noSuchParameter", 0.34f), 0.34f);
    EXPECT_EQ (page.readUnitParameter ("noSuchParameter", 0.5f), 0.5f);

    set ("halmoStringBow", 0.62f);
    EXPECT_NEAR (page.readUnitParameter ("halmoStringBow", 0.18f), 0.62f, 1e-6f);

    // A parameter beyond 0..1 is held inside it: the release runs to 20 s.
    set ("release", 7.0f);
    EXPECT_EQ (page.readUnitParameter ("release", 0.0f), 1.0f);
}

TEST_F (EnvPageTest, PicturesKeepMovingAfterWeeksOfUptime)
{
    // Fifty days of clock in seconds: a float holds it only to half a second, so a frame 50 ms
    // later must still move the picture, by the rate times 50 ms.
    const double fiftyDays = 50.0 * 86400.0;
    const auto twoPi = juce::MathConstants<double>::twoPi;

    for (const auto rate : { 0.7, 1.2, 0.42 * 1.2 })
    {
        const auto before = Page::animationPhase (fiftyDays, rate);
        const auto after = Page::animationPhase (fiftyDays + 0.05, rate);
        EXPECT_GE (before, 0.0f);
        EXPECT_LT (before, static_cast<float> (twoPi) + 1e-6f);
        EXPECT_NEAR (std::fmod (after - before + twoPi, twoPi), 0.05 * rate, 1e-5) << rate;
        EXPECT_NEAR (before, std::fmod (fiftyDays * rate, twoPi), 1e-5) << rate;
    }

    EXPECT_FALSE (editortest::sameImage (stringPicture (fiftyDays), stringPicture (fiftyDays + 0.05)));
    EXPECT_FALSE (editortest::sameImage (resonancePicture (fiftyDays), resonancePicture (fiftyDays + 0.05)));
    EXPECT_TRUE (editortest::sameImage (resonancePicture (fiftyDays), resonancePicture (fiftyDays)));
}

TEST_F (EnvPageTest, Screenshot)
{
    // Two held voices and a released one on the envelopes, two bowed strings.
    set ("drift", 0.5f);
    set ("halmoStringDual", 0.6f);
    for (const auto& [slot, note, age, released, releaseAge] : { std::tuple { 0, 60, 4.0f, false, 0.0f },
                                                                   std::tuple { 1, 67, 0.2f, false, 0.0f },
                                                                   std::tuple { 2, 55, 6.0f, true, 0.3f } })
    {
        auto& s = processor.engine.voiceDisplay[static_cast<size_t> (slot)];
        s.note.store (note);
        s.age.store (age);
        s.released.store (released ? 1 : 0);
        s.held.store (released ? 0 : 1);
        s.releaseAge.store (releaseAge);
        s.ampEnv.store (0.8f);
        s.filterEnv.store (0.4f);
        s.active.store (1);
    }

    const auto image = editortest::paintOnBackground (page, 1.0f);
    editortest::writeScreenshot (image, "string-page.png");

    // The section titles are drawn in the sections' accents, brightened.
    EXPECT_GT (editortest::warmth (editortest::brightestPixel (image, { 30, 18, 120, 24 })), 40);

    // Every picture value at its top, for people to see the widest strings, rings and wave held
    // inside their boxes (OVERTONE with its dots; the rings fanned out by a full body send).
    for (const auto* id : { "drift", "halmoStringDamping", "halmoStringStiffness", "halmoStringDual", "halmoStringHarmonic",
                            "halmoStringSympathetic", "halmoStringBodySend", "halmoStringBow", "halmoStringOvertone" })
        set (id, 1.0f);
    editortest::writeScreenshot (editortest::paintOnBackground (page, 1.0f).getClippedImage ({ 0, 0, 1180, 360 }),
                                 "string-page-extremes.png");
}
} // namespace envpagetests
} // namespace
