/*
 * Tests the factory preset bank from several sides: the order of names, categories and seeds,
 * single recipe values at chosen indices, each style's limits and the parameter ranges, sameness
 * across instances, the recipe helpers, a fingerprint of every record, and a held note played
 * through every sound. Sounds are laid out as index = 6 × round + style, so index % 6 gives the
 * style and index / 6 the round, also called the position. Most tests read one bank built once by
 * buildFactoryBank through sharedBank. The naming, storage and sameness tests build the bank
 * through a processor's presetLibrary with ensureFactoryPresets instead. The helper test ties both
 * paths: one makeFactoryPreset with its routes cleared must equal the bank's record.
 */
#include "core/PluginProcessor.h"
#include "engine/sound/ModulationVocabulary.h"
#include "presets/FactoryBank.h"
#include "presets/GeneratorTestSupport.h"
#include "presets/PatchToolkit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
namespace factorybanktests
{
using namespace factorybank;
using generatortests::sameRecord;

namespace
{
// Base of every seed: a sound's seed is firstSeed + 1000 × style + round, so style sets the
// thousands step and round the units.
constexpr juce::int64 firstSeed = 21819097088LL;

// Indexed by style, so sound i belongs to categories[i % 6].
const std::array<const char*, numFactoryStyles> categories {
    "Wood Instruments", "Metal Instruments", "Crystal Instruments", "Dark Bass & Low Strings", "Hollow Organic Bodies", "Cinematic Hybrid",
};

// Index 6r + s: round r, style s.
const std::array<const char*, numFactoryPresets> expectedNames {
    "Cedar Finger Pluck", "Bronze Hammer Strike", "Quartz Bell Pluck", "Obsidian Sub Pluck", "Hollow Cedar Air Pluck", "Eclipse Trailer Pluck",
    "Maple Finger Pluck", "Iron Hammer Strike", "Prism Bell Pluck", "Blackwood Sub Pluck", "Gourd Air Pluck", "Alien Harp Trailer Pluck",
    "Walnut Finger Pluck", "Steel Hammer Strike", "Ice Bell Pluck", "Ironwood Sub Pluck", "Reed Air Pluck", "Future Lute Trailer Pluck",
    "Oak Finger Pluck", "Titanium Hammer Strike", "Glass Bell Pluck", "Sub Bronze Sub Pluck", "Bone Air Pluck", "Synthetic Koto Trailer Pluck",
    "Bamboo Finger Pluck", "Copper Hammer Strike", "Opal Bell Pluck", "Night Alloy Sub Pluck", "Clay Air Pluck", "Nebula Trailer Pluck",
    "Birch Finger Pluck", "Anvil Hammer Strike", "Sapphire Bell Pluck", "Tar Sub Pluck", "Shell Air Pluck", "Ancient Tech Trailer Pluck",
    "Ash Finger Pluck", "Silver Hammer Strike", "Diamond Bell Pluck", "Abyss Sub Pluck", "Coconut Air Pluck", "Orbit Trailer Pluck",
    "Rosewood Finger Pluck", "Rust Hammer Strike", "Frost Bell Pluck", "Low Oak Sub Pluck", "Cave Wood Air Pluck", "Otherwood Trailer Pluck",
    "Willow Finger Pluck", "Blade Hammer Strike",
};

// Reads one parameter of a record by its field id. An unknown id fails here with the id in the
// message, and the NaN it returns also makes any EXPECT_NEAR on it fail.
float valueOf (const PresetRecord& record, const char* id)
{
    const auto* field = findPresetField (id);
    EXPECT_NE (field, nullptr) << id;
    return field != nullptr ? field->parameterValueIn (record) : std::nanf ("");
}

// A function-local static, built on the first call and then reused by every test in this run, so
// the 50 sounds are generated once rather than once per test.
const std::vector<PresetRecord>& sharedBank()
{
    static const auto bank = buildFactoryBank();
    return bank;
}
} // namespace

TEST (FactoryBank, NamesCategoriesAndSeedsFollowRoundAndStyle)
{
    // Clearing the list first makes ensureFactoryPresets build it from empty, so this checks a
    // fresh build rather than whatever the constructor left.
    QuoraneHalmoAudioProcessor processor;
    processor.presetLibrary.factoryPresets.clear();
    processor.presetLibrary.ensureFactoryPresets();
    const auto& bank = processor.presetLibrary.factoryPresets;
    ASSERT_EQ (bank.size(), static_cast<size_t> (numFactoryPresets));
    // Capacity equal to size shows the list was reserved for exactly numFactoryPresets and not
    // grown step by step.
    EXPECT_EQ (bank.capacity(), static_cast<size_t> (numFactoryPresets));

    for (size_t i = 0; i < bank.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (bank[i].name, expectedNames[i]);
        EXPECT_EQ (bank[i].category, categories[i % 6]);
        // Worked example: i = 49 is style 1, round 8, so seed = firstSeed + 1000 + 8.
        EXPECT_EQ (bank[i].seed, firstSeed + 1000 * static_cast<juce::int64> (i % 6) + static_cast<juce::int64> (i / 6));
    }

    // The hex literal is firstSeed itself, so sound 0 takes the base seed unchanged.
    EXPECT_EQ (bank[0].seed, 0x514850000LL);
    EXPECT_EQ (bank[1].seed, firstSeed + 1000);
    EXPECT_EQ (bank[6].seed, firstSeed + 1);
    EXPECT_EQ (bank[49].seed, firstSeed + 1008);

    // A second call keeps the list as it is.
    const auto* storage = bank.data();
    // The name, data pointer and size are kept so that a rebuild or reallocation by the second
    // call would show up below.
    const auto firstName = bank[0].name;
    processor.presetLibrary.ensureFactoryPresets();
    EXPECT_EQ (processor.presetLibrary.factoryPresets.data(), storage);
    EXPECT_EQ (processor.presetLibrary.factoryPresets.size(), static_cast<size_t> (numFactoryPresets));
    EXPECT_EQ (processor.presetLibrary.factoryPresets[0].name, firstName);
}

TEST (FactoryBank, RecipeGivesTheDocumentedValues)
{
    struct Case
    {
        int index;
        const char* id;
        float expected;
    };

    // Each index maps to style index % 6 and position index / 6. For example, 48 is style 0 at
    // position 8, and 21 is the bass style 3 at position 3.
    const std::vector<Case> cases {
        // A fifth above the style's transpose at positions 3 and 8, never for the bass style.
        { 18, "osc2Coarse", -5.0f },
        { 20, "osc2Coarse", 7.0f },
        { 21, "osc2Coarse", -24.0f },
        { 48, "osc2Coarse", -5.0f },
        { 12, "osc2Coarse", -12.0f },
        // Body, exciter and string types by style and position.
        { 20, "morphMode", 6.0f },
        { 14, "morphMode", 1.0f },
        { 9, "morphMode", 2.0f },
        { 3, "morphMode", 5.0f },
        { 1, "aether", 4.0f / 6.0f },
        { 1, "drift", 2.0f / 6.0f },
        { 47, "aether", 0.0f },
        { 47, "drift", 3.0f / 6.0f },
        { 41, "aether", 6.0f / 6.0f },
        // The bass style: gain and spread raised to their floors, one unison voice.
        { 3, "gain", 1.2f },
        { 3, "unisonSpread", 6.0f },
        { 3, "unisonVoices", 1.0f },
        { 3, "reverbMix", 0.1f },
        { 4, "gain", 1.08f },
        // The filter sweeps with the position.
        { 48, "cutoff", 850.0f + 2450.0f * 8.0f / 9.0f },
        { 0, "cutoff", 850.0f },
        // Effect and macro blends; a style without sparkle and glow has neither mix.
        { 0, "reverbAmount", 0.4352f },
        { 0, "motion", 0.50825f },
        { 0, "glowMix", 0.0f },
        { 0, "sparkleMix", 0.0f },
        { 0, "sparkleAmount", 0.04f },
        { 0, "chorusAmount", 0.28f },
        { 3, "chorusAmount", 0.0f },
        { 2, "glowMix", 0.08f },
        { 2, "reverbType", 5.0f },
        { 46, "reverbType", 1.0f },
        { 0, "delayMix", 0.045f },
        // Envelopes by position: index 7 is position 1.
        { 7, "attack", 0.0055f },
        { 7, "env2Attack", 0.0154f },
        { 7, "decay", 0.265f },
        { 7, "release", 0.255f },
        { 7, "osc2Fine", 0.0f },
        { 13, "osc2Fine", 0.12f },
        // The second LFO follows the dimension switch.
        { 2, "lfo2Depth", 0.012f },
        { 0, "lfo2Depth", 0.004f },
    };

    const auto& bank = sharedBank();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "index " << c.index << ", " << c.id);
        // The tolerance is relative, 1e-4 of the expected value, but never below 1e-4 absolute.
        // For a cutoff of 850 it allows 0.085; for 0.0 it allows 0.0001.
        EXPECT_NEAR (valueOf (bank[static_cast<size_t> (c.index)], c.id), c.expected, 1.0e-4f * std::max (1.0f, std::abs (c.expected)));
    }

    // The model's first draw comes from a seed of its style and position: the finger exciter of
    // style 0 draws its contact first, the metal exciter of styles 1 and 2 its hardness.
    struct ModelCase
    {
        int index;
        // Pointer to member, so one loop can check a different model field on each sound.
        float PresetRecord::*field;
        float low, high;
    };
    // Index 0 is style 0 at position 0, indices 1 and 49 are style 1 at positions 0 and 8, and
    // index 20 is style 2 at position 3.
    for (const auto& c : { ModelCase { 0, &PresetRecord::halmoExciterContact, 0.56f, 0.92f },
                           ModelCase { 1, &PresetRecord::halmoExciterHardness, 0.62f, 0.96f },
                           ModelCase { 20, &PresetRecord::halmoExciterHardness, 0.62f, 0.96f },
                           ModelCase { 49, &PresetRecord::halmoExciterHardness, 0.62f, 0.96f } })
    {
        SCOPED_TRACE (c.index);
        const int style = c.index % 6, position = c.index / 6;
        // Rebuilds the generator's first draw from the same seed. For index 20 the seed is 17 × 3
        // + 257 × 2 + 0x573000, and nextFloat gives u in [0, 1).
        const float u = juce::Random (17 * position + 257 * style + 0x573000).nextFloat();
        // The draw is scaled linearly into [low, high). For example, u = 0.5 gives hardness 0.62 +
        // 0.34 × 0.5 = 0.79.
        EXPECT_FLOAT_EQ (bank[static_cast<size_t> (c.index)].*c.field, c.low + (c.high - c.low) * u);
    }
}

