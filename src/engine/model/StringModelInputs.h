#pragma once

#include "engine/MacroScene.h"
#include "engine/model/StringModelTypes.h"
#include "engine/sound/PresetRecord.h"

#include <array>
#include <cstdint>

// What the string model reads: the 46 modulated model parameters, the other settings and scene
// values that shape its records, and the values shared between its steps within one sample.
namespace stringmodel
{
// Positions in the model-offset array: the exciter, body and string parameters in the order of
// their modulation targets 16..53, then 8..15.
struct ModelParameter
{
    enum : int
    {
        exciterContact, exciterHardness, exciterClick, exciterFriction, exciterEnergy, exciterVelocity,
        exciterHumanize, exciterMass, exciterKnock, exciterTone, exciterBlur, exciterThump, exciterBodySend,
        exciterScrape, exciterBow, exciterPressure, exciterGrain, exciterBridge, exciterDamping,

        bodyModalQ, bodyBloom, bodyCavity, bodyShimmer, bodyWood, bodyGlass, bodyMetal, bodyDark, bodySize,
        bodyThickness, bodyDensity, bodyResonance, bodyDecay, bodySpread, bodyDamping, bodyKnock, bodyAir,
        bodyWarp, bodyDrive,

        stringDamping, stringStiffness, stringSympathetic, stringBodySend, stringDual, stringHarmonic,
        stringBow, stringOvertone,

        count
    };
};

constexpr int numModelParameters = ModelParameter::count;
static_assert (numModelParameters == 46);

// The sound-record field behind each position of the model-offset array.
inline constexpr std::array<float PresetRecord::*, numModelParameters> modelParameterFields {
    &PresetRecord::halmoExciterContact, &PresetRecord::halmoExciterHardness, &PresetRecord::halmoExciterClick,
    &PresetRecord::halmoExciterFriction, &PresetRecord::halmoExciterEnergy, &PresetRecord::halmoExciterVelocity,
    &PresetRecord::halmoExciterHumanize, &PresetRecord::halmoExciterMass, &PresetRecord::halmoExciterKnock,
    &PresetRecord::halmoExciterTone, &PresetRecord::halmoExciterBlur, &PresetRecord::halmoExciterThump,
    &PresetRecord::halmoExciterBodySend, &PresetRecord::halmoExciterScrape, &PresetRecord::halmoExciterBow,
    &PresetRecord::halmoExciterPressure, &PresetRecord::halmoExciterGrain, &PresetRecord::halmoExciterBridge,
    &PresetRecord::halmoExciterDamping,

    &PresetRecord::halmoBodyModalQ, &PresetRecord::halmoBodyBloom, &PresetRecord::halmoBodyCavity,
    &PresetRecord::halmoBodyShimmer, &PresetRecord::halmoBodyWood, &PresetRecord::halmoBodyGlass,
    &PresetRecord::halmoBodyMetal, &PresetRecord::halmoBodyDark, &PresetRecord::halmoBodySize,
    &PresetRecord::halmoBodyThickness, &PresetRecord::halmoBodyDensity, &PresetRecord::halmoBodyResonance,
    &PresetRecord::halmoBodyDecay, &PresetRecord::halmoBodySpread, &PresetRecord::halmoBodyDamping,
    &PresetRecord::halmoBodyKnock, &PresetRecord::halmoBodyAir, &PresetRecord::halmoBodyWarp,
    &PresetRecord::halmoBodyDrive,

    &PresetRecord::halmoStringDamping, &PresetRecord::halmoStringStiffness, &PresetRecord::halmoStringSympathetic,
    &PresetRecord::halmoStringBodySend, &PresetRecord::halmoStringDual, &PresetRecord::halmoStringHarmonic,
    &PresetRecord::halmoStringBow, &PresetRecord::halmoStringOvertone,
};

// Position of a modulation target in the model-offset array, or -1 when the target is not one of
// the model's (targets 16..53 come first, then 8..15).
constexpr int modelOffsetIndexForTarget (int target) noexcept
{
    if (target >= 16 && target <= 53)
        return target - 16;
    if (target >= 8 && target <= 15)
        return ModelParameter::stringDamping + (target - 8);
    return -1;
}

// A parameter as the model hears it: its setting moved by at most 0.35 by the voice's offset.
constexpr float modulatedValue (float setting, float offset) noexcept
{
    return clamp01 (setting + 0.35f * clampTo (offset, -1.0f, 1.0f));
}

using ModelValues = std::array<float, numModelParameters>;

//==============================================================================================
// Everything the per-parameter-set records depend on. Plain 32-bit fields without padding, so two
// sets compare bit for bit: equal bits give equal records.
struct ModelInputs
{
    std::array<float, numModelParameters> settings;
    std::array<float, numModelParameters> offsets;

