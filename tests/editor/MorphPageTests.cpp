#include "editor/ButtonLookAndFeel.h"
#include "editor/ComboLookAndFeel.h"
#include "editor/EditorTestSupport.h"
#include "editor/PageKnob.h"
#include "editor/pages/MorphPage.h"
#include "editor/pages/MorphPagePictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

namespace
{
namespace morphpagetests
{
namespace
{
using editortest::Editor;
using Page = Editor::MorphPage;
using Rect = juce::Rectangle<int>;
using RectF = juce::Rectangle<float>;

constexpr int bodyPageIndex = 2;

// Every knob of the page in its order: caption, parameter, a value set through the parameter (as
// a preset or the host sets it), the text the knob then shows, and where it sits at the design
// size (empty for the knobs the page keeps hidden). The values differ, so a knob bound to a
// neighbour's parameter shows the wrong text.
struct KnobCase
{
    const char* caption;
    const char* parameterId;
    float value;
    const char* text;
    Rect bounds;
};

const Rect hidden;

const KnobCase knobCases[] = {
    { "Body Bloom", "auraAmount", 0.01f, "1%", hidden },
    { "Body Shape", "auraMorph", 0.02f, "2%", hidden },
    { "Bloom Rate", "auraRate", 0.123f, "0.123 Hz", hidden },
    { "Modal Ring", "harmonicGlowAmount", 0.04f, "4%", hidden },
    { "Ring Tilt", "harmonicTilt", 0.05f, "5%", hidden },
    { "Surface Air", "airTextureAmount", 0.06f, "6%", hidden },
    { "Glass Color", "airTextureColor", 0.07f, "7%", hidden },
    { "Core Motion", "internalMotion1", 0.08f, "8%", hidden },
    { "Material Motion", "internalMotion2", 0.09f, "9%", hidden },
    { "Body Width", "internalMotion3", 0.10f, "10%", hidden },
    { "Slow Drift", "slowDriftAmount", 0.11f, "11%", hidden },
    { "Modal Q", "halmoBodyModalQ", 0.12f, "12%", { 639, 232, 88, 108 } },
    { "Bloom", "halmoBodyBloom", 0.13f, "13%", { 656, 572, 104, 120 } },
    { "Cavity", "halmoBodyCavity", 0.14f, "14%", { 453, 580, 88, 108 } },
    { "Shimmer", "halmoBodyShimmer", 0.15f, "15%", { 770, 572, 104, 120 } },
    { "Wood", "halmoBodyWood", 0.16f, "16%", { 61, 580, 88, 108 } },
    { "Glass", "halmoBodyGlass", 0.17f, "17%", { 159, 580, 88, 108 } },
    { "Metal", "halmoBodyMetal", 0.18f, "18%", { 257, 580, 88, 108 } },
    { "Dark", "halmoBodyDark", 0.19f, "19%", { 355, 580, 88, 108 } },
    { "Variant", "halmoBodyVariant", 0.5f, "BODY 4", { 60, 232, 72, 108 } },
    { "Size", "halmoBodySize", 0.21f, "21%", { 142, 232, 72, 108 } },
    { "Thick", "halmoBodyThickness", 0.22f, "22%", { 224, 232, 72, 108 } },
    { "Density", "halmoBodyDensity", 0.23f, "23%", { 306, 232, 72, 108 } },
    { "Reson", "halmoBodyResonance", 0.24f, "24%", { 737, 232, 88, 108 } },
    { "Decay", "halmoBodyDecay", 0.25f, "25%", { 835, 232, 88, 108 } },
    { "Spread", "halmoBodySpread", 0.26f, "26%", { 933, 232, 88, 108 } },
    { "Damp", "halmoBodyDamping", 0.27f, "27%", { 1031, 232, 88, 108 } },
    { "Knock", "halmoBodyKnock", 0.28f, "28%", { 388, 232, 72, 108 } },
    { "Air", "halmoBodyAir", 0.29f, "29%", { 884, 572, 104, 120 } },
    { "Warp", "halmoBodyWarp", 0.30f, "30%", { 998, 572, 104, 120 } },
    { "Drive", "halmoBodyDrive", 0.31f, "31%", { 470, 232, 72, 108 } },
};

// The body page inside an editor opened on a processor, as the host opens it.
struct MorphPageFixture : editortest::EditorFixture
{
    Page& page = *editor->morphPage;

