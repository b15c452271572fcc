/*
 * Exercises the editor's presets page: its filtered rows, loading driven by selection, favourites,
 * the three generator buttons, the static text helpers of the live panels, and its layout and
 * painting. PresetsPageTest builds a HomeWithPresets before the processor, so the library's scan
 * finds three user presets and a favourites file; it then opens the editor and drives the page
 * through its boxes, search field and list. Rows are read back as short texts such as "U Glass
 * Study *" so expected results can be written directly. The PresetsPagePick and PresetsPageTexts
 * tests call Page statics and need no fixture.
 */
#include "editor/EditorTestSupport.h"
#include "editor/pages/PresetsPage.h"
#include "presets/PresetFile.h"
#include "presets/TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
namespace presetspagetests
{
namespace
{
using editortest::Editor;
using editortest::ParameterEvents;
using Page = Editor::PresetsPage;

// Sets only name, category and aether; each preset gets its own aether value so a load can be
// confirmed by reading the parameter back.
PresetRecord userRecord (const juce::String& name, const juce::String& category, float aether)
{
    PresetRecord record;
    record.name = name;
    record.category = category;
    record.aether = aether;
    return record;
}

// A home holding three user presets before the processor reads it: one in a factory category,
// one in a category of its own and one named like the first factory sound; the favourites are
// that factory sound and the user's own study.
struct HomeWithPresets : TemporaryHome
{
    HomeWithPresets()
    {
        // The user list is ordered by file name, so Cedar Finger Pluck, Glass Study and Night
        // Pluck take user positions 0, 1 and 2.
        for (const auto& record : { userRecord ("Night Pluck", "Wood Instruments", 0.61f),
                                    userRecord ("Glass Study", "Sketches", 0.72f),
                                    userRecord ("Cedar Finger Pluck", "User", 0.83f) })
            writePresetFolderFile (record.name + ".ktpreset", writePresetText (record));
        // "F:" keys the factory sound and "U:" the user one; the lines are separated by CRLF.
        writePresetFolderFile ("Favourites.txt", "F:Cedar Finger Pluck\r\nU:Glass Study");
    }
};

// The editor opened on a processor under that home, the presets page as the tests drive it.
struct PresetsPageTest : ::testing::Test
{
    // Declared before processor so the files exist when the processor below reads the home.
    HomeWithPresets home;
    QuoraneHalmoAudioProcessor processor;
    std::unique_ptr<Editor> editor { dynamic_cast<Editor*> (processor.createEditorIfNeeded()) };
    // Bound after editor, since members initialise in declaration order.
    Page& page = *editor->presetsPage;

    int factoryCount() { return processor.presetLibrary.getFactoryPresetCount(); }

    // "F name" or "U name", with " *" for a favourite: what a row shows.
    juce::StringArray rowTexts()
    {
        juce::StringArray texts;
        for (const auto& row : page.rows)
            texts.add ((row.isFactory ? "F " : "U ") + row.name + (row.isFavourite ? " *" : ""));
        return texts;
    }

    void chooseSource (const juce::String& source)
    {
        // Chooses by item text; setSelectedItemIndex takes a 0-based index, unlike the 1-based ids
        // of the preset box.
        for (int i = 0; i < page.sourceBox.getNumItems(); ++i)
            if (page.sourceBox.getItemText (i) == source)
                page.sourceBox.setSelectedItemIndex (i, juce::sendNotificationSync);
    }

    // ComboBox::setText selects the item with that text and notifies synchronously, so the rows
    // update before this returns.
    void chooseCategory (const juce::String& category) { page.categoryBox.setText (category, juce::sendNotificationSync); }

    // The text editor tells its listeners asynchronously, as it does for typing.
    void typeSearch (const juce::String& text)
    {
        page.searchBox.setText (text, true);
        // Runs the message loop for a while so the asynchronous change reaches the page's filter
        // before the rows are read.
        editortest::runMessageLoop (20);
    }

    int rowNamed (const juce::String& text)
    {
        // Gives -1 when no row shows exactly that text, star suffix included.
        return rowTexts().indexOf (text);
    }

