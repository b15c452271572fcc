/*
 * Tests the editor's engine page from the outside: a fixture opens the editor on a processor at
 * its defaults and holds its engine page and parameter tree. Tables list each knob, combo and
 * toggle in the page's own order, so index i of a table is index i of `page.knobs` or
 * `page.combos` and of the page's named indices. Tests move a parameter and read the control, or
 * turn the control with synchronous notification and read the parameter. Later tests call the
 * page's static drawing helpers directly and paint the page at a fixed animation time, so one time
 * and one set of values give one picture.
 */
#include "editor/EditorTestSupport.h"
#include "editor/PageKnob.h"
#include "editor/PerformanceModeControl.h"
#include "editor/pages/EnginePage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
namespace enginepagetests
{
namespace
{
using editortest::Editor;
using editortest::ParameterEvents;
using Page = Editor::EnginePage;
using PageKnob = Editor::PageKnob;

using editortest::captionOf;
using editortest::valueTextOf;

// An empty rectangle marks a knob the page keeps out of sight; the layout test expects such a knob
// to be invisible.
const juce::Rectangle<int> hidden;

// Rows 1 and 2 share the top at 232 and rows 3 and 4 the top at 580. Row 2 knobs are 79 wide, all
// others 88, all 108 high. For example, inRow (2, 617) gives (617, 232, 79, 108).
juce::Rectangle<int> inRow (int row, int x)
{
    return { x, row <= 2 ? 232 : 580, row == 2 ? 79 : 88, 108 };
}

// One row of the knob table; its position in the table must match the knob's index on the page.
struct KnobCase
{
    const char* caption;
    const char* parameterId;
    juce::Rectangle<int> bounds;   // empty: hidden
    // The text of the knob's value label once every parameter has been set to its default.
    const char* textAtDefault;
};

// Every knob of the page in its order: caption, parameter, where it sits at the design size and
// its value text with every parameter at its default.
const std::vector<KnobCase> knobCases {
    { "Type",          "aether",                      inRow (1, 61),   "FELT" },
    { "Variant",       "halmoExciterMaterialVariant", inRow (1, 159),  "VAR 3" },
    { "Energy",        "halmoExciterEnergy",          inRow (1, 257),  "55%" },
    { "Velocity",      "halmoExciterVelocity",        inRow (1, 355),  "50%" },
    { "Human",         "halmoExciterHumanize",        inRow (1, 453),  "14%" },
    { "Strike Pitch",  "osc1Coarse",                  hidden,          "0 st" },
    { "Strike Fine",   "osc1Fine",                    hidden,          "0.0 ct" },
    { "Contact Pitch", "osc2Coarse",                  hidden,          "0 st" },
    { "Contact Fine",  "osc2Fine",                    hidden,          "0.0 ct" },
    { "Contact Blend", "oscMix",                      hidden,          "52%" },
    { "Contact Width", "pulseWidth",                  hidden,          "50%" },
    { "Transient",     "whiteNoiseMix",               hidden,          "2%" },
    { "Body Noise",    "pinkNoiseMix",                hidden,          "4%" },
    { "Material",      "noiseColor",                  hidden,          "50%" },
    { "Noise Damping", "noiseFilterCutoff",           hidden,          "9.00 kHz" },
    { "Voice Count",   "unisonVoices",                hidden,          "4" },
    { "Strike Spread", "unisonSpread",                hidden,          "+14.0 ct" },
    { "Phase Width",   "unisonPhaseWidth",            hidden,          "42%" },
    { "Glide",         "glideTime",                   hidden,          "0 ms" },
    { "Humanize",      "voiceVariation",              hidden,          "12%" },
    { "Contact Mix",   "engine1Mix",                  hidden,          "44%" },
    { "Friction Mix",  "engine2Mix",                  hidden,          "34%" },
    { "Body Send",     "engine3Mix",                  hidden,          "22%" },
    { "Tone Cutoff",   "cutoff",                      hidden,          "3.20 kHz" },
    { "Tone Res",      "resonance",                   hidden,          "0.16" },
    { "Contact Drive", "filterDrive",                 hidden,          "0.24" },
    { "Key Follow",    "filterKeyTrack",              hidden,          "25%" },
    { "Strike Env",    "filterEnvAmount",             hidden,          "12%" },
    { "Contact",       "halmoExciterContact",         inRow (2, 617),  "35%" },
    { "Hard",          "halmoExciterHardness",        inRow (2, 706),  "45%" },
    { "Click",         "halmoExciterClick",           inRow (2, 884),  "18%" },
    { "Friction",      "halmoExciterFriction",        inRow (3, 61),   "20%" },
    { "Mass",          "halmoExciterMass",            inRow (2, 795),  "36%" },
    { "Knock",         "halmoExciterKnock",           inRow (2, 973),  "22%" },
    { "Tone",          "halmoExciterTone",            inRow (4, 639),  "50%" },
    { "Blur",          "halmoExciterBlur",            inRow (4, 737),  "35%" },
    { "Thump",         "halmoExciterThump",           inRow (2, 1062), "22%" },
    { "Send",          "halmoExciterBodySend",        inRow (4, 835),  "30%" },
    { "Scrape",        "halmoExciterScrape",          inRow (3, 159),  "18%" },
    { "Bow",           "halmoExciterBow",             inRow (3, 257),  "18%" },
    { "Press",         "halmoExciterPressure",        inRow (3, 355),  "34%" },
    { "Grain",         "halmoExciterGrain",           inRow (3, 453),  "16%" },
    { "Bridge",        "halmoExciterBridge",          inRow (4, 933),  "32%" },
    { "Damp",          "halmoExciterDamping",         inRow (4, 1031), "28%" },
};

// A combo's parameter and its item texts in item order; item ids are expected to run 1..n.
struct ComboCase
{
    const char* parameterId;
    juce::StringArray items;
};

// In the order of `page.combos`; the combo tests index both by the same i.
const std::vector<ComboCase> comboCases {
    { "waveType",     { "Modal Hit", "Hard Edge", "Soft Tri", "Saw Bite", "Pulse Pick" } },
    { "osc2WaveType", { "Modal Contact", "Bright Edge", "Soft Contact", "Wood Bite", "Narrow Pulse" } },
    { "engine1Mode",  { "Contact", "Table Contact", "Modal Contact", "Body Table", "Hybrid Hit" } },
    { "engine2Mode",  { "Friction", "Modal Bow", "Body Friction", "Modal Scrape", "Low Body" } },
    { "engine3Mode",  { "Body Send", "Body Table", "Bright Body", "Body Modal", "Hybrid Body" } },
    { "filter1Mode",  { "Off", "SVF", "Ladder", "Ripple" } },
    { "filter2Mode",  { "Off", "LP12", "BP", "HP" } },
    { "filter3Mode",  { "Off", "Clip", "Ladder Tone", "Allpass" } },
    { "filterModel",  { "SVF", "Ladder" } },
    { "filterMode",   { "LP", "BP", "HP" } },
    { "filterSlope",  { "12 dB", "24 dB" } },
};

// A pointer to a page member, so one table reaches each toggle as `page.*toggle`.
struct ToggleCase
{
    juce::TextButton Page::*toggle;
    const char* text;
    const char* parameterId;
};

const ToggleCase toggleCases[] = {
    { &Page::pwmToggle, "PWM", "pwmEnabled" },
    { &Page::randomPhaseToggle, "RANDOM PHASE", "unisonRandomPhaseEnabled" },
    { &Page::bypassToggle, "BYPASS", "filterBypass" },
};

// The value in the parameter's own range (a choice index, 0 or 1 for a switch, hertz for a
// cutoff), not the normalised 0..1 value.
float rawValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id) { return tree.getRawParameterValue (id)->load(); }

// Type and Variant read their 0..1 parameter in seven steps.
double sevenStep (double value) { return std::round (6.0 * value) / 6.0; }

// The base class builds the processor and editor first, so `editor` is already set when `page` is
// bound below.
struct EnginePageTest : editortest::EditorFixture
{
    Page& page = *editor->enginePage;
    juce::AudioProcessorValueTreeState& tree = processor.parameters;