    void set (const char* parameterId, float value)
    {
        auto* parameter = processor.parameters.getParameter (parameterId);
        ASSERT_NE (parameter, nullptr) << parameterId;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float raw (const char* parameterId) { return processor.parameters.getRawParameterValue (parameterId)->load(); }

    // The "Body" tab's click handler, as a click on it runs it.
    void clickBodyTab() { editor->tabButtons[bodyPageIndex].onClick(); }

    // The editor on the virtual display with the body page opened from its tab, so the page's
    // timer acts.
    bool showPage()
    {
        if (! editortest::showOnDesktop (*editor))
            return false;
        clickBodyTab();
        return page.isShowing();
    }

    // Every control shows its parameter's current value; the Variant knob its nearest seventh.
    void expectControlsFollowTheirParameters()
    {
        for (size_t i = 0; i < page.knobs.size(); ++i)
        {
            const auto* id = knobCases[i].parameterId;
            const auto value = static_cast<double> (raw (id));
            const auto expected = i == Page::variantKnob ? std::round (6.0 * value) / 6.0 : value;
            EXPECT_NEAR (page.knobs[i]->slider.getValue(), expected, 1e-4 * (1.0 + std::abs (expected))) << id;
        }

        EXPECT_EQ (page.bodyTypeBox.getSelectedId() - 1, juce::roundToInt (raw ("morphMode")));
        EXPECT_EQ (page.resonanceCharacterBox.getSelectedId() - 1, juce::roundToInt (raw ("auraCharacter")));
        EXPECT_EQ (page.holdToggle.getToggleState(), raw ("infinite") >= 0.5f);
        EXPECT_EQ (page.sustainToggle.getToggleState(), raw ("breathe") >= 0.5f);
    }

    // A sounding voice in a display slot, as the audio callback publishes it.
    void publishVoice (size_t slot, float amp, float brightness, float age)
    {
        auto& s = processor.engine.voiceDisplay[slot];
        s.note.store (60);
        s.age.store (age);
        s.ampEnv.store (amp);
        s.brightnessEnv.store (brightness);
        s.held.store (1);
        s.active.store (1);
    }
};

// A knob's caption and value text: its first and second label.
juce::String knobLabel (Editor::PageKnob& knob, int which)
{
    for (auto* child : knob.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && which-- == 0)
            return label->getText();
    return {};
}

juce::StringArray comboItems (juce::ComboBox& box)
{
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i) + "=" + juce::String (box.getItemId (i)));
    return items;
}

VoiceDisplayRecord voice (bool active, bool released, float amp, float filter, float third, float brightness, float follower,
                          float age, float releaseAge)
{
    VoiceDisplayRecord r;
    r.active = active;
    r.released = released;
    r.ampEnv = amp;
    r.filterEnv = filter;
    r.resonanceEnv = third;
    r.brightnessEnv = brightness;
    r.filterFollower = follower;
    r.age = age;
    r.releaseAge = releaseAge;
    return r;
}

bool near (RectF a, RectF b, float tolerance = 0.01f)
{
    return std::abs (a.getX() - b.getX()) < tolerance && std::abs (a.getY() - b.getY()) < tolerance
           && std::abs (a.getWidth() - b.getWidth()) < tolerance && std::abs (a.getHeight() - b.getHeight()) < tolerance;
}

#define EXPECT_RECT_NEAR(actual, expected) \
    EXPECT_TRUE (near ((actual), (expected))) << (actual).toString() << " is not " << (expected).toString()
} // namespace

//==============================================================================================
// Controls, bindings and layout

TEST_F (MorphPageFixture, EveryKnobIsBoundToItsParameterShowsItsFormatAndSitsInItsRow)
{
    ASSERT_EQ (std::size (knobCases), page.knobs.size());

    for (const auto& row : knobCases)
        set (row.parameterId, row.value);

    for (size_t i = 0; i < page.knobs.size(); ++i)
    {
        const auto& row = knobCases[i];
        auto& knob = *page.knobs[i];
        SCOPED_TRACE (row.caption);

        EXPECT_EQ (knobLabel (knob, 0), row.caption);
        EXPECT_EQ (knobLabel (knob, 1), row.text);
        EXPECT_EQ (knob.getBounds(), row.bounds);
        EXPECT_EQ (knob.isVisible(), ! row.bounds.isEmpty());
        EXPECT_EQ (knob.getParentComponent(), &page);

        // And back: a user's edit of the knob reaches the parameter, hidden knob or not.
        knob.slider.setValue (knob.slider.getMaximum(), juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (raw (row.parameterId), processor.parameters.getParameter (row.parameterId)->convertFrom0to1 (1.0f));
    }
}

TEST_F (MorphPageFixture, ComboBoxesAndTogglesAreFilledBoundAndPlaced)
{
    EXPECT_EQ (comboItems (page.bodyTypeBox).joinIntoString (", "),
               "Wood=1, Glass=2, Metal=3, Hybrid=4, Hollow=5, Dark Body=6, Crystal=7");
    EXPECT_EQ (comboItems (page.resonanceCharacterBox).joinIntoString (", "),
               "Octave Resonance=1, Sub Body=2, Glass Third=3, Metal Fifth=4");

    // Only the body-type combo shows; the rest stay bound out of sight.
    EXPECT_EQ (page.bodyTypeBox.getBounds(), Rect (48, 122, 168, 28));
    EXPECT_TRUE (page.bodyTypeBox.isVisible());
    for (juce::Component* c : std::initializer_list<juce::Component*> { &page.resonanceCharacterBox, &page.holdToggle, &page.sustainToggle, &page.descriptionLabel })
    {
        EXPECT_EQ (c->getBounds(), Rect());
        EXPECT_FALSE (c->isVisible());
    }

    // Parameter to control: item k + 1 is choice k.
    set ("morphMode", 5.0f);
    set ("auraCharacter", 2.0f);
    set ("infinite", 1.0f);
    set ("breathe", 0.0f);
    EXPECT_EQ (page.bodyTypeBox.getSelectedId(), 6);
    EXPECT_EQ (page.resonanceCharacterBox.getSelectedId(), 3);
    EXPECT_TRUE (page.holdToggle.getToggleState());
    EXPECT_FALSE (page.sustainToggle.getToggleState());

    // Control to parameter, each edit inside a change gesture.
    editortest::ParameterEvents events (processor.parameters.getParameter ("morphMode"));
    page.bodyTypeBox.setSelectedId (2, juce::sendNotificationSync);
    page.resonanceCharacterBox.setSelectedId (4, juce::sendNotificationSync);
    page.sustainToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (raw ("morphMode"), 1.0f);
    EXPECT_EQ (raw ("auraCharacter"), 3.0f);
    EXPECT_EQ (raw ("breathe"), 1.0f);
    ASSERT_EQ (events.events.size(), 3);
    EXPECT_EQ (events.events[0], "gesture+");
    EXPECT_EQ (events.events[2], "gesture-");

    // The shared looks: the combos' popup list, the toggles' lit dot.
    EXPECT_EQ (&page.bodyTypeBox.getLookAndFeel(), &comboLookAndFeel());
    EXPECT_EQ (&page.resonanceCharacterBox.getLookAndFeel(), &comboLookAndFeel());
    for (auto* toggle : { &page.holdToggle, &page.sustainToggle })
    {
        EXPECT_EQ (&toggle->getLookAndFeel(), &buttonLookAndFeel());
        EXPECT_EQ (toggle->getComponentID(), "effect-toggle");
        EXPECT_TRUE (toggle->getClickingTogglesState());
    }
}

TEST_F (MorphPageFixture, VariantKnobMovesInSevenStepsAndNamesTheBody)
{
    auto& knob = *page.knobs[Page::variantKnob];
    std::set<int> steps;

    // 250 px of drag sweep the whole range; upwards turns the knob up. A drag too short to reach
    // the next step leaves the value where it was.
    for (const float dy : { -40.0f, 25.0f, -7.0f, 60.0f, -250.0f, 250.0f, -30.0f })
    {
        editortest::userDrag (knob.slider, 0.0f, dy);

        const auto value = raw ("halmoBodyVariant");
        const auto step = juce::roundToInt (6.0f * value);
        EXPECT_NEAR (value, static_cast<float> (step) / 6.0f, 0.0006f) << dy;   // the parameter keeps 0.001 steps
        EXPECT_EQ (knobLabel (knob, 1), "BODY " + juce::String (step + 1));
        steps.insert (step);
    }

    EXPECT_GE (steps.size(), 4u);
    EXPECT_TRUE (steps.count (0) == 1 && steps.count (6) == 1) << "both ends reached";
}

TEST_F (MorphPageFixture, KeepsItsLayoutRulesAtOtherSizesAndNeverGoesNegative)
{
    // Twice the design size: rows keep their maximum widths and centre in wider sections.
    page.setBounds (0, 0, 2360, 1440);
    EXPECT_EQ (page.getSectionBounds (Page::surfaceCharacter), Rect (1186, 726, 1156, 696));
    EXPECT_EQ (page.knobs[Page::variantKnob]->getWidth(), 72);
    EXPECT_EQ (page.knobs[Page::bloomKnob]->getBounds(), Rect (1186 + 22 + (1112 / 2) - (4 * 114 - 10) / 2, 726 + 14 + 668 - 120 + 4, 104, 120));

    // Squeezed below the margins: nothing negative, nothing shown that should hide.
    for (const auto& size : { Rect (0, 0, 0, 0), Rect (0, 0, 60, 50), Rect (0, 0, 300, 200) })
    {
        page.setBounds (size);
        for (auto* child : page.getChildren())
            EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0);
        EXPECT_FALSE (page.knobs[0]->isVisible());
    }
}

TEST_F (MorphPageFixture, EveryControlFollowsAPresetChange)
{
    processor.presetLibrary.ensureFactoryPresets();
    const auto factoryCount = processor.presetLibrary.factoryPresets.size();
    ASSERT_GT (factoryCount, size_t { 7 });

    for (const auto index : { size_t { 3 }, size_t { 7 }, factoryCount - 1 })
    {
        SCOPED_TRACE (processor.presetLibrary.factoryPresets[index].name);
        processor.applyPresetToParameters (processor.presetLibrary.factoryPresets[index]);
        expectControlsFollowTheirParameters();
    }

    // A variant between the steps: the knob shows the nearest step and writes nothing back.
    set ("halmoBodyVariant", 0.33f);
    EXPECT_DOUBLE_EQ (page.knobs[Page::variantKnob]->slider.getValue(), 2.0 / 6.0);
    EXPECT_EQ (knobLabel (*page.knobs[Page::variantKnob], 1), "BODY 3");
    EXPECT_FLOAT_EQ (raw ("halmoBodyVariant"), 0.33f);
}

TEST_F (MorphPageFixture, OpensAloneFromTheMainViewsBodyTab)
{
    EXPECT_EQ (editor->tabButtons[bodyPageIndex].getButtonText(), "Body");
    EXPECT_EQ (page.getParentComponent(), editor.get());
    EXPECT_EQ (page.getBounds(), Rect (0, 0, 1180, 720));
    EXPECT_FALSE (page.isVisible()) << "the window opens on the main view";

    clickBodyTab();
    EXPECT_TRUE (page.isVisible());
    EXPECT_TRUE (editor->tabButtons[bodyPageIndex].getToggleState());
    for (auto* other : editor->pageComponents())
        EXPECT_EQ (other->isVisible(), other == &page);
    for (auto* control : editor->mainViewControls())
        EXPECT_EQ (control->isVisible(), control == &editor->aboutButton);

    // What the window then shows: the page's cards, pictures, knobs and caption over the editor's
    // background, where the main view's controls were.
    const auto window = editortest::paintOnBackground (*editor, 1.0f);
    editortest::writeScreenshot (window, "body-page-in-editor.png");
    const auto inWindow = [this] (Rect onPage) { return editor->getLocalArea (&page, onPage); };
    EXPECT_GT (editortest::brightness (editortest::brightestPixel (window, inWindow ({ 90, 106, 80, 12 }))), 500) << "Body Type caption";
    EXPECT_GT (editortest::warmth (editortest::brightestPixel (window, inWindow ({ 30, 20, 90, 20 }))), 60) << "BODY MODEL title";
    EXPECT_GT (editortest::brightness (editortest::brightestPixel (window, inWindow (page.knobs[Page::decayKnob]->getBounds()))), 300);

    editor->showMainPage();
    EXPECT_FALSE (page.isVisible());
}

//==============================================================================================
// Timer, phase and texts

TEST (MorphPagePhase, StepsByTheBodyRatesAndRestartsPastSixtyFourPi)
{
    struct Case
    {
        float from, rate, materialMotion, drift, to;
    };

    const Case cases[] = {
        { 0.0f, 0.045f, 0.1f, 0.1f, 0.0321f },                        // defaults: about 0.032 a tick
        { 10.0f, 0.22f, 1.0f, 1.0f, 10.0f + 0.0748f + 0.06f },        // fastest
        { 10.0f, 0.008f, 0.0f, 0.0f, 10.0f + 0.00272f + 0.012f },     // slowest
        { 201.0f, 0.045f, 0.1f, 0.1f, 201.0321f },                    // just below the limit: kept
        { 201.04f, 0.045f, 0.1f, 0.1f, 0.0f },                        // past it: back to 0
        { 5.0f, std::nanf (""), 0.1f, 0.1f, 0.0f },                   // a NaN reading cannot freeze the pictures
    };

    for (const auto& c : cases)
        EXPECT_NEAR (Page::advancePhase (c.from, c.rate, c.materialMotion, c.drift), c.to, 2e-5f) << c.from;

    // However long it runs, the phase stays within 0..64 pi and keeps moving.
    float phase = 0.0f;
    int wraps = 0;
    for (int tick = 0; tick < 20000; ++tick)
    {
        const auto next = Page::advancePhase (phase, 0.22f, 1.0f, 1.0f);
        ASSERT_LE (next, Page::phaseLimit);
        wraps += next < phase ? 1 : 0;
        phase = next;
    }
    EXPECT_EQ (wraps, 13);
}

TEST_F (MorphPageFixture, TimerActsOnlyWhileThePageShows)
{
    if (! editortest::showOnDesktop (*editor))
        GTEST_SKIP() << "no display";

    set ("morphMode", 0.0f);
    set ("auraRate", 0.2f);
    set ("internalMotion2", 0.5f);
    set ("slowDriftAmount", 0.25f);

    const auto ringsAt = [&] (float amount)
    {
        for (auto& knob : page.knobs)
            if (knob->getModulationAmount() != amount)
                return false;
        return true;
    };

    // The window shows the main view: a tick of the hidden page moves no phase, no text, no ring.
    for (auto& knob : page.knobs)
        knob->setModulationAmount (0.5f);
    const auto before = page.descriptionLabel.getText();
    page.timerCallback();
    EXPECT_EQ (page.getPhase(), 0.0f);
    EXPECT_EQ (page.descriptionLabel.getText(), before);
    EXPECT_TRUE (ringsAt (0.5f));

    // Opened from its tab, one tick steps the phase by the body rates, writes the description and
    // sets every knob's ring back to rest.
    clickBodyTab();
    ASSERT_TRUE (page.isShowing());
    page.timerCallback();
    EXPECT_NEAR (page.getPhase(), 0.2f * 0.34f + 0.012f + 0.5f * 0.03f + 0.25f * 0.018f, 1e-6f);
    EXPECT_EQ (page.descriptionLabel.getText(), "WOOD | WARM RESONANT BODY");
    EXPECT_TRUE (ringsAt (0.0f));

    // The page's own timer ticks while it shows...
    auto phase = page.getPhase();
    for (int waited = 0; waited < 2000 && page.getPhase() == phase; waited += 10)
        editortest::runMessageLoop (10);
    EXPECT_GT (page.getPhase(), phase);

    // ...and stands still once the main view is back.
    editor->showMainPage();
    phase = page.getPhase();
    editortest::runMessageLoop (150);
    EXPECT_EQ (page.getPhase(), phase);
}

TEST_F (MorphPageFixture, DescriptionAndToggleTextsFollowTheirParametersAtTheNextTick)
{
    // Built with the description of the sound's body type.
    const auto type = bodypictures::bodyType (raw ("morphMode"));
    EXPECT_EQ (page.descriptionLabel.getText(), Page::bodyDescriptions[static_cast<size_t> (type)]);

    if (! showPage())
        GTEST_SKIP() << "no display";

    struct Step
    {
        std::function<void()> change;
        const char* description;
        const char* hold;
        const char* sustain;
    };

    const Step steps[] = {
        { [&] { page.bodyTypeBox.setSelectedId (6, juce::sendNotificationSync); }, "DARK BODY | DEEP SMOKED RESONANCE", "HOLD", "SUSTAIN" },
        { [&] { set ("morphMode", 6.0f); set ("infinite", 1.0f); }, "CRYSTAL | BRIGHT TRANSLUCENT BODY", "HOLD ON", "SUSTAIN" },
        { [&] { set ("morphMode", 4.0f); set ("infinite", 0.0f); set ("breathe", 1.0f); }, "HOLLOW | OPEN CAVITY RESONANCE", "HOLD", "SUSTAIN ON" },
        { [&] { page.bodyTypeBox.setSelectedId (2, juce::sendNotificationSync); }, "GLASS | CLEAR BRIGHT EDGE", "HOLD", "SUSTAIN ON" },
    };

    set ("infinite", 0.0f);
    set ("breathe", 0.0f);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.description);
        const auto previous = page.descriptionLabel.getText();
        step.change();
        EXPECT_EQ (page.descriptionLabel.getText(), previous) << "not before the tick";