    void select (int row) { page.presetList.selectRow (row); }

    // getRawParameterValue gives the parameter's unnormalised value as the processor holds it.
    float rawValue (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }
};

// Factory presets of a category whose name ends with a word, counted straight from the bank.
int factoryPresetsEndingWith (QuoraneHalmoAudioProcessor& processor, const juce::String& category, const juce::String& ending)
{
    // Used as a count of expected search hits that does not depend on the page's own filter.
    int count = 0;
    for (const auto& preset : processor.presetLibrary.factoryPresets)
        if (preset.category == category && preset.name.endsWith (ending))
            ++count;
    return count;
}
} // namespace

//==============================================================================================
// Rows and filters

// The page is built with nothing selected; the editor's first preset-bar refresh then selects the
// current preset's row.
TEST_F (PresetsPageTest, OpensOnEveryPresetWithFavouritesFirstAndTheCurrentOneSelected)
{
    EXPECT_EQ (page.sourceBox.getText(), "All");
    EXPECT_EQ (page.categoryBox.getText(), "All Sounds");
    ASSERT_EQ (page.getNumRows(), factoryCount() + 3);
    // The favourites head the list, the factory Cedar Finger Pluck before the user Glass Study.
    EXPECT_EQ (rowTexts()[0], "F Cedar Finger Pluck *");
    EXPECT_EQ (rowTexts()[1], "U Glass Study *");
    ASSERT_EQ (page.presetList.getNumSelectedRows(), 1);
    // The selected row's combined index is the processor's current preset.
    EXPECT_EQ (page.rows[(size_t) page.presetList.getSelectedRow (0)].index, processor.currentPreset.index);

    const auto categories = processor.presetLibrary.getPresetCategories();
    ASSERT_EQ (page.categoryBox.getNumItems(), categories.size());
    // Sketches, a category only a user preset has, comes last among the categories.
    EXPECT_EQ (page.categoryBox.getItemText (page.categoryBox.getNumItems() - 1), "Sketches");
}

TEST_F (PresetsPageTest, FiltersBySourceCategoryAndSearchText)
{
    struct Case
    {
        const char* source;
        const char* category;
        const char* search;
        std::vector<juce::String> rows;   // the expected rows; empty with a count below
        int count;                        // -1: rows.size()
    };

    // Every preset: the factory ones plus the three user files.
    const int all = factoryCount() + 3;
    const int woodPlucks = factoryPresetsEndingWith (processor, "Wood Instruments", "Pluck");
    ASSERT_GT (woodPlucks, 0);

    // The test expects: whitespace-only search to keep every row; the User category and the User
    // source both to list the three user presets, favourite first; search to ignore letter case;
    // "PLUCK WOOD" to match woodPlucks factory presets plus Night Pluck; "study sketch" to find
    // Glass Study through its category; and "*" to match nothing.
    const std::vector<Case> cases {
        { "All", "All Sounds", "", {}, all },
        { "All", "All Sounds", "   ", {}, all },
        { "All", "User", "", { "U Glass Study *", "U Cedar Finger Pluck", "U Night Pluck" }, -1 },
        { "User", "All Sounds", "", { "U Glass Study *", "U Cedar Finger Pluck", "U Night Pluck" }, -1 },
        { "Factory", "User", "", {}, 0 },
        { "All", "Sketches", "", { "U Glass Study *" }, -1 },
        { "Factory", "Sketches", "", {}, 0 },
        { "Favourites", "All Sounds", "", { "F Cedar Finger Pluck *", "U Glass Study *" }, -1 },
        { "All", "Favourites", "", { "F Cedar Finger Pluck *", "U Glass Study *" }, -1 },
        { "All", "All Sounds", "cedar finger PLUCK", { "F Cedar Finger Pluck *", "U Cedar Finger Pluck" }, -1 },
        { "User", "All Sounds", "cedar", { "U Cedar Finger Pluck" }, -1 },
        { "All", "All Sounds", "  PLUCK WOOD ", {}, woodPlucks + 1 },
        { "All", "All Sounds", "study sketch", { "U Glass Study *" }, -1 },
        { "All", "All Sounds", "no such sound", {}, 0 },
        { "All", "All Sounds", "*", {}, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.source) + " / " + c.category + " / '" + c.search + "'");
        chooseSource (c.source);
        // With the Favourites source the category box is held, so it is not set.
        if (juce::String (c.source) != "Favourites")
            chooseCategory (c.category);
        typeSearch (c.search);

        EXPECT_EQ (page.getNumRows(), c.count >= 0 ? c.count : static_cast<int> (c.rows.size()));
        for (size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ (rowTexts()[(int) i], c.rows[i]);
        // The count alone does not say which user preset is among the matches, so Night Pluck is
        // looked up by name.
        if (juce::String (c.search) == "  PLUCK WOOD ")
            EXPECT_GE (rowNamed ("U Night Pluck"), 0);
    }
}

TEST_F (PresetsPageTest, SearchMatchesTheSameRowsInAnyLetterCase)
{
    typeSearch ("metal");
    const auto lower = rowTexts();
    // The list must be non-empty, or two equal results would prove nothing.
    EXPECT_GT (lower.size(), 0);
    typeSearch ("METAL");
    EXPECT_EQ (rowTexts(), lower);
}

TEST_F (PresetsPageTest, FavouritesSourceHoldsTheCategoryBoxUntilAnotherSourceIsChosen)
{
    chooseCategory ("Sketches");
    chooseSource ("Favourites");
    // The Favourites source overrides the earlier Sketches choice and disables the box.
    EXPECT_EQ (page.categoryBox.getText(), "Favourites");
    EXPECT_FALSE (page.categoryBox.isEnabled());

    chooseSource ("All");
    // Another source returns the box to All Sounds, not to the earlier Sketches.
    EXPECT_EQ (page.categoryBox.getText(), "All Sounds");
    EXPECT_TRUE (page.categoryBox.isEnabled());
    EXPECT_EQ (page.getNumRows(), factoryCount() + 3);

    // Favourites chosen as a category rather than a source leaves the box enabled and still
    // filters to the two favourites.
    chooseCategory ("Favourites");
    EXPECT_TRUE (page.categoryBox.isEnabled());
    EXPECT_EQ (page.getNumRows(), 2);
}

TEST_F (PresetsPageTest, RefreshKeepsAnExistingCategoryAndFallsBackWhenItIsGone)
{
    chooseCategory ("Sketches");
    page.refreshAll();
    // A category that still exists survives refreshAll.
    EXPECT_EQ (page.categoryBox.getText(), "Sketches");

    // Removing the only Sketches preset and rescanning makes that category vanish, so the box
    // falls back to All Sounds with one row fewer.
    home.presetFolder().getChildFile ("Glass Study.ktpreset").deleteFile();
    processor.presetLibrary.scanUserPresets();
    page.refreshAll();
    EXPECT_EQ (page.categoryBox.getText(), "All Sounds");
    EXPECT_EQ (page.getNumRows(), factoryCount() + 2);
}

//==============================================================================================
// Selection and loading

TEST_F (PresetsPageTest, SelectingARowLoadsItsSoundOnceAndKeepsItSelected)
{
    // Records events reported by the aether parameter; "gesture+" entries mark the start of change
    // gestures.
    ParameterEvents events (processor.parameters.getParameter ("aether"));

    const int row = rowNamed ("U Night Pluck");
    ASSERT_GE (row, 0);
    select (row);

    EXPECT_EQ (processor.getCurrentPresetName(), "Night Pluck");
    EXPECT_EQ (processor.currentPreset.index, page.rows[(size_t) row].index);
    // 0.61 is Night Pluck's own aether as written by HomeWithPresets.
    EXPECT_FLOAT_EQ (rawValue ("aether"), 0.61f);
    EXPECT_EQ (page.presetList.getSelectedRow (0), row);
    // One load: one change gesture on the parameter, not a second through the refreshes.
    EXPECT_EQ (events.events.indexOf ("gesture+"), 0);
    // Searching from position 1 finds no second "gesture+", so exactly one gesture happened.
    EXPECT_EQ (events.events.indexOf ("gesture+", false, 1), -1);

    // Selecting the selected row again changes nothing and loads nothing.
    events.events.clear();
    select (row);
    EXPECT_TRUE (events.events.isEmpty());
}

TEST_F (PresetsPageTest, UserPresetNamedLikeAFactorySoundIsReachableByItsOwnRow)
{
    // Search narrows the list to the factory and user Cedar Finger Pluck rows.
    typeSearch ("cedar finger pluck");
    const int userRow = rowNamed ("U Cedar Finger Pluck");
    ASSERT_GE (userRow, 0);

    select (userRow);
    EXPECT_FALSE (processor.isCurrentPresetFactory());
    EXPECT_EQ (processor.currentPreset.index, factoryCount());   // the first user preset by name order
    EXPECT_FLOAT_EQ (rawValue ("aether"), 0.83f);
    // After the refresh the loaded preset's own row stays selected, not the factory sound's.
    EXPECT_EQ (page.presetList.getSelectedRow (0), userRow);
    // The main view's preset box follows with the same preset's item.
    const auto entries = editor->presetEntriesForCategory (editor->selectedPresetCategory());
    const int item = editor->presetBox.getSelectedId();
    ASSERT_TRUE (item >= 1 && item <= (int) entries.size());
    // Item ids are 1-based, so entries[item - 1] is the selected entry.
    EXPECT_EQ (entries[(size_t) item - 1].index, factoryCount());
}

TEST_F (PresetsPageTest, LoadSelectedReappliesTheSelectedSoundAndDoesNothingWithoutOne)
{
    // At opening the current preset, the first factory sound, is selected, so the button leaves it
    // current.
    page.loadSelectedButton.onClick();
    EXPECT_EQ (processor.getCurrentPresetName(), "Cedar Finger Pluck");

    select (rowNamed ("U Glass Study *"));
    // An edit after selecting; pressing the button must restore Glass Study's 0.72.
    processor.parameters.getParameter ("aether")->setValueNotifyingHost (0.1f);
    page.loadSelectedButton.onClick();
    EXPECT_FLOAT_EQ (rawValue ("aether"), 0.72f);
}

TEST_F (PresetsPageTest, FavouriteTogglesTheCurrentPresetInTheFile)
{
    select (rowNamed ("U Night Pluck"));
    // The star toggles the preset that the selection just loaded and writes the favourites file;
    // the row, now with a star, stays selected.
    page.favouriteButton.onClick();
    EXPECT_TRUE (home.favouritesFile().loadFileAsString().contains ("U:Night Pluck"));
    EXPECT_GE (rowNamed ("U Night Pluck *"), 0);
    EXPECT_EQ (page.presetList.getSelectedRow (0), rowNamed ("U Night Pluck *"));

    page.favouriteButton.onClick();
    EXPECT_FALSE (home.favouritesFile().loadFileAsString().contains ("Night Pluck"));
    // Unstarring removes the key and leaves the two favourites from the file in their order.
    EXPECT_EQ (processor.presetLibrary.favourites, juce::StringArray ({ "F:Cedar Finger Pluck", "U:Glass Study" }));
}

// Another instance's change of a star shows once this one draws its stars again: at a change of
// the page's filters, which redraws the preset bar too, and at any refresh of the preset bar.
TEST_F (PresetsPageTest, AnotherInstancesStarsShowAtTheNextRefreshOnBothViews)
{
    const auto filledStar = juce::String::charToString (static_cast<juce::juce_wchar> (0x2605));
    // A second processor over the same home, so its favourite change goes to the same file this
    // instance reads.
    QuoraneHalmoAudioProcessor other;
    other.presetLibrary.loadPresetByIndex (other.presetLibrary.findPresetIndex ("User", "Night Pluck"));
    ASSERT_TRUE (other.presetLibrary.toggleCurrentPresetFavourite());

    // Changing the source redraws the stars, so Night Pluck shows starred on the page and in the
    // bar.
    chooseSource ("Favourites");
    EXPECT_EQ (rowTexts(), juce::StringArray ({ "F Cedar Finger Pluck *", "U Glass Study *", "U Night Pluck *" }));
    juce::StringArray barItems;
    for (int i = 0; i < editor->presetBox.getNumItems(); ++i)
        barItems.add (editor->presetBox.getItemText (i));
    EXPECT_TRUE (barItems.contains (filledStar + " Night Pluck"));

    // The current preset, unstarred elsewhere.
    other.presetLibrary.loadPresetByIndex (0);
    ASSERT_FALSE (other.presetLibrary.toggleCurrentPresetFavourite());
    // A bar refresh alone redraws the star button and the page rows, dropping Cedar Finger Pluck
    // from the favourites list.
    editor->refreshPresetMenus();
    EXPECT_NE (editor->favouriteButton.getButtonText(), filledStar);
    EXPECT_EQ (rowTexts(), juce::StringArray ({ "U Glass Study *", "U Night Pluck *" }));
}

//==============================================================================================
// Generators

TEST_F (PresetsPageTest, GeneratorsApplyAnUnlistedSoundAndNameItInThePresetBox)
{
    struct Case
    {
        // Pointer to member, so each case names the page button to press.
        juce::TextButton Page::*button;
        const char* category;
        const char* label;
        const char* namePrefix;
        const char* expectedCategory;   // nullptr: whatever the generator gives
        bool factorySource;             // the sound is a factory preset of the category, renamed
    };

    // Inspire's name is free; Evolve and Factory Idea add prefixes; Factory Idea renames a factory
    // sound of the chosen category, draws from every factory sound for User, and draws none for
    // Sketches, keeping Sketches as the category.
    const std::vector<Case> cases {
        { &Page::inspireButton, "All Sounds", "Inspired Sound", "", nullptr, false },
        { &Page::evolveButton, "All Sounds", "Evolved Halmo", "Evolved Halmo ", "All Sounds", false },
        { &Page::factoryIdeaButton, "Metal Instruments", "Factory Idea", "Factory Idea - ", "Metal Instruments", true },
        { &Page::factoryIdeaButton, "User", "Factory Idea", "Factory Idea - ", nullptr, true },
        { &Page::factoryIdeaButton, "Sketches", "Factory Idea", "Factory Idea - ", "Sketches", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.label) + " in " + c.category);
        chooseCategory (c.category);
        // A row is selected first so the test can see the generator clear the selection.
        select (0);
        ASSERT_GE (page.presetList.getSelectedRow (0), 0);

        (page.*c.button).onClick();

        const auto name = processor.getCurrentPresetName();
        EXPECT_TRUE (name.startsWith (c.namePrefix)) << name;
        EXPECT_EQ (processor.currentPreset.index, -1);
        EXPECT_FALSE (processor.isCurrentPresetFactory());
        EXPECT_EQ (editor->presetBox.getText(), c.label);
        EXPECT_EQ (page.presetList.getNumSelectedRows(), 0);
        if (c.expectedCategory != nullptr)
            EXPECT_EQ (processor.getCurrentPresetCategory(), c.expectedCategory);

        if (c.factorySource)
        {
            // The factory name follows the prefix; looking it up in All Sounds must give a factory
            // index whose category the generated sound took.
            const auto original = name.fromFirstOccurrenceOf ("Factory Idea - ", false, false);
            const int index = processor.presetLibrary.findPresetIndex ("All Sounds", original);
            ASSERT_GE (index, 0) << original;
            ASSERT_LT (index, factoryCount());
            EXPECT_EQ (processor.getCurrentPresetCategory(), processor.presetLibrary.getPresetRecord (index).category);
        }
        // The generated sound is not saved, so no user row carries its name.
        EXPECT_LT (rowNamed ("U " + name), 0);
    }
}

