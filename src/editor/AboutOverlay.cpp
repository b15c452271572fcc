#include "editor/AboutOverlay.h"

#include "editor/ButtonLookAndFeel.h"

QuoraneHalmoAudioProcessorEditor::AboutOverlay::AboutOverlay (QuoraneHalmoAudioProcessorEditor& owner)
    : editor (owner)
{
    closeButton.setButtonText ("Close");
    closeButton.setLookAndFeel (&buttonLookAndFeel());
    closeButton.onClick = [this] { editor.closeAbout(); };
    addAndMakeVisible (closeButton);

    setInterceptsMouseClicks (true, true);
}

QuoraneHalmoAudioProcessorEditor::AboutOverlay::~AboutOverlay()
{
    closeButton.setLookAndFeel (nullptr);
}

void QuoraneHalmoAudioProcessorEditor::openAbout() {}

void QuoraneHalmoAudioProcessorEditor::closeAbout() {}
