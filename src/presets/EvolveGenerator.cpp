/*
 * Makes a variation of a sound record by walking its values in fixed tables, flipping or stepping
 * a few discrete choices, re-deriving some macros and clamping the result. Every walk table names
 * its fields through pointers to members, so one template walks any of them. makeEvolvedPatch runs
 * the four walks with three discrete draws between them, then the remaining discrete changes, the
 * fixes to effect amounts, the model type steps, the model pull and the derived macros, and last
 * the safety clamp. All draws come from the one juce::Random in call order, so the same input and
 * random state give the same result only while the order of the tables, their rows and the calls
 * stays as it is.
 */
#include "presets/EvolveGenerator.h"

#include "presets/PatchToolkit.h"

#include <algorithm>
#include <array>

namespace patchgen
{
namespace
{
using stringmodel::clampTo;

// One row of a walk: the record field it moves, how far it may move in one step, and the limits
// jitter keeps it within.
struct WalkStep
{
    float PresetRecord::*field;
    float step, min, max;
};

// The bounded walk, in draw order. Each value moves by up to `step` either way and ends within
// min..max, which also pulls a value that arrived outside its limits back inside them. The walk
// pauses three times for a discrete change (see makeEvolvedPatch).
constexpr std::array<WalkStep, 36> macroAndSourceSteps { {
    { &PresetRecord::aether, 0.1f, 0.18f, 0.94f },
    { &PresetRecord::drift, 0.12f, 0.18f, 0.92f },
    { &PresetRecord::tone, 0.08f, 0.18f, 0.9f },
    { &PresetRecord::motion, 0.1f, 0.16f, 0.92f },
    { &PresetRecord::depth, 0.09f, 0.3f, 0.96f },
    { &PresetRecord::width, 0.08f, 0.42f, 0.98f },
    { &PresetRecord::space, 0.08f, 0.42f, 0.98f },
    { &PresetRecord::air, 0.08f, 0.14f, 0.96f },
    { &PresetRecord::warmth, 0.08f, 0.14f, 0.9f },
    { &PresetRecord::osc1Fine, 0.16f, -0.55f, 0.55f },
    { &PresetRecord::osc2Fine, 0.22f, -0.8f, 0.8f },
    { &PresetRecord::oscMix, 0.14f, 0.28f, 0.78f },
    { &PresetRecord::gain, 0.04f, 0.82f, 1.0f },
    { &PresetRecord::pulseWidth, 0.04f, 0.38f, 0.62f },
    { &PresetRecord::attack, 0.018f, 0.001f, 0.12f },
    { &PresetRecord::decay, 0.18f, 0.08f, 1.2f },
    { &PresetRecord::sustain, 0.08f, 0.0f, 0.5f },
    { &PresetRecord::release, 0.22f, 0.12f, 1.8f },
    { &PresetRecord::cutoff, 1300.0f, 700.0f, 7200.0f },
    { &PresetRecord::resonance, 0.11f, 0.03f, 0.54f },
    { &PresetRecord::filterEnvAmount, 0.05f, 0.04f, 0.32f },
    { &PresetRecord::filterDrive, 0.12f, 0.0f, 0.85f },
    { &PresetRecord::filterKeyTrack, 0.05f, 0.1f, 0.45f },
    { &PresetRecord::unisonSpread, 4.8f, 8.0f, 34.0f },
    { &PresetRecord::chorusRate, 0.05f, 0.06f, 0.45f },
    { &PresetRecord::chorusDepth, 0.08f, 0.28f, 0.68f },
    { &PresetRecord::chorusMix, 0.08f, 0.12f, 0.52f },
    { &PresetRecord::ensembleRate, 0.04f, 0.02f, 0.55f },
    { &PresetRecord::ensembleDepth, 0.1f, 0.22f, 0.92f },
    { &PresetRecord::ensembleSpread, 0.1f, 0.32f, 1.0f },
    { &PresetRecord::ensembleMix, 0.08f, 0.12f, 0.62f },
    { &PresetRecord::dimensionRate, 0.05f, 0.02f, 0.55f },
    { &PresetRecord::dimensionDepth, 0.1f, 0.2f, 0.92f },
    { &PresetRecord::dimensionSpread, 0.1f, 0.3f, 1.0f },
    { &PresetRecord::dimensionTone, 0.1f, 0.2f, 1.0f },
    { &PresetRecord::dimensionMix, 0.08f, 0.1f, 0.58f },
} };

// Walked after the sparkleGlowEnabled flip, so these values move whether the stage ends up on or
// off.
constexpr std::array<WalkStep, 6> sparkleGlowSteps { {
    { &PresetRecord::sparkleColor, 0.1f, 0.16f, 1.0f },
    { &PresetRecord::sparkleMotion, 0.1f, 0.0f, 0.82f },
    { &PresetRecord::sparkleMix, 0.08f, 0.06f, 0.46f },
    { &PresetRecord::glowWarmth, 0.1f, 0.18f, 1.0f },
    { &PresetRecord::glowBloom, 0.1f, 0.04f, 0.78f },
    { &PresetRecord::glowMix, 0.08f, 0.06f, 0.48f },
} };

// Walked between the delay type draw and the reverb type draw; moving a row changes which draw
// each later value gets.
constexpr std::array<WalkStep, 2> reverbSteps { {
    { &PresetRecord::reverbSize, 0.08f, 0.58f, 0.95f },
    { &PresetRecord::reverbMix, 0.09f, 0.16f, 0.62f },
} };

// Some of these are overwritten later: ensembleAmount and dimensionAmount by the switch fixes, and
// chorusAmount and reverbAmount when they are derived again. airTextureAmount, harmonicGlowAmount
// and auraAmount may later be pushed past these maxima by the boosts.
constexpr std::array<WalkStep, 53> amountAndModulationSteps { {
    { &PresetRecord::chorusAmount, 0.1f, 0.38f, 0.92f },
    { &PresetRecord::ensembleAmount, 0.12f, 0.0f, 0.78f },
    { &PresetRecord::dimensionAmount, 0.12f, 0.0f, 0.76f },
    { &PresetRecord::reverbAmount, 0.1f, 0.42f, 0.96f },
    { &PresetRecord::sparkleAmount, 0.14f, 0.0f, 0.86f },
    { &PresetRecord::glowAmount, 0.12f, 0.06f, 0.92f },
    { &PresetRecord::lfo1Rate, 0.04f, 0.025f, 0.28f },
    { &PresetRecord::lfo1Depth, 0.025f, 0.02f, 0.16f },
    { &PresetRecord::lfo3Rate, 0.08f, 0.05f, 0.6f },
    { &PresetRecord::lfo3Depth, 0.035f, 0.0f, 0.14f },
    { &PresetRecord::lfo3Phase, 0.18f, 0.0f, 1.0f },
    { &PresetRecord::lfo3Smooth, 0.08f, 0.0f, 0.55f },
    { &PresetRecord::lfo3Bend, 0.1f, 0.18f, 0.82f },
    { &PresetRecord::lfo3Bias, 0.08f, 0.2f, 0.8f },
    { &PresetRecord::rnd1Rate, 0.08f, 0.02f, 0.4f },
    { &PresetRecord::rnd2Rate, 0.06f, 0.01f, 0.3f },
    { &PresetRecord::rnd3Rate, 0.04f, 0.005f, 0.24f },
    { &PresetRecord::rnd1Depth, 0.045f, 0.0f, 0.18f },
    { &PresetRecord::rnd2Depth, 0.04f, 0.0f, 0.14f },
    { &PresetRecord::rnd3Depth, 0.03f, 0.0f, 0.1f },
    { &PresetRecord::rnd1Smooth, 0.12f, 0.0f, 0.86f },
    { &PresetRecord::rnd2Smooth, 0.12f, 0.0f, 0.9f },
    { &PresetRecord::rnd3Smooth, 0.12f, 0.0f, 0.92f },
    { &PresetRecord::rnd1Bias, 0.08f, 0.25f, 0.75f },
    { &PresetRecord::rnd2Bias, 0.08f, 0.25f, 0.75f },
    { &PresetRecord::rnd3Bias, 0.08f, 0.25f, 0.75f },
    { &PresetRecord::engine1Mix, 0.1f, 0.16f, 0.7f },
    { &PresetRecord::engine2Mix, 0.1f, 0.1f, 0.62f },
    { &PresetRecord::engine3Mix, 0.08f, 0.08f, 0.52f },
    { &PresetRecord::env2Attack, 0.25f, 0.05f, 3.5f },
    { &PresetRecord::env2Decay, 0.25f, 0.08f, 3.8f },
    { &PresetRecord::env2Sustain, 0.08f, 0.2f, 1.0f },
    { &PresetRecord::env2Release, 0.35f, 0.1f, 6.0f },
    { &PresetRecord::env3Attack, 0.35f, 0.08f, 7.0f },
    { &PresetRecord::env3Decay, 0.3f, 0.08f, 5.0f },
    { &PresetRecord::env3Sustain, 0.08f, 0.2f, 1.0f },
    { &PresetRecord::env3Release, 0.45f, 0.2f, 8.0f },
    { &PresetRecord::auraAmount, 0.08f, 0.06f, 0.52f },
    { &PresetRecord::auraMorph, 0.08f, 0.04f, 0.54f },
    { &PresetRecord::auraRate, 0.025f, 0.008f, 0.22f },
    { &PresetRecord::harmonicGlowAmount, 0.07f, 0.02f, 0.44f },
    { &PresetRecord::harmonicTilt, 0.1f, 0.18f, 0.9f },
    { &PresetRecord::airTextureAmount, 0.08f, 0.02f, 0.42f },
    { &PresetRecord::airTextureColor, 0.1f, 0.1f, 0.96f },
    { &PresetRecord::env2Amount, 0.08f, 0.08f, 0.58f },
    { &PresetRecord::env2Rate, 0.1f, 0.08f, 0.92f },
    { &PresetRecord::env3Amount, 0.08f, 0.06f, 0.52f },
    { &PresetRecord::env3Rate, 0.1f, 0.04f, 0.82f },
    { &PresetRecord::internalMotion1, 0.14f, 0.02f, 0.72f },
    { &PresetRecord::internalMotion2, 0.14f, 0.02f, 0.68f },
    { &PresetRecord::internalMotion3, 0.14f, 0.02f, 0.68f },
    { &PresetRecord::slowDriftAmount, 0.03f, 0.0f, 0.12f },
    { &PresetRecord::voiceVariation, 0.035f, 0.0f, 0.18f },
} };

// Rows are applied in array order, each reading the field through its member pointer and writing
// the jittered value back into the same field.
template <size_t N>
void walk (PresetRecord& sound, juce::Random& random, const std::array<WalkStep, N>& steps)
{
    for (const auto& s : steps)
        sound.*s.field = jitter (random, sound.*s.field, s.step, s.min, s.max);
}

// A choice moved on by 1 to `maxSkip` places, wrapping around within `count` choices: never the
// value it had.
int advanceChoice (juce::Random& random, int value, int maxSkip, int count)
{
    // nextInt (maxSkip) gives 0 to maxSkip - 1, so the move is 1 to maxSkip places; delayType 4
    // with a draw of 3 moves to 8, which wraps to 2 of 6. It can land back on the old value only
    // if maxSkip were at least count, and every call here passes a smaller maxSkip.
    const int moved = value + 1 + random.nextInt (maxSkip);
    // Adding count before the second modulo keeps a negative stored value inside the range: -3 + 1
    // + 1 = -1 gives (-1 + 6) % 6 = 5.
    return ((moved % count) + count) % count;
}

// A mode one place up or down, kept within 0..highest.
int nudgeMode (juce::Random& random, int mode, int highest)
{
    // At an edge the clamp can undo the nudge: mode 0 drawn downwards stays 0, and a mode stored
    // above highest comes back to highest or below.
    return clampTo (random.nextBool() ? mode + 1 : mode - 1, 0, highest);
}
} // namespace

// The record arrives by value, so the caller's copy is left as it was.
PresetRecord makeEvolvedPatch (PresetRecord sound, juce::Random& random, int generation)
{
    sound.name = "Evolved Halmo " + juce::String (generation);
    sound.category = "All Sounds";

    // The source and macro walk comes first; the motion and drift values it leaves are the ones
    // the breathe checks further down read.
    walk (sound, random, macroAndSourceSteps);
    if (chance (random, 0.1f))
        sound.sparkleGlowEnabled = ! sound.sparkleGlowEnabled;
    walk (sound, random, sparkleGlowSteps);
    if (chance (random, 0.14f))
        sound.delayType = advanceChoice (random, sound.delayType, 5, 6);
    walk (sound, random, reverbSteps);
    if (chance (random, 0.14f))
        sound.reverbType = advanceChoice (random, sound.reverbType, 5, 6);
    walk (sound, random, amountAndModulationSteps);

    // Discrete changes.
    if (chance (random, 0.2f))
        sound.waveType = advanceChoice (random, sound.waveType, 2, 5);
    // The second oscillator's wave draws its own chance after the first oscillator, so the two may
    // change together, one alone, or not at all.
    if (chance (random, 0.2f))
        sound.osc2WaveType = advanceChoice (random, sound.osc2WaveType, 2, 5);
    // Each engine mode takes its own chance in the order 1, 2, 3 and stays within 0 to 4.
    for (auto* mode : { &sound.engine1Mode, &sound.engine2Mode, &sound.engine3Mode })
        if (chance (random, 0.14f))
            *mode = nudgeMode (random, *mode, 4);
    // The three LFO shapes move by one or two places among four, each on its own chance.
    if (chance (random, 0.14f))
        sound.lfo1Shape = advanceChoice (random, sound.lfo1Shape, 2, 4);
    if (chance (random, 0.12f))
        sound.lfo2Shape = advanceChoice (random, sound.lfo2Shape, 2, 4);
    if (chance (random, 0.12f))
        sound.lfo3Shape = advanceChoice (random, sound.lfo3Shape, 2, 4);
    // Filter modes are nudged within 0 to 3, unlike the engine modes' 0 to 4.
    for (auto* mode : { &sound.filter1Mode, &sound.filter2Mode, &sound.filter3Mode })
        if (chance (random, 0.14f))
            *mode = nudgeMode (random, *mode, 3);

    // Coarse tuning is drawn outright rather than advanced, so it may land on the value it already
    // had, including 0.
    static constexpr std::array<int, 6> coarseChoices { -24, -12, -7, 0, 7, 12 };
    static constexpr std::array<int, 3> unisonChoices { 4, 6, 8 };
    if (chance (random, 0.24f))
        sound.osc2Coarse = coarseChoices[static_cast<size_t> (random.nextInt (6))];
    if (chance (random, 0.26f))
        sound.unisonVoices = unisonChoices[static_cast<size_t> (random.nextInt (3))];

    // These boosts only raise a value: 0.9 plus a draw of 0.2 clamps to 1.0, above the limit the
    // walk keeps.
    if (chance (random, 0.2f))
        sound.airTextureAmount = clamp01 (sound.airTextureAmount + randomRange (random, 0.1f, 0.24f));
    if (chance (random, 0.2f))
        sound.harmonicGlowAmount = clamp01 (sound.harmonicGlowAmount + randomRange (random, 0.1f, 0.22f));
    if (chance (random, 0.2f))
        sound.auraAmount = clamp01 (sound.auraAmount + randomRange (random, 0.08f, 0.2f));
    // The ensemble and dimension switches flip here; the amount fixes below read their new state.
    if (chance (random, 0.18f))
        sound.ensemble = ! sound.ensemble;
    if (chance (random, 0.16f))
        sound.dimension = ! sound.dimension;
    if (chance (random, 0.12f))
        sound.auraCharacter = advanceChoice (random, sound.auraCharacter, 3, 4);

    // Whatever the record held, chorus and reverb always end up on.
    sound.chorus = true;
    sound.reverb = true;

    // A stage switched on with almost no amount would be inaudible: give it a real one.
    if (! sound.ensemble)
        sound.ensembleAmount = 0.0f;
    else if (sound.ensembleAmount < 0.2f)
        sound.ensembleAmount = jitter (random, 0.42f, 0.1f, 0.3f, 0.78f);

    // With dimension off, the amount goes to zero and the mix is held at 0.18 or below.
    if (! sound.dimension)
    {
        sound.dimensionAmount = 0.0f;
        sound.dimensionMix = std::min (sound.dimensionMix, 0.18f);
    }
    else if (sound.dimensionAmount < 0.18f)
    {
        // The dimension amount and mix are drawn afresh only when the stage is on and its amount
        // sits below 0.18.
        sound.dimensionAmount = jitter (random, 0.4f, 0.1f, 0.28f, 0.76f);
        sound.dimensionMix = jitter (random, 0.3f, 0.08f, 0.18f, 0.52f);
    }

    // Lively or drifting sounds may start to breathe; nothing here stops it.
    if (sound.motion > 0.58f && random.nextFloat() < 0.28f)
        sound.breathe = true;
    // Infinite sounds are left out of this second route to breathing, though the motion route
    // above can still switch breathing on for them.
    if (! sound.infinite && sound.drift > 0.76f && chance (random, 0.2f))
        sound.breathe = true;

    // The type steps run before the model pull so that randomiseModelForStyle sees the types they
    // may have changed.
    stepModelTypes (sound, random);
    stepBodyType (sound, random);
    randomiseModelForStyle (sound, random, true);

    // Derived from the model fields just drawn: resonance 0.5, depth 0.6 and bloom 0.4 give 0.11 +
    // 0.372 + 0.064 = 0.546.
    sound.depth = clamp01 (0.22f * sound.halmoBodyResonance + 0.62f * sound.depth + 0.16f * sound.halmoBodyBloom);
    sound.air = clamp01 (0.16f * sound.halmoBodyAir + 0.72f * sound.air + 0.14f * sound.halmoBodyGlass);
    sound.warmth = clamp01 (0.68f * sound.warmth + 0.22f * sound.halmoBodyWood + 0.08f * (1.0f - sound.halmoBodyMetal));
    // slowDriftAmount 0.05, motion 0.5 and lfo1Depth 0.1 give 0.0425 + 0.4 + 0.055 = 0.4975; the
    // breathe check above saw motion before this.
    sound.motion = clamp01 (0.85f * sound.slowDriftAmount + 0.8f * sound.motion + 0.55f * sound.lfo1Depth);
    // Replaces the walked chorusAmount: chorusMix 0.2 and width 0.5 give 0.216 + 0.24 + 0.07 =
    // 0.526.
    sound.chorusAmount = clamp01 (1.08f * sound.chorusMix + 0.24f + 0.14f * sound.width);
    // reverbMix 0.3 and space 0.6 give 0.354 + 0.22 + 0.096 = 0.67, replacing the walked
    // reverbAmount.
    sound.reverbAmount = clamp01 (1.18f * sound.reverbMix + 0.22f + 0.16f * sound.space);

    // The clamp runs last, so the derived values above are held to its limits as well.
    clampPatchForSafety (sound);
    return sound;
}
} // namespace patchgen
