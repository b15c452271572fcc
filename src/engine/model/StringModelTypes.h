#pragma once

#include <array>
#include <cmath>

// The string model's three type tables (exciter, string, body), their record types and the
// conversions between a 0..1 parameter value and a type index. The patch generators write types
// with the same conversions the voices read them with, so both sides live here.
namespace stringmodel
{
constexpr int numTypes = 7;

struct ExciterType
{
    enum : int { finger, pick, felt, wood, metal, bow, hammer };
};

struct StringType
{
    enum : int { pure, dual, harmonic, bowed, damped, bass, overtone };
};

// In the order of the body-type choices.
struct BodyType
{
    enum : int { wood, glass, metal, hybrid, hollow, darkBody, crystal };
};

//==============================================================================================
// Every clamp of the model goes through these. A NaN fails both comparisons and lands on the
// lower bound: a preset file may hold "nan", and one bad value must not lodge in a voice.
template <typename T>
constexpr T clampTo (T value, T low, T high) noexcept
{
    return value > low ? (value < high ? value : high) : low;
}

constexpr float clamp01 (float value) noexcept { return clampTo (value, 0.0f, 1.0f); }

constexpr float blend01 (float from, float to, float amount) noexcept { return clamp01 (from + (to - from) * amount); }

constexpr float toBipolar (float value) noexcept { return (value - 0.5f) * 2.0f; }

constexpr int clampTypeIndex (int index) noexcept { return index < 0 ? 0 : (index > numTypes - 1 ? numTypes - 1 : index); }

// Nearest type, ties to even (a product of 1.5 and one of 2.5 both give 2). The clamp comes
// first, so a NaN becomes type 0 and never reaches the float-to-int conversion.
inline int valueToTypeIndex (float value) noexcept
{
    const float product = clamp01 (value) * 6.0f;
    return clampTypeIndex (static_cast<int> (std::nearbyint (product)));
}

constexpr float typeIndexToValue (int index) noexcept { return static_cast<float> (clampTypeIndex (index)) / 6.0f; }

//==============================================================================================
// Field numbers follow the rows of the type tables; a comment names each field's role.
struct ExciterShape
{
    float x0;  // strike hardness: exciter brightness, strike level, stretch
    float x1;  // tone: filter rates, tone sine, body excitation
    float x2;  // noise-floor weight
    float x3;  // sustained excitation weight
    float x4;  // decay-envelope speed
    float x5;  // loop-gain reduction
    float x6;  // burst weight
    float x7;  // blur: smoothing of the noise
    float x8;  // body send
    float x9;  // friction
    float x10; // thump
};

struct StringShape
{
    float s0;  // main pitch ratio
    float s1;  // second-string pitch ratio
    float s2;  // second-string filter and band weight
    float s3;  // second-string gain offset
    float s4;  // exciter feed into the second string
    float s5;  // loss
    float s6;  // stretch
    float s7;  // body drive
    float s8;  // body metal tilt
    float s9;  // body glass tilt
    float s10; // excitation amplitude and second-string drive
    float s11; // output gain
    float s12; // second-string filter offset
    float s13, s14, s15, s16, s17, s18; // output weights
    float s19; // main loop-filter offset
    float s20; // main loop-gain offset
    float s21; // unused by the model
    float s22; // dual weight
    float s23; // harmonic weight
    float s24; // bow weight
    float s25; // damping weight
    float s26; // body weight
    float s27; // overtone weight
};

struct BodyShape
{
    float b0, b1, b2; // wood, glass and metal weights
    float b3;         // unused by the model
    float b4;         // cavity weight
    float b5;         // darkness
    float b6;         // modal quality
    float b7;         // mode damping
    float b8;         // body size: base-frequency scale and band weight
    float b9, b10, b11, b12; // the four mode ratios
    float b13;        // modal excitation gain
    float b14;        // resonance
    float b15, b16, b17, b18, b19, b20; // weights of the six saturated bands
    float b21;        // excitation boost
};

//==============================================================================================
constexpr std::array<ExciterShape, numTypes> exciterTypeTable { {
    //  x0     x1     x2     x3    x4      x5      x6      x7     x8     x9     x10
    { 0.12f, 0.16f, 0.10f, 0.0f, 0.48f,  0.05f,  0.0f,   0.92f, 0.46f, 0.0f,  0.10f },  // finger
    { 0.78f, 0.82f, 0.62f, 0.0f, 1.34f,  0.01f,  0.052f, 0.16f, 0.48f, 0.0f,  0.015f }, // pick
    { 0.22f, 0.18f, 0.24f, 0.0f, 0.38f,  0.06f,  0.002f, 0.96f, 0.86f, 0.0f,  0.30f },  // felt
    { 0.58f, 0.38f, 0.50f, 0.0f, 0.86f,  0.03f,  0.018f, 0.54f, 0.98f, 0.0f,  0.22f },  // wood
    { 0.96f, 1.00f, 0.96f, 0.0f, 1.55f,  0.0f,   0.074f, 0.06f, 0.38f, 0.0f,  0.0f },   // metal
    { 0.30f, 0.46f, 0.22f, 1.0f, 0.34f, -0.018f, 0.0f,   0.82f, 0.34f, 0.96f, 0.02f },  // bow
    { 1.00f, 0.60f, 0.76f, 0.0f, 1.68f,  0.038f, 0.04f,  0.34f, 1.00f, 0.0f,  0.34f },  // hammer
} };

constexpr std::array<StringShape, numTypes> stringTypeTable { {
    //  s0    s1      s2      s3       s4     s5      s6      s7     s8     s9     s10    s11    s12     s13
    //  s14     s15     s16    s17    s18     s19     s20     s21   s22    s23    s24    s25    s26    s27
    { 1.0f, 1.0f,   0.018f, -0.074f, 0.14f,  0.0f,   0.0f,   0.0f,  0.0f,  0.0f,  0.0f,  1.0f,  -0.03f,  0.6f,
      0.105f, 0.028f, 0.15f, 0.04f, 0.1f,  -0.035f, -0.01f,  0.0f, 0.0f,  0.0f,  0.0f,  0.0f,  0.0f,  0.0f },  // pure
    { 1.0f, 1.009f, 0.52f,  -0.004f, 0.62f, -0.026f, 0.045f, 0.09f, 0.06f, 0.06f, 0.04f, 1.04f,  0.045f, 0.41f,
      0.16f,  0.065f, 0.26f, 0.1f,  0.58f,  0.018f,  0.01f,  0.0f, 0.86f, 0.08f, 0.0f,  0.0f,  0.0f,  0.06f }, // dual
    { 1.0f, 2.0f,   0.54f,  -0.03f,  0.36f,  0.014f, 0.18f, -0.04f, 0.15f, 0.18f, 0.0f,  0.88f,  0.09f,  0.3f,
      0.13f,  0.04f,  0.16f, 0.12f, 0.66f,  0.07f,  -0.004f, 0.0f, 0.04f, 0.92f, 0.0f,  0.0f,  0.0f,  0.36f }, // harmonic
    { 1.0f, 0.997f, 0.32f,   0.02f,  0.22f, -0.074f, 0.012f, 0.11f, 0.01f, 0.02f, 0.72f, 0.98f,  0.035f, 0.34f,
      0.22f,  0.07f,  0.34f, 0.13f, 0.4f,  -0.018f,  0.018f, 0.0f, 0.1f,  0.04f, 0.92f, 0.0f,  0.1f,  0.04f }, // bowed
    { 1.0f, 0.75f,  0.02f,  -0.235f, 0.08f,  0.33f, -0.05f, -0.09f, -0.06f, -0.1f, 0.0f,  0.68f, -0.07f,  0.32f,
      0.055f, 0.022f, 0.07f, 0.02f, 0.035f, -0.08f, -0.045f, 0.0f, 0.0f,  0.0f,  0.0f,  0.96f, 0.0f,  0.0f },  // damped
    { 0.5f, 1.0f,   0.34f,  -0.014f, 0.42f,  0.02f, -0.13f,  0.24f, -0.12f, -0.14f, 0.05f, 1.06f, -0.052f, 0.64f,
      0.2f,   0.08f,  0.43f, 0.17f, 0.24f, -0.072f,  0.008f, 0.0f, 0.12f, 0.0f,  0.04f, 0.0f,  0.96f, 0.0f },  // bass
    { 1.0f, 3.0f,   0.62f,  -0.058f, 0.3f,   0.06f,  0.27f, -0.11f, 0.25f, 0.34f, 0.0f,  0.78f,  0.12f,  0.24f,
      0.095f, 0.036f, 0.12f, 0.15f, 0.78f,  0.115f, -0.01f,  0.0f, 0.0f,  0.34f, 0.0f,  0.0f,  0.0f,  1.0f },  // overtone
} };

constexpr std::array<BodyShape, numTypes> bodyTypeTable { {
    //  b0     b1     b2    b3    b4     b5     b6     b7     b8     b9     b10    b11    b12
    //  b13    b14    b15    b16    b17    b18    b19    b20    b21
    { 0.98f, 0.08f, 0.06f, 0.0f, 0.14f, 0.22f, 0.34f, 0.82f, 0.76f, 0.64f, 1.18f, 1.92f, 2.86f,
      0.18f, 0.74f, 0.92f, 0.04f, 0.04f, 0.16f, 0.2f,  0.03f, 0.58f }, // wood
    { 0.1f,  1.0f,  0.22f, 0.0f, 0.14f, 0.03f, 0.86f, 0.2f,  0.18f, 1.18f, 2.02f, 3.08f, 4.84f,
      0.24f, 1.2f,  0.04f, 0.94f, 0.18f, 0.08f, 0.02f, 0.72f, 0.3f },  // glass
    { 0.06f, 0.2f,  1.0f,  0.0f, 0.08f, 0.16f, 0.94f, 0.16f, 0.3f,  0.96f, 1.56f, 2.74f, 4.36f,
      0.28f, 1.34f, 0.04f, 0.18f, 1.0f,  0.06f, 0.1f,  0.24f, 0.52f }, // metal
    { 0.56f, 0.5f,  0.48f, 0.0f, 0.18f, 0.1f,  0.6f,  0.44f, 0.48f, 0.76f, 1.48f, 2.42f, 3.72f,
      0.2f,  1.0f,  0.38f, 0.42f, 0.42f, 0.22f, 0.08f, 0.32f, 0.42f }, // hybrid
    { 0.42f, 0.16f, 0.12f, 0.0f, 0.9f,  0.22f, 0.48f, 0.6f,  0.98f, 0.42f, 0.86f, 1.44f, 2.28f,
      0.26f, 0.92f, 0.36f, 0.08f, 0.08f, 1.0f,  0.2f,  0.04f, 0.46f }, // hollow
    { 0.76f, 0.05f, 0.24f, 0.0f, 0.24f, 0.96f, 0.38f, 0.9f,  0.88f, 0.52f, 1.04f, 1.86f, 2.66f,
      0.16f, 0.66f, 0.7f,  0.03f, 0.2f,  0.34f, 1.0f,  0.02f, 0.4f },  // dark body
    { 0.04f, 1.0f,  0.42f, 0.0f, 0.08f, 0.02f, 0.98f, 0.1f,  0.14f, 1.62f, 2.72f, 4.24f, 6.18f,
      0.3f,  1.48f, 0.02f, 0.92f, 0.28f, 0.04f, 0.0f,  1.0f,  0.36f }, // crystal
} };

// Out-of-range types take the nearest row: negative gives the first, above 6 the last.
constexpr const ExciterShape& exciterTypeRow (int type) noexcept { return exciterTypeTable[static_cast<std::size_t> (clampTypeIndex (type))]; }
constexpr const StringShape& stringTypeRow (int type) noexcept { return stringTypeTable[static_cast<std::size_t> (clampTypeIndex (type))]; }
constexpr const BodyShape& bodyTypeRow (int type) noexcept { return bodyTypeTable[static_cast<std::size_t> (clampTypeIndex (type))]; }
} // namespace stringmodel
