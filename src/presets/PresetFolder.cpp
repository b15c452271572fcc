#include "presets/PresetFolder.h"

#include "presets/PresetFile.h"

#include <filesystem>
#include <system_error>
#include <tuple>

#include <sys/stat.h>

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

std::optional<juce::MemoryBlock> readSmallRegularFileData (const juce::File& file, int maxBytes)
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
    return data;
}

std::optional<juce::String> readSmallRegularFile (const juce::File& file, int maxBytes)
{
    if (const auto data = readSmallRegularFileData (file, maxBytes))
        return juce::String::createStringFromData (data->getData(), static_cast<int> (data->getSize()));
    return std::nullopt;
}

bool replaceFileWithData (const juce::File& target, const juce::MemoryBlock& data)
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
            written = data.isEmpty() || output.write (data.getData(), data.getSize());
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

bool replaceFileWithText (const juce::File& target, const juce::String& text)
{
    return replaceFileWithData (target, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

bool FileStamp::operator== (const FileStamp& other) const
{
    return std::tie (exists, device, inode, size, modifiedSeconds, modifiedNanoseconds)
           == std::tie (other.exists, other.device, other.inode, other.size, other.modifiedSeconds, other.modifiedNanoseconds);
}

FileStamp getFileStamp (const juce::File& file)
{
    struct stat status {};
    if (file == juce::File() || ::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return {};

    return { true, static_cast<juce::uint64> (status.st_dev), static_cast<juce::uint64> (status.st_ino), static_cast<juce::int64> (status.st_size),
             static_cast<juce::int64> (status.st_mtim.tv_sec), static_cast<juce::int64> (status.st_mtim.tv_nsec) };
}
