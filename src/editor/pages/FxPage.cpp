/*
 * Builds the effects page from two tables: knobRows drives each knob's creation and parameter
 * binding, and cardRows drives each card's enable toggle and how many knobs its two rows hold.
 * Knobs are stored flat in card order, and firstKnobOf and endKnobOf turn a card into its knob
 * range by summing the per-card counts, so the tables must agree: the counts add up to 32 in
 * knobRows' order. While the page shows, a 33 ms timer re-applies the performance mode and zeroes
 * every knob's modulation amount. The destructor stops the timer, drops the attachments and
 * detaches the shared look-and-feel.
 */
#include "editor/pages/FxPage.h"

#include "editor/ButtonLookAndFeel.h"
#include "editor/PageKnob.h"
#include "editor/PerformanceModeControl.h"

namespace
{
using Page = QuoraneHalmoAudioProcessorEditor::FxPage;
using Knob = QuoraneHalmoAudioProcessorEditor::PageKnob;

// A knob's caption, the parameter ID it binds, its Knob display format and its ARGB accent colour.
struct KnobRow
{
    const char* caption;
    const char* parameterId;
    int format;
    juce::uint32 accent;
};

// Card by card; within a card the upper row's knobs left to right, then the lower row's.
constexpr std::array<KnobRow, Page::numKnobs> knobRows { {
    { "Amount", "chorusAmount", Knob::percent, 0xFFECA056 },
    { "Rate", "chorusRate", Knob::rateHertz, 0xFFEA9F55 },
    { "Depth", "chorusDepth", Knob::percent, 0xFFE89E55 },
    { "Mix", "chorusMix", Knob::percent, 0xFFE6AD71 },

    { "Amount", "ensembleAmount", Knob::percent, 0xFFD9944F },
    { "Rate", "ensembleRate", Knob::rateHertz, 0xFFDC9650 },
    { "Depth", "ensembleDepth", Knob::percent, 0xFFE0A96F },
    { "Spread", "ensembleSpread", Knob::percent, 0xFFE3AB70 },
    { "Mix", "ensembleMix", Knob::percent, 0xFFE5AC71 },

    { "Amount", "dimensionAmount", Knob::percent, 0xFFECA056 },
    { "Rate", "dimensionRate", Knob::rateHertz, 0xFFECA056 },
    { "Depth", "dimensionDepth", Knob::percent, 0xFFECA056 },
    { "Spread", "dimensionSpread", Knob::percent, 0xFFE8AE72 },
    { "Tone", "dimensionTone", Knob::percent, 0xFFE6AD71 },
    { "Mix", "dimensionMix", Knob::percent, 0xFFE8AE72 },

    { "Type", "delayType", Knob::delayTypeName, 0xFFE6AD71 },
    { "Time", "delayTime", Knob::seconds, 0xFFE6AD71 },
    { "Feedback", "delayFeedback", Knob::percent, 0xFFE5AC71 },
    { "Mix", "delayMix", Knob::percent, 0xFFE3AB70 },

    { "Type", "reverbType", Knob::reverbTypeName, 0xFFE29952 },
    { "Amount", "reverbAmount", Knob::percent, 0xFFE39A53 },
    { "Size", "reverbSize", Knob::percent, 0xFFE09852 },
    { "Damp", "reverbDamp", Knob::percent, 0xFFDA944F },
    { "Mix", "reverbMix", Knob::percent, 0xFFE1A970 },

    { "Glass", "sparkleAmount", Knob::percent, 0xFFEBC27C },
    { "Color", "sparkleColor", Knob::percent, 0xFFEEC47D },
    { "Motion", "sparkleMotion", Knob::percent, 0xFFE1A970 },
    { "S Mix", "sparkleMix", Knob::percent, 0xFFEDC37D },
    { "Glow", "glowAmount", Knob::percent, 0xFFEAAF73 },
    { "Warmth", "glowWarmth", Knob::percent, 0xFFE6BF7A },
    { "Bloom", "glowBloom", Knob::percent, 0xFFEAAF73 },
    { "G Mix", "glowMix", Knob::percent, 0xFFE4AB70 },
} };

// A card's toggle text, the parameter ID of its toggle, the toggle's width in pixels, and the knob
// count of each of its two rows.
struct CardRow
{
    const char* toggleText;
    const char* toggleParameterId;
    int toggleWidth;
    int upperKnobs, lowerKnobs;
};

// Indexed by card number, so the order must follow the card constants that resized and
// applyPerformanceMode use.
constexpr std::array<CardRow, Page::numCards> cardRows { {
    { "CHORUS", "chorus", 112, 2, 2 },
    { "ENSEMBLE", "ensemble", 112, 3, 2 },
    { "DIMENSION", "dimension", 112, 3, 3 },
    { "DELAY", "delayEnabled", 112, 2, 2 },
    { "REVERB", "reverb", 112, 3, 2 },
    { "GLASS/GLOW", "sparkleGlowEnabled", 132, 4, 4 },
} };

// The card must lie in 0 to numCards - 1; the index is not checked.
const CardRow& cardRow (int card) { return cardRows[static_cast<size_t> (card)]; }

// 19 is the 4 + 5 + 6 + 4 knobs of the four cards before the reverb.
constexpr int reverbTypeKnob = 19;   // then Amount, Size, Damp and Mix

std::array<std::unique_ptr<Knob>, Page::numKnobs> makeKnobs()
{
    std::array<std::unique_ptr<Knob>, Page::numKnobs> knobs;

    // Knob i takes row i's caption, accent and format, the same index the attachments bind later.
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i] = std::make_unique<Knob> (knobRows[i].caption, juce::Colour (knobRows[i].accent), knobRows[i].format);
    return knobs;
}

