#include "editor/EditorTestSupport.h"
#include "editor/pages/MatrixPage.h"
#include "engine/sound/ModulationVocabulary.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace matrixpagetests
{
namespace
{
using editortest::brightness;
using editortest::Editor;
using editortest::ParameterEvents;
using editortest::pixel;
using editortest::warmth;
using MatrixPage = Editor::MatrixPage;
using MatrixPageInEditor = editortest::EditorFixture;

using editortest::valueLabelOf;

juce::String routeId (int route, const char* part) { return "matrix" + juce::String (route + 1) + part; }

void setParameter (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    auto* parameter = tree.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void setRoute (juce::AudioProcessorValueTreeState& tree, int route, int source, int target, float amount)
{
    setParameter (tree, routeId (route, "Source"), static_cast<float> (source));
    setParameter (tree, routeId (route, "Target"), static_cast<float> (target));
    setParameter (tree, routeId (route, "Amount"), amount);
}

float amountOf (juce::AudioProcessorValueTreeState& tree, int route)
{
    return tree.getRawParameterValue (routeId (route, "Amount"))->load();
}

// What a row shows of its route's state: the button lit and everything at full alpha while it
// sounds; the button at 0.58 and the boxes and knob at 0.38 while it is silent.
void expectRowState (const MatrixPage::MatrixRouteRow& row, bool active)
{
    EXPECT_EQ (row.routeButton.getToggleState(), active) << row.name;
    EXPECT_NEAR (row.routeButton.getAlpha(), active ? 1.0f : 0.58f, 0.003f) << row.name;

    for (const juce::Component* control : { static_cast<const juce::Component*> (&row.sourceBox),
                                            static_cast<const juce::Component*> (&row.targetBox),
                                            static_cast<const juce::Component*> (&row.amountKnob) })
        EXPECT_NEAR (control->getAlpha(), active ? 1.0f : 0.38f, 0.003f) << row.name;
}
// The words of a line of text, as the x ranges of its ink: columns holding a pixel brighter than
// the card behind, grouped wherever a gap of 6 px or more separates them.
std::vector<juce::Range<int>> wordsInLine (const juce::Image& image, juce::Rectangle<int> line)
{
    std::vector<juce::Range<int>> words;
    int gap = 0;

    for (int x = line.getX(); x < line.getRight(); ++x)
    {
        bool ink = false;
        for (int y = line.getY(); y < line.getBottom() && ! ink; ++y)
            ink = brightness (pixel (image, static_cast<float> (x), static_cast<float> (y))) > 200;

        if (! ink)
        {
            ++gap;
            continue;
        }

        if (words.empty() || gap >= 6)
            words.emplace_back (x, x + 1);
        else
            words.back().setEnd (x + 1);
        gap = 0;
    }

    return words;
}
} // namespace

TEST_F (MatrixPageInEditor, BoxesListTheVocabularyAndFollowTheRouteParameters)
{
    auto& page = *editor->matrixPage;
    auto& tree = processor.parameters;

    const auto expectItems = [] (const juce::ComboBox& box, const juce::StringArray& names)
    {
        ASSERT_EQ (box.getNumItems(), names.size());
        for (int k = 0; k < names.size(); ++k)
        {
            EXPECT_EQ (box.getItemId (k), k + 1);
            EXPECT_EQ (box.getItemText (k), names[k]);
        }
    };

    // Every route starts on its stored source and target: route n from source n.
    const int defaultTargets[] = { 10, 11, 5, 7, 8, 9, 93, 57, 52, 10, 48, 59 };

    for (int route = 0; route < numMatrixRoutes; ++route)
    {
        SCOPED_TRACE (route + 1);
        const auto& row = *page.rows[static_cast<size_t> (route)];
        expectItems (row.sourceBox, getMatrixSourceNames());
        expectItems (row.targetBox, getMatrixTargetNames());
        EXPECT_EQ (row.sourceBox.getNumItems(), 28);
        EXPECT_EQ (row.targetBox.getNumItems(), 127);
        EXPECT_EQ (MatrixPage::boxIndex (row.sourceBox), route + 1);
        EXPECT_EQ (MatrixPage::boxIndex (row.targetBox), defaultTargets[route]);
        EXPECT_EQ (row.routeButton.getButtonText(), "M" + juce::String (route + 1));
        EXPECT_EQ (row.name, "ROUTE " + juce::String (route + 1));
    }

    EXPECT_EQ (page.rows[0]->targetBox.getText(), "String: Sympathetic");
    EXPECT_EQ (valueLabelOf (page.rows[0]->amountKnob).getText(), "+30%");

    // Host changes move the boxes and knob at once; a user's choice in a box writes its parameter.
    auto& row = *page.rows[11];
    setRoute (tree, 11, 27, 126, -0.4f);
    EXPECT_EQ (row.sourceBox.getText(), "Macro Glow");
    EXPECT_EQ (row.targetBox.getText(), "FX: Glow Mix");
    EXPECT_EQ (valueLabelOf (row.amountKnob).getText(), "-40%");

    row.sourceBox.setSelectedId (9, juce::sendNotificationSync);   // the first "Filter Env"
    row.targetBox.setSelectedId (1, juce::sendNotificationSync);   // "Off"
    EXPECT_EQ (tree.getRawParameterValue ("matrix12Source")->load(), 8.0f);
    EXPECT_EQ (tree.getRawParameterValue ("matrix12Target")->load(), 0.0f);

    // A box with nothing selected shows position -1.
    juce::ComboBox empty;
    empty.addItem ("Off", 1);
    EXPECT_EQ (MatrixPage::boxIndex (empty), -1);
}

TEST_F (MatrixPageInEditor, RouteButtonSilencesARouteOrSwitchesItOnAtTheFixedDepthInOneGestureEach)
{
    auto& page = *editor->matrixPage;
    auto& tree = processor.parameters;

    struct Case
    {
        const char* what;
        int route, source, target;
        float amount;
        float afterFirst, afterSecond;
    };

    // A route switched on again always gets the fixed depth, never the one it had.
    const Case cases[] = {
        { "route 1 at its default", 0, 1, 10, 0.3f, 0.0f, MatrixPage::defaultRouteAmount },
        { "negative depth", 0, 1, 10, -0.5f, 0.0f, MatrixPage::defaultRouteAmount },
        { "smallest depth that sounds", 0, 1, 10, 0.001f, 0.0f, MatrixPage::defaultRouteAmount },
        { "silent route 12 to the last target", 11, 27, 126, 0.0f, MatrixPage::defaultRouteAmount, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setRoute (tree, c.route, c.source, c.target, c.amount);
        auto& row = *page.rows[static_cast<size_t> (c.route)];

        for (const auto expected : { c.afterFirst, c.afterSecond })
        {
            ParameterEvents events (tree.getParameter (routeId (c.route, "Amount")));
            editortest::userClick (row.routeButton);

            EXPECT_NEAR (amountOf (tree, c.route), expected, 0.0005f);
            ASSERT_EQ (events.events.size(), 3) << events.events.joinIntoString (", ");
            EXPECT_EQ (events.events[0], "gesture+");
            EXPECT_EQ (events.events[2], "gesture-");

            // The button follows at once; the knob through its binding; the alphas at the next paint.
            const bool sounding = std::abs (expected) > 0.0005f;
            EXPECT_EQ (row.routeButton.getToggleState(), sounding);
            EXPECT_NEAR (row.amountKnob.slider.getValue(), expected, 0.0005);
            page.refreshRouteStates();
            expectRowState (row, sounding);
        }
    }

    EXPECT_EQ (valueLabelOf (page.rows[0]->amountKnob).getText(), "+24%");
}

TEST_F (MatrixPageInEditor, RouteButtonLeavesARouteFromOrToOffAlone)
{
    auto& page = *editor->matrixPage;
    auto& tree = processor.parameters;

    struct Case
    {
        int source, target;
        float amount;
    };

    for (const auto& c : { Case { 0, 10, 0.3f }, Case { 3, 0, 0.3f }, Case { 0, 0, 0.0f } })
    {
        SCOPED_TRACE (juce::String (c.source) + " -> " + juce::String (c.target));
        setRoute (tree, 4, c.source, c.target, c.amount);
        page.refreshRouteStates();
        auto& row = *page.rows[4];
        const auto buttonBefore = row.routeButton.getToggleState();

        ParameterEvents events (tree.getParameter ("matrix5Amount"));
        editortest::userClick (row.routeButton);
        EXPECT_TRUE (events.events.isEmpty()) << events.events.joinIntoString (", ");
        EXPECT_FLOAT_EQ (amountOf (tree, 4), c.amount);
        EXPECT_EQ (row.routeButton.getToggleState(), buttonBefore);
        expectRowState (row, false);
    }

    // Out of range does nothing either.
    page.toggleRoute (-1);
    page.toggleRoute (numMatrixRoutes);
}

TEST_F (MatrixPageInEditor, RouteStatesFollowTheControlsAtTheNextRefreshOrPaint)
{
    auto& page = *editor->matrixPage;
    auto& tree = processor.parameters;

    // At the defaults every route sounds.
    page.refreshRouteStates();
    for (auto& row : page.rows)
        expectRowState (*row, true);

    // Host automation moves the knob at once; the button and alphas wait for the next refresh.
    setParameter (tree, "matrix3Amount", 0.0f);
    EXPECT_EQ (page.rows[2]->amountKnob.slider.getValue(), 0.0);
    expectRowState (*page.rows[2], true);
    page.refreshRouteStates();
    expectRowState (*page.rows[2], false);

    // A source of "Off" silences a route whatever its depth, and a paint brings that up to date.
    setParameter (tree, "matrix8Source", 0.0f);
    setParameter (tree, "matrix3Amount", -0.7f);
    const auto image = editortest::paintOnBackground (page, 1.0f);
    expectRowState (*page.rows[7], false);
    expectRowState (*page.rows[2], true);
}

TEST_F (MatrixPageInEditor, OpenedFromItsTabThePagesTimerBringsHostChangesToTheRows)
{
    auto& page = *editor->matrixPage;
    auto& tree = processor.parameters;

    if (! editortest::showOnDesktop (*editor))
        GTEST_SKIP() << "no display";

    // Hidden behind the main view, the page is never painted, so a row keeps the state it was
    // built with (button off, full alpha) while its knob follows the host.
    const auto& row = *page.rows[3];
    setParameter (tree, "matrix4Amount", 0.0f);
    editortest::runMessageLoop (120);
    EXPECT_EQ (row.amountKnob.slider.getValue(), 0.0);
    EXPECT_FALSE (row.routeButton.getToggleState());
    EXPECT_EQ (row.sourceBox.getAlpha(), 1.0f);
    EXPECT_EQ (page.rows[0]->routeButton.getToggleState(), false);

    // Its tab shows it alone; within a few ticks the repaint has brought every row up to date.
    editor->tabButtons[6].onClick();
    ASSERT_TRUE (page.isShowing());
    for (auto* other : editor->pageComponents())
        EXPECT_EQ (other->isVisible(), other == &page);
    editortest::runMessageLoop (150);
    expectRowState (row, false);
    expectRowState (*page.rows[0], true);

    setParameter (tree, "matrix4Amount", -0.2f);
    editortest::runMessageLoop (150);
    expectRowState (row, true);
}

TEST_F (MatrixPageInEditor, LaysOutTwoCardsOfSixRowsAtTheDesignSize)
{
    editor->setSize (885, 540);
    auto& page = *editor->matrixPage;
    ASSERT_EQ (page.getBounds(), juce::Rectangle<int> (0, 0, 1180, 720));
    EXPECT_EQ (page.getLeftCard(), juce::Rectangle<int> (18, 18, 567, 684));
    EXPECT_EQ (page.getRightCard(), juce::Rectangle<int> (595, 18, 567, 684));

    struct Case
    {
        int route, cardX;
        juce::Rectangle<int> button, source, target, knob;
    };

    // One row of each card: the first of the left card and the last of the right one.
    for (const auto& c : { Case { 0, 18, { 45, 90, 46, 24 }, { 102, 108, 178, 28 }, { 292, 108, 179, 28 }, { 483, 101, 74, 58 } },
                           Case { 11, 595, { 622, 600, 46, 24 }, { 679, 618, 178, 28 }, { 869, 618, 179, 28 }, { 1060, 611, 74, 58 } } })
    {
        SCOPED_TRACE (c.route + 1);
        const auto& row = *page.rows[static_cast<size_t> (c.route)];
        EXPECT_EQ (row.routeButton.getBounds(), c.button);
        EXPECT_EQ (row.sourceBox.getBounds(), c.source);
        EXPECT_EQ (row.targetBox.getBounds(), c.target);
        EXPECT_EQ (row.amountKnob.getBounds(), c.knob);
        EXPECT_EQ (row.rowBounds.getX(), c.cardX + 14);
        EXPECT_EQ (row.rowBounds.getWidth(), 539);
    }

    // Rows of 96 px, 6 px apart from y 82; 2 px of each card stay empty below the last row.
    for (int route = 0; route < numMatrixRoutes; ++route)
    {
        const auto& bounds = page.rows[static_cast<size_t> (route)]->rowBounds;
        EXPECT_EQ (bounds.getY(), 82 + 102 * (route % 6)) << route + 1;
        EXPECT_EQ (bounds.getHeight(), 96) << route + 1;
    }
    EXPECT_EQ (page.getLeftCard().getBottom() - 12 - page.rows[5]->rowBounds.getBottom(), 2);
}

// Over each card's rows: "SLOT" starts where the route buttons do, "SOURCE" and "TARGET" where
// their boxes do, and "DEPTH" is centred over the amount knobs.
TEST_F (MatrixPageInEditor, ColumnHeadersStandOverTheColumnsTheyName)
{
    auto& page = *editor->matrixPage;
    const auto image = editortest::paintOnBackground (page, 1.0f);

    for (const auto firstRoute : { 0, numMatrixRoutes / 2 })
    {
        const auto& row = *page.rows[static_cast<size_t> (firstRoute)];
        const auto card = firstRoute == 0 ? page.getLeftCard() : page.getRightCard();
        SCOPED_TRACE (card.toString());

        const auto words = wordsInLine (image, { card.getX() + 4, card.getY() + 44, card.getWidth() - 8, 16 });
        ASSERT_EQ (words.size(), 4u);

        EXPECT_NEAR (words[0].getStart(), row.routeButton.getX(), 3) << "SLOT";
        EXPECT_NEAR (words[1].getStart(), row.sourceBox.getX(), 3) << "SOURCE";
        EXPECT_NEAR (words[2].getStart(), row.targetBox.getX(), 3) << "TARGET";
        EXPECT_NEAR ((words[3].getStart() + words[3].getEnd()) / 2, row.amountKnob.getBounds().getCentreX(), 2) << "DEPTH";
    }

    // The page in the window at its smallest, design and largest sizes, for people to look at.
    editor->selectPage (6);
    for (const auto& size : { juce::Point<int> (885, 540), juce::Point<int> (1180, 720), juce::Point<int> (2360, 1440) })
    {
        editor->setSize (size.x, size.y);
        editortest::writeScreenshot (editortest::snapshot (*editor),
                                     "matrix-page-" + juce::String (size.x) + "x" + juce::String (size.y) + ".png");
    }
}

TEST_F (MatrixPageInEditor, SmallPagesGiveEmptyRowsNeverNegativeOnes)
{
    auto& page = *editor->matrixPage;

    // Heights where the rows have less than their 30 px of gaps left, widths below every column.
    for (const auto& size : { juce::Point<int> (0, 0), juce::Point<int> (30, 30), juce::Point<int> (90, 120),
                              juce::Point<int> (140, 150), juce::Point<int> (1180, 130), juce::Point<int> (200, 720) })
    {
        SCOPED_TRACE (size.toString());
        page.setSize (size.x, size.y);

        for (const auto& card : { page.getLeftCard(), page.getRightCard() })
        {
            EXPECT_GE (card.getWidth(), 0);
            EXPECT_GE (card.getHeight(), 0);
        }

        for (auto& row : page.rows)
        {
            EXPECT_GE (row->rowBounds.getWidth(), 0) << row->name;
            EXPECT_GE (row->rowBounds.getHeight(), 0) << row->name;

            for (const juce::Component* control : { static_cast<juce::Component*> (&row->routeButton), static_cast<juce::Component*> (&row->sourceBox),
                                                    static_cast<juce::Component*> (&row->targetBox), static_cast<juce::Component*> (&row->amountKnob) })
            {
                EXPECT_GE (control->getWidth(), 0) << row->name;
                EXPECT_GE (control->getHeight(), 0) << row->name;
            }
        }

        const auto image = editortest::paintOnBackground (page, 1.0f);
        EXPECT_EQ (image.getHeight(), size.y);
    }

    // With 20 px left for six rows and their gaps, every row is 0 high rather than below 0.
    page.setSize (1180, 132);
    for (auto& row : page.rows)
        EXPECT_EQ (row->rowBounds.getHeight(), 0) << row->name;
}

TEST_F (MatrixPageInEditor, PaintsSoundingRowsInTheirAccentAndSilentOnesDark)
{
    auto& page = *editor->matrixPage;
    auto& tree = processor.parameters;
    setParameter (tree, "matrix2Amount", 0.0f);
    setParameter (tree, "matrix9Source", 0.0f);

    const auto image = editortest::paintOnBackground (page, 1.0f);
    editortest::writeScreenshot (image, "matrix-page.png");

    // The accent bar at each row's left edge: lit for a sounding route, a faint grey otherwise.
    for (int route = 0; route < numMatrixRoutes; ++route)
    {
        const auto& bounds = page.rows[static_cast<size_t> (route)]->rowBounds;
        const auto bar = pixel (image, static_cast<float> (bounds.getX()) + 2.0f, static_cast<float> (bounds.getCentreY()));
        const bool sounding = route != 1 && route != 8;
        if (sounding)
            EXPECT_GT (warmth (bar), 90) << route + 1 << " " << bar.toDisplayString (false);
        else
            EXPECT_LT (warmth (bar), 30) << route + 1 << " " << bar.toDisplayString (false);
    }

    // Titles in the band along the top of each card, the column headers under them.
    for (const auto& card : { page.getLeftCard(), page.getRightCard() })
    {
        EXPECT_GT (brightness (editortest::brightestPixel (image, { card.getX() + 12, card.getY() + 4, 120, 16 })), 450);
        EXPECT_GT (warmth (editortest::brightestPixel (image, { card.getX() + 14, card.getY() + 44, 40, 16 })), 60);
        EXPECT_LT (brightness (pixel (image, static_cast<float> (card.getCentreX()), static_cast<float> (card.getY()) + 36.0f)), 90);
    }

    // Between the cards only the window's background under the page's dark wash.
    const auto washed = juce::Colour (0xFF140F0Cu).overlaidWith (juce::Colour (0x14000000u));
    EXPECT_NEAR (brightness (pixel (image, 590.0f, 300.0f)), brightness (washed), 3);
}
} // namespace matrixpagetests
} // namespace
