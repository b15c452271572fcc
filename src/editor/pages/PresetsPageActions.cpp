/*
 * Wires the presets page's seven buttons to their actions and carries out FACTORY IDEA.
 * setUpButtons gives each button its text, component ID, colours, look-and-feel and click handler
 * from one table. INSPIRE and EVOLVE go straight to the editor. FACTORY IDEA builds a list of
 * factory presets for the chosen category with factoryIdeaCandidates, picks one with
 * factoryIdeaPick, or makes an inspired sound when the list is empty. It then applies the sound to
 * the parameters and refreshes the preset box, the favourite star and the page.
 */
#include "editor/pages/PresetsPage.h"

#include "editor/ButtonLookAndFeel.h"
#include "presets/PresetFolder.h"

#include <cstdint>

namespace
{
// A category text that names a category of presets, as against the lists "All Sounds", "User" and
// "Favourites" (and an empty text), which FACTORY IDEA takes as the whole factory bank.
bool namesPresetCategory (const juce::String& categoryText)
{
    // Any other non-empty text counts as a category, even one that matches no preset;
    // generateSound then falls back to an inspired sound stamped with that text.
    return categoryText.isNotEmpty() && categoryText != presetlibrary::allSoundsCategory && categoryText != presetlibrary::userCategory
           && categoryText != presetlibrary::favouritesCategory;
}
} // namespace

// Pointers to the seven member buttons in a fixed order; the array size has to change whenever a
// button is added or removed from this list.
std::array<juce::TextButton*, 7> QuoraneHalmoAudioProcessorEditor::PresetsPage::buttonsInAddOrder()
{
    return { &loadSelectedButton, &favouriteButton, &saveUserButton, &loadFileButton, &inspireButton, &evolveButton, &factoryIdeaButton };
}

void QuoraneHalmoAudioProcessorEditor::PresetsPage::setUpButtons()
{
    // The table entries hold references to the page's own buttons, so the table must live no
    // longer than this function, which it does.
    struct ButtonSetUp
    {
        juce::TextButton& button;
        juce::String text;
        const char* componentId;
        std::function<void()> click;
    };

    const ButtonSetUp setUps[] {
        { loadSelectedButton, "LOAD SELECTED", "primary-action", [this] { loadRow (presetList.getSelectedRow (0)); } },
        { favouriteButton, juce::String::charToString ((juce::juce_wchar) 0x2605) + "  FAVOURITE", "secondary-action", [this]
          {
              processor.presetLibrary.toggleCurrentPresetFavourite();
              editor.refreshPresetMenus(); // refreshes this page too
          } },
        { saveUserButton, "SAVE USER PRESET", "secondary-action", [this] { editor.savePresetToFile(); } },
        { loadFileButton, "LOAD FROM FILE", "secondary-action", [this] { editor.loadPresetFromFile(); } },
        { inspireButton, "INSPIRE", "primary-action", [this] { generateSound (false, false); } },
        { evolveButton, "EVOLVE", "secondary-action", [this] { generateSound (true, false); } },
        { factoryIdeaButton, "FACTORY IDEA", "primary-action", [this] { generateSound (false, true); } },
    };

    // Every button gets the same dark fill and pale text; only the text, component ID and handler
    // differ from row to row.
    for (const auto& setUp : setUps)
    {
        setUp.button.setButtonText (setUp.text);
        setUp.button.setComponentID (setUp.componentId);
        setUp.button.setColour (juce::TextButton::buttonColourId, juce::Colours::black.withAlpha ((juce::uint8) 0x33));
        setUp.button.setColour (juce::TextButton::textColourOffId, juce::Colours::white.withAlpha ((juce::uint8) 0xCC));
        setUp.button.setLookAndFeel (&buttonLookAndFeel());
        setUp.button.onClick = setUp.click;
    }
}

// Without a named category, the search runs over the All Sounds list. With one, it uses that
// category's list and also keeps only records whose category equals the text exactly. Indices at
// or above the factory count are dropped, so only the lowest getFactoryPresetCount indices count
// as factory presets. The result is empty when nothing matches.
std::vector<int> QuoraneHalmoAudioProcessorEditor::PresetsPage::factoryIdeaCandidates (PresetLibrary& library, const juce::String& categoryText)
{
    const bool restricted = namesPresetCategory (categoryText);
    const auto listCategory = restricted ? categoryText : juce::String (presetlibrary::allSoundsCategory);
    const int factoryCount = library.getFactoryPresetCount();

    std::vector<int> candidates;
    for (const int index : library.getPresetIndicesForCategory (listCategory))
        if (index < factoryCount && (! restricted || library.getPresetRecord (index).category == categoryText))
            candidates.push_back (index);
    return candidates;
}

// Returns -1 when count is zero or negative. Otherwise it returns a value from 0 to count - 1, for
// example 0, 1 or 2 when count is 3, from a generator seeded by the time, the address bits and the
// count.
int QuoraneHalmoAudioProcessorEditor::PresetsPage::factoryIdeaPick (juce::uint32 milliseconds, juce::uint32 addressBits, int count)
{
    if (count <= 0)
        return -1;

    const auto mixed = milliseconds ^ addressBits ^ static_cast<juce::uint32> (count) * 7919u;
    // Going through int32 first turns a mix above 2^31 into a negative seed instead of a large
    // positive one, so the seed stays within the 32-bit range.
    const auto seed = static_cast<juce::int64> (static_cast<juce::int32> (mixed));
    return juce::Random (seed).nextInt (count);
}

void QuoraneHalmoAudioProcessorEditor::PresetsPage::generateSound (bool evolve, bool factoryIdea)
{
    // INSPIRE and EVOLVE do what the main view's buttons do; that refreshes this page too.
    if (! factoryIdea)
    {
        if (evolve)
            editor.evolveSound();
        else
            editor.inspireSound();
        return;
    }

    // Trimmed so that stray spaces around a category name neither break the exact category match
    // nor make a blank box count as a category.
    const auto categoryText = categoryBox.getText().trim();
    const auto candidates = factoryIdeaCandidates (processor.presetLibrary, categoryText);

    PresetRecord sound;
    // With no candidates the sound is newly created. It keeps the named category so that it still
    // belongs to the list the user chose.
    if (candidates.empty())
    {
        sound = processor.presetLibrary.createInspiredPreset();
        if (namesPresetCategory (categoryText))
            sound.category = categoryText;
    }
    else
    {
        // The page's address adds a per-instance term to the seed, so two pages clicked within the
        // same millisecond can still pick differently. Only the low 32 bits are kept.
        const auto addressBits = static_cast<juce::uint32> (reinterpret_cast<std::uintptr_t> (this));
        const int pick = factoryIdeaPick (juce::Time::getMillisecondCounter(), addressBits, static_cast<int> (candidates.size()));
        // pick is within range here because candidates is non-empty, so factoryIdeaPick never
        // returns -1 on this path.
        sound = processor.presetLibrary.getPresetRecord (candidates[(size_t) pick]);
    }

    // The prefix goes onto the record's stored name. A picked factory preset shows up as "Factory
    // Idea - <name>" while its library record is left as it was.
    sound.name = "Factory Idea - " + sound.name;
    processor.applyPresetToParameters (sound);

    // dontSendNotification sets the box text without firing its change handler, so no preset gets
    // loaded by name.
    editor.presetBox.setText ("Factory Idea", juce::dontSendNotification);
    editor.refreshFavouriteStar();
    refreshAll();
}
