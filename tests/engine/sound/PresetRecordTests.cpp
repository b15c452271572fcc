/*
 * Pins down the default preset record and how it copies and moves. The default record's fields
 * must match the processor's parameter defaults, apart from seven modulation depths listed here.
 * Copies, assignments and moves must carry every field that getPresetFields covers, together with
 * the seed. Move construction empties the strings of the record it moves from, while move
 * assignment exchanges them.
 */
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
namespace presetrecordtests
{
TEST (PresetRecord, DefaultIsResonantOriginAtTheParameterDefaultsButSeven)
{
    const PresetRecord record;
    EXPECT_EQ (record.name, "Resonant Origin");
    EXPECT_EQ (record.category, "All Sounds");
    EXPECT_EQ (record.seed, 1);

    // The record's own values where they differ from the parameters' defaults.
    const std::map<juce::String, float> deviations {
        { "drift", 0.12f },     { "lfo1Depth", 0.055f }, { "lfo2Depth", 0.015f }, { "lfo3Depth", 0.035f },
        { "rnd1Depth", 0.1f },  { "rnd2Depth", 0.075f }, { "rnd3Depth", 0.05f },
    };

    QuoraneHalmoAudioProcessor processor;
    for (const auto& field : getPresetFields())
    {
        SCOPED_TRACE (field.id);
        const auto* parameter = processor.parameters.getParameter (field.id);
        ASSERT_NE (parameter, nullptr);
        // getDefaultValue is normalised to 0..1, so it is converted back to the parameter's own
        // range before comparing.
        const float parameterDefault = parameter->convertFrom0to1 (parameter->getDefaultValue());
        const float recordValue = field.parameterValueIn (record);

        if (const auto deviation = deviations.find (field.id); deviation != deviations.end())
        {
            EXPECT_EQ (recordValue, deviation->second);
            // Each listed deviation must differ from the default by more than 0.01, so the map
            // never holds a value equal to the default.
            EXPECT_GT (std::abs (recordValue - parameterDefault), 0.01f);
        }
        else
        {
            // The tolerance scales with the default's size. A default of 8000 allows 0.08, while
            // any default below 1 allows 1e-5.
            EXPECT_NEAR (recordValue, parameterDefault, 1.0e-5f * juce::jmax (1.0f, std::abs (parameterDefault)));
        }
    }

    const std::array<juce::int32, 12> sources { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    // Target numbers are indices into the matrix target table; for example, 126 is the last
    // target.
    const std::array<juce::int32, 12> targets { 10, 11, 5, 7, 8, 9, 93, 57, 52, 10, 48, 59 };
    EXPECT_EQ (record.routeSources, sources);
    EXPECT_EQ (record.routeTargets, targets);
}

namespace
{
// Changes strings, seed, floats, ints, bools and route slots away from their defaults, so a lost
// field shows up in the comparisons.
PresetRecord distinctiveRecord()
{
    PresetRecord record;
    record.name = "Glass Harp";
    record.category = "Plucked";
    record.seed = -42;
    record.cutoff = 777.0f;
    record.unisonVoices = 9;
    record.reverb = false;
    record.routeTargets[11] = 126;
    record.routeAmounts[0] = -0.5f;
    record.halmoStringOvertone = 0.91f;
    return record;
}

// Compares the sound only, through each preset field's parameter value plus the seed; name and
// category are left to the caller.
void expectSameSound (const PresetRecord& record, const PresetRecord& expected)
{
    EXPECT_EQ (record.seed, expected.seed);
    for (const auto& field : getPresetFields())
        EXPECT_EQ (field.parameterValueIn (record), field.parameterValueIn (expected)) << field.id;
}
} // namespace

TEST (PresetRecord, CopiesAreIndependent)
{
    const auto source = distinctiveRecord();
    auto copy = source;
    copy.name = "Changed";
    copy.cutoff = 100.0f;

    EXPECT_EQ (source.name, "Glass Harp");
    EXPECT_EQ (source.cutoff, 777.0f);

    PresetRecord assigned;
    assigned = source;
    EXPECT_EQ (assigned.name, "Glass Harp");
    EXPECT_EQ (assigned.category, "Plucked");
    expectSameSound (assigned, source);

    // Assigning the record to itself must leave its name and sound unchanged.
    auto& self = assigned;
    assigned = self;
    EXPECT_EQ (assigned.name, "Glass Harp");
    expectSameSound (assigned, source);
}

TEST (PresetRecord, MovingTakesTheStringsAndCopiesTheSound)
{
    const auto original = distinctiveRecord();

    auto movedFrom = original;
    const PresetRecord constructed (std::move (movedFrom));
    EXPECT_EQ (constructed.name, "Glass Harp");
    EXPECT_EQ (constructed.category, "Plucked");
    expectSameSound (constructed, original);
    // The moved-from record's strings are empty, but its sound fields still equal the original's.
    EXPECT_TRUE (movedFrom.name.isEmpty());
    EXPECT_TRUE (movedFrom.category.isEmpty());
    expectSameSound (movedFrom, original);

    // Move assignment exchanges the strings.
    auto source = original;
    PresetRecord destination;
    destination = std::move (source);
    EXPECT_EQ (destination.name, "Glass Harp");
    // After move assignment the source holds the destination's former default strings, but it
    // keeps its own sound values, as the next check shows.
    EXPECT_EQ (source.name, "Resonant Origin");
    EXPECT_EQ (source.category, "All Sounds");
    expectSameSound (destination, original);
    expectSameSound (source, original);
}
} // namespace presetrecordtests
} // namespace
