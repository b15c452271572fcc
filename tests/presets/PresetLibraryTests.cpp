/*
 * Checks the preset library owned by the audio processor: which sound a new instance starts on,
 * how category names and their name lists are built from the factory bank, the user presets and
 * the favourites, how a category and name map to a global index, and how loading by index sets the
 * current identity, pending seed and parameters. Global indices cover the factory list first and
 * then the user list, so user preset i sits at getFactoryPresetCount() + i. Each test declares a
 * TemporaryHome before the processor, so the processor's construction already reads and writes
 * under a fresh empty home.
 */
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
// Reads a parameter's current raw value from the processor's parameter tree by id; morphMode, for
// example, comes back as its mode number in float form.
float parameterValue (QuoraneHalmoAudioProcessor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

// Only name and category are set; every other field keeps PresetRecord's defaults, which is all
// the list and lookup tests need.
PresetRecord userPreset (const juce::String& name, const juce::String& category)
{
    PresetRecord record;
    record.name = name;
    record.category = category;
    return record;
}
} // namespace

TEST (PresetLibrary, NewInstanceStartsOnTheFirstFactorySound)
{
    TemporaryHome home;
    QuoraneHalmoAudioProcessor processor;

    // A fresh instance has loaded factory index 0, so the identity, pending seed and parameter
    // values below all come from factoryPresets[0].
    EXPECT_EQ (processor.currentPreset.index, 0);
    EXPECT_EQ (processor.getCurrentPresetName(), "Cedar Finger Pluck");
    EXPECT_EQ (processor.getCurrentPresetCategory(), "Wood Instruments");
    EXPECT_TRUE (processor.isCurrentPresetFactory());
    EXPECT_FALSE (processor.presetLibrary.isCurrentPresetFavourite());

    // ASSERT rather than EXPECT, because the checks that follow index factoryPresets[0].
    ASSERT_EQ (processor.presetLibrary.factoryPresets.size(), 50u);
    EXPECT_EQ (processor.getPendingSeed(), processor.presetLibrary.factoryPresets[0].seed);
    // The initial load requests an engine reset, and the request is still pending because nothing
    // has prepared the processor yet.
    EXPECT_TRUE (processor.isEngineResetRequested());
    EXPECT_EQ (parameterValue (processor, "morphMode"), static_cast<float> (processor.presetLibrary.factoryPresets[0].morphMode));
    // Every modulation-matrix route from 1 to numRoutes starts cleared, with source, target and
    // amount all at 0.
    for (int route = 1; route <= PresetRecord::numRoutes; ++route)
    {
        const auto prefix = "matrix" + juce::String (route);
        EXPECT_EQ (parameterValue (processor, prefix + "Source"), 0.0f) << route;
        EXPECT_EQ (parameterValue (processor, prefix + "Target"), 0.0f) << route;
        EXPECT_EQ (parameterValue (processor, prefix + "Amount"), 0.0f) << route;
    }

    // Construction makes the preset folder but writes no favourites file, and the empty folder
    // yields no user presets.
    EXPECT_TRUE (home.presetFolder().isDirectory());
    EXPECT_FALSE (home.favouritesFile().exists());
    EXPECT_TRUE (processor.presetLibrary.userPresets.empty());
    EXPECT_TRUE (processor.presetLibrary.favourites.isEmpty());

    // The host's saved state names the sound.
    juce::MemoryBlock state;
    // The state is XML stored in binary form; getXmlFromBinary parses it back so that its
    // attributes can be read.
    processor.getStateInformation (state);
    const auto root = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
    ASSERT_NE (root, nullptr);
    // Attributes are compared as text: index 0 becomes "0" and the factory flag true becomes "1".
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

    // The six factory categories in bank order; they follow the three built-in lists in the
    // category list.
    const juce::StringArray factoryCategories { "Wood Instruments",        "Metal Instruments",     "Crystal Instruments",
                                                "Dark Bass & Low Strings", "Hollow Organic Bodies", "Cinematic Hybrid" };
    juce::StringArray expected { "All Sounds", "Favourites", "User" };
    expected.addArray (factoryCategories);
    EXPECT_EQ (processor.presetLibrary.getPresetCategories(), expected);

    // The counts add up to 9+9+8+8+8+8 = 50, the whole factory bank.
    const int counts[] = { 9, 9, 8, 8, 8, 8 };
    for (int style = 0; style < 6; ++style)
    {
        const auto names = processor.presetLibrary.getPresetNamesForCategory (factoryCategories[style]);
        EXPECT_EQ (names.size(), counts[style]) << factoryCategories[style];
        // The first name in category s is factoryPresets[s], so the bank's first six sounds are
        // one per category, in category order.
        EXPECT_EQ (names[0], processor.presetLibrary.factoryPresets[static_cast<size_t> (style)].name);
    }
    EXPECT_EQ (processor.presetLibrary.getPresetNamesForCategory ("All Sounds").size(), 50);
    EXPECT_TRUE (processor.presetLibrary.getPresetNamesForCategory ("User").isEmpty());
    EXPECT_TRUE (processor.presetLibrary.getPresetNamesForCategory ("Favourites").isEmpty());
    // Category lookup is case-sensitive: the lower-case spelling of a real category matches
    // nothing.
    EXPECT_TRUE (processor.presetLibrary.getPresetNamesForCategory ("wood instruments").isEmpty());

    // User presets: a factory category adds nothing, new ones follow in user-list order; "User"
    // lists every user preset, whatever its category.
    processor.presetLibrary.userPresets = { userPreset ("Mine", "Wood Instruments"), userPreset ("Drone", "Drones"),
                                            userPreset ("Hum", "Hums"), userPreset ("Cedar Finger Pluck", "User") };
    // Only user categories not already listed are appended, in first-seen order: "Wood
    // Instruments" and "User" already exist, which leaves "Drones" and "Hums".
    expected.addArray (juce::StringArray { "Drones", "Hums" });
    EXPECT_EQ (processor.presetLibrary.getPresetCategories(), expected);
    EXPECT_EQ (processor.presetLibrary.getPresetNamesForCategory ("User"), juce::StringArray ({ "Mine", "Drone", "Hum", "Cedar Finger Pluck" }));
    const auto wood = processor.presetLibrary.getPresetNamesForCategory ("Wood Instruments");
    // Wood Instruments now holds its 9 factory sounds, followed by the user preset filed there at
    // position 9.
    EXPECT_EQ (wood.size(), 10);
    EXPECT_EQ (wood[9], "Mine");

    // A user preset named like a factory sound is listed twice; the factory one is found first,
    // except where only user presets count.
    const auto all = processor.presetLibrary.getPresetNamesForCategory ("All Sounds");
    // The list holds 50 factory names and then 4 user names at 50..53, so the user copy of the
    // factory name is last.
    EXPECT_EQ (all.size(), 54);
    EXPECT_EQ (all[53], "Cedar Finger Pluck");
    // In All Sounds the factory "Cedar Finger Pluck" at 0 matches first; in User only the user
    // copy can match, at global index 50 + 3 = 53.
    EXPECT_EQ (processor.presetLibrary.findPresetIndex ("All Sounds", "Cedar Finger Pluck"), 0);
    EXPECT_EQ (processor.presetLibrary.findPresetIndex ("User", "Cedar Finger Pluck"), 53);
    // "Mine" is user preset 0, so its global index is 50.
    EXPECT_EQ (processor.presetLibrary.findPresetIndex ("Wood Instruments", "Mine"), 50);
    // A name that exists, but not in the given category, gives -1.
    EXPECT_EQ (processor.presetLibrary.findPresetIndex ("Drones", "Mine"), -1);
    EXPECT_EQ (processor.presetLibrary.findPresetIndex ("User", "Maple Finger Pluck"), -1);
    // Name matching is case-sensitive as well.
    EXPECT_EQ (processor.presetLibrary.findPresetIndex ("All Sounds", "cedar finger pluck"), -1);
}

