#include "presets/PresetFolder.h"

#include "presets/PresetFile.h"

#include <filesystem>
#include <system_error>

namespace
{
std::filesystem::path toPath (const juce::File& file)
{
    return std::filesystem::u8path (file.getFullPathName().toStdString());
}
} // namespace

juce::File getPresetFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile (presetlibrary::makerFolderName)
                            .getChildFile (presetlibrary::productFolderName)
                            .getChildFile (presetlibrary::presetFolderName);
    folder.createDirectory();
    return folder;
}

juce::File getUserPresetFileForName (const juce::String& presetName)
{
    // Names come from preset files and from typing; as a file name one must stay a single, visible
    // name inside the folder: no separators, no control characters, nothing the platform
    // forbids, no leading dot or tilde (hidden, or read as another folder).
    juce::String name;
    for (auto p = presetName.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); c >= 0x20 && c != 0x7f)
            name += juce::String::charToString (c);

    name = juce::File::createLegalFileName (name).trimCharactersAtStart (" .~").trimCharactersAtEnd (" .");
    if (name.isEmpty())
        name = presetlibrary::unnamedUserPresetName;

    return getPresetFolder().getChildFile (name + presetFileExtension);
}

std::optional<juce::String> readSmallRegularFile (const juce::File& file, int maxBytes)
{
    if (file == juce::File())
        return std::nullopt;

    // Opening a FIFO for reading waits for a writer, so the kind of file is checked before any
    // stream is opened; the size bound holds again while reading, in case the file grew since.
    const auto path = toPath (file);
    std::error_code error;
    if (! std::filesystem::is_regular_file (path, error) || error)
        return std::nullopt;

    const auto size = std::filesystem::file_size (path, error);
    if (error || size > static_cast<std::uintmax_t> (maxBytes))
        return std::nullopt;

    juce::FileInputStream input (file);
    if (! input.openedOk())
        return std::nullopt;

    juce::MemoryBlock data;
    if (input.readIntoMemoryBlock (data, static_cast<ssize_t> (maxBytes) + 1) > static_cast<size_t> (maxBytes))
        return std::nullopt;

    return juce::String::createStringFromData (data.getData(), static_cast<int> (data.getSize()));
}

bool replaceFileWithText (const juce::File& target, const juce::String& text)
{
    if (target == juce::File())
        return false;

    // Hidden, and with an extension no scan of the folder looks for, so that a copy left behind by
    // a crash never shows up as a preset. Short, so that a target whose name is as long as the
    // file system allows still gets one.
    const auto temporary = target.getParentDirectory().getNonexistentChildFile (
        ".halmo-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()), ".partial", false);

    bool written = false;
    {
        // No buffer: each write goes straight to the file, so a short write (a full disk) is
        // reported by write() itself rather than lost inside a later flush.
        juce::FileOutputStream output (temporary, 0);
        if (output.openedOk() && output.getPosition() == 0)
        {
            const auto size = text.getNumBytesAsUTF8();
            written = size == 0 || output.write (text.toRawUTF8(), size);
            output.flush();
            written = written && output.getStatus().wasOk();
        }
    }

    // A rename within one folder replaces the target in one step; JUCE's own replace falls back
    // to deleting the target and copying, which a failure halfway would leave without either.
    std::error_code error;
    if (written)
        std::filesystem::rename (toPath (temporary), toPath (target), error);
    if (written && ! error)
        return true;

    temporary.deleteFile();
    return false;
}

namespace
{
// The one rule that makes a favourite key, both of a preset's name and of a line read from the
// favourites file: no line breaks, no white space at either end. A key is then exactly what its
// line reads back as, so a name that ends in a space keeps its star after the file is read again
// and a toggle finds (and never duplicates) its line. A line holds no line breaks, so the rule
// reads every file as plain trimming always did.
juce::String favouriteKeyOf (const juce::String& text)
{
    return text.removeCharacters ("\r\n").trim();
}
} // namespace

juce::String makeFavouriteKey (const juce::String& name, bool isFactory)
{
    return favouriteKeyOf (juce::String (isFactory ? "F:" : "U:") + name);
}

juce::StringArray parseFavouritesText (const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (text);

    juce::StringArray keys;
    for (const auto& line : lines)
        if (const auto key = favouriteKeyOf (line); key.isNotEmpty())
            keys.add (key);
    return keys;
}

juce::String favouritesLockName (const juce::File& presetFolder)
{
    return "QuoraneHalmo-favourites-" + juce::String::toHexString (presetFolder.getFullPathName().hashCode64());
}

juce::String makeFavouritesText (const juce::StringArray& keys)
{
    return keys.joinIntoString ("\r\n");
}