    // Knobs are held by pointer; `i` is a row of `knobCases`.
    PageKnob& knob (size_t i) { return *page.knobs[i]; }

    // Goes through the host notification path so the page's listeners hear each change, as with
    // automation.
    void setEveryParameterToItsDefault()
    {
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
    }

    // What a knob shows for its parameter's current value.
    double expectedSliderValue (size_t i)
    {
        const auto raw = rawValue (tree, knobCases[i].parameterId);
        // Type and Variant show the raw value rounded to the nearest sixth: 0.35 gives round (2.1)
        // / 6 = 2/6. Every other knob shows the raw value itself.
        return i == Page::typeKnob || i == Page::variantKnob ? sevenStep (raw) : raw;
    }

    // Every control shows its parameter's current value.
    void expectControlsFollowTheirParameters()
    {
        for (size_t i = 0; i < knobCases.size(); ++i)
        {
            const auto expected = expectedSliderValue (i);
            // The tolerance grows with the value: for a cutoff of 3200 Hz it is about 0.32, for a
            // 0..1 value about 0.0001.
            EXPECT_NEAR (knob (i).slider.getValue(), expected, 1.0e-4 * (1.0 + std::abs (expected))) << knobCases[i].caption;
        }

        // Combo ids start at 1 while choice indices start at 0, hence the minus one.
        for (size_t i = 0; i < comboCases.size(); ++i)
            EXPECT_EQ (page.combos[i].getSelectedId() - 1, juce::roundToInt (rawValue (tree, comboCases[i].parameterId)))
                << comboCases[i].parameterId;

        // A toggle counts as on when its switch parameter's raw value is at least 0.5.
        for (const auto& c : toggleCases)
            EXPECT_EQ ((page.*c.toggle).getToggleState(), rawValue (tree, c.parameterId) >= 0.5f) << c.text;
    }