TEST (FactoryBank, EverySoundKeepsItsStylesLimitsAndItsParametersRanges)
{
    const auto& bank = sharedBank();
    // Needed only to read the parameter ranges that withinParameterRanges compares each record
    // against.
    QuoraneHalmoAudioProcessor processor;

    for (size_t i = 0; i < bank.size(); ++i)
    {
        SCOPED_TRACE (testing::Message() << i << " " << bank[i].name);
        const auto& p = bank[i];
        const int style = static_cast<int> (i % 6);
        // With 50 sounds the round runs 0 to 8, so the % 10 leaves it unchanged here.
        const int position = static_cast<int> (i / 6) % 10;

        for (int route = 0; route < PresetRecord::numRoutes; ++route)
        {
            // Shipped sounds carry no modulation routes at all. The RecipeHelpers test shows that
            // the generator's routes are cleared from each record.
            EXPECT_EQ (p.routeSources[static_cast<size_t> (route)], 0);
            EXPECT_EQ (p.routeTargets[static_cast<size_t> (route)], 0);
            EXPECT_EQ (p.routeAmounts[static_cast<size_t> (route)], 0.0f);
        }

        if (style == 3)
        {
            // Only the bass style lets gain rise above 1.08. It stays within [1.2, 1.5], and
            // reverb and delay mixes are capped.
            EXPECT_GE (p.gain, 1.2f);
            EXPECT_LE (p.gain, 1.5f);
            EXPECT_LE (p.reverbMix, 0.22f);
            EXPECT_LE (p.delayMix, 0.12f);
        }
        else
        {
            EXPECT_EQ (p.gain, 1.08f);
        }

        EXPECT_LE (p.unisonVoices, 4);
        EXPECT_FALSE (p.infinite);
        EXPECT_FALSE (p.breathe);
        EXPECT_FALSE (p.filterBypass);
        EXPECT_TRUE (p.softClipEnabled);
        // Aether and drift must sit exactly on the grid of type values (k / 6, as in the recipe
        // cases): mapping to an index and back must return the same float.
        EXPECT_EQ (p.aether, patchgen::typeIndexToValue (patchgen::valueToTypeIndex (p.aether)));
        EXPECT_EQ (p.drift, patchgen::typeIndexToValue (patchgen::valueToTypeIndex (p.drift)));
        if (style == 2)
            EXPECT_EQ (p.morphMode, position % 3 == 0 ? 6 : 1);

        // Each style's material stays in charge of its body.
        switch (style)
        {
            case 0: EXPECT_GE (p.halmoBodyWood, 0.72f); EXPECT_LE (p.halmoBodyMetal, 0.24f); break;
            case 1: EXPECT_GE (p.halmoBodyMetal, 0.72f); EXPECT_LE (p.halmoBodyWood, 0.22f); break;
            case 2: EXPECT_GE (p.halmoBodyGlass, 0.76f); EXPECT_GE (p.halmoBodyShimmer, 0.58f); break;
            case 3: EXPECT_GE (p.halmoBodyDark, 0.72f); EXPECT_GE (p.halmoBodyDensity, 0.66f); break;
            case 4: EXPECT_GE (p.halmoBodyCavity, 0.68f); EXPECT_GE (p.halmoBodyAir, 0.42f); break;
            default: EXPECT_GE (p.halmoBodyWarp, 0.18f); EXPECT_GE (p.halmoStringDual, 0.3f); break;
        }

        // Catches any value outside its parameter's range, which the style checks above do not
        // cover.
        EXPECT_TRUE (generatortests::withinParameterRanges (processor, p));
    }
}

