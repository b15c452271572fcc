#include "editor/pages/LfoPage.h"

#include "editor/ComboLookAndFeel.h"
#include "editor/PageKnob.h"

namespace
{
using Page = QuoraneHalmoAudioProcessorEditor::LfoPage;
using PageKnob = QuoraneHalmoAudioProcessorEditor::PageKnob;

// Captions in `knobs` order within one LFO and one random generator. Each knob's parameter is its
// source's prefix ("lfo2", "rnd3") followed by its caption.
constexpr std::array<const char*, Page::knobsPerLfo> lfoCaptions { "Rate", "Depth", "Phase", "Smooth", "Bend", "Bias" };
constexpr std::array<const char*, Page::knobsPerRandomGenerator> randomCaptions { "Rate", "Depth", "Smooth", "Bias" };

// Accents in `knobs` order.
constexpr std::array<juce::uint32, Page::numKnobs> knobAccents {
    0xFFE69D54, 0xFFE0A96F, 0xFFE6AD71, 0xFFE1A970, 0xFFE6AD71, 0xFFE3AB70,     // LFO 1
    0xFFDF9851, 0xFFECC37C, 0xFFEAC17C, 0xFFECC37C, 0xFFE9C07C, 0xFFEEC47D,     // LFO 2
    0xFFE6AD71, 0xFFE6AD71, 0xFFE6AD71, 0xFFE6AD71, 0xFFE7AE72, 0xFFE6AD71,     // LFO 3
    0xFFE6BF7A, 0xFFEBC27C, 0xFFE9C07C, 0xFFECC37C,                             // RND 1
    0xFFE3B25F, 0xFFE9C07C, 0xFFDFA86F, 0xFFEBC27C,                             // RND 2
    0xFFD5914E, 0xFFDB9550, 0xFFDFA86F, 0xFFE0A86F,                             // RND 3
};

struct KnobRow
{
    juce::String caption;
    juce::String parameterId;
};

KnobRow knobRow (int index)
{
    if (index < Page::numLfos * Page::knobsPerLfo)
    {
        const juce::String caption (lfoCaptions[static_cast<size_t> (index % Page::knobsPerLfo)]);
        return { caption, "lfo" + juce::String (index / Page::knobsPerLfo + 1) + caption };
    }

    const auto r = index - Page::numLfos * Page::knobsPerLfo;
    const juce::String caption (randomCaptions[static_cast<size_t> (r % Page::knobsPerRandomGenerator)]);
    return { caption, "rnd" + juce::String (r / Page::knobsPerRandomGenerator + 1) + caption };
}

std::array<std::unique_ptr<PageKnob>, Page::numKnobs> makeKnobs()
{
    std::array<std::unique_ptr<PageKnob>, Page::numKnobs> knobs;

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto row = knobRow (static_cast<int> (i));
        const auto format = row.caption == "Rate" ? PageKnob::rateHertz : PageKnob::percent;
        knobs[i] = std::make_unique<PageKnob> (row.caption, juce::Colour (knobAccents[i]), format);
    }
    return knobs;
}

// Cells of at most `maximumWidth` with 8 px gaps, centred in the area and as high as it.
// Integer halvings truncate towards zero, also for areas narrower than the gaps.
void layoutCentredRow (std::initializer_list<juce::Component*> components, juce::Rectangle<int> area, int maximumWidth)
{
    const auto n = static_cast<int> (components.size());
    const auto cell = juce::jmin ((area.getWidth() - 8 * (n - 1)) / n, maximumWidth);
    const auto x0 = area.getX() + area.getWidth() / 2 - (n * (cell + 8) - 8) / 2;

    auto x = x0;
    for (auto* component : components)
    {
        component->setBounds (x, area.getY(), juce::jmax (cell, 0), juce::jmax (area.getHeight(), 0));
        x += cell + 8;
    }
}

// Two rows, the first (height - gap) / 2 high, a gap, and the second taking the rest.
std::pair<juce::Rectangle<int>, juce::Rectangle<int>> splitRows (juce::Rectangle<int> area, int gap)
{
    auto first = area.removeFromTop (juce::jmax (0, area.getHeight() - gap) / 2);
    area.removeFromTop (gap);
    return { first, area };
}

