/*
 * Turns the macro values into a shaped MacroScene. Each macro is curved and lightly coupled to the
 * others, then pulled toward the selected body type's character by a table of nudges. The pull
 * grows with aether and depth. Derived drive, mix, spread and brightness values follow from the
 * shaped results. Engine::computeMacroScene fills the inputs from live parameter values where
 * present, otherwise from the preset snapshot, using a table whose order matches liveMacroValues.
 */
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace
{
float clamp01 (float x) noexcept { return juce::jlimit (0.0f, 1.0f, x); }

// Maps 0, 0.5 and 1 to themselves and flattens both ends, for example 0.25 gives 2.5 * 0.0625 =
// 0.156.
float smoothStep (float x) noexcept { return (3.0f - 2.0f * x) * (x * x); }

// Maps 0..1 to -1..1, with 0.5 giving 0.
float bipolar (float x) noexcept { return 2.0f * (x - 0.5f); }

// A power curve on a 0..1 macro. The base is floored at 0 so that a stray negative value gives
// 0 rather than NaN.
float powerCurve (float x, float exponent) noexcept { return clamp01 (std::pow (std::max (x, 0.0f), exponent)); }

// The values a body type pulls towards its character.
enum SceneValue { tone, motion, body, width, space, air, warmth, glass, glow, numSceneValues };

enum class NudgeForm
{
    towardTarget, // towards the target clamp01 (slope * x + offset)
    scaleBy       // towards slope * x
};

struct Nudge
{
    SceneValue value;
    NudgeForm form;
    float slope;
    float offset;
};

struct BodyTypeCharacter
{
    // Only the first numNudges entries are read; the remaining entries stay default.
    int numNudges;
    std::array<Nudge, 6> nudges;
};

constexpr auto toward = NudgeForm::towardTarget;
constexpr auto scale = NudgeForm::scaleBy;

// Rows in the order of the body types: Wood, Glass, Metal, Hybrid, Hollow, Dark Body, Crystal.
constexpr std::array<BodyTypeCharacter, 7> bodyTypeCharacters { {
    { 5, { { { warmth, toward, 1.18f, 0.24f }, { body, toward, 1.08f, 0.16f }, { air, scale, 0.72f, 0.0f }, { tone, toward, 0.82f, 0.1f }, { glow, toward, 1.0f, 0.1f } } } },
    { 5, { { { air, toward, 1.16f, 0.24f }, { glass, toward, 1.2f, 0.2f }, { width, toward, 1.0f, 0.12f }, { warmth, scale, 0.7f, 0.0f }, { tone, toward, 1.0f, 0.1f } } } },
    { 5, { { { tone, toward, 1.12f, 0.18f }, { glass, toward, 1.0f, 0.16f }, { body, toward, 1.0f, 0.1f }, { warmth, scale, 0.62f, 0.0f }, { motion, toward, 0.76f, 0.08f } } } },
    { 4, { { { warmth, toward, 0.94f, 0.08f }, { air, toward, 0.94f, 0.08f }, { tone, toward, 0.94f, 0.08f }, { body, toward, 0.96f, 0.08f } } } },
    { 5, { { { space, toward, 1.12f, 0.18f }, { body, toward, 1.12f, 0.16f }, { tone, scale, 0.78f, 0.0f }, { glass, scale, 0.58f, 0.0f }, { width, toward, 1.0f, 0.1f } } } },
    { 6, { { { warmth, toward, 1.1f, 0.22f }, { body, toward, 1.18f, 0.2f }, { tone, scale, 0.58f, 0.0f }, { air, scale, 0.46f, 0.0f }, { glass, scale, 0.42f, 0.0f }, { glow, toward, 1.0f, 0.16f } } } },
    { 5, { { { air, toward, 1.2f, 0.3f }, { glass, toward, 1.24f, 0.26f }, { tone, toward, 1.08f, 0.16f }, { width, toward, 1.0f, 0.18f }, { warmth, scale, 0.42f, 0.0f } } } },
} };

float applyNudge (const Nudge& nudge, float x, float strength) noexcept
{
    const float target = nudge.form == NudgeForm::towardTarget ? clamp01 (nudge.slope * x + nudge.offset)
                                                               : nudge.slope * x;
    return clamp01 (x + (target - x) * strength);
}

// The macro values the scene reads live from the parameters, each with its snapshot fallback.
struct LiveMacroParameter
{
    const char* parameterId;
    // Pointer to the MacroSceneInputs field that receives this macro's value.
    float MacroSceneInputs::*input;
    float (*snapshotValue) (const PresetRecord&);
};

constexpr float switchValue (bool on) noexcept { return on ? 1.0f : 0.0f; }

// Entry i pairs with liveMacroValues[i] and liveMacroParameterId(i), so the order must stay in
// step. Switch snapshots read as 1 or 0.
const std::array<LiveMacroParameter, Engine::numLiveMacroParameters> liveMacroParameters { {
    { "aether", &MacroSceneInputs::aether, [] (const PresetRecord& s) { return s.aether; } },
    { "drift", &MacroSceneInputs::drift, [] (const PresetRecord& s) { return s.drift; } },
    { "tone", &MacroSceneInputs::tone, [] (const PresetRecord& s) { return s.tone; } },
    { "motion", &MacroSceneInputs::motion, [] (const PresetRecord& s) { return s.motion; } },
    { "depth", &MacroSceneInputs::depth, [] (const PresetRecord& s) { return s.depth; } },
    { "width", &MacroSceneInputs::width, [] (const PresetRecord& s) { return s.width; } },
    { "space", &MacroSceneInputs::space, [] (const PresetRecord& s) { return s.space; } },
    { "air", &MacroSceneInputs::air, [] (const PresetRecord& s) { return s.air; } },
    { "warmth", &MacroSceneInputs::warmth, [] (const PresetRecord& s) { return s.warmth; } },
    { "sparkleAmount", &MacroSceneInputs::sparkleAmount, [] (const PresetRecord& s) { return s.sparkleAmount; } },
    { "glowAmount", &MacroSceneInputs::glowAmount, [] (const PresetRecord& s) { return s.glowAmount; } },
    { "infinite", &MacroSceneInputs::infinite, [] (const PresetRecord& s) { return switchValue (s.infinite); } },
    { "breathe", &MacroSceneInputs::breathe, [] (const PresetRecord& s) { return switchValue (s.breathe); } },
} };
} // namespace