    // The editor on the desktop with the page shown or hidden; false when there is no display.
    bool showEditorWithPage (bool pageShown)
    {
        if (! editortest::showOnDesktop (*editor))
            return false;
        page.setVisible (pageShown);
        // `isShowing` also needs every parent to be showing, so this is true only with the editor
        // on the desktop and the page in the wanted state.
        return page.isShowing() == pageShown;
    }

    // Calls the page's timer callback through its Timer base, one tick at a time, without waiting
    // for the timer or running the message loop.
    void tick() { static_cast<juce::Timer&> (page).timerCallback(); }
};
} // namespace

//==============================================================================================
// Controls, bindings and layout

TEST_F (EnginePageTest, KnobsAreBoundInOrderAndPlacedInTheirRows)
{
    // Equal sizes mean every knob on the page is checked against a row.
    ASSERT_EQ (knobCases.size(), size_t { Page::numKnobs });
    // The page fills the editor at its design size of 1180 by 720, the size the table's bounds are
    // given for.
    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (0, 0, 1180, 720));

    // Each parameter moved to its own value: a knob bound to a neighbour's parameter shows.
    for (size_t i = 0; i < knobCases.size(); ++i)
        tree.getParameter (knobCases[i].parameterId)->setValueNotifyingHost (0.1f + 0.8f * static_cast<float> (i) / 43.0f);

    // Values run from 0.1 for i = 0 to 0.9 for i = 43, the last of the 44 rows, so no two knobs
    // share a value.
    for (size_t i = 0; i < knobCases.size(); ++i)
    {
        const auto& c = knobCases[i];
        SCOPED_TRACE (c.caption);
        EXPECT_EQ (captionOf (knob (i)), c.caption);
        EXPECT_EQ (knob (i).getBounds(), c.bounds);
        // A knob is visible exactly when its table bounds are not empty.
        EXPECT_EQ (knob (i).isVisible(), ! c.bounds.isEmpty());

        const auto expected = expectedSliderValue (i);
        EXPECT_NEAR (knob (i).slider.getValue(), expected, 1.0e-4 * (1.0 + std::abs (expected)));

        // A user edit writes the knob's own parameter.
        knob (i).slider.setValue (knob (i).slider.getMaximum(), juce::sendNotificationSync);
        // At the slider's maximum the parameter's normalised value must be 1.
        EXPECT_FLOAT_EQ (tree.getParameter (c.parameterId)->getValue(), 1.0f);
    }
}

