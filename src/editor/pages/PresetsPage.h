#pragma once

#include "editor/PluginEditor.h"

#include <array>
#include <utility>
#include <vector>

// The presets page (tab "Presets"): the preset library filtered by source, category and search
// text, a row list that loads a preset as soon as a row is selected, the preset actions (reload,
// favourite, file dialogs, three sound generators) and two live panels that describe the current
// sound. The editor builds it hidden over the whole design area and calls its refreshes after
// every preset action of the main view, shown or not. Message thread only.
//
//   PresetsPage.cpp         construction, filters, rows, selection and the row drawing
//   PresetsPageActions.cpp  the seven action buttons and the sound generators
//   PresetsPagePaint.cpp    layout, the panels, their value texts and the timer
class QuoraneHalmoAudioProcessorEditor::PresetsPage : public juce::Component,
                                                      public juce::ListBoxModel,
                                                      public juce::Timer
{
public:
    static constexpr int timerIntervalMs = 125;

    // One listed preset: its combined index and copies of what the row shows.
    struct PresetListRow
    {
        int index = -1;
        juce::String name;
        juce::String category;
        bool isFactory = false;
        bool isFavourite = false;
    };

    PresetsPage (QuoraneHalmoAudioProcessorEditor& editor, QuoraneHalmoAudioProcessor& processor);
    ~PresetsPage() override;

    //==========================================================================================
    // Filters and rows (PresetsPage.cpp)

    // Refills the category list, keeping the chosen category while it still exists (else "All
    // Sounds"). Notifies nobody: the caller rebuilds the rows.
    void refreshCategoryBox();
    // Rebuilds the rows from the library and the filters. With keepSelection the current preset's
    // row is selected (an unsaved sound's by name), otherwise none; never loads a preset.
    void rebuildRows (bool keepSelection);
    void refreshAll();
    // Loads the row's preset, then refreshes the editor's preset bar and this page. A row outside
    // the list does nothing.
    void loadRow (int row);

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;

    //==========================================================================================
    // Actions (PresetsPageActions.cpp)

    // INSPIRE (both false), EVOLVE or FACTORY IDEA (which wins): applies a generated sound,
    // names it in the editor's preset box and leaves no row selected. Nothing is saved.
    void generateSound (bool evolve, bool factoryIdea);

    // The FACTORY IDEA candidates for a category text (already trimmed), as combined indices in
    // the library's list order: the factory presets of that category, or every factory preset
    // for "All Sounds", "User", "Favourites" and an empty text. Never a user preset.
    static std::vector<int> factoryIdeaCandidates (PresetLibrary& library, const juce::String& categoryText);

    // The FACTORY IDEA pick among `count` candidates, seeded from the millisecond counter, the
    // page's address and the count: the same inputs always give the same position 0..count-1.
    static int factoryIdeaPick (juce::uint32 milliseconds, juce::uint32 addressBits, int count);

    //==========================================================================================
    // Layout and painting (PresetsPagePaint.cpp)
    void resized() override;
    void paint (juce::Graphics&) override;
    // While the page shows, repaints the two live panels; a hidden page does nothing.
    void timerCallback() override;

    // Value texts of the live panels.
    static juce::String percentText (double value);
    static juce::String decibelText (double gain);
    // Rows of the live panels for a sound: (label, value) in drawing order.
    using Line = std::pair<juce::String, juce::String>;
    static std::array<Line, 5> overviewLines (const PresetRecord& sound);
    static std::array<Line, 4> snapshotLines (const PresetRecord& sound);
    // "Factory" or "User / Unsaved", the category and the body type of the sound.
    static juce::String overviewInfoText (bool isFactory, const juce::String& category, const PresetRecord& sound);
    // The meters: label, value 0..1 (unclamped here) and accent.
    struct Meter
    {
        const char* label;
        float value;
        juce::uint32 accent;
    };
    static std::array<Meter, 6> snapshotMeters (const PresetRecord& sound);

    //==========================================================================================
    // Members, in construction order (destruction runs in reverse). Public so tests reach them.
    QuoraneHalmoAudioProcessorEditor& editor;
    QuoraneHalmoAudioProcessor& processor;

    juce::ComboBox sourceBox;
    juce::ComboBox categoryBox;
    juce::TextEditor searchBox;
    juce::ListBox presetList { "Preset Browser" };

    juce::TextButton loadSelectedButton;
    juce::TextButton favouriteButton;
    juce::TextButton saveUserButton;
    juce::TextButton loadFileButton;
    juce::TextButton inspireButton;
    juce::TextButton evolveButton;
    juce::TextButton factoryIdeaButton;

    std::vector<PresetListRow> rows;
    bool suppressSelectionCallback = false;

    juce::Rectangle<int> browserArea, actionArea, overviewArea, snapshotArea;

private:
    void sourceChanged();
    // A change of source, category or search text: rebuilds the rows (keeping the selection).
    void filtersChanged();
    void setUpButtons();
    std::array<juce::TextButton*, 7> buttonsInAddOrder();

    void drawPanel (juce::Graphics&, juce::Rectangle<int> area, const juce::String& title, const juce::String& subtitle, juce::Colour accent);
    void drawOverviewPanel (juce::Graphics&);
    void drawSnapshotPanel (juce::Graphics&);
    void drawBrowserDecorations (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsPage)
};