TEST (FactoryBank, TwoInstancesBuildBitIdenticalBanks)
{
    QuoraneHalmoAudioProcessor first, second;
    // Both build their banks independently, so any hidden state shared or advanced between builds
    // would make records differ.
    first.presetLibrary.ensureFactoryPresets();
    second.presetLibrary.ensureFactoryPresets();

    ASSERT_EQ (first.presetLibrary.factoryPresets.size(), second.presetLibrary.factoryPresets.size());
    for (size_t i = 0; i < first.presetLibrary.factoryPresets.size(); ++i)
        EXPECT_TRUE (sameRecord (first.presetLibrary.factoryPresets[i], second.presetLibrary.factoryPresets[i])) << "index " << i;
}

TEST (FactoryBank, RecipeHelpers)
{
    const auto& bank = sharedBank();

    // One preset on its own is the bank's record with the generator's routes still in place.
    for (const int index : { 0, 3, 20, 49 })
    {
        SCOPED_TRACE (index);
        // Arguments are style, then round. Index 49 becomes style 1, round 8.
        auto single = makeFactoryPreset (index % 6, index / 6);
        int routed = 0;
        for (int route = 0; route < PresetRecord::numRoutes; ++route)
        {
            const auto r = static_cast<size_t> (route);
            routed += single.routeSources[r] != 0 ? 1 : 0;
            EXPECT_GE (single.routeSources[r], 0);
            EXPECT_LT (single.routeSources[r], numMatrixSources);
            EXPECT_GE (single.routeTargets[r], 0);
            EXPECT_LT (single.routeTargets[r], numMatrixTargets);
            // Route sources and targets must be valid matrix indices, and amounts must stay within
            // ±1.
            EXPECT_LE (std::abs (single.routeAmounts[r]), 1.0f);
        }
        // At least one route is set, so the clearRoutes step below really removes something.
        EXPECT_GT (routed, 0);

        clearRoutes (single);
        // The bank record equals the generator's output with its routes cleared.
        EXPECT_TRUE (sameRecord (single, bank[static_cast<size_t> (index)]));
    }

    // Later rounds take later type words; rounds and styles outside the bank are limited.
    EXPECT_EQ (makeFactoryPreset (0, 12).name, "Walnut Felt Mallet");
    // Round 99 behaves as round 49: its seed is firstSeed + 49, yet the name still comes from
    // later type words.
    EXPECT_EQ (makeFactoryPreset (0, 99).name, "Smoked Pine Resonant Lead");
    EXPECT_EQ (makeFactoryPreset (0, 99).seed, firstSeed + 49);
    // A negative round falls back to round 0, as the name of sound 0 shows.
    EXPECT_EQ (makeFactoryPreset (0, -4).name, "Cedar Finger Pluck");
    // A style outside 0 to 5 gives the same record as style 0 here, and factoryCategoryName (7)
    // below likewise gives style 0's category.
    EXPECT_TRUE (sameRecord (makeFactoryPreset (9, 2), makeFactoryPreset (0, 2)));

    EXPECT_EQ (factoryCategoryName (7), "Wood Instruments");
    EXPECT_EQ (factoryCategoryName (3), "Dark Bass & Low Strings");
    EXPECT_EQ (factoryMaterialWord (-1, 12), "Smoked Pine");
    EXPECT_EQ (factoryMaterialWord (5, -2), "Eclipse");
    EXPECT_EQ (factoryTypeWord (2, 9), "Glassy Arp");

    EXPECT_EQ (factoryTranspose (0, 0, 3), -5);
    EXPECT_EQ (factoryTranspose (0, 0, 8), -5);
    // The bass style is transposed two octaves down and gets no added fifth at position 3, unlike
    // style 0's −12 + 7 = −5.
    EXPECT_EQ (factoryTranspose (3, 0, 3), -24);
    EXPECT_EQ (factoryTranspose (2, 0, 2), 0);

    // Positions are clamped to 0 to 9 and mapped linearly: 3 gives 1 + 9 × 3 / 9 = 4, 12 gives the
    // top value 10, and −3 gives the bottom value 1.
    EXPECT_FLOAT_EQ (interpolateByPosition (12, 1.0f, 10.0f), 10.0f);
    EXPECT_FLOAT_EQ (interpolateByPosition (-3, 1.0f, 10.0f), 1.0f);
    EXPECT_FLOAT_EQ (interpolateByPosition (3, 1.0f, 10.0f), 4.0f);

    PresetRecord record;
    // Slot 15 is clamped to slot 11 and amount 2.0 to 1.0, as the checks below show; slot −1 is
    // clamped to slot 0.
    setRoute (record, 15, 4, 9, 2.0f);
    setRoute (record, -1, 3, 7, -0.25f);
    EXPECT_EQ (record.routeSources[11], 4);
    EXPECT_EQ (record.routeTargets[11], 9);
    EXPECT_EQ (record.routeAmounts[11], 1.0f);
    EXPECT_EQ (record.routeSources[0], 3);
    EXPECT_EQ (record.routeAmounts[0], -0.25f);
}