// FACTORY IDEA draws from factory sounds only, each once: all of them for the lists, although the
// home stars a user and a factory sound and holds a user preset named like a factory one; for a
// factory category its own factory sounds, although a user preset shares the category; none for
// a category of user presets alone.
TEST_F (PresetsPageTest, FactoryIdeaCandidatesAreFactorySoundsOnly)
{
    // Expected candidates built straight from the bank: every factory index, and those in Wood
    // Instruments.
    std::vector<int> allFactory, woodFactory;
    for (int index = 0; index < factoryCount(); ++index)
    {
        allFactory.push_back (index);
        if (processor.presetLibrary.getPresetRecord (index).category == "Wood Instruments")
            woodFactory.push_back (index);
    }
    ASSERT_FALSE (woodFactory.empty());

    // Categories that are not factory ones, the empty string included, give every factory sound;
    // Wood Instruments gives its factory sounds but not the user Night Pluck; Sketches gives none.
    const std::pair<const char*, std::vector<int>> cases[] = {
        { "All Sounds", allFactory },        { "User", allFactory }, { "Favourites", allFactory }, { "", allFactory },
        { "Wood Instruments", woodFactory }, { "Sketches", {} },
    };
    for (const auto& [category, expected] : cases)
    {
        auto candidates = Page::factoryIdeaCandidates (processor.presetLibrary, category);
        // Sorted because only which candidates are returned is checked, not their order.
        std::sort (candidates.begin(), candidates.end());
        EXPECT_EQ (candidates, expected) << "\"" << category << "\"";
    }
}