void styleEffectToggle (juce::TextButton& toggle, const char* text)
{
    toggle.setButtonText (text);
    toggle.setComponentID ("effect-toggle");
    toggle.setClickingTogglesState (true);
    toggle.setColour (juce::TextButton::buttonColourId, juce::Colour (0x33000000u));
    toggle.setColour (juce::TextButton::textColourOffId, juce::Colour (0xC7FFFFFFu));

    // The shared look-and-feel is set only when the toggle isn't already using it.
    if (&toggle.getLookAndFeel() != &buttonLookAndFeel())
        toggle.setLookAndFeel (&buttonLookAndFeel());
}

// One row of knobs across the area: equal widths with 4 px between them, the last taking what
// integer division leaves over.
void layOutKnobRow (juce::Rectangle<int> row, std::unique_ptr<Knob>* rowKnobs, int count)
{
    // Count must be at least 1; a 201 px row of 3 gives (201 - 8) / 3 = 64, so 64, 64 and a last
    // knob of 65.
    const auto width = juce::jmax (0, row.getWidth() - 4 * (count - 1)) / count;

    for (int i = 0; i < count - 1; ++i)
    {
        rowKnobs[i]->setBounds (row.removeFromLeft (width));
        row.removeFromLeft (4);
    }

    rowKnobs[count - 1]->setBounds (row);
}
} // namespace

int QuoraneHalmoAudioProcessorEditor::FxPage::firstKnobOf (int card)
{
    int first = 0;
    // The knobs of all earlier cards come first, so card 3 starts at 4 + 5 + 6 = 15.
    for (int c = 0; c < card; ++c)
        first += cardRow (c).upperKnobs + cardRow (c).lowerKnobs;
    return first;
}

int QuoraneHalmoAudioProcessorEditor::FxPage::endKnobOf (int card)
{
    // One past the card's last knob: the reverb card covers 19 up to 24.
    return firstKnobOf (card) + cardRow (card).upperKnobs + cardRow (card).lowerKnobs;
}

QuoraneHalmoAudioProcessorEditor::FxPage::FxPage (QuoraneHalmoAudioProcessor& p)
    : processor (p),
      knobs (makeKnobs())
{
    // Only a translucent wash and the cards: the editor's background shows through.
    setOpaque (false);

    // Toggles are styled before they are added and bound.
    for (int card = 0; card < numCards; ++card)
        styleEffectToggle (toggles[static_cast<size_t> (card)], cardRow (card).toggleText);

    for (auto& knob : knobs)
    {
        knob->setSquareLayout();
        addAndMakeVisible (*knob);
    }

    for (auto& toggle : toggles)
        addAndMakeVisible (toggle);

    auto& tree = processor.parameters;

    // Knob i is bound to knobRows[i]'s parameter; the attachments are stored so the destructor can
    // drop them before the knobs go.
    for (size_t i = 0; i < knobs.size(); ++i)
        sliderAttachments.push_back (std::make_unique<GestureSafeSliderAttachment> (
            tree, knobRows[i].parameterId, knobs[i]->slider));

    // Each card's toggle is bound to its CardRow's parameter, one attachment per card.
    for (int card = 0; card < numCards; ++card)
        buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            tree, cardRow (card).toggleParameterId, toggles[static_cast<size_t> (card)]));

    // 33 ms gives about 30 refreshes a second.
    startTimer (33);
}

