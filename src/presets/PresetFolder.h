#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The preset library's storage: one folder under the user's application-data folder that holds
// the user presets (one preset file each) and the favourites file. Every preset is addressed by
// one combined index: the factory presets first, then the user presets, each in list order.

namespace presetlibrary
{
inline constexpr const char* makerFolderName = "Pelko Audio";
inline constexpr const char* productFolderName = "Quorane Halmo";
inline constexpr const char* presetFolderName = "Presets";
inline constexpr const char* favouritesFileName = "Favourites.txt";

// Categories that the browser lists besides the presets' own.
inline constexpr const char* allSoundsCategory = "All Sounds";
inline constexpr const char* favouritesCategory = "Favourites";
inline constexpr const char* userCategory = "User";

// What a user preset saved without a name is called.
inline constexpr const char* unnamedUserPresetName = "User Halmo";
} // namespace presetlibrary

// The preset folder, created with any missing parents on every call (a failure to create it is
// ignored: reads then find nothing, and writes fail).
juce::File getPresetFolder();

// Where a preset of that name is saved by default: a file of the preset folder named after the
// preset with ".ktpreset", made a safe file name (separators, control characters and characters
// the platforms forbid removed, no leading dots or tilde; "User Halmo" when nothing is left), so
// that no name can point outside the folder. It is a suggestion: the name saved in the file is
// the one the caller gives.
juce::File getUserPresetFileForName (const juce::String& presetName);

// "F:" or "U:" and the preset's name, with any CR and LF removed and the white space at its end
// trimmed: the favourites file holds one key per line and trims its lines when read, so a key is
// formed as its line reads back. A name that differs only in white space at its end shares the
// key.
juce::String makeFavouriteKey (const juce::String& name, bool isFactory);

// The favourites file's text as keys: any of CR, LF or CR LF ends a line, lines of white space
// only are dropped and the others trimmed, in file order, duplicates kept.
juce::StringArray parseFavouritesText (const juce::String& text);

// The name of the inter-process lock under which every instance, in any process, reads, changes
// and rewrites the favourites file of `presetFolder` as one step.
juce::String favouritesLockName (const juce::File& presetFolder);

// The keys as the favourites file holds them: joined by CR LF, nothing after the last one.
juce::String makeFavouritesText (const juce::StringArray& keys);

// The text of a file that is a regular file (a link to one counts) of at most `maxBytes` bytes,
// decoded as UTF-8 (or UTF-16 with a byte-order mark), or nothing. Checking first keeps a FIFO
// or device in the folder from blocking the reader and a huge file from being loaded whole.
std::optional<juce::String> readSmallRegularFile (const juce::File& file, int maxBytes);

// Writes `text` as UTF-8, byte for byte, to a hidden temporary file beside `target` and then puts
// it in the target's place. Every write is checked: when anything fails (a full disk, a folder
// that refuses new files) the temporary file is removed and the target is left as it was.
bool replaceFileWithText (const juce::File& target, const juce::String& text);
