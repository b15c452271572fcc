/*
 * Checks the editor shell: its default size and binding to the processor, the resize limits and
 * fixed aspect, and the initial page and child order. It also checks each button's text, component
 * ID, click behaviour and shared styles, and that labels over the small knobs let mouse hits
 * through. The style checks compare look-and-feel addresses, so every button must use the shared
 * instances rather than copies.
 */
#include "editor/AboutOverlay.h"
#include "editor/ButtonLookAndFeel.h"
#include "editor/ComboLookAndFeel.h"
#include "editor/EditorTestSupport.h"
#include "editor/SmallMacroKnob.h"

#include <gtest/gtest.h>

namespace
{
namespace editorshelltests
{
namespace
{
using editortest::Editor;
using EditorShell = editortest::EditorFixture;
} // namespace

TEST_F (EditorShell, OpensAtItsDesignSizeBoundToTheProcessor)
{
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1180);
    EXPECT_EQ (editor->getHeight(), 720);
    EXPECT_EQ (editor->getAudioProcessor(), &processor);
    EXPECT_EQ (processor.getActiveEditor(), editor.get());
}

// Worked cases: 5000 x 3000 is cut to the 2360 maximum width, and 2360 * 720 / 1180 gives 1440.
// 300 x 200 rises to 885 x 540. 1770 x 1080 is already at the aspect and within the limits, so it
// is kept.
TEST_F (EditorShell, ResizesOnlyWithinItsLimitsAtTheDesignAspect)
{
    EXPECT_TRUE (editor->isResizable());

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // 1180 / 720 is not exact in binary, so the comparison allows a few ulps.
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1180.0 / 720.0);

    struct Case
    {
        int requestedWidth, requestedHeight, width, height;
    };

    // Asked for any size, the window lands between 885 x 540 and 2360 x 1440 at 1180 : 720.
    for (const auto& c : { Case { 5000, 3000, 2360, 1440 }, Case { 300, 200, 885, 540 }, Case { 1770, 1080, 1770, 1080 } })
    {
        SCOPED_TRACE (juce::String (c.requestedWidth) + " x " + juce::String (c.requestedHeight));
        editor->setBoundsConstrained ({ 0, 0, c.requestedWidth, c.requestedHeight });
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
    }
}

TEST_F (EditorShell, OpensOnTheMainViewWithItsTabSelected)
{
    EXPECT_EQ (editor->pageIndex, 0);

    for (size_t i = 0; i < editor->tabButtons.size(); ++i)
    {
        EXPECT_TRUE (editor->tabButtons[i].isVisible()) << i;
        // Only the first tab, the main view's, starts toggled on.
        EXPECT_EQ (editor->tabButtons[i].getToggleState(), i == 0) << i;
    }

    for (auto* page : editor->pageComponents())
        EXPECT_FALSE (page->isVisible());

    ASSERT_NE (editor->aboutOverlay, nullptr);
    EXPECT_FALSE (editor->aboutOverlay->isVisible());

    const auto controls = editor->mainViewControls();
    // Adding or removing a main-view control changes this count.
    EXPECT_EQ (controls.size(), 40u);

    // Tabs behind pages behind the main view, whose later controls lie in front; the overlay in front of all.
    const auto indexOf = [this] (juce::Component* c) { return editor->getIndexOfChildComponent (c); };
    // A higher child index means the child lies further in front.
    EXPECT_LT (indexOf (&editor->tabButtons.back()), indexOf (editor->pageComponents().front()));
    EXPECT_LT (indexOf (editor->pageComponents().back()), indexOf (controls.front()));

    for (size_t i = 0; i < controls.size(); ++i)
    {
        EXPECT_TRUE (controls[i]->isVisible()) << i;
        // Strictly increasing indices mean mainViewControls lists the controls in the same order
        // they were added as children.
        if (i > 0)
            EXPECT_GT (indexOf (controls[i]), indexOf (controls[i - 1])) << i;
    }

    EXPECT_GT (indexOf (editor->aboutOverlay.get()), indexOf (controls.back()));
}

