#pragma once

// The macros, effect amounts, switches and body type turned into the derived values that the
// render, layers, filters, textures, string model and matrix read. Computed once per render call
// and once per note; all values are limited as their names suggest (shaped values 0..1, bipolar
// values -1..1).
struct MacroScene
{
    float shapedAether = 0.0f;
    float shapedDrift = 0.0f;
    float shapedTone = 0.0f;
    float shapedMotion = 0.0f;
    float shapedBody = 0.0f;
    float shapedWidth = 0.0f;
    float shapedSpace = 0.0f;
    float shapedAir = 0.0f;
    float shapedWarmth = 0.0f;
    float shapedGlass = 0.0f;
    float shapedGlow = 0.0f;
    bool infinite = false;
    bool breathe = false;

    float aetherBipolar = 0.0f;
    float toneBipolar = 0.0f;
    float motionBipolar = 0.0f;
    float bodyBipolar = 0.0f;
    float widthBipolar = 0.0f;
    float spaceBipolar = 0.0f;
    float airBipolar = 0.0f;
    float warmthBipolar = 0.0f;

    float unisonSpreadCents = 0.0f;
    float oscillatorMix = 0.0f;
    float driveAmount = 0.0f;
    float driveNormalised = 0.0f;
    float airSquared = 0.0f;
    float brightnessBlend = 0.0f;
    float woodiness = 0.0f;
    float aetherClamped = 0.0f;
};

// Everything the scene is derived from: the nine macros, the two effect amounts and the two
// switches as the parameters hold them (switches 0 or 1), and five values of the settings snapshot.
struct MacroSceneInputs
{
    float aether = 0.0f;
    float drift = 0.0f;
    float tone = 0.0f;
    float motion = 0.0f;
    float depth = 0.0f;
    float width = 0.0f;
    float space = 0.0f;
    float air = 0.0f;
    float warmth = 0.0f;
    float sparkleAmount = 0.0f;
    float glowAmount = 0.0f;
    float infinite = 0.0f;
    float breathe = 0.0f;

    int morphMode = 0;
    float internalMotion2 = 0.0f;
    float unisonSpread = 0.0f;
    float oscMix = 0.0f;
    float filterDrive = 0.0f;
};

// Pure arithmetic: the same inputs always give the same scene.
MacroScene deriveMacroScene (const MacroSceneInputs& inputs) noexcept;
