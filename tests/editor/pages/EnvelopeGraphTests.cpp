#include "editor/EditorTestSupport.h"
#include "editor/pages/EnvelopeGraph.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
namespace envelopegraphtests
{
namespace
{
using editortest::ParameterEvents;
using Graph = QuoraneHalmoAudioProcessorEditor::EnvelopeGraph;
using Point = juce::Point<float>;

const juce::Colour ampAccent (0xFFE69D54u);

// The amplitude graph at the size the string page gives it, on a processor at its defaults
// (attack 6 ms, decay 380 ms, sustain 0.16, release 720 ms).
struct AmpGraph : ::testing::Test
{
    AmpGraph()
    {
        editortest::setParametersToDefaults (processor);
        graph.setSize (538, 100);
    }

    float valueOf (const char* id) const { return processor.parameters.getRawParameterValue (id)->load(); }

    void press (Point p) { graph.mouseDown (event (p, p, true, false)); }
    void dragTo (Point p) { graph.mouseDrag (event (p, pressedAt, true, true)); }
    void release (Point p) { graph.mouseUp (event (p, pressedAt, false, true)); }

    // A press at a point, a drag to another and the release there.
    void dragFromTo (Point from, Point to)
    {
        pressedAt = from;
        press (from);
        dragTo (to);
        release (to);
    }

    juce::MouseEvent event (Point p, Point down, bool buttonHeld, bool dragged)
    {
        return editortest::mouseEvent (graph, p, down,
                                       buttonHeld ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(), dragged);
    }

