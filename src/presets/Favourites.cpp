#include "presets/PresetLibrary.h"

#include "presets/FileLock.h"
#include "presets/PresetFile.h"

#include <algorithm>

namespace
{
// Long enough for any other instance to finish its read and write; a lock that cannot be had by
// then (a stuck file system, a stopped process holding it) does not freeze the editor, and the
// toggle goes ahead unlocked.
constexpr int favouritesLockWaitMs = 3000;

void applyFavouriteChange (juce::StringArray& favourites, const juce::String& key, bool starred)
{
    if (starred)
        favourites.addIfNotAlreadyThere (key);
    else
        favourites.removeString (key);
}
} // namespace

juce::File PresetLibrary::getFavouritesFile() const
{
    return getPresetFolder().getChildFile (presetlibrary::favouritesFileName);
}

std::optional<FavouritesFileLines> PresetLibrary::readFavouritesFile()
{
    const auto file = getFavouritesFile();

    // Noted before the read: a change landing in between then shows as a new stamp at the next
    // look and costs one more read, never a missed change.
    favouritesFileStamp = getFileStamp (file);
    if (! file.exists())
        return FavouritesFileLines();

    if (const auto data = readSmallRegularFileData (file, maxPresetTextBytes))
        return parseFavouritesFile (*data);
    return std::nullopt;
}

void PresetLibrary::takeFavouritesFrom (FavouritesFileLines lines)
{
    favourites = std::move (lines.keys);
    unreadableFavouriteLines = std::move (lines.unreadableLines);
    for (const auto& change : unsavedFavouriteChanges)
        applyFavouriteChange (favourites, change.key, change.starred);
}

void PresetLibrary::loadFavourites()
{
    takeFavouritesFrom (readFavouritesFile().value_or (FavouritesFileLines()));
}

bool PresetLibrary::refreshFavourites()
{
    if (getFileStamp (getFavouritesFile()) == favouritesFileStamp)
        return false;

    auto lines = readFavouritesFile();
    if (! lines)
        return false;

    const auto shown = favourites;
    takeFavouritesFrom (std::move (*lines));
    return favourites != shown;
}

bool PresetLibrary::saveFavourites()
{
    const auto file = getFavouritesFile();
    if (! replaceFileWithData (file, makeFavouritesFile (favourites, unreadableFavouriteLines)))
        return false;

    // The file now holds every change of this session.
    unsavedFavouriteChanges.clear();
    favouritesFileStamp = getFileStamp (file);
    return true;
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

bool PresetLibrary::toggleCurrentPresetFavourite()
{
    const auto& current = currentSound.getCurrentPresetIdentity();
    const auto key = makeFavouriteKey (current.name, current.isFactory);

    // What the click means is fixed by what this instance shows, before the file is read: another
    // instance may have starred or unstarred the preset since, and turning over the file's state
    // instead would undo the user's wish along with that instance's change.
    const bool starring = ! favourites.contains (key);

    unsavedFavouriteChanges.erase (std::remove_if (unsavedFavouriteChanges.begin(), unsavedFavouriteChanges.end(),
                                                   [&key] (const UnsavedFavouriteChange& change) { return change.key == key; }),
                                   unsavedFavouriteChanges.end());
    unsavedFavouriteChanges.push_back ({ key, starring });

    // Instances in this and other processes share the file: each reads, changes and rewrites it
    // as one step under the lock, so that the change applies to what the file holds now and no
    // two toggles write over each other's stars. The lock is held for this one step, on the
    // message thread only.
    const ScopedFileLock lock (getPresetFolder().getChildFile (presetlibrary::favouritesLockFileName), favouritesLockWaitMs);

    // A file that exists but cannot be read is not replaced by this instance's list, which would
    // lose every key it holds: the change then stays in memory, as does one whose write fails.
    if (auto onDisk = readFavouritesFile())
    {
        takeFavouritesFrom (std::move (*onDisk));
        saveFavourites();
    }
    else
    {
        applyFavouriteChange (favourites, key, starring);
    }
    return starring;
}