TEST_F (PresetsPageTest, FavouriteAfterAGeneratorStarsTheGeneratedNameAsAUserSound)
{
    page.inspireButton.onClick();
    const auto name = processor.getCurrentPresetName();
    page.favouriteButton.onClick();
    EXPECT_TRUE (processor.presetLibrary.favourites.contains ("U:" + name));
    // Starring a generated sound saves no preset, so the row count stays at factory plus three.
    EXPECT_EQ (page.getNumRows(), factoryCount() + 3);
}

TEST (PresetsPagePick, SameInputsPickTheSameCandidateAndEveryCandidateIsReachable)
{
    constexpr int count = 7;
    std::vector<int> hits (count, 0);

    // Minutes apart, as clicks come: the pick moves slowly with the millisecond counter.
    for (juce::uint32 ms = 1000; ms < 1000 + 2000 * 997; ms += 997)
    {
        // The same counter and second argument must give the same pick.
        const int pick = Page::factoryIdeaPick (ms, 0x5A5A1234u, count);
        ASSERT_GE (pick, 0);
        ASSERT_LT (pick, count);
        EXPECT_EQ (pick, Page::factoryIdeaPick (ms, 0x5A5A1234u, count));
        ++hits[(size_t) pick];
    }

    // 2000 picks over 7 candidates average about 286 each; more than 150 for every index shows
    // each is reachable without demanding an even spread.
    for (int i = 0; i < count; ++i)
        EXPECT_GT (hits[(size_t) i], 150) << i;
    // With a single candidate the pick is 0.
    EXPECT_EQ (Page::factoryIdeaPick (1, 2, 1), 0);
}

