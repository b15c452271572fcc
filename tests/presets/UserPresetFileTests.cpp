/*
 * Tests the user-preset files in the preset folder: the scan that a new processor runs, loading a
 * chosen file, saving the current sound, and the file suggested for a name. Each test runs inside
 * a TemporaryHome, and files the scan should see are written before the processor is built.
 * Observed snapshots the current index, name, pending seed, user list and parameter values, so a
 * refused load or a failed save can be shown to leave all of them untouched. Preset text is
 * produced with writePresetText, and records are compared with expectSameRecord.
 */
#include "core/PluginProcessor.h"
#include "presets/PresetFile.h"
#include "presets/RecordComparison.h"
#include "presets/TemporaryHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
namespace userpresetfiletests
{
namespace
{
// Each seed gives a distinct record: morphMode is seed % 7 (seed 11 gives 4) and tone is fixed at
// 0.25, so parameter checks show which file was loaded.
PresetRecord namedSound (const juce::String& name, const juce::String& category, juce::int64 seed)
{
    PresetRecord record;
    record.name = name;
    record.category = category;
    record.seed = seed;
    record.morphMode = static_cast<int> (seed % 7);
    record.tone = 0.25f;
    return record;
}

// User preset names in list order, the form most assertions compare against.
juce::StringArray userNames (const QuoraneHalmoAudioProcessor& processor)
{
    juce::StringArray names;
    for (const auto& preset : processor.presetLibrary.userPresets)
        names.add (preset.name);
    return names;
}

// What a failed preset operation must leave as it was.
struct Observed
{
    // Everything is captured on construction, so the snapshot must be taken after the state to
    // protect has been set up.
    explicit Observed (QuoraneHalmoAudioProcessor& p)
        : index (p.currentPreset.index), name (p.currentPreset.name), seed (p.getPendingSeed()), users (userNames (p)), sound (p.capturePresetFromParameters())
    {
    }

    void expectUnchanged (QuoraneHalmoAudioProcessor& p) const
    {
        EXPECT_EQ (p.currentPreset.index, index);
        EXPECT_EQ (p.currentPreset.name, name);
        EXPECT_EQ (p.getPendingSeed(), seed);
        EXPECT_EQ (userNames (p), users);
        // The sound is compared field by field through expectSameValues, not just by its name.
        expectSameValues (p.capturePresetFromParameters(), sound);
    }