TEST_F (EnginePageTest, HiddenCombosTogglesButtonAndLabelAreBoundStyledAndOutOfSight)
{
    // Equal sizes mean every combo on the page is checked.
    ASSERT_EQ (comboCases.size(), size_t { Page::numCombos });

    for (size_t i = 0; i < comboCases.size(); ++i)
    {
        auto& combo = page.combos[i];
        SCOPED_TRACE (comboCases[i].parameterId);

        juce::StringArray items;
        for (int k = 0; k < combo.getNumItems(); ++k)
        {
            // Ids follow item order from 1, which `expectControlsFollowTheirParameters` relies on.
            EXPECT_EQ (combo.getItemId (k), k + 1);
            items.add (combo.getItemText (k));
        }
        EXPECT_EQ (items, comboCases[i].items);
        // The combo offers as many items as its choice parameter has choices.
        EXPECT_EQ (items.size(), dynamic_cast<juce::AudioParameterChoice&> (*tree.getParameter (comboCases[i].parameterId)).choices.size());

        // A choice picked on the combo reaches its own parameter.
        combo.setSelectedId (combo.getNumItems(), juce::sendNotificationSync);
        // Selecting the last id n writes choice index n - 1.
        EXPECT_EQ (juce::roundToInt (rawValue (tree, comboCases[i].parameterId)), combo.getNumItems() - 1);
    }

    for (const auto& c : toggleCases)
    {
        auto& toggle = page.*c.toggle;
        EXPECT_EQ (toggle.getButtonText(), c.text);
        EXPECT_EQ (toggle.getComponentID(), "effect-toggle");
        EXPECT_TRUE (toggle.getClickingTogglesState());

        // Flipped with synchronous notification so the parameter has changed by the next line.
        toggle.setToggleState (! toggle.getToggleState(), juce::sendNotificationSync);
        EXPECT_EQ (rawValue (tree, c.parameterId) >= 0.5f, toggle.getToggleState()) << c.text;
    }

    EXPECT_EQ (page.performanceButton.getComponentID(), "secondary-action");
    EXPECT_FALSE (page.performanceButton.getClickingTogglesState());
    EXPECT_EQ (page.statusLabel.getText(), "SINGLE QUORANE RESONANT PATH");

    // Controls the page still holds but keeps out of sight: each must have zero size at the origin
    // and be invisible.
    std::vector<juce::Component*> unseen { &page.performanceButton, &page.pwmToggle, &page.randomPhaseToggle,
                                           &page.bypassToggle, &page.statusLabel };
    for (auto& combo : page.combos)
        unseen.push_back (&combo);

    for (auto* control : unseen)
    {
        EXPECT_TRUE (control->getBounds().isEmpty() && control->getPosition().isOrigin());
        EXPECT_FALSE (control->isVisible());
    }
}

TEST_F (EnginePageTest, EveryControlFollowsAPresetChange)
{
    // Builds the factory list before it is read; the count check needs index 7 to exist.
    processor.presetLibrary.ensureFactoryPresets();
    const auto factoryCount = processor.presetLibrary.factoryPresets.size();
    ASSERT_GT (factoryCount, size_t { 7 });

    // The fourth, the eighth and the last factory preset.
    for (const auto index : { size_t { 3 }, size_t { 7 }, factoryCount - 1 })
    {
        SCOPED_TRACE (processor.presetLibrary.factoryPresets[index].name);
        processor.applyPresetToParameters (processor.presetLibrary.factoryPresets[index]);
        expectControlsFollowTheirParameters();
    }

    // And automation of the hidden controls' parameters.
    tree.getParameter ("unisonVoices")->setValueNotifyingHost (1.0f);
    // Normalised 0 selects the first slope, "12 dB".
    tree.getParameter ("filterSlope")->setValueNotifyingHost (0.0f);
    tree.getParameter ("filterBypass")->setValueNotifyingHost (1.0f);
    expectControlsFollowTheirParameters();
    EXPECT_EQ (valueTextOf (knob (15)), "16");
}

TEST_F (EnginePageTest, ValueTextsAtTheDefaults)
{
    setEveryParameterToItsDefault();

    // Compared with each row's text at default; Type and Variant go through their seven steps
    // first.
    for (size_t i = 0; i < knobCases.size(); ++i)
        EXPECT_EQ (valueTextOf (knob (i)), knobCases[i].textAtDefault) << knobCases[i].caption;
}