//==============================================================================================
// Value texts of the live panels

TEST (PresetsPageTexts, ValueTextsAtTheirEdges)
{
    // Whole percent, clamped to 0..100, with NaN shown as 0%: 0.004 rounds to 0% and 0.006 to 1%.
    const std::vector<std::pair<double, const char*>> percents {
        { 0.0, "0%" }, { 0.004, "0%" }, { 0.006, "1%" }, { 0.5, "50%" }, { 1.0, "100%" }, { 1.7, "100%" }, { -0.3, "0%" },
        { std::nan (""), "0%" },
    };
    for (const auto& [value, text] : percents)
        EXPECT_EQ (Page::percentText (value), text) << value;

    // Decibels are 20·log10(gain) with one decimal, floored at -80 dB: 0.5 gives -6.0 dB, 2.0
    // gives 6.0 dB, and zero, negative or tiny gains give -80.0 dB.
    const std::vector<std::pair<double, const char*>> levels {
        { 1.0, "0.0 dB" }, { 0.5, "-6.0 dB" }, { 2.0, "6.0 dB" }, { 0.0, "-80.0 dB" }, { -1.0, "-80.0 dB" }, { 1.0e-9, "-80.0 dB" },
    };
    for (const auto& [gain, text] : levels)
        EXPECT_EQ (Page::decibelText (gain), text) << gain;
}