TEST (PresetLibrary, FavouritesListFirstInListOrder)
{
    TemporaryHome home;
    // Each favourites line is "F:" plus a factory name or "U:" plus a user name; the lines are
    // CRLF-separated here, and the constructor reads them from the temporary home.
    home.writePresetFolderFile ("Favourites.txt", "F:Maple Finger Pluck\r\nF:Cedar Finger Pluck\r\nU:Hum");
    QuoraneHalmoAudioProcessor processor;
    processor.presetLibrary.userPresets = { userPreset ("Drone", "Drones"), userPreset ("Hum", "Hums") };

    // The result follows list order, not file order: starred factory sounds come in bank order
    // (Cedar at 0 before Maple at 6), then starred user presets.
    EXPECT_EQ (processor.presetLibrary.getPresetNamesForCategory ("Favourites"), juce::StringArray ({ "Cedar Finger Pluck", "Maple Finger Pluck", "Hum" }));

    const auto all = processor.presetLibrary.getPresetNamesForCategory ("All Sounds");
    // All Sounds starts with the three favourites and then lists everything else without repeating
    // them, so factoryPresets[1] follows at position 3.
    EXPECT_EQ (all[0], "Cedar Finger Pluck");
    EXPECT_EQ (all[1], "Maple Finger Pluck");
    EXPECT_EQ (all[2], "Hum");
    EXPECT_EQ (all[3], processor.presetLibrary.factoryPresets[1].name);
    // The 48 unstarred factory sounds fill positions 3..50, so Drone, the one unstarred user
    // preset, lands at 51.
    EXPECT_EQ (all[51], "Drone");

    EXPECT_EQ (processor.presetLibrary.getPresetNamesForCategory ("Hums"), juce::StringArray ({ "Hum" }));
    // User also puts its starred Hum ahead of Drone, although Drone comes first in userPresets.
    EXPECT_EQ (processor.presetLibrary.getPresetNamesForCategory ("User"), juce::StringArray ({ "Hum", "Drone" }));
}

