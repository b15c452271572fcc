/*
 * Builds the plug-in window and tears it down. The initialiser list makes the orbs, the vision
 * core, the seven pages and the thirteen macro knobs. The body gives every label, button and combo
 * box its text, ID, colours, look-and-feel and handler, and adds the children in a fixed order. It
 * then opens the view the processor remembers, binds controls to parameters and starts the refresh
 * timer. Destruction stops the timer, drops the attachments before their controls and detaches the
 * shared look-and-feels. The three list helpers build a fresh vector or array on each call; this
 * file and page selection loop over them.
 */
#include "editor/PluginEditor.h"

#include "editor/AboutOverlay.h"
#include "editor/ButtonLookAndFeel.h"
#include "editor/ComboLookAndFeel.h"
#include "editor/KnobSupport.h"
#include "editor/MacroOrb.h"
#include "editor/MainViewControls.h"
#include "editor/SmallMacroKnob.h"
#include "editor/VisionCore.h"
#include "editor/pages/EnginePage.h"
#include "editor/pages/EnvPage.h"
#include "editor/pages/FxPage.h"
#include "editor/pages/LfoPage.h"
#include "editor/pages/MatrixPage.h"
#include "editor/pages/MorphPage.h"
#include "editor/pages/PresetsPage.h"

namespace
{
using Editor = QuoraneHalmoAudioProcessorEditor;

// Knob i takes caption and accent from mainview::macroKnobRows[i]. The constructor binds that same
// row's parameterId to it, so array index, MacroKnob enumerator and knobAttachments entry all
// refer to one row.
std::array<std::unique_ptr<Editor::SmallMacroKnob>, Editor::numMacroKnobs> makeMacroKnobs()
{
    std::array<std::unique_ptr<Editor::SmallMacroKnob>, Editor::numMacroKnobs> knobs;

    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i] = std::make_unique<Editor::SmallMacroKnob> (mainview::macroKnobRows[i].caption,
                                                             juce::Colour (mainview::macroKnobRows[i].accent));
    return knobs;
}

// Every label here uses the plain style; only the height differs.
void setLabelFont (juce::Label& label, float height)
{
    label.setFont (juce::Font (height, juce::Font::plain));
}
} // namespace

