/*
 * Builds the body page: one knob per knobRows entry plus two combos, two toggles and a description
 * label, each bound to a parameter by an attachment that writes user edits and follows presets and
 * automation. resized splits the page into four sections and places the body-type combo and four
 * knob rows through the exciter page's row rule. It also hides the label, the resonance combo,
 * both toggles and the knobs below numHiddenKnobs, whose bindings keep working. While the page
 * shows, the timer advances phase from three raw parameter readings, updates the description and
 * toggle texts, zeroes each knob's modulation amount and repaints; phase and lastDescribedBodyType
 * carry over between ticks.
 */
#include "editor/pages/MorphPage.h"

#include "editor/ButtonLookAndFeel.h"
#include "editor/ComboLookAndFeel.h"
#include "editor/pages/EnginePage.h"
#include "editor/pages/MorphPagePictures.h"

#include <cmath>
#include <tuple>
#include <utility>

namespace
{
using Page = QuoraneHalmoAudioProcessorEditor::MorphPage;
using Format = QuoraneHalmoAudioProcessorEditor::PageKnob;   // its value-format codes

// One knob's caption, parameter ID, PageKnob value-format code and accent colour as ARGB.
struct KnobRow
{
    const char* caption;
    const char* parameterId;
    int format;
    juce::uint32 accent;
};

// In the order of Page::Knob. The first eleven are bound but never shown.
constexpr std::array<KnobRow, Page::numKnobs> knobRows { {
    { "Body Bloom", "auraAmount", Format::percent, 0xFFE39A53 },
    { "Body Shape", "auraMorph", Format::percent, 0xFFE09852 },
    { "Bloom Rate", "auraRate", Format::rateHertz, 0xFFE6BF7A },
    { "Modal Ring", "harmonicGlowAmount", Format::percent, 0xFFE9C07C },
    { "Ring Tilt", "harmonicTilt", Format::percent, 0xFFEBC27C },
    { "Surface Air", "airTextureAmount", Format::percent, 0xFFE7AE72 },
    { "Glass Color", "airTextureColor", Format::percent, 0xFFE5AC71 },
    { "Core Motion", "internalMotion1", Format::percent, 0xFFE39A53 },
    { "Material Motion", "internalMotion2", Format::percent, 0xFFE09852 },
    { "Body Width", "internalMotion3", Format::percent, 0xFFE7AE72 },
    { "Slow Drift", "slowDriftAmount", Format::percent, 0xFFE6BF7A },
    { "Modal Q", "halmoBodyModalQ", Format::percent, 0xFFEBC27C },
    { "Bloom", "halmoBodyBloom", Format::percent, 0xFFE6AD71 },
    { "Cavity", "halmoBodyCavity", Format::percent, 0xFFE3B25F },
    { "Shimmer", "halmoBodyShimmer", Format::percent, 0xFFECC37C },
    { "Wood", "halmoBodyWood", Format::percent, 0xFFE39A53 },
    { "Glass", "halmoBodyGlass", Format::percent, 0xFFE7AE72 },
    { "Metal", "halmoBodyMetal", Format::percent, 0xFFE9C07C },
    { "Dark", "halmoBodyDark", Format::percent, 0xFFDB9550 },
    { "Variant", "halmoBodyVariant", Format::bodyNumber, 0xFFE6AD71 },
    { "Size", "halmoBodySize", Format::percent, 0xFFE9C07C },
    { "Thick", "halmoBodyThickness", Format::percent, 0xFFE3B25F },
    { "Density", "halmoBodyDensity", Format::percent, 0xFFE7AE72 },
    { "Reson", "halmoBodyResonance", Format::percent, 0xFFEBC27C },
    { "Decay", "halmoBodyDecay", Format::percent, 0xFFE6AD71 },
    { "Spread", "halmoBodySpread", Format::percent, 0xFFE3B25F },
    { "Damp", "halmoBodyDamping", Format::percent, 0xFFDB9550 },
    { "Knock", "halmoBodyKnock", Format::percent, 0xFFE39A53 },
    { "Air", "halmoBodyAir", Format::percent, 0xFFE7AE72 },
    { "Warp", "halmoBodyWarp", Format::percent, 0xFFE9C07C },
    { "Drive", "halmoBodyDrive", Format::percent, 0xFFE6AD71 },
} };

// The combo's texts are the page's own; the "auraCharacter" choices are named apart in the
// parameter, but the two lists have one entry per choice, in choice order.
const juce::StringArray bodyTypeItems { "Wood", "Glass", "Metal", "Hybrid", "Hollow", "Dark Body", "Crystal" };
const juce::StringArray resonanceCharacterItems { "Octave Resonance", "Sub Body", "Glass Third", "Metal Fifth" };

// The box is cleared with dontSendNotification and filled before the bindings exist, so setting it
// up sends no change on to a parameter.
void setUpCombo (juce::ComboBox& box, const juce::StringArray& items)
{
    box.clear (juce::dontSendNotification);
    box.addItemList (items, 1);   // item k + 1 is choice k
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x1A)));
    box.setColour (juce::ComboBox::textColourId, juce::Colours::white.withAlpha (static_cast<juce::uint8> (0xC7)));
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x9E)));
    box.setJustificationType (juce::Justification::centred);
    // The look-and-feel is shared, so the destructor detaches it again.
    box.setLookAndFeel (&comboLookAndFeel());
}

