#include "core/PluginProcessor.h"
#include "presets/PresetFile.h"
#include "presets/RecordComparison.h"
#include "presets/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
namespace presetlibrarytests
{
namespace
{
float parameterValue (QuoraneHalmoAudioProcessor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

PresetRecord userPreset (const juce::String& name, const juce::String& category)
{
    PresetRecord record;
    record.name = name;
    record.category = category;
    return record;
}

juce::String fileBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data.toString();
}
} // namespace

TEST (PresetLibrary, NewInstanceStartsOnTheFirstFactorySound)
{
    TemporaryHome home;
    QuoraneHalmoAudioProcessor processor;

    EXPECT_EQ (processor.currentPreset.index, 0);
    EXPECT_EQ (processor.getCurrentPresetName(), "Cedar Finger Pluck");
    EXPECT_EQ (processor.getCurrentPresetCategory(), "Wood Instruments");
    EXPECT_TRUE (processor.isCurrentPresetFactory());
    EXPECT_FALSE (processor.presetLibrary.isCurrentPresetFavourite());

    ASSERT_EQ (processor.presetLibrary.factoryPresets.size(), 50u);
    EXPECT_EQ (processor.getPendingSeed(), processor.presetLibrary.factoryPresets[0].seed);
    EXPECT_TRUE (processor.isEngineResetRequested());
    EXPECT_EQ (parameterValue (processor, "morphMode"), static_cast<float> (processor.presetLibrary.factoryPresets[0].morphMode));
    for (int route = 1; route <= PresetRecord::numRoutes; ++route)
    {
        const auto prefix = "matrix" + juce::String (route);
        EXPECT_EQ (parameterValue (processor, prefix + "Source"), 0.0f) << route;
        EXPECT_EQ (parameterValue (processor, prefix + "Target"), 0.0f) << route;
        EXPECT_EQ (parameterValue (processor, prefix + "Amount"), 0.0f) << route;
    }

    EXPECT_TRUE (home.presetFolder().isDirectory());
    EXPECT_FALSE (home.favouritesFile().exists());
    EXPECT_TRUE (processor.presetLibrary.userPresets.empty());
    EXPECT_TRUE (processor.presetLibrary.favourites.isEmpty());

    // The host's saved state names the sound.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto root = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getStringAttribute ("factoryPresetIndex"), "0");
    EXPECT_EQ (root->getStringAttribute ("currentPresetName"), "Cedar Finger Pluck");
    EXPECT_EQ (root->getStringAttribute ("currentPresetCategory"), "Wood Instruments");
    EXPECT_EQ (root->getStringAttribute ("currentPresetIsFactory"), "1");
    EXPECT_EQ (root->getStringAttribute ("currentPresetSeed"), juce::String (processor.presetLibrary.factoryPresets[0].seed));
}

TEST (PresetLibrary, CategoriesAndTheirPresets)
{
    TemporaryHome home;
    QuoraneHalmoAudioProcessor processor;

    const juce::StringArray factoryCategories { "Wood Instruments",        "Metal Instruments",     "Crystal Instruments",
                                                "Dark Bass & Low Strings", "Hollow Organic Bodies", "Cinematic Hybrid" };
    juce::StringArray expected { "All Sounds", "Favourites", "User" };
    expected.addArray (factoryCategories);
    EXPECT_EQ (processor.presetLibrary.getPresetCategories(), expected);

    const int counts[] = { 9, 9, 8, 8, 8, 8 };
    for (int style = 0; style < 6; ++style)
    {
        const auto names = processor.presetLibrary.getPresetNamesForCategory (factoryCategories[style]);
        EXPECT_EQ (names.size(), counts[style]) << factoryCategories[style];
        EXPECT_EQ (names[0], processor.presetLibrary.factoryPresets[static_cast<size_t> (style)].name);
    }
    EXPECT_EQ (processor.presetLibrary.getPresetNamesForCategory ("All Sounds").size(), 50);
    EXPECT_TRUE (processor.presetLibrary.getPresetNamesForCategory ("User").isEmpty());
    EXPECT_TRUE (processor.presetLibrary.getPresetNamesForCategory ("Favourites").isEmpty());
    EXPECT_TRUE (processor.presetLibrary.getPresetNamesForCategory ("wood instruments").isEmpty());

    // User presets: a factory category adds nothing, new ones follow in user-list order; "User"
    // lists every user preset, whatever its category.
    processor.presetLibrary.userPresets = { userPreset ("Mine", "Wood Instruments"), userPreset ("Drone", "Drones"),
                                            userPreset ("Hum", "Hums"), userPreset ("Cedar Finger Pluck", "User") };
    expected.addArray (juce::StringArray { "Drones", "Hums" });
    EXPECT_EQ (processor.presetLibrary.getPresetCategories(), expected);
    EXPECT_EQ (processor.presetLibrary.getPresetNamesForCategory ("User"), juce::StringArray ({ "Mine", "Drone", "Hum", "Cedar Finger Pluck" }));
    const auto wood = processor.presetLibrary.getPresetNamesForCategory ("Wood Instruments");
    EXPECT_EQ (wood.size(), 10);
    EXPECT_EQ (wood[9], "Mine");

    // A user preset named like a factory sound is listed twice; the factory one is found first,
    // except where only user presets count.
    const auto all = processor.presetLibrary.getPresetNamesForCategory ("All Sounds");
    EXPECT_EQ (all.size(), 54);
    EXPECT_EQ (all[53], "Cedar Finger Pluck");
    EXPECT_EQ (processor.presetLibrary.findPresetIndex ("All Sounds", "Cedar Finger Pluck"), 0);
    EXPECT_EQ (processor.presetLibrary.findPresetIndex ("User", "Cedar Finger Pluck"), 53);
    EXPECT_EQ (processor.presetLibrary.findPresetIndex ("Wood Instruments", "Mine"), 50);
    EXPECT_EQ (processor.presetLibrary.findPresetIndex ("Drones", "Mine"), -1);
    EXPECT_EQ (processor.presetLibrary.findPresetIndex ("User", "Maple Finger Pluck"), -1);
    EXPECT_EQ (processor.presetLibrary.findPresetIndex ("All Sounds", "cedar finger pluck"), -1);
}

TEST (PresetLibrary, FavouritesListFirstInListOrder)
{
    TemporaryHome home;
    home.writePresetFolderFile ("Favourites.txt", "F:Maple Finger Pluck\r\nF:Cedar Finger Pluck\r\nU:Hum");
    QuoraneHalmoAudioProcessor processor;
    processor.presetLibrary.userPresets = { userPreset ("Drone", "Drones"), userPreset ("Hum", "Hums") };

    EXPECT_EQ (processor.presetLibrary.getPresetNamesForCategory ("Favourites"), juce::StringArray ({ "Cedar Finger Pluck", "Maple Finger Pluck", "Hum" }));

    const auto all = processor.presetLibrary.getPresetNamesForCategory ("All Sounds");
    EXPECT_EQ (all[0], "Cedar Finger Pluck");
    EXPECT_EQ (all[1], "Maple Finger Pluck");
    EXPECT_EQ (all[2], "Hum");
    EXPECT_EQ (all[3], processor.presetLibrary.factoryPresets[1].name);
    EXPECT_EQ (all[51], "Drone");

    EXPECT_EQ (processor.presetLibrary.getPresetNamesForCategory ("Hums"), juce::StringArray ({ "Hum" }));
    EXPECT_EQ (processor.presetLibrary.getPresetNamesForCategory ("User"), juce::StringArray ({ "Hum", "Drone" }));
}

// In "Favourites" a name stands for the starred preset of that name: a user's starred copy of a
// factory sound's name must load the user's sound, not the factory one.
TEST (PresetLibrary, FavouritesFindTheStarredPresetOfAName)
{
    TemporaryHome home;
    QuoraneHalmoAudioProcessor processor;
    processor.presetLibrary.userPresets = { userPreset ("Cedar Finger Pluck", "User") };
    const int userIndex = processor.presetLibrary.getFactoryPresetCount();

    EXPECT_EQ (processor.presetLibrary.findPresetIndex ("Favourites", "Cedar Finger Pluck"), 0);
    processor.presetLibrary.favourites = { "U:Cedar Finger Pluck" };
    EXPECT_EQ (processor.presetLibrary.findPresetIndex ("Favourites", "Cedar Finger Pluck"), userIndex);
    processor.presetLibrary.favourites = { "U:Cedar Finger Pluck", "F:Cedar Finger Pluck" };
    EXPECT_EQ (processor.presetLibrary.findPresetIndex ("Favourites", "Cedar Finger Pluck"), 0);
    EXPECT_EQ (processor.presetLibrary.findPresetIndex ("Favourites", "Nothing"), -1);
}

TEST (PresetLibrary, LoadByIndexAndRecordsCoverBothLists)
{
    TemporaryHome home;
    QuoraneHalmoAudioProcessor processor;
    auto mine = userPreset ("Mine", "Drones");
    mine.seed = 4242;
    mine.morphMode = 1;
    processor.presetLibrary.userPresets = { mine };
    const int factoryCount = processor.presetLibrary.getFactoryPresetCount();

    processor.presetLibrary.loadPresetByIndex (factoryCount);
    EXPECT_EQ (processor.currentPreset.index, factoryCount);
    EXPECT_EQ (processor.getCurrentPresetName(), "Mine");
    EXPECT_EQ (processor.getCurrentPresetCategory(), "Drones");
    EXPECT_FALSE (processor.isCurrentPresetFactory());
    EXPECT_EQ (processor.getPendingSeed(), 4242);
    EXPECT_EQ (parameterValue (processor, "morphMode"), 1.0f);

    processor.presetLibrary.loadPresetByIndex (6);
    EXPECT_EQ (processor.currentPreset.index, 6);
    EXPECT_EQ (processor.getCurrentPresetName(), "Maple Finger Pluck");
    EXPECT_TRUE (processor.isCurrentPresetFactory());
    EXPECT_EQ (processor.getPendingSeed(), processor.presetLibrary.factoryPresets[6].seed);

    // Outside both lists nothing changes, but the factory bank is built all the same.
    processor.presetLibrary.factoryPresets.clear();
    for (const int outside : { -1, factoryCount + 1 })
    {
        processor.presetLibrary.loadPresetByIndex (outside);
        EXPECT_EQ (processor.currentPreset.index, 6);
        EXPECT_EQ (processor.getCurrentPresetName(), "Maple Finger Pluck");
        EXPECT_EQ (processor.getPendingSeed(), processor.presetLibrary.factoryPresets[6].seed);
    }
    EXPECT_EQ (processor.presetLibrary.factoryPresets.size(), 50u);

    expectSameRecord (processor.presetLibrary.getPresetRecord (factoryCount), mine);
    expectSameRecord (processor.presetLibrary.getPresetRecord (6), processor.presetLibrary.factoryPresets[6]);
    for (const int outside : { -1, factoryCount + 1, 999 })
        expectSameRecord (processor.presetLibrary.getPresetRecord (outside), PresetRecord());
}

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
    processor.presetLibrary.userPresets = { userPreset ("Cedar Finger Pluck", "User") };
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

