#include "core/PluginProcessor.h"
#include "presets/FavouritesFile.h"
#include "presets/PresetFile.h"
#include "presets/TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
namespace favouritestests
{
namespace
{
PresetRecord userPresetNamed (const juce::String& name)
{
    PresetRecord record;
    record.name = name;
    record.category = "User";
    return record;
}

// The file's bytes as they are, valid UTF-8 or not.
std::string rawBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return { static_cast<const char*> (data.getData()), data.getSize() };
}

juce::String fileBytes (const juce::File& file)
{
    const auto bytes = rawBytes (file);
    return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));
}

// The lines of a file written by the library, in order.
std::vector<std::string> linesOf (const std::string& bytes)
{
    std::vector<std::string> lines;
    for (size_t start = 0; start <= bytes.size();)
    {
        const auto end = std::min (bytes.find ("\r\n", start), bytes.size());
        lines.push_back (bytes.substr (start, end - start));
        start = end + 2;
    }
    return lines;
}

// A favourites file's keys, or "(unreadable)".
juce::StringArray keysOf (const std::string& file)
{
    const auto lines = parseFavouritesFile (juce::MemoryBlock (file.data(), file.size()));
    return lines ? lines->keys : juce::StringArray { "(unreadable)" };
}

// UTF-16 with its byte-order mark, as a text editor saves it.
std::string utf16 (const std::u16string& text, bool bigEndian)
{
    std::string bytes;
    for (const char16_t unit : u"\xFEFF" + text)
    {
        const char high = static_cast<char> (unit >> 8), low = static_cast<char> (unit & 0xff);
        bytes += bigEndian ? std::string { high, low } : std::string { low, high };
    }
    return bytes;
}

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Starts two starring processes at one moment, the first under the test's home and the second
// under `secondHome` (the same folder, or a way to it); each stars 25 factory sounds. Then every
// one of the 50 stars must be in the file, once.
void expectFiftyStarsFromTwoProcesses (const TemporaryHome& home, const juce::File& secondHome)
{
    home.presetFolder().createDirectory();
    const auto start = home.presetFolder().getParentDirectory().getChildFile ("start");
    const auto readyOf = [&start] (int first) { return start.getSiblingFile ("start.ready-" + juce::String (first)); };

    // A child process takes its HOME from this one's environment when it starts.
    juce::ChildProcess processes[2];
    for (int p = 0; p < 2; ++p)
    {
        setenv ("HOME", (p == 0 ? home.path() : secondHome).getFullPathName().toRawUTF8(), 1);
        ASSERT_TRUE (processes[p].start (juce::StringArray { HALMO_FAVOURITES_STARRER, juce::String (25 * p), "25", start.getFullPathName() }, 0));
    }
    setenv ("HOME", home.path().getFullPathName().toRawUTF8(), 1);

    // Both are built and waiting; then both start at once.
    for (int waited = 0; ! (readyOf (0).exists() && readyOf (25).exists()); ++waited)
    {
        ASSERT_LT (waited, 60000) << "the starring processes did not get ready";
        ASSERT_TRUE (processes[0].isRunning() || readyOf (0).exists());
        ASSERT_TRUE (processes[1].isRunning() || readyOf (25).exists());
        juce::Thread::sleep (1);
    }
    ASSERT_TRUE (start.create());
    for (auto& process : processes)
    {
        ASSERT_TRUE (process.waitForProcessToFinish (120000));
        EXPECT_EQ (process.getExitCode(), 0u);
    }

    QuoraneHalmoAudioProcessor processor;
    const int factoryCount = processor.presetLibrary.getFactoryPresetCount();
    EXPECT_EQ (processor.presetLibrary.favourites.size(), factoryCount);
    for (int index = 0; index < factoryCount; ++index)
        EXPECT_TRUE (processor.presetLibrary.isFavouritePreset (processor.presetLibrary.getPresetRecord (index).name, true)) << index;
}
} // namespace