        page.timerCallback();
        EXPECT_EQ (page.descriptionLabel.getText(), step.description);
        EXPECT_EQ (page.holdToggle.getButtonText(), step.hold);
        EXPECT_EQ (page.sustainToggle.getButtonText(), step.sustain);
    }

    // The description is written only when the rounded type changes.
    page.descriptionLabel.setText ("kept", juce::dontSendNotification);
    set ("morphMode", 1.0f);
    page.timerCallback();
    EXPECT_EQ (page.descriptionLabel.getText(), "kept");
}

//==============================================================================================
// The pictures' readings and geometry

TEST (MorphPagePictures, BodyTypeVariantAndNames)
{
    EXPECT_EQ (bodypictures::bodyType (2.5f), 2);   // halves to even, as the combo's choice rounds
    EXPECT_EQ (bodypictures::bodyType (5.6f), 6);
    EXPECT_EQ (bodypictures::bodyType (9.0f), 6);
    EXPECT_EQ (bodypictures::bodyType (-1.0f), 0);
    EXPECT_EQ (bodypictures::bodyType (std::nanf ("")), 0);

    EXPECT_EQ (bodypictures::variantIndex (0.33f), 2);
    EXPECT_EQ (bodypictures::variantIndex (0.92f), 6);
    EXPECT_EQ (bodypictures::variantIndex (1.5f), 6);
    EXPECT_EQ (bodypictures::variantIndex (-0.2f), 0);

    EXPECT_EQ (bodypictures::bodyNameText (3, 3), "HYBRID / BALANCED");
    EXPECT_EQ (bodypictures::bodyNameText (0, 0), "WOOD / THIN SPRUCE");
    EXPECT_EQ (bodypictures::bodyNameText (5, 4), "DARK BODY / ABSORBED");
    EXPECT_EQ (bodypictures::bodyNameText (6, 6), "CRYSTAL / ALIEN CRYSTAL");
    EXPECT_EQ (bodypictures::bodyNameText (9, -1), "CRYSTAL / FROSTED");
}