QuoraneHalmoAudioProcessorEditor::QuoraneHalmoAudioProcessorEditor (QuoraneHalmoAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      exciterOrb (std::make_unique<MacroOrb> ("EXCITER", juce::Colour (0xFFAF6529))),
      stringOrb (std::make_unique<MacroOrb> ("STRING", juce::Colour (0xFF135656))),
      visionCore (std::make_unique<VisionCore> (p)),
      enginePage (std::make_unique<EnginePage> (p)),
      morphPage (std::make_unique<MorphPage> (p)),
      envPage (std::make_unique<EnvPage> (p)),
      lfoPage (std::make_unique<LfoPage> (p)),
      fxPage (std::make_unique<FxPage> (p)),
      matrixPage (std::make_unique<MatrixPage> (p)),
      presetsPage (std::make_unique<PresetsPage> (*this, p)),
      macroKnobs (makeMacroKnobs())
{
    // setSize already runs resized; it places the About overlay only once there is one.
    setSize (designWidth, designHeight);
    // Resizable, with a corner resizer, between the limits below.
    setResizable (true, true);
    // The limits are 0.75 and 2 times the design size: 885 x 540 and 2360 x 1440.
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    // The aspect ratio is locked to 1180 / 720, about 1.639, so the uniform design transform never
    // leaves a letterbox once the user resizes.
    getConstrainer()->setFixedAspectRatio (static_cast<double> (designWidth) / static_cast<double> (designHeight));

    // Labels that only show text let clicks through to the knobs their bounds overlap.
    titleLabel.setText (mainview::productName, juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.92f));
    setLabelFont (titleLabel, 21.0f);
    titleLabel.setInterceptsMouseClicks (false, false);

    subtitleLabel.setText (mainview::productSubtitle, juce::dontSendNotification);
    subtitleLabel.setJustificationType (juce::Justification::centred);
    subtitleLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.52f));
    setLabelFont (subtitleLabel, 11.0f);
    subtitleLabel.setInterceptsMouseClicks (false, false);

    for (size_t i = 0; i < tabButtons.size(); ++i)
    {
        tabButtons[i].setButtonText (mainview::tabTexts[i]);
        tabButtons[i].setComponentID ("tab-button");
        // A tab never toggles itself; only selectPage sets the toggle states, so exactly one tab
        // reads as on.
        tabButtons[i].setClickingTogglesState (false);
        // The page index is captured by value: tab i calls selectPage (i), and 0 is the main view.
        tabButtons[i].onClick = [this, page = static_cast<int> (i)] { selectPage (page); };
    }

    inspireButton.setButtonText ("INSPIRE");
    evolveButton.setButtonText ("EVOLVE");

    modeLabel.setText ("Performance mode:", juce::dontSendNotification);
    modeLabel.setJustificationType (juce::Justification::centredLeft);
    setLabelFont (modeLabel, 15.2f);
    modeLabel.setColour (juce::Label::textColourId, juce::Colour::fromRGB (230, 173, 113).withAlpha (0.92f));
    modeLabel.setInterceptsMouseClicks (false, false);

    for (size_t i = 0; i < modeButtons.size(); ++i)
        modeButtons[i].setButtonText (mainview::modeButtonTexts[i]);

    for (size_t i = 0; i < effectToggles.size(); ++i)
        effectToggles[i].setButtonText (mainview::effectToggleRows[i].text);

    aboutButton.setButtonText ("ABOUT");
    previousButton.setButtonText ("<");
    nextButton.setButtonText (">");
    favouriteButton.setButtonText (juce::String::charToString (static_cast<juce::juce_wchar> (0x2606)));   // hollow star
    saveButton.setButtonText ("SAVE");
    loadButton.setButtonText ("LOAD");

    for (auto* button : styledButtons())
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colours::black.withAlpha (0.2f));
        button->setColour (juce::TextButton::textColourOffId, juce::Colours::white.withAlpha (0.78f));
        button->setLookAndFeel (&buttonLookAndFeel());
    }

    inspireButton.setComponentID ("primary-action");
    evolveButton.setComponentID ("secondary-action");

    // Mode buttons share the tab look. Their toggle state comes only from
    // refreshPerformanceButtons, which reads the parameter tree, so a host change to the mode
    // shows too.
    for (size_t i = 0; i < modeButtons.size(); ++i)
    {
        modeButtons[i].setComponentID ("tab-button");
        modeButtons[i].setClickingTogglesState (false);
        modeButtons[i].onClick = [this, mode = static_cast<int> (i)] { performanceModeClicked (mode); };
    }

    // Needs only the tree, so it can run before any attachment exists.
    refreshPerformanceButtons();

    for (auto& toggle : effectToggles)
    {
        toggle.setComponentID ("effect-toggle");
        // Effect toggles do flip on click; their ButtonAttachment writes the new state to the
        // parameter.
        toggle.setClickingTogglesState (true);
    }

    // The editor paints the output dial itself; the slider only holds the value and takes the drag.
    setUpTransparentRotarySlider (outputSlider);
    // Starting range and value before binding. Under the 0.001 step, 28 / 39 (about 0.71795) snaps
    // to 0.718. The outputAttachment created later replaces both with the "output" parameter's
    // own.
    outputSlider.setRange (0.0, 1.0, 0.001);
    outputSlider.setValue (28.0 / 39.0, juce::sendNotificationAsync);
    // The dial is painted by the editor, so any value change must repaint the whole editor.
    outputSlider.onValueChange = [this] { repaint(); };

    aboutButton.onClick = [this] { openAbout(); };
    previousButton.onClick = [this] { stepPreset (-1); };
    nextButton.onClick = [this] { stepPreset (1); };
    // The preset list depends on the category, so the menus are rebuilt before the now-selected
    // preset is loaded.
    categoryBox.onChange = [this]
    {
        refreshPresetMenus();
        loadSelectedPreset();
    };
    presetBox.onChange = [this] { loadSelectedPreset(); };
    favouriteButton.onClick = [this] { toggleFavourite(); };
    saveButton.onClick = [this] { savePresetToFile(); };
    loadButton.onClick = [this] { loadPresetFromFile(); };

    // Both boxes share one look: transparent fill, faint outline, centred text and the shared
    // combo look-and-feel.
    for (auto* box : { &categoryBox, &presetBox })
    {
        box->setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
        box->setColour (juce::ComboBox::outlineColourId, juce::Colours::white.withAlpha (0.1f));
        box->setColour (juce::ComboBox::textColourId, juce::Colours::white.withAlpha (static_cast<juce::uint8> (199)));
        box->setColour (juce::ComboBox::arrowColourId, juce::Colours::white.withAlpha (static_cast<juce::uint8> (158)));
        box->setJustificationType (juce::Justification::centred);
        box->setLookAndFeel (&comboLookAndFeel());
    }

    inspireButton.onClick = [this] { inspireSound(); };
    evolveButton.onClick = [this] { evolveSound(); };

    // Tabs first and pages next, hidden; then the main view, whose later children lie in front.
    // No tab shares space with a page or a main-view control (ViewNavigation.h).
    for (auto& tab : tabButtons)
        addAndMakeVisible (tab);

    // Pages are added hidden; selectPage below shows at most one of them.
    for (auto* page : pageComponents())
        addChildComponent (page);

    for (auto* control : mainViewControls())
        addAndMakeVisible (control);

    // The overlay comes last and is brought to front, so it covers every other child when shown.
    // It starts hidden and fills the editor.
    aboutOverlay = std::make_unique<AboutOverlay> (*this);
    aboutOverlay->setInterceptsMouseClicks (true, true);
    addChildComponent (aboutOverlay.get());
    aboutOverlay->toFront (false);
    aboutOverlay->setBounds (getLocalBounds());

    // A new instance opens on the main view; a window opened again shows the view the last one showed.
    selectPage (processor.editorPageIndex);

    // Each attachment takes its parameter's range and value at once and keeps control and
    // parameter in step from then on; a user edit is written inside a change gesture.
    auto& tree = processor.parameters;
    exciterAttachment = std::make_unique<SliderAttachment> (tree, "aether", exciterOrb->slider);
    stringAttachment = std::make_unique<SliderAttachment> (tree, "drift", stringOrb->slider);
    visionCoreAttachment = std::make_unique<SliderAttachment> (tree, "morphMode", visionCore->slider);
    outputAttachment = std::make_unique<SliderAttachment> (tree, "output", outputSlider);

    for (size_t i = 0; i < macroKnobs.size(); ++i)
        knobAttachments.push_back (std::make_unique<SliderAttachment> (tree, mainview::macroKnobRows[i].parameterId, macroKnobs[i]->slider));

    for (size_t i = 0; i < effectToggles.size(); ++i)
        toggleAttachments.push_back (std::make_unique<ButtonAttachment> (tree, mainview::effectToggleRows[i].parameterId, effectToggles[i]));

    // Runs after the attachments, so the menus, the disabled and dimmed controls and the FX page
    // match the bound parameter values.
    refreshPresetMenus();
    applyPerformanceAvailability();
    fxPage->applyPerformanceMode();
    // From here timerCallback runs every 50 ms until the destructor stops it.
    startTimer (refreshIntervalMs);
}

