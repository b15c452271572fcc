#pragma once

#include "editor/PageKnob.h"
#include "editor/PluginEditor.h"
#include "engine/sound/ModulationVocabulary.h"

#include <array>
#include <memory>
#include <vector>

// The matrix page (tab "Matrix"): the twelve modulation routes in two cards of six, each route a
// row with its route button, source box, target box and amount knob bound to the route's three
// parameters. The editor builds it hidden over the whole 1180 x 720 design area.
//
// MatrixPage.cpp holds construction, binding, the route button and the route states;
// MatrixPageLayout.cpp the layout; MatrixPagePaint.cpp the cards, column headers and row cards.
class QuoraneHalmoAudioProcessorEditor::MatrixPage : public juce::Component,
                                                     private juce::Timer
{
public:
    // The depth the route button gives a silent route: always this fixed depth, whatever the
    // route had before it was silenced (the page keeps no memory of earlier depths).
    static constexpr float defaultRouteAmount = 0.24f;

    // Below this magnitude an amount counts as silent.
    static constexpr float silentAmount = 0.0005f;

    // One route's controls and the area its row card is drawn in.
    struct MatrixRouteRow
    {
        MatrixRouteRow (const juce::String& name, juce::Colour accent);

        juce::String name;          // "ROUTE n"
        juce::Colour accent;
        juce::TextButton routeButton;   // "Mn": switches the route between silent and sounding
        juce::ComboBox sourceBox;
        juce::ComboBox targetBox;
        PageKnob amountKnob;
        juce::Rectangle<int> rowBounds;

        JUCE_DECLARE_NON_COPYABLE (MatrixRouteRow)
    };

    explicit MatrixPage (QuoraneHalmoAudioProcessor& processor);
    ~MatrixPage() override;

    // The route button of route `routeIndex` (0..11): silences a sounding route, or switches a
    // silent one on at defaultRouteAmount, as one change gesture on the amount. A route whose
    // source or target is "Off" is left alone, button included.
    void toggleRoute (int routeIndex);

    // Brings every row's route button and alphas up to date with its boxes and knob: a sounding
    // route shows its button on and its controls at full alpha, a silent one dims them.
    void refreshRouteStates();

    // The list position a box shows: its selected item ID - 1, else its selected index (-1 for
    // none). Position 0 is "Off" in both lists.
    static int boxIndex (const juce::ComboBox&);

    // A route sounds when it has a source and a target other than "Off" and an amount that is not
    // silent.
    static bool isRouteActive (const MatrixRouteRow&);

    // Every 33 ms while the page shows: a repaint, which also brings the route states up to date.
    void timerCallback() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The columns of a card's route rows, x and width of each, shared by the rows' controls and the
    // column headers over them: the route button's slot, the source box, the target box and the
    // depth column with the amount knob centred in it.
    struct RouteColumns
    {
        int slotX, slotWidth, sourceX, sourceWidth, targetX, targetWidth, depthX, depthWidth;
    };
    static RouteColumns routeColumns (juce::Rectangle<int> card);

    juce::Rectangle<int> getLeftCard() const { return leftCard; }
    juce::Rectangle<int> getRightCard() const { return rightCard; }

private:
    // Places six rows, from route `firstRoute` on, inside the card.
    void layoutRouteRows (juce::Rectangle<int> card, int firstRoute);

    QuoraneHalmoAudioProcessor& processor;

public:
    // Route i is route number i + 1. Public so the editor's tests can reach the controls.
    std::array<std::unique_ptr<MatrixRouteRow>, numMatrixRoutes> rows;

private:
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> comboAttachments;
    std::vector<std::unique_ptr<GestureSafeSliderAttachment>> sliderAttachments;

    juce::Rectangle<int> leftCard, rightCard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MatrixPage)
};