    QuoraneHalmoAudioProcessor processor;
    Graph graph { processor, "AMP ADSR", ampAccent, Graph::amplitudeEnvelope, "attack", "decay", "sustain", "release" };
    Point pressedAt;
};

int count (const juce::StringArray& events, const char* what)
{
    int n = 0;
    for (const auto& e : events)
        n += e == what ? 1 : 0;
    return n;
}
} // namespace

TEST (EnvelopeGraphAxis, LogUnitsAndTimesAreInverses)
{
    for (const auto t : { 0.0f, 0.001f, 0.006f, 0.38f, 1.0f, 12.0f, 30.0f })
    {
        EXPECT_NEAR (Graph::logUnitsToTime (Graph::timeToLogUnits (t)), t, 1.0e-5f * (1.0f + t)) << t;
    }

    // Negative times sit at the axis origin; units below it give no negative time.
    EXPECT_FLOAT_EQ (Graph::timeToLogUnits (-3.0f), 0.18f);
    EXPECT_EQ (Graph::logUnitsToTime (-1.0f), 0.0f);
    EXPECT_EQ (Graph::logUnitsToTime (0.1f), 0.0f);

    // The curve ends are its end points, and t outside 0..1 is held there.
    const Point p0 (0, 0), p1 (10, 0), p2 (20, 10), p3 (30, 10);
    EXPECT_EQ (Graph::bezierPoint (p0, p1, p2, p3, -1.0f), p0);
    EXPECT_EQ (Graph::bezierPoint (p0, p1, p2, p3, 2.0f), p3);
    EXPECT_EQ (Graph::bezierPoint (p0, p1, p2, p3, 0.5f), Point (15.0f, 5.0f));
}

TEST_F (AmpGraph, GeometryAtThePageSizeWithDefaultValues)
{
    const auto g = graph.computeGeometry();

    EXPECT_EQ (juce::Rectangle<float> (g.outerX, g.outerY, g.outerWidth, g.outerHeight), juce::Rectangle<float> (0.5f, 0.5f, 537, 99));
    EXPECT_EQ (juce::Rectangle<float> (g.plotX, g.plotY, g.plotWidth, g.plotHeight), juce::Rectangle<float> (18.5f, 15.5f, 501, 48));
    EXPECT_EQ (juce::Rectangle<float> (g.labelX, g.labelY, g.labelWidth, g.labelHeight), juce::Rectangle<float> (18.5f, 71.5f, 501, 18));

    EXPECT_FLOAT_EQ (g.attack, 0.006f);
    EXPECT_FLOAT_EQ (g.decay, 0.38f);
    EXPECT_FLOAT_EQ (g.sustain, 0.16f);
    EXPECT_FLOAT_EQ (g.release, 0.72f);

    EXPECT_NEAR (g.left, 18.5f, 1e-4f);
    EXPECT_NEAR (g.attackEnd, 49.80f, 0.005f);
    EXPECT_NEAR (g.decayEnd, 164.86f, 0.005f);
    EXPECT_NEAR (g.sustainEnd, 353.57f, 0.005f);
    EXPECT_NEAR (g.right, 519.5f, 1e-4f);
    EXPECT_NEAR (g.top, 15.5f, 1e-4f);
    EXPECT_NEAR (g.bottom, 63.5f, 1e-4f);
    EXPECT_NEAR (g.sustainY, 55.82f, 0.005f);

    // The handles: the attack peak, the decay's end, the sustain's end, the bottom-right corner.
    EXPECT_EQ (g.attackP0, Point (g.left, g.bottom));
    EXPECT_EQ (g.attackP3, Point (g.attackEnd, g.top));
    EXPECT_EQ (g.decayP3, Point (g.decayEnd, g.sustainY));
    EXPECT_EQ (g.sustainEndPoint, Point (g.sustainEnd, g.sustainY));
    EXPECT_EQ (g.releaseP3, Point (g.right, g.bottom));
}

TEST (EnvelopeGraphGeometry, SizesWithoutAPlotAndUnknownParameters)
{
    QuoraneHalmoAudioProcessor processor;
    Graph unknown (processor, "X", ampAccent, 0, "noAttack", "noDecay", "noSustain", "noRelease");

    // Unknown IDs show the fallback envelope.
    unknown.setSize (538, 100);
    auto g = unknown.computeGeometry();
    EXPECT_FLOAT_EQ (g.attack, 0.25f);
    EXPECT_FLOAT_EQ (g.decay, 0.6f);
    EXPECT_FLOAT_EQ (g.sustain, 0.7f);
    EXPECT_FLOAT_EQ (g.release, 1.8f);

    // No size: nothing, and nothing to hit.
    unknown.setSize (0, 100);
    g = unknown.computeGeometry();
    EXPECT_TRUE (g.isEmpty());
    EXPECT_EQ (Graph::hitTestNode ({ 0, 0 }, g), Graph::noNode);

    // At most 37 px wide or 52 px high the panel remains but the plot is empty.
    for (const auto& [w, h, hasPlot] : { std::tuple { 37, 100, false }, std::tuple { 38, 100, true },
                                         std::tuple { 200, 52, false }, std::tuple { 200, 53, true } })
    {
        unknown.setSize (w, h);
        g = unknown.computeGeometry();
        EXPECT_FALSE (g.isEmpty());
        EXPECT_EQ (g.hasPlot(), hasPlot) << w << " x " << h;
    }
}

TEST_F (AmpGraph, HitTestPrefersHandlesWithin15ThenCurvesWithin12)
{
    const auto g = graph.computeGeometry();
    const auto onRelease = Graph::bezierPoint (g.sustainEndPoint, g.releaseP1, g.releaseP2, g.releaseP3, 0.5f);

    struct Case
    {
        const char* what;
        Point point;
        int node;
    };

    const Case cases[] = {
        { "on the attack handle", g.attackP3, Graph::attackNode },
        { "14 px under the attack handle, nearer the attack curve", g.attackP3.translated (0, 14), Graph::attackNode },
        { "15 px right of the release handle", g.releaseP3.translated (15, 0), Graph::releaseNode },
        { "15.5 px right of the release handle", g.releaseP3.translated (15.5f, 0), Graph::noNode },
        { "on the decay handle", g.decayP3, Graph::decayNode },
        { "on the sustain handle", g.sustainEndPoint, Graph::sustainNode },
        { "11.9 px below the middle of the sustain line", { 260, g.sustainY + 11.9f }, Graph::sustainNode },
        { "12.5 px above the middle of the sustain line", { 260, g.sustainY - 12.5f }, Graph::noNode },
        { "on the middle of the release curve", onRelease, Graph::releaseNode },
        { "in the empty top right", { 450, 20 }, Graph::noNode },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Graph::hitTestNode (c.point, g), c.node) << c.what;

    // The attack curve's own points are its node; a point just left of the steep rise is too.
    const auto onAttack = Graph::bezierPoint (g.attackP0, g.attackP1, g.attackP2, g.attackP3, 0.5f);
    EXPECT_EQ (Graph::hitTestNode (onAttack.translated (-8.0f, 0.0f), g), Graph::attackNode);

    // A tie between two handles goes to the lower number.
    Graph::Geometry tie = g;
    tie.decayP3 = { 100, 40 };
    tie.sustainEndPoint = { 110, 40 };
    EXPECT_EQ (Graph::hitTestNode ({ 105, 40 }, tie), Graph::decayNode);
}

TEST_F (AmpGraph, EachDragWritesOneValueStreamInsideOneGesture)
{
    const auto g = graph.computeGeometry();
    const auto gap = std::max (7.0f, 0.018f * g.plotWidth);
    ASSERT_NEAR (gap, 9.018f, 1e-4f);

    struct Case
    {
        const char* what;
        const char* id;
        Point from, to;
        float value;
    };

    // Far moves stop the dragged boundary one gap from its neighbours, which for most of them
    // means a range end; a release handle dragged right shortens the release.
    const Case cases[] = {
        { "attack far left", "attack", g.attackP3, g.attackP3.translated (-1000, 0), 0.001f },
        { "attack far right", "attack", g.attackP3, g.attackP3.translated (1000, 0), 0.812f },
        { "attack 40 px right", "attack", g.attackP3, g.attackP3.translated (40, 0), 0.191f },
        { "decay far left", "decay", g.decayP3, g.decayP3.translated (-1000, 0), 0.001f },
        { "decay far right", "decay", g.decayP3, g.decayP3.translated (1000, 0), 12.0f },
        { "decay 20 px left", "decay", g.decayP3, g.decayP3.translated (-20, 0), 0.239f },
        { "release far left", "release", g.releaseP3, g.releaseP3.translated (-1000, 0), 20.0f },
        { "release far right", "release", g.releaseP3, g.releaseP3.translated (1000, 0), 0.01f },
        { "release 40 px right", "release", g.releaseP3, g.releaseP3.translated (40, 0), 0.366f },
        { "release 20 px left", "release", g.releaseP3, g.releaseP3.translated (-20, 0), 0.993f },
        { "sustain above the plot", "sustain", g.sustainEndPoint, { 0, -50 }, 1.0f },
        { "sustain below the plot", "sustain", g.sustainEndPoint, { 600, 500 }, 0.0f },
        { "sustain to a quarter height", "sustain", g.sustainEndPoint, { 300, g.bottom - 12.0f }, 0.25f },
        // Grabbing the sustain line away from its handle: the level follows the mouse height.
        { "sustain line to the top", "sustain", { 260, g.sustainY + 5 }, { 260, g.top }, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        QuoraneHalmoAudioProcessor fresh;
        editortest::setParametersToDefaults (fresh);
        Graph freshGraph (fresh, "AMP ADSR", ampAccent, 0, "attack", "decay", "sustain", "release");
        freshGraph.setSize (538, 100);

        auto* parameter = fresh.parameters.getParameter (c.id);
        ParameterEvents events (parameter);

        const juce::ModifierKeys held (juce::ModifierKeys::leftButtonModifier);
        freshGraph.mouseDown (editortest::mouseEvent (freshGraph, c.from, c.from, held, false));
        freshGraph.mouseDrag (editortest::mouseEvent (freshGraph, c.to, c.from, held, true));
        freshGraph.mouseUp (editortest::mouseEvent (freshGraph, c.to, c.from, juce::ModifierKeys(), true));

        EXPECT_NEAR (fresh.parameters.getRawParameterValue (c.id)->load(), c.value, 1.0e-5f * (1.0f + c.value));
        ASSERT_GE (events.events.size(), 3);
        EXPECT_EQ (events.events[0], "gesture+");
        EXPECT_EQ (events.events[events.events.size() - 1], "gesture-");
        EXPECT_EQ (count (events.events, "gesture+"), 1);
        EXPECT_EQ (count (events.events, "gesture-"), 1);

        // Only the dragged parameter moves.
        for (const auto* other : { "attack", "decay", "sustain", "release" })
            if (juce::String (other) != c.id)
                EXPECT_EQ (fresh.parameters.getRawParameterValue (other)->load(), valueOf (other)) << other;
    }
}

TEST_F (AmpGraph, ADraggedBoundaryLandsWhereTheMouseTookIt)
{
    // The times are chosen so the boundary moves by the mouse's movement while the others keep
    // their times, up to the parameter's 1 ms step.
    const auto before = graph.computeGeometry();
    dragFromTo (before.attackP3, before.attackP3.translated (40, 0));
    EXPECT_NEAR (graph.computeGeometry().attackEnd, before.attackEnd + 40.0f, 0.1f);

    const auto beforeDecay = graph.computeGeometry();
    dragFromTo (beforeDecay.decayP3, beforeDecay.decayP3.translated (-30, 0));
    EXPECT_NEAR (graph.computeGeometry().decayEnd, beforeDecay.decayEnd - 30.0f, 0.1f);

    // The attack's far-right stop: one gap left of where the decay ended at the press.
    const auto atPress = graph.computeGeometry();
    dragFromTo (atPress.attackP3, atPress.attackP3.translated (1000, 0));
    EXPECT_NEAR (graph.computeGeometry().attackEnd, atPress.decayEnd - 9.018f, 0.1f);
}

TEST_F (AmpGraph, PressesAwayFromNodesOrOnUnknownParametersStartNothing)
{
    ParameterEvents events (processor.parameters.getParameter ("attack"));

    pressedAt = { 450, 20 };
    press (pressedAt);
    EXPECT_EQ (graph.getDragNode(), Graph::noNode);
    dragTo ({ 100, 20 });
    release ({ 100, 20 });
    EXPECT_TRUE (events.events.isEmpty());

    // A node whose parameter the tree does not know is hovered but not dragged.
    Graph unknown (processor, "X", ampAccent, 0, "noAttack", "decay", "sustain", "release");
    unknown.setSize (538, 100);
    const auto handle = unknown.computeGeometry().attackP3;
    unknown.mouseDown (editortest::mouseEvent (unknown, handle, handle, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), false));
    EXPECT_EQ (unknown.getDragNode(), Graph::noNode);
    EXPECT_EQ (unknown.getHoverNode(), Graph::attackNode);

    // With no plot the gesture still opens and closes, but the drag writes nothing.
    graph.setSize (37, 100);
    const auto corner = graph.computeGeometry().releaseP3;
    ParameterEvents releaseEvents (processor.parameters.getParameter ("release"));
    dragFromTo (corner, corner.translated (-5, 0));
    EXPECT_EQ (releaseEvents.events, juce::StringArray ({ "gesture+", "gesture-" }));
}

TEST_F (AmpGraph, HoverFollowsTheMouseExceptDuringADrag)
{
    const auto g = graph.computeGeometry();
    const auto move = [this] (Point p) { graph.mouseMove (event (p, p, false, false)); };

    move (g.sustainEndPoint);
    EXPECT_EQ (graph.getHoverNode(), Graph::sustainNode);
    EXPECT_EQ (graph.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));

