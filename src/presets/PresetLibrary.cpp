/*
 * Factory and user presets share one combined index: factory presets take 0 to factoryCount − 1
 * and user presets follow. The public methods read the factory count first (through
 * getFactoryPresetCount or ensureFactoryPresets), check the index against factoryCount +
 * userPresets.size(), and only then read the record through presetAt. Favourite status is looked
 * up by name and origin. Loading a preset applies it to currentSound and then records its index
 * and origin in the current identity.
 */
#include "presets/PresetLibrary.h"

#include "presets/PresetFolder.h"

using namespace presetlibrary;

int PresetLibrary::getFactoryPresetCount()
{
    // The factory list is ensured before its size is read, so every combined count built from this
    // includes the factory bank.
    ensureFactoryPresets();
    return static_cast<int> (factoryPresets.size());
}

void PresetLibrary::loadPresetByIndex (int index)
{
    const int factoryCount = getFactoryPresetCount();
    const int userCount = static_cast<int> (userPresets.size());
    // An index out of range is ignored: nothing is applied and the current identity stays as it
    // was.
    if (index < 0 || index >= factoryCount + userCount)
        return;

    // Apply makes the record's name and category current; the index and origin follow it.
    currentSound.applyPresetToParameters (presetAt (index));
    auto identity = currentSound.getCurrentPresetIdentity();
    identity.isFactory = index < factoryCount;
    identity.index = index;
    currentSound.setCurrentPresetIdentity (identity);
}

PresetRecord PresetLibrary::getPresetRecord (int index)
{
    const int presetCount = getFactoryPresetCount() + static_cast<int> (userPresets.size());
    if (index >= 0 && index < presetCount)
        return presetAt (index);
    // An index out of range gives a default-constructed record.
    return {};
}

int PresetLibrary::findPresetIndex (const juce::String& category, const juce::String& name)
{
    const int factoryCount = getFactoryPresetCount();
    // "All Sounds" and "Favourites" match a preset of any category in the name search below.
    const bool anyCategory = category == allSoundsCategory || category == favouritesCategory;

    // A user's starred copy of a factory sound's name is the one the Favourites list means.
    if (category == favouritesCategory)
    {
        for (size_t i = 0; i < factoryPresets.size(); ++i)
            if (factoryPresets[i].name == name && isFavouritePreset (name, true))
                return static_cast<int> (i);
        for (size_t j = 0; j < userPresets.size(); ++j)
            if (userPresets[j].name == name && isFavouritePreset (name, false))
                return factoryCount + static_cast<int> (j);
    }

    // Factory presets are searched before user presets, so a user preset that shares a factory
    // preset's name is found only under "User" or its own category. With 40 factory presets, a
    // match at user position 3 returns 43.
    for (size_t i = 0; i < factoryPresets.size(); ++i)
        if (factoryPresets[i].name == name && (anyCategory || category == factoryPresets[i].category))
            return static_cast<int> (i);

    for (size_t j = 0; j < userPresets.size(); ++j)
        if (userPresets[j].name == name && (anyCategory || category == userCategory || category == userPresets[j].category))
            return factoryCount + static_cast<int> (j);

    return -1;
}

std::vector<int> PresetLibrary::getPresetIndicesForCategory (const juce::String& category)
{
    const int factoryCount = getFactoryPresetCount();
    const int presetCount = factoryCount + static_cast<int> (userPresets.size());
    const bool favouritesOnly = category == favouritesCategory;
    std::vector<int> favouriteIndices, otherIndices;

    // Favourites come first and the rest follow, each group in combined-index order. For indices 0
    // to 4 with only 3 starred, the result is 3, 0, 1, 2, 4.
    for (int index = 0; index < presetCount; ++index)
    {
        const bool isFactory = index < factoryCount;
        const auto& preset = presetAt (index);
        const bool favourite = isFavouritePreset (preset.name, isFactory);
        // "User" takes every user preset whatever its own category; a factory preset belongs to it
        // only if its category reads "User".
        const bool belongs = favouritesOnly ? favourite
                                            : (category == allSoundsCategory || category == preset.category
                                               || (! isFactory && category == userCategory));
        if (belongs)
            (favourite ? favouriteIndices : otherIndices).push_back (index);
    }

    favouriteIndices.insert (favouriteIndices.end(), otherIndices.begin(), otherIndices.end());
    return favouriteIndices;
}

juce::StringArray PresetLibrary::getPresetNamesForCategory (const juce::String& category)
{
    juce::StringArray names;
    for (const int index : getPresetIndicesForCategory (category))
        names.add (presetAt (index).name);
    return names;
}

juce::StringArray PresetLibrary::getPresetCategories()
{
    ensureFactoryPresets();
    // The three fixed categories always lead. Each other category follows in order of first
    // appearance, and duplicates are dropped.
    juce::StringArray categories { allSoundsCategory, favouritesCategory, userCategory };

    for (const auto& preset : factoryPresets)
        categories.addIfNotAlreadyThere (preset.category);
    for (const auto& preset : userPresets)
        categories.addIfNotAlreadyThere (preset.category);

    return categories;
}

PresetIdentity PresetLibrary::resolveRestoredPresetIdentity (PresetIdentity restored)
{
    if (restored.index < 0)
        return restored;

    const int factoryCount = getFactoryPresetCount();
    const int presetCount = factoryCount + static_cast<int> (userPresets.size());

    if (restored.name.isEmpty() && restored.index < presetCount)
    {
        restored.name = presetAt (restored.index).name;
        restored.category = presetAt (restored.index).category;
    }
    else if (restored.index >= presetCount || presetAt (restored.index).name != restored.name)
    {
        // The lists differ from the saving instance's (user files added, removed or renamed): the
        // preset is found again by name, preferring the saved origin, then the saved category.
        int found = -1, bestScore = -1;
        for (int index = 0; index < presetCount; ++index)
        {
            const auto& preset = presetAt (index);
            // A matching origin counts 2 and a matching category counts 1, so origin outweighs
            // category. Because the comparison is strict, ties keep the lowest index.
            const int score = ((index < factoryCount) == restored.isFactory ? 2 : 0) + (preset.category == restored.category ? 1 : 0);
            if (preset.name == restored.name && score > bestScore)
            {
                found = index;
                bestScore = score;
            }
        }

        // When no preset has the name, the index becomes −1 and the identity is returned with its
        // saved name, category and origin.
        restored.index = found;
        if (found < 0)
            return restored;
        restored.category = presetAt (found).category;
    }

    restored.isFactory = restored.index < factoryCount;
    return restored;
}

const PresetRecord& PresetLibrary::presetAt (int index) const
{
    const auto factoryCount = static_cast<int> (factoryPresets.size());
    // No bounds check is made here: callers must keep the index within 0 to factoryCount +
    // userPresets.size() − 1.
    return index < factoryCount ? factoryPresets[static_cast<size_t> (index)] : userPresets[static_cast<size_t> (index - factoryCount)];
}
