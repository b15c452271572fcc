#include "editor/pages/EnvPage.h"

#include "editor/pages/EnginePage.h"

namespace
{
using Editor = QuoraneHalmoAudioProcessorEditor;
using PageKnob = Editor::PageKnob;

// Where resized puts a knob: one of the four rows, or hidden (zero bounds, invisible, still bound).
enum Place { hidden, coreRow, resonanceRow, ampRow, filterRow };

struct KnobRow
{
    const char* caption;
    const char* parameterId;
    int format;
    juce::uint32 accent;
    Place place;
};

// Knob 1 is the Mode knob; the rest follow in construction order.
constexpr std::array<KnobRow, Editor::EnvPage::numKnobs> knobTable { {
    { "Mode", "drift", PageKnob::stringModeName, 0xFFEBC27C, coreRow },
    { "Attack", "attack", PageKnob::seconds, 0xFFE69D54, ampRow },
    { "Decay", "decay", PageKnob::seconds, 0xFFDF9851, ampRow },
    { "Sustain", "sustain", PageKnob::percent, 0xFFE1A970, ampRow },
    { "Release", "release", PageKnob::seconds, 0xFFDB9550, ampRow },
    { "Velocity", "velocityToAmp", PageKnob::percent, 0xFFE9C07C, ampRow },
    { "Attack", "env2Attack", PageKnob::seconds, 0xFFDC9650, filterRow },
    { "Decay", "env2Decay", PageKnob::seconds, 0xFFEBB762, filterRow },
    { "Sustain", "env2Sustain", PageKnob::percent, 0xFFE9C07C, filterRow },
    { "Release", "env2Release", PageKnob::seconds, 0xFFE6B460, filterRow },
    { "Amount", "filterEnvAmount", PageKnob::percent, 0xFFE59C54, filterRow },
    { "Velocity", "velocityToFilter", PageKnob::percent, 0xFFDB9550, filterRow },
    { "Bright", "env2Amount", PageKnob::percent, 0xFFE9C07C, filterRow },
    { "Rise", "env2Rate", PageKnob::percent, 0xFFE9C07C, filterRow },
    { "Res Attack", "env3Attack", PageKnob::seconds, 0xFFE7AE72, hidden },
    { "Res Decay", "env3Decay", PageKnob::seconds, 0xFFE5AC71, hidden },
    { "Res Hold", "env3Sustain", PageKnob::percent, 0xFFE0A86F, hidden },
    { "Res Release", "env3Release", PageKnob::seconds, 0xFFE0A96F, hidden },
    { "Body Send", "env3Amount", PageKnob::percent, 0xFFE9C07C, hidden },
    { "Body Rate", "env3Rate", PageKnob::percent, 0xFFE9C07C, hidden },
    { "Damping", "halmoStringDamping", PageKnob::percent, 0xFFDF9851, coreRow },
    { "Stiff", "halmoStringStiffness", PageKnob::percent, 0xFFE6AD71, coreRow },
    { "Sympathy", "halmoStringSympathetic", PageKnob::percent, 0xFFEBC27C, resonanceRow },
    { "Body Send", "halmoStringBodySend", PageKnob::percent, 0xFFE3B25F, resonanceRow },
    { "Dual", "halmoStringDual", PageKnob::percent, 0xFFE6AD71, coreRow },
    { "Harmonic", "halmoStringHarmonic", PageKnob::percent, 0xFFE9C07C, coreRow },
    { "Bow", "halmoStringBow", PageKnob::percent, 0xFFE0A86F, resonanceRow },
    { "Overtone", "halmoStringOvertone", PageKnob::percent, 0xFFECC37C, resonanceRow },
} };

// Widest knob of each row, by Place.
constexpr std::array<int, 5> rowMaximumWidth { 0, 88, 104, 86, 62 };

std::unique_ptr<PageKnob> makeKnob (size_t index)
{
    const auto& row = knobTable[index];
    return std::make_unique<PageKnob> (row.caption, juce::Colour (row.accent), row.format);
}

// `amount` px, held within 0 and what there is, taken off the top (or left) of a rectangle and returned.
juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int amount)
{
    return area.removeFromTop (juce::jlimit (0, area.getHeight(), amount));
}

juce::Rectangle<int> takeLeft (juce::Rectangle<int>& area, int amount)
{
    return area.removeFromLeft (juce::jlimit (0, area.getWidth(), amount));
}

struct SectionParts
{
    juce::Rectangle<int> picture, knobRow;
};

// Inside a section: a title band, the picture band under it, an 8 px gap and the knob row at the
// bottom of what is left. Bottom sections give their picture at most half of the space under the title.
SectionParts splitSection (juce::Rectangle<int> section, bool halfForPicture)
{
    auto inner = section.reduced (10);
    const auto innerBottom = inner.getBottom();
    takeTop (inner, 30);

    SectionParts parts;
    parts.picture = takeTop (inner, juce::jmin (104, halfForPicture ? inner.getHeight() / 2 : inner.getHeight()));
    takeTop (inner, 8);

    const auto rowHeight = juce::jmin (108, inner.getHeight());
    parts.knobRow = { inner.getX(), innerBottom - rowHeight, inner.getWidth(), rowHeight };
    return parts;
}
} // namespace

