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
