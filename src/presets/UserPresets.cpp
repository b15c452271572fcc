/*
 * Reads, stores and writes user preset files. The folder scan and a single load both go through
 * readPresetFile, which reads a size-bounded file, parses it and fills an empty name or category.
 * A loaded or saved preset replaces the first user preset of its name, or is appended. Its
 * combined index is the factory count plus that position, and loadPresetByIndex then makes it
 * current.
 */
#include "presets/PresetLibrary.h"

#include "presets/PresetFile.h"
#include "presets/PresetFolder.h"

#include <algorithm>

namespace
{
// A file's own name stands in for an empty preset name, and an empty category is the user's.
void completeIdentity (PresetRecord& record, const juce::File& file)
{
    if (record.name.isEmpty())
        record.name = file.getFileNameWithoutExtension();
    if (record.category.isEmpty())
        record.category = presetlibrary::userCategory;
}

std::optional<PresetRecord> readPresetFile (const juce::File& file, PresetRootTag rootTag)
{
    // An empty result means the file could not be read, and parsing is then skipped.
    const auto text = readSmallRegularFile (file, maxPresetTextBytes);
    if (! text)
        return std::nullopt;

    auto record = readPresetText (*text, rootTag);
    if (record)
        completeIdentity (*record, file);
    return record;
}

bool isPresetFileName (const juce::File& file)
{
    // Matches the extension in any letter case, e.g. "Pad.KTPRESET".
    return file.getFileExtension().equalsIgnoreCase (presetFileExtension);
}

// Directory listings come in no particular order; sorting by name gives every machine the
// same user list, and so the same combined indices.
bool comesBefore (const juce::File& a, const juce::File& b)
{
    const auto nameA = a.getFileName(), nameB = b.getFileName();
    // compareNatural orders numbers by value ("Pad 2" before "Pad 10"). Names it ranks equal, such
    // as names differing only in case, fall back to the exact comparison, so the order is total.
    if (const int order = nameA.compareNatural (nameB); order != 0)
        return order < 0;
    return nameA.compare (nameB) < 0;
}
} // namespace

void PresetLibrary::scanUserPresets()
{
    // Cleared first, so a preset whose file is gone leaves the list, and later user indices can
    // shift.
    userPresets.clear();

    auto files = getPresetFolder().findChildFiles (juce::File::findFiles, false, "*");
    files.removeIf ([] (const juce::File& file) { return ! isPresetFileName (file); });
    std::sort (files.begin(), files.end(), comesBefore);

    // The scan reads whatever root element a file has; loading one by hand insists on a preset.
    for (const auto& file : files)
        if (auto record = readPresetFile (file, PresetRootTag::anyAccepted))
            userPresets.push_back (std::move (*record));
}

int PresetLibrary::storeUserPreset (const PresetRecord& record)
{
    // Only the name decides a match, not the category; of duplicate names from a scan, the first
    // is replaced.
    const auto sameName = std::find_if (userPresets.begin(), userPresets.end(),
                                        [&] (const PresetRecord& preset) { return preset.name == record.name; });
    if (sameName != userPresets.end())
    {
        *sameName = record;
        return static_cast<int> (sameName - userPresets.begin());
    }

    userPresets.push_back (record);
    return static_cast<int> (userPresets.size()) - 1;
}

bool PresetLibrary::loadPresetFile (const juce::File& file)
{
    const auto record = readPresetFile (file, PresetRootTag::mustBePreset);
    if (! record)
        return false;

    // For example, 50 factory presets and a new preset appended at user position 3 give combined
    // index 53.
    loadPresetByIndex (getFactoryPresetCount() + storeUserPreset (*record));
    return true;
}

bool PresetLibrary::saveUserPreset (const juce::File& file, const juce::String& name, const juce::String& category)
{
    // A default-constructed File has no path to write to.
    if (file == juce::File())
        return false;

    auto record = currentSound.capturePresetFromParameters();
    record.name = name.isNotEmpty() ? name : juce::String (presetlibrary::unnamedUserPresetName);
    record.category = category.isNotEmpty() ? category : juce::String (presetlibrary::userCategory);

    // Keeps "Pad.ktpreset" as it is and turns "Pad" or "Pad.txt" into "Pad.ktpreset".
    const auto target = file.hasFileExtension (presetFileExtension) ? file : file.withFileExtension (presetFileExtension);
    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
        folder.createDirectory();
    // Checked again after the attempt, because createDirectory can fail. A folder created here
    // stays even when the write fails.
    if (! folder.isDirectory())
        return false;

    // The record enters the list only after the file is written, so a failed write leaves the user
    // presets and the current sound unchanged.
    if (! replaceFileWithText (target, writePresetText (record)))
        return false;

    loadPresetByIndex (getFactoryPresetCount() + storeUserPreset (record));
    return true;
}
