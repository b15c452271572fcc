#pragma once

#include "presets/PresetFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>

// A fresh, empty home folder for as long as it lives, so that the preset folder and favourites
// file a test sees are its own: the application-data folder is read from HOME.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        setenv ("HOME", previousHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    // The home folder itself.
    const juce::File& path() const { return home; }

    // Where the processor keeps presets under this home (not created by this call).
    juce::File presetFolder() const
    {
        return home.getChildFile (".config").getChildFile (presetlibrary::makerFolderName).getChildFile (presetlibrary::productFolderName).getChildFile (presetlibrary::presetFolderName);
    }

    juce::File favouritesFile() const { return presetFolder().getChildFile (presetlibrary::favouritesFileName); }

    // Writes a file into the preset folder, creating the folder.
    juce::File writePresetFolderFile (const juce::String& fileName, const juce::String& text) const
    {
        presetFolder().createDirectory();
        const auto file = presetFolder().getChildFile (fileName);
        EXPECT_TRUE (file.replaceWithText (text, false, false, nullptr));
        return file;
    }

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)

private:
    const juce::String previousHome { std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "" };
    const juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("halmo-home-" + juce::String::toHexString (juce::Random().nextInt()), "", false);
};

// The names of what a folder holds, hidden ones included, sorted.
inline juce::StringArray folderListing (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (file.getFileName());
    names.sort (false);
    return names;
}

// While it lives, no write may grow a file of this process beyond `bytes`: the write fails as on
// a full disk (the signal that would end the process is ignored meanwhile).
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        auto limited = previous;
        limited.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    JUCE_DECLARE_NON_COPYABLE (FileSizeLimit)

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};
