#include "core/PluginProcessor.h"
#include "presets/PresetFile.h"
#include "presets/PresetLibrary.h"

juce::File QuoraneHalmoAudioProcessor::getFavouritesFile() const
{
    return getPresetFolder().getChildFile (presetlibrary::favouritesFileName);
}

std::optional<juce::StringArray> QuoraneHalmoAudioProcessor::readFavouritesFile() const
{
    const auto file = getFavouritesFile();
    if (! file.exists())
        return juce::StringArray();

    if (const auto text = readSmallRegularFile (file, maxPresetTextBytes))
        return parseFavouritesText (*text);
    return std::nullopt;
}

void QuoraneHalmoAudioProcessor::loadFavourites()
{
    favourites = readFavouritesFile().value_or (juce::StringArray());
}

bool QuoraneHalmoAudioProcessor::saveFavourites() const
{
    return replaceFileWithText (getFavouritesFile(), makeFavouritesText (favourites));
}

bool QuoraneHalmoAudioProcessor::isFavouritePreset (const juce::String& name, bool isFactory) const
{
    return favourites.contains (makeFavouriteKey (name, isFactory));
}

bool QuoraneHalmoAudioProcessor::isCurrentPresetFavourite() const
{
    return isFavouritePreset (currentPresetName, currentPresetIsFactory);
}

bool QuoraneHalmoAudioProcessor::toggleCurrentPresetFavourite()
{
    // Another instance may have starred or unstarred presets since this one read the file: the
    // change applies to what the file holds now.
    auto onDisk = readFavouritesFile();
    if (onDisk)
        favourites = std::move (*onDisk);

    const auto key = makeFavouriteKey (currentPresetName, currentPresetIsFactory);
    const bool adding = ! favourites.contains (key);

    if (adding)
        favourites.add (key);
    else
        favourites.removeString (key);

    // A file that exists but cannot be read is not replaced by this instance's list, which would
    // lose every key it holds; the toggle then lasts for this session only, as does one whose
    // write fails.
    if (onDisk)
        saveFavourites();
    return adding;
}
