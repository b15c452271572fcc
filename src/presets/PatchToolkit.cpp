/*
 * Provides the drawing helpers shared by the patch generators, along with the model-specific
 * randomisation and limits. Plain helpers turn juce::Random draws into ranges, chances, jitter and
 * one-step type changes. randomiseModelForStyle reads the exciter, body and string types stored in
 * a record and draws the exciter, material, body and string fields from per-type tables and
 * conditional ranges. It then re-derives three macros from the result. The step functions move the
 * stored types to neighbouring types, and clampPatchForSafety bounds depths, mixes, releases and
 * types before a patch is used.
 */
#include "presets/PatchToolkit.h"

#include <algorithm>
#include <array>

namespace patchgen
{
using stringmodel::clampTo;
using stringmodel::clampTypeIndex;

// nextFloat is never below 0, so a p of 0 never succeeds. Each call consumes exactly one draw.
bool chance (juce::Random& random, float p) noexcept { return random.nextFloat() < p; }

// The bounds are used as given, with no sorting or clamping.
float randomRange (juce::Random& random, float lo, float hi) noexcept { return lo + (hi - lo) * random.nextFloat(); }

// The bounds may come in either order. (0.58, 0.22) and (0.22, 0.58) both draw from 0.22..0.58.
float orderedRange (juce::Random& random, float a, float b) noexcept
{
    const float low = std::min (a, b);
    const float high = std::max (a, b);
    return low + (high - low) * random.nextFloat();
}

// The bounds are clamped into 0..1 before drawing, so the result always lies in 0..1. (0.8, 1.14)
// draws from 0.8..1.0.
float clampedRange (juce::Random& random, float a, float b) noexcept { return orderedRange (random, clamp01 (a), clamp01 (b)); }

float jitter (juce::Random& random, float value, float step, float min, float max) noexcept
{
    // Moves the value uniformly by up to step in either direction, then clamps. A value of 0.5
    // with a step of 0.1 lands in 0.4..0.6.
    return clampTo (value + step * (2.0f * random.nextFloat() - 1.0f), min, max);
}

int typeStep (juce::Random& random, int typeIndex) noexcept
{
    // A coin flip picks the upper or lower neighbour. The result goes through clampTypeIndex for
    // the first and last types.
    return clampTypeIndex (random.nextBool() ? typeIndex + 1 : typeIndex - 1);
}

float pullToward (juce::Random& random, float current, float a, float b, float rate, bool gentle) noexcept
{
    const float drawn = clampedRange (random, a, b);
    return gentle ? clamp01 (current + (drawn - current) * rate) : drawn;
}

// aether and drift store types as values that must be converted back to an index. morphMode stores
// the body index itself.
int exciterTypeOf (const PresetRecord& record) noexcept { return valueToTypeIndex (record.aether); }
int stringTypeOf (const PresetRecord& record) noexcept { return valueToTypeIndex (record.drift); }
int bodyTypeOf (const PresetRecord& record) noexcept { return clampTypeIndex (record.morphMode); }

//==============================================================================================
namespace
{
using Field = float PresetRecord::*;

// Names one float field of PresetRecord through a member pointer, with the range it is drawn from.
struct FieldRange
{
    Field field;
    float low, high;
};

// The exciter fields that characterise each exciter type, in draw order; a row of four ends
// with an empty entry.
using ExciterRow = std::array<FieldRange, 5>;

// Indexed by exciter type. A row of four ends with nullptr, which the loop skips, so the model
// takes four or five exciter draws depending on the type.
constexpr std::array<ExciterRow, stringmodel::numTypes> exciterRows { {
    { { { &PresetRecord::halmoExciterContact, 0.56f, 0.92f },
        { &PresetRecord::halmoExciterHardness, 0.12f, 0.36f },
        { &PresetRecord::halmoExciterClick, 0.02f, 0.16f },
        { &PresetRecord::halmoExciterFriction, 0.18f, 0.46f },
        { &PresetRecord::halmoExciterMass, 0.18f, 0.42f } } }, // finger
    { { { &PresetRecord::halmoExciterContact, 0.30f, 0.62f },
        { &PresetRecord::halmoExciterHardness, 0.54f, 0.86f },
        { &PresetRecord::halmoExciterClick, 0.18f, 0.46f },
        { &PresetRecord::halmoExciterFriction, 0.08f, 0.30f },
        { &PresetRecord::halmoExciterMass, 0.12f, 0.34f } } }, // pick
    { { { &PresetRecord::halmoExciterContact, 0.62f, 0.94f },
        { &PresetRecord::halmoExciterHardness, 0.08f, 0.28f },
        { &PresetRecord::halmoExciterClick, 0.00f, 0.10f },
        { &PresetRecord::halmoExciterBlur, 0.58f, 0.92f },
        { &PresetRecord::halmoExciterThump, 0.24f, 0.58f } } }, // felt
    { { { &PresetRecord::halmoExciterHardness, 0.38f, 0.72f },
        { &PresetRecord::halmoExciterKnock, 0.30f, 0.72f },
        { &PresetRecord::halmoExciterBodySend, 0.36f, 0.78f },
        { &PresetRecord::halmoExciterMaterialVariant, 0.22f, 0.58f },
        { nullptr, 0.0f, 0.0f } } }, // wood
    { { { &PresetRecord::halmoExciterHardness, 0.62f, 0.96f },
        { &PresetRecord::halmoExciterClick, 0.22f, 0.60f },
        { &PresetRecord::halmoExciterBridge, 0.40f, 0.86f },
        { &PresetRecord::halmoExciterMaterialVariant, 0.54f, 0.94f },
        { nullptr, 0.0f, 0.0f } } }, // metal
    { { { &PresetRecord::halmoExciterBow, 0.58f, 0.96f },
        { &PresetRecord::halmoExciterPressure, 0.34f, 0.76f },
        { &PresetRecord::halmoExciterFriction, 0.48f, 0.92f },
        { &PresetRecord::halmoExciterScrape, 0.18f, 0.58f },
        { &PresetRecord::halmoExciterClick, 0.00f, 0.12f } } }, // bow
    { { { &PresetRecord::halmoExciterHardness, 0.44f, 0.86f },
        { &PresetRecord::halmoExciterMass, 0.46f, 0.90f },
        { &PresetRecord::halmoExciterThump, 0.32f, 0.78f },
        { &PresetRecord::halmoExciterKnock, 0.24f, 0.68f },
        { nullptr, 0.0f, 0.0f } } }, // hammer
} };

// Drawn for every exciter type, after the type's own row.
constexpr std::array<FieldRange, 6> sharedExciterRanges { {
    { &PresetRecord::halmoExciterTone, 0.24f, 0.82f },
    { &PresetRecord::halmoExciterEnergy, 0.34f, 0.86f },
    { &PresetRecord::halmoExciterVelocity, 0.26f, 0.78f },
    { &PresetRecord::halmoExciterHumanize, 0.04f, 0.26f },
    { &PresetRecord::halmoExciterDamping, 0.12f, 0.58f },
    { &PresetRecord::halmoExciterGrain, 0.02f, 0.34f },
} };

// Centre of the drawn wood, glass, metal and dark weights for each body type.
struct MaterialBase
{
    float wood, glass, metal, dark;
};

// Indexed by body type. Each weight is drawn within 0.1 of its base and clamped into 0..1, so
// crystal glass lands in 0.78..0.98.
constexpr std::array<MaterialBase, stringmodel::numTypes> materialBases { {
    { 0.78f, 0.18f, 0.12f, 0.22f }, // wood
    { 0.12f, 0.82f, 0.18f, 0.18f }, // glass
    { 0.14f, 0.18f, 0.84f, 0.20f }, // metal
    { 0.46f, 0.38f, 0.34f, 0.24f }, // hybrid
    { 0.38f, 0.22f, 0.16f, 0.32f }, // hollow
    { 0.42f, 0.10f, 0.18f, 0.76f }, // dark body
    { 0.08f, 0.88f, 0.28f, 0.10f }, // crystal
} };

// The pull rates take effect only in gentle mode, where each is the fraction of the way a field
// moves toward its draw.
constexpr float exciterRate = 0.42f;
constexpr float sharedExciterRate = 0.34f;
constexpr float materialRate = 0.48f;
constexpr float bodyRate = 0.42f;
constexpr float bodyVariantRate = 0.34f;
constexpr float stringRate = 0.42f;
} // namespace

// Every pullEither takes one draw whichever branch it picks, so the number of draws depends only
// on the exciter type's row length.
void randomiseModelForStyle (PresetRecord& record, juce::Random& random, bool gentle)
{
    using ET = stringmodel::ExciterType;
    using BT = stringmodel::BodyType;
    using ST = stringmodel::StringType;

    // The types are read once, before any field changes, so the caller must store the wanted types
    // first.
    const int e = exciterTypeOf (record);
    const int b = bodyTypeOf (record);
    const int s = stringTypeOf (record);

    auto pull = [&] (Field field, float low, float high, float rate)
    {
        record.*field = pullToward (random, record.*field, low, high, rate, gentle);
    };
    // One draw whichever range the condition picks.
    auto pullEither = [&] (Field field, bool condition, float lowWhen, float highWhen, float low, float high, float rate)
    {
        if (condition)
            pull (field, lowWhen, highWhen, rate);
        else
            pull (field, low, high, rate);
    };

    for (const auto& range : exciterRows[static_cast<size_t> (e)])
        if (range.field != nullptr)
            pull (range.field, range.low, range.high, exciterRate);

    for (const auto& range : sharedExciterRanges)
        pull (range.field, range.low, range.high, sharedExciterRate);

    const auto& base = materialBases[static_cast<size_t> (b)];
    pull (&PresetRecord::halmoBodyWood, base.wood - 0.1f, base.wood + 0.1f, materialRate);
    pull (&PresetRecord::halmoBodyGlass, base.glass - 0.1f, base.glass + 0.1f, materialRate);
    pull (&PresetRecord::halmoBodyMetal, base.metal - 0.1f, base.metal + 0.1f, materialRate);
    pull (&PresetRecord::halmoBodyDark, base.dark - 0.1f, base.dark + 0.1f, materialRate);

    // Glass and crystal share the glassy ranges, and metal and dark body share the heavy ones.
    const bool glassy = b == BT::glass || b == BT::crystal;
    const bool heavy = b == BT::metal || b == BT::darkBody;
    pullEither (&PresetRecord::halmoBodyModalQ, b == BT::crystal, 0.62f, 0.92f, 0.34f, 0.78f, bodyRate);
    pullEither (&PresetRecord::halmoBodyBloom, glassy, 0.46f, 0.88f, 0.24f, 0.68f, bodyRate);
    pullEither (&PresetRecord::halmoBodyCavity, b == BT::hollow, 0.58f, 0.94f, 0.16f, 0.56f, bodyRate);
    pullEither (&PresetRecord::halmoBodyShimmer, glassy, 0.46f, 0.92f, 0.10f, 0.52f, bodyRate);
    pull (&PresetRecord::halmoBodyVariant, 0.10f, 0.86f, bodyVariantRate);
    pullEither (&PresetRecord::halmoBodySize, b == BT::hollow, 0.56f, 0.94f, 0.22f, 0.78f, bodyRate);
    pullEither (&PresetRecord::halmoBodyThickness, b == BT::darkBody, 0.48f, 0.90f, 0.18f, 0.72f, bodyRate);
    pullEither (&PresetRecord::halmoBodyDensity, heavy, 0.54f, 0.94f, 0.18f, 0.74f, bodyRate);
    pull (&PresetRecord::halmoBodyResonance, 0.28f, 0.86f, bodyRate);
    pull (&PresetRecord::halmoBodyDecay, 0.22f, 0.82f, bodyRate);
    pullEither (&PresetRecord::halmoBodySpread, b == BT::crystal, 0.42f, 0.94f, 0.16f, 0.78f, bodyRate);
    pullEither (&PresetRecord::halmoBodyDamping, b == BT::darkBody, 0.44f, 0.88f, 0.12f, 0.66f, bodyRate);
    // Body knock follows the exciter, not the body: wooden and hammer exciters knock harder.
    pullEither (&PresetRecord::halmoBodyKnock, e == ET::wood || e == ET::hammer, 0.22f, 0.70f, 0.04f, 0.36f, bodyRate);
    pullEither (&PresetRecord::halmoBodyAir, glassy, 0.36f, 0.86f, 0.08f, 0.54f, bodyRate);
    pullEither (&PresetRecord::halmoBodyWarp, b == BT::crystal, 0.24f, 0.76f, 0.04f, 0.42f, bodyRate);
    pullEither (&PresetRecord::halmoBodyDrive, heavy, 0.24f, 0.72f, 0.08f, 0.46f, bodyRate);

    pullEither (&PresetRecord::halmoStringDamping, s == ST::bass, 0.42f, 0.86f, 0.12f, 0.58f, stringRate);
    pullEither (&PresetRecord::halmoStringStiffness, s == ST::harmonic || s == ST::overtone, 0.54f, 0.94f, 0.16f, 0.72f, stringRate);
    pullEither (&PresetRecord::halmoStringSympathetic, s == ST::bowed || s == ST::damped, 0.42f, 0.88f, 0.10f, 0.62f, stringRate);
    pull (&PresetRecord::halmoStringBodySend, 0.18f, 0.78f, stringRate);
    pullEither (&PresetRecord::halmoStringDual, s == ST::damped, 0.42f, 0.88f, 0.04f, 0.46f, stringRate);
    pullEither (&PresetRecord::halmoStringHarmonic, s == ST::overtone, 0.46f, 0.92f, 0.14f, 0.70f, stringRate);
    // String bowing follows the exciter type too, drawing high only for bow exciters.
    pullEither (&PresetRecord::halmoStringBow, e == ET::bow, 0.42f, 0.90f, 0.00f, 0.34f, stringRate);
    pullEither (&PresetRecord::halmoStringOvertone, s == ST::overtone, 0.48f, 0.96f, 0.12f, 0.74f, stringRate);

    // The macros follow the body just drawn, so a generated sound's knobs describe its model.
    record.depth = clamp01 (0.35f + 0.32f * record.halmoBodyResonance + 0.16f * record.halmoBodyBloom);
    record.air = clamp01 (0.24f * record.halmoBodyAir + 0.62f * record.air + 0.18f * record.halmoBodyGlass);
    record.warmth = clamp01 (0.30f * record.halmoBodyWood + 0.58f * record.warmth + 0.10f * (1.0f - record.halmoBodyMetal));
}

void stepModelTypes (PresetRecord& record, juce::Random& random)
{
    // Each type changes on its own chance, with probabilities 0.34 and 0.42. Only a hit takes the
    // extra coin flip for direction, so the draw count varies with the outcome.
    if (chance (random, 0.34f))
        record.aether = typeIndexToValue (typeStep (random, exciterTypeOf (record)));
    if (chance (random, 0.42f))
        record.drift = typeIndexToValue (typeStep (random, stringTypeOf (record)));
}

void stepBodyType (PresetRecord& record, juce::Random& random)
{
    // Changes the body type with probability 0.4, one step up or down.
    if (chance (random, 0.4f))
        record.morphMode = typeStep (random, bodyTypeOf (record));
}

void clampPatchForSafety (PresetRecord& record) noexcept
{
    // Depths and mixes are bounded to fixed ceilings. Fine tuning, unison, releases and types are
    // kept within fixed limits too.
    auto limit = [] (float& value, float low, float high) { value = clampTo (value, low, high); };

    limit (record.osc1Fine, -0.55f, 0.55f);
    limit (record.osc2Fine, -0.8f, 0.8f);
    limit (record.slowDriftAmount, 0.0f, 0.12f);
    limit (record.voiceVariation, 0.0f, 0.18f);
    limit (record.lfo1Depth, 0.0f, 0.16f);
    limit (record.lfo2Depth, 0.0f, 0.05f);
    limit (record.lfo3Depth, 0.0f, 0.14f);
    limit (record.rnd1Depth, 0.0f, 0.18f);
    limit (record.rnd2Depth, 0.0f, 0.14f);
    limit (record.rnd3Depth, 0.0f, 0.1f);

    // These three switches are forced whatever the patch held: filter bypass off, soft clip on,
    // PWM off.
    record.filterBypass = false;
    record.softClipEnabled = true;
    record.pwmEnabled = false;

    record.unisonVoices = clampTo (record.unisonVoices, 1, 4);
    limit (record.unisonSpread, 6.0f, 28.0f);

    limit (record.release, 0.08f, 1.45f);
    limit (record.env2Release, 0.08f, 2.2f);
    limit (record.env3Release, 0.08f, 2.8f);

    limit (record.chorusMix, 0.0f, 0.38f);
    limit (record.reverbMix, 0.0f, 0.42f);
    // A disabled delay keeps no mix, and an enabled one is capped at 0.24. Feedback is limited
    // either way.
    if (record.delayEnabled)
        limit (record.delayMix, 0.0f, 0.24f);
    else
        record.delayMix = 0.0f;
    limit (record.delayFeedback, 0.0f, 0.48f);

    // The same rule applies here: without sparkle and glow both mixes are zeroed.
    if (record.sparkleGlowEnabled)
    {
        limit (record.sparkleMix, 0.0f, 0.32f);
        limit (record.glowMix, 0.0f, 0.34f);
    }
    else
    {
        record.sparkleMix = 0.0f;
        record.glowMix = 0.0f;
    }

    // A second LFO this shallow is inaudible; drop it along with its legacy target.
    if (record.lfo2Depth <= 0.002f)
    {
        record.lfo2Depth = 0.0f;
        record.lfo2Target = 0;
    }

    // The round trip through the type index snaps the stored values onto exact type values.
    record.morphMode = clampTypeIndex (record.morphMode);
    record.aether = typeIndexToValue (valueToTypeIndex (record.aether));
    record.drift = typeIndexToValue (valueToTypeIndex (record.drift));
}
} // namespace patchgen