TEST (MorphPagePictures, VoiceLightFollowsTheLoudestSoundingVoice)
{
    struct Case
    {
        const char* what;
        std::vector<VoiceDisplayRecord> voices;
        float glow, tone;
    };

    const auto fade = [] (float age) { return 0.45f + 0.55f * std::exp (-2.9f * age); };

    const Case cases[] = {
        { "no voices", {}, 0.0f, 0.0f },
        { "idle voices count for nothing", { voice (false, false, 1, 1, 1, 1, 1, 0, 0) }, 0.0f, 0.0f },
        { "a fresh note: its level and tone", { voice (true, false, 0.5f, 0.5f, 1.0f, 0.5f, 1.0f, 0, 0) }, 0.55f, 0.57f },
        { "levels and tones are capped at 1", { voice (true, false, 1, 1, 1, 1, 1, 0, 0) }, 1.0f, 1.0f },
        { "the glow fades with age", { voice (true, false, 1, 0, 0, 0, 0, 0.5f, 3.0f) }, 0.72f * fade (0.5f), 0.0f },
        { "a released voice fades by its release age", { voice (false, true, 1, 0, 0, 0, 0, 3.0f, 0.25f) }, 0.72f * fade (0.25f), 0.0f },
        { "the louder voice decides", { voice (true, false, 0.2f, 0, 0, 1, 0, 0, 0), voice (true, false, 0.6f, 0, 0, 0.5f, 0, 0, 0) },
          0.432f, 0.29f },
        { "of equal levels the earlier decides tone and age",
          { voice (true, false, 0.5f, 0, 0, 0.2f, 0, 1.0f, 0), voice (true, false, 0.5f, 0, 0, 1.0f, 0, 0.0f, 0) },
          0.36f * fade (1.0f), 0.116f },
    };

    for (const auto& c : cases)
    {
        const auto light = bodypictures::voiceLight (c.voices.data(), c.voices.size());
        EXPECT_NEAR (light.glow, c.glow, 1e-5f) << c.what;
        EXPECT_NEAR (light.tone, c.tone, 1e-5f) << c.what;
    }
}

