#include "editor/AboutOverlay.h"
#include "editor/EditorTestSupport.h"
#include "editor/MacroOrb.h"
#include "editor/SmallMacroKnob.h"

#include <gtest/gtest.h>

namespace
{
namespace pageselectiontests
{
namespace
{
using editortest::Editor;
using PageSelection = editortest::EditorFixture;

// Exactly one view shows: the main view's 40 controls on page 0, else that page alone with ABOUT;
// the eight tabs show on every view, only the view's own toggled on. The processor holds the index.
void expectShowing (Editor& e, int page)
{
    EXPECT_EQ (e.pageIndex, page);
    EXPECT_EQ (e.processor.editorPageIndex, page);

    for (auto* control : e.mainViewControls())
        EXPECT_EQ (control->isVisible(), page == 0 || control == &e.aboutButton) << control->getName() << " " << typeid (*control).name();

    const auto pages = e.pageComponents();
    for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ (pages[i]->isVisible(), page == static_cast<int> (i) + 1) << "page " << i + 1;

    for (size_t i = 0; i < e.tabButtons.size(); ++i)
    {
        EXPECT_EQ (e.tabButtons[i].getToggleState(), page == static_cast<int> (i)) << "tab " << i;
        EXPECT_TRUE (e.tabButtons[i].isVisible()) << "tab " << i;
    }
}

void clickTab (Editor& e, int tab)
{
    editortest::userClick (e.tabButtons[static_cast<size_t> (tab)]);
}
} // namespace

TEST_F (PageSelection, EachTabShowsItsViewAlone)
{
    expectShowing (*editor, 0);

    for (const auto tab : { 3, 7, 0, 1, 2, 4, 5, 6, 0 })
    {
        SCOPED_TRACE (tab);
        clickTab (*editor, tab);
        expectShowing (*editor, tab);
    }

    // Indices beyond either end take the nearest view.
    editor->selectPage (12);
    expectShowing (*editor, 7);
    editor->selectPage (-3);
    expectShowing (*editor, 0);
}

TEST_F (PageSelection, LeavingTheMainViewClosesTheAboutOverlayAndTheMainTabKeepsItOpen)
{
    auto& overlay = *editor->aboutOverlay;

    editor->openAbout();
    clickTab (*editor, 0);
    EXPECT_TRUE (overlay.isVisible());

    clickTab (*editor, 5);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (editortest::frontChild (*editor), &editor->aboutButton);

    clickTab (*editor, 0);
    expectShowing (*editor, 0);
    EXPECT_FALSE (overlay.isVisible());
}

TEST_F (PageSelection, TimerSetsTheMainViewsRingsBackToRestOnlyOnTheMainView)
{
    auto& e = *editor;
    const auto setRings = [&e] (float amount)
    {
        // From 0 a change below 0.0005 does not take: go through a large amount first.
        for (auto* orb : { e.exciterOrb.get(), e.stringOrb.get() })
        {
            orb->setModulationAmount (0.5f);
            orb->setModulationAmount (amount);
        }
        for (auto& knob : e.macroKnobs)
        {
            knob->setModulationAmount (0.5f);
            knob->setModulationAmount (amount);
        }
    };
    const auto expectRings = [&e] (float amount)
    {
        EXPECT_EQ (e.exciterOrb->getModulationAmount(), amount);
        EXPECT_EQ (e.stringOrb->getModulationAmount(), amount);
        for (size_t i = 0; i < e.macroKnobs.size(); ++i)
            EXPECT_EQ (e.macroKnobs[i]->getModulationAmount(), amount) << "knob " << i;
    };

    struct Case
    {
        float amount, afterTick;
    };

    // A ring within 0.0005 of rest counts as at rest and is left alone.
    for (const auto& c : { Case { 0.0004f, 0.0004f }, Case { -0.0004f, -0.0004f }, Case { 0.0005f, 0.0f }, Case { -0.7f, 0.0f } })
    {
        SCOPED_TRACE (c.amount);
        setRings (c.amount);
        ASSERT_EQ (e.macroKnobs[Editor::toneKnob]->getModulationAmount(), c.amount);
        e.timerCallback();
        expectRings (c.afterTick);
    }

    // Off the main view the rings wait, while the mode buttons still follow the mode.
    clickTab (e, 6);
    setRings (0.3f);
    auto* mode = processor.parameters.getParameter ("performanceMode");
    mode->setValueNotifyingHost (mode->convertTo0to1 (0.0f));
    e.timerCallback();
    expectRings (0.3f);
    EXPECT_TRUE (e.modeButtons[0].getToggleState());
}
} // namespace pageselectiontests
} // namespace
