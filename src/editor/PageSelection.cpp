#include "editor/PluginEditor.h"

#include "editor/AboutOverlay.h"
#include "editor/MacroOrb.h"
#include "editor/SmallMacroKnob.h"

#include <algorithm>

void QuoraneHalmoAudioProcessorEditor::showMainPage()
{
    selectPage (0);
}

// Exactly one view shows: the main view's 40 controls on page 0, else page i alone beneath the tab
// strip. The tabs and ABOUT show on every view. Leaving the main view closes the About overlay.
// The index is stored first, in the editor and in the processor, and every step below reads it.
void QuoraneHalmoAudioProcessorEditor::selectPage (int index)
{
    const auto previous = pageIndex;
    pageIndex = juce::jlimit (0, numTabs - 1, index);
    processor.editorPageIndex = pageIndex;

    if (previous != pageIndex)
        releaseDragsWithin (previous == 0 ? mainViewControls()
                                          : std::vector<juce::Component*> { pageComponents()[static_cast<size_t> (previous - 1)] });

    for (size_t i = 0; i < tabButtons.size(); ++i)
        tabButtons[i].setToggleState (static_cast<int> (i) == pageIndex, juce::dontSendNotification);

    for (auto* control : mainViewControls())
        control->setVisible (pageIndex == 0);

    aboutButton.setVisible (true);

    const auto pages = pageComponents();
    for (size_t i = 0; i < pages.size(); ++i)
        pages[i]->setVisible (pageIndex == static_cast<int> (i) + 1);

    if (pageIndex != 0)
    {
        if (aboutOverlay != nullptr)
            aboutOverlay->setVisible (false);

        aboutButton.toFront (false);
    }

    layOutTabs();
    repaint();
}

// A drag goes on reaching its control after the control is hidden, and a knob keeps its change
// gesture open until the button comes up. So a press that drags a control of the view being left
// is released here as the platform would release it: the control gets its mouse-up (a knob ends
// its gesture there) and the mouse source lets go of it. The button then counts as up, so moving
// the mouse on with it held presses nothing on the new view; the real release finds no press.
void QuoraneHalmoAudioProcessorEditor::releaseDragsWithin (const std::vector<juce::Component*>& view)
{
    const auto inView = [&view] (juce::Component* c)
    {
        return std::any_of (view.begin(), view.end(), [c] (juce::Component* v) { return c == v || v->isParentOf (c); });
    };

    const auto sources = juce::Desktop::getInstance().getMouseSources();

    for (auto source : sources)
    {
        auto* target = source.getComponentUnderMouse();

        if (! source.isDragging() || target == nullptr || ! inView (target))
            continue;

        if (auto* peer = target->getPeer())
        {
            juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
            peer->handleMouseEvent (source.getType(), peer->globalToLocal (source.getScreenPosition()),
                                    juce::ModifierKeys::currentModifiers, source.getCurrentPressure(),
                                    source.getCurrentOrientation(), juce::Time::currentTimeMillis(), {}, source.getIndex());
        }
    }
}

// Runs whether or not the window shows, so a mode that the host automates or a restored state
// sets reaches the mode buttons and the costly controls within one tick. On the main view it also
// sets every modulation ring back to rest (a change below 0.0005 is no change and costs no repaint).
void QuoraneHalmoAudioProcessorEditor::timerCallback()
{
    refreshPerformanceButtons();
    applyPerformanceAvailability();

    if (pageIndex != 0)
        return;

    exciterOrb->setModulationAmount (0.0f);
    stringOrb->setModulationAmount (0.0f);

    for (auto& knob : macroKnobs)
        knob->setModulationAmount (0.0f);
}
