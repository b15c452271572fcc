#include "editor/EditorTestSupport.h"
#include "editor/PageKnob.h"
#include "editor/pages/FxPage.h"

#include <gtest/gtest.h>

namespace
{
namespace fxpagetests
{
namespace
{
using editortest::brightestPixel;
using editortest::brightness;
using editortest::Editor;
using editortest::ParameterEvents;
using editortest::pixel;
using editortest::warmth;
using FxPage = Editor::FxPage;
using FxPageInEditor = editortest::EditorFixture;

struct KnobCase
{
    const char* caption;
    const char* parameterId;
    const char* textAtDefault;   // shows the knob's value format
};

// Every knob in the page's order: card by card, each card's upper row and then its lower one.
const KnobCase knobCases[FxPage::numKnobs] = {
    { "Amount", "chorusAmount", "64%" },      { "Rate", "chorusRate", "0.160 Hz" },
    { "Depth", "chorusDepth", "44%" },        { "Mix", "chorusMix", "26%" },
    { "Amount", "ensembleAmount", "0%" },     { "Rate", "ensembleRate", "0.110 Hz" },
    { "Depth", "ensembleDepth", "58%" },      { "Spread", "ensembleSpread", "72%" },
    { "Mix", "ensembleMix", "34%" },
    { "Amount", "dimensionAmount", "0%" },    { "Rate", "dimensionRate", "0.180 Hz" },
    { "Depth", "dimensionDepth", "44%" },     { "Spread", "dimensionSpread", "72%" },
    { "Tone", "dimensionTone", "62%" },       { "Mix", "dimensionMix", "26%" },
    { "Type", "delayType", "STEREO" },        { "Time", "delayTime", "460 ms" },
    { "Feedback", "delayFeedback", "28%" },   { "Mix", "delayMix", "12%" },
    { "Type", "reverbType", "HALL" },         { "Amount", "reverbAmount", "68%" },
    { "Size", "reverbSize", "78%" },          { "Damp", "reverbDamp", "48%" },
    { "Mix", "reverbMix", "32%" },
    { "Glass", "sparkleAmount", "22%" },      { "Color", "sparkleColor", "62%" },
    { "Motion", "sparkleMotion", "28%" },     { "S Mix", "sparkleMix", "24%" },
    { "Glow", "glowAmount", "28%" },          { "Warmth", "glowWarmth", "60%" },
    { "Bloom", "glowBloom", "38%" },          { "G Mix", "glowMix", "24%" },
};

const char* const toggleParameters[FxPage::numCards] = { "chorus", "ensemble", "dimension", "delayEnabled", "reverb", "sparkleGlowEnabled" };

constexpr int reverbTypeKnob = 19;

using editortest::captionOf;
using editortest::valueLabelOf;

void setParameter (juce::AudioProcessorValueTreeState& tree, const char* id, float value)
{
    auto* parameter = tree.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

struct Availability
{
    bool enabled;
    float alpha;
};

// What a mode leaves of each control: every stage but the reverb goes from CPU SAVER on; ULTRA
// SAVER takes the reverb's type and dims the rest of the reverb, which stays usable.
Availability expectedFor (int mode, bool isReverb, bool isReverbType)
{
    if (! isReverb)
        return mode <= 1 ? Availability { true, 1.0f } : Availability { false, 0.3f };
    if (mode < 3)
        return { true, 1.0f };
    return isReverbType ? Availability { false, 0.3f } : Availability { true, 0.68f };
}

void expectPageShowsMode (FxPage& page, int mode)
{
    for (int card = 0; card < FxPage::numCards; ++card)
    {
        const bool isReverb = card == FxPage::reverbCard;
        const auto& toggle = page.toggles[static_cast<size_t> (card)];
        const auto wanted = expectedFor (mode, isReverb, false);
        EXPECT_EQ (toggle.isEnabled(), wanted.enabled) << toggle.getButtonText();
        EXPECT_NEAR (toggle.getAlpha(), wanted.alpha, 0.003f) << toggle.getButtonText();

        for (int i = FxPage::firstKnobOf (card); i < FxPage::endKnobOf (card); ++i)
        {
            const auto knobWanted = expectedFor (mode, isReverb, i == reverbTypeKnob);
            const auto& knob = *page.knobs[static_cast<size_t> (i)];
            EXPECT_EQ (knob.isEnabled(), knobWanted.enabled) << knobCases[i].parameterId;
            EXPECT_NEAR (knob.getAlpha(), knobWanted.alpha, 0.003f) << knobCases[i].parameterId;
        }
    }
}
} // namespace

TEST_F (FxPageInEditor, ModeButtonsSetThePagesControlsWhileItIsHidden)
{
    auto& page = *editor->fxPage;
    ASSERT_FALSE (page.isVisible());

    // The editor applied the mode when it opened.
    expectPageShowsMode (page, 1);

    for (const auto mode : { 2, 3, 1, 0, 3, 0 })
    {
        SCOPED_TRACE (mode);
        editor->performanceModeClicked (mode);
        expectPageShowsMode (page, mode);
    }

    // Calling it again changes nothing.
    page.applyPerformanceMode();
    expectPageShowsMode (page, 0);
}

TEST_F (FxPageInEditor, DisabledControlsFollowTheirParametersButIgnoreTheMouseAndDimmedOnesStillTurn)
{
    auto& page = *editor->fxPage;
    auto& tree = processor.parameters;
    editor->performanceModeClicked (3);

    // A preset load or the host still moves a disabled toggle and knob.
    auto& chorusToggle = page.toggles[FxPage::chorusCard];
    for (const auto on : { false, true })
    {
        setParameter (tree, "chorus", on ? 1.0f : 0.0f);
        EXPECT_EQ (chorusToggle.getToggleState(), on);
    }
    setParameter (tree, "chorusMix", 0.5f);
    EXPECT_DOUBLE_EQ (page.knobs[3]->slider.getValue(), 0.5);

    ParameterEvents chorusEvents (tree.getParameter ("chorus"));
    ParameterEvents typeEvents (tree.getParameter ("reverbType"));
    editortest::userClick (chorusToggle);
    editortest::userDrag (page.knobs[0]->slider, 0.0f, -40.0f);
    editortest::userDrag (page.knobs[reverbTypeKnob]->slider, 0.0f, -40.0f);
    EXPECT_TRUE (chorusToggle.getToggleState());
    EXPECT_TRUE (chorusEvents.events.isEmpty()) << chorusEvents.events.joinIntoString (", ");
    EXPECT_TRUE (typeEvents.events.isEmpty()) << typeEvents.events.joinIntoString (", ");
    EXPECT_FLOAT_EQ (tree.getRawParameterValue ("chorusAmount")->load(), 0.64f);

    // The dimmed reverb toggle and amount knob take the mouse inside one gesture each.
    ParameterEvents reverbEvents (tree.getParameter ("reverb"));
    ParameterEvents amountEvents (tree.getParameter ("reverbAmount"));
    editortest::userClick (page.toggles[FxPage::reverbCard]);
    editortest::userDrag (page.knobs[reverbTypeKnob + 1]->slider, 0.0f, -40.0f);
    EXPECT_EQ (tree.getRawParameterValue ("reverb")->load(), 0.0f);
    EXPECT_GT (tree.getRawParameterValue ("reverbAmount")->load(), 0.68f);
    EXPECT_EQ (reverbEvents.events.size(), 3) << reverbEvents.events.joinIntoString (", ");
    EXPECT_EQ (amountEvents.events[0], "gesture+");
    EXPECT_EQ (amountEvents.events.strings.getLast(), "gesture-");
}

TEST_F (FxPageInEditor, KnobsAndTogglesAreBoundToTheirParameters)
{
    auto& page = *editor->fxPage;
    auto& tree = processor.parameters;

    // Every parameter to a value of its own, so a knob bound to its neighbour's parameter shows.
    for (int i = 0; i < FxPage::numKnobs; ++i)
        tree.getParameter (knobCases[i].parameterId)->setValueNotifyingHost (0.1f + 0.025f * static_cast<float> (i));

    for (int i = 0; i < FxPage::numKnobs; ++i)
    {
        auto* parameter = tree.getParameter (knobCases[i].parameterId);
        EXPECT_NEAR (page.knobs[static_cast<size_t> (i)]->slider.getValue(), parameter->convertFrom0to1 (parameter->getValue()), 1.0e-6)
            << knobCases[i].parameterId;
    }

    for (int card = 0; card < FxPage::numCards; ++card)
        for (const auto on : { true, false })
        {
            setParameter (tree, toggleParameters[card], on ? 1.0f : 0.0f);
            EXPECT_EQ (page.toggles[static_cast<size_t> (card)].getToggleState(), on) << toggleParameters[card];
        }

    // Captions, and the value texts with every parameter at its default: a type by name, a time
    // in ms, a rate in Hz, a percentage.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());

    for (int i = 0; i < FxPage::numKnobs; ++i)
    {
        auto& knob = *page.knobs[static_cast<size_t> (i)];
        EXPECT_EQ (captionOf (knob), knobCases[i].caption) << knobCases[i].parameterId;
        EXPECT_EQ (valueLabelOf (knob).getText(), knobCases[i].textAtDefault) << knobCases[i].parameterId;
    }

    setParameter (tree, "reverbType", 4.0f);
    setParameter (tree, "delayTime", 1.2f);
    EXPECT_EQ (valueLabelOf (*page.knobs[reverbTypeKnob]).getText(), "CATHEDRAL");
    EXPECT_EQ (valueLabelOf (*page.knobs[16]).getText(), "1.20 s");

    // A user's edit writes the knob's own parameter, and a toggle click its stage switch.
    ParameterEvents mixEvents (tree.getParameter ("glowMix"));
    editortest::userDrag (page.knobs[31]->slider, 0.0f, -60.0f);
    EXPECT_GT (tree.getRawParameterValue ("glowMix")->load(), 0.24f);
    EXPECT_EQ (mixEvents.events[0], "gesture+");
    EXPECT_EQ (mixEvents.events.strings.getLast(), "gesture-");

    setParameter (tree, "delayEnabled", 0.0f);
    editortest::userClick (page.toggles[FxPage::delayCard]);
    EXPECT_EQ (tree.getRawParameterValue ("delayEnabled")->load(), 1.0f);
}

TEST_F (FxPageInEditor, LaysOutSixCardsOfTogglesAndTwoKnobRowsAtTheDesignSize)
{
    // The page keeps the design size in a window of another size; the editor scales it.
    editor->setSize (885, 540);
    auto& page = *editor->fxPage;
    ASSERT_EQ (page.getBounds(), juce::Rectangle<int> (0, 0, 1180, 720));

    const juce::Rectangle<int> cards[] = { { 18, 18, 374, 337 }, { 402, 18, 374, 337 }, { 786, 18, 376, 337 },
                                           { 18, 365, 374, 337 }, { 402, 365, 374, 337 }, { 786, 365, 376, 337 } };
    const juce::Rectangle<int> toggles[] = { { 268, 52, 112, 26 }, { 652, 52, 112, 26 }, { 1038, 52, 112, 26 },
                                             { 268, 399, 112, 26 }, { 652, 399, 112, 26 }, { 1018, 399, 132, 26 } };

    for (int card = 0; card < FxPage::numCards; ++card)
    {
        EXPECT_EQ (page.getCardBounds (card), cards[card]) << card;
        EXPECT_EQ (page.toggles[static_cast<size_t> (card)].getBounds(), toggles[card]) << card;
        EXPECT_TRUE (page.toggles[static_cast<size_t> (card)].isVisible());
    }

    // First and last knob of each row shape: rows of 117 and 118 px, the last knob of a row taking
    // what the division leaves.
    const std::pair<int, juce::Rectangle<int>> knobs[] = {
        { 0, { 30, 82, 173, 117 } },    { 3, { 207, 203, 173, 118 } },  { 6, { 650, 82, 114, 117 } },
        { 7, { 414, 203, 173, 118 } },  { 11, { 1034, 82, 116, 117 } }, { 13, { 916, 203, 114, 118 } },
        { 15, { 30, 429, 173, 117 } },  { 19, { 414, 429, 114, 117 } }, { 23, { 591, 550, 173, 118 } },
        { 24, { 798, 429, 85, 117 } },  { 27, { 1065, 429, 85, 117 } }, { 31, { 1065, 550, 85, 118 } },
    };

    for (const auto& [index, bounds] : knobs)
        EXPECT_EQ (page.knobs[static_cast<size_t> (index)]->getBounds(), bounds) << knobCases[index].parameterId;
}

TEST_F (FxPageInEditor, ATinyPageGivesEmptyControlsAndPaintsOnlyItsWash)
{
    auto& page = *editor->fxPage;

    for (const auto& size : { juce::Point<int> (0, 0), juce::Point<int> (40, 40), juce::Point<int> (70, 50), juce::Point<int> (300, 90) })
    {
        SCOPED_TRACE (size.toString());
        page.setSize (size.x, size.y);

        for (auto* child : page.getChildren())
        {
            EXPECT_GE (child->getWidth(), 0);
            EXPECT_GE (child->getHeight(), 0);
        }

        // Painting the cards and their texts at these sizes must not fail.
        const auto image = editortest::paintOnBackground (page, 1.0f);
        EXPECT_EQ (image.getWidth(), size.x);
    }

    // Only the wash: with the cards 0 px wide nothing else is drawn.
    page.setSize (40, 40);
    for (int card = 0; card < FxPage::numCards; ++card)
        EXPECT_TRUE (page.getCardBounds (card).isEmpty());

    const auto image = editortest::snapshot (page);
    for (int y = 0; y < 40; y += 3)
        for (int x = 0; x < 40; x += 3)
            EXPECT_EQ (image.getPixelAt (x, y).getARGB(), 0x14000000u) << x << ", " << y;
}

TEST_F (FxPageInEditor, TimerReappliesTheModeAndClearsRingsOnlyWhileThePageShows)
{
    auto& page = *editor->fxPage;
    auto& tree = processor.parameters;

    // Host automation, no click: a hidden page waits for the editor's next call.
    setParameter (tree, "performanceMode", 3.0f);
    page.knobs[5]->setModulationAmount (0.4f);
    page.timerCallback();
    expectPageShowsMode (page, 1);
    EXPECT_FLOAT_EQ (page.knobs[5]->getModulationAmount(), 0.4f);

    if (! editortest::showOnDesktop (*editor))
        GTEST_SKIP() << "no display";

    editor->tabButtons[5].onClick();   // the "Fx" tab
    ASSERT_TRUE (page.isShowing());
    page.timerCallback();
    expectPageShowsMode (page, 3);
    EXPECT_EQ (page.knobs[5]->getModulationAmount(), 0.0f);
}

TEST_F (FxPageInEditor, PaintsTitledCardsAndDimsTheCostlyStagesInTheCheaperModes)
{
    auto& page = *editor->fxPage;
    const auto full = editortest::paintOnBackground (page, 1.0f);
    editortest::writeScreenshot (full, "fx-page.png");

    // Between the cards the window shows through the wash; a card's outline is drawn in its accent.
    const auto gap = pixel (full, 397.0f, 200.0f);
    const auto washed = juce::Colour (0xFF140F0Cu).overlaidWith (juce::Colour (0x14000000u));
    EXPECT_NEAR (brightness (gap), brightness (washed), 3) << gap.toDisplayString (false);
    EXPECT_GT (warmth (pixel (full, 19.0f, 200.0f)), warmth (gap) + 20);

    // Titles on the left of each card's band in a bright accent, subtitles on the right in white.
    for (int card = 0; card < FxPage::numCards; ++card)
    {
        const auto bounds = page.getCardBounds (card);
        const auto title = brightestPixel (full, { bounds.getX() + 14, bounds.getY() + 8, 60, 20 });
        const auto subtitle = brightestPixel (full, { bounds.getRight() - 80, bounds.getY() + 8, 66, 20 });
        EXPECT_GT (warmth (title), 60) << card << " " << title.toDisplayString (false);
        EXPECT_GT (brightness (title), 400) << card;
        EXPECT_LT (std::abs (subtitle.getRed() - subtitle.getBlue()), 40) << card << " " << subtitle.toDisplayString (false);
        EXPECT_GT (brightness (subtitle), 250) << card;
    }

    // In ULTRA SAVER a disabled chorus knob and the dimmed reverb amount fade; the reverb less.
    editor->performanceModeClicked (3);
    const auto ultra = editortest::paintOnBackground (page, 1.0f);
    editortest::writeScreenshot (ultra, "fx-page-ultra-saver.png");

    const auto knobArea = [&page] (int index) { return page.knobs[static_cast<size_t> (index)]->getBounds(); };
    const auto chorusFull = brightness (brightestPixel (full, knobArea (0)));
    const auto chorusUltra = brightness (brightestPixel (ultra, knobArea (0)));
    const auto reverbFull = brightness (brightestPixel (full, knobArea (reverbTypeKnob + 1)));
    const auto reverbUltra = brightness (brightestPixel (ultra, knobArea (reverbTypeKnob + 1)));
    EXPECT_LT (chorusUltra, chorusFull * 0.45);
    EXPECT_LT (reverbUltra, reverbFull * 0.8);
    EXPECT_GT (reverbUltra, chorusUltra + 60);
}
} // namespace fxpagetests
} // namespace