// A combo of the given size centred in a row below the row's top margin.
juce::Rectangle<int> comboInRow (juce::Rectangle<int> row, int topMargin, int width, int height)
{
    return row.withTrimmedTop (juce::jmin (topMargin, row.getHeight())).withSizeKeepingCentre (width, height);
}
} // namespace

QuoraneHalmoAudioProcessorEditor::LfoPage::LfoPage (QuoraneHalmoAudioProcessor& p)
    : processor (p),
      knobs (makeKnobs())
{
    setOpaque (false);

    for (auto& box : shapeBoxes)
    {
        box.clear (juce::dontSendNotification);
        box.addItemList ({ "Sine", "Triangle", "Saw", "Stepped" }, 1);
        box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
        box.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x1AFFFFFFu));
        box.setColour (juce::ComboBox::textColourId, juce::Colour (0xC7FFFFFFu));
        box.setColour (juce::ComboBox::arrowColourId, juce::Colour (0x9EFFFFFFu));
        box.setJustificationType (juce::Justification::centred);
        box.setLookAndFeel (&comboLookAndFeel());

        // A new shape shows in its preview at once, not only at the next frame.
        box.onChange = [this] { repaint(); };
    }

    for (auto& knob : knobs)
    {
        knob->setSquareLayout();
        addAndMakeVisible (*knob);
    }

    for (auto& box : shapeBoxes)
        addAndMakeVisible (box);

    // The combos hold their items before they are bound, so each shows its parameter's choice at once.
    auto& tree = processor.parameters;

    for (size_t i = 0; i < knobs.size(); ++i)
        sliderAttachments.push_back (std::make_unique<SliderAttachment> (tree, knobRow (static_cast<int> (i)).parameterId, knobs[i]->slider));

    for (size_t i = 0; i < shapeBoxes.size(); ++i)
        comboAttachments.push_back (std::make_unique<ComboBoxAttachment> (tree, "lfo" + juce::String (i + 1) + "Shape", shapeBoxes[i]));

    startTimer (frameIntervalMs);
}

QuoraneHalmoAudioProcessorEditor::LfoPage::~LfoPage()
{
    stopTimer();

    // Bindings go before the controls they watch.
    comboAttachments.clear();
    sliderAttachments.clear();

    // The look-and-feel is shared by every editor in the process: no combo may die pointing at it.
    for (auto& box : shapeBoxes)
        box.setLookAndFeel (nullptr);
}

QuoraneHalmoAudioProcessorEditor::LfoPage::WaveformSettings QuoraneHalmoAudioProcessorEditor::LfoPage::lfoSettings (int lfo) const
{
    const auto value = [this, lfo] (LfoKnob knob)
    {
        return static_cast<float> (knobs[static_cast<size_t> (lfoKnobIndex (lfo, knob))]->slider.getValue());
    };

    WaveformSettings settings;
    settings.shape = shapeBoxes[static_cast<size_t> (lfo)].getSelectedItemIndex();
    settings.phase = value (lfoPhase);
    settings.smooth = value (lfoSmooth);
    settings.bend = value (lfoBend);
    settings.bias = value (lfoBias);
    settings.depth = value (lfoDepth);
    return settings;
}

void QuoraneHalmoAudioProcessorEditor::LfoPage::timerCallback()
{
    if (! isShowing())
        return;

    // LFO 3's Phase, Smooth, Bend and Bias keep the rest their rings were built with.
    for (int i = 0; i < numKnobs; ++i)
    {
        const auto untouched = i >= lfoKnobIndex (2, lfoPhase) && i <= lfoKnobIndex (2, lfoBias);
        if (! untouched)
            knobs[static_cast<size_t> (i)]->setModulationAmount (0.0f);
    }

    repaint();
}

//==============================================================================================
// Layout. The editor always gives the page its 1180 x 720 design area and scales it as a whole;
// smaller sizes shrink every area towards zero (never below) and nothing fails.