    move (g.decayP3);
    EXPECT_EQ (graph.getHoverNode(), Graph::decayNode);
    EXPECT_EQ (graph.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));

    graph.mouseExit (event ({ -5, -5 }, { -5, -5 }, false, false));
    EXPECT_EQ (graph.getHoverNode(), Graph::noNode);
    EXPECT_EQ (graph.getMouseCursor(), juce::MouseCursor());

    // While dragging the attack handle, moving over another node or leaving changes nothing.
    pressedAt = g.attackP3;
    press (pressedAt);
    move (g.sustainEndPoint);
    graph.mouseExit (event ({ -5, -5 }, pressedAt, true, true));
    EXPECT_EQ (graph.getHoverNode(), Graph::attackNode);
    EXPECT_EQ (graph.getDragNode(), Graph::attackNode);

    // Released far outside: no node there, so the hover clears.
    release ({ 900, 300 });
    EXPECT_EQ (graph.getHoverNode(), Graph::noNode);
    EXPECT_EQ (graph.getDragNode(), Graph::noNode);
    EXPECT_EQ (graph.getMouseCursor(), juce::MouseCursor());
}

TEST_F (AmpGraph, ASecondPressOrTheGraphsEndClosesTheOpenGesture)
{
    ParameterEvents attackEvents (processor.parameters.getParameter ("attack"));
    ParameterEvents sustainEvents (processor.parameters.getParameter ("sustain"));
    const auto g = graph.computeGeometry();

    // Another press during a drag: the attack gesture ends before the sustain one begins.
    pressedAt = g.attackP3;
    press (pressedAt);
    dragTo (g.attackP3.translated (10, 0));
    pressedAt = g.sustainEndPoint;
    press (pressedAt);
    EXPECT_EQ (count (attackEvents.events, "gesture+"), 1);
    EXPECT_EQ (count (attackEvents.events, "gesture-"), 1);
    EXPECT_EQ (sustainEvents.events, juce::StringArray ({ "gesture+" }));

    // A second press that hits nothing still ends the held gesture.
    press ({ 450, 20 });
    EXPECT_EQ (sustainEvents.events, juce::StringArray ({ "gesture+", "gesture-" }));
    release ({ 450, 20 });
    EXPECT_EQ (sustainEvents.events, juce::StringArray ({ "gesture+", "gesture-" }));

    // A graph destroyed mid-drag ends its gesture.
    ParameterEvents decayEvents (processor.parameters.getParameter ("decay"));
    {
        Graph doomed (processor, "AMP ADSR", ampAccent, 0, "attack", "decay", "sustain", "release");
        doomed.setSize (538, 100);
        const auto handle = doomed.computeGeometry().decayP3;
        const juce::ModifierKeys held (juce::ModifierKeys::leftButtonModifier);
        doomed.mouseDown (editortest::mouseEvent (doomed, handle, handle, held, false));
        doomed.mouseDrag (editortest::mouseEvent (doomed, handle.translated (-10, 0), handle, held, true));
    }
    EXPECT_EQ (decayEvents.events[0], "gesture+");
    EXPECT_EQ (decayEvents.events[decayEvents.events.size() - 1], "gesture-");
    EXPECT_EQ (count (decayEvents.events, "gesture-"), 1);
}

