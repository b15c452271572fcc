#pragma once

#include "editor/PluginEditor.h"

#include <array>
#include <memory>
#include <vector>

// The effects page (tab "Fx"): every parameter of the six effect stages as knobs in six titled
// cards, each card with its stage's on/off toggle. The editor builds it hidden over the whole
// 1180 x 720 design area; it binds its own controls, and the editor calls applyPerformanceMode
// whether or not the page shows, so the costly stages are greyed out before the page is opened.
//
// FxPage.cpp holds construction, binding, layout, the performance mode and the timer;
// FxPagePaint.cpp the cards.
class QuoraneHalmoAudioProcessorEditor::FxPage : public juce::Component,
                                                 private juce::Timer
{
public:
    // Cards in drawing order: the top row left to right, then the bottom row.
    enum Card { chorusCard, ensembleCard, dimensionCard, delayCard, reverbCard, glassGlowCard };
    static constexpr int numCards = 6;
    static constexpr int numKnobs = 32;

    explicit FxPage (QuoraneHalmoAudioProcessor& processor);
    ~FxPage() override;

    // Disables or dims the costly effect controls for the current performance mode: from CPU
    // SAVER on every stage but the reverb is disabled; ULTRA SAVER also disables the reverb type
    // and dims the rest of the reverb, which stays usable. Reads the mode from the parameter tree
    // each time, so calling it again is harmless.
    void applyPerformanceMode();

    // Every 33 ms while the page shows: the mode again (host automation may have changed it) and
    // the knobs' modulation rings back to rest.
    void timerCallback() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The card's knobs, first and one past the last, as indices into `knobs`.
    static int firstKnobOf (int card);
    static int endKnobOf (int card);

    // The area the card is drawn in, as the last layout left it.
    juce::Rectangle<int> getCardBounds (int card) const { return cards[static_cast<size_t> (card)]; }

private:
    QuoraneHalmoAudioProcessor& processor;

public:
    // The controls, public so the editor's tests can reach them. Knobs run card by card, each
    // card's knobs left to right in its upper row and then its lower one; toggles in card order.
    std::array<std::unique_ptr<PageKnob>, numKnobs> knobs;
    std::array<juce::TextButton, numCards> toggles;

private:
    std::vector<std::unique_ptr<GestureSafeSliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;

    std::array<juce::Rectangle<int>, numCards> cards;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxPage)
};
