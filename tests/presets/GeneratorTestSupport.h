#pragma once

#include "core/PluginProcessor.h"
#include "core/PresetFields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

// Shared by the tests of the patch generators: draw counting, well-spread seeds, record
// comparison, record fingerprints and parameter ranges.
namespace generatortests
{
// How many steps a generator made since it held `seed` (every draw of juce::Random is one step).
inline int drawsSince (juce::int64 seed, const juce::Random& after, int limit = 400)
{
    juce::Random reference (seed);
    for (int draws = 0; draws <= limit; ++draws)
    {
        if (reference.getSeed() == after.getSeed())
            return draws;
        reference.nextInt();
    }
    return -1;
}

// Seeds far apart: the generator's first draws from neighbouring small seeds are nearly equal.
inline juce::int64 spreadSeed (int i)
{
    return static_cast<juce::int64> ((static_cast<juce::uint64> (i) + 1) * 0x9E3779B97F4A7C15ULL >> 16);
}

// Bit-for-bit equality of two records: every stored value, the seed and both texts.
inline ::testing::AssertionResult sameRecord (const PresetRecord& a, const PresetRecord& b)
{
    if (a.name != b.name || a.category != b.category || a.seed != b.seed)
        return ::testing::AssertionFailure() << "identity differs: " << a.name << " / " << b.name;

    for (const auto& field : getPresetFields())
    {
        const float x = field.parameterValueIn (a), y = field.parameterValueIn (b);
        if (std::memcmp (&x, &y, sizeof (float)) != 0)
            return ::testing::AssertionFailure() << field.id << ": " << x << " vs " << y;
    }
    return ::testing::AssertionSuccess();
}

// 64-bit FNV-1a over the name, the category, the seed and every stored value's bits: any change
// to any value of the record changes it.
inline std::uint64_t recordFingerprint (const PresetRecord& record)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    const auto add = [&hash] (const void* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ static_cast<const std::uint8_t*> (data)[i]) * 0x100000001b3ULL;
    };
    for (const auto* text : { &record.name, &record.category })
        add (text->toRawUTF8(), text->getNumBytesAsUTF8() + 1);
    add (&record.seed, sizeof (record.seed));
    for (const auto& field : getPresetFields())
    {
        const float value = field.parameterValueIn (record);
        add (&value, sizeof (value));
    }
    return hash;
}

// Each generated record against its expected fingerprint, naming the records that differ. A
// generator's output reaches users through saved presets and host states by its seed alone, so a
// changed recipe or draw order changes sounds people kept; a deliberate change takes the
// fingerprints printed on failure in place of the old ones.
inline void expectFingerprints (const std::vector<PresetRecord>& records, const std::vector<std::uint64_t>& expected)
{
    ASSERT_EQ (records.size(), expected.size());
    juce::String table;
    bool differs = false;
    for (size_t i = 0; i < records.size(); ++i)
    {
        const auto actual = recordFingerprint (records[i]);
        table << "0x" << juce::String::toHexString (static_cast<juce::int64> (actual)) << "ULL, ";
        EXPECT_EQ (actual, expected[i]) << i << " " << records[i].name;
        differs = differs || actual != expected[i];
    }
    if (differs)
        ADD_FAILURE() << "fingerprints now: " << table;
}

// Every stored value of `record` lies within its parameter's range.
inline ::testing::AssertionResult withinParameterRanges (const QuoraneHalmoAudioProcessor& processor, const PresetRecord& record)
{
    for (const auto& field : getPresetFields())
    {
        const auto& range = processor.parameters.getParameter (field.id)->getNormalisableRange();
        const float value = field.parameterValueIn (record);
        if (! (value >= range.start && value <= range.end))
            return ::testing::AssertionFailure() << field.id << " = " << value;
    }
    return ::testing::AssertionSuccess();
}

} // namespace generatortests
