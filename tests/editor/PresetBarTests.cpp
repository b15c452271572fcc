/*
 * Drives the editor's preset bar and its file save and load paths against a processor whose home
 * holds the factory bank plus three user presets. PresetBarTest writes the user files and
 * favourites during member initialisation, before the processor is built, so the library the
 * processor reads already contains them. Preset-box item ids are 1-based and map to combined
 * library indices, where user presets follow every factory preset; the fixture's helpers translate
 * between the two. Unchanged records processor and bar state before a refused load or save and
 * compares it afterwards.
 */
#include "editor/EditorTestSupport.h"
#include "editor/pages/PresetsPage.h"
#include "presets/FactoryBank.h"
#include "presets/PresetFile.h"
#include "presets/TemporaryHome.h"

#include <set>

namespace
{
namespace presetbartests
{
namespace
{
using editortest::Editor;

// Glyph the bar puts, followed by a space, before a favourite's name in items and on the star
// button.
const juce::String filledStar = juce::String::charToString (static_cast<juce::juce_wchar> (0x2605));
// Glyph used the same way for a preset that is not a favourite.
const juce::String hollowStar = juce::String::charToString (static_cast<juce::juce_wchar> (0x2606));

// Builds a user record with a set tone of 0.125; the seed differs per sound, and the load tests
// read it back through getPendingSeed to tell which preset was applied.
PresetRecord userSound (const juce::String& name, const juce::String& category, juce::int64 seed)
{
    PresetRecord record;
    record.name = name;
    record.category = category;
    record.seed = seed;
    record.tone = 0.125f;
    return record;
}

// A library of the factory bank and three user presets: a favourite, one named like a factory
// sound, and one with a category of its own. File names order the user list.
struct PresetBarTest : ::testing::Test
{
    // Declared before processor so the home and its files exist before the processor is
    // constructed; members initialise in declaration order.
    TemporaryHome home;
    // Name of the fourth factory preset; a user preset is saved under it so two library entries
    // share one name.
    const juce::String factoryTwinName = factorybank::buildFactoryBank()[3].name;
    // Immediately invoked lambda used as an initialiser, so the files are written after home and
    // factoryTwinName and before processor.
    const bool libraryWritten = [this]
    {
        // The user list is ordered by file name, so a, b and c make userIndex (0), (1) and (2)
        // Bass Notes, the factory twin and Zither Pad.
        home.writePresetFolderFile ("a.ktpreset", writePresetText (userSound ("Bass Notes", "User", 101)));
        home.writePresetFolderFile ("b.ktpreset", writePresetText (userSound (factoryTwinName, "User", 102)));
        home.writePresetFolderFile ("c.ktpreset", writePresetText (userSound ("Zither Pad", "Pads Mine", 103)));
        // Only the user Bass Notes starts as a favourite; "U:" keys user presets and "F:" keys
        // factory ones, as the star test checks.
        home.favouritesFile().replaceWithText ("U:Bass Notes");
        return true;
    }();
    QuoraneHalmoAudioProcessor processor;
    // Parameters are reset to defaults before the editor is created; dynamic_cast gives null if
    // the created editor is not an Editor, and the unique_ptr owns it.
    std::unique_ptr<Editor> editor { dynamic_cast<Editor*> (editortest::withParametersAtDefaults (processor).createEditorIfNeeded()) };

    int factoryCount() { return processor.presetLibrary.getFactoryPresetCount(); }
    // Combined index of the i-th user preset: with F factory presets, user preset 0 is index F and
    // user preset 2 is F + 2.
    int userIndex (int i) { return factoryCount() + i; }

    // The bar's entries for the currently selected category in item order, so item id k shows
    // entries[k - 1].
    std::vector<Editor::PresetBarEntry> shownEntries() { return editor->presetEntriesForCategory (editor->selectedPresetCategory()); }

    // The combined index of the preset box's selected item, or -1.
    int selectedIndex()
    {
        const auto entries = shownEntries();
        const int id = editor->presetBox.getSelectedId();
        // Id 0 means nothing is selected, so any id outside 1..size gives -1; for example, id 3
        // returns entries[2].index.
        return id >= 1 && id <= static_cast<int> (entries.size()) ? entries[static_cast<size_t> (id - 1)].index : -1;
    }