TEST (MorphPagePictures, PictureBoxesAndBodyModelColumns)
{
    EXPECT_RECT_NEAR (bodypictures::pictureBox ({ 18, 18, 566, 336 }), RectF (38, 66, 526, 104));
    EXPECT_RECT_NEAR (bodypictures::pictureBox ({ 596, 366, 566, 336 }), RectF (616, 414, 526, 104));
    EXPECT_RECT_NEAR (bodypictures::innerArea ({ 38, 66, 526, 104 }), RectF (48, 74, 506, 88));

    // A short section lifts its box under the title; a section 40 px wide or narrower has none.
    EXPECT_RECT_NEAR (bodypictures::pictureBox ({ 0, 0, 100, 40 }), RectF (20, 28, 60, 104));
    EXPECT_TRUE (bodypictures::pictureBox ({ 0, 0, 40, 336 }).getWidth() <= 0.0f);
    EXPECT_EQ (bodypictures::pictureBox ({ 0, 0, 41, 336 }).getWidth(), 1.0f);
    EXPECT_TRUE (bodypictures::innerArea ({ 20, 28, 15, 104 }).isEmpty());

    const auto columns = bodypictures::bodyModelColumns ({ 48, 74, 506, 88 });
    EXPECT_RECT_NEAR (columns.nameLine, RectF (48, 74, 190, 24));
    EXPECT_RECT_NEAR (columns.variantTrack, RectF (48, 153, 190, 6));
    EXPECT_RECT_NEAR (columns.bodyArea, RectF (246, 74, 308, 88));
    EXPECT_EQ (columns.bodyArea.getCentre(), juce::Point<float> (400, 118));

    // Narrow: the name column takes 0.42 of the width; flat: the variant bar vanishes.
    EXPECT_RECT_NEAR (bodypictures::bodyModelColumns ({ 0, 0, 100, 88 }).nameLine, RectF (0, 0, 42, 24));
    EXPECT_EQ (bodypictures::bodyModelColumns ({ 0, 0, 506, 20 }).variantTrack.getHeight(), 0.0f);
}