namespace
{
// Shows one sounding voice in a display slot, as the audio callback publishes it.
void publishVoice (QuoraneHalmoAudioProcessor& processor, size_t slot, int note, float age, bool released, float releaseAge,
                   float ampLevel = 0.5f, float filterLevel = 0.5f)
{
    auto& s = processor.engine.voiceDisplay[slot];
    s.held.store (released ? 0 : 1);
    s.released.store (released ? 1 : 0);
    s.note.store (note);
    s.age.store (age);
    s.releaseAge.store (releaseAge);
    s.ampEnv.store (ampLevel);
    s.filterEnv.store (filterLevel);
    s.active.store (1);
}

void clearVoices (QuoraneHalmoAudioProcessor& processor)
{
    for (auto& s : processor.engine.voiceDisplay)
        s.active.store (0);
}

// The centre of what a marker adds to the picture: the mean position of the changed pixels,
// weighted by how much they changed.
std::optional<Point> centreOfChange (const juce::Image& before, const juce::Image& after)
{
    double sum = 0, sx = 0, sy = 0;
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
        {
            const auto a = before.getPixelAt (x, y), b = after.getPixelAt (x, y);
            const auto change = std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                                + std::abs (a.getBlue() - b.getBlue()) + std::abs (a.getAlpha() - b.getAlpha());
            sum += change;
            sx += change * x;
            sy += change * y;
        }

    if (sum == 0)
        return std::nullopt;
    return Point (static_cast<float> (sx / sum) + 0.5f, static_cast<float> (sy / sum) + 0.5f);
}
} // namespace