    float exciterTypeValue;      // "aether"
    float stringTypeValue;       // "drift"
    std::int32_t bodyTypeSetting; // "morphMode"
    float exciterMaterialVariant;
    float bodyVariant;

    float whiteNoiseMix, pinkNoiseMix, noiseColor, oscMix, pulseWidth, filterDrive;
    float engine1Mix, engine2Mix, engine3Mix, motion, depth, air;
    float env2Amount, env2Rate, env3Amount, env3Rate, env3Sustain, velocityToFilter, filterKeyTrack;
    float auraAmount, auraMorph, harmonicGlowAmount, harmonicTilt, airTextureAmount, airTextureColor;
    float slowDriftAmount, sparkleColor;

    float shapedTone, shapedMotion, shapedBody, shapedSpace, shapedAir, shapedWarmth;

    ModelValues modulatedValues() const noexcept
    {
        ModelValues values {};
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = modulatedValue (settings[i], offsets[i]);
        return values;
    }
};

static_assert (sizeof (ModelInputs) == (2 * numModelParameters + 38) * 4, "ModelInputs must have no padding");

inline ModelInputs gatherModelInputs (const PresetRecord& s, const MacroScene& scene, const std::array<float, numModelParameters>& offsets) noexcept
{
    ModelInputs in;
    for (std::size_t i = 0; i < modelParameterFields.size(); ++i)
        in.settings[i] = s.*modelParameterFields[i];
    in.offsets = offsets;

    in.exciterTypeValue = s.aether;
    in.stringTypeValue = s.drift;
    in.bodyTypeSetting = s.morphMode;
    in.exciterMaterialVariant = s.halmoExciterMaterialVariant;
    in.bodyVariant = s.halmoBodyVariant;

    in.whiteNoiseMix = s.whiteNoiseMix;
    in.pinkNoiseMix = s.pinkNoiseMix;
    in.noiseColor = s.noiseColor;
    in.oscMix = s.oscMix;
    in.pulseWidth = s.pulseWidth;
    in.filterDrive = s.filterDrive;
    in.engine1Mix = s.engine1Mix;
    in.engine2Mix = s.engine2Mix;
    in.engine3Mix = s.engine3Mix;
    in.motion = s.motion;
    in.depth = s.depth;
    in.air = s.air;
    in.env2Amount = s.env2Amount;
    in.env2Rate = s.env2Rate;
    in.env3Amount = s.env3Amount;
    in.env3Rate = s.env3Rate;
    in.env3Sustain = s.env3Sustain;
    in.velocityToFilter = s.velocityToFilter;
    in.filterKeyTrack = s.filterKeyTrack;
    in.auraAmount = s.auraAmount;
    in.auraMorph = s.auraMorph;
    in.harmonicGlowAmount = s.harmonicGlowAmount;
    in.harmonicTilt = s.harmonicTilt;
    in.airTextureAmount = s.airTextureAmount;
    in.airTextureColor = s.airTextureColor;
    in.slowDriftAmount = s.slowDriftAmount;
    in.sparkleColor = s.sparkleColor;

    // The scene's shaped values are 0..1 already; the clamp only keeps a stray NaN out of the
    // voice's state, where several of them enter sums without a clamp of their own.
    in.shapedTone = clamp01 (scene.shapedTone);
    in.shapedMotion = clamp01 (scene.shapedMotion);
    in.shapedBody = clamp01 (scene.shapedBody);
    in.shapedSpace = clamp01 (scene.shapedSpace);
    in.shapedAir = clamp01 (scene.shapedAir);
    in.shapedWarmth = clamp01 (scene.shapedWarmth);
    return in;
}

//==============================================================================================
// The values of one sample that the steps hand on: the envelopes, the decay, the noise and the
// excitation in, then the exciter's output and the main loop's gain.
struct SampleValues
{
    float ampEnvelope = 0.0f;   // A
    float thirdEnvelope = 0.0f;
    float decay = 0.0f;         // D
    float noise = 0.0f;         // n
    float excitation = 0.0f;    // G
    float tone = 0.0f;          // the exciter's sine
    float exciterOutput = 0.0f; // E
    float loopGain = 0.0f;
};
} // namespace stringmodel