// In "Favourites" a name stands for the starred preset of that name: a user's starred copy of a
// factory sound's name must load the user's sound, not the factory one.
TEST (PresetLibrary, FavouritesFindTheStarredPresetOfAName)
{
    TemporaryHome home;
    QuoraneHalmoAudioProcessor processor;
    processor.presetLibrary.userPresets = { userPreset ("Cedar Finger Pluck", "User") };
    // The user copy's global index is the first one after the factory bank.
    const int userIndex = processor.presetLibrary.getFactoryPresetCount();

    // With nothing starred, the name still resolves to its factory sound at 0.
    EXPECT_EQ (processor.presetLibrary.findPresetIndex ("Favourites", "Cedar Finger Pluck"), 0);
    processor.presetLibrary.favourites = { "U:Cedar Finger Pluck" };
    // Starring only the user copy makes the same name resolve to the user preset.
    EXPECT_EQ (processor.presetLibrary.findPresetIndex ("Favourites", "Cedar Finger Pluck"), userIndex);
    processor.presetLibrary.favourites = { "U:Cedar Finger Pluck", "F:Cedar Finger Pluck" };
    // With both starred, the factory entry wins even though it is listed second.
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

    // Index factoryCount is the first user preset; loading it sets the non-factory identity, that
    // preset's seed and its morph mode.
    processor.presetLibrary.loadPresetByIndex (factoryCount);
    EXPECT_EQ (processor.currentPreset.index, factoryCount);
    EXPECT_EQ (processor.getCurrentPresetName(), "Mine");
    EXPECT_EQ (processor.getCurrentPresetCategory(), "Drones");
    EXPECT_FALSE (processor.isCurrentPresetFactory());
    EXPECT_EQ (processor.getPendingSeed(), 4242);
    EXPECT_EQ (parameterValue (processor, "morphMode"), 1.0f);

    // Index 6 is a factory sound, "Maple Finger Pluck".
    processor.presetLibrary.loadPresetByIndex (6);
    EXPECT_EQ (processor.currentPreset.index, 6);
    EXPECT_EQ (processor.getCurrentPresetName(), "Maple Finger Pluck");
    EXPECT_TRUE (processor.isCurrentPresetFactory());
    EXPECT_EQ (processor.getPendingSeed(), processor.presetLibrary.factoryPresets[6].seed);

    // Outside both lists nothing changes, but the factory bank is built all the same.
    processor.presetLibrary.factoryPresets.clear();
    // -1 lies before both lists, and factoryCount + 1 lies just past the single user preset.
    for (const int outside : { -1, factoryCount + 1 })
    {
        processor.presetLibrary.loadPresetByIndex (outside);
        EXPECT_EQ (processor.currentPreset.index, 6);
        EXPECT_EQ (processor.getCurrentPresetName(), "Maple Finger Pluck");
        // Index, name and seed still belong to factory sound 6, and the rebuilt bank makes
        // factoryPresets[6] valid to read here.
        EXPECT_EQ (processor.getPendingSeed(), processor.presetLibrary.factoryPresets[6].seed);
    }
    EXPECT_EQ (processor.presetLibrary.factoryPresets.size(), 50u);

    // getPresetRecord uses the same global indices: the user slot first, then a factory slot.
    expectSameRecord (processor.presetLibrary.getPresetRecord (factoryCount), mine);
    expectSameRecord (processor.presetLibrary.getPresetRecord (6), processor.presetLibrary.factoryPresets[6]);
    // Any index outside both lists, 999 included, gives a default-constructed record.
    for (const int outside : { -1, factoryCount + 1, 999 })
        expectSameRecord (processor.presetLibrary.getPresetRecord (outside), PresetRecord());
}
} // namespace presetlibrarytests
} // namespace