void setUpToggle (juce::TextButton& toggle, const juce::String& text)
{
    toggle.setButtonText (text);
    toggle.setComponentID ("effect-toggle");
    // A click flips the state, which the button binding then writes to the parameter.
    toggle.setClickingTogglesState (true);
    toggle.setColour (juce::TextButton::buttonColourId, juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x33)));
    toggle.setColour (juce::TextButton::textColourOffId, juce::Colours::white.withAlpha (static_cast<juce::uint8> (0xC7)));
    toggle.setLookAndFeel (&buttonLookAndFeel());
}

// Sets a toggle's text only when it changes, so a tick that changes nothing repaints nothing.
void showToggleText (juce::TextButton& toggle, const juce::String& off, const juce::String& on)
{
    const auto text = toggle.getToggleState() ? on : off;

    if (toggle.getButtonText() != text)
    {
        toggle.setButtonText (text);
        toggle.repaint();
    }
}
} // namespace

// One line per body type, in the order of bodyTypeItems; updateBodyTexts picks the line by
// bodypictures::bodyType.
const std::array<const char*, Page::numBodyTypes> Page::bodyDescriptions {
    "WOOD | WARM RESONANT BODY",
    "GLASS | CLEAR BRIGHT EDGE",
    "METAL | FOCUSED RINGING BODY",
    "HYBRID | BALANCED MATERIAL BLEND",
    "HOLLOW | OPEN CAVITY RESONANCE",
    "DARK BODY | DEEP SMOKED RESONANCE",
    "CRYSTAL | BRIGHT TRANSLUCENT BODY",
};

QuoraneHalmoAudioProcessorEditor::MorphPage::MorphPage (QuoraneHalmoAudioProcessor& p)
    : processor (p)
{
    // Knob i is built from knobRows[i], so the table's order is the Knob order that the layout and
    // the hidden range rely on.
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i] = std::make_unique<PageKnob> (knobRows[i].caption, juce::Colour (knobRows[i].accent), knobRows[i].format);

    setOpaque (false);

    setUpCombo (bodyTypeBox, bodyTypeItems);
    setUpCombo (resonanceCharacterBox, resonanceCharacterItems);

    setUpToggle (holdToggle, "HOLD");
    setUpToggle (sustainToggle, "SUSTAIN");

    descriptionLabel.setJustificationType (juce::Justification::centred);
    descriptionLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x9E)));
    descriptionLabel.setFont (juce::Font (11.2f, juce::Font::plain));
    // The label ignores the mouse, both for itself and for its children.
    descriptionLabel.setInterceptsMouseClicks (false, false);

    for (auto& knob : knobs)
        addAndMakeVisible (*knob);

    for (juce::Component* control : std::initializer_list<juce::Component*> { &bodyTypeBox, &resonanceCharacterBox, &holdToggle,
                                                                              &sustainToggle, &descriptionLabel })
        addAndMakeVisible (control);

    // Each binding takes its parameter's range and value at once; user edits are written inside
    // change gestures, and parameter changes (a preset, automation) move the control.
    auto& tree = processor.parameters;

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        // The attachment sets the slider's range from the parameter, so the variant knob's stepped
        // range below has to come after it.
        sliderAttachments.push_back (std::make_unique<SliderAttachment> (tree, knobRows[i].parameterId, knobs[i]->slider));

        // The variant parameter is continuous, but the knob picks one of seven variants:
        // 0, 1/6 .. 1. The binding writes the stepped value the knob holds.
        if (i == static_cast<size_t> (variantKnob))
            knobs[i]->slider.setRange (0.0, 1.0, 1.0 / 6.0);
    }

    buttonAttachments.push_back (std::make_unique<ButtonAttachment> (tree, "infinite", holdToggle));
    buttonAttachments.push_back (std::make_unique<ButtonAttachment> (tree, "breathe", sustainToggle));
    comboAttachments.push_back (std::make_unique<ComboBoxAttachment> (tree, "morphMode", bodyTypeBox));
    comboAttachments.push_back (std::make_unique<ComboBoxAttachment> (tree, "auraCharacter", resonanceCharacterBox));

    // Runs once now so the description and toggle texts are right before the first tick.
    updateBodyTexts();
    startTimer (timerIntervalMs);
}