// Every factory sound's whole record, held by one fingerprint per sound: a change to any value of
// any style's recipe (a sweep row's base or span, a rule by position, a blend, a model draw)
// changes shipped sounds, and fails here naming them. A deliberate change of the recipe takes
// the fingerprints this test prints in their place.
TEST (FactoryBank, EverySoundKeepsItsRecord)
{
    // Six to a line: one round of the six styles.
    const std::vector<std::uint64_t> expected {
        0xf5072cd2bdc9ddbULL, 0xd3a3890aa30bf688ULL, 0x31cfea1fc5a2658dULL, 0x7e7b3566db018b5aULL, 0x98236d2d6db94abULL, 0x3ef25d538f57cd83ULL,
        0x3b9d051788e13185ULL, 0x1a44419066084588ULL, 0xa2a77fbbee11bbf6ULL, 0xecdb5e416365b778ULL, 0x78ada33357c3908aULL, 0xda580b50adc7c0adULL,
        0x25fb8368484a8428ULL, 0x6dca57f807a5c301ULL, 0xffcb5c38f3e285eULL, 0xebe9519a05cc9af5ULL, 0x656420b3d72c3e4aULL, 0x4e438118bcf2452dULL,
        0x79a46d1db0255627ULL, 0xe0adde8f0f5421cfULL, 0xfd183db00369d45aULL, 0xda2c3b38acac787aULL, 0xb39f0de98a5db1dULL, 0xeffab6ebc6461583ULL,
        0x421929f63d6e1912ULL, 0xc1d265fb1aff989aULL, 0x4c45f7df5b00f865ULL, 0xae2337c21f043816ULL, 0xbfa1dca132c2d9eaULL, 0x55572e83200af649ULL,
        0xbf5d4958a001c55dULL, 0x3a7a36f9b2002850ULL, 0xaf048e09e2e0673cULL, 0xf6ad4681cf69b350ULL, 0xa5881bc80ae26250ULL, 0x3d1075f1ccaa8fafULL,
        0xd98a3f0a5ed12477ULL, 0x3c4003b9f934c98eULL, 0x154c97df64170f2ULL, 0x2927b18e84689845ULL, 0xf64442093568b190ULL, 0x8f425f3465362329ULL,
        0x65d691800699c706ULL, 0x454f03dcc2293096ULL, 0xae2c6a12164a4d63ULL, 0xaf1dc5af04c7277dULL, 0x3498e1f723d6c1dbULL, 0x20656f022a772ed8ULL,
        0x3f108b9e05f4795dULL, 0x38c1de5d8ab4f9b3ULL,
    };

    // expected holds one fingerprint per sound in bank order. A mismatch names the index.
    generatortests::expectFingerprints (sharedBank(), expected);
}

