/*
 * Builds the engine page from tables: knobs from knobRows, combo boxes from comboRows, and three
 * toggles plus a performance button, each bound to a tree parameter. The constructor first sets up
 * every control, then creates the attachments; the destructor clears the attachments before the
 * controls and look-and-feels are let go. resized lays out four cards, each showing one row of
 * knobs. All combos, buttons, the status label and the knobs from firstHiddenKnob to
 * lastHiddenKnob get zero bounds and stay hidden, but they remain bound. While the page shows, a
 * timer resyncs the performance button and clears knob modulation.
 */
#include "editor/pages/EnginePage.h"

#include "editor/ButtonLookAndFeel.h"
#include "editor/ComboLookAndFeel.h"
#include "editor/PageKnob.h"
#include "editor/PerformanceModeControl.h"

#include <initializer_list>

namespace
{
using Page = QuoraneHalmoAudioProcessorEditor::EnginePage;
using PageKnob = QuoraneHalmoAudioProcessorEditor::PageKnob;

// One knob of the page, kept in the same order as the knobs array.
struct KnobRow
{
    const char* caption;
    const char* parameterId;
    // Either one of PageKnob's named formats or twoDecimals; PageKnob uses it for the value text.
    int formatCode;
    // ARGB value, turned into the knob's accent colour.
    juce::uint32 accent;
};

// Code 14 lies outside the knob's named formats: the value with two decimals.
constexpr int twoDecimals = 14;

// In `knobs` order: the exciter type row, the hidden voice controls (pitches, noise, unison,
// glide, engine mixes, filter), then the contact, friction and tone knobs.
constexpr std::array<KnobRow, Page::numKnobs> knobRows { {
    { "Type",          "aether",                      PageKnob::exciterTypeName, 0xFFEBC27C },
    { "Variant",       "halmoExciterMaterialVariant", PageKnob::variantNumber,   0xFFE6AD71 },
    { "Energy",        "halmoExciterEnergy",          PageKnob::percent,   0xFFE9C07C },
    { "Velocity",      "halmoExciterVelocity",        PageKnob::percent,   0xFFE6AD71 },
    { "Human",         "halmoExciterHumanize",        PageKnob::percent,   0xFFE3B25F },
    { "Strike Pitch",  "osc1Coarse",                  PageKnob::semitones, 0xFFE89E55 },
    { "Strike Fine",   "osc1Fine",                    PageKnob::cents,     0xFFE89E55 },
    { "Contact Pitch", "osc2Coarse",                  PageKnob::semitones, 0xFFDC9650 },
    { "Contact Fine",  "osc2Fine",                    PageKnob::cents,     0xFFE1A970 },
    { "Contact Blend", "oscMix",                      PageKnob::percent,   0xFFE29A52 },
    { "Contact Width", "pulseWidth",                  PageKnob::percent,   0xFFE1A970 },
    { "Transient",     "whiteNoiseMix",               PageKnob::percent,   0xFFE5AC71 },
    { "Body Noise",    "pinkNoiseMix",                PageKnob::percent,   0xFFEBC27C },
    { "Material",      "noiseColor",                  PageKnob::percent,   0xFFE6AD71 },
    { "Noise Damping", "noiseFilterCutoff",           PageKnob::hertz,     0xFFDC9650 },
    { "Voice Count",   "unisonVoices",                PageKnob::integer,   0xFFDC9650 },
    { "Strike Spread", "unisonSpread",                PageKnob::cents,     0xFFE79D54 },
    { "Phase Width",   "unisonPhaseWidth",            PageKnob::percent,   0xFFDFA86F },
    { "Glide",         "glideTime",                   PageKnob::seconds,   0xFFE5AC71 },
    { "Humanize",      "voiceVariation",              PageKnob::percent,   0xFFE6BF7A },
    { "Contact Mix",   "engine1Mix",                  PageKnob::percent,   0xFFE89E55 },
    { "Friction Mix",  "engine2Mix",                  PageKnob::percent,   0xFFDD9651 },
    { "Body Send",     "engine3Mix",                  PageKnob::percent,   0xFFE3B25F },
    { "Tone Cutoff",   "cutoff",                      PageKnob::hertz,     0xFFE79D54 },
    { "Tone Res",      "resonance",                   twoDecimals,         0xFFDFA86F },
    { "Contact Drive", "filterDrive",                 twoDecimals,         0xFFE4B25F },
    { "Key Follow",    "filterKeyTrack",              PageKnob::percent,   0xFFE5AC71 },
    { "Strike Env",    "filterEnvAmount",             PageKnob::percent,   0xFFE9C07B },
    { "Contact",       "halmoExciterContact",         PageKnob::percent,   0xFFE9C07C },
    { "Hard",          "halmoExciterHardness",        PageKnob::percent,   0xFFE6AD71 },
    { "Click",         "halmoExciterClick",           PageKnob::percent,   0xFFEBC27C },
    { "Friction",      "halmoExciterFriction",        PageKnob::percent,   0xFFE0A86F },
    { "Mass",          "halmoExciterMass",            PageKnob::percent,   0xFFE3B25F },
    { "Knock",         "halmoExciterKnock",           PageKnob::percent,   0xFFDB9550 },
    { "Tone",          "halmoExciterTone",            PageKnob::percent,   0xFFE9C07C },
    { "Blur",          "halmoExciterBlur",            PageKnob::percent,   0xFFE3B25F },
    { "Thump",         "halmoExciterThump",           PageKnob::percent,   0xFFDB9550 },
    { "Send",          "halmoExciterBodySend",        PageKnob::percent,   0xFFEBC27C },
    { "Scrape",        "halmoExciterScrape",          PageKnob::percent,   0xFFE0A86F },
    { "Bow",           "halmoExciterBow",             PageKnob::percent,   0xFFE9C07C },
    { "Press",         "halmoExciterPressure",        PageKnob::percent,   0xFFE6AD71 },
    { "Grain",         "halmoExciterGrain",           PageKnob::percent,   0xFFE3B25F },
    { "Bridge",        "halmoExciterBridge",          PageKnob::percent,   0xFFEBC27C },
    { "Damp",          "halmoExciterDamping",         PageKnob::percent,   0xFFE0A86F },
} };

// One combo box, kept in the same order as the combos array.
struct ComboRow
{
    const char* parameterId;
    std::initializer_list<const char*> items;   // one per choice of the parameter, in choice order
};

// In `combos` order. The item texts are the page's own names for the parameters' choices.
const std::array<ComboRow, Page::numCombos> comboRows { {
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
} };

// The knobs each section's row shows, left to right.
const std::array<std::vector<int>, Page::numSections> sectionRows { {
    { Page::typeKnob, Page::variantKnob, Page::energyKnob, Page::velocityKnob, Page::humanKnob },
    { Page::contactKnob, Page::hardKnob, Page::massKnob, Page::clickKnob, Page::knockKnob, Page::thumpKnob },
    { Page::frictionKnob, Page::scrapeKnob, Page::bowKnob, Page::pressKnob, Page::grainKnob },
    { Page::toneKnob, Page::blurKnob, Page::sendKnob, Page::bridgeKnob, Page::dampKnob },
} };

// Written into statusLabel on each refresh, even though resized keeps that label hidden.
const juce::String statusText ("SINGLE QUORANE RESONANT PATH");

// Type and Variant step through seven choices; the other knobs are plain values.
bool isChoiceKnob (size_t index) { return index == size_t { Page::typeKnob } || index == size_t { Page::variantKnob }; }

// A row of a section: the bottom of what stays below the title band, the picture band and a gap,
// narrowed by the inset on each side.
juce::Rectangle<int> knobRowOf (juce::Rectangle<int> section, int inset)
{
    // For example, a section at y 0 that is 400 by 300: reducing by 14 leaves y 14 with height
    // 272. Removing 150 from the top leaves y 164 with height 122. The row is the bottom 108 px,
    // at y 178. Its width is 400 - 2 * inset, starting at the section's x plus the inset.
    auto inner = section.reduced (14);
    inner.removeFromTop (34 + 108 + 8);
    // When less than 108 px remain, the row takes all of it.
    const auto row = inner.removeFromBottom (juce::jmin (inner.getHeight(), 108));
    return { section.getX() + inset, row.getY(), juce::jmax (0, section.getWidth() - 2 * inset), row.getHeight() };
}
} // namespace