TEST_F (AmpGraph, VoiceMarkersSitWhereTheirEnvelopesAre)
{
    const auto g = graph.computeGeometry();
    clearVoices (processor);
    const auto empty = editortest::snapshot (graph);

    struct Case
    {
        const char* what;
        size_t slot;
        int note;
        float age;
        bool released;
        float releaseAge;
        Point expected;
    };

    const auto sustainAt = [&g] (float f) { return Point (g.decayEnd + (g.sustainEnd - g.decayEnd) * f, g.sustainY); };

    // Held voices spread over the sustain line by note and slot: note 60 in slots 0 and 1 sits
    // 3 and 10 steps of 0.76 / 18 past 12 %.
    const Case cases[] = {
        { "held, slot 0, note 60", 0, 60, 5.0f, false, 0.0f, sustainAt (0.2467f) },
        { "held, slot 1, note 60", 1, 60, 5.0f, false, 0.0f, sustainAt (0.5422f) },
        { "halfway through the decay", 4, 48, 0.006f + 0.19f, false, 0.0f,
          Graph::bezierPoint (g.attackP3, g.decayP1, g.decayP2, g.decayP3, 0.5f) },
        { "just released", 2, 64, 5.0f, true, 0.0f, g.sustainEndPoint },
        { "released longer ago than the release", 3, 64, 9.0f, true, 4.0f, g.releaseP3 },
        { "a quarter into the release", 5, 64, 9.0f, true, 0.18f,
          Graph::bezierPoint (g.sustainEndPoint, g.releaseP1, g.releaseP2, g.releaseP3, 0.25f) },
    };

    for (const auto& c : cases)
    {
        clearVoices (processor);
        publishVoice (processor, c.slot, c.note, c.age, c.released, c.releaseAge);
        const auto centre = centreOfChange (empty, editortest::snapshot (graph));
        ASSERT_TRUE (centre.has_value()) << c.what;
        EXPECT_NEAR (centre->x, c.expected.x, 1.0f) << c.what;
        EXPECT_NEAR (centre->y, c.expected.y, 1.0f) << c.what;
    }

    clearVoices (processor);
}

