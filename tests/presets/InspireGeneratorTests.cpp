#include "presets/GeneratorTestSupport.h"
#include "presets/InspireGenerator.h"
#include "presets/PatchArchetypes.h"
#include "presets/PatchToolkit.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
namespace inspiregeneratortests
{
using namespace patchgen;
using generatortests::sameRecord;
using generatortests::spreadSeed;

TEST (InspireGenerator, SameSeedGivesTheSameSoundNamedAfterItsTemplate)
{
    std::set<juce::String> namesSeen;
    for (int i = 0; i < 40; ++i)
    {
        SCOPED_TRACE (i);
        const auto seed = spreadSeed (i) ^ (static_cast<juce::int64> (i) << 40);
        const auto first = makeInspiredPatch (seed, 7);
        EXPECT_TRUE (sameRecord (first, makeInspiredPatch (seed, 7)));

        // The first draw picks the style, whose template names the sound and sets its category.
        const auto& t = patchArchetype (juce::Random (seed).nextInt (8));
        EXPECT_EQ (first.name, juce::String (t.name) + " 7");
        EXPECT_EQ (first.category, t.category);
        EXPECT_EQ (first.seed, seed);
        namesSeen.insert (t.name);

        // Only the number differs between generations.
        auto later = makeInspiredPatch (seed, 12);
        EXPECT_EQ (later.name, juce::String (t.name) + " 12");
        later.name = first.name;
        EXPECT_TRUE (sameRecord (first, later));
    }
    EXPECT_EQ (namesSeen.size(), 8u);

    // Neighbouring seeds give different sounds.
    EXPECT_NE (makeInspiredPatch (1000, 1).cutoff, makeInspiredPatch (1001, 1).cutoff);
}

// A seed is all that presets and host states keep of an inspired sound, so the sound of a seed
// must not change between builds: a draw added, dropped or moved changes every value after it.
// One seed per style holds each style branch and template; the records are held whole.
TEST (InspireGenerator, EachStyleKeepsTheSoundOfItsSeed)
{
    const juce::int64 seeds[] = { 132894456937769LL, 265788913875539LL, 240408331058655LL, 91827811285769LL,
                                  66447228468884LL,  50761165633768LL,  173961102589770LL, 158275039754654LL };
    std::vector<PresetRecord> sounds;
    for (int style = 0; style < 8; ++style)
    {
        const auto seed = seeds[style];
        ASSERT_EQ (juce::Random (seed).nextInt (8), style) << seed;
        sounds.push_back (makeInspiredPatch (seed, 3));
    }

    generatortests::expectFingerprints (sounds, {
        0x50a1b39b8017d5cULL, 0x6f4cd69f6e8a2658ULL, 0xcdc5f0143933b488ULL, 0xc9288a82d59a07f8ULL,
        0x244a430e73acbe9dULL, 0x78391ceb095ec2b7ULL, 0xcfb91d7471a676f9ULL, 0x75aa1d0fd272b895ULL,
    });
}

TEST (InspireGenerator, EverySoundIsPlayableAndSafe)
{
    QuoraneHalmoAudioProcessor processor;
    const std::set<juce::String> categories { "Cinematic Plucks", "Glass & Metal", "Dark Strings", "Organic Motion", "Cinematic", "Wood Bodies" };

    for (int i = 0; i < 300; ++i)
    {
        const auto p = makeInspiredPatch (spreadSeed (i + 5000), 1);
        SCOPED_TRACE (testing::Message() << i << " " << p.name);

        EXPECT_EQ (categories.count (p.category), 1u) << p.category;
        EXPECT_TRUE (p.chorus);
        EXPECT_TRUE (p.reverb);
        EXPECT_TRUE (p.softClipEnabled);
        EXPECT_FALSE (p.filterBypass);
        EXPECT_FALSE (p.pwmEnabled);
        EXPECT_FALSE (p.infinite);
        EXPECT_FALSE (p.breathe);
        EXPECT_EQ (p.lfo1Target, 0);
        EXPECT_EQ (p.lfo2Target, 0);
        EXPECT_EQ (p.filterMode, 0);
        EXPECT_EQ (p.filterSlope, 0);
        EXPECT_GE (p.unisonVoices, 2);
        EXPECT_LE (p.unisonVoices, 4);
        EXPECT_GE (p.unisonSpread, 6.0f);
        EXPECT_LE (p.unisonSpread, 28.0f);
        EXPECT_LE (p.reverbMix, 0.42f);
        EXPECT_LE (p.chorusMix, 0.38f);
        EXPECT_LE (p.release, 1.45f);
        if (! p.delayEnabled)
            EXPECT_EQ (p.delayMix, 0.0f);
        EXPECT_EQ (p.aether, typeIndexToValue (valueToTypeIndex (p.aether)));
        EXPECT_EQ (p.drift, typeIndexToValue (valueToTypeIndex (p.drift)));
        // The routes are the default sound's: no step writes them.
        EXPECT_EQ (p.routeSources, PresetRecord().routeSources);
        EXPECT_EQ (p.routeAmounts, PresetRecord().routeAmounts);
        EXPECT_TRUE (generatortests::withinParameterRanges (processor, p));
    }
}

TEST (InspireGenerator, SeedsFromTheClockDifferWithinOneMillisecond)
{
    std::set<juce::int64> seeds;
    for (int i = 0; i < 200; ++i)
        seeds.insert (makeInspireSeed());
    EXPECT_EQ (seeds.size(), 200u);

    // The lower half of the seed is the clock's.
    const auto before = static_cast<juce::int64> (juce::Time::getMillisecondCounterHiRes());
    const auto seed = makeInspireSeed();
    const auto after = static_cast<juce::int64> (juce::Time::getMillisecondCounterHiRes());
    const auto low = static_cast<juce::int64> (static_cast<juce::uint64> (seed) & 0xffffffffULL);
    EXPECT_GE (low, before & 0xffffffffLL);
    EXPECT_LE (low, after & 0xffffffffLL);
}
} // namespace inspiregeneratortests
} // namespace
