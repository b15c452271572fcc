#pragma once

#include "core/PluginProcessor.h"
#include "editor/GestureSafeSliderAttachment.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <memory>
#include <vector>

// The plug-in's window. It owns the main view's controls, the seven detail pages, the row of page
// tabs and the About overlay for its whole life, lays every child but the overlay out in a fixed
// 1180 x 720 design space and scales that space uniformly into the window.
//
// The class is spread over files by topic:
//   PluginEditor.cpp        construction, attachments, handler wiring, destruction
//   MainViewLayout.cpp      resized and the design transform
//   MainViewPaint.cpp       background, main-view outline, preset-bar panel, output dial
//   PageSelection.cpp       showMainPage and the 50 ms timer
//   PerformanceModeControl.cpp  the mode buttons and the availability of costly controls
//   AboutOverlay.cpp        the overlay and opening and closing it
//   PresetBar.cpp           the preset bar's refreshes, stepping, INSPIRE and EVOLVE
//   PresetFileDialogs.cpp   the load and save dialogs
// The nested widget and page classes have files of their own (src/editor, src/editor/pages).
class QuoraneHalmoAudioProcessorEditor : public juce::AudioProcessorEditor,
                                         private juce::Timer
{
public:
    static constexpr int designWidth = 1180;
    static constexpr int designHeight = 720;
    static constexpr int minimumWidth = 885, minimumHeight = 540;
    static constexpr int maximumWidth = 2360, maximumHeight = 1440;
    static constexpr int refreshIntervalMs = 50;

    static constexpr int numMacroKnobs = 13;
    static constexpr int numTabs = 8;
    static constexpr int numModeButtons = 4;
    static constexpr int numEffectToggles = 6;

    // Widgets and pages, each defined in its own header.
    class MacroOrb;
    class SmallMacroKnob;
    class VisionCore;
    class PageKnob;
    class AboutOverlay;
    class EnvelopeGraph;
    class EnginePage;
    class MorphPage;
    class EnvPage;
    class LfoPage;
    class FxPage;
    class MatrixPage;
    class PresetsPage;

    explicit QuoraneHalmoAudioProcessorEditor (QuoraneHalmoAudioProcessor&);
    ~QuoraneHalmoAudioProcessorEditor() override;

    //==========================================================================================
    // Layout (MainViewLayout.cpp). The transform that maps the design space into a window of the
    // given size: a uniform scale by the smaller ratio, centred.
    static juce::AffineTransform designTransformFor (int width, int height);
    juce::AffineTransform getDesignTransform() const;
    // A detail page's transform: its 1180 x 720 scaled uniformly into the design area beneath the
    // tab strip, then the design transform.
    static juce::AffineTransform pageTransformFor (int width, int height);
    void resized() override;

    //==========================================================================================
    // Painting (MainViewPaint.cpp)
    void paint (juce::Graphics&) override;

    // The output dial's level text for a value of "output": decibels to one decimal, " dB".
    static juce::String outputLevelText (double outputValue);

    // The outline that joins the two orbs and the vision core, in design coordinates.
    static juce::Path mainViewOutline();

    //==========================================================================================
    // Page selection and the editor timer (PageSelection.cpp)
    void showMainPage();
    // Shows page 1..7 alone, or the main view for 0 (indices beyond either end take the nearest);
    // the tab of the index is toggled on. Tab i selects page i. The processor keeps the index, so
    // the next window of this instance opens on the same view.
    void selectPage (int index);
    // Every 50 ms: the performance-mode buttons and costly controls follow the mode; on the main
    // view every modulation ring is set back to rest.
    void timerCallback() override;

    //==========================================================================================
    // Performance mode (PerformanceModeControl.cpp)
    void performanceModeClicked (int mode);
    void refreshPerformanceButtons();
    void applyPerformanceAvailability();

    //==========================================================================================
    // About overlay (AboutOverlay.cpp)
    void openAbout();
    void closeAbout();

    //==========================================================================================
    // Preset bar (PresetBar.cpp)
    void refreshPresetMenus();
    void refreshFavouriteStar();
    void loadSelectedPreset();
    void stepPreset (int delta);
    void toggleFavourite();
    void inspireSound();
    void evolveSound();

    // One preset as the preset box lists it. Items map to presets by the combined index, never by
    // name: a user preset may carry a factory preset's name, and the name alone would load, step
    // to and star the wrong one.
    struct PresetBarEntry
    {
        int index;
        juce::String name;
        bool favourite;
    };
    // The presets of a category, in the library's order for it.
    std::vector<PresetBarEntry> presetEntriesForCategory (const juce::String& category);
    // Whether a listed preset is the current one: the same index and name while the current
    // preset has an index, the name alone for an unsaved sound. The preset bar and the presets
    // page show it selected.
    bool isCurrentPresetEntry (int index, const juce::String& name) const;
    // The category box's text, or "All Sounds" while it shows none.
    juce::String selectedPresetCategory() const;

    //==========================================================================================
    // Preset file dialogs (PresetFileDialogs.cpp)
    void loadPresetFromFile();
    void savePresetToFile();
    // What the dialogs do with the chosen file (the empty file when the user cancelled: nothing
    // happens). True when the preset was loaded or saved; the bar then shows it under "User".
    bool loadChosenPresetFile (const juce::File& chosen);
    bool saveChosenPresetFile (const juce::File& chosen);

    //==========================================================================================
    // Children and bindings, in construction order (destruction runs in reverse). Public so the
    // nested pages and the tests can reach the controls they work with.
    QuoraneHalmoAudioProcessor& processor;

    std::unique_ptr<MacroOrb> exciterOrb;
    std::unique_ptr<MacroOrb> stringOrb;
    std::unique_ptr<VisionCore> visionCore;

    std::unique_ptr<EnginePage> enginePage;
    std::unique_ptr<MorphPage> morphPage;
    std::unique_ptr<EnvPage> envPage;
    std::unique_ptr<LfoPage> lfoPage;
    std::unique_ptr<FxPage> fxPage;
    std::unique_ptr<MatrixPage> matrixPage;
    std::unique_ptr<PresetsPage> presetsPage;

    // TONE, BODY, DAMP, WIDTH, SPACE, AIR, WARMTH, CHORUS, ENSEMBLE, DIMENSION, REVERB, GLASS, GLOW.
    enum MacroKnob { toneKnob, bodyKnob, dampKnob, widthKnob, spaceKnob, airKnob, warmthKnob,
                     chorusKnob, ensembleKnob, dimensionKnob, reverbKnob, glassKnob, glowKnob };
    std::array<std::unique_ptr<SmallMacroKnob>, numMacroKnobs> macroKnobs;

    juce::Label titleLabel;
    juce::Label subtitleLabel;

    int pageIndex = 0;
    std::array<juce::TextButton, numTabs> tabButtons;

    juce::Slider outputSlider;

    juce::TextButton aboutButton;
    juce::TextButton previousButton;
    juce::TextButton nextButton;
    juce::TextButton favouriteButton;
    juce::TextButton saveButton;
    juce::TextButton loadButton;

    juce::ComboBox categoryBox;
    juce::ComboBox presetBox;

    juce::TextButton inspireButton;
    juce::TextButton evolveButton;

    juce::Label modeLabel;
    // FULL, OPTIMAL, CPU SAVER, ULTRA SAVER: mode 0..3.
    std::array<juce::TextButton, numModeButtons> modeButtons;

    enum EffectToggle { holdToggle, sustainToggle, chorusToggle, ensembleToggle, dimensionToggle, reverbToggle };
    std::array<juce::TextButton, numEffectToggles> effectToggles;

    // A slider binding that ends its drag's gesture even when the window closes mid-drag.
    using SliderAttachment = GestureSafeSliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    std::unique_ptr<SliderAttachment> exciterAttachment;
    std::unique_ptr<SliderAttachment> stringAttachment;
    std::unique_ptr<SliderAttachment> visionCoreAttachment;
    std::unique_ptr<SliderAttachment> outputAttachment;
    std::vector<std::unique_ptr<SliderAttachment>> knobAttachments;     // in macroKnobs order
    std::vector<std::unique_ptr<ButtonAttachment>> toggleAttachments;   // in effectToggles order

    std::unique_ptr<AboutOverlay> aboutOverlay;

    // Shared with the open dialog's callback, which keeps the chooser alive after the editor drops it.
    std::shared_ptr<juce::FileChooser> fileChooser;

    // The 40 controls of the main view (page 0), in the order page selection shows and hides them:
    // orbs, vision core, knobs, title, subtitle, output slider, preset bar, INSPIRE, EVOLVE, mode
    // label and buttons, effect toggles.
    std::vector<juce::Component*> mainViewControls();

    // The seven pages for page indices 1..7, EnginePage to PresetsPage.
    std::array<juce::Component*, 7> pageComponents();

private:
    // The tabs' places for the view that shows (ViewNavigation.h).
    void layOutTabs();
    // Lets go of any mouse press that is dragging a control among `view`, as a release would.
    void releaseDragsWithin (const std::vector<juce::Component*>& view);

    // The 26 buttons that take the button look: the tabs, INSPIRE, EVOLVE, the mode and effect
    // buttons and the preset bar's six.
    std::vector<juce::TextButton*> styledButtons();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuoraneHalmoAudioProcessorEditor)
};
