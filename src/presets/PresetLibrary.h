#pragma once

#include "engine/sound/PresetRecord.h"
#include "presets/CurrentSound.h"
#include "presets/FavouritesFile.h"
#include "presets/PresetFolder.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The store of sounds: the factory bank, the user presets of the preset folder, the favourites,
// and the "INSPIRE" and "EVOLVE" generators. It serves one current sound, which it makes heard
// and reads back only through that sound's interface; the folder and its file access are free
// functions in src/presets/PresetFolder.h. Message thread only.
//
// One combined index addresses every preset: factory presets 0 .. F - 1, then user presets
// F .. F + U - 1. Names, categories and keys compare exactly (case, white space).
class PresetLibrary
{
public:
    explicit PresetLibrary (CurrentSound& sound) : currentSound (sound) {}

    std::vector<PresetRecord> factoryPresets;
    std::vector<PresetRecord> userPresets;
    juce::StringArray favourites;

    //==========================================================================================
    // Preset lists, favourites and load by index (PresetLibrary.cpp, the favourites in
    // Favourites.cpp), user preset files (UserPresets.cpp).

    // Applies the preset at `index` and makes it current (index and factory flag); an index
    // outside both lists changes nothing. Builds the factory bank first, as do the queries below.
    void loadPresetByIndex (int index);

    // The first preset of that name in the category, factory before user, or -1. "All Sounds"
    // takes any preset, "User" any user preset; "Favourites" prefers a preset whose favourite
    // key is set and otherwise takes any preset of that name.
    int findPresetIndex (const juce::String& category, const juce::String& name);

    // The names in a category (or, for "Favourites", the favourite presets): favourites first,
    // then the others, each factory before user in list order; one entry per preset.
    juce::StringArray getPresetNamesForCategory (const juce::String& category);

    // The one membership rule of a category: "All Sounds" holds every preset, "User" every user
    // preset, "Favourites" the favourite presets, any other text the presets of that category.
    // The presets come as combined indices, favourites first, then the others, each factory
    // before user in list order; getPresetNamesForCategory lists their names. Act on an entry
    // through its index: names repeat (a user preset may carry a factory preset's name).
    std::vector<int> getPresetIndicesForCategory (const juce::String& category);

    // "All Sounds", "Favourites", "User", then the presets' own categories in first-seen order.
    juce::StringArray getPresetCategories();

    // A copy of the preset at `index`, or the default record outside both lists.
    PresetRecord getPresetRecord (int index);

    int getFactoryPresetCount();

    bool isFavouritePreset (const juce::String& name, bool isFactory) const;
    bool isCurrentPresetFavourite() const;

    // The star click: makes the current preset a favourite when this instance shows it as none,
    // and otherwise removes every copy of its key; true when it is a favourite now. Other
    // instances (in this process or another) share the favourites file and may have changed it
    // since this one read it: the toggle reads, changes and rewrites the file as one step under a
    // lock kept in the preset folder, and applies the change the user asked for (the state shown
    // turned over) to what the file holds then, so no other instance's star is lost and a click
    // never turns a star the wrong way. A lock that cannot be had within a few seconds does not
    // freeze the editor: the toggle then goes ahead unlocked.
    //
    // A change that cannot be written (a read-only folder, a full disk, a file that exists but
    // cannot be read and so is left alone) lasts for the session: it is kept in memory, laid over
    // every later read of the file, and written with the next write that succeeds.
    bool toggleCurrentPresetFavourite();

    // "Favourites.txt" in the preset folder (which this creates).
    juce::File getFavouritesFile() const;
    // Replaces the favourites with the file's keys (a missing or unreadable file gives none), with
    // this session's unwritten changes laid over them.
    void loadFavourites();
    // Reads the favourites file again, as loadFavourites does, when it is no longer the file, size
    // or modification time that this instance last read or wrote (a file that cannot be read then
    // changes nothing); true when the favourites changed. The editor calls it before it draws the
    // stars, so that what it shows, and what a click then acts on, is what other instances saved.
    bool refreshFavourites();
    // Writes the favourites, and any lines of the file that were read but not understood, to the
    // file through a temporary file; false when that failed (the old file is then untouched).
    bool saveFavourites();