MacroScene deriveMacroScene (const MacroSceneInputs& in) noexcept
{
    // Exponents below 1 lift low settings and those above 1 lower them, for example drift 0.5
    // gives 0.5^1.28 ≈ 0.41.
    const float shapedAether = powerCurve (in.aether, 0.9f);
    const float shapedDrift = powerCurve (in.drift, 1.28f);
    const float toneCurve = smoothStep (clamp01 (in.tone));
    const float motionCurve = smoothStep (clamp01 (in.motion));
    const float bodyCurve = powerCurve (in.depth, 0.82f);
    const float widthCurve = smoothStep (clamp01 (in.width));
    const float spaceCurve = powerCurve (in.space, 0.92f);
    const float airCurve = powerCurve (in.air, 1.08f);
    const float warmthCurve = smoothStep (clamp01 (in.warmth));
    const float glassCurve = powerCurve (in.sparkleAmount, 1.16f);
    const float glowCurve = powerCurve (in.glowAmount, 1.04f);

    // The macros lean on each other a little: bright air lifts the tone, a dark tone adds warmth.
    std::array<float, numSceneValues> v {};
    // For example, air 1, warmth 0 and tone 0.5 give 0.08 * 0.5 + 0.5 = 0.54.
    v[tone] = clamp01 (0.08f * std::max (airCurve - 0.5f, 0.0f) + toneCurve - 0.06f * std::max (warmthCurve - 0.5f, 0.0f));
    v[motion] = clamp01 (0.08f * shapedDrift + motionCurve + 0.05f * in.internalMotion2);
    v[body] = bodyCurve;
    v[width] = widthCurve;
    // Uses the coupled motion value, so motion must be set first.
    v[space] = clamp01 (0.06f * widthCurve + spaceCurve + 0.03f * v[motion]);
    v[air] = clamp01 (0.05f * std::max (toneCurve - 0.5f, 0.0f) + airCurve);
    v[warmth] = clamp01 (0.08f * std::max (-2.0f * (toneCurve - 0.5f), 0.0f) + warmthCurve);
    v[glass] = glassCurve;
    v[glow] = glowCurve;

    // The body type's character takes over more as the exciter and body macros rise.
    const float strength = clamp01 (0.42f * shapedAether + 0.32f + 0.26f * bodyCurve);
    // An out-of-range morph mode is clamped to the nearest of the seven rows.
    const auto& character = bodyTypeCharacters[(size_t) juce::jlimit (0, 6, in.morphMode)];
    for (int i = 0; i < character.numNudges; ++i)
    {
        const auto& nudge = character.nudges[(size_t) i];
        v[nudge.value] = applyNudge (nudge, v[nudge.value], strength);
    }

    MacroScene scene;
    scene.shapedAether = shapedAether;
    scene.shapedDrift = shapedDrift;
    scene.shapedTone = v[tone];
    scene.shapedMotion = v[motion];
    scene.shapedBody = v[body];
    scene.shapedWidth = v[width];
    scene.shapedSpace = v[space];
    scene.shapedAir = v[air];
    scene.shapedWarmth = v[warmth];
    scene.shapedGlass = v[glass];
    scene.shapedGlow = v[glow];
    // Switches count as on from 0.5 up, matching the 1 or 0 given by switchValue.
    scene.infinite = in.infinite >= 0.5f;
    scene.breathe = in.breathe >= 0.5f;

    scene.aetherBipolar = bipolar (scene.shapedAether);
    scene.toneBipolar = bipolar (scene.shapedTone);
    scene.motionBipolar = bipolar (scene.shapedMotion);
    scene.bodyBipolar = bipolar (scene.shapedBody);
    scene.widthBipolar = bipolar (scene.shapedWidth);
    scene.spaceBipolar = bipolar (scene.shapedSpace);
    scene.airBipolar = bipolar (scene.shapedAir);
    scene.warmthBipolar = bipolar (scene.shapedWarmth);

    // The spread is clamped to 0..34 cents.
    scene.unisonSpreadCents = juce::jlimit (0.0f, 34.0f, 4.0f * scene.shapedBody + in.unisonSpread + 3.0f * scene.shapedWidth + 3.0f * scene.shapedDrift);
    scene.oscillatorMix = juce::jlimit (0.18f, 0.82f, 0.08f * scene.shapedBody + in.oscMix + 0.06f * scene.shapedAether);
    // Drive is clamped to 0..5, and driveNormalised divides by that same 5.
    scene.driveAmount = juce::jlimit (0.0f, 5.0f, 0.65f * std::max (scene.shapedAether, 0.0f) + in.filterDrive + 0.3f * std::max (scene.shapedWarmth, 0.0f));
    scene.driveNormalised = clamp01 (scene.driveAmount / 5.0f);
    scene.airSquared = clamp01 (scene.shapedAir * scene.shapedAir);
    scene.brightnessBlend = clamp01 (0.58f * scene.shapedTone + 0.42f * scene.shapedAir);
    scene.woodiness = clamp01 (0.18f * (1.0f - scene.shapedTone) + 0.78f * scene.shapedWarmth);
    scene.aetherClamped = clamp01 (scene.shapedAether);
    return scene;
}

// The index must lie between 0 and numLiveMacroParameters - 1; it is not checked.
const char* Engine::liveMacroParameterId (int index) noexcept
{
    return liveMacroParameters[static_cast<size_t> (index)].parameterId;
}

MacroScene Engine::computeMacroScene() const
{
    MacroSceneInputs inputs;
    inputs.morphMode = settings.morphMode;
    inputs.internalMotion2 = settings.internalMotion2;
    inputs.unisonSpread = settings.unisonSpread;
    inputs.oscMix = settings.oscMix;
    inputs.filterDrive = settings.filterDrive;

    for (size_t i = 0; i < liveMacroParameters.size(); ++i)
    {
        const auto& parameter = liveMacroParameters[i];
        const auto* live = liveMacroValues[i];
        // A relaxed load takes the latest live value. When the slot is null, the preset snapshot
        // value is used instead.
        inputs.*parameter.input = live != nullptr ? live->load (std::memory_order_relaxed) : parameter.snapshotValue (settings);
    }

    return deriveMacroScene (inputs);
}