TEST (Favourites, ToggleWritesTheKeysOnePerLine)
{
    TemporaryHome home;
    QuoraneHalmoAudioProcessor processor;

    EXPECT_TRUE (processor.presetLibrary.toggleCurrentPresetFavourite());
    EXPECT_TRUE (processor.presetLibrary.isCurrentPresetFavourite());
    EXPECT_EQ (fileBytes (home.favouritesFile()), "F:Cedar Finger Pluck");

    processor.presetLibrary.loadPresetByIndex (6);
    EXPECT_TRUE (processor.presetLibrary.toggleCurrentPresetFavourite());
    EXPECT_EQ (fileBytes (home.favouritesFile()), "F:Cedar Finger Pluck\r\nF:Maple Finger Pluck");

    // A user preset's key differs from the factory key of the same name.
    processor.presetLibrary.userPresets = { userPresetNamed ("Cedar Finger Pluck") };
    processor.presetLibrary.loadPresetByIndex (50);
    EXPECT_FALSE (processor.presetLibrary.isCurrentPresetFavourite());
    EXPECT_TRUE (processor.presetLibrary.toggleCurrentPresetFavourite());
    EXPECT_EQ (fileBytes (home.favouritesFile()), "F:Cedar Finger Pluck\r\nF:Maple Finger Pluck\r\nU:Cedar Finger Pluck");

    // Removing takes every copy of the key.
    processor.presetLibrary.loadPresetByIndex (0);
    processor.presetLibrary.favourites.add ("F:Cedar Finger Pluck");
    processor.presetLibrary.saveFavourites();
    EXPECT_FALSE (processor.presetLibrary.toggleCurrentPresetFavourite());
    EXPECT_FALSE (processor.presetLibrary.isCurrentPresetFavourite());
    EXPECT_EQ (processor.presetLibrary.favourites, juce::StringArray ({ "F:Maple Finger Pluck", "U:Cedar Finger Pluck" }));
    EXPECT_EQ (fileBytes (home.favouritesFile()), "F:Maple Finger Pluck\r\nU:Cedar Finger Pluck");

    processor.presetLibrary.favourites.clear();
    EXPECT_TRUE (processor.presetLibrary.saveFavourites());
    EXPECT_TRUE (home.favouritesFile().existsAsFile());
    EXPECT_EQ (home.favouritesFile().getSize(), 0);

    // Nothing but the favourites file and its lock was left in the folder.
    EXPECT_EQ (folderListing (home.presetFolder()), juce::StringArray ({ ".Favourites.lock", "Favourites.txt" }));
}

// Two open instances share one favourites file: each toggle starts from what the file holds.
TEST (Favourites, ToggleKeepsWhatAnotherInstanceSaved)
{
    TemporaryHome home;
    QuoraneHalmoAudioProcessor first, second;

    first.presetLibrary.toggleCurrentPresetFavourite();
    second.presetLibrary.loadPresetByIndex (6);
    EXPECT_TRUE (second.presetLibrary.toggleCurrentPresetFavourite());
    EXPECT_EQ (fileBytes (home.favouritesFile()), "F:Cedar Finger Pluck\r\nF:Maple Finger Pluck");
    EXPECT_TRUE (second.presetLibrary.isFavouritePreset ("Cedar Finger Pluck", true));
}

