#include "editor/PluginEditor.h"
#include "editor/pages/PresetsPage.h"
#include "presets/PresetLibrary.h"

using Editor = QuoraneHalmoAudioProcessorEditor;

namespace
{
const juce::String filledStar = juce::String::charToString (static_cast<juce::juce_wchar> (0x2605));
const juce::String hollowStar = juce::String::charToString (static_cast<juce::juce_wchar> (0x2606));

// Where the current preset stands among the entries, or -1. A listed preset is found by its
// index alone; an unsaved sound (index -1) by its name, as the list shows no index for it.
int currentPresetPosition (const std::vector<Editor::PresetBarEntry>& entries, const QuoraneHalmoAudioProcessor& processor)
{
    for (size_t position = 0; position < entries.size(); ++position)
    {
        const auto& entry = entries[position];
        if (processor.currentPresetIndex >= 0 ? entry.index == processor.currentPresetIndex
                                              : entry.name == processor.currentPresetName)
            return static_cast<int> (position);
    }
    return -1;
}

void refreshPresetsPage (Editor::PresetsPage& page)
{
    page.refreshCategoryBox();
    page.rebuildRows (true);
    page.repaint();
}
} // namespace

std::vector<Editor::PresetBarEntry> QuoraneHalmoAudioProcessorEditor::presetEntriesForCategory (const juce::String& category)
{
    using namespace presetlibrary;
    const int factoryCount = processor.getFactoryPresetCount();
    const int presetCount = factoryCount + static_cast<int> (processor.userPresets.size());
    const bool favouritesOnly = category == favouritesCategory;

    // Favourites first, then the others, each in combined order: the order of the library's names.
    std::vector<PresetBarEntry> favourites, others;
    for (int index = 0; index < presetCount; ++index)
    {
        const bool isFactory = index < factoryCount;
        const auto& preset = isFactory ? processor.factoryPresets[static_cast<size_t> (index)]
                                       : processor.userPresets[static_cast<size_t> (index - factoryCount)];
        const bool favourite = processor.isFavouritePreset (preset.name, isFactory);
        const bool belongs = favouritesOnly ? favourite
                                            : (category == allSoundsCategory || category == preset.category
                                               || (! isFactory && category == userCategory));
        if (belongs)
            (favourite ? favourites : others).push_back ({ index, preset.name, favourite });
    }

    favourites.insert (favourites.end(), others.begin(), others.end());
    return favourites;
}

juce::String QuoraneHalmoAudioProcessorEditor::selectedPresetCategory() const
{
    const auto text = categoryBox.getText();
    return text.isNotEmpty() ? text : juce::String (presetlibrary::allSoundsCategory);
}

void QuoraneHalmoAudioProcessorEditor::refreshPresetMenus()
{
    const auto previous = selectedPresetCategory();

    // Item id - 1 indexes the list a box was filled from, in both boxes.
    const auto categories = processor.getPresetCategories();
    categoryBox.clear (juce::dontSendNotification);
    for (int i = 0; i < categories.size(); ++i)
        categoryBox.addItem (categories[i], i + 1);

    const auto category = categories.contains (previous) ? previous : juce::String (presetlibrary::allSoundsCategory);
    categoryBox.setSelectedId (categories.indexOf (category) + 1, juce::dontSendNotification);

    const auto entries = presetEntriesForCategory (category);
    presetBox.clear (juce::dontSendNotification);
    for (size_t j = 0; j < entries.size(); ++j)
        presetBox.addItem ((entries[j].favourite ? filledStar : hollowStar) + " " + entries[j].name, static_cast<int> (j) + 1);

    // Only shown: when the current preset is not in the category its first item is selected
    // while the sound stays as it is.
    if (! entries.empty())
        presetBox.setSelectedId (juce::jmax (0, currentPresetPosition (entries, processor)) + 1, juce::dontSendNotification);

    refreshFavouriteStar();
    refreshPresetsPage (*presetsPage);
}

void QuoraneHalmoAudioProcessorEditor::refreshFavouriteStar()
{
    const bool favourite = processor.isCurrentPresetFavourite();
    favouriteButton.setButtonText (favourite ? filledStar : hollowStar);
    favouriteButton.setColour (juce::TextButton::textColourOffId, favourite ? juce::Colour (0xFFF7C167) : juce::Colour (0xB2FFFFFF));
    favouriteButton.repaint();
}

void QuoraneHalmoAudioProcessorEditor::loadSelectedPreset()
{
    const auto entries = presetEntriesForCategory (selectedPresetCategory());
    const int id = presetBox.getSelectedId();
    if (id < 1 || id > static_cast<int> (entries.size()))
        return;

    // The current preset is not loaded again: that would throw away the user's unsaved edits
    // when a category change lands on the preset already playing.
    const int index = entries[static_cast<size_t> (id - 1)].index;
    if (index == processor.currentPresetIndex)
        return;

    processor.loadPresetByIndex (index);
    refreshPresetMenus();
}

void QuoraneHalmoAudioProcessorEditor::stepPreset (int delta)
{
    const auto entries = presetEntriesForCategory (selectedPresetCategory());
    const int count = static_cast<int> (entries.size());
    if (count == 0)
        return;

    // A box showing a generated sound's text has nothing selected: the step starts from the
    // current preset, or from the first item when the list does not hold it.
    int current = presetBox.getSelectedId();
    if (current < 1 || current > count)
        current = juce::jmax (0, currentPresetPosition (entries, processor)) + 1;

    const int next = ((current - 1 + delta) % count + count) % count + 1;
    presetBox.setSelectedId (next, juce::sendNotificationSync);
}

void QuoraneHalmoAudioProcessorEditor::toggleFavourite()
{
    processor.toggleCurrentPresetFavourite();
    refreshFavouriteStar();
    refreshPresetMenus();
}

// A generated sound is unsaved and in no list: the preset box shows a fixed text with no item
// selected and keeps its items; the category box is left alone.
void QuoraneHalmoAudioProcessorEditor::inspireSound()
{
    processor.inspireNewSound();
    presetBox.setText ("Inspired Sound", juce::dontSendNotification);
    refreshFavouriteStar();
    refreshPresetsPage (*presetsPage);
}

void QuoraneHalmoAudioProcessorEditor::evolveSound()
{
    processor.evolveCurrentSound();
    presetBox.setText ("Evolved Halmo", juce::dontSendNotification);
    refreshFavouriteStar();
    refreshPresetsPage (*presetsPage);
}