QuoraneHalmoAudioProcessorEditor::EnvPage::EnvPage (QuoraneHalmoAudioProcessor& p)
    : processor (p),
      modeKnob (knobTable[0].caption, juce::Colour (knobTable[0].accent), knobTable[0].format),
      ampGraph (p, "AMP ADSR", juce::Colour (0xFFE69D54), EnvelopeGraph::amplitudeEnvelope, "attack", "decay", "sustain", "release"),
      filterGraph (p, "FILTER ADSR", juce::Colour (0xFFDF9851), EnvelopeGraph::filterEnvelope, "env2Attack", "env2Decay",
                   "env2Sustain", "env2Release"),
      thirdGraph (p, "RESONANCE / BODY SEND ADSR", juce::Colour (0xFFE6AD71), EnvelopeGraph::thirdEnvelope, "env3Attack",
                  "env3Decay", "env3Sustain", "env3Release")
{
    for (size_t i = 0; i < otherKnobs.size(); ++i)
        otherKnobs[i] = makeKnob (i + 1);

    setOpaque (false);

    for (auto* graph : { &ampGraph, &filterGraph, &thirdGraph })
        addAndMakeVisible (graph);

    for (int number = 1; number <= numKnobs; ++number)
        addAndMakeVisible (knob (number));

    for (int number = 1; number <= numKnobs; ++number)
        knob (number).setSquareLayout();

    // Each binding takes its parameter's range and value at once; a user edit is written inside a
    // change gesture.
    for (int number = 1; number <= numKnobs; ++number)
    {
        auto& control = knob (number);
        sliderAttachments.push_back (std::make_unique<SliderAttachment> (processor.parameters,
                                                                         knobTable[static_cast<size_t> (number - 1)].parameterId,
                                                                         control.slider));
        if (number == 1)
        {
            // The string mode is one of seven types, round (6 x value): the knob moves in sevenths
            // of its sweep and the binding forwards only those values. Narrowing the range moves
            // the slider without telling anyone, so the text is brought up to date here.
            control.slider.setRange (0.0, 1.0, 1.0 / 6.0);
            control.updateValueText();
        }
    }

    startTimer (refreshIntervalMs);
}

QuoraneHalmoAudioProcessorEditor::EnvPage::~EnvPage()
{
    stopTimer();

    // Bindings go before the knobs they watch; the graphs end any gesture a drag left open as they go.
    sliderAttachments.clear();
    sliderAttachments.shrink_to_fit();
}

QuoraneHalmoAudioProcessorEditor::PageKnob& QuoraneHalmoAudioProcessorEditor::EnvPage::knob (int number)
{
    jassert (number >= 1 && number <= numKnobs);
    return number == 1 ? modeKnob : *otherKnobs[static_cast<size_t> (number - 2)];
}

//==============================================================================================
// The pages share one row rule; the exciter page keeps it.
void QuoraneHalmoAudioProcessorEditor::EnvPage::layoutKnobRow (const std::vector<juce::Component*>& components,
                                                               juce::Rectangle<int> row, int maximumWidth)
{
    EnginePage::layoutKnobRow (components, row, maximumWidth);
}

void QuoraneHalmoAudioProcessorEditor::EnvPage::resized()
{
    // Two rows of two sections with 12 px between them, inside an 18 px margin.
    auto area = getLocalBounds().reduced (18);
    auto top = takeTop (area, (area.getHeight() - 12) / 2);
    takeTop (area, 12);
    auto bottom = area;

    const auto splitRow = [] (juce::Rectangle<int> row, juce::Rectangle<int>& left, juce::Rectangle<int>& right)
    {
        left = takeLeft (row, (row.getWidth() - 12) / 2);
        takeLeft (row, 12);
        right = row;
    };

    splitRow (top, stringCoreSection, stringResonanceSection);
    splitRow (bottom, ampSection, filterSection);

    const auto core = splitSection (stringCoreSection, false);
    const auto resonance = splitSection (stringResonanceSection, false);
    const auto amp = splitSection (ampSection, true);
    const auto filter = splitSection (filterSection, true);

    ampGraph.setBounds (amp.picture.reduced (4, 2));
    filterGraph.setBounds (filter.picture.reduced (4, 2));

    // The top rows keep 18 px from the section's sides, the bottom rows 14 px, like their graphs.
    const auto rowIn = [] (juce::Rectangle<int> section, juce::Rectangle<int> knobRow, int inset)
    {
        return juce::Rectangle<int> (section.getX() + inset, knobRow.getY(), juce::jmax (0, section.getWidth() - 2 * inset),
                                     knobRow.getHeight());
    };

    const std::array<juce::Rectangle<int>, 5> rows { juce::Rectangle<int>(), rowIn (stringCoreSection, core.knobRow, 18),
                                                     rowIn (stringResonanceSection, resonance.knobRow, 18),
                                                     rowIn (ampSection, amp.knobRow, 14), rowIn (filterSection, filter.knobRow, 14) };

    std::array<std::vector<juce::Component*>, 5> members;
    for (int number = 1; number <= numKnobs; ++number)
        members[static_cast<size_t> (knobTable[static_cast<size_t> (number - 1)].place)].push_back (&knob (number));

    for (size_t place = coreRow; place < members.size(); ++place)
        layoutKnobRow (members[place], rows[place], rowMaximumWidth[place]);

    thirdGraph.setBounds (0, 0, 0, 0);
    thirdGraph.setVisible (false);

    for (auto* component : members[hidden])
    {
        component->setBounds (0, 0, 0, 0);
        component->setVisible (false);
    }

    for (size_t place = coreRow; place < members.size(); ++place)
        for (auto* component : members[place])
            component->setVisible (true);

    ampGraph.setVisible (true);
    filterGraph.setVisible (true);
}

void QuoraneHalmoAudioProcessorEditor::EnvPage::timerCallback()
{
    if (! isShowing())
        return;

    // Nothing on this page is modulated, so every ring stays empty.
    for (int number = 2; number <= numKnobs; ++number)
        knob (number).setModulationAmount (0.0f);

    ampGraph.repaint();
    filterGraph.repaint();
    thirdGraph.repaint();
    repaint();
}