TEST (MorphPagePictures, SilhouetteOfEachBodyType)
{
    const auto shape = bodypictures::bodyShape ({ 246, 74, 308, 88 }, 0.5f, 0.44f, 0.48f, 0.2f, 0.0f);
    EXPECT_NEAR (shape.width, 0.44f * 308.0f, 1e-3f);
    EXPECT_NEAR (shape.height, 0.3968f * 88.0f, 1e-3f);
    EXPECT_NEAR (shape.lineWidth, 1.3f + 1.056f + 0.16f, 1e-5f);

    const auto W = shape.width, H = shape.height;
    const RectF ellipse (400 - W / 2, 118 - H / 2, W, H);
    const RectF star (400 - 0.54f * W, 118 - 0.5f * H, 1.08f * W, H);
    const RectF plate (400 - 0.52f * W, 118 - 0.44f * H, 1.04f * W, 0.88f * H);
    const RectF expected[] = { ellipse, ellipse, plate, ellipse, {}, ellipse, star };

    for (int type = 0; type < 7; ++type)
    {
        const auto path = bodypictures::bodySilhouette (type, shape);
        EXPECT_EQ (path.isEmpty(), type == 4) << type;
        if (type != 4)
            EXPECT_TRUE (near (path.getBounds(), expected[type], 0.05f)) << type << " " << path.getBounds().toString();
    }

    // The glow swells the body.
    const auto lit = bodypictures::bodyShape ({ 246, 74, 308, 88 }, 0.5f, 0.44f, 0.48f, 0.2f, 1.0f);
    EXPECT_GT (lit.width, shape.width);
    EXPECT_GT (lit.lineWidth, shape.lineWidth);
}