QuoraneHalmoAudioProcessorEditor::EnginePage::EnginePage (QuoraneHalmoAudioProcessor& p)
    : processor (p)
{
    // Knobs exist before any attachment is made. Attachments are created at the end of the
    // constructor, after the ranges are set.
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i] = std::make_unique<PageKnob> (knobRows[i].caption, juce::Colour (knobRows[i].accent), knobRows[i].formatCode);

    setOpaque (false);

    for (size_t i = 0; i < combos.size(); ++i)
    {
        auto& combo = combos[i];
        // Item IDs start at 1, since 0 is no valid ComboBox ID. Items go in choice order, so an
        // item's position matches the parameter's choice index.
        combo.clear (juce::dontSendNotification);

        int itemId = 1;
        for (const auto* item : comboRows[i].items)
            combo.addItem (item, itemId++);

        combo.setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
        combo.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x1AFFFFFFu));
        combo.setColour (juce::ComboBox::textColourId, juce::Colour (0xC7FFFFFFu));
        combo.setColour (juce::ComboBox::arrowColourId, juce::Colour (0x9EFFFFFFu));
        combo.setJustificationType (juce::Justification::centred);
        // Shared look-and-feel: the destructor sets it back to nullptr on every combo.
        combo.setLookAndFeel (&comboLookAndFeel());
    }

    // The performance button shows the mode and cycles it; clicking never toggles it (its toggle
    // state marks the saving modes and is set by refreshPerformanceState).
    performanceButton.setButtonText (performanceModeName (getPerformanceMode (processor.parameters)));
    performanceButton.setComponentID ("secondary-action");
    performanceButton.setClickingTogglesState (false);
    // The lambda captures this. It is safe to fire only while the page lives, and the button dies
    // with it.
    performanceButton.onClick = [this] { performanceButtonClicked(); };

    pwmToggle.setButtonText ("PWM");
    randomPhaseToggle.setButtonText ("RANDOM PHASE");
    bypassToggle.setButtonText ("BYPASS");

    for (auto* toggle : { &pwmToggle, &randomPhaseToggle, &bypassToggle })
    {
        toggle->setComponentID ("effect-toggle");
        // Clicking toggles the state, which their ButtonAttachments then write to the parameters.
        toggle->setClickingTogglesState (true);
    }

    for (auto* button : { &performanceButton, &pwmToggle, &randomPhaseToggle, &bypassToggle })
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0x33000000u));
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (0xC7FFFFFFu));
        button->setLookAndFeel (&buttonLookAndFeel());
    }

    statusLabel.setJustificationType (juce::Justification::centred);
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (0x99FFFFFFu));
    statusLabel.setFont (juce::Font (11.0f, juce::Font::plain));
    // Clicks on the label pass through to whatever lies beneath.
    statusLabel.setInterceptsMouseClicks (false, false);

    for (auto& knob : knobs)
        addAndMakeVisible (knob.get());

    for (auto& combo : combos)
        addAndMakeVisible (combo);

    for (juce::Component* control : std::initializer_list<juce::Component*> { &performanceButton, &pwmToggle, &randomPhaseToggle,
                                                                              &bypassToggle, &statusLabel })
        addAndMakeVisible (control);

    // Type and Variant pick one of seven exciters and materials: after binding, their sliders take
    // only 0, 1/6 .. 1. The re-ranging moves a slider's value without telling its binding, so the
    // parameter keeps its value until the knob is turned.
    auto& tree = processor.parameters;

    // The two choice knobs are bound first, so they take the first two entries of
    // sliderAttachments.
    for (const auto index : { typeKnob, variantKnob })
        sliderAttachments.push_back (std::make_unique<SliderAttachment> (tree, knobRows[static_cast<size_t> (index)].parameterId,
                                                                         knobs[static_cast<size_t> (index)]->slider));

    for (const auto index : { typeKnob, variantKnob })
    {
        auto& knob = *knobs[static_cast<size_t> (index)];
        // The stops are k/6 for k = 0..6, seven in all.
        knob.slider.setRange (0.0, 1.0, 1.0 / 6.0);
        // Brings the shown text into line with the value after the re-ranging.
        knob.updateValueText();
    }

    // Every other knob keeps the range its attachment gives it.
    for (size_t i = 0; i < knobs.size(); ++i)
        if (! isChoiceKnob (i))
            sliderAttachments.push_back (std::make_unique<SliderAttachment> (tree, knobRows[i].parameterId, knobs[i]->slider));

    // Bound even though resized hides all three toggles, so they still follow the parameters.
    buttonAttachments.push_back (std::make_unique<ButtonAttachment> (tree, "pwmEnabled", pwmToggle));
    buttonAttachments.push_back (std::make_unique<ButtonAttachment> (tree, "unisonRandomPhaseEnabled", randomPhaseToggle));
    buttonAttachments.push_back (std::make_unique<ButtonAttachment> (tree, "filterBypass", bypassToggle));

    // Bound in comboRows order. The item positions built above line up with each parameter's
    // choices.
    for (size_t i = 0; i < combos.size(); ++i)
        comboAttachments.push_back (std::make_unique<ComboBoxAttachment> (tree, comboRows[i].parameterId, combos[i]));

    // Sets the button text and toggle state before the first timer tick.
    refreshPerformanceState();
    startTimer (timerIntervalMs);
}

