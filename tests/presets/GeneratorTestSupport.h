#pragma once

#include "core/PluginProcessor.h"
#include "core/PresetFields.h"

#include <gtest/gtest.h>

#include <cstring>

// Shared by the tests of the patch generators: draw counting, well-spread seeds, record
// comparison and parameter ranges.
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