TEST (MorphPagePictures, MaterialBarsShareOneBottomAndDustStaysPut)
{
    const RectF inner (48, 422, 506, 88);
    const float lefts[] = { 48.0f, 150.8f, 253.6f, 356.4f, 459.2f };

    for (int n = 0; n < 5; ++n)
        for (const auto value : { 0.0f, 0.3f, 1.0f })
        {
            const auto bar = bodypictures::materialBar (inner, n, value, 0.5f);
            EXPECT_NEAR (bar.getX(), lefts[n], 1e-3f);
            EXPECT_NEAR (bar.getWidth(), 94.8f, 1e-3f);
            EXPECT_NEAR (bar.getBottom(), 496.0f, 1e-3f);
            EXPECT_NEAR (bar.getHeight(), (0.14f + 0.68f * value + 0.0175f * value) * 88.0f, 1e-3f);
        }

    // The dots lie over the area, repeat exactly for the same values and move when they move.
    int moved = 0;
    for (int n = 0; n < 22; ++n)
    {
        const auto dot = bodypictures::dustDot (inner, n, 0.3f);
        EXPECT_TRUE (inner.contains (dot.getPosition())) << n;
        EXPECT_EQ (dot, bodypictures::dustDot (inner, n, 0.3f));
        EXPECT_NEAR (dot.getWidth(), 1.4f, 1e-6f);
        moved += dot.getPosition() != bodypictures::dustDot (inner, n, 0.31f).getPosition() ? 1 : 0;
    }
    EXPECT_EQ (moved, 22);
}