TEST_F (EnginePageTest, TypeAndVariantTakeSevenStepsWithoutRewritingTheirParameters)
{
    for (const auto i : { size_t { Page::typeKnob }, size_t { Page::variantKnob } })
    {
        auto& slider = knob (i).slider;
        // A range of 0 to 1 with an interval of 1/6 leaves seven positions: 0, 1/6, ..., 1.
        EXPECT_EQ (slider.getMinimum(), 0.0);
        EXPECT_EQ (slider.getMaximum(), 1.0);
        EXPECT_DOUBLE_EQ (slider.getInterval(), 1.0 / 6.0);
    }

    // The parameter keeps an off-grid value: the knob shows its step but writes nothing back.
    tree.getParameter ("aether")->setValueNotifyingHost (0.35f);
    tree.getParameter ("halmoExciterMaterialVariant")->setValueNotifyingHost (0.33f);
    // 0.35 × 6 = 2.1, nearest step 2, so the knob shows 2/6.
    EXPECT_DOUBLE_EQ (knob (Page::typeKnob).slider.getValue(), 2.0 / 6.0);
    // Showing the step writes nothing back: both parameters keep their off-grid values.
    EXPECT_FLOAT_EQ (rawValue (tree, "aether"), 0.35f);
    EXPECT_FLOAT_EQ (rawValue (tree, "halmoExciterMaterialVariant"), 0.33f);

    // 0.9 × 6 = 5.4, nearest step 5, shown as 5/6 with the text "BOW".
    tree.getParameter ("aether")->setValueNotifyingHost (0.9f);
    EXPECT_DOUBLE_EQ (knob (Page::typeKnob).slider.getValue(), 5.0 / 6.0);
    EXPECT_EQ (valueTextOf (knob (Page::typeKnob)), "BOW");
    EXPECT_FLOAT_EQ (rawValue (tree, "aether"), 0.9f);

    // Turned by the user, the knob writes one of the seven steps.
    struct Turn
    {
        size_t knob;
        double to;
        float written;
        const char* text;
    };

    // A turn between steps lands on the nearest one: 0.45 × 6 = 2.7 rounds to 3, so 3/6 = 0.5 is
    // written; 0.04 rounds down to 0.
    const Turn turns[] = {
        { Page::typeKnob, 0.04, 0.0f, "FINGER" },   { Page::typeKnob, 0.45, 0.5f, "WOOD" },
        { Page::typeKnob, 1.0, 1.0f, "HAMMER" },    { Page::variantKnob, 0.1, 0.167f, "VAR 2" },
        { Page::variantKnob, 0.0, 0.0f, "VAR 1" },  { Page::variantKnob, 0.95, 1.0f, "VAR 7" },
    };

    for (const auto& turn : turns)
    {
        // With synchronous notification the knob's write reaches the parameter before the checks.
        knob (turn.knob).slider.setValue (turn.to, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (rawValue (tree, knobCases[turn.knob].parameterId), turn.written) << turn.text;
        EXPECT_EQ (valueTextOf (knob (turn.knob)), turn.text);
    }
}

//==============================================================================================
// Performance button and timer

TEST_F (EnginePageTest, PerformanceButtonCyclesTheModeInGestures)
{
    // Starts from mode 1 so the four clicks below walk the whole cycle back to it.
    setPerformanceMode (tree, 1);
    // The listeners record gesture starts, gesture ends and values in the order the parameters
    // report them.
    ParameterEvents modeEvents (tree.getParameter ("performanceMode"));
    ParameterEvents saverEvents (tree.getParameter ("cpuSaver"));

    // Controls the page keeps available in every mode, made unavailable from outside first.
    std::vector<juce::Component*> keptAvailable { &page.combos[Page::engine1Combo], &page.combos[Page::engine2Combo],
                                                  &page.combos[Page::engine3Combo], &knob (Page::contactMixKnob),
                                                  &knob (Page::frictionMixKnob), &knob (Page::bodySendMixKnob),
                                                  &page.combos[Page::filter1Combo], &page.combos[Page::filter2Combo],
                                                  &page.combos[Page::filter3Combo] };
    // Disabled and faded from outside, so the checks below show the page making them available
    // again on each click.
    for (auto* control : keptAvailable)
    {
        control->setEnabled (false);
        control->setAlpha (0.3f);
    }

    struct Step
    {
        int mode;
        const char* text;
        bool toggled;
    };

    // From mode 1 each click goes to the next mode and wraps from 3 to 0; the button is toggled
    // only for modes 2 and 3.
    const Step steps[] = { { 2, "CPU SAVER", true }, { 3, "ULTRA SAVER", true }, { 0, "FULL", false }, { 1, "OPTIMAL", false } };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.text);
        // Emptied each step so only this click's events are counted.
        modeEvents.events.clear();
        saverEvents.events.clear();

        // The click handler is called directly, without a mouse event.
        page.performanceButton.onClick();

        EXPECT_EQ (getPerformanceMode (tree), step.mode);
        EXPECT_EQ (page.performanceButton.getButtonText(), step.text);
        EXPECT_EQ (page.performanceButton.getToggleState(), step.toggled);

        // The mode inside one gesture; the older switch set to match, without one.
        ASSERT_EQ (modeEvents.events.size(), 3);
        EXPECT_EQ (modeEvents.events[0], "gesture+");
        EXPECT_EQ (modeEvents.events[2], "gesture-");
        EXPECT_FALSE (saverEvents.events.contains ("gesture+"));
        // The saver switch is on exactly for modes 2 and 3.
        EXPECT_EQ (rawValue (tree, "cpuSaver") >= 0.5f, step.mode >= 2);

        for (auto* control : keptAvailable)
            EXPECT_TRUE (control->isEnabled() && control->getAlpha() == 1.0f);
    }
}

