#pragma once

#include "editor/PluginEditor.h"

// The presets page (tab "Presets"): the preset library filtered by source, category and search
// text, with the preset actions. The editor builds it hidden over the whole design area and
// calls its refreshes after every preset action of the main view.
class QuoraneHalmoAudioProcessorEditor::PresetsPage : public juce::Component
{
public:
    PresetsPage (QuoraneHalmoAudioProcessorEditor& editor, QuoraneHalmoAudioProcessor& processor);
    ~PresetsPage() override = default;

    // Refills the category list, keeping the chosen category while it still exists.
    void refreshCategoryBox();
    // Rebuilds the rows from the library and the filters; never loads a preset.
    void rebuildRows (bool keepSelection);

private:
    QuoraneHalmoAudioProcessorEditor& editor;
    QuoraneHalmoAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsPage)
};
