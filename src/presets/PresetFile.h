#pragma once

#include "engine/sound/PresetRecord.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

// A preset file holds one sound as an XML document: a single element `QUORANE_HALMO_PRESET`
// without children, whose 242 attributes carry the name, the category, the seed and every stored
// value (attribute names and order: the field table, core/PresetFields.h). Switches are written
// "1"/"0", whole numbers and choices as decimal integers, floats as the framework's text of the
// widened double (which reads back to the same float), the seed as signed decimal text.
//
// These functions only convert; the preset folder, scanning and file access live elsewhere.

inline constexpr const char* presetElementTag = "QUORANE_HALMO_PRESET";
inline constexpr const char* presetFileExtension = ".ktpreset";

// Texts longer than this (in UTF-8 bytes) are refused unread: no preset comes near it, and it
// bounds the parser's time and memory for whatever a damaged or crafted file holds.
inline constexpr int maxPresetTextBytes = 1 << 20;

// The record as a tree of the preset element, its 242 properties in file order. "morphMode" is
// held to 0 .. 6; every other value is written as it stands.
juce::ValueTree createPresetValueTree (const PresetRecord& record);

// The record a tree describes. Only the tree's own properties count: not its type, not its
// children. A missing attribute leaves the default record's value, except that a missing
// "category" reads "User"; a float attribute that is not a finite number counts as missing. The
// body type and the routes are held in their ranges; the retired LFO target masks read 0.
PresetRecord readPresetFromValueTree (const juce::ValueTree& tree);

// A seed's decimal text: leading white space, an optional sign, then the digits up to the first
// other character. No digits give 0; a value beyond the 64-bit range gives the nearer limit.
juce::int64 parseSeedText (const juce::String& text);

// The whole document as it goes to disk: UTF-8 text with CR LF line ends.
juce::String writePresetText (const PresetRecord& record);

enum class PresetRootTag
{
    mustBePreset, // loading a chosen file: another root element is not a preset
    anyAccepted   // scanning the preset folder: any root element is read
};

// The record of a document held in memory, or nothing when the text is refused: longer than
// maxPresetTextBytes, carrying a document type declaration or entity declarations, cut short (not
// ending in markup), not parsing, or (with PresetRootTag::mustBePreset) rooted in another
// element. Only the root element's attributes are read; its content is not parsed.
std::optional<PresetRecord> readPresetText (const juce::String& text, PresetRootTag rootTag);