TEST_F (EnginePageTest, TimerActsOnlyWhileThePageShows)
{
    // The page must really be hidden or shown for the timer's check, which needs a display.
    if (! showEditorWithPage (false))
        GTEST_SKIP() << "no display";

    const auto textAtConstruction = page.performanceButton.getButtonText();
    // The button's text as the page built it for the fixture's starting mode.
    ASSERT_EQ (textAtConstruction, "OPTIMAL");

    // The mode is changed on the tree, not through the button, so only a tick can bring it to the
    // button.
    setPerformanceMode (tree, 3);
    for (auto& k : page.knobs)
        k->setModulationAmount (0.5f);

    // A tick while the page is hidden leaves the button and the rings as they were.
    tick();
    EXPECT_EQ (page.performanceButton.getButtonText(), textAtConstruction);
    EXPECT_FALSE (page.performanceButton.getToggleState());
    EXPECT_EQ (knob (Page::energyKnob).getModulationAmount(), 0.5f);

    // Shown, one tick brings the mode set elsewhere and clears the rings of every knob but the two
    // that pick a type.
    ASSERT_TRUE (showEditorWithPage (true));
    // Now shown, one tick reads the mode set on the tree.
    tick();
    EXPECT_EQ (page.performanceButton.getButtonText(), "ULTRA SAVER");
    EXPECT_TRUE (page.performanceButton.getToggleState());

    // Every ring but those of Type and Variant is cleared to 0.
    for (size_t i = 0; i < page.knobs.size(); ++i)
        EXPECT_EQ (knob (i).getModulationAmount(), i == Page::typeKnob || i == Page::variantKnob ? 0.5f : 0.0f) << knobCases[i].caption;
}

TEST_F (EnginePageTest, LayoutKnobRowCentresItemsAndTakesNoNegativeSizes)
{
    std::vector<juce::Component> items (3);
    std::vector<juce::Component*> row;
    for (auto& item : items)
        row.push_back (&item);

    // Three 88-wide items with 10-pixel gaps need 284 of the 400 pixels; the spare 116 splits to
    // 58 on each side, so the first item starts at 100 + 58 = 158 and each next one 98 later: 256,
    // then 354. Each takes the row's full top and height.
    Page::layoutKnobRow (row, { 100, 50, 400, 90 }, 88);
    EXPECT_EQ (items[0].getBounds(), juce::Rectangle<int> (158, 50, 88, 90));
    EXPECT_EQ (items[2].getBounds(), juce::Rectangle<int> (354, 50, 88, 90));

    // Too narrow for the gaps: items of no width, still laid out in order.
    Page::layoutKnobRow (row, { 0, 0, 12, -5 }, 88);
    for (auto& item : items)
        EXPECT_TRUE (item.getWidth() == 0 && item.getHeight() == 0);

    // An empty row must simply return.
    Page::layoutKnobRow ({}, { 0, 0, 100, 100 }, 88);   // nothing to place
}

//==============================================================================================
// What the drawing reads

TEST (EnginePageDrawing, ExciterNamesIndexTypeThenVariant)
{
    struct Case
    {
        float type, variant;
        const char* typeName;
        const char* variantName;
    };

    const Case cases[] = {
        { 0.35f, 0.33f, "FELT", "CLOTH" },        // the defaults: round(2.1) and round(1.98)
        { 1.0f, 1.0f, "HAMMER", "METAL CAP" },
        { 0.0f, 1.0f, "FINGER", "SLAP" },         // [type][variant], not the other way round
        { 1.0f, 0.0f, "HAMMER", "PADDED" },
        { 0.5f, 0.5f, "WOOD", "SOLID" },
        { -3.0f, 7.0f, "FINGER", "SLAP" },        // out of range: held at the ends
        { std::nanf (""), 0.75f, "FINGER", "MUTE" },
    };

    for (const auto& c : cases)
    {
        // Type is looked up first, then the variant within that type, as the [type][variant] case
        // shows.
        const auto names = Page::exciterNames (c.type, c.variant);
        EXPECT_EQ (names.type, c.typeName) << c.type;
        EXPECT_EQ (names.variant, c.variantName) << c.type << " " << c.variant;
    }
}