QuoraneHalmoAudioProcessorEditor::~QuoraneHalmoAudioProcessorEditor()
{
    // Stopped first, so no timer callback reaches a control while the members below are being
    // reset.
    stopTimer();

    // Drops only the editor's share; an open dialog's callback may still hold the chooser.
    fileChooser.reset();
    aboutOverlay.reset();

    // Bindings go before the controls they watch.
    outputAttachment.reset();
    visionCoreAttachment.reset();
    stringAttachment.reset();
    exciterAttachment.reset();
    // Each vector's attachments go before the knobs and toggles they watch, which are members
    // declared earlier and destroyed later.
    knobAttachments.clear();
    toggleAttachments.clear();

    // The look-and-feels are shared by every editor in the process: no control may die pointing at one.
    for (auto* button : styledButtons())
        button->setLookAndFeel (nullptr);

    // The combo boxes are not in styledButtons, so they are detached here by hand.
    categoryBox.setLookAndFeel (nullptr);
    presetBox.setLookAndFeel (nullptr);
}

// 8 tabs, INSPIRE, EVOLVE, 4 mode buttons, 6 effect toggles and 6 preset-bar buttons: 26 pointers,
// rebuilt on each call.
std::vector<juce::TextButton*> QuoraneHalmoAudioProcessorEditor::styledButtons()
{
    std::vector<juce::TextButton*> buttons;

    for (auto& tab : tabButtons)
        buttons.push_back (&tab);

    buttons.push_back (&inspireButton);
    buttons.push_back (&evolveButton);

    for (auto& button : modeButtons)
        buttons.push_back (&button);

    for (auto& toggle : effectToggles)
        buttons.push_back (&toggle);

    for (auto* button : { &aboutButton, &previousButton, &nextButton, &favouriteButton, &saveButton, &loadButton })
        buttons.push_back (button);

    return buttons;
}

std::vector<juce::Component*> QuoraneHalmoAudioProcessorEditor::mainViewControls()
{
    // 3 + 13 knobs + 14 listed controls + 4 mode buttons + 6 toggles = 40. selectPage hides or
    // shows all of them together.
    std::vector<juce::Component*> controls { exciterOrb.get(), stringOrb.get(), visionCore.get() };

    for (auto& knob : macroKnobs)
        controls.push_back (knob.get());

    // aboutButton is in this list, so selectPage, after hiding the main view here, shows it again
    // on every page.
    for (juce::Component* control : std::initializer_list<juce::Component*> {
             &titleLabel, &subtitleLabel, &outputSlider, &aboutButton, &previousButton, &nextButton,
             &favouriteButton, &saveButton, &loadButton, &categoryBox, &presetBox, &inspireButton,
             &evolveButton, &modeLabel })
        controls.push_back (control);

    for (auto& button : modeButtons)
        controls.push_back (&button);

    for (auto& toggle : effectToggles)
        controls.push_back (&toggle);

    return controls;
}

// Element i is page i + 1. The order must match the tab texts, since tab i + 1 shows element i and
// selectPage hides the page it leaves by that index.
std::array<juce::Component*, 7> QuoraneHalmoAudioProcessorEditor::pageComponents()
{
    return { enginePage.get(), morphPage.get(), envPage.get(), lfoPage.get(), fxPage.get(), matrixPage.get(), presetsPage.get() };
}
