#pragma once

#include "engine/sound/PresetRecord.h"

#include <juce_core/juce_core.h>

#include <array>

// How each stored value of a sound is carried by a parameter. Every consumer that moves a sound
// between a PresetRecord and the parameters, or between a record and a preset file, goes through
// this one table instead of naming the fields again.
enum class PresetFieldKind
{
    number,      // float field: the parameter's plain value
    wholeNumber, // int32 field held by a float parameter with step 1 (coarse tunes, unison voices, legacy masks)
    choice,      // int32 field: the item index of a choice parameter
    routeSource, // int32 route field: a source number 0 .. 27, a choice parameter
    routeTarget, // int32 route field: a target number 0 .. 126, a choice parameter
    routeAmount, // float route field: an amount -1 .. 1
    toggle       // bool field: a switch parameter
};

struct PresetField
{
    const char* id; // the parameter ID, also the attribute name in a preset file
    PresetFieldKind kind;
    float PresetRecord::*numberMember = nullptr;
    juce::int32 PresetRecord::*integerMember = nullptr;
    bool PresetRecord::*toggleMember = nullptr;
    int route = 0; // route kinds only: 0 .. 11
    int fileAttribute = 0; // position of the value's attribute in a preset file (see below)
    int applyStep = 0;     // position in the order a sound is written into the parameters: 0 .. 238

    bool holdsNumber() const noexcept { return kind == PresetFieldKind::number || kind == PresetFieldKind::routeAmount; }
    bool holdsToggle() const noexcept { return kind == PresetFieldKind::toggle; }
    bool holdsInteger() const noexcept { return ! holdsNumber() && ! holdsToggle(); }

    // The field's storage in a record; only the accessor matching the kind may be used.
    float& numberIn (PresetRecord& record) const noexcept
    {
        return kind == PresetFieldKind::routeAmount ? record.routeAmounts[static_cast<size_t> (route)] : record.*numberMember;
    }

    juce::int32& integerIn (PresetRecord& record) const noexcept
    {
        if (kind == PresetFieldKind::routeSource)
            return record.routeSources[static_cast<size_t> (route)];
        if (kind == PresetFieldKind::routeTarget)
            return record.routeTargets[static_cast<size_t> (route)];
        return record.*integerMember;
    }

    bool& toggleIn (PresetRecord& record) const noexcept { return record.*toggleMember; }

    float numberIn (const PresetRecord& record) const noexcept { return numberIn (const_cast<PresetRecord&> (record)); }
    juce::int32 integerIn (const PresetRecord& record) const noexcept { return integerIn (const_cast<PresetRecord&> (record)); }
    bool toggleIn (const PresetRecord& record) const noexcept { return toggleIn (const_cast<PresetRecord&> (record)); }

    // The two retired LFO target masks. Files and preset application still carry them, but every
    // reading of a sound (a preset file, the settings snapshot, a capture) holds them at 0.
    bool isRetiredTargetMask() const noexcept
    {
        return integerMember == &PresetRecord::lfo1Target || integerMember == &PresetRecord::lfo2Target;
    }

    // The value as its parameter expresses it, in the parameter's own range: switches as 0 or 1.
    float parameterValueIn (const PresetRecord& record) const noexcept
    {
        if (holdsNumber())
            return numberIn (record);
        if (holdsToggle())
            return toggleIn (record) ? 1.0f : 0.0f;
        return static_cast<float> (integerIn (record));
    }
};

// The 239 stored values: every parameter except "output", "cpuSaver", "performanceMode" and
// "modulationBypass". In the record's field order, with the routes route by route (source,
// target, amount). Name, category and seed are not parameters and are not listed.
constexpr int numPresetFields = 239;
const std::array<PresetField, numPresetFields>& getPresetFields();

// The entry of a parameter ID, or nullptr for an ID that is not a stored value.
const PresetField* findPresetField (const juce::String& parameterId);

// A preset file's element carries 242 attributes in a fixed order: "name" and "category" first,
// "seed" at position 40, and every stored value at its entry's `fileAttribute`.
constexpr int numPresetFileAttributes = 242;
constexpr int nameFileAttribute = 0;
constexpr int categoryFileAttribute = 1;
constexpr int seedFileAttribute = 40;

// The table's entries indexed by `fileAttribute`; the name, category and seed positions are null.
const std::array<const PresetField*, numPresetFileAttributes>& getPresetFieldsByFileAttribute();

// The table's entries in the order a sound is written into the parameters (by `applyStep`).
const std::array<const PresetField*, numPresetFields>& getPresetFieldsInApplyOrder();