// Checks the glow and tone the page reads from the voice display data.
TEST (EnginePageDrawing, VoiceSummaryFollowsTheLoudestVoice)
{
    using Voices = std::array<VoiceDisplayRecord, Engine::numVoices>;

    // Builds a voice record with only the named fields set; the rest keep their defaults.
    const auto voice = [] (bool active, bool released, float amp, float age, float releaseAge, float brightness)
    {
        VoiceDisplayRecord r;
        r.active = active;
        r.released = released;
        r.ampEnv = amp;
        r.age = age;
        r.releaseAge = releaseAge;
        r.brightnessEnv = brightness;
        return r;
    };

    Voices voices {};
    // With every voice at its defaults, neither active nor released, glow and tone are both 0.
    auto summary = Page::summariseVoices (voices);
    EXPECT_EQ (summary.glow, 0.0f);
    EXPECT_EQ (summary.tone, 0.0f);

    // A fresh note glows at its level; with age the glow settles towards 0.55 of it.
    voices[4] = voice (true, false, 1.0f, 0.0f, 0.0f, 0.4f);
    summary = Page::summariseVoices (voices);
    // A fresh voice at full level gives a glow of 0.74, and a tone of 0.55 times its brightness
    // envelope of 0.4.
    EXPECT_NEAR (summary.glow, 0.74f, 1.0e-6f);
    EXPECT_NEAR (summary.tone, 0.55f * 0.4f, 1.0e-6f);

    // At age 50 the glow has settled to 0.55 × 0.74.
    voices[4].age = 50.0f;
    EXPECT_NEAR (Page::summariseVoices (voices).glow, 0.55f * 0.74f, 1.0e-6f);

    // An equal voice in a higher slot does not take over; a louder one does.
    voices[9] = voice (true, false, 1.0f, 0.0f, 0.0f, 1.0f);
    // Slot 9 matches slot 4's level, so the tone still comes from slot 4's brightness.
    EXPECT_NEAR (Page::summariseVoices (voices).tone, 0.55f * 0.4f, 1.0e-6f);

    // A released voice counts with its release age; a voice neither active nor released not at all.
    voices[20] = voice (false, true, 1.0f, 50.0f, 0.0f, 1.0f);
    voices[20].filterEnv = 1.0f;
    // Slot 2 is neither active nor released, so its envelopes must not change the result, though
    // they are at 1.
    voices[2] = voice (false, false, 1.0f, 0.0f, 0.0f, 0.0f);
    voices[2].filterEnv = 1.0f;
    voices[2].resonanceEnv = 1.0f;
    summary = Page::summariseVoices (voices);
    // The released voice in slot 20, at release age 0, now sets both glow and tone.
    EXPECT_NEAR (summary.glow, 0.92f, 1.0e-6f);
    EXPECT_NEAR (summary.tone, 0.85f, 1.0e-6f);

    voices[20].releaseAge = 1.0f;
    // At release age 1 its glow falls to (0.55 + 0.45 × e^-2.6) × 0.92, about 0.537.
    EXPECT_NEAR (Page::summariseVoices (voices).glow, (0.55f + 0.45f * std::exp (-2.6f)) * 0.92f, 1.0e-6f);
}

TEST (EnginePageDrawing, AnimationTimeKeepsFineStepsAfterDaysOfUptime)
{
    // 1000 ms gives 1.2, so a frame of 66 ms moves the time by 66 × 0.0012 = 0.0792.
    EXPECT_FLOAT_EQ (Page::animationTime (1000.0), 1.2f);

    // Ten days after start-up, one 66 ms frame still moves the pictures by 0.0792, however the
    // clock is wrapped.
    for (const double start : { 864.0e6 + 12345.678, 3.0e9 + 777.7 })
    {
        const auto a = Page::animationTime (start);
        const auto b = Page::animationTime (start + 66.0);
        EXPECT_GE (a, 0.0f);
        // The time stays within one animation period, from 0 up to but not including it.
        EXPECT_LT (a, static_cast<float> (Page::animationPeriod));

        // A pair that straddles the wrap is skipped, since b then lies below a.
        if (b > a)   // not across the wrap
            EXPECT_NEAR (b - a, 0.0792f, 1.0e-3f) << start;
    }
}