TEST (EnvelopeGraphMarkers, BrightnessFollowsTheGraphsOwnEnvelope)
{
    QuoraneHalmoAudioProcessor processor;
    Graph filterGraph (processor, "FILTER ADSR", juce::Colour (0xFFDF9851u), Graph::filterEnvelope, "env2Attack", "env2Decay",
                       "env2Sustain", "env2Release");
    filterGraph.setSize (538, 100);

    publishVoice (processor, 0, 60, 5.0f, false, 0.0f, 0.2f, 0.2f);
    const auto dim = editortest::snapshot (filterGraph);
    publishVoice (processor, 0, 60, 5.0f, false, 0.0f, 1.0f, 0.2f);
    EXPECT_TRUE (editortest::sameImage (dim, editortest::snapshot (filterGraph))) << "the amplitude level is not this graph's";
    publishVoice (processor, 0, 60, 5.0f, false, 0.0f, 0.2f, 1.0f);
    EXPECT_FALSE (editortest::sameImage (dim, editortest::snapshot (filterGraph)));

    // Idle voices draw nothing.
    processor.engine.voiceDisplay[0].active.store (0);
    const auto idle = editortest::snapshot (filterGraph);
    QuoraneHalmoAudioProcessor quiet;
    Graph quietGraph (quiet, "FILTER ADSR", juce::Colour (0xFFDF9851u), Graph::filterEnvelope, "env2Attack", "env2Decay",
                      "env2Sustain", "env2Release");
    quietGraph.setSize (538, 100);
    EXPECT_TRUE (editortest::sameImage (idle, editortest::snapshot (quietGraph)));
}

TEST_F (AmpGraph, Screenshot)
{
    // Twice the size, the sustain handle hovered, a held voice and one in its release.
    const auto g = graph.computeGeometry();
    graph.mouseMove (event (g.sustainEndPoint, g.sustainEndPoint, false, false));
    publishVoice (processor, 0, 60, 5.0f, false, 0.0f, 0.9f);
    publishVoice (processor, 1, 64, 5.0f, true, 0.2f, 0.3f);

    const auto image = editortest::paintOnBackground (graph, 2.0f);
    editortest::writeScreenshot (image, "envelope-graph.png");

    // The hovered handle is drawn larger: its halo reaches 10 px out where a plain one ends at 8.
    const auto haloAt = [&image] (Point centre, float dx) { return editortest::warmth (editortest::pixel (image, 2.0f * (centre.x + dx), 2.0f * centre.y)); };
    EXPECT_GT (haloAt (g.sustainEndPoint, -9.5f), haloAt (g.decayP3, -9.5f) + 5);
    clearVoices (processor);
}
} // namespace envelopegraphtests
} // namespace