//==============================================================================================
// Painting

TEST_F (MorphPageFixture, PaintsTheFourSectionsWithTheirPicturesAndLooksRight)
{
    set ("morphMode", 3.0f);
    set ("halmoBodyVariant", 0.5f);

    const auto resting = editortest::paintOnBackground (page, 1.0f);

    publishVoice (0, 0.9f, 0.8f, 0.05f);
    publishVoice (3, 0.4f, 0.2f, 1.5f);
    const auto lit = editortest::paintOnBackground (page, 1.0f);
    editortest::writeScreenshot (lit, "body-page.png");

    // A sounding voice lights and swells the pictures; the section cards around them stay.
    int changedInPictures = 0, changedOutside = 0;
    for (int y = 0; y < 720; y += 2)
        for (int x = 0; x < 1180; x += 2)
            if (lit.getPixelAt (x, y) != resting.getPixelAt (x, y))
            {
                const juce::Point<float> p (static_cast<float> (x), static_cast<float> (y));
                bool inPicture = false;
                for (auto s : { Page::bodyModel, Page::resonanceCore, Page::materialBlend, Page::surfaceCharacter })
                    inPicture = inPicture || bodypictures::pictureBox (page.getSectionBounds (s)).expanded (2).contains (p);
                ++(inPicture ? changedInPictures : changedOutside);
            }
    EXPECT_GT (changedInPictures, 500);
    EXPECT_EQ (changedOutside, 0);

    // Caption over the combo and the section titles in their accents.
    EXPECT_GT (editortest::brightness (editortest::brightestPixel (lit, { 90, 106, 80, 12 })), 500);
    EXPECT_GT (editortest::warmth (editortest::brightestPixel (lit, { 30, 20, 90, 20 })), 60);
}

TEST_F (MorphPageFixture, VariantBarAndBodyTypesScreenshot)
{
    // The variant bar's far end: only the track at variant 0, the lit value at variant 1.
    const auto barEnd = [&] (float variant)
    {
        set ("halmoBodyVariant", variant);
        return editortest::pixel (editortest::paintOnBackground (page, 1.0f), 234.0f, 156.0f);
    };
    EXPECT_GT (editortest::brightness (barEnd (1.0f)), editortest::brightness (barEnd (0.0f)) + 100);

    // Every body type's BODY MODEL picture, one above the other, for people to look at; and each
    // different from its neighbour.
    const auto section = page.getSectionBounds (Page::bodyModel);
    juce::Image sheet (juce::Image::ARGB, section.getWidth(), 7 * 130, true);
    juce::Image previous;
    {
        juce::Graphics g (sheet);
        for (int type = 0; type < 7; ++type)
        {
            set ("morphMode", static_cast<float> (type));
            set ("halmoBodyVariant", static_cast<float> (type) / 6.0f);
            const auto image = editortest::paintOnBackground (page, 1.0f).getClippedImage ({ section.getX(), 56, section.getWidth(), 130 });
            g.drawImageAt (image, 0, 130 * type);

            if (previous.isValid())
                EXPECT_FALSE (editortest::sameImage (image.createCopy(), previous)) << type;
            previous = image.createCopy();
        }
    }
    editortest::writeScreenshot (sheet, "body-page-types.png");
}

TEST_F (MorphPageFixture, TooSmallAPageDrawsItsCardsButNoPictures)
{
    page.setBounds (0, 0, 110, 140);   // sections 31 x 46: no room for a picture box
    const auto image = editortest::paintOnBackground (page, 1.0f);

    const auto section = page.getSectionBounds (Page::bodyModel);
    EXPECT_EQ (section, Rect (18, 18, 31, 46));
    EXPECT_NE (editortest::pixel (image, 30.0f, 40.0f), editortest::pixel (image, 5.0f, 5.0f)) << "the card is drawn";
}
} // namespace morphpagetests
} // namespace