TEST_F (EnginePageTest, ReadUnitParameterHoldsValuesWithinZeroToOne)
{
    // An unknown id gives back the fallback.
    EXPECT_EQ (page.readUnitParameter ("noSuchParameter", 0.42f), 0.42f);
    tree.getParameter ("halmoExciterGrain")->setValueNotifyingHost (0.25f);
    EXPECT_FLOAT_EQ (page.readUnitParameter ("halmoExciterGrain", 0.16f), 0.25f);
    // The cutoff's raw value in hertz lies above 1 and is held at 1.
    EXPECT_EQ (page.readUnitParameter ("cutoff", 0.0f), 1.0f);   // hertz, held at 1
}

//==============================================================================================
// Pictures

namespace
{
// The page over a dark window at a fixed animation time, with its shown knobs on top.
juce::Image pagePicture (Page& page, float time)
{
    // A cleared image of the page's size, then filled with the same dark window colour used for
    // the other editor pictures.
    juce::Image image (juce::Image::ARGB, page.getWidth(), page.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xFF140F0Cu));
    // Painted at a given time, so pictures do not depend on the clock.
    page.paintAt (g, time);

    // The page's own paint does not draw its children, so each visible one is painted on top at
    // its own position and clip.
    for (auto* child : page.getChildren())
    {
        if (! child->isVisible())
            continue;

        // Restores origin and clip after each child so the next one starts from the page's
        // coordinates.
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (child->getPosition());
        g.reduceClipRegion (child->getLocalBounds());
        child->paintEntireComponent (g, true);
    }
    return image;
}

// A few blocks with a note held, so the published display data has a sounding voice.
void playNote (QuoraneHalmoAudioProcessor& processor)
{
    constexpr int blockSize = 512;
    // Eight blocks of 512 samples at 48 kHz, about 85 ms of sound.
    processor.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int block = 0; block < 8; ++block)
    {
        juce::MidiBuffer midi;
        // A note-on only at the first sample of the first block, so the note is held for every
        // block after.
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 57, 0.9f), 0);
        // Each block starts from silence.
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
}
} // namespace

TEST_F (EnginePageTest, PicturesDependOnlyOnTimeParametersAndVoices)
{
    setEveryParameterToItsDefault();
    const auto still = pagePicture (page, 2.5f);
    // The same time gives the same picture; another time gives another.
    EXPECT_TRUE (editortest::sameImage (still, pagePicture (page, 2.5f)));
    EXPECT_FALSE (editortest::sameImage (still, pagePicture (page, 3.1f)));
    editortest::writeScreenshot (still, "engine-page-defaults.png");

    playNote (processor);
    // The note must leave a voice that glows, or the picture below would show nothing new.
    ASSERT_GT (Page::summariseVoices (processor.engine.copyVoiceDisplay()).glow, 0.0f);
    const auto sounding = pagePicture (page, 2.5f);
    EXPECT_FALSE (editortest::sameImage (still, sounding));
    editortest::writeScreenshot (sounding, "engine-page-note.png");

    // Every picture value at its top, for people to see the strands, rays and hammer path held
    // inside their boxes.
    for (const auto& c : knobCases)
        if (juce::String (c.parameterId).startsWith ("halmoExciter") || juce::String (c.parameterId) == "aether")
            tree.getParameter (c.parameterId)->setValueNotifyingHost (1.0f);
    editortest::writeScreenshot (pagePicture (page, 7.0f), "engine-page-extremes.png");
}

TEST_F (EnginePageTest, SmallSizesLayOutAndPaintWithoutNegativeSizes)
{
    // Sizes from nothing up to half the design size, none of which may give a negative section or
    // knob size.
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (20, 20), juce::Point<int> (127, 300),
                             juce::Point<int> (300, 60), juce::Point<int> (590, 360) })
    {
        SCOPED_TRACE (size.toString());
        page.setSize (size.x, size.y);

        for (const auto& section : page.sections)
            EXPECT_TRUE (section.getWidth() >= 0 && section.getHeight() >= 0);
        for (auto& k : page.knobs)
            EXPECT_TRUE (k->getWidth() >= 0 && k->getHeight() >= 0);

        // Pictures are painted only for sizes with some area.
        if (size.x > 0 && size.y > 0)
            pagePicture (page, 1.0f);
    }

    // A card too narrow for its picture box is still drawn.
    page.setSize (128, 300);
    // At 128 pixels wide the first section is 40 wide, narrower than its picture box.
    EXPECT_EQ (page.sections[0].getWidth(), 40);
    const auto image = pagePicture (page, 1.0f);
    // The pixel at (30, 60) must differ from the window colour, so something was drawn in the
    // card.
    EXPECT_NE (image.getPixelAt (30, 60), juce::Colour (0xFF140F0Cu));
}
} // namespace enginepagetests
} // namespace