TEST (PresetsPageTexts, PanelLinesOfASound)
{
    // Only some fields are set; the expected macro, mode and effect texts come from PresetRecord's
    // other fields as constructed.
    PresetRecord sound;
    sound.gain = 0.0f;
    sound.seed = -42;
    sound.cutoff = 2456.78f;
    sound.morphMode = -3;
    sound.unisonVoices = 6;
    sound.unisonSpread = 12.345f;
    sound.glideTime = 0.126f;

    // Each line is a label and text pair: gain 0 shows -80.0 dB, glide 0.126 s rounds to 0.13 s
    // and spread 12.345 to 12.3 ct.
    const auto overview = Page::overviewLines (sound);
    EXPECT_EQ (overview[0].first, "Macros");
    EXPECT_EQ (overview[0].second, "Excite 35%  Motion 12%  Hue 50%");
    EXPECT_EQ (overview[3].second, "6 voices  |  Spread 12.3 ct  |  Glide 0.13 s");
    EXPECT_EQ (overview[4].second, "-80.0 dB  |  Seed -42");

    const auto snapshot = Page::snapshotLines (sound);
    EXPECT_EQ (snapshot[0].second, "Modal / Triangle  |  Coarse 0 / 0");
    EXPECT_EQ (snapshot[1].second, "Wavetable  |  Modal  |  Wavetable");
    EXPECT_EQ (snapshot[2].second, "Cutoff 2456.78 Hz  |  Res 16%  |  Drive 24%");
    EXPECT_EQ (snapshot[3].second, "Reverb Hall  |  Delay Stereo");

    // The first argument picks Factory or User / Unsaved; morphMode -3 and 9 give different body
    // types.
    EXPECT_EQ (Page::overviewInfoText (false, "Sketches", sound), "User / Unsaved  |  Sketches  |  Body Type: Wood");
    sound.morphMode = 9;
    EXPECT_EQ (Page::overviewInfoText (true, "Metal Instruments", sound), "Factory  |  Metal Instruments  |  Body Type: Crystal");

    // At 19000 Hz the cutoff meter reads 100%, and the line prints 19000 with no decimals, unlike
    // 2456.78 above.
    sound.cutoff = 19000.0f;
    EXPECT_EQ (Page::percentText (Page::snapshotMeters (sound)[1].value), "100%");
    EXPECT_EQ (Page::snapshotLines (sound)[2].second.upToFirstOccurrenceOf (" Hz", false, false), "Cutoff 19000");
}

