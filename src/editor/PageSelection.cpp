#include "editor/PluginEditor.h"

#include "editor/AboutOverlay.h"
#include "editor/MacroOrb.h"
#include "editor/SmallMacroKnob.h"

void QuoraneHalmoAudioProcessorEditor::showMainPage()
{
    selectPage (0);
}

// Exactly one view shows: the main view's 40 controls on page 0, else page i alone over the whole
// design area. Leaving the main view closes the About overlay, whose ABOUT button is then hidden.
void QuoraneHalmoAudioProcessorEditor::selectPage (int index)
{
    pageIndex = juce::jlimit (0, numTabs - 1, index);

    for (size_t i = 0; i < tabButtons.size(); ++i)
        tabButtons[i].setToggleState (static_cast<int> (i) == pageIndex, juce::dontSendNotification);

    for (auto* control : mainViewControls())
        control->setVisible (pageIndex == 0);

    const auto pages = pageComponents();
    for (size_t i = 0; i < pages.size(); ++i)
        pages[i]->setVisible (pageIndex == static_cast<int> (i) + 1);

    if (pageIndex != 0)
    {
        if (aboutOverlay != nullptr)
            aboutOverlay->setVisible (false);

        aboutButton.toFront (false);
    }

    repaint();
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
