/*
 * Checks makeEvolvedPatch, the EVOLVE step, against its rules. Every walked value must land inside
 * a listed range, starting from default, factory, inspired and deliberately out-of-range sounds.
 * Values the walk does not name must pass through unchanged. Fixed seeds must keep fixed
 * fingerprints, and each step must be bounded and repeatable. Every call goes through evolve,
 * which seeds a fresh juce::Random, so a seed alone fixes the result.
 */
#include "presets/EvolveGenerator.h"
#include "presets/FactoryBank.h"
#include "presets/GeneratorTestSupport.h"
#include "presets/InspireGenerator.h"
#include "presets/PatchToolkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace
{
namespace evolvegeneratortests
{
using namespace patchgen;
using generatortests::sameRecord;
using generatortests::spreadSeed;

namespace
{
using Field = float PresetRecord::*;

// Pairs a pointer to a float member of PresetRecord with the inclusive bounds that EXPECT_GE and
// EXPECT_LE check on every evolved sound.
struct Limits
{
    Field field;
    float min, max;
};

// Walked values with the limits they keep, the safety clamp's tighter ones folded in. Not listed:
// the six macros and amounts derived again at the end, and the quantised types.
const std::vector<Limits> walkedLimits {
    { &PresetRecord::tone, 0.18f, 0.9f }, { &PresetRecord::width, 0.42f, 0.98f }, { &PresetRecord::space, 0.42f, 0.98f },
    { &PresetRecord::osc1Fine, -0.55f, 0.55f }, { &PresetRecord::osc2Fine, -0.8f, 0.8f }, { &PresetRecord::oscMix, 0.28f, 0.78f },
    { &PresetRecord::gain, 0.82f, 1.0f }, { &PresetRecord::pulseWidth, 0.38f, 0.62f }, { &PresetRecord::attack, 0.001f, 0.12f },
    { &PresetRecord::decay, 0.08f, 1.2f }, { &PresetRecord::sustain, 0.0f, 0.5f }, { &PresetRecord::release, 0.12f, 1.45f },
    { &PresetRecord::cutoff, 700.0f, 7200.0f }, { &PresetRecord::resonance, 0.03f, 0.54f }, { &PresetRecord::filterEnvAmount, 0.04f, 0.32f },
    { &PresetRecord::filterDrive, 0.0f, 0.85f }, { &PresetRecord::filterKeyTrack, 0.1f, 0.45f }, { &PresetRecord::unisonSpread, 8.0f, 28.0f },
    { &PresetRecord::chorusRate, 0.06f, 0.45f }, { &PresetRecord::chorusDepth, 0.28f, 0.68f }, { &PresetRecord::chorusMix, 0.12f, 0.38f },
    { &PresetRecord::ensembleRate, 0.02f, 0.55f }, { &PresetRecord::ensembleDepth, 0.22f, 0.92f }, { &PresetRecord::ensembleSpread, 0.32f, 1.0f },
    { &PresetRecord::ensembleMix, 0.12f, 0.62f }, { &PresetRecord::dimensionRate, 0.02f, 0.55f }, { &PresetRecord::dimensionDepth, 0.2f, 0.92f },
    { &PresetRecord::dimensionSpread, 0.3f, 1.0f }, { &PresetRecord::dimensionTone, 0.2f, 1.0f }, { &PresetRecord::dimensionMix, 0.1f, 0.58f },
    { &PresetRecord::sparkleColor, 0.16f, 1.0f }, { &PresetRecord::sparkleMotion, 0.0f, 0.82f }, { &PresetRecord::glowWarmth, 0.18f, 1.0f },
    { &PresetRecord::glowBloom, 0.04f, 0.78f }, { &PresetRecord::reverbSize, 0.58f, 0.95f }, { &PresetRecord::reverbMix, 0.16f, 0.42f },
    { &PresetRecord::ensembleAmount, 0.0f, 0.78f }, { &PresetRecord::dimensionAmount, 0.0f, 0.76f }, { &PresetRecord::sparkleAmount, 0.0f, 0.86f },
    { &PresetRecord::glowAmount, 0.06f, 0.92f }, { &PresetRecord::lfo1Rate, 0.025f, 0.28f }, { &PresetRecord::lfo1Depth, 0.02f, 0.16f },
    { &PresetRecord::lfo3Rate, 0.05f, 0.6f }, { &PresetRecord::lfo3Depth, 0.0f, 0.14f }, { &PresetRecord::lfo3Phase, 0.0f, 1.0f },
    { &PresetRecord::lfo3Smooth, 0.0f, 0.55f }, { &PresetRecord::lfo3Bend, 0.18f, 0.82f }, { &PresetRecord::lfo3Bias, 0.2f, 0.8f },
    { &PresetRecord::rnd1Rate, 0.02f, 0.4f }, { &PresetRecord::rnd2Rate, 0.01f, 0.3f }, { &PresetRecord::rnd3Rate, 0.005f, 0.24f },
    { &PresetRecord::rnd1Depth, 0.0f, 0.18f }, { &PresetRecord::rnd2Depth, 0.0f, 0.14f }, { &PresetRecord::rnd3Depth, 0.0f, 0.1f },
    { &PresetRecord::rnd1Smooth, 0.0f, 0.86f }, { &PresetRecord::rnd2Smooth, 0.0f, 0.9f }, { &PresetRecord::rnd3Smooth, 0.0f, 0.92f },
    { &PresetRecord::rnd1Bias, 0.25f, 0.75f }, { &PresetRecord::rnd2Bias, 0.25f, 0.75f }, { &PresetRecord::rnd3Bias, 0.25f, 0.75f },
    { &PresetRecord::engine1Mix, 0.16f, 0.7f }, { &PresetRecord::engine2Mix, 0.1f, 0.62f }, { &PresetRecord::engine3Mix, 0.08f, 0.52f },
    { &PresetRecord::env2Attack, 0.05f, 3.5f }, { &PresetRecord::env2Decay, 0.08f, 3.8f }, { &PresetRecord::env2Sustain, 0.2f, 1.0f },
    { &PresetRecord::env2Release, 0.1f, 2.2f }, { &PresetRecord::env3Attack, 0.08f, 7.0f }, { &PresetRecord::env3Decay, 0.08f, 5.0f },
    { &PresetRecord::env3Sustain, 0.2f, 1.0f }, { &PresetRecord::env3Release, 0.2f, 2.8f }, { &PresetRecord::auraMorph, 0.04f, 0.54f },
    { &PresetRecord::auraRate, 0.008f, 0.22f }, { &PresetRecord::harmonicTilt, 0.18f, 0.9f }, { &PresetRecord::airTextureColor, 0.1f, 0.96f },
    { &PresetRecord::env2Amount, 0.08f, 0.58f }, { &PresetRecord::env2Rate, 0.08f, 0.92f }, { &PresetRecord::env3Amount, 0.06f, 0.52f },
    { &PresetRecord::env3Rate, 0.04f, 0.82f }, { &PresetRecord::internalMotion1, 0.02f, 0.72f }, { &PresetRecord::internalMotion2, 0.02f, 0.68f },
    { &PresetRecord::internalMotion3, 0.02f, 0.68f }, { &PresetRecord::slowDriftAmount, 0.0f, 0.12f }, { &PresetRecord::voiceVariation, 0.0f, 0.18f },
    // Walked, then possibly raised by up to 0.24, 0.22 and 0.2.
    { &PresetRecord::airTextureAmount, 0.02f, 0.66f }, { &PresetRecord::harmonicGlowAmount, 0.02f, 0.66f }, { &PresetRecord::auraAmount, 0.06f, 0.72f },
};

// Starting points as EVOLVE meets them: the default sound, factory sounds, inspired sounds and
// one with values far outside the walk's limits.
std::vector<PresetRecord> startingSounds()
{
    // Starts with the default record, then adds 5 factory, 4 inspired and 1 extreme sound, 11
    // starting sounds in all.
    std::vector<PresetRecord> sounds { PresetRecord() };
    // Each index is split into index % 6 and index / 6, so 27 gives (3, 4) and 40 gives (4, 6).
    for (const int index : { 0, 9, 20, 27, 40 })
        sounds.push_back (factorybank::makeFactoryPreset (index % 6, index / 6));
    // Uses the spread seeds of 77 to 80.
    for (int i = 0; i < 4; ++i)
        sounds.push_back (makeInspiredPatch (spreadSeed (i + 77), 1));

    // Several fields sit outside the walk's limits: cutoff 8000 is above 7200, unisonSpread 4 is
    // below 8, gain 1.5 is above 1.0, env3Release 20 is above 2.8 and lfo3Phase -3 is below 0. The
    // ensemble is on with 0.1, under the 0.2 floor for a stage that is on, and breathe is set so
    // the test can check that it survives.
    PresetRecord extreme;
    extreme.cutoff = 8000.0f;
    extreme.unisonSpread = 4.0f;
    extreme.sustain = 0.0f;
    extreme.gain = 1.5f;
    extreme.env3Release = 20.0f;
    extreme.lfo3Phase = -3.0f;
    extreme.ensemble = true;
    extreme.ensembleAmount = 0.1f;
    extreme.breathe = true;
    sounds.push_back (extreme);
    return sounds;
}

// Builds a new Random for each call, so equal seeds give equal draws; generation reaches the name,
// which is "Evolved Halmo 5" for 5.
PresetRecord evolve (const PresetRecord& sound, juce::int64 seed, int generation = 1)
{
    juce::Random random (seed);
    return makeEvolvedPatch (sound, random, generation);
}
} // namespace

TEST (EvolveGenerator, EveryValueStaysWithinItsLimits)
{
    // Supplies the parameter ranges to withinParameterRanges and is built once for all 330
    // evolutions (11 sounds × 30 seeds).
    QuoraneHalmoAudioProcessor processor;
    const auto sounds = startingSounds();
    for (size_t s = 0; s < sounds.size(); ++s)
    {
        for (int i = 0; i < 30; ++i)
        {
            SCOPED_TRACE (testing::Message() << "sound " << s << ", seed " << i);
            const auto& before = sounds[s];
            // Seed numbers never repeat across sounds: sound 0 uses 0 to 29 and sound 1 uses 31 to
            // 60, because i stays below 31.
            const auto p = evolve (before, spreadSeed (i + 31 * static_cast<int> (s)), 5);

            EXPECT_EQ (p.name, "Evolved Halmo 5");
            EXPECT_EQ (p.category, "All Sounds");
            EXPECT_EQ (p.seed, before.seed);

            for (const auto& l : walkedLimits)
            {
                EXPECT_GE (p.*l.field, l.min);
                EXPECT_LE (p.*l.field, l.max);
            }
            // The six values derived again at the end are checked only against 0 to 1, not against
            // the walk's limits.
            for (auto derived : { &PresetRecord::depth, &PresetRecord::air, &PresetRecord::warmth, &PresetRecord::motion,
                                  &PresetRecord::chorusAmount, &PresetRecord::reverbAmount })
            {
                EXPECT_GE (p.*derived, 0.0f);
                EXPECT_LE (p.*derived, 1.0f);
            }

            EXPECT_TRUE (generatortests::withinParameterRanges (processor, p));
            EXPECT_TRUE (p.chorus);
            EXPECT_TRUE (p.reverb);
            EXPECT_GE (p.unisonVoices, 1);
            EXPECT_LE (p.unisonVoices, 4);
            // aether and drift must come out quantised: converting to a type index and back leaves
            // them unchanged.
            EXPECT_EQ (p.aether, typeIndexToValue (valueToTypeIndex (p.aether)));
            EXPECT_EQ (p.drift, typeIndexToValue (valueToTypeIndex (p.drift)));
            // The start's aether is clamped to 0.18 to 0.94 before its type index is taken, so
            // even an out-of-range start moves at most two types.
            EXPECT_LE (std::abs (valueToTypeIndex (p.aether) - valueToTypeIndex (std::clamp (before.aether, 0.18f, 0.94f))), 2);
            // The body type may move by at most one from the one bodyTypeOf reads off the start.
            EXPECT_LE (std::abs (p.morphMode - bodyTypeOf (before)), 1);
            for (auto* mode : { &p.engine1Mode, &p.engine2Mode, &p.engine3Mode })
                EXPECT_TRUE (*mode >= 0 && *mode <= 4) << *mode;
            for (auto* mode : { &p.filter1Mode, &p.filter2Mode, &p.filter3Mode })
                EXPECT_TRUE (*mode >= 0 && *mode <= 3) << *mode;
            EXPECT_TRUE (p.delayType >= 0 && p.delayType <= 5);
            EXPECT_TRUE (p.reverbType >= 0 && p.reverbType <= 5);
            EXPECT_TRUE (p.auraCharacter >= 0 && p.auraCharacter <= 3);

            // A stage switched on always has an amount to be heard; switched off, none.
            if (p.ensemble)
                EXPECT_GE (p.ensembleAmount, 0.2f);
            else
                EXPECT_EQ (p.ensembleAmount, 0.0f);
            // Switched off, the dimension stage also keeps its mix at or below 0.18.
            if (p.dimension)
            {
                EXPECT_GE (p.dimensionAmount, 0.18f);
            }
            else
            {
                EXPECT_EQ (p.dimensionAmount, 0.0f);
                EXPECT_LE (p.dimensionMix, 0.18f);
            }
            // Checked one way only: breathe on stays on, while breathe off may turn on.
            if (before.breathe)
                EXPECT_TRUE (p.breathe);
        }
    }
}

TEST (EvolveGenerator, ValuesTheWalkDoesNotNameKeepTheirCapturedValues)
{
    // Values are set away from the preset's own, so a field that was reset or redrawn would show
    // as a mismatch.
    auto sound = factorybank::makeFactoryPreset (4, 3);
    sound.delayEnabled = true;
    sound.delayTime = 0.61f;
    sound.delayFeedback = 0.33f;
    sound.delayMix = 0.11f;
    sound.infinite = true;
    sound.osc1Coarse = -7;
    sound.glideTime = 0.12f;
    sound.velocityToAmp = 0.4f;
    sound.filterMode = 2;
    sound.lfo2Rate = 0.37f;
    sound.lfo1Bend = 0.3f;
    sound.routeSources[3] = 9;
    sound.routeTargets[3] = 40;
    sound.routeAmounts[3] = -0.6f;

    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE (i);
        const auto p = evolve (sound, spreadSeed (i + 900));
        // Compared exactly, with no tolerance: any draw applied to one of these fields fails.
        for (auto field : { &PresetRecord::whiteNoiseMix, &PresetRecord::pinkNoiseMix, &PresetRecord::noiseColor, &PresetRecord::noiseFilterCutoff,
                            &PresetRecord::delayTime, &PresetRecord::delayFeedback, &PresetRecord::delayMix, &PresetRecord::reverbDamp,
                            &PresetRecord::lfo1Phase, &PresetRecord::lfo1Smooth, &PresetRecord::lfo1Bend, &PresetRecord::lfo1Bias,
                            &PresetRecord::lfo2Rate, &PresetRecord::lfo2Phase, &PresetRecord::glideTime, &PresetRecord::velocityToAmp,
                            &PresetRecord::velocityToFilter, &PresetRecord::unisonPhaseWidth })
            EXPECT_EQ (p.*field, sound.*field);
        EXPECT_EQ (p.osc1Coarse, -7);
        EXPECT_EQ (p.filterMode, 2);
        EXPECT_EQ (p.filterModel, sound.filterModel);
        EXPECT_EQ (p.filterSlope, sound.filterSlope);
        EXPECT_TRUE (p.delayEnabled);
        EXPECT_TRUE (p.infinite);
        // Both LFO targets are expected at 0 after the walk, whatever the start holds.
        EXPECT_EQ (p.lfo1Target, 0);
        EXPECT_EQ (p.lfo2Target, 0);
        // The route arrays are compared whole, including the route set in slot 3.
        EXPECT_EQ (p.routeSources, sound.routeSources);
        EXPECT_EQ (p.routeTargets, sound.routeTargets);
        EXPECT_EQ (p.routeAmounts, sound.routeAmounts);
    }
}

// The variations of a few fixed seeds and sounds, held whole by their fingerprints, which also
// hold the draw order: an evolved sound is applied and saved as it came out, and a draw added or
// dropped changes every value after it. The cases include a fired change of every wrap-around
// choice, and a fired change never leaves its choice where it was.
TEST (EvolveGenerator, FixedSeedsKeepTheirVariations)
{
    using Choice = int PresetRecord::*;
    // The names are keys in `moved`; the set compares pointers, and each literal appears once
    // here, so each name counts once.
    const std::pair<const char*, Choice> wrapAroundChoices[] = {
        { "waveType", &PresetRecord::waveType },   { "osc2WaveType", &PresetRecord::osc2WaveType }, { "lfo1Shape", &PresetRecord::lfo1Shape },
        { "lfo2Shape", &PresetRecord::lfo2Shape }, { "lfo3Shape", &PresetRecord::lfo3Shape },       { "delayType", &PresetRecord::delayType },
        { "reverbType", &PresetRecord::reverbType }, { "auraCharacter", &PresetRecord::auraCharacter },
    };
    // Collects, over all 12 variations, the names of choices that ended different from their
    // starting sound.
    std::set<const char*> moved;

    // Each case its own seed: cases that shared one would draw alike.
    std::vector<PresetRecord> variations;
    // Three starting sounds with four variations each, on seeds 7000 to 7011 taken from the
    // running count.
    for (const auto& sound : { PresetRecord(), factorybank::makeFactoryPreset (2, 1), factorybank::makeFactoryPreset (5, 4) })
    {
        for (int i = 0; i < 4; ++i)
        {
            // Only the last variation is checked, against the sound it came from.
            variations.push_back (evolve (sound, spreadSeed (7000 + static_cast<int> (variations.size()))));
            for (const auto& [name, choice] : wrapAroundChoices)
                if (variations.back().*choice != sound.*choice)
                    moved.insert (name);
        }
    }
    // A set holds each name at most once, so a count of 1 means the choice changed in at least one
    // variation.
    for (const auto& [name, choice] : wrapAroundChoices)
        EXPECT_EQ (moved.count (name), 1u) << name << " never moved";

    // Four to a line: one starting sound.
    generatortests::expectFingerprints (variations, {
        0x2805536b92f071c9ULL, 0xa3d765f8ecd8018dULL, 0xb7c66120dfaf5c4eULL, 0x7c30ff5fdb236a2bULL,
        0x3921ec32e0bad66aULL, 0x2deb836b4236e105ULL, 0xdfd89e286a78813cULL, 0xdc519cdeeb480405ULL,
        0xb673038957b61325ULL, 0xd8d4536823d66303ULL, 0xff97bf562ec787a3ULL, 0x5f29f88e20fb768dULL,
    });
}

TEST (EvolveGenerator, StepsAreBoundedAndReproducible)
{
    const auto sound = factorybank::makeFactoryPreset (1, 2);
    // One seed apart must already give a different record.
    EXPECT_TRUE (sameRecord (evolve (sound, 1234), evolve (sound, 1234)));
    EXPECT_FALSE (sameRecord (evolve (sound, 1234), evolve (sound, 1235)));

    // Values already inside their limits move by at most their step; one outside is pulled in.
    struct Case
    {
        // The field to set, its starting value, and the lowest and highest values allowed after
        // one step.
        Field field;
        float start, lowest, highest;
    };
    // The bounds imply a step, then a clamp: cutoff from 3000 may move up to 1300 either way, and
    // from 8000 the same step reaches 6700 while anything above 7200 is clamped. unisonSpread from
    // 4 may rise at most to 8.8 but is held at 8 or above. gain from 1.3 must land exactly on 1.0.
    for (const auto& c : { Case { &PresetRecord::cutoff, 8000.0f, 6700.0f, 7200.0f },
                           Case { &PresetRecord::cutoff, 3000.0f, 1700.0f, 4300.0f },
                           Case { &PresetRecord::unisonSpread, 4.0f, 8.0f, 8.8f },
                           Case { &PresetRecord::sustain, 0.0f, 0.0f, 0.08f },
                           Case { &PresetRecord::gain, 1.3f, 1.0f, 1.0f },
                           Case { &PresetRecord::lfo1Rate, 0.1f, 0.06f, 0.14f } })
    {
        auto start = sound;
        start.*c.field = c.start;
        // Runs 40 seeds per case, 3000 to 3039.
        for (int i = 0; i < 40; ++i)
        {
            const auto p = evolve (start, spreadSeed (i + 3000));
            // The 1e-3 margin absorbs float rounding at the bounds.
            EXPECT_GE (p.*c.field, c.lowest - 1.0e-3f) << c.start;
            EXPECT_LE (p.*c.field, c.highest + 1.0e-3f) << c.start;
        }
    }

    // An ensemble switched on with a small amount is re-centred around 0.42.
    auto quiet = sound;
    // An ensemble that is on but with 0.05, under the 0.2 floor the first test requires.
    quiet.ensemble = true;
    quiet.ensembleAmount = 0.05f;
    int recentred = 0;
    for (int i = 0; i < 40; ++i)
    {
        const auto p = evolve (quiet, spreadSeed (i + 4000));
        if (p.ensemble)
        {
            ++recentred;
            // 0.32 to 0.52 is 0.42 ± 0.1.
            EXPECT_GE (p.ensembleAmount, 0.32f);
            EXPECT_LE (p.ensembleAmount, 0.52f);
        }
    }
    // More than half of the 40 seeds must keep the ensemble on, so the range check above actually
    // runs.
    EXPECT_GT (recentred, 20);
}
} // namespace evolvegeneratortests
} // namespace