    // Rebuilds the user presets from the preset folder's "*.ktpreset" files (any letter case),
    // in the order of their file names. Files that are not regular, are larger than 1 MiB or do
    // not parse are skipped; an empty name reads as the file's name, an empty category "User".
    void scanUserPresets();

    // Loads a preset file as a user preset (replacing the user preset of the same name, else
    // appended) and makes it the current sound. False, with nothing changed, for a file that
    // cannot be read or is not a preset.
    bool loadPresetFile (const juce::File& file);

    // Writes the current sound to `file` (its extension made ".ktpreset") named `name` ("User
    // Halmo" when empty) in `category` ("User" when empty), then treats it as a loaded preset
    // file. False, with nothing changed but the folders created, when the file cannot be written.
    bool saveUserPreset (const juce::File& file, const juce::String& name, const juce::String& category);

    // Host state restore: the index, name, category and factory flag just read, completed and
    // checked against the lists (an empty name takes the indexed preset's; an index whose preset
    // does not carry the name is found again by name, or -1). An index below 0 comes back as read.
    PresetIdentity resolveRestoredPresetIdentity (PresetIdentity restored);

    //==========================================================================================
    // Factory bank (FactoryBank.cpp; the recipe and the patch toolkit are free functions in
    // src/presets/FactoryBank.h and src/presets/PatchToolkit.h): fills factoryPresets with the
    // fifty generated sounds on the first call, then does nothing.
    void ensureFactoryPresets();

    //==========================================================================================
    // Sound generators "INSPIRE" and "EVOLVE" (SoundGenerators.cpp; the recipes are free
    // functions in src/presets/InspireGenerator.h, EvolveGenerator.h, PatchArchetypes.h and
    // TextureDerivation.h). Each generated sound takes the next number of generationCounter,
    // which the two share: the first sound of an instance carries 1.
    juce::int32 generationCounter = 1;

    // A new sound from a clock-based seed, named "<template name> N". Changes nothing but the
    // counter; the overload with a seed gives the same sound for the same seed.
    PresetRecord createInspiredPreset();
    PresetRecord createInspiredPreset (juce::int64 seed);

    // A variation of the current sound, named "Evolved Halmo N" in "All Sounds", keeping its seed.
    // Draws from the framework's shared generator, or from `random`. Changes nothing but the counter.
    PresetRecord createEvolvedPreset();
    PresetRecord createEvolvedPreset (juce::Random& random);

    // The editor's "INSPIRE" and "EVOLVE": generate, then make the sound current as a preset is
    // (unsaved: the current index becomes -1). Return the sound that was applied.
    PresetRecord inspireNewSound();
    PresetRecord evolveCurrentSound();

private:
    // The preset at a combined index that lies inside both lists.
    const PresetRecord& presetAt (int index) const;
    // Puts `record` in place of the first user preset of its name, else at the end; its position.
    int storeUserPreset (const PresetRecord& record);
    // The favourites file's lines; nothing when the file exists but cannot be read. Notes the
    // file's stamp as read.
    std::optional<FavouritesFileLines> readFavouritesFile();
    // The favourites become the lines' keys with this session's unwritten changes laid over them;
    // the lines that could not be read are kept for the next write.
    void takeFavouritesFrom (FavouritesFileLines lines);

    CurrentSound& currentSound;

    // A star or unstar of this session that no write has saved yet, in the order made (one per key).
    struct UnsavedFavouriteChange
    {
        juce::String key;
        bool starred;
    };
    std::vector<UnsavedFavouriteChange> unsavedFavouriteChanges;
    std::vector<juce::MemoryBlock> unreadableFavouriteLines;
    FileStamp favouritesFileStamp;

    JUCE_DECLARE_NON_COPYABLE (PresetLibrary)
};
