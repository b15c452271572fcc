/*
 * Checks that the main view is laid out once, in fixed 1180 x 720 design coordinates, and that
 * window size changes only the transform applied to each control. A static table of named cases
 * pairs a lookup lambda with the expected design bounds. Both the identity test and the
 * resized-window test walk that same table, so one list covers the fixed layout and the scaling. A
 * further test checks that page transforms compose with the design transform, and that the tabs
 * reflow into one row while a page is shown.
 */
#include "editor/AboutOverlay.h"
#include "editor/EditorTestSupport.h"
#include "editor/MacroOrb.h"
#include "editor/SmallMacroKnob.h"
#include "editor/VisionCore.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace editorlayouttests
{
namespace
{
using editortest::Editor;
using EditorLayout = editortest::EditorFixture;

// One row of the table. The lookup runs against whichever editor the test passes in, so the table
// can stay static while each test builds its own editor.
struct BoundsCase
{
    const char* name;
    // The lambda must return a reference, so a case for a control held by pointer (the vision
    // core, the orbs, the knobs) dereferences it.
    std::function<juce::Component& (Editor&)> control;
    juce::Rectangle<int> designBounds;
};

// The enum value is cast straight to an index, so the knob enum must count from zero in the same
// order as macroKnobs.
juce::Component& knob (Editor& e, Editor::MacroKnob k) { return *e.macroKnobs[static_cast<size_t> (k)]; }
// effectToggles holds its buttons by value, so the element itself is returned without
// dereferencing.
juce::Component& toggle (Editor& e, Editor::EffectToggle t) { return e.effectToggles[static_cast<size_t> (t)]; }

// A sample of the main view's children across every row of the design, with the bounds a
// designer would measure on the 1180 x 720 mock-up.
const std::vector<BoundsCase>& boundsCases()
{
    // Built on first call and shared by every test; the lambdas capture nothing, so they stay
    // valid whichever editor they are given.
    static const std::vector<BoundsCase> cases {
        { "tab 0", [] (Editor& e) -> juce::Component& { return e.tabButtons[0]; }, { 30, 8, 100, 22 } },
        { "tab 3", [] (Editor& e) -> juce::Component& { return e.tabButtons[3]; }, { 348, 8, 100, 22 } },
        { "tab 4", [] (Editor& e) -> juce::Component& { return e.tabButtons[4]; }, { 30, 33, 100, 22 } },
        { "tab 7", [] (Editor& e) -> juce::Component& { return e.tabButtons[7]; }, { 348, 33, 100, 22 } },
        { "ABOUT", [] (Editor& e) -> juce::Component& { return e.aboutButton; }, { 1074, 9, 76, 25 } },
        { "mode label", [] (Editor& e) -> juce::Component& { return e.modeLabel; }, { 742, 8, 330, 22 } },
        { "FULL", [] (Editor& e) -> juce::Component& { return e.modeButtons[0]; }, { 742, 32, 54, 27 } },
        { "OPTIMAL", [] (Editor& e) -> juce::Component& { return e.modeButtons[1]; }, { 800, 32, 78, 27 } },
        { "CPU SAVER", [] (Editor& e) -> juce::Component& { return e.modeButtons[2]; }, { 882, 32, 94, 27 } },
        { "ULTRA SAVER", [] (Editor& e) -> juce::Component& { return e.modeButtons[3]; }, { 980, 32, 92, 27 } },
        { "vision core", [] (Editor& e) -> juce::Component& { return *e.visionCore; }, { 450, 30, 280, 320 } },
        { "EXCITER orb", [] (Editor& e) -> juce::Component& { return *e.exciterOrb; }, { 18, 55, 450, 390 } },
        { "STRING orb", [] (Editor& e) -> juce::Component& { return *e.stringOrb; }, { 712, 55, 450, 390 } },
        { "TONE", [] (Editor& e) -> juce::Component& { return knob (e, Editor::toneKnob); }, { 256, 430, 80, 100 } },
        { "BODY", [] (Editor& e) -> juce::Component& { return knob (e, Editor::bodyKnob); }, { 354, 420, 80, 100 } },
        { "WIDTH", [] (Editor& e) -> juce::Component& { return knob (e, Editor::widthKnob); }, { 550, 402, 80, 100 } },
        { "WARMTH", [] (Editor& e) -> juce::Component& { return knob (e, Editor::warmthKnob); }, { 844, 430, 80, 100 } },
        { "GLOW knob", [] (Editor& e) -> juce::Component& { return knob (e, Editor::glowKnob); }, { 309, 514, 72, 82 } },
        { "ENSEMBLE knob", [] (Editor& e) -> juce::Component& { return knob (e, Editor::ensembleKnob); }, { 505, 500, 72, 82 } },
        { "REVERB knob", [] (Editor& e) -> juce::Component& { return knob (e, Editor::reverbKnob); }, { 701, 508, 72, 82 } },
        { "GLASS knob", [] (Editor& e) -> juce::Component& { return knob (e, Editor::glassKnob); }, { 799, 514, 72, 82 } },
        { "INSPIRE", [] (Editor& e) -> juce::Component& { return e.inspireButton; }, { 42, 568, 184, 25 } },
        { "EVOLVE", [] (Editor& e) -> juce::Component& { return e.evolveButton; }, { 42, 601, 184, 25 } },
        { "HOLD", [] (Editor& e) -> juce::Component& { return toggle (e, Editor::holdToggle); }, { 42, 634, 92, 25 } },
        { "SUSTAIN", [] (Editor& e) -> juce::Component& { return toggle (e, Editor::sustainToggle); }, { 42, 667, 92, 25 } },
        { "CHORUS toggle", [] (Editor& e) -> juce::Component& { return toggle (e, Editor::chorusToggle); }, { 954, 568, 184, 25 } },
        { "REVERB toggle", [] (Editor& e) -> juce::Component& { return toggle (e, Editor::reverbToggle); }, { 954, 667, 184, 25 } },
        { "title", [] (Editor& e) -> juce::Component& { return e.titleLabel; }, { 244, 572, 692, 44 } },
        { "subtitle", [] (Editor& e) -> juce::Component& { return e.subtitleLabel; }, { 244, 616, 692, 18 } },
        { "<", [] (Editor& e) -> juce::Component& { return e.previousButton; }, { 185, 653, 30, 30 } },
        { ">", [] (Editor& e) -> juce::Component& { return e.nextButton; }, { 225, 653, 30, 30 } },
        { "category box", [] (Editor& e) -> juce::Component& { return e.categoryBox; }, { 268, 663, 108, 20 } },
        { "preset box", [] (Editor& e) -> juce::Component& { return e.presetBox; }, { 386, 663, 200, 20 } },
        { "star", [] (Editor& e) -> juce::Component& { return e.favouriteButton; }, { 595, 653, 26, 30 } },
        { "SAVE", [] (Editor& e) -> juce::Component& { return e.saveButton; }, { 629, 653, 48, 30 } },
        { "LOAD", [] (Editor& e) -> juce::Component& { return e.loadButton; }, { 685, 653, 48, 30 } },
        { "output slider", [] (Editor& e) -> juce::Component& { return e.outputSlider; }, { 784, 642, 52, 52 } },
    };
    return cases;
}

// Compares all six affine coefficients within 1e-5 rather than exactly, because the editor derives
// its scale and offsets in float arithmetic, for example 885 / 1180 = 0.75.
bool sameTransform (const juce::AffineTransform& a, const juce::AffineTransform& b)
{
    const float as[] = { a.mat00, a.mat01, a.mat02, a.mat10, a.mat11, a.mat12 };
    const float bs[] = { b.mat00, b.mat01, b.mat02, b.mat10, b.mat11, b.mat12 };

    for (size_t i = 0; i < 6; ++i)
        if (std::abs (as[i] - bs[i]) > 1.0e-5f)
            return false;
    return true;
}

// Returns the first direct child that is a corner resizer, or nullptr; grandchildren are not
// searched.
juce::ResizableCornerComponent* findCornerResizer (Editor& e)
{
    for (auto* child : e.getChildren())
        if (auto* corner = dynamic_cast<juce::ResizableCornerComponent*> (child))
            return corner;
    return nullptr;
}
} // namespace

// At the default 1180 x 720 window the design maps one to one, so each control must sit at its
// design bounds with an identity transform.
TEST_F (EditorLayout, PlacesTheMainViewInTheDesignSpace)
{
    for (const auto& c : boundsCases())
    {
        // All cases share one loop, so the trace names the failing control in the message.
        SCOPED_TRACE (c.name);
        auto& control = c.control (*editor);
        EXPECT_EQ (control.getBounds(), c.designBounds);
        EXPECT_TRUE (control.getTransform().isIdentity());
    }
}

// Scale is the smaller of width / 1180 and height / 720, and the spare length is split evenly. For
// example, 1180 x 800 gives scale 1 with 80 px left over, so the offset is 40 down; 1300 x 720
// leaves 120 px, so the offset is 60 across.
TEST_F (EditorLayout, ScalesAndCentresTheDesignSpaceIntoAnyWindowSize)
{
    struct Case
    {
        int width, height;
        float scale, offsetX, offsetY;
    };

    // The smallest and largest sizes, a host-imposed size of another aspect (centred vertically)
    // and one that is wider (centred horizontally).
    const Case cases[] = { { 885, 540, 0.75f, 0.0f, 0.0f },
                           { 2360, 1440, 2.0f, 0.0f, 0.0f },
                           { 1180, 800, 1.0f, 0.0f, 40.0f },
                           { 1300, 720, 1.0f, 60.0f, 0.0f },
                           { 1180, 720, 1.0f, 0.0f, 0.0f } };

    // The cases run in sequence on one editor, so the final 1180 x 720 case also checks that
    // returning to the design size resets scale and offsets.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        editor->setSize (c.width, c.height);

        // Scaling comes first and the translation after, so the offsets are in window pixels
        // rather than design units.
        const auto expected = juce::AffineTransform::scale (c.scale).translated (c.offsetX, c.offsetY);

        for (const auto& b : boundsCases())
        {
            SCOPED_TRACE (b.name);
            auto& control = b.control (*editor);
            // Resizing must leave each control's bounds untouched; only its transform carries the
            // window size.
            EXPECT_EQ (control.getBounds(), b.designBounds);
            EXPECT_TRUE (sameTransform (control.getTransform(), expected));
        }

        // The overlay and JUCE's corner resizer stay in window pixels.
        EXPECT_EQ (editor->aboutOverlay->getBounds(), editor->getLocalBounds());
        EXPECT_TRUE (editor->aboutOverlay->getTransform().isIdentity());

        auto* corner = findCornerResizer (*editor);
        ASSERT_NE (corner, nullptr);
        EXPECT_TRUE (corner->getTransform().isIdentity());
        // The resizer is 18 x 18 in the window's bottom-right corner, for example at (867, 522) in
        // an 885 x 540 window.
        EXPECT_EQ (corner->getBounds(), juce::Rectangle<int> (c.width - 18, c.height - 18, 18, 18));
    }
}
// While a page shows, the eight tabs stand in one row along the top (the first four where the main
// view has them) and every page keeps its 1180 x 720 bounds, scaled by 0.95 into the 1121 x 684
// area beneath the 36 px strip, centred across.
TEST_F (EditorLayout, PagesFitBeneathTheTabStripInTheirOwnCoordinates)
{
    // Pages are never centred across by the window here, since every width in the cases matches
    // its height at the design aspect, so only a vertical offset is needed.
    struct Case
    {
        int width, height;
        float scale, offsetY;
    };

    // A page is shown before any resize, so every setSize below lays out in page mode.
    editor->selectPage (7);

    for (const auto& c : { Case { 885, 540, 0.75f, 0.0f }, Case { 1180, 720, 1.0f, 0.0f }, Case { 2360, 1440, 2.0f, 0.0f },
                           Case { 1180, 800, 1.0f, 40.0f } })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        editor->setSize (c.width, c.height);

        const auto design = juce::AffineTransform::scale (c.scale).translated (0.0f, c.offsetY);
        // 29.5 is (1180 - 1121) / 2. followedBy applies the window's design transform after the
        // page's own, so the page offsets are in design units.
        const auto page = juce::AffineTransform::scale (0.95f).translated (29.5f, 36.0f).followedBy (design);

        for (auto* p : editor->pageComponents())
        {
            // Pages keep full design bounds; the 0.95 shrink lives only in the transform.
            EXPECT_EQ (p->getBounds(), juce::Rectangle<int> (0, 0, 1180, 720));
            EXPECT_TRUE (sameTransform (p->getTransform(), page));
        }

        for (size_t i = 0; i < editor->tabButtons.size(); ++i)
        {
            // Tab i starts at 30 + 106 i, which leaves a 6 px gap between 100 px tabs. Tab 7
            // therefore lands at x 772 on row y 8, instead of the main view's second row.
            EXPECT_EQ (editor->tabButtons[i].getBounds(), juce::Rectangle<int> (30 + 106 * static_cast<int> (i), 8, 100, 22)) << i;
            // The tabs take the plain design transform, not the page's, so they stay above the
            // page in the strip.
            EXPECT_TRUE (sameTransform (editor->tabButtons[i].getTransform(), design)) << i;
        }

        // ABOUT keeps its main-view place, clear of tab 7, which ends at x 872.
        EXPECT_EQ (editor->aboutButton.getBounds(), juce::Rectangle<int> (1074, 9, 76, 25));
    }

    editor->selectPage (0);
    // Going back to page 0 restores the two-row layout, with tab 7 returning to the second row.
    EXPECT_EQ (editor->tabButtons[7].getBounds(), juce::Rectangle<int> (348, 33, 100, 22));
}
} // namespace editorlayouttests
} // namespace