// Two open instances: one changes a star while the other still shows it as it was. A click in the
// other changes the star as that instance shows it (stars what it showed unstarred, unstars what
// it showed starred), applied to what the file holds by then.
TEST (Favourites, AClickChangesTheStarAsThisInstanceShowsIt)
{
    for (const bool starredElsewhere : { true, false })
    {
        SCOPED_TRACE (starredElsewhere ? "starred by the other instance" : "unstarred by the other instance");
        TemporaryHome home;
        if (! starredElsewhere)
            home.writePresetFolderFile ("Favourites.txt", "F:Maple Finger Pluck");
        QuoraneHalmoAudioProcessor shown, other;
        shown.presetLibrary.loadPresetByIndex (6);
        other.presetLibrary.loadPresetByIndex (6);

        EXPECT_EQ (other.presetLibrary.toggleCurrentPresetFavourite(), starredElsewhere);
        ASSERT_EQ (shown.presetLibrary.isCurrentPresetFavourite(), ! starredElsewhere);

        EXPECT_EQ (shown.presetLibrary.toggleCurrentPresetFavourite(), starredElsewhere);
        EXPECT_EQ (shown.presetLibrary.isCurrentPresetFavourite(), starredElsewhere);
        EXPECT_EQ (fileBytes (home.favouritesFile()), starredElsewhere ? "F:Maple Finger Pluck" : "");
        const QuoraneHalmoAudioProcessor fresh;
        EXPECT_EQ (fresh.presetLibrary.isFavouritePreset ("Maple Finger Pluck", true), starredElsewhere);
    }
}

TEST (Favourites, FileLinesAndKeys)
{
    const auto grin = juce::String::charToString (0x1f600);
    const std::pair<std::string, juce::StringArray> files[] = {
        { "F:Cedar Finger Pluck\r\n\n   \r  U:My Pad  ", { "F:Cedar Finger Pluck", "U:My Pad" } },
        { "U:a\rU:b\nU:c\r\nU:a\r\n", { "U:a", "U:b", "U:c", "U:a" } },
        { "", {} },
        { "\xef\xbb\xbfU:after a byte-order mark", { "U:after a byte-order mark" } },
        { utf16 (u"U:a\r\nF:\U0001F600 ", false), { "U:a", "F:" + grin } },
        { utf16 (u"U:a\r\nF:\U0001F600 ", true), { "U:a", "F:" + grin } },
        // Not clean UTF-16: not read at all (and so never rewritten).
        { utf16 (u"U:a\r\nF:\xD800", false), { "(unreadable)" } },
        { utf16 (std::u16string (u"U:a\r\nF:\0b", 9), false), { "(unreadable)" } },
        { utf16 (u"U:a", false) + 'b', { "(unreadable)" } },
    };
    for (const auto& [file, keys] : files)
        EXPECT_EQ (keysOf (file), keys) << file;

    EXPECT_EQ (makeFavouritesText ({ "F:One", "U:Two" }), "F:One\r\nU:Two");
    EXPECT_EQ (makeFavouritesText ({}), "");

    EXPECT_EQ (makeFavouriteKey ("Cedar Finger Pluck", true), "F:Cedar Finger Pluck");
    EXPECT_EQ (makeFavouriteKey ("Two\r\nLines\n", false), "U:TwoLines");
    EXPECT_EQ (makeFavouriteKey ("", false), "U:");

    // A key is what its line reads back as.
    for (const auto* name : { "Pad ", " Pad", "\tPad \t", "Pad \r\n ", "   ", "Two\r\nLines " })
        for (const bool isFactory : { true, false })
        {
            const auto key = makeFavouriteKey (name, isFactory);
            const auto text = makeFavouritesText ({ key });
            EXPECT_EQ (keysOf (text.toStdString()).joinIntoString ("|"), key) << name;
        }
}