    int index;
    juce::String name;
    juce::int64 seed;
    juce::StringArray users;
    PresetRecord sound;
};
} // namespace

// The scan lists the preset files of the folder in name order on every machine; it reads any
// XML root, skips what is not a regular, small, well-formed file, and names nameless presets
// after their files.
TEST (UserPresets, ScanListsReadablePresetFilesInNameOrder)
{
    TemporaryHome home;
    home.writePresetFolderFile ("b.ktpreset", writePresetText (namedSound ("Beta", "Pads", 2)));
    // An upper-case extension still counts; the empty name becomes the file name without its
    // extension, and the empty category becomes "User".
    home.writePresetFolderFile ("A Lower.KtPreset", R"(<QUORANE_HALMO_PRESET name="" category="" seed="9"/>)");
    // A file with a different XML root is still read by the scan.
    home.writePresetFolderFile ("c.ktpreset", R"(<SOMETHING_ELSE name="Other Root" seed="3"/>)");
    home.writePresetFolderFile ("d10.ktpreset", writePresetText (namedSound ("Twin", "Pads", 10)));
    // Both files named "Twin" stay listed; "d10" sorts before "d9" as plain text, yet seed 9 is
    // listed first, so the order treats 9 as less than 10.
    home.writePresetFolderFile ("d9.ktpreset", writePresetText (namedSound ("Twin", "Pads", 9)));
    // With no name attribute at all, the list shows "Resonant Origin" rather than the file name
    // "e", and the category Hums is kept.
    home.writePresetFolderFile ("e.ktpreset", R"(<QUORANE_HALMO_PRESET category="Hums"/>)");
    // Skipped for its extension, although its text is a valid preset.
    home.writePresetFolderFile ("not a preset.txt", writePresetText (namedSound ("Text", "Pads", 1)));
    // The tag is never closed, so the text is not well-formed and the file is skipped.
    home.writePresetFolderFile ("broken.ktpreset", R"(<QUORANE_HALMO_PRESET name="Broken" seed="4")");
    // A document with a DOCTYPE and an entity is skipped, not expanded: no name from it appears in
    // the list.
    home.writePresetFolderFile ("declared.ktpreset", R"(<!DOCTYPE x [<!ENTITY e "Entity">]><QUORANE_HALMO_PRESET name="&e;"/>)");
    // maxPresetTextBytes of padding plus the tag takes the file over the size limit.
    home.writePresetFolderFile ("huge.ktpreset", R"(<QUORANE_HALMO_PRESET name="Huge"/>)" + juce::String::repeatedString (" ", maxPresetTextBytes));
    // A directory with the extension, and a preset inside a subfolder, are both skipped: only
    // files directly in the folder count.
    home.presetFolder().getChildFile ("folder.ktpreset").createDirectory();
    home.presetFolder().getChildFile ("sub").createDirectory();
    home.presetFolder().getChildFile ("sub").getChildFile ("deeper.ktpreset").replaceWithText (writePresetText (namedSound ("Deeper", "Pads", 5)));
    // A named pipe with the extension is also skipped, since it is not a regular file.
    ASSERT_EQ (mkfifo (home.presetFolder().getChildFile ("pipe.ktpreset").getFullPathName().toRawUTF8(), 0600), 0);

    QuoraneHalmoAudioProcessor processor;

    // The names follow file-name order (A Lower, b, c, d9, d10, e), and rejected files leave no
    // gap.
    EXPECT_EQ (userNames (processor), juce::StringArray ({ "A Lower", "Beta", "Other Root", "Twin", "Twin", "Resonant Origin" }));
    ASSERT_EQ (processor.presetLibrary.userPresets.size(), 6u);
    EXPECT_EQ (processor.presetLibrary.userPresets[0].category, "User");
    // The seed attribute is read even though name and category were empty.
    EXPECT_EQ (processor.presetLibrary.userPresets[0].seed, 9);
    expectSameRecord (processor.presetLibrary.userPresets[1], namedSound ("Beta", "Pads", 2));
    EXPECT_EQ (processor.presetLibrary.userPresets[2].category, "User");
    EXPECT_EQ (processor.presetLibrary.userPresets[3].seed, 9);
    EXPECT_EQ (processor.presetLibrary.userPresets[4].seed, 10);
    EXPECT_EQ (processor.presetLibrary.userPresets[5].category, "Hums");

    // The scan reads, it writes nothing.
    EXPECT_EQ (folderListing (home.presetFolder()).size(), 13);
}

TEST (UserPresets, LoadedFileReplacesTheUserPresetOfItsNameOrJoinsTheList)
{
    TemporaryHome home;
    home.writePresetFolderFile ("pad.ktpreset", writePresetText (namedSound ("Pad", "Pads", 3)));
    QuoraneHalmoAudioProcessor processor;
    const int factoryCount = processor.presetLibrary.getFactoryPresetCount();
    // The scan found pad.ktpreset, so "Pad" is user preset 0 before any load.
    ASSERT_EQ (processor.presetLibrary.userPresets.size(), 1u);

    // The next files live outside the preset folder; loading them works all the same.
    const auto elsewhere = home.presetFolder().getSiblingFile ("elsewhere");
    elsewhere.createDirectory();
    const auto newer = elsewhere.getChildFile ("newer.ktpreset");
    newer.replaceWithText (writePresetText (namedSound ("Pad", "Pads", 11)));
    const auto drone = elsewhere.getChildFile ("Drone Sketch.ktpreset");
    drone.replaceWithText (R"(<QUORANE_HALMO_PRESET name="" category="" seed="12" morphMode="5"/>)");

    // The name "Pad" is already taken, so this file replaces user slot 0 in place instead of being
    // appended, and the index stays factoryCount.
    ASSERT_TRUE (processor.presetLibrary.loadPresetFile (newer));
    EXPECT_EQ (processor.presetLibrary.userPresets.size(), 1u);
    EXPECT_EQ (processor.presetLibrary.userPresets[0].seed, 11);
    EXPECT_EQ (processor.currentPreset.index, factoryCount);
    EXPECT_FALSE (processor.currentPreset.isFactory);
    EXPECT_EQ (processor.getCurrentPresetName(), "Pad");
    EXPECT_EQ (processor.getCurrentPresetCategory(), "Pads");
    EXPECT_EQ (processor.getPendingSeed(), 11);
    // morphMode is 11 % 7 = 4, as set by namedSound.
    EXPECT_EQ (processor.parameters.getRawParameterValue ("morphMode")->load(), 4.0f);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("tone")->load(), 0.25f);