QuoraneHalmoAudioProcessorEditor::FxPage::~FxPage()
{
    // The timer stops first so no callback runs while the page is being torn down.
    stopTimer();

    // Bindings go before the controls they watch, and no control may die pointing at the shared
    // look-and-feel.
    buttonAttachments.clear();
    sliderAttachments.clear();

    for (auto& toggle : toggles)
        toggle.setLookAndFeel (nullptr);
}

void QuoraneHalmoAudioProcessorEditor::FxPage::applyPerformanceMode()
{
    // Mode 2 turns the costly cards off; mode 3 and above also reduce the reverb.
    const auto mode = getPerformanceMode (processor.parameters);
    const bool costlyOff = mode > 1;
    const bool reverbReduced = mode > 2;

    // The reverb card is left out here and handled below.
    for (const auto card : { chorusCard, ensembleCard, dimensionCard, delayCard, glassGlowCard })
    {
        setPerformanceDisabled (toggles[static_cast<size_t> (card)], costlyOff);

        for (int i = firstKnobOf (card); i < endKnobOf (card); ++i)
            setPerformanceDisabled (*knobs[static_cast<size_t> (i)], costlyOff);
    }

    // The reverb stays usable in every mode: ULTRA SAVER takes only its type away and dims the rest.
    setPerformanceDimmed (toggles[reverbCard], reverbReduced, 0.68f);
    setPerformanceDisabled (*knobs[reverbTypeKnob], reverbReduced);

    // Knobs 20 to 23 are the reverb's Amount, Size, Damp and Mix.
    for (int i = reverbTypeKnob + 1; i < endKnobOf (reverbCard); ++i)
        setPerformanceDimmed (*knobs[static_cast<size_t> (i)], reverbReduced, 0.68f);
}

void QuoraneHalmoAudioProcessorEditor::FxPage::timerCallback()
{
    // A hidden page skips the work.
    if (! isShowing())
        return;

    applyPerformanceMode();

    // The page shows no modulation, so every tick sets each knob's ring back to 0.
    for (auto& knob : knobs)
        knob->setModulationAmount (0.0f);
}

// Two rows of three cards over the page, 18 px from its edges and 10 px apart. In each card the
// toggle stands at the right of a 26 px strip under the title, and two rows of knobs fill the rest.
// Every size is held at 0 or more, so a tiny page gives empty controls rather than negative ones.
void QuoraneHalmoAudioProcessorEditor::FxPage::resized()
{
    // The 36 is two 18 px margins and the 10 the gap between rows; a 500 px page gives 227 px to
    // each row.
    auto area = getLocalBounds().reduced (18);
    const auto topHeight = juce::jmax (0, getHeight() - 36 - 10) / 2;
    // Two 10 px gaps between three columns; a 900 px page gives 281, 281 and a last column of 282
    // px.
    const auto columnWidth = juce::jmax (0, getWidth() - 36 - 20) / 3;

    auto topRow = area.removeFromTop (topHeight);
    area.removeFromTop (10);
    auto bottomRow = area;

    for (auto* row : { &topRow, &bottomRow })
    {
        const auto firstCard = row == &topRow ? chorusCard : delayCard;

        for (int column = 0; column < 3; ++column)
        {
            // The third column takes whatever the first two leave.
            auto cardArea = column < 2 ? row->removeFromLeft (columnWidth) : *row;
            if (column < 2)
                row->removeFromLeft (10);

            cards[static_cast<size_t> (firstCard + column)] = cardArea;
        }
    }

    for (int card = 0; card < numCards; ++card)
    {
        const auto& layout = cardRow (card);
        // The card content is inset 12 px at each side and 34 px at top and bottom.
        auto content = cards[static_cast<size_t> (card)].reduced (12, 34);

        auto strip = content.removeFromTop (26);
        // Only the toggle uses the strip, at its right end with its CardRow width; the rest of the
        // strip stays empty.
        toggles[static_cast<size_t> (card)].setBounds (strip.removeFromRight (layout.toggleWidth));
        content.removeFromTop (4);

        // The upper row takes half of what is left less the 4 px gap: 150 px gives 73, then 4,
        // then 73 for the lower row.
        auto upper = content.removeFromTop (juce::jmax (0, content.getHeight() - 4) / 2);
        content.removeFromTop (4);

        // The lower row's knobs follow the upper row's in the flat array.
        auto* first = &knobs[static_cast<size_t> (firstKnobOf (card))];
        layOutKnobRow (upper, first, layout.upperKnobs);
        layOutKnobRow (content, first + layout.upperKnobs, layout.lowerKnobs);
    }
}