QuoraneHalmoAudioProcessorEditor::EnginePage::~EnginePage()
{
    // Stopped first, so no tick can touch controls while they are torn down.
    stopTimer();

    // Bindings go before the controls they watch.
    comboAttachments.clear();
    buttonAttachments.clear();
    sliderAttachments.clear();

    // The look-and-feels are shared by every editor in the process: no control may die pointing at one.
    for (auto& combo : combos)
        combo.setLookAndFeel (nullptr);

    for (auto* button : { &performanceButton, &pwmToggle, &randomPhaseToggle, &bypassToggle })
        button->setLookAndFeel (nullptr);
}

void QuoraneHalmoAudioProcessorEditor::EnginePage::layoutKnobRow (const std::vector<juce::Component*>& components,
                                                                  juce::Rectangle<int> row, int maxWidth)
{
    // For example, a row 400 px wide with five items and maxWidth 88: itemWidth = min((400 - 50 +
    // 10) / 5, 88) = 72. Then x = 200 - (5 * 82 - 10) / 2 = 0. Items start at 0, 82, 164, 246 and
    // 328, and the last one ends at 400. A cap from maxWidth leaves the row centred.
    const auto n = static_cast<int> (components.size());
    if (n == 0)
        return;

    // Integer division truncating toward zero; a row too narrow gives items of no width.
    const auto itemWidth = juce::jmin ((row.getWidth() - 10 * n + 10) / n, maxWidth);
    auto x = row.getX() + row.getWidth() / 2 - (n * (itemWidth + 10) - 10) / 2;

    for (auto* component : components)
    {
        // Width and height are clamped to 0. x still steps by itemWidth + 10, even when that step
        // is negative.
        component->setBounds (x, row.getY(), juce::jmax (itemWidth, 0), juce::jmax (row.getHeight(), 0));
        x += itemWidth + 10;
    }
}