void QuoraneHalmoAudioProcessorEditor::LfoPage::resized()
{
    auto outer = getLocalBounds().reduced (18);

    auto top = outer.removeFromTop (juce::jmax (0, getHeight() - 36 - 10) / 2);
    outer.removeFromTop (10);
    auto bottom = outer;

    cardAreas[0] = top.removeFromLeft (juce::jmax (0, getWidth() - 36 - 10) / 2);
    top.removeFromLeft (10);
    cardAreas[1] = top;

    cardAreas[2] = bottom.removeFromLeft (juce::jlimit (0, 420, getWidth() - 306));
    bottom.removeFromLeft (10);
    cardAreas[3] = bottom;

    layoutLfoCard (0, cardAreas[0]);
    layoutLfoCard (1, cardAreas[1]);

    // LFO 3: a narrow column of six knobs beside a tall preview.
    {
        auto inner = cardAreas[2].reduced (12);
        inner.removeFromTop (30);

        auto column = inner.removeFromLeft (236);
        inner.removeFromLeft (10);
        previewAreas[2] = inner.reduced (6, 28);

        const auto shapeRow = column.removeFromTop (54);
        shapeBoxes[2].setBounds (comboInRow (shapeRow, 12, 180, 26));

        const auto [upper, lower] = splitRows (column.reduced (6, 0), 5);
        const auto knob = [this] (LfoKnob k) -> juce::Component* { return knobs[static_cast<size_t> (lfoKnobIndex (2, k))].get(); };
        layoutCentredRow ({ knob (lfoRate), knob (lfoDepth), knob (lfoPhase) }, upper, 66);
        layoutCentredRow ({ knob (lfoSmooth), knob (lfoBend), knob (lfoBias) }, lower, 66);
    }

    // Random generators: three columns, the last taking what the integer split leaves.
    {
        auto inner = cardAreas[3].reduced (12);
        inner.removeFromTop (30);

        const auto columnWidth = juce::jmax (0, inner.getWidth() - 20) / 3;
        randomColumns[0] = inner.removeFromLeft (columnWidth);
        inner.removeFromLeft (10);
        randomColumns[1] = inner.removeFromLeft (columnWidth);
        inner.removeFromLeft (10);
        randomColumns[2] = inner;

        for (int g = 0; g < numRandomGenerators; ++g)
            layoutRandomColumn (g, randomColumns[static_cast<size_t> (g)]);
    }
}

// LFO 1 and LFO 2: the shape combo over Rate and Depth on the left; the preview and, below it,
// the curve-shaping knobs on the right.
void QuoraneHalmoAudioProcessorEditor::LfoPage::layoutLfoCard (int lfo, juce::Rectangle<int> card)
{
    const auto knob = [this, lfo] (LfoKnob k) -> juce::Component* { return knobs[static_cast<size_t> (lfoKnobIndex (lfo, k))].get(); };

    auto inner = card.reduced (12);
    inner.removeFromTop (30);

    auto column = inner.removeFromLeft (280);
    const auto shapeRow = column.removeFromTop (58);
    shapeBoxes[static_cast<size_t> (lfo)].setBounds (comboInRow (shapeRow, 10, 170, 26));

    const juce::Rectangle<int> mainRow (column.getX() + 8, shapeRow.getBottom(), juce::jmax (0, column.getWidth() - 16),
                                        juce::jmin (106, column.getHeight()));
    layoutCentredRow ({ knob (lfoRate), knob (lfoDepth) }, mainRow, 108);

    auto right = inner;
    right.removeFromLeft (12);
    previewAreas[static_cast<size_t> (lfo)] = right.removeFromTop (88).reduced (8, 4);
    right.removeFromTop (3);
    curveAreas[static_cast<size_t> (lfo)] = right;

    auto curveKnobs = right;
    curveKnobs.removeFromTop (20);     // the "CURVE SHAPING" caption
    const auto [upper, lower] = splitRows (curveKnobs.reduced (4, 2), 5);
    layoutCentredRow ({ knob (lfoPhase), knob (lfoSmooth) }, upper, 74);
    layoutCentredRow ({ knob (lfoBend), knob (lfoBias) }, lower, 74);
}

// A label band over two rows of two knobs: Rate and Depth, then Smooth and Bias.
void QuoraneHalmoAudioProcessorEditor::LfoPage::layoutRandomColumn (int generator, juce::Rectangle<int> column)
{
    const auto knob = [this, generator] (RandomKnob k) -> juce::Component* { return knobs[static_cast<size_t> (randomKnobIndex (generator, k))].get(); };

    auto area = column.reduced (4, 0);
    area.removeFromTop (19);

    const auto [upper, lower] = splitRows (area, 4);
    layoutCentredRow ({ knob (randomRate), knob (randomDepth) }, upper, 80);
    layoutCentredRow ({ knob (randomSmooth), knob (randomBias) }, lower, 80);
}
