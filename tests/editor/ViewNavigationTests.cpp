#include "editor/EditorTestSupport.h"
#include "editor/MacroOrb.h"
#include "editor/SmallMacroKnob.h"
#include "editor/pages/FxPage.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace
{
namespace viewnavigationtests
{
namespace
{
using editortest::Editor;
using ViewNavigation = editortest::EditorFixture;

constexpr const char* viewNames[Editor::numTabs] = { "main", "exciter", "body", "string", "motion", "fx", "matrix", "presets" };

// The host's smallest size, the design size and the largest.
constexpr juce::Point<int> windowSizes[] = { { 885, 540 }, { 1180, 720 }, { 2360, 1440 } };

// The tabs and ABOUT: what leads from one view to another or to the About card.
std::vector<juce::Component*> navigationControls (Editor& e)
{
    std::vector<juce::Component*> controls { &e.aboutButton };
    for (auto& tab : e.tabButtons)
        controls.push_back (&tab);
    return controls;
}

// Every component that shows in the window, at any depth, but the editor itself.
void collectShowing (juce::Component& parent, std::vector<juce::Component*>& out)
{
    for (auto* child : parent.getChildren())
    {
        if (! child->isVisible())
            continue;
        out.push_back (child);
        collectShowing (*child, out);
    }
}

juce::Rectangle<float> inWindow (Editor& e, juce::Component& c) { return e.getLocalArea (&c, c.getLocalBounds().toFloat()); }

bool isBackground (juce::Colour c)
{
    return std::abs (c.getRed() - 0x14) <= 3 && std::abs (c.getGreen() - 0x0F) <= 3 && std::abs (c.getBlue() - 0x0C) <= 3;
}

// The first pixel inside `area` (whole pixels fully inside it) that is not the window background.
std::optional<juce::Point<int>> firstDrawnPixel (const juce::Image& image, juce::Rectangle<float> area)
{
    const auto inner = juce::Rectangle<int>::leftTopRightBottom (static_cast<int> (std::ceil (area.getX())), static_cast<int> (std::ceil (area.getY())),
                                                                 static_cast<int> (std::floor (area.getRight())), static_cast<int> (std::floor (area.getBottom())));
    for (int y = inner.getY(); y < inner.getBottom(); ++y)
        for (int x = inner.getX(); x < inner.getRight(); ++x)
            if (! isBackground (editortest::pixel (image, static_cast<float> (x), static_cast<float> (y))))
                return juce::Point<int> (x, y);
    return std::nullopt;
}
} // namespace

// On every view at the smallest, the design and the largest size: the tabs and ABOUT show, only
// the view's own tab is on, no navigation control's bounds meet another showing control's (the
// controls inside a page included), and with the navigation hidden the window under it holds
// nothing but background (no caption, card, outline or picture of the view). Each view is
// written to the build folder with its navigation, for people to look at.
TEST_F (ViewNavigation, NavigationCoversNothingOnAnyViewAtAnySize)
{
    auto& e = *editor;

    for (const auto size : windowSizes)
    {
        e.setSize (size.x, size.y);
        ASSERT_EQ (e.getWidth(), size.x);

        for (int view = 0; view < Editor::numTabs; ++view)
        {
            SCOPED_TRACE (juce::String (viewNames[view]) + " at " + juce::String (size.x) + " x " + juce::String (size.y));
            e.tabButtons[static_cast<size_t> (view)].onClick();

            const auto navigation = navigationControls (e);
            std::vector<juce::Component*> showing;
            collectShowing (e, showing);

            for (size_t i = 0; i < e.tabButtons.size(); ++i)
                EXPECT_EQ (e.tabButtons[i].getToggleState(), static_cast<int> (i) == view) << "tab " << i;

            for (auto* control : navigation)
            {
                ASSERT_TRUE (control->isVisible());
                const auto bounds = inWindow (e, *control);
                EXPECT_TRUE (e.getLocalBounds().toFloat().contains (bounds));

                for (auto* other : showing)
                    if (other != control && ! control->isParentOf (other))
                        EXPECT_FALSE (bounds.intersects (inWindow (e, *other)))
                            << control->getName() << " " << dynamic_cast<juce::Button&> (*control).getButtonText()
                            << " meets a " << typeid (*other).name() << " at " << inWindow (e, *other).toString();
            }

            for (auto* control : navigation)
                control->setVisible (false);
            const auto underneath = editortest::snapshot (e);
            for (auto* control : navigation)
                control->setVisible (true);

            for (auto* control : navigation)
                if (const auto drawn = firstDrawnPixel (underneath, inWindow (e, *control)))
                    ADD_FAILURE() << dynamic_cast<juce::Button&> (*control).getButtonText() << " hides a drawn pixel at " << drawn->toString();

            editortest::writeScreenshot (editortest::snapshot (e), "view-" + juce::String (view) + "-" + viewNames[view] + "-"
                                                                       + juce::String (size.x) + "x" + juce::String (size.y) + ".png");
        }
    }
}

// The window that opens next shows the view the last one showed; a new instance, or one restored
// from the host's state, opens on the main view: the view is no part of the state.
TEST_F (ViewNavigation, ReopenedWindowShowsTheLastViewAndTheHostStateCarriesNone)
{
    editor->tabButtons[6].onClick();
    editor.reset();

    editor.reset (dynamic_cast<Editor*> (processor.createEditorIfNeeded()));
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->pageIndex, 6);
    EXPECT_TRUE (editor->tabButtons[6].getToggleState());
    EXPECT_FALSE (editor->tabButtons[0].getToggleState());
    EXPECT_TRUE (editor->pageComponents()[5]->isVisible());
    EXPECT_FALSE (editor->exciterOrb->isVisible());

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    QuoraneHalmoAudioProcessor restored;
    restored.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    std::unique_ptr<Editor> restoredEditor (dynamic_cast<Editor*> (restored.createEditorIfNeeded()));
    ASSERT_NE (restoredEditor, nullptr);
    EXPECT_EQ (restoredEditor->pageIndex, 0);
    EXPECT_TRUE (restoredEditor->exciterOrb->isVisible());
    EXPECT_TRUE (restoredEditor->tabButtons[0].getToggleState());
}

// A knob dragged through the window's own mouse handling while the view changes (a tab triggered
// from the keyboard, say): its change gesture ends with the change, and moving the mouse on with
// the button held writes nothing more, neither to the hidden knob nor to what the new view shows
// under the pointer.
TEST_F (ViewNavigation, ChangingTheViewEndsADragInProgress)
{
    if (! editortest::showOnDesktop (*editor))
        GTEST_SKIP() << "no display";

    struct Case
    {
        const char* name;
        int from, to;
        const char* parameterId;
        std::function<juce::Slider& (Editor&)> slider;
    };

    const Case cases[] = {
        { "TONE on the main view", 0, 5, "tone", [] (Editor& e) -> juce::Slider& { return e.macroKnobs[Editor::toneKnob]->slider; } },
        { "chorus rate on the effects page", 5, 0, "chorusRate", [] (Editor& e) -> juce::Slider& { return e.fxPage->knobs[1]->slider; } },
    };

    auto& e = *editor;
    auto* peer = e.getPeer();
    ASSERT_NE (peer, nullptr);

    const auto send = [peer] (juce::Point<float> at, juce::ModifierKeys modifiers)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, modifiers, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        e.selectPage (c.from);
        auto& slider = c.slider (e);
        ASSERT_TRUE (slider.isShowing());
        editortest::ParameterEvents events (e.processor.parameters.getParameter (c.parameterId));

        const auto centre = peer->globalToLocal (slider.localPointToGlobal (slider.getLocalBounds().getCentre().toFloat()));
        const juce::ModifierKeys pressed (juce::ModifierKeys::leftButtonModifier);

        // As the platform reports a press: the held button in the current modifiers, then the event.
        juce::ModifierKeys::currentModifiers = pressed;
        send (centre, pressed);
        send (centre.translated (0.0f, -30.0f), juce::ModifierKeys::currentModifiers);
        ASSERT_EQ (events.events[0], "gesture+");
        ASSERT_GT (events.events.size(), 1);
        ASSERT_NE (events.events[events.events.size() - 1], "gesture-");

        e.tabButtons[static_cast<size_t> (c.to)].onClick();
        EXPECT_EQ (events.events[events.events.size() - 1], "gesture-");
        EXPECT_FALSE (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown());

        const auto after = events.events;
        const auto valueAfter = e.processor.parameters.getParameter (c.parameterId)->getValue();
        send (centre.translated (0.0f, -90.0f), juce::ModifierKeys::currentModifiers);
        EXPECT_FALSE (juce::Desktop::getInstance().getMainMouseSource().isDragging());
        send (centre.translated (0.0f, -90.0f), juce::ModifierKeys());
        EXPECT_EQ (events.events, after);
        EXPECT_EQ (e.processor.parameters.getParameter (c.parameterId)->getValue(), valueAfter);
    }

    e.removeFromDesktop();
}
} // namespace viewnavigationtests
} // namespace
