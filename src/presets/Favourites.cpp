#include "presets/PresetLibrary.h"

#include "presets/PresetFile.h"
#include "presets/PresetFolder.h"

juce::File PresetLibrary::getFavouritesFile() const
{
    return getPresetFolder().getChildFile (presetlibrary::favouritesFileName);
}

std::optional<juce::StringArray> PresetLibrary::readFavouritesFile() const
{
    const auto file = getFavouritesFile();
    if (! file.exists())
        return juce::StringArray();

    if (const auto text = readSmallRegularFile (file, maxPresetTextBytes))
        return parseFavouritesText (*text);
    return std::nullopt;
}

void PresetLibrary::loadFavourites()
{
    favourites = readFavouritesFile().value_or (juce::StringArray());
}

bool PresetLibrary::saveFavourites() const
{
    return replaceFileWithText (getFavouritesFile(), makeFavouritesText (favourites));
}

bool PresetLibrary::isFavouritePreset (const juce::String& name, bool isFactory) const
{
    return favourites.contains (makeFavouriteKey (name, isFactory));
}

bool PresetLibrary::isCurrentPresetFavourite() const
{
    const auto& current = currentSound.getCurrentPresetIdentity();
    return isFavouritePreset (current.name, current.isFactory);
}

namespace
{
// Long enough for any other instance to finish its read and write; a lock that cannot be had by
// then (a stuck file system) does not freeze the editor, and the toggle goes ahead unlocked.
constexpr int favouritesLockWaitMs = 3000;

// Holds the favourites lock of a preset folder while it lives, when it could be had.
class FavouritesLock
{
public:
    explicit FavouritesLock (const juce::File& presetFolder) : lock (favouritesLockName (presetFolder))
    {
        held = lock.enter (favouritesLockWaitMs);
    }

    ~FavouritesLock()
    {
        if (held)
            lock.exit();
    }

    JUCE_DECLARE_NON_COPYABLE (FavouritesLock)

private:
    juce::InterProcessLock lock;
    bool held = false;
};
} // namespace

bool PresetLibrary::toggleCurrentPresetFavourite()
{
    // Instances in this and other processes share the file: each reads, changes and rewrites it
    // as one step under a lock named for the preset folder, so that the change applies to what
    // the file holds now and no two toggles write over each other's stars. The lock is held for
    // this one step, on the message thread only.
    const FavouritesLock lock (getPresetFolder());
    auto onDisk = readFavouritesFile();
    if (onDisk)
        favourites = std::move (*onDisk);

    const auto& current = currentSound.getCurrentPresetIdentity();
    const auto key = makeFavouriteKey (current.name, current.isFactory);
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