void QuoraneHalmoAudioProcessorEditor::EnginePage::resized()
{
    // Four cards in two rows of two, 12 px apart, inside an 18 px margin.
    auto area = getLocalBounds().reduced (18);
    // The top takes half of what is left after the 12 px gap, rounded down, so an odd pixel goes
    // to the bottom cards. A height of 501 gives 244 on top and 245 below.
    auto top = area.removeFromTop (juce::jmax (0, (area.getHeight() - 12) / 2));
    area.removeFromTop (12);
    auto& bottom = area;

    // Fills sections in the order top-left, top-right, bottom-left, bottom-right. sectionRows and
    // the two arrays below follow the same order.
    for (auto* row : { &top, &bottom })
    {
        const auto left = row->removeFromLeft (juce::jmax (0, (row->getWidth() - 12) / 2));
        row->removeFromLeft (12);
        // Tells the two rows apart by address, since bottom is an alias of area.
        const auto index = row == &top ? 0 : 2;
        sections[static_cast<size_t> (index)] = left;
        sections[static_cast<size_t> (index + 1)] = *row;
    }

    // Inset and maximum knob width per card. The second card, with six knobs, gets 20 and 80; the
    // others get 22 and 88.
    const std::array<int, numSections> insets { 22, 20, 22, 22 };
    const std::array<int, numSections> maxWidths { 88, 80, 88, 88 };

    for (size_t s = 0; s < sections.size(); ++s)
    {
        std::vector<juce::Component*> row;
        for (const auto index : sectionRows[s])
            row.push_back (knobs[static_cast<size_t> (index)].get());

        layoutKnobRow (row, knobRowOf (sections[s], insets[s]), maxWidths[s]);
    }

    // Zero bounds and invisible, but still attached, so host changes keep reaching them.
    std::vector<juce::Component*> hidden { &statusLabel };
    for (auto& combo : combos)
        hidden.push_back (&combo);
    for (juce::Component* button : std::initializer_list<juce::Component*> { &pwmToggle, &performanceButton, &randomPhaseToggle, &bypassToggle })
        hidden.push_back (button);
    // The bounds are inclusive, so lastHiddenKnob itself is hidden.
    for (int i = firstHiddenKnob; i <= lastHiddenKnob; ++i)
        hidden.push_back (knobs[static_cast<size_t> (i)].get());

    for (auto* component : hidden)
    {
        component->setBounds (0, 0, 0, 0);
        component->setVisible (false);
    }

    // Runs after the hiding, so a card's knob wins even if it also falls in the hidden range.
    for (const auto& row : sectionRows)
        for (const auto index : row)
            knobs[static_cast<size_t> (index)]->setVisible (true);
}