TEST_F (EditorShell, ButtonsCarryTheirTextsStylesAndClickBehaviour)
{
    struct Case
    {
        juce::TextButton& button;
        juce::String text, componentId;
        bool clickingToggles;
    };

    auto& e = *editor;
    const auto hollowStar = juce::String::charToString (static_cast<juce::juce_wchar> (0x2606));
    std::vector<Case> cases {
        { e.inspireButton, "INSPIRE", "primary-action", false },
        { e.evolveButton, "EVOLVE", "secondary-action", false },
        { e.aboutButton, "ABOUT", "", false },
        { e.previousButton, "<", "", false },
        { e.nextButton, ">", "", false },
        { e.favouriteButton, hollowStar, "", false },
        { e.saveButton, "SAVE", "", false },
        { e.loadButton, "LOAD", "", false },
    };

    const juce::StringArray tabTexts { "Main", "Exciter", "Body", "String", "Motion", "Fx", "Matrix", "Presets" };
    for (size_t i = 0; i < e.tabButtons.size(); ++i)
        cases.push_back ({ e.tabButtons[i], tabTexts[static_cast<int> (i)], "tab-button", false });

    const juce::StringArray modeTexts { "FULL", "OPTIMAL", "CPU SAVER", "ULTRA SAVER" };
    for (size_t i = 0; i < e.modeButtons.size(); ++i)
        cases.push_back ({ e.modeButtons[i], modeTexts[static_cast<int> (i)], "tab-button", false });

    const juce::StringArray toggleTexts { "HOLD", "SUSTAIN", "CHORUS", "ENSEMBLE", "DIMENSION", "REVERB" };
    for (size_t i = 0; i < e.effectToggles.size(); ++i)
        cases.push_back ({ e.effectToggles[i], toggleTexts[static_cast<int> (i)], "effect-toggle", true });

    // 8 named buttons, 8 tabs, 4 mode buttons and 6 toggles make 26. Asserting the count first
    // catches a change in any array's size.
    ASSERT_EQ (cases.size(), 26u);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (c.button.getButtonText(), c.text);
        EXPECT_EQ (c.button.getComponentID(), c.componentId);
        // Only the six effect toggles flip their state when clicked.
        EXPECT_EQ (c.button.getClickingTogglesState(), c.clickingToggles);
        // Compared by address: each button must use the single shared instance.
        EXPECT_EQ (&c.button.getLookAndFeel(), &buttonLookAndFeel());
        EXPECT_EQ (c.button.findColour (juce::TextButton::buttonColourId), juce::Colours::black.withAlpha (0.2f));
        // The star's text colour follows the current preset's favourite state (the preset bar's tests).
        if (&c.button != &e.favouriteButton)
            EXPECT_EQ (c.button.findColour (juce::TextButton::textColourOffId), juce::Colours::white.withAlpha (0.78f));
    }

    EXPECT_EQ (&e.aboutOverlay->closeButton.getLookAndFeel(), &buttonLookAndFeel());
    EXPECT_EQ (e.aboutOverlay->closeButton.getButtonText(), "Close");

    for (auto* box : { &e.categoryBox, &e.presetBox })
    {
        EXPECT_EQ (&box->getLookAndFeel(), &comboLookAndFeel());
        EXPECT_EQ (box->getJustificationType(), juce::Justification (juce::Justification::centred));
        EXPECT_EQ (box->findColour (juce::ComboBox::backgroundColourId), juce::Colours::transparentBlack);
        // Alpha is compared as an integer byte, so the colour's alpha must round to exactly these
        // values.
        EXPECT_EQ (box->findColour (juce::ComboBox::textColourId).getAlpha(), 199);
        EXPECT_EQ (box->findColour (juce::ComboBox::arrowColourId).getAlpha(), 158);
    }
}

TEST_F (EditorShell, LabelsShowTheirTextAndLetClicksThroughToTheKnobsBelow)
{
    EXPECT_EQ (editor->titleLabel.getText(), "Quorane Halmo");
    EXPECT_FALSE (editor->subtitleLabel.getText().isEmpty());
    EXPECT_EQ (editor->modeLabel.getText(), "Performance mode:");

    // The title's lower edge overlaps the six small knobs: a press there must reach each knob.
    const std::pair<int, float> knobsUnderTitle[] = { { Editor::glowKnob, 345.0f }, { Editor::chorusKnob, 443.0f },
                                                      { Editor::ensembleKnob, 541.0f }, { Editor::dimensionKnob, 639.0f },
                                                      { Editor::reverbKnob, 737.0f }, { Editor::glassKnob, 835.0f } };

    // getComponentAt finds nothing in a component that is not visible, so the editor is shown
    // first.
    editor->setVisible (true);

    for (const auto size : { juce::Point<int> (1180, 720), juce::Point<int> (885, 540) })
    {
        editor->setSize (size.x, size.y);

        for (const auto& [knob, centreX] : knobsUnderTitle)
        {
            const auto designPoint = juce::Point<float> (centreX, 575.0f);
            // This guards the premise: if the point did not lie on the title, a hit on the knob
            // would prove nothing.
            ASSERT_TRUE (editor->titleLabel.getBounds().toFloat().contains (designPoint));

            // Maps the design point into window pixels. At 885 x 540 (scale 0.75), (345, 575)
            // becomes (258.75, 431.25) and rounds to (259, 431).
            const auto windowPoint = designPoint.transformedBy (editor->getDesignTransform()).roundToInt();
            // The hit must reach the knob's slider itself, not the title label or the knob's own
            // wrapper.
            EXPECT_EQ (editor->getComponentAt (windowPoint), &editor->macroKnobs[static_cast<size_t> (knob)]->slider)
                << "knob " << knob << " at " << size.x << " x " << size.y;
        }
    }
}
} // namespace editorshelltests
} // namespace
