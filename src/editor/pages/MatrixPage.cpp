#include "editor/pages/MatrixPage.h"

#include "editor/ButtonLookAndFeel.h"
#include "editor/ComboLookAndFeel.h"

namespace
{
using Page = QuoraneHalmoAudioProcessorEditor::MatrixPage;

constexpr std::array<juce::uint32, numMatrixRoutes> routeAccents {
    0xFFE79D54, 0xFFE09852, 0xFFE6AD71, 0xFFE9C07B, 0xFFE6B460, 0xFFD7924E,
    0xFFE89E55, 0xFFEBC27C, 0xFFE9C07C, 0xFFE6AD71, 0xFFE3AB70, 0xFFE6BF7A,
};

// Item k + 1 for name k, so that ID - 1 indexes the list; an empty name would be left out while
// the IDs keep counting positions.
void fillRouteCombo (juce::ComboBox& box, const juce::StringArray& names)
{
    box.clear (juce::dontSendNotification);

    for (int k = 0; k < names.size(); ++k)
        if (names[k].isNotEmpty())
            box.addItem (names[k], k + 1);

    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0x00000000u));
    box.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x1AFFFFFFu));
    box.setColour (juce::ComboBox::textColourId, juce::Colour (0xC7FFFFFFu));
    box.setColour (juce::ComboBox::arrowColourId, juce::Colour (0x9EFFFFFFu));
    box.setJustificationType (juce::Justification::centred);
    box.setLookAndFeel (&comboLookAndFeel());
}

// A choice parameter's current choice.
int choiceIndex (juce::RangedAudioParameter& parameter)
{
    return juce::roundToInt (parameter.convertFrom0to1 (parameter.getValue()));
}

bool sounds (float amount) { return std::abs (amount) > Page::silentAmount; }
} // namespace

QuoraneHalmoAudioProcessorEditor::MatrixPage::MatrixRouteRow::MatrixRouteRow (const juce::String& routeName, juce::Colour routeAccent)
    : name (routeName),
      accent (routeAccent),
      amountKnob ("Amount", routeAccent, PageKnob::signedPercent)
{
    routeButton.setButtonText ("M" + name.fromFirstOccurrenceOf (" ", false, false));
    routeButton.setComponentID ("primary-action");
    routeButton.setLookAndFeel (&buttonLookAndFeel());

    // The button shows whether the route sounds; only toggleRoute and the route states set it.
    routeButton.setClickingTogglesState (false);

    amountKnob.setSquareLayout();
}

QuoraneHalmoAudioProcessorEditor::MatrixPage::MatrixPage (QuoraneHalmoAudioProcessor& p)
    : processor (p)
{
    setOpaque (false);

    // Both lists come from the one vocabulary the parameters, the engine and preset files use, so
    // a box position is the number the route stores.
    const auto sourceNames = getMatrixSourceNames();
    const auto targetNames = getMatrixTargetNames();

    for (size_t i = 0; i < rows.size(); ++i)
    {
        rows[i] = std::make_unique<MatrixRouteRow> ("ROUTE " + juce::String (i + 1), juce::Colour (routeAccents[i]));
        auto& row = *rows[i];

        fillRouteCombo (row.sourceBox, sourceNames);
        fillRouteCombo (row.targetBox, targetNames);

        addAndMakeVisible (row.routeButton);
        addAndMakeVisible (row.sourceBox);
        addAndMakeVisible (row.targetBox);
        addAndMakeVisible (row.amountKnob);

        row.routeButton.onClick = [this, route = static_cast<int> (i)] { toggleRoute (route); };
    }

    auto& tree = processor.parameters;

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& ids = matrixRouteIds[i];
        auto& row = *rows[i];

        comboAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, ids.source, row.sourceBox));
        comboAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, ids.target, row.targetBox));
        sliderAttachments.push_back (std::make_unique<GestureSafeSliderAttachment> (tree, ids.amount, row.amountKnob.slider));
    }

    startTimer (33);
}

QuoraneHalmoAudioProcessorEditor::MatrixPage::~MatrixPage()
{
    stopTimer();

    // Bindings go before the controls they watch, and no control may die pointing at a shared
    // look-and-feel.
    comboAttachments.clear();
    sliderAttachments.clear();

    for (auto& row : rows)
    {
        row->routeButton.setLookAndFeel (nullptr);
        row->sourceBox.setLookAndFeel (nullptr);
        row->targetBox.setLookAndFeel (nullptr);
    }
}

void QuoraneHalmoAudioProcessorEditor::MatrixPage::toggleRoute (int routeIndex)
{
    if (! juce::isPositiveAndBelow (routeIndex, numMatrixRoutes))
        return;

    auto& tree = processor.parameters;
    const auto& ids = matrixRouteIds[static_cast<size_t> (routeIndex)];
    auto* amountValue = tree.getRawParameterValue (ids.amount);
    auto* amountParameter = tree.getParameter (ids.amount);
    auto* sourceParameter = tree.getParameter (ids.source);
    auto* targetParameter = tree.getParameter (ids.target);

    if (amountValue == nullptr || amountParameter == nullptr || sourceParameter == nullptr || targetParameter == nullptr)
        return;

    // A route from or to "Off" does nothing whatever its depth: there is nothing to switch.
    if (choiceIndex (*sourceParameter) <= 0 || choiceIndex (*targetParameter) <= 0)
        return;

    const auto newAmount = sounds (amountValue->load()) ? 0.0f : defaultRouteAmount;

    amountParameter->beginChangeGesture();
    amountParameter->setValueNotifyingHost (amountParameter->convertTo0to1 (newAmount));
    amountParameter->endChangeGesture();

    rows[static_cast<size_t> (routeIndex)]->routeButton.setToggleState (sounds (newAmount), juce::dontSendNotification);
    repaint();
}

int QuoraneHalmoAudioProcessorEditor::MatrixPage::boxIndex (const juce::ComboBox& box)
{
    const auto id = box.getSelectedId();
    return id > 0 ? id - 1 : box.getSelectedItemIndex();
}

bool QuoraneHalmoAudioProcessorEditor::MatrixPage::isRouteActive (const MatrixRouteRow& row)
{
    return boxIndex (row.sourceBox) > 0 && boxIndex (row.targetBox) > 0
        && sounds (static_cast<float> (row.amountKnob.slider.getValue()));
}

// The boxes and knobs follow their parameters through the bindings even while the page is hidden;
// the route buttons and alphas are derived from them here, which paint does before it draws.
void QuoraneHalmoAudioProcessorEditor::MatrixPage::refreshRouteStates()
{
    for (auto& row : rows)
    {
        const auto active = isRouteActive (*row);

        if (row->routeButton.getToggleState() != active)
            row->routeButton.setToggleState (active, juce::dontSendNotification);

        const auto controlAlpha = active ? 1.0f : 0.38f;
        row->sourceBox.setAlpha (controlAlpha);
        row->targetBox.setAlpha (controlAlpha);
        row->amountKnob.setAlpha (controlAlpha);
        row->routeButton.setAlpha (active ? 1.0f : 0.58f);
    }
}

void QuoraneHalmoAudioProcessorEditor::MatrixPage::timerCallback()
{
    if (isShowing())
        repaint();
}