    void chooseCategory (const juce::String& category)
    {
        // Category box ids are the library's category positions plus one, so a category not in the
        // list gives 0 and fails the assertion.
        const int id = processor.presetLibrary.getPresetCategories().indexOf (category) + 1;
        ASSERT_GT (id, 0) << category;
        // Synchronous notification runs the box's change handler before this returns, so the test
        // can read its effect at once.
        editor->categoryBox.setSelectedId (id, juce::sendNotificationSync);
    }

    void choosePresetItem (int id) { editor->presetBox.setSelectedId (id, juce::sendNotificationSync); }

    void loadAndShow (int index)
    {
        // Loads through the library, bypassing the bar, then refreshes the menus so the bar shows
        // the new current preset.
        processor.presetLibrary.loadPresetByIndex (index);
        editor->refreshPresetMenus();
    }
};

TEST_F (PresetBarTest, OpensOnAllSoundsWithEveryPresetAndTheCurrentOneSelected)
{
    // The three files written by the fixture must all be scanned, or every index the tests derive
    // would be off.
    ASSERT_EQ (processor.presetLibrary.userPresets.size(), 3u);
    EXPECT_EQ (editor->categoryBox.getText(), "All Sounds");
    EXPECT_EQ (editor->categoryBox.getNumItems(), processor.presetLibrary.getPresetCategories().size());

    // Every preset is listed under All Sounds: the factory count plus the three user presets.
    ASSERT_EQ (editor->presetBox.getNumItems(), factoryCount() + 3);
    // The favourite Bass Notes comes first, ahead of factory preset 0, so favourites head the
    // list.
    EXPECT_EQ (editor->presetBox.getItemText (0), filledStar + " Bass Notes");
    EXPECT_EQ (editor->presetBox.getItemText (1), hollowStar + " " + processor.presetLibrary.factoryPresets[0].name);
    EXPECT_EQ (selectedIndex(), processor.currentPreset.index);
    EXPECT_EQ (editor->presetBox.getText(), hollowStar + " " + processor.currentPreset.name);
}

// The bar lists exactly the library's names, in its order, for every category.
TEST_F (PresetBarTest, EntriesFollowTheLibrarysNamesInEveryCategory)
{
    for (const auto& category : processor.presetLibrary.getPresetCategories())
    {
        juce::StringArray names;
        for (const auto& entry : editor->presetEntriesForCategory (category))
        {
            names.add (entry.name);
            EXPECT_EQ (processor.presetLibrary.getPresetRecord (entry.index).name, entry.name);
            // The favourite flag is keyed by name plus source, and the source is found from the
            // combined index: below the factory count means factory.
            EXPECT_EQ (entry.favourite, processor.presetLibrary.isFavouritePreset (entry.name, entry.index < factoryCount()));
        }
        EXPECT_EQ (names, processor.presetLibrary.getPresetNamesForCategory (category)) << category;
    }
}

TEST_F (PresetBarTest, StarShowsAndTogglesTheCurrentPresetsOwnKey)
{
    const auto expectStar = [this] (bool favourite)
    {
        // Both the glyph and the off-state text colour must change between favourite and not.
        EXPECT_EQ (editor->favouriteButton.getButtonText(), favourite ? filledStar : hollowStar);
        EXPECT_EQ (editor->favouriteButton.findColour (juce::TextButton::textColourOffId).getARGB(), favourite ? 0xFFF7C167u : 0xB2FFFFFFu);
    };

    loadAndShow (userIndex (0));
    expectStar (true);

    // The user preset named like a factory sound: its key is "U:", and only its own item is starred.
    loadAndShow (userIndex (1));
    expectStar (false);
    // onClick toggles the favourite of the current preset, here the user twin.
    editor->favouriteButton.onClick();
    expectStar (true);
    EXPECT_TRUE (processor.presetLibrary.favourites.contains ("U:" + factoryTwinName));
    EXPECT_FALSE (processor.presetLibrary.favourites.contains ("F:" + factoryTwinName));
    // Of the two entries named like the factory sound, only the user one gets the star.
    for (const auto& entry : shownEntries())
        if (entry.name == factoryTwinName)
            EXPECT_EQ (entry.favourite, entry.index == userIndex (1));
    // After the toggle the preset box must stay on the user twin rather than jump to the first
    // entry of that name.
    EXPECT_EQ (selectedIndex(), userIndex (1));

    editor->favouriteButton.onClick();
    expectStar (false);
    EXPECT_FALSE (processor.presetLibrary.favourites.contains ("U:" + factoryTwinName));
}

TEST_F (PresetBarTest, RemovingTheLastFavouriteKeepsTheFavouritesCategoryEmpty)
{
    loadAndShow (userIndex (0));
    // Bass Notes is the only favourite, so the Favourites category holds one item.
    chooseCategory ("Favourites");
    ASSERT_EQ (editor->presetBox.getNumItems(), 1);

    // Unstarring the only item empties the list, but the category stays selected.
    editor->favouriteButton.onClick();
    EXPECT_EQ (editor->categoryBox.getText(), "Favourites");
    EXPECT_EQ (editor->presetBox.getNumItems(), 0);

    // With no items, next and previous must load nothing, so the current preset stays Bass Notes.
    editor->nextButton.onClick();
    editor->previousButton.onClick();
    EXPECT_EQ (processor.currentPreset.index, userIndex (0));
}

TEST_F (PresetBarTest, SteppingWrapsAroundAndASingleItemStaysPut)
{
    const auto entries = shownEntries();
    const int count = static_cast<int> (entries.size());

    // Selecting the last item, id count, then stepping next wraps to id 1 and the first entry.
    choosePresetItem (count);
    editor->nextButton.onClick();
    EXPECT_EQ (processor.currentPreset.index, entries.front().index);
    EXPECT_EQ (editor->presetBox.getSelectedId(), 1);

    // Previous from id 1 wraps to the last id and the last entry.
    editor->previousButton.onClick();
    EXPECT_EQ (processor.currentPreset.index, entries.back().index);
    EXPECT_EQ (editor->presetBox.getSelectedId(), count);

    // Pads Mine does not contain the current preset, so choosing it loads its only preset, Zither
    // Pad.
    chooseCategory ("Pads Mine");
    ASSERT_EQ (processor.currentPreset.index, userIndex (2));
    const auto seed = processor.getPendingSeed();
    // An edit that a reload would undo: stepping in a one-item list must keep both the seed and
    // the edited tone.
    processor.parameters.getParameter ("tone")->setValueNotifyingHost (0.9f);
    for (auto* button : { &editor->nextButton, &editor->previousButton })
    {
        button->onClick();
        EXPECT_EQ (processor.currentPreset.index, userIndex (2));
        EXPECT_EQ (processor.getPendingSeed(), seed);
        EXPECT_FLOAT_EQ (processor.parameters.getParameter ("tone")->getValue(), 0.9f);
    }
}

// Two presets share a name: each item loads its own, and stepping visits every preset once.
TEST_F (PresetBarTest, ItemsOfOneNameLoadTheirOwnPresets)
{
    const auto entries = shownEntries();
    for (size_t k = 0; k < entries.size(); ++k)
    {
        if (entries[k].name != factoryTwinName)
            continue;
        // Each item chosen by its id must load its own entry's index, even where the name repeats.
        choosePresetItem (static_cast<int> (k) + 1);
        EXPECT_EQ (processor.currentPreset.index, entries[k].index);
        EXPECT_EQ (selectedIndex(), entries[k].index);
    }

    choosePresetItem (1);
    // Stepping next size - 1 times from item 1 must reach a different preset each time; one more
    // step wraps back to the first.
    std::set<int> visited { processor.currentPreset.index };
    for (size_t step = 1; step < entries.size(); ++step)
    {
        editor->nextButton.onClick();
        visited.insert (processor.currentPreset.index);
    }
    EXPECT_EQ (visited.size(), entries.size());
    editor->nextButton.onClick();
    EXPECT_EQ (processor.currentPreset.index, entries.front().index);
}

TEST_F (PresetBarTest, CategoryChoiceKeepsEditsOfTheCurrentPresetAndLoadsOtherwise)
{
    loadAndShow (userIndex (0));
    auto* tone = processor.parameters.getParameter ("tone");
    tone->setValueNotifyingHost (0.9f);

    // User contains the current Bass Notes, so switching to it keeps the preset and its unsaved
    // tone edit.
    chooseCategory ("User");
    EXPECT_EQ (processor.currentPreset.index, userIndex (0));
    EXPECT_FLOAT_EQ (tone->getValue(), 0.9f);
    EXPECT_EQ (selectedIndex(), userIndex (0));

    // Pads Mine lacks the current preset, so its first entry, Zither Pad, is loaded, bringing seed
    // 103.
    chooseCategory ("Pads Mine");
    EXPECT_EQ (processor.currentPreset.index, userIndex (2));
    EXPECT_EQ (processor.getPendingSeed(), 103);
}

TEST_F (PresetBarTest, GeneratedSoundsShowTheirTextWithNothingSelected)
{
    struct Case { juce::TextButton* button; const char* text; };
    // Each generator button applies a sound outside the library: index -1, its label as the box
    // text with no item selected, and the list and category left as they were.
    for (const auto& c : { Case { &editor->inspireButton, "Inspired Sound" }, Case { &editor->evolveButton, "Evolved Halmo" } })
    {
        SCOPED_TRACE (c.text);
        // Each case starts from factory preset 0, so the second case does not begin on the first
        // case's generated sound.
        loadAndShow (0);
        const int items = editor->presetBox.getNumItems();
        const auto category = editor->categoryBox.getText();

        c.button->onClick();
        EXPECT_EQ (processor.currentPreset.index, -1);
        EXPECT_EQ (editor->presetBox.getText(), c.text);
        EXPECT_EQ (editor->presetBox.getSelectedId(), 0);
        EXPECT_EQ (editor->presetBox.getNumItems(), items);
        EXPECT_EQ (editor->categoryBox.getText(), category);
        EXPECT_EQ (editor->favouriteButton.getButtonText(), hollowStar);

        // The generated name is not listed: the step starts from the first item.
        editor->nextButton.onClick();
        // Stepping from the first item reaches entries[1], which under All Sounds is factory
        // preset 0 behind the Bass Notes favourite.
        EXPECT_EQ (processor.currentPreset.index, shownEntries()[1].index);
    }
}

// The presets page follows what the bar does, and the bar follows loads made from the page; with
// two presets of one name each side shows the one that is loaded.
TEST_F (PresetBarTest, PresetsPageAndBarFollowEachOther)
{
    auto& page = *editor->presetsPage;
    // Combined index of the page list's first selected row, or -1 when no row is selected or the
    // row lies past the page's rows.
    const auto pageSelection = [&page]
    {
        const int row = page.presetList.getSelectedRow (0);
        return row >= 0 && row < page.getNumRows() ? page.rows[static_cast<size_t> (row)].index : -1;
    };

    const auto entries = shownEntries();
    for (size_t k = 0; k < entries.size(); ++k)
    {
        if (entries[k].name != factoryTwinName)
            continue;
        choosePresetItem (static_cast<int> (k) + 1);
        // Choosing a bar item must select the row of that very preset on the page, even for the
        // shared name.
        EXPECT_EQ (pageSelection(), entries[k].index);
    }

    // A generated sound has no row, so the page clears its selection.
    editor->inspireButton.onClick();
    EXPECT_EQ (page.presetList.getNumSelectedRows(), 0);

    const int pageRows = page.getNumRows();
    // Saving a new user file must add one row to the page and select it as the current preset.
    ASSERT_TRUE (editor->saveChosenPresetFile (home.presetFolder().getChildFile ("Fresh.ktpreset")));
    EXPECT_EQ (page.getNumRows(), pageRows + 1);
    EXPECT_EQ (pageSelection(), processor.currentPreset.index);

    // A row chosen on the page: the bar selects that very preset, even under a shared name.
    for (int row = 0; row < page.getNumRows(); ++row)
        if (page.rows[static_cast<size_t> (row)].index == userIndex (1))
            page.presetList.selectRow (row);
    // Selecting the row alone, without touching the bar, must load the user twin and move the
    // bar's item onto it.
    EXPECT_EQ (processor.currentPreset.index, userIndex (1));
    EXPECT_EQ (selectedIndex(), userIndex (1));
    EXPECT_EQ (pageSelection(), userIndex (1));
}

// Pictures of the main view with a favourite loaded and of the presets page showing the
// favourites at the top. The star's two glyphs must be told apart on screen.
TEST_F (PresetBarTest, BarAndPresetsPagePictures)
{
    const auto starPixels = [this]
    {
        // The button's bounds are in design coordinates, so they are mapped through the editor's
        // design transform before clipping the snapshot.
        const auto star = editor->favouriteButton.getBounds().toFloat().transformedBy (editor->getDesignTransform()).toNearestInt();
        return editortest::snapshot (*editor).getClippedImage (star);
    };

    loadAndShow (userIndex (2));
    // Zither Pad is not a favourite, so these are the hollow glyph's pixels.
    const auto hollow = starPixels();

    loadAndShow (userIndex (0));
    ASSERT_EQ (editor->favouriteButton.getButtonText(), filledStar);
    EXPECT_FALSE (editortest::sameImage (hollow, starPixels()));

    editortest::writeScreenshot (editortest::snapshot (*editor), "main-view-preset-bar.png");
    auto& page = *editor->presetsPage;
    // Scrolls to row 0, where the favourites are listed, before taking the page's picture.
    page.presetList.scrollToEnsureRowIsOnscreen (0);
    editortest::writeScreenshot (editortest::snapshot (page), "presets-page-favourites.png");
}

//==============================================================================================
// What the file dialogs do with the chosen file.

// What a refused load or save must leave as it was.
struct Unchanged
{
    // Captures the current index, pending seed, user preset count and the texts of both boxes at
    // construction; check compares them later.
    explicit Unchanged (PresetBarTest& t)
        : test (t), index (t.processor.currentPreset.index), seed (t.processor.getPendingSeed()),
          users (t.processor.presetLibrary.userPresets.size()), category (t.editor->categoryBox.getText()), item (t.editor->presetBox.getText())
    {
    }