// A name that begins or ends with white space (a file saved as "Pad .ktpreset" names its preset
// "Pad ") keeps its star when the file is read again, and toggling never adds a second line for
// it. A file written before keys were trimmed reads as it always did.
TEST (Favourites, ANameWithWhiteSpaceAtItsEndsKeepsItsStar)
{
    TemporaryHome home;
    QuoraneHalmoAudioProcessor processor;
    processor.presetLibrary.userPresets = { userPresetNamed ("Pad "), userPresetNamed (" Lead\t") };
    const int pad = processor.presetLibrary.getFactoryPresetCount(), lead = pad + 1;

    processor.presetLibrary.loadPresetByIndex (pad);
    EXPECT_TRUE (processor.presetLibrary.toggleCurrentPresetFavourite());
    processor.presetLibrary.loadPresetByIndex (0);
    EXPECT_TRUE (processor.presetLibrary.toggleCurrentPresetFavourite()); // reads the file again
    EXPECT_TRUE (processor.presetLibrary.isFavouritePreset ("Pad ", false));

    processor.presetLibrary.loadPresetByIndex (pad);
    EXPECT_TRUE (processor.presetLibrary.isCurrentPresetFavourite());
    EXPECT_FALSE (processor.presetLibrary.toggleCurrentPresetFavourite());
    EXPECT_EQ (fileBytes (home.favouritesFile()), "F:Cedar Finger Pluck");
    EXPECT_TRUE (processor.presetLibrary.toggleCurrentPresetFavourite());
    EXPECT_EQ (fileBytes (home.favouritesFile()), "F:Cedar Finger Pluck\r\nU:Pad");

    processor.presetLibrary.loadPresetByIndex (lead);
    EXPECT_TRUE (processor.presetLibrary.toggleCurrentPresetFavourite());
    processor.presetLibrary.loadFavourites();
    EXPECT_TRUE (processor.presetLibrary.isCurrentPresetFavourite());
    EXPECT_TRUE (processor.presetLibrary.isFavouritePreset ("Pad ", false));
    EXPECT_EQ (fileBytes (home.favouritesFile()), "F:Cedar Finger Pluck\r\nU:Pad\r\nU: Lead");

    // Written untrimmed by an older version: the same keys, and the toggle finds its line.
    home.writePresetFolderFile ("Favourites.txt", "U:Pad \r\n  F:Maple Finger Pluck\t\r\nU: Lead\t");
    processor.presetLibrary.loadFavourites();
    EXPECT_EQ (processor.presetLibrary.favourites, juce::StringArray ({ "U:Pad", "F:Maple Finger Pluck", "U: Lead" }));
    EXPECT_TRUE (processor.presetLibrary.isCurrentPresetFavourite());
    EXPECT_FALSE (processor.presetLibrary.toggleCurrentPresetFavourite());
    EXPECT_EQ (fileBytes (home.favouritesFile()), "U:Pad\r\nF:Maple Finger Pluck");
}

// Two processes, each an instance of its own, star 25 sounds each at the same moment: every one
// of the 50 stars is in the file afterwards, once.
TEST (Favourites, TwoProcessesStarringAtOnceLoseNoStar)
{
    TemporaryHome home;
    expectFiftyStarsFromTwoProcesses (home, home.path());
}

// The same when the second process reaches the preset folder through a symbolic link (a home
// folder under a linked path): the two share one lock all the same.
TEST (Favourites, TwoProcessesReachingTheFolderThroughALinkLoseNoStar)
{
    TemporaryHome home;
    const auto link = home.path().getChildFile ("linked-home");
    ASSERT_TRUE (home.path().createSymbolicLink (link, false));
    expectFiftyStarsFromTwoProcesses (home, link);
}