    // Nothing but the favourites file was left in the folder.
    EXPECT_EQ (home.presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (home.presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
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

    // The second instance removed Cedar meanwhile: the first one's toggle adds it again.
    second.presetLibrary.loadPresetByIndex (0);
    EXPECT_FALSE (second.presetLibrary.toggleCurrentPresetFavourite());
    EXPECT_TRUE (first.presetLibrary.isCurrentPresetFavourite());
    EXPECT_TRUE (first.presetLibrary.toggleCurrentPresetFavourite());
    EXPECT_EQ (fileBytes (home.favouritesFile()), "F:Maple Finger Pluck\r\nF:Cedar Finger Pluck");
}

TEST (Favourites, FileLinesAndKeys)
{
    const std::pair<const char*, juce::StringArray> texts[] = {
        { "F:Cedar Finger Pluck\r\n\n   \r  U:My Pad  ", { "F:Cedar Finger Pluck", "U:My Pad" } },
        { "U:a\rU:b\nU:c\r\nU:a\r\n", { "U:a", "U:b", "U:c", "U:a" } },
        { "", {} },
        { "\xef\xbb\xbfU:after a byte-order mark", { "U:after a byte-order mark" } },
    };
    for (const auto& [text, keys] : texts)
        EXPECT_EQ (parseFavouritesText (juce::String::createStringFromData (text, static_cast<int> (strlen (text)))), keys) << text;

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
            EXPECT_EQ (parseFavouritesText (makeFavouritesText ({ key })).joinIntoString ("|"), key) << name;
        }
}

// A name that begins or ends with white space (a file saved as "Pad .ktpreset" names its preset
// "Pad ") keeps its star when the file is read again, and toggling never adds a second line for
// it. A file written before keys were trimmed reads as it always did.
TEST (Favourites, ANameWithWhiteSpaceAtItsEndsKeepsItsStar)
{
    TemporaryHome home;
    QuoraneHalmoAudioProcessor processor;
    processor.presetLibrary.userPresets = { userPreset ("Pad ", "User"), userPreset (" Lead\t", "User") };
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
    home.presetFolder().createDirectory();
    const auto start = home.presetFolder().getParentDirectory().getChildFile ("start");
    const auto readyOf = [&start] (int first) { return start.getSiblingFile ("start.ready-" + juce::String (first)); };

    juce::ChildProcess processes[2];
    for (int p = 0; p < 2; ++p)
        ASSERT_TRUE (processes[p].start (juce::StringArray { HALMO_FAVOURITES_STARRER, juce::String (25 * p), "25", start.getFullPathName() }, 0));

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

// A preset whose name holds a line break still stars as one line, and stays starred when read back.
TEST (Favourites, NameWithALineBreakGivesOneLine)
{
    TemporaryHome home;
    QuoraneHalmoAudioProcessor processor;
    processor.presetLibrary.userPresets = { userPreset ("Split\r\nName", "User") };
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
        EXPECT_EQ (home.presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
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
    EXPECT_EQ (home.presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}
} // namespace presetlibrarytests
} // namespace