    void check() const
    {
        EXPECT_EQ (test.processor.currentPreset.index, index);
        EXPECT_EQ (test.processor.getPendingSeed(), seed);
        EXPECT_EQ (test.processor.presetLibrary.userPresets.size(), users);
        EXPECT_EQ (test.editor->categoryBox.getText(), category);
        EXPECT_EQ (test.editor->presetBox.getText(), item);
    }

    // Held by reference, so the fixture must outlive this object.
    PresetBarTest& test;
    int index;
    juce::int64 seed;
    size_t users;
    juce::String category, item;
};

TEST_F (PresetBarTest, SaveWritesTheChosenFileWithThePresetExtension)
{
    struct Case { const char* chosen; const char* written; const char* name; };
    // A foreign extension is replaced, a name without one gets it added, and the preset extension
    // in another letter case is kept as written.
    const Case cases[] {
        { "Bass.txt", "Bass.ktpreset", "Bass" },
        { "Lead", "Lead.ktpreset", "Lead" },
        { "Pluck.KTPRESET", "Pluck.KTPRESET", "Pluck" },
    };

    const auto folder = home.presetFolder().getChildFile ("saved");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        // Each case starts from factory preset 0, so every save begins from the same sound.
        loadAndShow (0);
        ASSERT_TRUE (editor->saveChosenPresetFile (folder.getChildFile (c.chosen)));
        const auto written = folder.getChildFile (c.written);
        EXPECT_TRUE (written.existsAsFile());

        // Each save appends a user preset under category User, which becomes current and is
        // selected in the bar.
        const auto& saved = processor.presetLibrary.userPresets.back();
        EXPECT_EQ (saved.name, c.name);
        EXPECT_EQ (saved.category, "User");
        // userIndex (size - 1) is the last user preset, the one just saved.
        EXPECT_EQ (processor.currentPreset.index, userIndex (static_cast<int> (processor.presetLibrary.userPresets.size()) - 1));
        EXPECT_EQ (editor->categoryBox.getText(), "User");
        EXPECT_EQ (editor->presetBox.getText(), hollowStar + " " + c.name);
        EXPECT_EQ (selectedIndex(), processor.currentPreset.index);
    }
    // Only the renamed file is written; the chosen Bass.txt never appears.
    EXPECT_FALSE (folder.getChildFile ("Bass.txt").exists());
}

// Saving under a factory sound's name makes a user preset of that name, and that one is shown.
TEST_F (PresetBarTest, SaveUnderAFactoryNameSelectsTheUserPreset)
{
    // Factory preset 5 saved under its own name becomes a fourth user preset, userIndex (3), and
    // the bar must select it rather than the factory entry of that name.
    loadAndShow (5);
    const auto name = processor.presetLibrary.factoryPresets[5].name;
    ASSERT_TRUE (editor->saveChosenPresetFile (getUserPresetFileForName (name)));

    EXPECT_FALSE (processor.isCurrentPresetFactory());
    EXPECT_EQ (processor.currentPreset.index, userIndex (3));
    EXPECT_EQ (processor.presetLibrary.userPresets.back().name, name);
    EXPECT_EQ (selectedIndex(), userIndex (3));
    EXPECT_EQ (editor->presetBox.getText(), hollowStar + " " + name);
}

TEST_F (PresetBarTest, RefusedSavesChangeNothing)
{
    // An existing Keys file whose content must survive, and a plain file sitting where a folder
    // would be needed.
    const auto existing = home.writePresetFolderFile ("Keys.ktpreset", "kept");
    const auto blocker = home.writePresetFolderFile ("not-a-folder", "file");

    struct Case { const char* what; juce::File chosen; };
    // The empty File is the cancelled case; Keys.txt becomes Keys.ktpreset under the extension
    // rule, which already exists; a path inside a regular file cannot get its folder made.
    const Case cases[] {
        { "cancelled", juce::File() },
        { "extension rule names another existing file", home.presetFolder().getChildFile ("Keys.txt") },
        { "folder cannot be made", blocker.getChildFile ("Inside.ktpreset") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Snapshot taken before each attempt, so each refused save is checked against the state
        // just before it.
        const Unchanged before (*this);
        EXPECT_FALSE (editor->saveChosenPresetFile (c.chosen));
        before.check();
    }
    EXPECT_EQ (existing.loadFileAsString(), "kept");
}

TEST_F (PresetBarTest, LoadShowsTheLoadedPresetUnderUser)
{
    // Name and category are empty in the record; the test expects the name to come from the file
    // name and the category to be User.
    auto sound = userSound ("", "", 404);
    const auto file = home.presetFolder().getChildFile ("elsewhere").getChildFile ("Harp Drone.ktpreset");
    // create() makes the subfolder and an empty file before the text is written.
    file.create();
    ASSERT_TRUE (file.replaceWithText (writePresetText (sound)));

    ASSERT_TRUE (editor->loadChosenPresetFile (file));
    EXPECT_EQ (processor.currentPreset.index, userIndex (3));
    EXPECT_EQ (processor.getPendingSeed(), 404);
    EXPECT_EQ (processor.presetLibrary.userPresets.back().name, "Harp Drone");
    EXPECT_EQ (editor->categoryBox.getText(), "User");
    EXPECT_EQ (selectedIndex(), userIndex (3));
}

TEST_F (PresetBarTest, RefusedLoadsChangeNothing)
{
    // A file whose XML root is not the one preset text uses.
    const auto wrongRoot = home.writePresetFolderFile ("wrong.ktpreset", "<OTHER_ROOT name=\"X\"/>");
    // Valid preset text padded with maxPresetTextBytes spaces, so it exceeds the limit on size
    // alone.
    const auto huge = home.writePresetFolderFile ("huge.ktpreset", writePresetText (userSound ("Huge", "User", 7))
                                                                       + juce::String::repeatedString (" ", maxPresetTextBytes));
    // A directory carrying the preset extension.
    const auto folder = home.presetFolder().getChildFile ("folder.ktpreset");
    folder.createDirectory();

    struct Case { const char* what; juce::File chosen; };
    const Case cases[] {
        { "cancelled", juce::File() },
        { "wrong root", wrongRoot },
        { "directory", folder },
        { "missing", home.presetFolder().getChildFile ("missing.ktpreset") },
        { "oversized", huge },
    };

    // Bass Notes is loaded so each snapshot starts from a known user preset.
    loadAndShow (userIndex (0));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const Unchanged before (*this);
        EXPECT_FALSE (editor->loadChosenPresetFile (c.chosen));
        before.check();
    }
}
} // namespace
} // namespace presetbartests
} // namespace
