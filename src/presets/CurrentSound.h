#pragma once

#include "engine/sound/PresetRecord.h"

#include <juce_core/juce_core.h>

// Which preset is the current sound. The index is the combined index (factory presets first,
// then user presets), or -1 for a sound that no list holds (a generated or restored one); the
// name and category are the sound's own and stay meaningful when the index is -1. The defaults
// are those of an instance before its first load.
struct PresetIdentity
{
    juce::int32 index = -1;
    bool isFactory = true;
    juce::String name { "Resonant Origin" };
    juce::String category { "All Sounds" };
};

// What the preset library needs of the sound it serves: a way to make a record the current
// sound, a way to read the current sound back, and the current preset's identity. The library
// keeps the lists; whoever implements this keeps the sound, its identity and whatever it takes
// to make a sound heard. Message thread only.
class CurrentSound
{
public:
    virtual ~CurrentSound() = default;

    // Makes `record` the current sound; afterwards the identity is the record's name and
    // category with index -1, not a factory preset (a caller applying a listed preset sets both
    // afterwards).
    virtual void applyPresetToParameters (const PresetRecord& record) = 0;

    // The current sound as a record named "Resonant Origin" in "All Sounds", with the seed it
    // will play with.
    virtual PresetRecord capturePresetFromParameters() const = 0;

    virtual const PresetIdentity& getCurrentPresetIdentity() const = 0;
    virtual void setCurrentPresetIdentity (const PresetIdentity& identity) = 0;
};