QuoraneHalmoAudioProcessorEditor::MorphPage::~MorphPage()
{
    // Stops the timer first, so no tick runs while the bindings and controls are being taken
    // apart.
    stopTimer();

    // Bindings go before the controls they watch.
    comboAttachments.clear();
    buttonAttachments.clear();
    sliderAttachments.clear();

    // The look-and-feels are shared by every editor in the process: no control may die pointing at one.
    bodyTypeBox.setLookAndFeel (nullptr);
    resonanceCharacterBox.setLookAndFeel (nullptr);
    holdToggle.setLookAndFeel (nullptr);
    sustainToggle.setLookAndFeel (nullptr);
}

// Integer layout; every division truncates toward zero. At the design size the four sections are
// 566 x 336 at (18, 18), (596, 18), (18, 366) and (596, 366).
void QuoraneHalmoAudioProcessorEditor::MorphPage::resized()
{
    auto area = getLocalBounds().reduced (18);
    // The top row takes half of what the 12 px gap leaves, rounded down, and the bottom row takes
    // the rest: a 685 px height gives 336 and 337.
    auto top = area.removeFromTop ((area.getHeight() - 12) / 2);
    area.removeFromTop (12);
    auto bottom = area;

    // Same rule across the width: the left part takes half of the width less the 12 px gap, and
    // the right part takes the remainder.
    auto splitRow = [] (juce::Rectangle<int> row)
    {
        auto left = row.removeFromLeft ((row.getWidth() - 12) / 2);
        row.removeFromLeft (12);
        return std::make_pair (left, row);
    };

    std::tie (sections[bodyModel], sections[resonanceCore]) = splitRow (top);
    std::tie (sections[materialBlend], sections[surfaceCharacter]) = splitRow (bottom);

    // The body-type combo sits in BODY MODEL's picture band, left of the body drawing.
    const auto& model = sections[bodyModel];
    // For bodyModel at 566 × 336 from (18, 18): the band is 530 × 104 at (36, 68), and the combo
    // lands at (48, 122), 168 × 28.
    const juce::Rectangle<int> band (model.getX() + 18, model.getY() + 50, model.getWidth() - 36,
                                     juce::jmin (model.getHeight() - 62, 108) - 4);
    bodyTypeBox.setBounds (band.getX() + 12, band.getY() + juce::jmin (band.getHeight(), 54),
                           juce::jmin (band.getWidth() - 24, 168), 28);

    // Below each section's title band (34), picture band (108) and gap (8) lies its knob row.
    auto rowArea = [this] (Section section, int height, int margin)
    {
        const auto& s = sections[static_cast<size_t> (section)];
        auto rest = s.reduced (14).withTrimmedTop (34 + 108 + 8);
        // The row is the bottom `height` px of what lies under the bands, capped by what is left,
        // but it spans the section's own width less `margin` on each side, not the 14 px inset.
        // For a 566 × 336 section at (18, 18) with margin 20: 108 px high from y = 232, x = 38,
        // width 526.
        return rest.removeFromBottom (juce::jmin (rest.getHeight(), height))
            .withX (s.getX() + margin)
            .withWidth (s.getWidth() - 2 * margin);
    };

    // Turns knob IDs into their components, in the order given, for layoutKnobRow.
    auto knobsOf = [this] (std::initializer_list<Knob> ids)
    {
        std::vector<juce::Component*> components;
        for (auto id : ids)
            components.push_back (knobs[static_cast<size_t> (id)].get());
        return components;
    };

    layoutKnobRow (knobsOf ({ variantKnob, sizeKnob, thickKnob, densityKnob, knockKnob, driveKnob }),
                   rowArea (bodyModel, 108, 20), 72);
    layoutKnobRow (knobsOf ({ modalQKnob, resonanceKnob, decayKnob, spreadKnob, dampKnob }),
                   rowArea (resonanceCore, 108, 22), 88);
    layoutKnobRow (knobsOf ({ woodKnob, glassKnob, metalKnob, darkKnob, cavityKnob }),
                   rowArea (materialBlend, 108, 22), 88);
    // The surfaceCharacter row is 120 px high and sits 4 px lower than the others.
    layoutKnobRow (knobsOf ({ bloomKnob, shimmerKnob, airKnob, warpKnob }),
                   rowArea (surfaceCharacter, 120, 22).translated (0, 4), 104);

    // Hidden controls keep their bindings, so they follow presets and automation unseen.
    std::vector<juce::Component*> hidden { &descriptionLabel, &resonanceCharacterBox, &holdToggle, &sustainToggle };
    // The knobs below numHiddenKnobs are hidden; the rest are made visible again below.
    for (int i = 0; i < numHiddenKnobs; ++i)
        hidden.push_back (knobs[static_cast<size_t> (i)].get());

    for (auto* control : hidden)
    {
        // Zero bounds as well as invisible, so a hidden control takes no room and no clicks; this
        // runs on every resize.
        control->setBounds (0, 0, 0, 0);
        control->setVisible (false);
    }

    for (int i = numHiddenKnobs; i < numKnobs; ++i)
        knobs[static_cast<size_t> (i)]->setVisible (true);

    bodyTypeBox.setVisible (true);
}