    // The empty name becomes the file name "Drone Sketch" and the empty category "User"; as a new
    // name it is appended at factoryCount + 1.
    ASSERT_TRUE (processor.presetLibrary.loadPresetFile (drone));
    EXPECT_EQ (userNames (processor), juce::StringArray ({ "Pad", "Drone Sketch" }));
    EXPECT_EQ (processor.currentPreset.index, factoryCount + 1);
    EXPECT_EQ (processor.getCurrentPresetName(), "Drone Sketch");
    EXPECT_EQ (processor.getCurrentPresetCategory(), "User");
    EXPECT_EQ (processor.parameters.getRawParameterValue ("morphMode")->load(), 5.0f);
}

// Loading a chosen file insists on a preset; whatever it refuses leaves everything as it was.
TEST (UserPresets, LoadRefusesWhatIsNotAReadablePresetFile)
{
    TemporaryHome home;
    const auto otherRoot = home.writePresetFolderFile ("other.ktpreset", R"(<SOMETHING_ELSE name="Other Root" seed="3"/>)");
    QuoraneHalmoAudioProcessor processor;
    // The scan accepts the foreign root, so that file is listed, but loading it directly is
    // refused below.
    ASSERT_EQ (userNames (processor), juce::StringArray ({ "Other Root" }));
    // A factory sound is loaded first so the snapshot holds a real index, name and sound.
    processor.presetLibrary.loadPresetByIndex (5);
    const Observed before (processor);

    const auto folder = home.presetFolder();
    const auto pipe = folder.getChildFile ("pipe.ktpreset");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    folder.getChildFile ("folder.ktpreset").createDirectory();

    // The refused cases: a foreign XML root, a directory, a missing file, a default juce::File, a
    // FIFO, an oversize file, a file with a DOCTYPE, and malformed XML.
    const juce::File refused[] = {
        otherRoot,
        folder.getChildFile ("folder.ktpreset"),
        folder.getChildFile ("missing.ktpreset"),
        juce::File(),
        pipe,
        home.writePresetFolderFile ("huge.ktpreset",
                                    R"(<QUORANE_HALMO_PRESET name="Huge"/>)" + juce::String::repeatedString (" ", maxPresetTextBytes)),
        home.writePresetFolderFile ("declared.ktpreset", R"(<!DOCTYPE x [<!ENTITY e "Entity">]><QUORANE_HALMO_PRESET name="&e;"/>)"),
        home.writePresetFolderFile ("broken.ktpreset", R"(<QUORANE_HALMO_PRESET name="Broken" seed="4")"),
    };

    for (const auto& file : refused)
    {
        SCOPED_TRACE (file.getFileName());
        EXPECT_FALSE (processor.presetLibrary.loadPresetFile (file));
        // Checked after each attempt, so a change made by one refusal cannot be masked by a later
        // one.
        before.expectUnchanged (processor);
    }
}