//==============================================================================================
// Layout and painting

TEST_F (PresetsPageTest, LayoutAtTheDesignSize)
{
    // Every expected rectangle assumes the page at its 1180 by 720 design size.
    ASSERT_EQ (page.getBounds(), juce::Rectangle<int> (0, 0, 1180, 720));

    const std::vector<std::pair<juce::Rectangle<int>, juce::Rectangle<int>>> cases {
        { page.browserArea, { 22, 20, 640, 470 } },
        { page.actionArea, { 22, 504, 640, 196 } },
        { page.overviewArea, { 676, 20, 482, 286 } },
        { page.snapshotArea, { 676, 320, 482, 380 } },
        { page.sourceBox.getBounds(), { 40, 94, 132, 34 } },
        { page.categoryBox.getBounds(), { 182, 94, 178, 34 } },
        { page.searchBox.getBounds(), { 370, 94, 274, 34 } },
        { page.presetList.getBounds(), { 40, 138, 604, 282 } },
        { page.inspireButton.getBounds(), { 40, 556, 130, 32 } },
        { page.evolveButton.getBounds(), { 180, 556, 130, 32 } },
        { page.factoryIdeaButton.getBounds(), { 320, 556, 160, 32 } },
        { page.loadSelectedButton.getBounds(), { 40, 600, 142, 32 } },
        { page.favouriteButton.getBounds(), { 192, 600, 126, 32 } },
        { page.saveUserButton.getBounds(), { 328, 600, 144, 32 } },
        { page.loadFileButton.getBounds(), { 482, 600, 132, 32 } },
    };
    // The case index is streamed so a failing rectangle can be found.
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ (cases[i].first, cases[i].second) << i;
}

