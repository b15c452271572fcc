#include "presets/GoldenPresetText.h"
#include "presets/PresetFile.h"
#include "presets/RecordComparison.h"

#include "engine/sound/ModulationVocabulary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
namespace presetfilefuzztests
{
namespace
{
// Pieces that steer a parser into its corners: number texts without a finite float, character
// references beyond Unicode or to nothing, markup in the wrong place, broken UTF-8.
const std::vector<std::string> tokens {
    "nan", "-nan", "inf", "-Infinity", "1e999", "-1e300", "1e-999", "0x1p3", "99999999999999999999999", "-", "+", ".", "e",
    "&#0;", "&#1114112;", "&#xD800;", "&#x;", "&#99999999999999;", "&amp;", "&bogus;", "&", "<", ">", "\"", "'", "=", "/>",
    "<!--", "-->", "<![CDATA[", "]]>", "<?", "?>", "<a>", "</a>", "</QUORANE_HALMO_PRESET>", "\r\n", "\t", " ",
    "\xc3", "\xff\xfe", "\xe2\x98\x85", "name=\"x\" ", "seed=\"-1\" ", "cutoff=\"nan\" ",
};

std::string mutate (std::string text, juce::Random& random)
{
    const auto position = [&] { return static_cast<size_t> (random.nextInt (static_cast<int> (text.size()) + 1)); };
    const int mutations = 1 + random.nextInt (6);

    for (int m = 0; m < mutations && ! text.empty(); ++m)
    {
        switch (random.nextInt (6))
        {
            case 0: text[position() % text.size()] = static_cast<char> (random.nextInt (256)); break;
            case 1: text.insert (position(), tokens[static_cast<size_t> (random.nextInt (static_cast<int> (tokens.size())))]); break;
            case 2:
            {
                // Replace the start of an attribute value.
                const auto quote = text.find ('"', position());
                if (quote != std::string::npos)
                    text.replace (quote + 1, static_cast<size_t> (random.nextInt (4)), tokens[static_cast<size_t> (random.nextInt (static_cast<int> (tokens.size())))]);
                break;
            }
            case 3:
            {
                const auto start = position();
                text.erase (start, static_cast<size_t> (random.nextInt (40)));
                break;
            }
            case 4:
            {
                const auto start = position();
                text.insert (position(), text.substr (start, static_cast<size_t> (random.nextInt (80))));
                break;
            }
            default: text.resize (position()); break;
        }
    }
    return text;
}

// What any accepted record holds, however damaged its text: finite values, the body type and the
// routes in their ranges, the retired masks at 0, and a text of its own that reads back the same.
void expectSoundRecord (const PresetRecord& record, const std::string& text)
{
    SCOPED_TRACE (text);

    for (const auto& field : getPresetFields())
        if (field.holdsNumber())
            ASSERT_TRUE (std::isfinite (field.numberIn (record))) << field.id;

    ASSERT_TRUE (record.morphMode >= 0 && record.morphMode <= 6);
    for (int route = 0; route < PresetRecord::numRoutes; ++route)
    {
        const auto index = static_cast<size_t> (route);
        ASSERT_TRUE (record.routeSources[index] >= 0 && record.routeSources[index] < numMatrixSources);
        ASSERT_TRUE (record.routeTargets[index] >= 0 && record.routeTargets[index] < numMatrixTargets);
        ASSERT_TRUE (std::abs (record.routeAmounts[index]) <= 1.0f);
    }
    ASSERT_EQ (record.lfo1Target, 0);
    ASSERT_EQ (record.lfo2Target, 0);

    const auto again = readPresetText (writePresetText (record), PresetRootTag::mustBePreset);
    ASSERT_TRUE (again.has_value());
    expectSameRecord (*again, record);
}
} // namespace

// A fixed number of mutated copies of the golden document, from a fixed seed so that a failure
// repeats: nothing may crash or hang, and whatever is accepted must be a usable sound.
TEST (PresetFileFuzz, DamagedTextsAreRefusedOrReadAsUsableSounds)
{
    constexpr int iterations = 4000;
    const auto golden = goldenPresetText().toStdString();
    juce::Random random (0x5eed);
    int accepted = 0;

    for (int i = 0; i < iterations; ++i)
    {
        const auto text = mutate (golden, random);
        const auto asText = juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));

        for (const auto rootTag : { PresetRootTag::mustBePreset, PresetRootTag::anyAccepted })
        {
            if (const auto record = readPresetText (asText, rootTag))
            {
                ++accepted;
                expectSoundRecord (*record, text);
                if (::testing::Test::HasFatalFailure())
                    return;
            }
        }
    }

    // Enough of the damaged texts still parse for the checks above to mean something.
    EXPECT_GT (accepted, iterations / 8);
}
} // namespace presetfilefuzztests
} // namespace