TEST (UserPresets, SaveWritesTheCurrentSoundAsAUserPreset)
{
    TemporaryHome home;
    QuoraneHalmoAudioProcessor processor;
    const int factoryCount = processor.presetLibrary.getFactoryPresetCount();
    // Start from factory sound 3, so the saved values are a known sound.
    processor.presetLibrary.loadPresetByIndex (3);
    const auto sound = processor.capturePresetFromParameters();
    const auto folder = home.presetFolder();

    // The editor's save names the preset after the chosen file; the file becomes ".ktpreset".
    ASSERT_TRUE (processor.presetLibrary.saveUserPreset (folder.getChildFile ("Bass.txt"), "Bass", "User"));
    const auto saved = folder.getChildFile ("Bass.ktpreset");
    EXPECT_FALSE (folder.getChildFile ("Bass.txt").exists());
    auto expected = sound;
    expected.name = "Bass";
    expected.category = "User";

    juce::MemoryBlock bytes;
    ASSERT_TRUE (saved.loadFileAsData (bytes));
    // The file holds exactly writePresetText of the captured sound, with the given name and
    // category.
    EXPECT_EQ (bytes.toString(), writePresetText (expected));
    EXPECT_EQ (userNames (processor), juce::StringArray ({ "Bass" }));
    // The new user preset takes slot 0, global index factoryCount, and becomes the current sound.
    EXPECT_EQ (processor.currentPreset.index, factoryCount);
    EXPECT_FALSE (processor.currentPreset.isFactory);
    EXPECT_EQ (processor.getCurrentPresetName(), "Bass");
    EXPECT_EQ (processor.getCurrentPresetCategory(), "User");
    // The seed that is saved and made pending is factory sound 3's.
    EXPECT_EQ (processor.getPendingSeed(), sound.seed);

    // An empty name and category get the defaults; saving a name again replaces it in place.
    ASSERT_TRUE (processor.presetLibrary.saveUserPreset (folder.getChildFile ("unnamed"), "", ""));
    EXPECT_TRUE (folder.getChildFile ("unnamed.ktpreset").existsAsFile());
    EXPECT_EQ (processor.getCurrentPresetName(), "User Halmo");
    EXPECT_EQ (processor.getCurrentPresetCategory(), "User");

    processor.presetLibrary.loadPresetByIndex (8);
    // The same name "Bass" through a differently cased extension: the list entry is replaced in
    // place with category Low and factory 8's seed, while a separate Bass.KTPRESET file is
    // written.
    ASSERT_TRUE (processor.presetLibrary.saveUserPreset (folder.getChildFile ("Bass.KTPRESET"), "Bass", "Low"));
    EXPECT_EQ (userNames (processor), juce::StringArray ({ "Bass", "User Halmo" }));
    EXPECT_EQ (processor.currentPreset.index, factoryCount);
    EXPECT_EQ (processor.presetLibrary.userPresets[0].category, "Low");
    EXPECT_EQ (processor.presetLibrary.userPresets[0].seed, processor.presetLibrary.factoryPresets[8].seed);

    // A missing folder is made; nothing but the presets is left behind.
    const auto nested = folder.getSiblingFile ("new").getChildFile ("deeper");
    // Missing parent folders are created for a target outside the preset folder.
    ASSERT_TRUE (processor.presetLibrary.saveUserPreset (nested.getChildFile ("Far.ktpreset"), "Far", "User"));
    EXPECT_TRUE (nested.getChildFile ("Far.ktpreset").existsAsFile());
    // Only the three preset files remain, with no temporary file left behind; Far was written
    // elsewhere.
    EXPECT_EQ (folderListing (folder), juce::StringArray ({ "Bass.KTPRESET", "Bass.ktpreset", "unnamed.ktpreset" }));

    // The next instance finds the folder's presets.
    QuoraneHalmoAudioProcessor next;
    // The new scan finds both Bass files, and Bass.KTPRESET sorts first, so slot 1 is the first
    // save, read back exactly as it was written.
    EXPECT_EQ (userNames (next), juce::StringArray ({ "Bass", "Bass", "User Halmo" }));
    expectSameRecord (next.presetLibrary.userPresets[1], expected);
}