// Every factory sound, played as a musician would, must give a usable note: a clear level while
// held, no runaway and no invalid samples, and a tail that dies away after the release.
TEST (FactoryBank, EverySoundPlaysAHeldNoteAndReleasesIt)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    const auto& bank = sharedBank();

    for (size_t i = 0; i < bank.size(); ++i)
    {
        const auto& sound = bank[i];
        SCOPED_TRACE (testing::Message() << i << " " << sound.name);

        QuoraneHalmoAudioProcessor processor;
        auto* mode = processor.parameters.getParameter ("performanceMode");
        // The performance mode is set to its value 0 before the preset is applied, so every sound
        // is heard under the same mode.
        mode->setValueNotifyingHost (mode->convertTo0to1 (0.0f));
        processor.applyPresetToParameters (sound);
        processor.prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        // The bass style (index % 6 == 3) plays MIDI note 40; every other style plays note 60.
        const int note = i % 6 == 3 ? 40 : 60;
        float heldPeak = 0.0f, tailPeak = 0.0f;
        double heldEnergy = 0.0;
        bool finite = true;

        // At 48 kHz this is 38400 / 512 = 75 held blocks, then 144000 / 512 = 281 release blocks,
        // about 3 s after the note-off.
        const int heldBlocks = static_cast<int> (0.8 * sampleRate) / blockSize;
        const int releaseBlocks = static_cast<int> (3.0 * sampleRate) / blockSize;
        for (int block = 0; block < heldBlocks + releaseBlocks; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
            if (block == heldBlocks)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
            // processBlock writes into the buffer, so clearing it first keeps each block's output
            // from adding to the last one.
            buffer.clear();
            processor.processBlock (buffer, midi);

            // Only the last 10 blocks (5120 samples, about 107 ms) count as the tail.
            const bool tail = block >= heldBlocks + releaseBlocks - 10;
            for (int channel = 0; channel < 2; ++channel)
            {
                for (int s = 0; s < blockSize; ++s)
                {
                    const float x = buffer.getSample (channel, s);
                    finite = finite && std::isfinite (x);
                    if (block < heldBlocks)
                    {
                        heldPeak = std::max (heldPeak, std::abs (x));
                        heldEnergy += static_cast<double> (x) * x;
                    }
                    if (tail)
                        tailPeak = std::max (tailPeak, std::abs (x));
                }
            }
        }

        // Mean square over both channels of all held samples: 2 × 75 × 512 = 76800 values.
        const double heldRms = std::sqrt (heldEnergy / (2.0 * heldBlocks * blockSize));
        EXPECT_TRUE (finite);
        EXPECT_LT (heldPeak, 1.5f);
        EXPECT_GT (heldPeak, 0.03f);
        EXPECT_GT (heldRms, 0.003) << "peak " << heldPeak;
        // The tail must fall below a tenth of the held peak. A sound that rings on or rises after
        // release fails here.
        EXPECT_LT (tailPeak, 0.1f * heldPeak) << "held peak " << heldPeak;
    }
}
} // namespace factorybanktests
} // namespace
