/*
 * Holds the eight archetype templates and redraws a patch inside one of them. applyPatchArchetype
 * copies a template's types, waveforms, name and category into the record. It then draws
 * envelopes, filter, macros, modulation, unison, noise, effects and texture from the template's
 * ranges, deriving many values from earlier ones: the secondary envelopes follow the amplitude
 * envelope, and several amounts follow how fast the attack is. Next it hands the record to
 * randomiseModelForStyle, which reads the types just written, and last it blends a few macros from
 * the drawn model. Within one template the draw sequence is fixed, apart from the one chance roll
 * for the coarse tuning.
 */
#include "presets/PatchArchetypes.h"

#include "presets/PatchToolkit.h"

#include <algorithm>

namespace patchgen
{
namespace
{
using stringmodel::clampTo;
using BT = stringmodel::BodyType;
using ET = stringmodel::ExciterType;
using ST = stringmodel::StringType;

// Ranges in the order attack, decay, sustain, release, cutoff, resonance, motion, then width,
// space, air, warmth, depth, first LFO depth, slow drift; switches: delay, sparkle and glow,
// ensemble, dimension.
constexpr std::array<PatchArchetype, numPatchArchetypes> archetypes { {
    { "Cinematic Plucks", "Wooden Pluck", ET::pick, BT::wood, ST::pure, 0, 2, 12,
      { 0.0035f, 0.018f }, { 0.16f, 0.45f }, { 0.04f, 0.18f }, { 0.18f, 0.75f }, { 1700.0f, 4200.0f }, { 0.06f, 0.2f }, { 0.18f, 0.42f },
      { 0.42f, 0.78f }, { 0.18f, 0.42f }, { 0.18f, 0.44f }, { 0.58f, 0.86f }, { 0.45f, 0.72f }, { 0.025f, 0.085f }, { 0.004f, 0.035f },
      true, false, false, false },
    { "Glass & Metal", "Glass Thread", ET::metal, BT::glass, ST::overtone, 1, 3, 7,
      { 0.0025f, 0.024f }, { 0.22f, 0.62f }, { 0.06f, 0.24f }, { 0.28f, 1.1f }, { 3200.0f, 6800.0f }, { 0.14f, 0.34f }, { 0.3f, 0.66f },
      { 0.58f, 0.94f }, { 0.46f, 0.84f }, { 0.58f, 0.9f }, { 0.18f, 0.44f }, { 0.56f, 0.88f }, { 0.03f, 0.12f }, { 0.01f, 0.05f },
      true, true, false, true },
    { "Dark Strings", "Dark Bowed Body", ET::bow, BT::darkBody, ST::bass, 0, 0, -12,
      { 0.025f, 0.11f }, { 0.42f, 1.2f }, { 0.16f, 0.46f }, { 0.72f, 1.45f }, { 620.0f, 1900.0f }, { 0.05f, 0.18f }, { 0.16f, 0.42f },
      { 0.34f, 0.72f }, { 0.58f, 0.92f }, { 0.08f, 0.3f }, { 0.74f, 0.96f }, { 0.6f, 0.9f }, { 0.01f, 0.055f }, { 0.02f, 0.095f },
      false, false, false, false },
    { "Organic Motion", "Hollow Motion", ET::finger, BT::hollow, ST::bowed, 4, 1, 0,
      { 0.01f, 0.06f }, { 0.36f, 0.95f }, { 0.2f, 0.48f }, { 0.48f, 1.3f }, { 1200.0f, 3600.0f }, { 0.08f, 0.24f }, { 0.44f, 0.78f },
      { 0.5f, 0.88f }, { 0.52f, 0.9f }, { 0.3f, 0.62f }, { 0.48f, 0.8f }, { 0.54f, 0.86f }, { 0.055f, 0.14f }, { 0.04f, 0.12f },
      true, false, true, true },
    { "Cinematic", "Hammered Lift", ET::hammer, BT::hybrid, ST::damped, 3, 4, 12,
      { 0.004f, 0.03f }, { 0.24f, 0.75f }, { 0.08f, 0.32f }, { 0.34f, 1.2f }, { 1600.0f, 4800.0f }, { 0.08f, 0.26f }, { 0.38f, 0.72f },
      { 0.52f, 0.9f }, { 0.44f, 0.86f }, { 0.3f, 0.64f }, { 0.34f, 0.68f }, { 0.58f, 0.92f }, { 0.035f, 0.11f }, { 0.02f, 0.085f },
      true, true, true, false },
    { "Wood Bodies", "Smoked Wood", ET::wood, BT::wood, ST::dual, 0, 2, -12,
      { 0.006f, 0.055f }, { 0.3f, 0.82f }, { 0.1f, 0.36f }, { 0.42f, 1.25f }, { 900.0f, 2600.0f }, { 0.04f, 0.16f }, { 0.18f, 0.46f },
      { 0.36f, 0.76f }, { 0.3f, 0.66f }, { 0.12f, 0.36f }, { 0.64f, 0.92f }, { 0.48f, 0.78f }, { 0.02f, 0.075f }, { 0.01f, 0.065f },
      false, false, false, false },
    { "Glass & Metal", "Crystal Overtone", ET::metal, BT::crystal, ST::overtone, 1, 3, 19,
      { 0.002f, 0.018f }, { 0.18f, 0.52f }, { 0.04f, 0.22f }, { 0.35f, 1.2f }, { 3800.0f, 7600.0f }, { 0.16f, 0.38f }, { 0.34f, 0.7f },
      { 0.62f, 0.96f }, { 0.58f, 0.94f }, { 0.64f, 0.96f }, { 0.12f, 0.36f }, { 0.6f, 0.94f }, { 0.03f, 0.125f }, { 0.01f, 0.05f },
      true, true, false, true },
    { "Dark Strings", "Metal Bass String", ET::hammer, BT::metal, ST::harmonic, 0, 0, -12,
      { 0.0035f, 0.03f }, { 0.18f, 0.56f }, { 0.06f, 0.24f }, { 0.18f, 0.8f }, { 520.0f, 1600.0f }, { 0.04f, 0.14f }, { 0.12f, 0.34f },
      { 0.3f, 0.62f }, { 0.18f, 0.48f }, { 0.08f, 0.26f }, { 0.44f, 0.76f }, { 0.72f, 0.96f }, { 0.01f, 0.055f }, { 0.002f, 0.03f },
      false, false, false, false },
} };

// Coarse tunings that may replace the template's, for variety between sounds of one template.
constexpr std::array<int, 6> alternativeCoarse { -12, -7, 0, 7, 12, 19 };
} // namespace

const PatchArchetype& patchArchetype (int style) noexcept
{
    // Out-of-range styles are clamped rather than rejected, so style 9 gives the last template
    // (Metal Bass String) and -1 gives the first.
    return archetypes[static_cast<size_t> (juce::jlimit (0, numPatchArchetypes - 1, style))];
}

void applyPatchArchetype (PresetRecord& record, juce::Random& random, int style)
{
    const auto& t = patchArchetype (style);
    // cR and cRange clamp both bounds into 0..1 before drawing, so they suit normalised amounts.
    // ordered only sorts its bounds, so it is the one used for seconds above 1 and for cutoffs in
    // Hz.
    auto u = [&random] { return random.nextFloat(); };
    auto cR = [&random] (float a, float b) { return clampedRange (random, a, b); };
    auto cRange = [&random] (ValueRange range) { return clampedRange (random, range.low, range.high); };
    auto ordered = [&random] (ValueRange range) { return orderedRange (random, range.low, range.high); };

    // Of the eight templates only Organic Motion (0.78) and Cinematic (0.72) pass this test.
    // Crystal Overtone's 0.7 does not.
    const bool fastMotion = t.motion.high > 0.7f;
    // True for Dark Strings and Metal Bass String.
    const bool heavyBody = t.bodyType == BT::metal || t.bodyType == BT::darkBody;

    record.category = t.category;
    record.name = t.name;

    // The exciter and string types are stored as values through typeIndexToValue, while the body
    // type goes into morphMode as a plain index. randomiseModelForStyle reads all three back, so
    // they must be set before it runs.
    record.aether = typeIndexToValue (t.exciterType);
    record.morphMode = t.bodyType;
    record.drift = typeIndexToValue (t.stringType);
    record.waveType = t.waveType;
    record.osc2WaveType = t.osc2WaveType;
    record.osc2Coarse = t.osc2Coarse;
    // A hit costs a second draw for the index (nextInt(6) gives 0..5), which shifts every later
    // draw in the sequence.
    if (chance (random, 0.18f))
        record.osc2Coarse = alternativeCoarse[static_cast<size_t> (random.nextInt (static_cast<int> (alternativeCoarse.size())))];

    // Amplitude envelope, then the two secondary envelopes shaped after it: slower, and the third
    // slower still where the template drifts a lot.
    record.attack = ordered (t.attack);
    // Decay and release use ordered rather than cRange because their template ranges run past 1
    // (up to 1.45 seconds), which a 0..1 clamp would flatten.
    record.decay = ordered (t.decay);
    record.sustain = cRange (t.sustain);
    record.release = ordered (t.release);
    // Maps the drawn attack onto 0..1, with the fastest attack scoring highest: 0.002 gives 1,
    // 0.056 gives 0.5, and 0.11 or more gives 0.
    const float attackSpeed = clamp01 (1.0f - (record.attack - 0.002f) / 0.108f);

    // The attack is multiplied by 1.6..4.8. For example, an attack of 0.01 gives an env2Attack
    // between 0.016 and 0.048.
    record.env2Attack = clampTo (record.attack * (1.6f + 3.2f * u()), 0.001f, 2.0f);
    record.env2Decay = clampTo (record.decay * (0.75f + 0.9f * u()), 0.03f, 4.0f);
    // The bounds are clamped into 0..1 first, so a sustain of 0.8 draws from 0.88..1.0.
    record.env2Sustain = cR (record.sustain + 0.08f, record.sustain + 0.34f);
    record.env2Release = clampTo (record.release * (0.45f + 0.7f * u()), 0.05f, 2.4f);
    // The template's top drift adds a fixed lag. Dark Strings (0.095) adds 0.19 on top of 2.5..9
    // times the attack.
    record.env3Attack = clampTo (record.attack * (2.5f + 6.5f * u()) + 2.0f * t.slowDriftAmount.high, 0.001f, 3.5f);
    record.env3Decay = clampTo (record.decay * (1.0f + 1.2f * u()), 0.05f, 5.0f);
    record.env3Sustain = cR (record.sustain + 0.12f, record.sustain + 0.42f);
    record.env3Release = clampTo (record.release * (0.85f + 0.9f * u()), 0.08f, 3.0f);

    record.cutoff = ordered (t.cutoff);
    record.resonance = cRange (t.resonance);
    // Faster attacks open the filter envelope further, giving 0.08..0.5 in total.
    record.filterEnvAmount = cR (0.08f, 0.34f) + 0.16f * attackSpeed;
    record.filterDrive = cR (0.08f, 0.46f) + (heavyBody ? 0.12f : 0.0f);
    // Only the two overtone-string templates, Glass Thread and Crystal Overtone, get the extra
    // 0.12.
    record.filterKeyTrack = cR (0.1f, 0.42f) + (t.stringType == ST::overtone ? 0.12f : 0.0f);

    record.motion = cRange (t.motion);
    record.depth = cRange (t.depth);
    record.width = cRange (t.width);
    record.space = cRange (t.space);
    record.air = cRange (t.air);
    record.warmth = cRange (t.warmth);

    record.lfo1Rate = orderedRange (random, 0.025f, fastMotion ? 0.42f : 0.22f);
    record.lfo1Depth = cRange (t.lfo1Depth);
    record.lfo2Rate = randomRange (random, 0.04f, 0.24f);
    // Templates with dimension on get a deeper second LFO. Either branch takes exactly one draw.
    record.lfo2Depth = t.dimension ? cR (0.006f, 0.04f) : cR (0.0f, 0.018f);
    record.lfo3Rate = randomRange (random, 0.03f, 0.18f);
    record.lfo3Depth = cR (0.01f, fastMotion ? 0.095f : 0.055f);

    record.slowDriftAmount = cRange (t.slowDriftAmount);
    record.voiceVariation = cR (0.02f, fastMotion ? 0.14f : 0.085f);

    record.rnd1Rate = cR (0.06f, 0.32f);
    record.rnd2Rate = cR (0.03f, 0.22f);
    record.rnd3Rate = cR (0.02f, 0.16f);
    record.rnd1Depth = cR (0.025f, 0.12f);
    record.rnd2Depth = cR (0.018f, 0.095f);
    record.rnd3Depth = cR (0.01f, 0.07f);
    record.rnd1Smooth = cR (0.28f, 0.78f);
    record.rnd2Smooth = cR (0.32f, 0.84f);
    record.rnd3Smooth = cR (0.36f, 0.88f);

    // Heavy bodies already sound thick: two unison voices, without a draw.
    if (heavyBody)
        record.unisonVoices = 2;
    else
        record.unisonVoices = random.nextBool() ? 3 : 4;
    // Spread is drawn from bounds scaled by the template width. Cinematic Plucks (0.42..0.78)
    // gives 10.2..26.04.
    record.unisonSpread = orderedRange (random, 6.0f + 10.0f * t.width.low, 12.0f + 18.0f * t.width.high);
    record.unisonRandomPhaseEnabled = true;
    record.unisonPhaseWidth = cR (0.18f, 0.72f);

    // Follows the template's own coarse tuning, not a replacement drawn above.
    record.oscMix = cR (0.36f, 0.66f) + (t.osc2Coarse == 0 ? -0.08f : 0.04f);
    record.gain = randomRange (random, 0.86f, 1.12f);

    record.whiteNoiseMix = cR (0.001f, t.exciterType == ET::bow ? 0.018f : 0.01f);
    record.pinkNoiseMix = cR (0.006f, t.bodyType == BT::wood || t.bodyType == BT::hollow ? 0.052f : 0.03f);
    record.noiseColor = cR (0.28f, 0.76f);
    // Cutoff in Hz, hence orderedRange. Crystal Overtone's air (0.64..0.96) gives 8500..16000, and
    // Dark Strings (0.08..0.3) gives 4200..10500.
    record.noiseFilterCutoff = orderedRange (random, t.air.low > 0.55f ? 8500.0f : 4200.0f, t.air.high > 0.8f ? 16000.0f : 10500.0f);

    record.chorus = true;
    record.chorusRate = orderedRange (random, 0.055f, fastMotion ? 0.38f : 0.24f);
    record.chorusDepth = cR (0.24f, t.width.high > 0.85f ? 0.64f : 0.46f);
    record.chorusMix = cR (0.08f, t.ensemble ? 0.28f : 0.22f);

    record.ensemble = t.ensemble;
    // When ensemble is off, amount and mix are 0 without a draw. Rate, depth and spread are still
    // drawn.
    record.ensembleAmount = t.ensemble ? cR (0.28f, 0.62f) : 0.0f;
    record.ensembleRate = randomRange (random, 0.045f, 0.24f);
    record.ensembleDepth = cR (0.32f, 0.72f);
    record.ensembleSpread = cR (0.42f, 0.86f);
    record.ensembleMix = t.ensemble ? cR (0.16f, 0.34f) : 0.0f;

    record.dimension = t.dimension;
    record.dimensionAmount = t.dimension ? cR (0.22f, 0.58f) : 0.0f;
    record.dimensionRate = randomRange (random, 0.055f, 0.28f);
    record.dimensionDepth = cR (0.24f, 0.62f);
    record.dimensionSpread = cR (0.42f, 0.9f);
    record.dimensionTone = cR (0.34f, 0.78f);
    record.dimensionMix = t.dimension ? cR (0.12f, 0.3f) : 0.0f;

    record.delayEnabled = t.delay;
    // When the delay is on, the type is 3 for the two fast-motion templates and 1 otherwise. When
    // it is off, the type is 0.
    record.delayType = t.delay ? (fastMotion ? 3 : 1) : 0;
    // The time is drawn even with the delay off. Feedback and mix are not: they take the fixed
    // values instead.
    record.delayTime = orderedRange (random, 0.22f, fastMotion ? 0.7f : 0.48f);
    record.delayFeedback = t.delay ? cR (0.16f, 0.42f) : 0.18f;
    record.delayMix = t.delay ? cR (0.045f, 0.18f) : 0.0f;

    record.reverb = true;
    // Crystal gives 5, hollow gives 1, dark body gives 2, and every other body gives 3. No draw is
    // taken.
    record.reverbType = t.bodyType == BT::crystal ? 5 : (t.bodyType == BT::hollow ? 1 : (t.bodyType == BT::darkBody ? 2 : 3));
    // The upper bound is widened by 0.08 and capped at 0.96. Crystal Overtone (space up to 0.94)
    // draws from 0.58..0.96.
    record.reverbSize = cR (t.space.low, std::min (t.space.high + 0.08f, 0.96f));
    // The two bounds can come out reversed, and orderedRange sorts them. Glass Thread (air 0.9,
    // warmth 0.44) draws from 0.22..0.58.
    record.reverbDamp = cR (t.air.high > 0.75f ? 0.58f : 0.78f, t.warmth.high > 0.7f ? 0.5f : 0.22f);
    record.reverbMix = cR (0.16f, t.space.high > 0.86f ? 0.38f : 0.28f);

    record.sparkleGlowEnabled = t.sparkleGlow;
    // Both branches draw, so the sequence stays the same length with or without sparkle and glow.
    // The sparkle mix is the exception.
    record.sparkleAmount = t.sparkleGlow ? cR (0.14f, 0.36f) : cR (0.0f, 0.12f);
    record.sparkleColor = cRange (t.air);
    record.sparkleMotion = cRange (t.motion);
    record.sparkleMix = t.sparkleGlow ? cR (0.08f, 0.24f) : 0.0f;
    record.glowAmount = cR (0.1f, 0.32f);
    record.glowWarmth = cRange (t.warmth);
    record.glowBloom = cRange (t.space);
    record.glowMix = t.sparkleGlow ? cR (0.08f, 0.24f) : cR (0.0f, 0.14f);

    const bool glassy = t.bodyType == BT::glass || t.bodyType == BT::crystal;
    // Glass and crystal give 2, dark body gives 3, and the rest give 0.
    record.auraCharacter = glassy ? 2 : (t.bodyType == BT::darkBody ? 3 : 0);
    record.auraAmount = cR (0.06f, fastMotion ? 0.3f : 0.18f);
    record.auraMorph = cR (0.06f, 0.34f);
    record.auraRate = randomRange (random, 0.012f, 0.12f);
    record.harmonicGlowAmount = cR (t.air.low > 0.5f ? 0.14f : 0.04f, t.air.high > 0.75f ? 0.36f : 0.18f);
    record.harmonicTilt = cR (0.24f, t.air.high > 0.75f ? 0.86f : 0.62f);
    record.airTextureAmount = cR (t.air.low > 0.5f ? 0.12f : 0.02f, t.air.high > 0.75f ? 0.34f : 0.16f);
    record.airTextureColor = cRange (t.air);

    // The secondary envelope amounts and rates are computed, not drawn. With an attackSpeed of 1
    // and a motion top of 0.78, env2Amount = 0.08 + 0.22 + 0.0936 = 0.3936.
    record.env2Amount = 0.08f + 0.22f * attackSpeed + 0.12f * t.motion.high;
    record.env2Rate = 0.16f + 0.34f * attackSpeed;
    record.env3Amount = 0.05f + 0.16f * t.space.high + 0.12f * t.motion.high;
    record.env3Rate = 0.08f + 0.24f * t.motion.high;

    // The ceilings scale with the template's motion top. Metal Bass String (0.34) gives
    // internalMotion1 a ceiling of 0.136.
    record.internalMotion1 = cR (0.03f, 0.4f * t.motion.high);
    record.internalMotion2 = cR (0.02f, 0.34f * t.motion.high);
    record.internalMotion3 = cR (0.02f, 0.34f * t.motion.high);

    // Passing false replaces the model fields outright instead of easing them. It also rewrites
    // depth, air and warmth from the new body, so the blends below must come after it.
    randomiseModelForStyle (record, random, false);

    // The knobs describe the model just drawn. Not clamped: the template ranges and the model's
    // ranges keep each blend within 0..1.
    record.depth = 0.6f * record.depth + 0.24f * record.halmoBodyResonance + 0.16f * record.halmoBodyBloom;
    record.air = 0.7f * record.air + 0.18f * record.halmoBodyAir + 0.16f * record.halmoBodyGlass;
    record.warmth = 0.64f * record.warmth + 0.26f * record.halmoBodyWood + 0.1f * (1.0f - record.halmoBodyMetal);
    // Drift and the first LFO depth push the motion macro above the value drawn from the template.
    record.motion = 0.76f * record.motion + 1.2f * record.slowDriftAmount + 0.8f * record.lfo1Depth;
    // The chorus and reverb amounts are computed from the mixes and macros drawn earlier, with no
    // draw of their own.
    record.chorusAmount = 1.12f * record.chorusMix + 0.24f + 0.18f * record.width;
    record.reverbAmount = 1.22f * record.reverbMix + 0.22f + 0.18f * record.space;
}
} // namespace patchgen