// A save that cannot complete reports false and leaves the lists, the sound and any file that
// was in the way as they were, with no temporary file left behind.
TEST (UserPresets, FailedSavesChangeNothing)
{
    TemporaryHome home;
    QuoraneHalmoAudioProcessor processor;
    const auto folder = home.presetFolder();
    // Kept's text is the baseline, checked again after the failed overwrite.
    const auto existing = home.writePresetFolderFile ("Kept.ktpreset", "<QUORANE_HALMO_PRESET name=\"Kept\"/>");
    // A directory already occupies the target name.
    folder.getChildFile ("Taken.ktpreset").createDirectory();
    // An ordinary file, used below as if it were a parent folder.
    const auto plainFile = home.writePresetFolderFile ("plain", "not a folder");
    processor.presetLibrary.loadPresetByIndex (4);
    const Observed before (processor);
    const auto listing = folderListing (folder);

    EXPECT_FALSE (processor.presetLibrary.saveUserPreset (folder.getChildFile ("Taken.ktpreset"), "Taken", "User"));
    EXPECT_FALSE (processor.presetLibrary.saveUserPreset (plainFile.getChildFile ("Inside.ktpreset"), "Inside", "User"));
    EXPECT_FALSE (processor.presetLibrary.saveUserPreset (juce::File(), "Nowhere", "User"));
    {
        // A preset's text is far longer than this: the write fails as on a full disk.
        FileSizeLimit limit (1024);
        // The overwrite fails part-way, yet Kept must still hold its old text afterwards.
        EXPECT_FALSE (processor.presetLibrary.saveUserPreset (existing, "Kept", "User"));
    }
    before.expectUnchanged (processor);
    // The listing is unchanged, so no temporary file is left over.
    EXPECT_EQ (folderListing (folder), listing);
    EXPECT_EQ (existing.loadFileAsString(), "<QUORANE_HALMO_PRESET name=\"Kept\"/>");

    // A folder that refuses new files; permissions do not hold back the superuser.
    if (geteuid() != 0)
    {
        // Mode 0500 allows reading and searching but not creating files; 0700 restores write
        // access so that TemporaryHome can delete the folder.
        chmod (folder.getFullPathName().toRawUTF8(), 0500);
        EXPECT_FALSE (processor.presetLibrary.saveUserPreset (folder.getChildFile ("Locked.ktpreset"), "Locked", "User"));
        chmod (folder.getFullPathName().toRawUTF8(), 0700);
        before.expectUnchanged (processor);
        EXPECT_EQ (folderListing (folder), listing);
    }
}

// The file suggested for saving a preset of a given name is always a visible file directly in the
// preset folder, whatever the name holds.
TEST (UserPresets, SuggestedFileForANameStaysInThePresetFolder)
{
    TemporaryHome home;
    // Each name is paired with its expected file name: path separators, colons, tildes, control
    // characters, and dots or spaces at either end are removed, and an empty result falls back to
    // "User Halmo".
    const std::pair<juce::String, juce::String> cases[] = {
        { "Dark Bass & Low Strings", "Dark Bass & Low Strings.ktpreset" },
        { "../../.bashrc", "bashrc.ktpreset" },
        { "/etc/passwd", "etcpasswd.ktpreset" },
        { "C:\\Windows\\evil", "CWindowsevil.ktpreset" },
        { "~root/x", "rootx.ktpreset" },
        { "Two\r\nLines\t", "TwoLines.ktpreset" },
        { ". .hidden. ", "hidden.ktpreset" },
        { "", "User Halmo.ktpreset" },
        { "../", "User Halmo.ktpreset" },
    };

    for (const auto& [name, fileName] : cases)
    {
        // A free function, resolved against the preset folder under the current HOME, which here
        // is the temporary home.
        const auto file = getUserPresetFileForName (name);
        EXPECT_EQ (file.getParentDirectory(), home.presetFolder()) << name;
        EXPECT_EQ (file.getFileName(), fileName) << name;
    }
}
} // namespace userpresetfiletests
} // namespace