// The pages share one row rule; the exciter page holds it.
void QuoraneHalmoAudioProcessorEditor::MorphPage::layoutKnobRow (const std::vector<juce::Component*>& components,
                                                                 juce::Rectangle<int> row, int maximumWidth)
{
    // Forwards to EnginePage's rule, so the two pages lay their knob rows out alike.
    EnginePage::layoutKnobRow (components, row, maximumWidth);
}

// The step grows with rate, material motion and drift: at rate 0.045 and both others at 0.1 it is
// 0.0153 + 0.012 + 0.003 + 0.0018 = 0.0321 per tick. Past phaseLimit the phase starts again at 0.
float QuoraneHalmoAudioProcessorEditor::MorphPage::advancePhase (float current, float rate, float materialMotion, float drift) noexcept
{
    const auto next = current + rate * 0.34f + 0.012f + materialMotion * 0.03f + drift * 0.018f;

    // Also catches a phase that a non-finite reading made NaN, which would freeze the pictures.
    return next > phaseLimit || ! std::isfinite (next) ? 0.0f : next;
}

float QuoraneHalmoAudioProcessorEditor::MorphPage::readRawParameter (const char* parameterId, float fallback) const
{
    // A missing ID gives the fallback instead of a read.
    if (const auto* value = processor.parameters.getRawParameterValue (parameterId))
        return value->load();
    return fallback;
}

void QuoraneHalmoAudioProcessorEditor::MorphPage::timerCallback()
{
    // A hidden page neither advances its phase nor repaints.
    if (! isShowing())
        return;

    phase = advancePhase (phase, readRawParameter ("auraRate", 0.045f), readRawParameter ("internalMotion2", 0.1f),
                          readRawParameter ("slowDriftAmount", 0.1f));

    updateBodyTexts();

    for (auto& knob : knobs)
        knob->setModulationAmount (0.0f);

    repaint();
}

void QuoraneHalmoAudioProcessorEditor::MorphPage::updateBodyTexts()
{
    // The body type comes from the raw morphMode value, or from 3.0 if that parameter is missing.
    const auto type = bodypictures::bodyType (readRawParameter ("morphMode", 3.0f));

    // The label is rewritten only when the type changes, so a steady type costs nothing per tick.
    if (type != lastDescribedBodyType)
    {
        lastDescribedBodyType = type;
        descriptionLabel.setText (bodyDescriptions[static_cast<size_t> (type)], juce::dontSendNotification);
    }

    // The texts follow the toggle states, which the bindings move when the parameters change.
    showToggleText (holdToggle, "HOLD", "HOLD ON");
    showToggleText (sustainToggle, "SUSTAIN", "SUSTAIN ON");
}
