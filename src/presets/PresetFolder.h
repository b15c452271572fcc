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
// The lock file under which the favourites file is read, changed and rewritten: hidden, and kept
// (never removed) once made.
inline constexpr const char* favouritesLockFileName = ".Favourites.lock";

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

// The bytes of a file that is a regular file (a link to one counts) of at most `maxBytes` bytes,
// or nothing. Checking first keeps a FIFO or device in the folder from blocking the reader and a
// huge file from being loaded whole.
std::optional<juce::MemoryBlock> readSmallRegularFileData (const juce::File& file, int maxBytes);
// The same file's text, decoded as UTF-8 (or UTF-16 with a byte-order mark).
std::optional<juce::String> readSmallRegularFile (const juce::File& file, int maxBytes);

// Writes `data` to a hidden temporary file beside `target` and then puts it in the target's place.
// Every write is checked: when anything fails (a full disk, a folder that refuses new files) the
// temporary file is removed and the target is left as it was.
bool replaceFileWithData (const juce::File& target, const juce::MemoryBlock& data);
// The same with `text` as UTF-8, byte for byte.
bool replaceFileWithText (const juce::File& target, const juce::String& text);

// What tells one state of a file from another without reading it: which file it is (a rename
// puts another in its place), its size and its modification time. A missing file has the
// default stamp.
struct FileStamp
{
    bool exists = false;
    juce::uint64 device = 0, inode = 0;
    juce::int64 size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0;

    bool operator== (const FileStamp& other) const;
    bool operator!= (const FileStamp& other) const { return ! (*this == other); }
};
FileStamp getFileStamp (const juce::File& file);