// Something other than a file at the lock's path (a folder, or a FIFO, whose open would wait for a
// writer) counts as a lock not held: the toggle neither waits for it nor fails, and writes as it
// would with the lock. Should the toggle still be waiting in the FIFO's open after a while, a
// writer's open lets it go, so that the test fails rather than hangs.
TEST (Favourites, ALockPathThatIsNoFileHoldsNoToggleUp)
{
    for (const bool fifo : { false, true })
    {
        SCOPED_TRACE (fifo ? "a FIFO" : "a folder");
        TemporaryHome home;
        const auto lockPath = home.presetFolder().getChildFile (".Favourites.lock");
        ASSERT_TRUE (home.presetFolder().createDirectory());
        if (fifo)
            ASSERT_EQ (::mkfifo (lockPath.getFullPathName().toRawUTF8(), 0644), 0);
        else
            ASSERT_TRUE (lockPath.createDirectory());
        QuoraneHalmoAudioProcessor processor;

        std::atomic<bool> toggled { false }, letGo { false };
        std::thread watchdog ([&]
        {
            for (int waited = 0; ! toggled.load(); ++waited)
            {
                if (fifo && waited >= 2000)
                {
                    const int writer = ::open (lockPath.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
                    if (writer >= 0)
                    {
                        letGo = true;
                        ::close (writer);
                    }
                }
                juce::Thread::sleep (1);
            }
        });
        const auto started = juce::Time::getMillisecondCounter();
        const bool starred = processor.presetLibrary.toggleCurrentPresetFavourite();
        const auto took = juce::Time::getMillisecondCounter() - started;
        toggled = true;
        watchdog.join();

        EXPECT_FALSE (letGo.load()) << "the toggle waited in the lock's open";
        EXPECT_TRUE (starred);
        EXPECT_LT (took, 1000u);
        EXPECT_EQ (fileBytes (home.favouritesFile()), "F:Cedar Finger Pluck");
        EXPECT_EQ (lockPath.isDirectory(), ! fifo);
    }
}

// The lock file holds nothing and is only ever opened for reading, so it is made readable by
// everyone whatever the file mode mask: one made by a run under another user (as root, say)
// would otherwise lock every other user's instances out of it.
TEST (Favourites, TheLockFileIsMadeReadableByEveryone)
{
    TemporaryHome home;
    QuoraneHalmoAudioProcessor processor;
    const auto lockPath = home.presetFolder().getChildFile (".Favourites.lock");
    lockPath.deleteFile();

    const auto mask = ::umask (077);
    processor.presetLibrary.toggleCurrentPresetFavourite();
    ::umask (mask);

    struct stat status;
    ASSERT_EQ (::stat (lockPath.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_TRUE (S_ISREG (status.st_mode));
    EXPECT_EQ (status.st_mode & 07777, 0644u);
    EXPECT_EQ (fileBytes (home.favouritesFile()), "F:Cedar Finger Pluck");
}

// A preset whose name holds a line break still stars as one line, and stays starred when read back.
TEST (Favourites, NameWithALineBreakGivesOneLine)
{
    TemporaryHome home;
    QuoraneHalmoAudioProcessor processor;
    processor.presetLibrary.userPresets = { userPresetNamed ("Split\r\nName") };
    processor.presetLibrary.loadPresetByIndex (50);

    EXPECT_TRUE (processor.presetLibrary.toggleCurrentPresetFavourite());
    EXPECT_EQ (fileBytes (home.favouritesFile()), "U:SplitName");
    processor.presetLibrary.loadFavourites();
    EXPECT_TRUE (processor.presetLibrary.isCurrentPresetFavourite());
}

// A favourites file that cannot be read gives no favourites, and a toggle holds for the session
// without writing over whatever is in the file's place.
TEST (Favourites, UnreadableFileGivesNoneAndIsNotOverwritten)
{
    const auto oversized = "F:Maple Finger Pluck\r\n" + juce::String::repeatedString ("F:Padding\r\n", maxPresetTextBytes / 8);

    for (const bool asFolder : { true, false })
    {
        SCOPED_TRACE (asFolder ? "a folder" : "a file above the size bound");
        TemporaryHome home;
        if (asFolder)
            home.favouritesFile().createDirectory();
        else
            home.writePresetFolderFile ("Favourites.txt", oversized);

        QuoraneHalmoAudioProcessor processor;
        EXPECT_TRUE (processor.presetLibrary.favourites.isEmpty());

        EXPECT_TRUE (processor.presetLibrary.toggleCurrentPresetFavourite());
        EXPECT_TRUE (processor.presetLibrary.isCurrentPresetFavourite());
        if (asFolder)
            EXPECT_TRUE (home.favouritesFile().isDirectory());
        else
            EXPECT_EQ (fileBytes (home.favouritesFile()), oversized);
        EXPECT_EQ (folderListing (home.presetFolder()), juce::StringArray ({ ".Favourites.lock", "Favourites.txt" }));
    }
}

// A write that fails halfway (here: the file size limit, as on a full disk) leaves the old
// favourites file as it was.
TEST (Favourites, FailedWriteKeepsTheOldFile)
{
    TemporaryHome home;
    const juce::String kept = "F:Maple Finger Pluck\r\nU:Something Long Enough To Matter";
    home.writePresetFolderFile ("Favourites.txt", kept);
    QuoraneHalmoAudioProcessor processor;

    {
        FileSizeLimit limit (8);
        EXPECT_TRUE (processor.presetLibrary.toggleCurrentPresetFavourite());
    }
    EXPECT_EQ (fileBytes (home.favouritesFile()), kept);
    EXPECT_TRUE (processor.presetLibrary.isCurrentPresetFavourite());
    EXPECT_EQ (folderListing (home.presetFolder()), juce::StringArray ({ ".Favourites.lock", "Favourites.txt" }));
}

// While the file cannot be written (here every write fails, as on a full disk), each toggle's
// change stays in this session's memory and is laid over every read of the file; the first write
// that succeeds saves them all.
TEST (Favourites, TogglesThatCannotBeWrittenKeepTheSessionsStars)
{
    TemporaryHome home;
    home.writePresetFolderFile ("Favourites.txt", "F:Maple Finger Pluck");
    QuoraneHalmoAudioProcessor processor;
    auto& library = processor.presetLibrary;
    const auto keyOf = [&library] (int index) { return "F:" + library.getPresetRecord (index).name; };

    {
        FileSizeLimit limit (8);
        for (const int index : { 10, 11, 0, 6 }) // 6 is the starred "Maple Finger Pluck"
        {
            library.loadPresetByIndex (index);
            library.toggleCurrentPresetFavourite();
        }
        EXPECT_EQ (library.favourites, (juce::StringArray { keyOf (10), keyOf (11), keyOf (0) }));
        library.loadFavourites();
        EXPECT_EQ (library.favourites, (juce::StringArray { keyOf (10), keyOf (11), keyOf (0) }));
    }
    EXPECT_EQ (fileBytes (home.favouritesFile()), "F:Maple Finger Pluck");

    library.loadPresetByIndex (12);
    EXPECT_TRUE (library.toggleCurrentPresetFavourite());
    const QuoraneHalmoAudioProcessor fresh;
    EXPECT_EQ (fresh.presetLibrary.favourites, (juce::StringArray { keyOf (10), keyOf (11), keyOf (0), keyOf (12) }));
}

// A favourites file with a line that is not clean UTF-8 (an invalid byte, as a hand edit in
// another encoding leaves; a code point past U+10FFFF, as an older version wrote one; a NUL): every
// other line reads, non-ASCII names included, and a toggle rewrites the file keeping that line
// byte for byte.
TEST (Favourites, AnUncleanLineCostsNoOtherStarAndSurvivesARewrite)
{
    const std::pair<const char*, std::string> uncleanLines[] {
        { "an invalid byte", "U:Caf\xe9 Pad" },
        { "a code point past U+10FFFF", "U:Odd\xf4\x90\x80\x80" },
        { "a NUL", std::string ("U:Nul\0Pad", 9) },
    };
    const std::string cafe = "U:Caf\xc3\xa9 Pad", koto = "U:\xe7\x90\xb4\xe3\x81\xae\xe5\xbc\xa6", maple = "F:Maple Finger Pluck";

    for (const auto& [what, unclean] : uncleanLines)
    {
        SCOPED_TRACE (what);
        TemporaryHome home;
        home.presetFolder().createDirectory();
        const auto original = cafe + "\r\n" + unclean + "\r\n" + koto + "\r\n" + maple;
        ASSERT_TRUE (home.favouritesFile().replaceWithData (original.data(), original.size()));

        QuoraneHalmoAudioProcessor processor;
        EXPECT_EQ (processor.presetLibrary.favourites, (juce::StringArray { utf8 (cafe.c_str()), utf8 (koto.c_str()), maple }));

        EXPECT_TRUE (processor.presetLibrary.toggleCurrentPresetFavourite());
        auto written = linesOf (rawBytes (home.favouritesFile()));
        std::vector<std::string> expected { cafe, unclean, koto, maple, "F:Cedar Finger Pluck" };
        std::sort (written.begin(), written.end());
        std::sort (expected.begin(), expected.end());
        EXPECT_EQ (written, expected);

        const QuoraneHalmoAudioProcessor fresh;
        EXPECT_EQ (fresh.presetLibrary.favourites, (juce::StringArray { utf8 (cafe.c_str()), utf8 (koto.c_str()), maple, "F:Cedar Finger Pluck" }));
    }
}

// A preset name may hold code points UTF-8 cannot carry (the XML reader takes a character
// reference past U+10FFFF or to a lone surrogate from a downloaded preset): its key drops them, so
// its line is clean and no other star, non-ASCII ones included, is lost when the file is read.
TEST (Favourites, ANameUtf8CannotCarryLeavesTheFileClean)
{
    TemporaryHome home;
    QuoraneHalmoAudioProcessor processor;
    const auto nameIn = [] (const char* attribute) { return readPresetText (juce::String ("<QUORANE_HALMO_PRESET name=\"") + attribute + "\"/>", PresetRootTag::anyAccepted)->name; };
    const juce::String names[] { utf8 ("Caf\xc3\xa9 Pad"), nameIn ("Odd&#x110000;"), nameIn ("Half&#xD800; Step") };
    ASSERT_EQ (names[1].length(), 4);
    for (const auto& name : names)
        processor.presetLibrary.userPresets.push_back (userPresetNamed (name));

    for (int i = 0; i < 3; ++i)
    {
        processor.presetLibrary.loadPresetByIndex (processor.presetLibrary.getFactoryPresetCount() + i);
        EXPECT_TRUE (processor.presetLibrary.toggleCurrentPresetFavourite());
    }
    EXPECT_EQ (rawBytes (home.favouritesFile()), "U:Caf\xc3\xa9 Pad\r\nU:Odd\r\nU:Half Step");

    processor.presetLibrary.loadFavourites();
    for (const auto& name : names)
        EXPECT_TRUE (processor.presetLibrary.isFavouritePreset (name, false)) << name;
}

// Keys trim ASCII white space only, in every locale: a name that ends in an ideographic space (as
// a Japanese input method types it) or another non-ASCII space keeps it, whatever locale the host
// has set, both as a key and as a line read back.
TEST (Favourites, KeysAreTheSameInEveryLocale)
{
    const auto space = [] (juce::juce_wchar c) { return juce::String::charToString (c); };
    const juce::String names[] { "Pad" + space (0x3000), "Pad" + space (0x2003), "Pad" + space (0x85), "Pad" + space (0xa0), " \t\v\fPad \t\v\f" };
    const juce::StringArray expected { "U:Pad" + space (0x3000), "U:Pad" + space (0x2003), "U:Pad" + space (0x85), "U:Pad" + space (0xa0), "U: \t\v\fPad" };

    TemporaryHome home;
    juce::StringArray lines;
    for (const auto& name : names)
        lines.add ("U:" + name);
    lines.add (space (0x3000) + "U:Lead");
    home.writePresetFolderFile ("Favourites.txt", lines.joinIntoString ("\n"));
    QuoraneHalmoAudioProcessor processor;
    auto readBack = expected;
    readBack.add (space (0x3000) + "U:Lead");

    struct LocaleRestorer
    {
        const std::string previous = std::setlocale (LC_ALL, nullptr);
        ~LocaleRestorer() { std::setlocale (LC_ALL, previous.c_str()); }
    } restorer;

    for (const char* locale : { "C", "C.UTF-8" })
    {
        SCOPED_TRACE (locale);
        ASSERT_NE (std::setlocale (LC_ALL, locale), nullptr);
        juce::StringArray keys;
        for (const auto& name : names)
            keys.add (makeFavouriteKey (name, false));
        EXPECT_EQ (keys, expected);
        processor.presetLibrary.loadFavourites();
        EXPECT_EQ (processor.presetLibrary.favourites, readBack);
    }
}
} // namespace favouritestests
} // namespace