TEST_F (PresetsPageTest, TinySizesGiveNoNegativeBoundsAndPaint)
{
    // Sizes on either side of the point below which the list gets empty bounds: under 44 wide or
    // 40 high.
    for (const auto& size : { juce::Point<int> (0, 0), juce::Point<int> (43, 39), juce::Point<int> (60, 50), juce::Point<int> (200, 130) })
    {
        SCOPED_TRACE (size.toString());
        page.setSize (size.x, size.y);

        for (const auto& area : { page.browserArea, page.actionArea, page.overviewArea, page.snapshotArea })
        {
            EXPECT_GE (area.getWidth(), 0);
            EXPECT_GE (area.getHeight(), 0);
        }
        for (int i = 0; i < page.getNumChildComponents(); ++i)
        {
            const auto bounds = page.getChildComponent (i)->getBounds();
            EXPECT_GE (bounds.getWidth(), 0);
            EXPECT_GE (bounds.getHeight(), 0);
        }
        if (size.x < 44 || size.y < 40)
            EXPECT_TRUE (page.presetList.getBounds().isEmpty());

        // Painting must complete at each nonzero size; a zero-size page is not snapshotted.
        if (size.x > 0 && size.y > 0)
            editortest::snapshot (page);
    }
}

// The full list scrolls; its scroll bar is drawn in the page's warm accent, not JUCE's blue.
TEST_F (PresetsPageTest, ListScrollBarIsDrawnInThePagesAccent)
{
    auto& bar = page.presetList.getVerticalScrollBar();
    // The rows must overflow the list's height, or no scroll bar would be shown.
    ASSERT_GT (page.getNumRows() * page.presetList.getRowHeight(), page.presetList.getHeight());
    ASSERT_TRUE (bar.isVisible());

    const auto barArea = page.getLocalArea (&bar, bar.getLocalBounds());
    // The brightest pixel in the bar's area is taken as the thumb; its warmth must exceed 50.
    const auto thumb = editortest::brightestPixel (editortest::snapshot (page), barArea);
    EXPECT_GT (editortest::warmth (thumb), 50) << thumb.toDisplayString (false);

    // The whole page, scroll bar and all, in the window at its smallest, design and largest sizes.
    editor->selectPage (7);
    for (const auto& size : { juce::Point<int> (885, 540), juce::Point<int> (1180, 720), juce::Point<int> (2360, 1440) })
    {
        editor->setSize (size.x, size.y);
        editortest::writeScreenshot (editortest::snapshot (*editor),
                                     "presets-page-" + juce::String (size.x) + "x" + juce::String (size.y) + ".png");
    }
}

TEST_F (PresetsPageTest, PageOnScreenFollowsASelectionAndIsPictured)
{
    // Needs a real display; without one the test is skipped.
    if (! editortest::showOnDesktop (*editor))
        GTEST_SKIP() << "no display";
    editor->selectPage (7);
    ASSERT_TRUE (page.isShowing());

    select (rowNamed ("U Night Pluck"));
    // Lets repaints run so the picture shows the new selection.
    editortest::runMessageLoop (300);

    const auto picture = editortest::snapshot (page);
    editortest::writeScreenshot (picture, "presets-page.png");

    // The selected row is drawn in its accent, warmer than the unselected rows around it.
    const auto rowArea = page.presetList.getRowPosition (page.presetList.getSelectedRow (0), true)
                             .translated (page.presetList.getX(), page.presetList.getY());
    // Samples 12 pixels in from the selected row's left edge at its vertical centre, in page
    // coordinates.
    EXPECT_GT (editortest::warmth (editortest::pixel (picture, (float) rowArea.getX() + 12.0f, (float) rowArea.getCentreY())), 8);

    // Taken off the desktop again so the editor is not left showing when it is destroyed.
    editor->removeFromDesktop();
}
} // namespace presetspagetests
} // namespace
