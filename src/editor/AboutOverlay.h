#pragma once

#include "editor/PluginEditor.h"

// A full-window layer over the editor with a centred card about the product and a "Close"
// button. It covers the editor in window pixels (not in the design space) and scales its card
// with the editor's size, between 0.85 and 1.35 of its design size. A release outside the card
// closes it; while it shows, the controls under it, the window's resize corner included, take no
// mouse input.
class QuoraneHalmoAudioProcessorEditor::AboutOverlay : public juce::Component
{
public:
    explicit AboutOverlay (QuoraneHalmoAudioProcessorEditor& editor);
    ~AboutOverlay() override;

    // The card's scale: the editor's own scale against its design size, kept within 0.85..1.35.
    float getCardScale() const;
    // The card in overlay coordinates: 430 x 250 at the card's scale, at most the overlay less
    // 24 px on each side, centred.
    juce::Rectangle<int> getCardBounds() const;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::TextButton closeButton;

private:
    QuoraneHalmoAudioProcessorEditor& editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutOverlay)
};
