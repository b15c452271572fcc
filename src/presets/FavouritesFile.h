#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The favourites file's format: one favourite key a line, "F:" or "U:" and the preset's name, as
// UTF-8. Lines end in CR, LF or CR LF when read and are written joined by CR LF, nothing after
// the last. Every rule here is the same in every locale and on every host.

// "F:" or "U:" and the preset's name, made fit for a line of the file: line breaks removed, code
// points that UTF-8 cannot carry dropped (past U+10FFFF, surrogates), and ASCII white space
// (space, tab, vertical tab, form feed) trimmed at both ends. Lines read from the file become keys
// by the same rule, so a key is exactly what its line reads back as: a name that differs from
// another only in such white space at its ends, or in code points UTF-8 cannot carry, shares its
// key.
juce::String makeFavouriteKey (const juce::String& name, bool isFactory);

// What a favourites file holds: the keys of the lines that read cleanly (in file order,
// duplicates kept, lines of white space only dropped), and the lines that do not (not valid UTF-8,
// or holding a NUL), byte for byte in file order. Those are not understood, but they are someone's
// stars: a rewrite of the file keeps them.
struct FavouritesFileLines
{
    juce::StringArray keys;
    std::vector<juce::MemoryBlock> unreadableLines;
};

// The lines of a favourites file's bytes; a UTF-8 byte-order mark at the start is skipped. A file
// with a UTF-16 byte-order mark is read as UTF-16 when it is clean throughout (no NUL, surrogates
// in pairs, whole code units), and otherwise not at all: nothing, for the caller to leave the
// file as it is.
std::optional<FavouritesFileLines> parseFavouritesFile (const juce::MemoryBlock& bytes);

// The keys as the favourites file holds them: joined by CR LF, nothing after the last one.
juce::String makeFavouritesText (const juce::StringArray& keys);

// The whole file: the keys' lines, then the unreadable lines as they were read.
juce::MemoryBlock makeFavouritesFile (const juce::StringArray& keys, const std::vector<juce::MemoryBlock>& unreadableLines);
