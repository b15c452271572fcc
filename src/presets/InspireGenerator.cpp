/*
 * Builds a random patch from a 64-bit seed: makeInspireSeed mixes a clock reading with a system
 * random number, and makeInspiredPatch turns a seed into a full PresetRecord. All the building
 * steps share one juce::Random, passed by reference through deriveTextureAndMotion,
 * applyStyleBranch and applyPatchArchetype. Each value therefore depends on how many draws came
 * before it, so the order of the steps and of the draws inside them is part of what a seed means.
 * The patch is laid down in layers: a base sound, macros derived from it, a style branch that
 * overwrites much of the base, a second macro pass, the archetype step, and finally the safety
 * clamp.
 */
#include "presets/InspireGenerator.h"

#include "presets/PatchArchetypes.h"
#include "presets/PatchToolkit.h"
#include "presets/TextureDerivation.h"

#include <array>

namespace patchgen
{
namespace
{
using stringmodel::clampTo;

// The five style branches: styles 4 to 7 share the last. Each overwrites the oscillators, the
// filter, the envelope edges, the unison and some macros and textures in a voice of its own.
void applyStyleBranch (PresetRecord& record, juce::Random& random, int style)
{
    // Every u() call advances the caller's Random, so reordering these lines or adding one changes
    // every later value, including those written by applyPatchArchetype afterwards.
    auto u = [&random] { return random.nextFloat(); };

    // Every case overwrites waveType, osc2WaveType, osc2Coarse, cutoff and unisonVoices. The
    // values drawn for those earlier in makeInspiredPatch therefore only feed the first macro pass
    // and the ensemble decision.
    switch (style)
    {
        case 0: // warm resonance
            record.waveType = 2;
            record.osc2WaveType = 0;
            record.osc2Coarse = -12;
            record.cutoff = 900.0f + 900.0f * u();
            record.resonance = 0.05f + 0.09f * u();
            record.attack = 0.006f + 0.074f * u();
            record.release = 0.42f + 1.13f * u();
            // Here eight voices are taken when the draw is below 0.65, so a draw of 0.7 gives six
            // voices.
            record.unisonVoices = u() < 0.65f ? 8 : 6;
            record.unisonSpread = 12.0f + 7.0f * u();
            record.motion = 0.2f + 0.2f * u();
            record.air = 0.18f + 0.16f * u();
            record.warmth = 0.68f + 0.22f * u();
            record.harmonicGlowAmount = 0.06f + 0.08f * u();
            record.airTextureAmount = 0.06f + 0.08f * u();
            break;

        case 1: // organic motion
            record.waveType = 4;
            record.osc2WaveType = 1;
            record.osc2Coarse = 0;
            record.cutoff = 1800.0f + 1800.0f * u();
            record.resonance = 0.1f + 0.14f * u();
            record.attack = 0.0025f + 0.0375f * u();
            record.release = 0.3f + 1.05f * u();
            record.unisonVoices = u() < 0.55f ? 6 : 8;
            record.unisonSpread = 18.0f + 11.0f * u();
            record.motion = 0.46f + 0.32f * u();
            // Cases 0 and 2 set no space, so for them the value from the first macro pass stays.
            record.space = 0.56f + 0.3f * u();
            record.air = 0.42f + 0.3f * u();
            record.warmth = 0.3f + 0.28f * u();
            record.auraMorph = 0.22f + 0.22f * u();
            record.harmonicGlowAmount = 0.12f + 0.12f * u();
            record.airTextureAmount = 0.18f + 0.16f * u();
            record.airTextureColor = 0.42f + 0.4f * u();
            record.internalMotion2 = 0.2f + 0.26f * u();
            record.internalMotion3 = 0.16f + 0.26f * u();
            record.slowDriftAmount = 0.02f + 0.065f * u();
            break;

        case 2: // glass and metal
            record.waveType = 1;
            record.osc2WaveType = 3;
            record.osc2Coarse = 7;
            // The cutoff ranges of all branches lie within 800 to 6200 Hz, which are the end
            // points the second macro pass maps onto 0.16 to 0.92.
            record.cutoff = 3000.0f + 3200.0f * u();
            record.resonance = 0.16f + 0.18f * u();
            record.attack = 0.003f + 0.052f * u();
            record.release = 0.28f + 0.92f * u();
            record.unisonVoices = u() < 0.65f ? 4 : 6;
            record.unisonSpread = 20.0f + 12.0f * u();
            // This branch takes one draw more here; it is part of every later value.
            random.nextFloat();
            record.motion = 0.34f + 0.32f * u();
            record.air = 0.54f + 0.32f * u();
            record.warmth = 0.18f + 0.28f * u();
            record.auraCharacter = 2;
            record.auraAmount = 0.16f + 0.18f * u();
            record.harmonicGlowAmount = 0.2f + 0.16f * u();
            record.harmonicTilt = 0.56f + 0.3f * u();
            record.airTextureAmount = 0.16f + 0.12f * u();
            break;

        case 3: // dark strings
            record.waveType = 0;
            record.osc2WaveType = 2;
            record.osc2Coarse = -12;
            record.cutoff = 800.0f + 700.0f * u();
            record.resonance = 0.04f + 0.07f * u();
            record.attack = 0.008f + 0.082f * u();
            record.release = 0.55f + 1.35f * u();
            record.unisonVoices = u() < 0.6f ? 8 : 6;
            record.unisonSpread = 10.0f + 8.0f * u();
            record.motion = 0.18f + 0.18f * u();
            record.space = 0.6f + 0.32f * u();
            record.air = 0.12f + 0.16f * u();
            record.warmth = 0.72f + 0.22f * u();
            record.infinite = false;
            record.breathe = false;
            record.harmonicGlowAmount = 0.04f + 0.06f * u();
            record.airTextureAmount = 0.04f + 0.06f * u();
            record.slowDriftAmount = 0.025f + 0.07f * u();
            break;

        default: // cinematic
            record.waveType = 3;
            record.osc2WaveType = 4;
            record.osc2Coarse = 12;
            record.cutoff = 1700.0f + 2500.0f * u();
            record.resonance = 0.08f + 0.14f * u();
            record.attack = 0.004f + 0.066f * u();
            record.release = 0.35f + 1.25f * u();
            record.unisonVoices = u() < 0.52f ? 8 : 6;
            record.unisonSpread = 16.0f + 11.0f * u();
            record.motion = 0.4f + 0.32f * u();
            record.space = 0.5f + 0.36f * u();
            record.air = 0.3f + 0.28f * u();
            record.warmth = 0.32f + 0.3f * u();
            record.auraCharacter = 3;
            record.auraAmount = 0.14f + 0.16f * u();
            record.auraMorph = 0.18f + 0.24f * u();
            record.harmonicGlowAmount = 0.1f + 0.14f * u();
            record.airTextureAmount = 0.1f + 0.12f * u();
            record.internalMotion1 = 0.12f + 0.22f * u();
            record.internalMotion2 = 0.12f + 0.22f * u();
            record.internalMotion3 = 0.12f + 0.22f * u();
            break;
    }
}
} // namespace

juce::int64 makeInspireSeed()
{
    // The hi-res counter gives milliseconds as a double, and the cast drops the fraction. The
    // system random value sits in the upper 32 bits, so two calls within the same millisecond
    // still differ.
    const auto clock = static_cast<juce::int64> (juce::Time::getMillisecondCounterHiRes());
    const auto shared = static_cast<juce::uint32> (juce::Random::getSystemRandom().nextInt());
    return static_cast<juce::int64> (static_cast<juce::uint64> (clock) ^ (static_cast<juce::uint64> (shared) << 32));
}

PresetRecord makeInspiredPatch (juce::int64 seed, int generation)
{
    juce::Random r (seed);
    auto u = [&r] { return r.nextFloat(); };

    // nextInt (8) yields 0..7, so four of the eight outcomes reach the cinematic default branch.
    const int style = r.nextInt (8);

    PresetRecord record;
    record.seed = seed;

    // A provisional name and category; the archetype step sets the final ones. The draws stay
    // because every later value depends on them.
    r.nextInt (15);
    r.nextInt (6);

    record.filterBypass = false;
    record.filterMode = 0;
    record.filterModel = 0;
    record.filterSlope = 0;

    // Gain falls in 0.82..1.0. The fine tunes below are centred on zero: osc1Fine spans
    // -0.35..0.35 and osc2Fine spans -0.65..0.65.
    record.gain = 0.82f + 0.18f * u();
    record.pulseWidth = 0.38f + 0.24f * u();
    record.pwmEnabled = false;
    record.osc1Fine = 0.7f * u() - 0.35f;
    record.osc2Fine = 1.3f * u() - 0.65f;
    record.whiteNoiseMix = 0.002f + 0.016f * u();
    record.pinkNoiseMix = 0.008f + 0.04f * u();
    record.noiseColor = 0.34f + 0.4f * u();
    record.noiseFilterCutoff = 5200.0f + 8800.0f * u();

    // A dry starting point; several of these are overwritten below.
    record.lfo1Target = 0;
    record.lfo2Target = 0;
    record.lfo1Rate = 0.25f;
    record.lfo1Depth = 0.0f;
    record.lfo2Rate = 0.15f;
    record.lfo2Depth = 0.0f;
    record.chorus = false;
    record.chorusRate = 0.35f;
    record.chorusDepth = 0.25f;
    record.chorusMix = 0.0f;
    record.delayEnabled = false;
    record.delayType = 0;
    record.delayTime = 0.25f;
    record.delayFeedback = 0.18f;
    record.delayMix = 0.0f;
    record.reverb = false;
    record.sparkleGlowEnabled = false;
    record.reverbSize = 0.35f;
    record.reverbDamp = 0.45f;
    record.reverbMix = 0.0f;
    record.unisonPhaseWidth = 0.0f;
    record.unisonRandomPhaseEnabled = false;
    record.velocityToAmp = 0.0f;
    record.velocityToFilter = 0.0f;
    record.glideTime = 0.0f;
    record.softClipEnabled = true;

    static constexpr std::array<int, 4> coarseChoices { -12, 0, 7, 12 };
    // The index is drawn in 0..6, so reverb type 2 comes up for three of the seven indices. In the
    // delay table, type 0 comes up for two.
    static constexpr std::array<int, 7> reverbTypeChoices { 1, 2, 2, 2, 3, 4, 5 };
    static constexpr std::array<int, 7> delayTypeChoices { 0, 0, 1, 2, 3, 4, 5 };

    record.waveType = r.nextInt (5);
    record.osc2WaveType = r.nextInt (5);
    record.osc2Coarse = coarseChoices[static_cast<size_t> (r.nextInt (4))];
    record.oscMix = 0.38f + 0.3f * u();
    record.attack = 0.0035f + 0.0515f * u();
    record.decay = 0.16f + 0.66f * u();
    record.sustain = 0.04f + 0.3f * u();
    record.release = 0.24f + 1.11f * u();
    record.cutoff = 850.0f + 5350.0f * u();
    record.resonance = 0.04f + 0.38f * u();
    record.filterEnvAmount = 0.04f + 0.28f * u();
    record.filterDrive = 0.85f * u();
    record.filterKeyTrack = 0.1f + 0.35f * u();
    // Four voices are chosen when the draw is below 0.6, otherwise eight. This count drives the
    // first depth macro and whether the ensemble is forced on.
    record.unisonVoices = u() < 0.6f ? 4 : 8;
    record.unisonSpread = 13.0f + 17.0f * u();
    record.unisonPhaseWidth = 0.38f + 0.46f * u();
    record.unisonRandomPhaseEnabled = u() < 0.86f;
    record.chorusRate = 0.06f + 0.39f * u();
    record.chorusDepth = 0.36f + 0.42f * u();
    record.chorusMix = 0.24f + 0.22f * u();
    record.reverbType = reverbTypeChoices[static_cast<size_t> (r.nextInt (7))];
    record.reverbSize = 0.58f + 0.37f * u();
    record.reverbDamp = 0.28f + 0.44f * u();
    record.reverbMix = 0.28f + 0.24f * u();
    record.lfo1Rate = 0.025f + 0.255f * u();
    record.lfo1Depth = 0.035f + 0.105f * u();

    // The four delay draws happen only inside this block, so whether chance succeeds shifts the
    // position of every draw after it.
    if (chance (r, 0.55f))
    {
        record.delayEnabled = true;
        record.delayType = delayTypeChoices[static_cast<size_t> (r.nextInt (7))];
        record.delayTime = 0.3f + 0.48f * u();
        record.delayFeedback = 0.18f + 0.28f * u();
        record.delayMix = 0.06f + 0.16f * u();
    }

    if (chance (r, 0.35f))
    {
        record.lfo2Rate = 0.04f + 0.18f * u();
        record.lfo2Depth = 0.004f + 0.031f * u();
    }

    // The macros describe the patch just laid down.
    record.aether = clamp01 (0.18f + (record.cutoff - 850.0f) * 0.7f / 5350.0f);
    // The depth range 0.035..0.14 scaled by 1.55 gives 0.054..0.217. With a delay, 0.06 is added,
    // so 0.14 becomes 0.277.
    record.drift = clampTo (record.lfo1Depth * 1.55f + (record.delayEnabled ? 0.06f : 0.0f), 0.0f, 0.46f);
    record.tone = clamp01 (0.15f + (record.cutoff - 850.0f) * 0.8f / 5350.0f);
    record.motion = clamp01 (0.15f + (record.lfo1Rate - 0.025f) * 0.7f / 0.255f);
    // Four voices give depth 0.55 and eight give 0.9. Spread 13 gives width 0.5 and spread 30
    // gives width 0.98.
    record.depth = clamp01 (0.55f + static_cast<float> (record.unisonVoices - 4) * 0.35f / 4.0f);
    record.width = clamp01 (0.5f + (record.unisonSpread - 13.0f) * 0.48f / 17.0f);
    record.space = clamp01 (0.48f + (record.reverbMix - 0.28f) * 0.48f / 0.24f);
    record.air = clamp01 (0.1f + (record.pinkNoiseMix - 0.008f) * 0.16f / 0.04f + 0.72f * record.tone);
    // Warmth falls as tone rises: tone 0.15 gives 0.9025 and tone 0.95 gives 0.3825.
    record.warmth = 1.0f - 0.65f * record.tone;
    record.chorus = true;
    record.reverb = true;
    // A chorusMix of 0.3 gives 0.46 + 0.12 × 2 = 0.7. A reverbMix of 0.28 gives reverbAmount 0.5 +
    // 0.06 × 1.75 = 0.605.
    record.chorusAmount = clamp01 (0.46f + (record.chorusMix - 0.18f) * 0.4f / 0.2f);
    record.reverbAmount = clamp01 (0.5f + (record.reverbMix - 0.22f) * 0.42f / 0.24f);

    // Effect voicing. Eight unison voices always take the ensemble, a delay or a wide sound the
    // dimension stage; those decisions take no draw.
    const bool ensembleOn = record.unisonVoices == 8 || u() < 0.36f;
    record.ensemble = ensembleOn;
    // With the ensemble off, the amount takes no draw, but each of the other ternaries below still
    // draws once on either side. An off ensemble therefore uses one draw fewer than an on one.
    record.ensembleAmount = ensembleOn ? 0.3f + 0.42f * u() : 0.0f;
    record.ensembleRate = 0.05f + 0.29f * u();
    record.ensembleDepth = ensembleOn ? 0.38f + 0.44f * u() : 0.28f + 0.32f * u();
    record.ensembleSpread = ensembleOn ? 0.52f + 0.44f * u() : 0.38f + 0.38f * u();
    record.ensembleMix = ensembleOn ? 0.22f + 0.3f * u() : 0.16f + 0.2f * u();

    // Width exceeds 0.68 once unisonSpread passes 13 + 0.18 × 17 / 0.48 = 19.375.
    const bool dimensionOn = record.delayEnabled || record.width > 0.68f || u() < 0.24f;
    record.dimension = dimensionOn;
    record.dimensionAmount = dimensionOn ? 0.28f + 0.42f * u() : 0.0f;
    record.dimensionRate = 0.06f + 0.32f * u();
    record.dimensionDepth = dimensionOn ? 0.34f + 0.44f * u() : 0.22f + 0.32f * u();
    record.dimensionSpread = dimensionOn ? 0.58f + 0.38f * u() : 0.42f + 0.32f * u();
    record.dimensionTone = 0.42f + 0.46f * u();
    record.dimensionMix = dimensionOn ? 0.18f + 0.28f * u() : 0.1f + 0.16f * u();

    record.sparkleGlowEnabled = u() < 0.84f;
    record.sparkleAmount = clamp01 (0.1f + 0.38f * u() + 0.18f * record.air + 0.08f * record.space);
    record.glowAmount = clamp01 (0.14f + 0.3f * u() + 0.24f * record.aether + 0.12f * record.air);
    record.sparkleColor = clamp01 (0.38f + 0.5f * u() + 0.1f * record.air - 0.05f * record.warmth);
    record.sparkleMotion = clamp01 (0.12f + 0.36f * u() + 0.18f * record.motion + 0.08f * record.drift);
    record.sparkleMix = clamp01 (0.12f + 0.24f * u() + 0.08f * record.air);
    record.glowWarmth = clamp01 (0.4f + 0.46f * u() + 0.16f * record.warmth);
    record.glowBloom = clamp01 (0.18f + 0.38f * u() + 0.1f * record.aether + 0.08f * record.space);
    record.glowMix = clamp01 (0.12f + 0.24f * u() + 0.06f * record.warmth + 0.04f * record.depth);
    record.infinite = false;
    record.breathe = false;

    // deriveTextureAndMotion runs before the style branch, so wherever both write a field, the
    // branch's value is the one that stays.
    deriveTextureAndMotion (record, r);
    applyStyleBranch (record, r, style);

    // The macros again, each from the values written before it, the branch's included.
    record.aether = clamp01 (0.16f + (record.cutoff - 800.0f) * 0.76f / 5400.0f);
    record.tone = clamp01 (0.14f + (record.cutoff - 800.0f) * 0.81f / 5400.0f);
    // After the branch the voice count is 4, 6 or 8, giving depth 0.52, 0.72 or 0.92. Spread 10
    // gives width 0.42 and spread 32 gives width 0.98.
    record.depth = clamp01 (0.52f + static_cast<float> (record.unisonVoices - 4) * 0.4f / 4.0f);
    record.width = clamp01 (0.42f + (record.unisonSpread - 10.0f) * 0.56f / 22.0f);
    // lfo1Depth 0.1 with slowDriftAmount 0.04 gives 0.29 + 0.03 = 0.32. A delay adds 0.16, making
    // 0.48.
    record.drift = clamp01 (2.9f * record.lfo1Depth + 0.75f * record.slowDriftAmount + (record.delayEnabled ? 0.16f : 0.0f));
    // These replace the first-pass amounts outright: chorusMix 0.3 gives 0.655 and reverbMix 0.4
    // gives 0.76.
    record.chorusAmount = clamp01 (0.85f * record.chorusMix + 0.4f);
    record.reverbAmount = clamp01 (0.85f * record.reverbMix + 0.42f);
    // Unlike the lines above, these add to the first pass's values instead of replacing them, so
    // the first pass still counts here.
    record.sparkleAmount = clamp01 (record.sparkleAmount + 0.12f * record.air + 0.08f * record.motion);
    record.glowAmount = clamp01 (record.glowAmount + 0.12f * record.aether + 0.08f * record.space);
    record.sparkleColor = clamp01 (record.sparkleColor + 0.08f * record.air);
    record.sparkleMotion = clamp01 (record.sparkleMotion + 0.1f * record.motion + 0.05f * record.drift);
    record.glowWarmth = clamp01 (record.glowWarmth + 0.1f * record.warmth);
    record.glowBloom = clamp01 (record.glowBloom + 0.08f * record.space + 0.06f * record.aether);

    // The archetype step receives the same style and carries on with the same Random, after every
    // draw made here.
    applyPatchArchetype (record, r, style);

    // The generation number goes after the name the archetype step chose, so generation 3 gives
    // that name followed by " 3".
    record.name = record.name + " " + juce::String (generation);
    // The clamp runs last so that it sees every value written by the steps above.
    clampPatchForSafety (record);
    return record;
}
} // namespace patchgen
