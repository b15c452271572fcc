#include "core/PluginProcessor.h"
#include "presets/PresetLibrary.h"

using namespace presetlibrary;

int QuoraneHalmoAudioProcessor::getFactoryPresetCount()
{
    ensureFactoryPresets();
    return static_cast<int> (factoryPresets.size());
}

void QuoraneHalmoAudioProcessor::loadPresetByIndex (int index)
{
    const int factoryCount = getFactoryPresetCount();
    const int userCount = static_cast<int> (userPresets.size());
    if (index < 0 || index >= factoryCount + userCount)
        return;

    // Apply makes the record's name and category current; the index and origin follow it.
    applyPresetToParameters (presetAt (index));
    currentPresetIsFactory = index < factoryCount;
    currentPresetIndex = index;
}

PresetRecord QuoraneHalmoAudioProcessor::getPresetRecord (int index)
{
    const int presetCount = getFactoryPresetCount() + static_cast<int> (userPresets.size());
    if (index >= 0 && index < presetCount)
        return presetAt (index);
    return {};
}

int QuoraneHalmoAudioProcessor::findPresetIndex (const juce::String& category, const juce::String& name)
{
    const int factoryCount = getFactoryPresetCount();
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

    for (size_t i = 0; i < factoryPresets.size(); ++i)
        if (factoryPresets[i].name == name && (anyCategory || category == factoryPresets[i].category))
            return static_cast<int> (i);

    for (size_t j = 0; j < userPresets.size(); ++j)
        if (userPresets[j].name == name && (anyCategory || category == userCategory || category == userPresets[j].category))
            return factoryCount + static_cast<int> (j);

    return -1;
}

std::vector<int> QuoraneHalmoAudioProcessor::getPresetIndicesForCategory (const juce::String& category)
{
    const int factoryCount = getFactoryPresetCount();
    const int presetCount = factoryCount + static_cast<int> (userPresets.size());
    const bool favouritesOnly = category == favouritesCategory;
    std::vector<int> favouriteIndices, otherIndices;

    for (int index = 0; index < presetCount; ++index)
    {
        const bool isFactory = index < factoryCount;
        const auto& preset = presetAt (index);
        const bool favourite = isFavouritePreset (preset.name, isFactory);
        const bool belongs = favouritesOnly ? favourite
                                            : (category == allSoundsCategory || category == preset.category
                                               || (! isFactory && category == userCategory));
        if (belongs)
            (favourite ? favouriteIndices : otherIndices).push_back (index);
    }

    favouriteIndices.insert (favouriteIndices.end(), otherIndices.begin(), otherIndices.end());
    return favouriteIndices;
}

juce::StringArray QuoraneHalmoAudioProcessor::getPresetNamesForCategory (const juce::String& category)
{
    juce::StringArray names;
    for (const int index : getPresetIndicesForCategory (category))
        names.add (presetAt (index).name);
    return names;
}

juce::StringArray QuoraneHalmoAudioProcessor::getPresetCategories()
{
    ensureFactoryPresets();
    juce::StringArray categories { allSoundsCategory, favouritesCategory, userCategory };

    for (const auto& preset : factoryPresets)
        categories.addIfNotAlreadyThere (preset.category);
    for (const auto& preset : userPresets)
        categories.addIfNotAlreadyThere (preset.category);

    return categories;
}

void QuoraneHalmoAudioProcessor::resolveRestoredPresetIdentity()
{
    if (currentPresetIndex < 0)
        return;

    const int factoryCount = getFactoryPresetCount();
    const int presetCount = factoryCount + static_cast<int> (userPresets.size());

    if (currentPresetName.isEmpty() && currentPresetIndex < presetCount)
    {
        currentPresetName = presetAt (currentPresetIndex).name;
        currentPresetCategory = presetAt (currentPresetIndex).category;
    }
    else if (currentPresetIndex >= presetCount || presetAt (currentPresetIndex).name != currentPresetName)
    {
        // The lists differ from the saving instance's (user files added, removed or renamed): the
        // preset is found again by name, preferring the saved origin, then the saved category.
        int found = -1, bestScore = -1;
        for (int index = 0; index < presetCount; ++index)
        {
            const auto& preset = presetAt (index);
            const int score = ((index < factoryCount) == currentPresetIsFactory ? 2 : 0) + (preset.category == currentPresetCategory ? 1 : 0);
            if (preset.name == currentPresetName && score > bestScore)
            {
                found = index;
                bestScore = score;
            }
        }

        currentPresetIndex = found;
        if (found < 0)
            return;
        currentPresetCategory = presetAt (found).category;
    }

    currentPresetIsFactory = currentPresetIndex < factoryCount;
}

const PresetRecord& QuoraneHalmoAudioProcessor::presetAt (int index) const
{
    const auto factoryCount = static_cast<int> (factoryPresets.size());
    return index < factoryCount ? factoryPresets[static_cast<size_t> (index)] : userPresets[static_cast<size_t> (index - factoryCount)];
}
