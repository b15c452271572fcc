/*
 * Builds the factory bank from tables that describe six styles, each giving its category, model
 * types, words, sweeps and material limits. generateFactoryPatch fills a record from a style, a
 * variant and a position. Position spreads the character through the sweeps and a set of modulo
 * patterns, while variant reaches the patch only through the seed of the model draws.
 * makeFactoryPreset names, seeds and clamps one record, buildFactoryBank deals presets out style
 * by style, round after round, and PresetLibrary::ensureFactoryPresets builds the bank once when
 * it is empty. No random state is shared, so the same arguments always give the same record.
 */
#include "presets/FactoryBank.h"

#include "engine/sound/ModulationVocabulary.h"
#include "presets/PatchToolkit.h"
#include "presets/PresetLibrary.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace factorybank
{
namespace
{
using stringmodel::clampTo;

// What every preset of a style shares. The body type of styles 2 and 3 also depends on the
// position (see bodyTypeFor); the exciter and string types of style 5 do too.
struct FactoryStyle
{
    // Also becomes every preset's category through factoryCategoryName.
    const char* category;
    // A type index that typeIndexToValue turns into the aether value; the hybrid style draws on k
    // % 7 instead.
    int exciterType;
    // Stored as the drift value in the same way; the hybrid style uses k % 3 + 2 instead.
    int stringType;
    int waveType;
    int osc2WaveType;
    // The base value of osc2Coarse, before factoryTranspose adds any fifth.
    int transpose;
    // Ten name words, chosen by position (round % 10).
    std::array<const char*, 10> materials;
    // Five name words, chosen by variant (round / 10, capped at 4).
    std::array<const char*, 5> types;
};

// Rows must stay in the order of the style constants below, which also index styleSweeps and
// styleMaterialLimits.
const std::array<FactoryStyle, numFactoryStyles> styles { {
    { "Wood Instruments", 0, 0, 0, 2, -12,
      { "Cedar", "Maple", "Walnut", "Oak", "Bamboo", "Birch", "Ash", "Rosewood", "Willow", "Smoked Pine" },
      { "Finger Pluck", "Felt Mallet", "Wood Knock", "Muted Body", "Resonant Lead" } },
    { "Metal Instruments", 4, 2, 1, 3, -12,
      { "Bronze", "Iron", "Steel", "Titanium", "Copper", "Anvil", "Silver", "Rust", "Blade", "Bell" },
      { "Hammer Strike", "Bright Pluck", "Scraped String", "Industrial Pulse", "High Ring" } },
    { "Crystal Instruments", 4, 6, 1, 3, 0,
      { "Quartz", "Prism", "Ice", "Glass", "Opal", "Sapphire", "Diamond", "Frost", "Chime", "Aurora" },
      { "Bell Pluck", "Shimmer Thread", "Light Mallet", "Celestial Lead", "Glassy Arp" } },
    { "Dark Bass & Low Strings", 6, 2, 0, 0, -24,
      { "Obsidian", "Blackwood", "Ironwood", "Sub Bronze", "Night Alloy", "Tar", "Abyss", "Low Oak", "Dark Cello", "Rift" },
      { "Sub Pluck", "Bass Strike", "Low Bow", "Drone Bass", "Cinematic Hit" } },
    { "Hollow Organic Bodies", 0, 1, 4, 1, -12,
      { "Hollow Cedar", "Gourd", "Reed", "Bone", "Clay", "Shell", "Coconut", "Cave Wood", "Bark", "Dried Root" },
      { "Air Pluck", "Cavity Knock", "Breath String", "Organic Pulse", "Resonant Drone" } },
    { "Cinematic Hybrid", 0, 0, 3, 4, -12,
      { "Eclipse", "Alien Harp", "Future Lute", "Synthetic Koto", "Nebula", "Ancient Tech", "Orbit", "Otherwood", "Ion", "Aether" },
      { "Trailer Pluck", "Hybrid Lead", "Wide Motion", "Epic Strike", "Scoring Texture" } },
} };

constexpr int woodStyle = 0, metalStyle = 1, crystalStyle = 2, darkStyle = 3, hollowStyle = 4, hybridStyle = 5;

// Any style outside the table falls back to wood: both -1 and 7 read row 0.
int validStyle (int style) noexcept { return style >= 0 && style < numFactoryStyles ? style : woodStyle; }

const FactoryStyle& styleRow (int style) noexcept { return styles[static_cast<size_t> (validStyle (style))]; }

// Switches on the style as given, so callers pass it through validStyle first. Crystal gives 6 at
// positions 0, 3, 6 and 9 and 1 elsewhere; dark gives 2 at odd positions and 5 at even ones.
int bodyTypeFor (int style, int k) noexcept
{
    switch (style)
    {
        case metalStyle: return 2;
        case crystalStyle: return k % 3 == 0 ? 6 : 1;
        case darkStyle: return k % 2 == 1 ? 2 : 5;
        case hollowStyle: return 4;
        case hybridStyle: return 3;
        default: return 0;
    }
}

// Hybrid positions 0 to 9 give exciter types 0 to 6, then 0, 1 and 2.
int exciterTypeFor (int style, int k) noexcept { return style == hybridStyle ? k % 7 : styleRow (style).exciterType; }
// Hybrid string types cycle 2, 3, 4 across the positions.
int stringTypeFor (int style, int k) noexcept { return style == hybridStyle ? k % 3 + 2 : styleRow (style).stringType; }

// The character of a style across its positions: each value runs from `base` at position 0 to
// base + span at position 9.
struct Sweep
{
    float base, span;
};

struct StyleSweeps
{
    Sweep tone, cutoff, resonance, width, warmth, air, space;
};

// One row per style in style order; the cutoff sweeps are in the same units as the cutoff field,
// the others in the field's own range.
constexpr std::array<StyleSweeps, numFactoryStyles> styleSweeps { {
    { { 0.22f, 0.3f }, { 850.0f, 2450.0f }, { 0.055f, 0.09f }, { 0.38f, 0.28f }, { 0.7f, 0.2f }, { 0.12f, 0.2f }, { 0.26f, 0.24f } },
    { { 0.56f, 0.34f }, { 2400.0f, 5800.0f }, { 0.12f, 0.2f }, { 0.5f, 0.32f }, { 0.14f, 0.18f }, { 0.34f, 0.34f }, { 0.3f, 0.34f } },
    { { 0.62f, 0.28f }, { 3600.0f, 7200.0f }, { 0.16f, 0.22f }, { 0.58f, 0.34f }, { 0.08f, 0.16f }, { 0.62f, 0.3f }, { 0.54f, 0.34f } },
    { { 0.1f, 0.22f }, { 360.0f, 1120.0f }, { 0.035f, 0.09f }, { 0.22f, 0.28f }, { 0.4f, 0.34f }, { 0.04f, 0.16f }, { 0.16f, 0.24f } },
    { { 0.28f, 0.34f }, { 900.0f, 3100.0f }, { 0.08f, 0.16f }, { 0.42f, 0.32f }, { 0.44f, 0.28f }, { 0.36f, 0.38f }, { 0.44f, 0.34f } },
    { { 0.36f, 0.42f }, { 1200.0f, 5200.0f }, { 0.07f, 0.18f }, { 0.6f, 0.34f }, { 0.28f, 0.34f }, { 0.28f, 0.44f }, { 0.56f, 0.34f } },
} };

// Read for the wood style only, as the exciter's knock.
constexpr Sweep woodKnockSweep { 0.22f, 0.24f };
// Gain and unison spread sweeps used by the dark style alone, which plays a single unison voice.
constexpr Sweep darkGainSweep { 1.18f, 0.2f };
constexpr Sweep darkSpreadSweep { 4.0f, 8.0f };

// Two model values per style that the draws may not take past a bound.
struct MaterialLimit
{
    float PresetRecord::*field;
    bool atLeast; // else at most
    float bound;
};

// The draws from randomiseModelForStyle are pushed back to these bounds afterwards, so each style
// keeps its main material whatever it drew.
constexpr std::array<std::array<MaterialLimit, 2>, numFactoryStyles> styleMaterialLimits { {
    { { { &PresetRecord::halmoBodyWood, true, 0.72f }, { &PresetRecord::halmoBodyMetal, false, 0.24f } } },
    { { { &PresetRecord::halmoBodyMetal, true, 0.72f }, { &PresetRecord::halmoBodyWood, false, 0.22f } } },
    { { { &PresetRecord::halmoBodyGlass, true, 0.76f }, { &PresetRecord::halmoBodyShimmer, true, 0.58f } } },
    { { { &PresetRecord::halmoBodyDark, true, 0.72f }, { &PresetRecord::halmoBodyDensity, true, 0.66f } } },
    { { { &PresetRecord::halmoBodyCavity, true, 0.68f }, { &PresetRecord::halmoBodyAir, true, 0.42f } } },
    { { { &PresetRecord::halmoBodyWarp, true, 0.18f }, { &PresetRecord::halmoStringDual, true, 0.3f } } },
} };

// Looks the name up by exact match; an unknown name gives 0, the same as the first source, so a
// misspelt name routes from that source without any error.
int sourceNumber (const char* name) noexcept
{
    for (size_t i = 0; i < matrixSourceNames.size(); ++i)
        if (std::strcmp (matrixSourceNames[i], name) == 0)
            return static_cast<int> (i);
    return 0;
}

// As with sources, an unknown parameter id quietly gives target 0.
int targetNumber (const char* parameterId) noexcept
{
    for (size_t i = 0; i < matrixTargets.size(); ++i)
        if (std::strcmp (matrixTargets[i].parameterId, parameterId) == 0)
            return static_cast<int> (i);
    return 0;
}

// The model draws of one style, variant and position come from a seed of their own, so that
// neighbouring presets differ in their model while each stays reproducible.
juce::int64 modelSeedFor (int style, int variant, int position) noexcept
{
    // Weights 17, 61 and 257 on position, variant and style, plus a fixed offset: style 2, variant
    // 1, position 3 gives 51 + 61 + 514 = 626 above the offset.
    const juce::int32 seed = 17 * position + 61 * variant + 257 * style + 0x573000;
    return static_cast<juce::int64> (seed);
}
} // namespace

//==============================================================================================
juce::String factoryCategoryName (int style) { return styleRow (style).category; }

// Out-of-range indices are clamped to the ends of the word list rather than rejected.
juce::String factoryMaterialWord (int style, int index) { return styleRow (style).materials[static_cast<size_t> (juce::jlimit (0, 9, index))]; }

juce::String factoryTypeWord (int style, int index) { return styleRow (style).types[static_cast<size_t> (juce::jlimit (0, 4, index))]; }

// The variant argument is not read. Positions 3 and 8 add a fifth except for the dark style: metal
// at position 8 gives -12 + 7 = -5.
int factoryTranspose (int style, int, int position)
{
    const int fifth = (position % 5 == 3 && validStyle (style) != darkStyle) ? 7 : 0;
    return juce::jlimit (-24, 24, styleRow (style).transpose + fifth);
}

// Position is clamped to 0..9: from 850 to 3300 at position 3 gives 850 + 2450 * 3 / 9, about
// 1666.7.
float interpolateByPosition (int position, float from, float to) noexcept
{
    return from + (to - from) * static_cast<float> (juce::jlimit (0, 9, position)) / 9.0f;
}

// A route number outside the record's routes writes the first or last route, and the amount is
// held to -1..1.
void setRoute (PresetRecord& record, int route, int source, int target, float amount) noexcept
{
    const auto r = static_cast<size_t> (juce::jlimit (0, PresetRecord::numRoutes - 1, route));
    record.routeSources[r] = source;
    record.routeTargets[r] = target;
    record.routeAmounts[r] = clampTo (amount, -1.0f, 1.0f);
}

// Zeroes the source, target and amount of every route together.
void clearRoutes (PresetRecord& record) noexcept
{
    record.routeSources.fill (0);
    record.routeTargets.fill (0);
    record.routeAmounts.fill (0.0f);
}

//==============================================================================================
void generateFactoryPatch (PresetRecord& record, int style, int variant, int position)
{
    using patchgen::clamp01;

    // Every input is clamped, so any style, variant and position yield a full record.
    const int s = validStyle (style);
    const int v = juce::jlimit (0, 4, variant);
    const int k = juce::jlimit (0, 9, position);
    const auto& row = styles[static_cast<size_t> (s)];
    const auto& sweeps = styleSweeps[static_cast<size_t> (s)];
    // along (sweep) is base + span * k / 9: the wood tone at position 9 is 0.22 + 0.3 = 0.52.
    auto along = [k] (Sweep sweep) { return interpolateByPosition (k, sweep.base, sweep.base + sweep.span); };

    record.filterBypass = false;
    record.softClipEnabled = true;
    record.pwmEnabled = false;
    record.unisonRandomPhaseEnabled = true;

    // Oscillators and filter modes.
    record.osc2Coarse = factoryTranspose (s, v, k);
    record.osc1Fine = 0.0f;
    // Detune cycles -0.12, 0, 0.12 as k % 3 goes 0, 1, 2.
    record.osc2Fine = std::array<float, 3> { -0.12f, 0.0f, 0.12f }[static_cast<size_t> (k % 3)];
    record.filter1Mode = 3;
    record.filter2Mode = 1;
    record.filter3Mode = 2;
    // k % 5 - 2 runs from -2 to 2, so pulseWidth spans 0.41 to 0.49.
    record.pulseWidth = 0.45f + 0.02f * static_cast<float> (k % 5 - 2);
    record.oscMix = 0.42f;

    // Envelopes: a short plucked shape whose times vary with the position.
    record.attack = 0.0035f + 0.002f * static_cast<float> (k % 4);
    // Decay runs 0.22 to 0.445 and release 0.2 to 0.53 across their cycles of six and seven
    // positions.
    record.decay = 0.22f + 0.045f * static_cast<float> (k % 6);
    record.sustain = 0.06f;
    record.release = 0.2f + 0.055f * static_cast<float> (k % 7);
    // Derived from attack, so it has to follow it; attack tops out at 0.0095, which gives 0.0266,
    // inside the clamp.
    record.env2Attack = clampTo (2.8f * record.attack, 0.001f, 1.2f);
    record.env2Decay = 1.12f * record.decay;
    record.env2Sustain = 0.28f;
    record.env2Release = 0.85f * record.release;
    // Never below 0.02 s, the shortest attack the third envelope's parameter holds: the record
    // must carry what the parameter will, or an applied and recaptured sound would differ.
    record.env3Attack = clampTo (4.5f * record.attack, 0.02f, 1.8f);
    record.env3Decay = 1.25f * record.decay;
    record.env3Sustain = 0.28f;
    record.env3Release = 1.05f * record.release;
    record.velocityToAmp = 0.32f;
    record.velocityToFilter = 0.3f;
    record.glideTime = 0.0f;

    // The style's model types, waveforms and macro character.
    record.morphMode = bodyTypeFor (s, k);
    // The exciter and string types travel in the aether and drift values rather than fields of
    // their own.
    record.aether = patchgen::typeIndexToValue (exciterTypeFor (s, k));
    record.drift = patchgen::typeIndexToValue (stringTypeFor (s, k));
    record.waveType = row.waveType;
    record.osc2WaveType = row.osc2WaveType;
    // These seven values are fixed before the effect values below read air, space and warmth.
    record.tone = along (sweeps.tone);
    record.cutoff = along (sweeps.cutoff);
    record.resonance = along (sweeps.resonance);
    record.width = along (sweeps.width);
    record.warmth = along (sweeps.warmth);
    record.air = along (sweeps.air);
    record.space = along (sweeps.space);
    if (s == woodStyle)
        record.halmoExciterKnock = along (woodKnockSweep);
    // The dark gain sweep runs from 1.18 to 1.38; makeFactoryPreset later raises anything below
    // 1.2.
    if (s == darkStyle)
    {
        record.unisonVoices = 1;
        record.gain = along (darkGainSweep);
        record.unisonSpread = along (darkSpreadSweep);
    }

    // Effect switches.
    record.chorus = s != darkStyle;
    // Reverb and delay are on for every style; chorus is off only for the dark style.
    record.reverb = true;
    record.delayEnabled = true;
    record.ensemble = s == hollowStyle || s == hybridStyle;
    record.dimension = s == crystalStyle || s == hybridStyle;
    record.sparkleGlowEnabled = s == metalStyle || s == crystalStyle || s == hybridStyle;

    // Effect values: light, so that the string model stays in front.
    record.chorusAmount = record.chorus ? 0.28f : 0.0f;
    // The chorus, ensemble and dimension amounts and mixes are zero whenever their switch is off.
    record.chorusMix = record.chorus ? 0.1f : 0.0f;
    record.chorusRate = 0.06f + 0.025f * static_cast<float> (k % 5);
    record.chorusDepth = 0.26f;

    record.ensembleAmount = record.ensemble ? 0.24f : 0.0f;
    record.ensembleMix = record.ensemble ? 0.14f : 0.0f;
    record.ensembleRate = 0.045f + 0.012f * static_cast<float> (k % 6);
    record.ensembleDepth = 0.36f;
    record.ensembleSpread = 0.52f + 0.05f * static_cast<float> (k % 6);

    record.dimensionAmount = record.dimension ? 0.2f : 0.0f;
    record.dimensionMix = record.dimension ? 0.1f : 0.0f;
    record.dimensionRate = 0.06f + 0.018f * static_cast<float> (k % 6);
    record.dimensionDepth = 0.3f;
    record.dimensionSpread = 0.48f + 0.055f * static_cast<float> (k % 6);
    record.dimensionTone = 0.4f + 0.045f * static_cast<float> (k % 6);

    record.delayType = 1;
    record.delayTime = 0.22f + 0.045f * static_cast<float> (k % 8);
    record.delayFeedback = 0.16f;
    record.delayMix = 0.045f;

    // Follows the space macro, so the reverb grows along the same sweep.
    record.reverbSize = record.space;
    record.reverbType = s == crystalStyle ? 5 : (s == hollowStyle ? 1 : 2);
    record.reverbDamp = s == crystalStyle ? 0.32f : (s == darkStyle ? 0.62f : 0.48f);
    record.reverbMix = s == darkStyle ? 0.1f : 0.16f;

    // Reads air before it is derived again at the end; moving this below that step would change
    // every preset's sparkle.
    record.sparkleAmount = record.sparkleGlowEnabled ? 0.4f * record.air : 0.04f;
    record.sparkleColor = record.air;
    // motion is not set in this function, so this copies whatever the record already held.
    record.sparkleMotion = record.motion;
    record.sparkleMix = record.sparkleGlowEnabled ? 0.08f : 0.0f;
    // glowAmount runs from 0.12 at space 0 to 0.32 at space 1.
    record.glowAmount = 0.12f + 0.2f * record.space;
    record.glowWarmth = record.warmth;
    record.glowBloom = record.space;
    record.glowMix = s == darkStyle ? 0.04f : 0.08f;

    // Motion sources: slow and shallow.
    record.lfo1Rate = 0.028f + 0.004f * static_cast<float> (k % 5);
    record.lfo1Depth = 0.025f;
    record.lfo2Rate = 0.045f + 0.018f * static_cast<float> (k % 5);
    // The second LFO's depth is larger only when dimension is on.
    record.lfo2Depth = record.dimension ? 0.012f : 0.004f;
    record.lfo3Rate = 0.03f + 0.014f * static_cast<float> (k % 6);
    record.lfo3Depth = 0.015f;
    record.slowDriftAmount = 0.015f + 0.006f * static_cast<float> (k % 5);
    record.voiceVariation = 0.03f + 0.007f * static_cast<float> (k % 5);
    record.rnd1Depth = 0.035f;
    record.rnd2Depth = 0.026f + 0.01f * static_cast<float> (k % 5);
    record.rnd3Depth = 0.018f;
    record.rnd1Smooth = 0.46f;
    record.rnd2Smooth = 0.56f;
    record.rnd3Smooth = 0.62f;

    // The physical model. Later variants differ from the first only through these draws, whose
    // seed takes the variant.
    juce::Random modelRandom (modelSeedFor (s, v, k));
    // A Random of its own for each preset, so the bank does not depend on the order presets are
    // made in.
    patchgen::randomiseModelForStyle (record, modelRandom, false);

    // Keep each style's material unmistakable whatever the draws gave.
    for (const auto& limit : styleMaterialLimits[static_cast<size_t> (s)])
        record.*limit.field = limit.atLeast ? std::max (record.*limit.field, limit.bound) : std::min (record.*limit.field, limit.bound);

    // Playing routes: velocity hardens the strike, higher keys shorten the body, the first LFO
    // breathes in the exciter's tone and the space macro opens the reverb.
    clearRoutes (record);
    // Four fixed routes: velocity, key track, the first LFO and the space macro, looked up by
    // name.
    setRoute (record, 0, sourceNumber ("Velocity"), targetNumber ("halmoExciterHardness"), 0.22f);
    setRoute (record, 1, sourceNumber ("Key Track"), targetNumber ("halmoBodyDecay"), -0.14f);
    setRoute (record, 2, sourceNumber ("LFO 1"), targetNumber ("halmoExciterTone"), 0.06f);
    setRoute (record, 3, sourceNumber ("Macro Space"), targetNumber ("reverbMix"), 0.12f);

    // The macros and effect amounts follow the model and the effect mixes.
    record.depth = clamp01 (0.22f * record.halmoBodyResonance + 0.64f * record.depth + 0.12f * record.halmoBodyBloom);
    // air, warmth and motion are rewritten here from the drawn model; the sparkle and glow values
    // above keep the earlier ones.
    record.air = clamp01 (0.16f * record.halmoBodyAir + 0.72f * record.air + 0.14f * record.halmoBodyGlass);
    record.warmth = clamp01 (0.68f * record.warmth + 0.2f * record.halmoBodyWood + 0.08f * (1.0f - record.halmoBodyMetal));
    record.motion = clamp01 (record.motion + 0.55f * record.slowDriftAmount);
    record.chorusAmount = clamp01 (record.chorusAmount);
    // reverbMix 0.16 and space 0.5 give 0.184 + 0.22 + 0.06 = 0.464.
    record.reverbAmount = clamp01 (1.15f * record.reverbMix + 0.22f + 0.12f * record.space);
}

// round 23 of the wood style gives position 3 and variant 2, named "Oak Wood Knock".
PresetRecord makeFactoryPreset (int style, int round)
{
    const int s = validStyle (style);
    const int r = juce::jlimit (0, numFactoryPresets - 1, round);

    PresetRecord record;
    // Each style gets its own block of a thousand seeds from factorySeedBase.
    record.seed = factorySeedBase + 1000 * s + r;
    record.category = factoryCategoryName (s);
    // Rounds from 50 up keep variant 4, so they repeat the type words and patches of rounds 40 to
    // 49 and differ only in seed.
    record.name = factoryMaterialWord (s, r % 10) + " " + factoryTypeWord (s, std::min (r / 10, 4));
    record.infinite = false;
    record.breathe = false;
    // The dark style sets its own gain from the sweep inside generateFactoryPatch.
    if (s != darkStyle)
        record.gain = 1.08f;

    generateFactoryPatch (record, s, r / 10, r % 10);
    // The safety clamp comes before the dark limits below, so those limits have the last word.
    patchgen::clampPatchForSafety (record);

    // The bass style plays louder but keeps its tails short, so it does not smear.
    if (s == darkStyle)
    {
        // Raises the quietest dark preset from 1.18 to 1.2 if the safety clamp leaves it there.
        record.gain = clampTo (record.gain, 1.2f, 1.5f);
        record.reverbMix = std::min (record.reverbMix, 0.22f);
        record.delayMix = std::min (record.delayMix, 0.12f);
    }

    return record;
}

// Presets are dealt out one per style, round by round: the first six entries are round 0 of each
// style, and the last round may stop part way through.
std::vector<PresetRecord> buildFactoryBank()
{
    std::vector<PresetRecord> bank;
    bank.reserve (numFactoryPresets);

    for (int round = 0; static_cast<int> (bank.size()) < numFactoryPresets; ++round)
    {
        for (int style = 0; style < numFactoryStyles && static_cast<int> (bank.size()) < numFactoryPresets; ++style)
        {
            auto record = makeFactoryPreset (style, round);
            // Routes are cleared again here, so bank entries carry none of the routes
            // generateFactoryPatch set.
            clearRoutes (record);
            bank.push_back (std::move (record));
        }
    }

    return bank;
}
} // namespace factorybank

//==============================================================================================
void PresetLibrary::ensureFactoryPresets()
{
    // Builds the bank only while the list is empty; later calls leave the existing presets
    // untouched.
    if (factoryPresets.empty())
        factoryPresets = factorybank::buildFactoryBank();
}
