#include "editor/PluginEditor.h"
#include "editor/pages/PresetsPage.h"
#include "presets/PresetFolder.h"

using Editor = QuoraneHalmoAudioProcessorEditor;

namespace
{
const juce::String filledStar = juce::String::charToString (static_cast<juce::juce_wchar> (0x2605));
const juce::String hollowStar = juce::String::charToString (static_cast<juce::juce_wchar> (0x2606));

// Where the current preset stands among the entries, or -1.
int currentPresetPosition (const std::vector<Editor::PresetBarEntry>& entries, const Editor& editor)
{
    for (size_t position = 0; position < entries.size(); ++position)
        if (editor.isCurrentPresetEntry (entries[position].index, entries[position].name))
            return static_cast<int> (position);
    return -1;
}
} // namespace

std::vector<Editor::PresetBarEntry> QuoraneHalmoAudioProcessorEditor::presetEntriesForCategory (const juce::String& category)
{
    const int factoryCount = processor.presetLibrary.getFactoryPresetCount();
    std::vector<PresetBarEntry> entries;
    for (const int index : processor.presetLibrary.getPresetIndicesForCategory (category))
    {
        const auto name = processor.presetLibrary.getPresetRecord (index).name;
        entries.push_back ({ index, name, processor.presetLibrary.isFavouritePreset (name, index < factoryCount) });
    }
    return entries;
}

bool QuoraneHalmoAudioProcessorEditor::isCurrentPresetEntry (int index, const juce::String& name) const
{
    return name == processor.currentPreset.name && (processor.currentPreset.index < 0 || index == processor.currentPreset.index);
}

juce::String QuoraneHalmoAudioProcessorEditor::selectedPresetCategory() const
{
    const auto text = categoryBox.getText();
    return text.isNotEmpty() ? text : juce::String (presetlibrary::allSoundsCategory);
}

void QuoraneHalmoAudioProcessorEditor::refreshPresetMenus()
{
    // Other instances share the favourites file: what they saved since it was last read is taken
    // in before any star is drawn, here and on the presets page.
    processor.presetLibrary.refreshFavourites();

    const auto previous = selectedPresetCategory();

    // Item id - 1 indexes the list a box was filled from, in both boxes.
    const auto categories = processor.presetLibrary.getPresetCategories();
    categoryBox.clear (juce::dontSendNotification);
    for (int i = 0; i < categories.size(); ++i)
        if (categories[i].isNotEmpty())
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
        presetBox.setSelectedId (juce::jmax (0, currentPresetPosition (entries, *this)) + 1, juce::dontSendNotification);

    refreshFavouriteStar();
    presetsPage->refreshAll();
}

void QuoraneHalmoAudioProcessorEditor::refreshFavouriteStar()
{
    const bool favourite = processor.presetLibrary.isCurrentPresetFavourite();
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
    if (index == processor.currentPreset.index)
        return;

    processor.presetLibrary.loadPresetByIndex (index);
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
        current = juce::jmax (0, currentPresetPosition (entries, *this)) + 1;

    const int next = ((current - 1 + delta) % count + count) % count + 1;
    presetBox.setSelectedId (next, juce::sendNotificationSync);
}

void QuoraneHalmoAudioProcessorEditor::toggleFavourite()
{
    processor.presetLibrary.toggleCurrentPresetFavourite();
    refreshPresetMenus();
}

// A generated sound is unsaved and in no list: the preset box shows a fixed text with no item
// selected and keeps its items; the category box is left alone.
void QuoraneHalmoAudioProcessorEditor::inspireSound()
{
    processor.presetLibrary.inspireNewSound();
    presetBox.setText ("Inspired Sound", juce::dontSendNotification);
    refreshFavouriteStar();
    presetsPage->refreshAll();
}

void QuoraneHalmoAudioProcessorEditor::evolveSound()
{
    processor.presetLibrary.evolveCurrentSound();
    presetBox.setText ("Evolved Halmo", juce::dontSendNotification);
    refreshFavouriteStar();
    presetsPage->refreshAll();
}
