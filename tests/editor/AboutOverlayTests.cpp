#include "editor/AboutOverlay.h"
#include "editor/EditorTestSupport.h"
#include "editor/SmallMacroKnob.h"

#include <gtest/gtest.h>

namespace
{
namespace aboutoverlaytests
{
namespace
{
using editortest::brightestPixel;
using editortest::brightness;
using editortest::Editor;
using editortest::pixel;
using AboutOverlay = editortest::EditorFixture;

void releaseAt (juce::Component& target, juce::Point<int> position)
{
    const auto p = position.toFloat();
    target.mouseUp (editortest::mouseEvent (target, p, p, juce::ModifierKeys(), false));
}
} // namespace

TEST_F (AboutOverlay, CardAndCloseButtonScaleWithTheWindowWithinTheirLimits)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> card, close;
    };

    // Scale 1; 0.75 held at 0.85; 2 held at 1.35. Sizes round halves away from zero (365.5 -> 366).
    const Case cases[] = { { 1180, 720, { 375, 235, 430, 250 }, { 547, 451, 86, 25 } },
                           { 885, 540, { 259, 164, 366, 213 }, { 405, 345, 73, 21 } },
                           { 2360, 1440, { 890, 551, 581, 338 }, { 1122, 851, 116, 34 } } };

    auto& overlay = *editor->aboutOverlay;
    editor->openAbout();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        editor->setSize (c.width, c.height);

        // Resized while open, the overlay still covers the whole window, untransformed.
        EXPECT_EQ (overlay.getBounds(), editor->getLocalBounds());
        EXPECT_TRUE (overlay.getTransform().isIdentity());
        EXPECT_EQ (overlay.getCardBounds(), c.card);
        EXPECT_EQ (overlay.closeButton.getBounds(), c.close);
    }

    // The card keeps 24 px clear of the overlay's edges on a small overlay, down to nothing.
    editor->setSize (1180, 720);
    overlay.setBounds (0, 0, 300, 200);
    EXPECT_EQ (overlay.getCardBounds(), juce::Rectangle<int> (24, 24, 252, 152));
    overlay.setBounds (0, 0, 40, 30);
    EXPECT_EQ (overlay.getCardBounds(), juce::Rectangle<int> (20, 15, 0, 0));
}

TEST_F (AboutOverlay, ReleaseOutsideTheCardClosesItAndInsideDoesNot)
{
    auto& overlay = *editor->aboutOverlay;

    struct Case
    {
        juce::Point<int> at;
        bool staysOpen;
    };

    // The card is (375, 235, 430, 250): left and top edges inside, right and bottom edges outside.
    const Case cases[] = { { { 375, 235 }, true }, { { 804, 484 }, true }, { { 590, 360 }, true },
                           { { 805, 300 }, false }, { { 600, 485 }, false }, { { 374, 300 }, false }, { { 5, 5 }, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.at.toString());
        editortest::userClick (editor->aboutButton);
        ASSERT_TRUE (overlay.isVisible());
        releaseAt (overlay, c.at);
        EXPECT_EQ (overlay.isVisible(), c.staysOpen);
    }

    editortest::userClick (editor->aboutButton);
    editortest::userClick (overlay.closeButton);
    EXPECT_FALSE (overlay.isVisible());
}

TEST_F (AboutOverlay, OpenOverlayCoversTheControlsAndClosingHandsFocusBackToAbout)
{
    if (! editortest::showOnDesktop (*editor))
        GTEST_SKIP() << "no display";

    auto& overlay = *editor->aboutOverlay;
    const auto toneCentre = editor->macroKnobs[Editor::toneKnob]->getBoundsInParent().getCentre();
    ASSERT_EQ (editor->getComponentAt (toneCentre), &editor->macroKnobs[Editor::toneKnob]->slider);

    editortest::userClick (editor->aboutButton);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (editortest::frontChild (*editor), &overlay);
    EXPECT_EQ (editor->getComponentAt (toneCentre), &overlay);

    // Opening an open overlay only brings it forward again.
    editor->openAbout();
    EXPECT_TRUE (overlay.isVisible());

    releaseAt (overlay, { 10, 10 });
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (editortest::frontChild (*editor), &editor->aboutButton);
    EXPECT_TRUE (editor->aboutButton.hasKeyboardFocus (false));
    EXPECT_EQ (editor->getComponentAt (toneCentre), &editor->macroKnobs[Editor::toneKnob]->slider);
}

// JUCE keeps the window's resize corner in front of the other children; the open overlay must
// still cover it, dim it with the rest of the window and take its clicks, at every size.
TEST_F (AboutOverlay, OpenOverlayCoversDimsAndTakesTheClicksOfTheResizeCorner)
{
    auto& overlay = *editor->aboutOverlay;
    auto* corner = editor->resizableCorner.get();
    ASSERT_NE (corner, nullptr);
    editor->setVisible (true);

    for (const auto& size : { juce::Point<int> (885, 540), juce::Point<int> (1180, 720), juce::Point<int> (2360, 1440) })
    {
        SCOPED_TRACE (size.toString());
        editor->setSize (size.x, size.y);
        ASSERT_TRUE (corner->isVisible());

        // The corner takes the mouse in its lower-right half.
        const auto area = corner->getBoundsInParent();
        const auto inCorner = area.getBottomRight().translated (-3, -3);
        ASSERT_EQ (editor->getComponentAt (inCorner), corner);
        const auto closed = editortest::snapshot (*editor);

        editor->openAbout();
        EXPECT_EQ (editor->getComponentAt (inCorner), &overlay);
        const auto open = editortest::snapshot (*editor);
        editortest::writeScreenshot (open, "about-open-" + juce::String (size.x) + "x" + juce::String (size.y) + ".png");

        // The corner's light grip lines are dimmed like everything else under the overlay.
        const auto before = brightness (brightestPixel (closed, area)), after = brightness (brightestPixel (open, area));
        EXPECT_GT (before, 150);
        EXPECT_LE (after, before * 82 / 255 + 6) << before;

        editor->closeAbout();
        EXPECT_EQ (editor->getComponentAt (inCorner), corner);
    }
}

TEST_F (AboutOverlay, PaintsADimLayerAndTheCard)
{
    const auto closed = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    editor->openAbout();
    const auto open = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    editortest::writeScreenshot (open, "about-open.png");

    // Outside the card everything is dimmed by black at 173 / 255.
    for (const auto& p : { juce::Point<float> (810.0f, 668.0f), juce::Point<float> (100.0f, 250.0f), juce::Point<float> (1000.0f, 580.0f) })
    {
        const auto before = brightness (pixel (closed, p.x, p.y)), after = brightness (pixel (open, p.x, p.y));
        EXPECT_NEAR (after, before * 82 / 255, 6) << p.toString();
    }

    // The card's texts: the name at the top, the web address at the bottom of its lines.
    EXPECT_GT (brightness (brightestPixel (open, { 399, 257, 382, 32 })), 400);
    EXPECT_GT (brightness (brightestPixel (open, { 399, 398, 382, 19 })), 400);
    // Between the lines and the Close button only the card's dark fill.
    EXPECT_LT (brightness (brightestPixel (open, { 399, 425, 382, 20 })), 90);
}
} // namespace aboutoverlaytests
} // namespace