void QuoraneHalmoAudioProcessorEditor::EnginePage::timerCallback()
{
    // A page that is not showing does no work on its tick.
    if (! isShowing())
        return;

    refreshPerformanceState();

    // Each tick sets every plain knob's modulation amount to 0. Type and Variant are skipped.
    for (size_t i = 0; i < knobs.size(); ++i)
        if (! isChoiceKnob (i))
            knobs[i]->setModulationAmount (0.0f);

    // Repaints the whole page on every tick while it shows.
    repaint();
}

void QuoraneHalmoAudioProcessorEditor::EnginePage::refreshPerformanceState()
{
    // Read afresh on every call, so a mode changed by the host reaches the button on the next
    // tick.
    const auto mode = getPerformanceMode (processor.parameters);

    statusLabel.setText (statusText, juce::dontSendNotification);
    performanceButton.setButtonText (performanceModeName (mode));
    // The toggle lights for mode 2 and above.
    performanceButton.setToggleState (mode >= 2, juce::dontSendNotification);

    // No mode takes the engine layers or the filters away here: the page only restores them.
    for (juce::Component* control : std::initializer_list<juce::Component*> {
             &combos[engine1Combo], &combos[engine2Combo], &combos[engine3Combo],
             knobs[contactMixKnob].get(), knobs[frictionMixKnob].get(), knobs[bodySendMixKnob].get(),
             &combos[filter1Combo], &combos[filter2Combo], &combos[filter3Combo] })
    {
        // Re-enabled and fully opaque on every refresh, whatever state they were in before.
        control->setEnabled (true);
        control->setAlpha (1.0f);
    }
}

void QuoraneHalmoAudioProcessorEditor::EnginePage::performanceButtonClicked()
{
    // FULL, OPTIMAL, CPU SAVER, ULTRA SAVER and round again.
    const auto next = cyclePerformanceMode (processor.parameters);
    performanceButton.setButtonText (performanceModeName (next));
    // Applies the toggle state and restores the engine and filter controls at once, instead of
    // waiting for the next tick.
    refreshPerformanceState();
}
