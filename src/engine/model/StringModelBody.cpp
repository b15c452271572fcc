/*
 * Builds and runs the string model's modal body. buildBodyShape turns a body type's row, the body
 * variant and the model values into a BodyShape. buildStillBodyCoefficients and
 * moveBodyCoefficients turn that shape, the exciter record and the inputs into shared
 * BodyCoefficients; the still part must come first, because the moving part reads its satWeight1.
 * modeCosines gives each voice its resonator cosines from its pitch, optionally through a
 * ModeCosines cache, and modeFeedback scales them by the shared radii. bodyStep then advances the
 * body state kept in the SynthVoice by one sample and returns the four body outputs.
 */
#include "engine/model/StringModelBody.h"

#include "engine/model/StringModelSaturation.h"
#include "engine/voice/SynthVoice.h"

#include <cmath>
#include <limits>

namespace stringmodel
{
namespace
{
constexpr double twoPi = 6.283185307179586;
// The per-sample factor for resonators past the running mode count. From 1.0, it takes about
// 24,900 samples to fall below the smallest normal float (ln 1.18e-38 / ln 0.9965).
constexpr float inactiveModeDecay = 0.9965f;

// A resonator that stops running fades by a fixed factor per sample; the product would otherwise
// stall on a subnormal value for good.
inline float fadeInactive (float value) noexcept
{
    const float faded = value * inactiveModeDecay;
    // Flushing below the smallest normal float makes a faded state reach exact zero, which then
    // stays zero. Negative values fade symmetrically.
    return std::abs (faded) < std::numeric_limits<float>::min() ? 0.0f : faded;
}
} // namespace

// The performance mode is clamped to 0..3, so a negative mode behaves like 0 (four modes) and any
// mode above 3 behaves like 3. Mode 1 scales with load: 0 or 1 active voices give 4 modes, 2
// voices give 2, and 3 or more give 1. For example, mode 1 with five voices runs a single
// resonator.
int bodyModeCount (int performanceMode, int activeVoiceCount) noexcept
{
    switch (clampTo (performanceMode, 0, 3))
    {
        case 0: return 4;
        case 1: return activeVoiceCount < 2 ? 4 : (activeVoiceCount == 2 ? 2 : 1);
        default: return 1;
    }
}

BodyShape buildBodyShape (int bodyType, const ModelValues& m, const ModelInputs& in) noexcept
{
    using P = ModelParameter;

    // w is the variant's index divided by 6, and dv = 2w - 1. An index of 3 gives w 0.5 and dv 0,
    // which leaves the dv terms of the ratios below at no offset.
    const float w = static_cast<float> (valueToTypeIndex (in.bodyVariant)) / 6.0f;
    const float dv = 2.0f * w - 1.0f;

    // The type's row is nudged by w in a few type-specific fields, each clamped to 0..1 (b6 to
    // 0.08..1). Any type that clampTypeIndex maps outside the listed cases takes the crystal
    // adjustments.
    BodyShape b = bodyTypeRow (bodyType);
    switch (clampTypeIndex (bodyType))
    {
        case BodyType::wood:
            b.b0 = clamp01 (b.b0 + 0.08f + w * 0.1f);
            b.b15 = clamp01 (b.b15 + w * 0.1f);
            b.b7 = clamp01 (b.b7 + (1.0f - w) * 0.08f);
            break;
        case BodyType::glass:
            b.b1 = clamp01 (b.b1 + 0.08f + w * 0.12f);
            b.b16 = clamp01 (b.b16 + w * 0.14f);
            b.b20 = clamp01 (b.b20 + w * 0.1f);
            break;
        case BodyType::metal:
            b.b2 = clamp01 (b.b2 + 0.08f + w * 0.12f);
            b.b17 = clamp01 (b.b17 + w * 0.14f);
            b.b7 = clamp01 (b.b7 - w * 0.05f);
            break;
        case BodyType::hybrid:
            b.b0 = clamp01 (b.b0 + (1.0f - w) * 0.07f);
            b.b1 = clamp01 (b.b1 + (0.5f - std::abs (w - 0.5f)) * 0.14f);
            b.b2 = clamp01 (b.b2 + w * 0.07f);
            break;
        case BodyType::hollow:
            b.b4 = clamp01 (b.b4 + 0.08f + w * 0.18f);
            b.b18 = clamp01 (b.b18 + w * 0.18f);
            b.b8 = clamp01 (b.b8 + w * 0.1f);
            break;
        case BodyType::darkBody:
            b.b5 = clamp01 (b.b5 + 0.08f + w * 0.16f);
            b.b19 = clamp01 (b.b19 + w * 0.18f);
            b.b7 = clamp01 (b.b7 + w * 0.12f);
            break;
        case BodyType::crystal:
        default:
            b.b20 = clamp01 (b.b20 + 0.08f + w * 0.16f);
            b.b6 = clampTo (b.b6 + w * 0.08f, 0.08f, 1.0f);
            b.b1 = clamp01 (b.b1 + 0.05f + w * 0.12f);
            break;
    }

    // The macro inputs are clamped to 0..1 here. The body values read through m are used as they
    // come.
    const float auraA = clamp01 (in.auraAmount);
    const float auraM = clamp01 (in.auraMorph);
    const float glowA = clamp01 (in.harmonicGlowAmount);
    const float tilt = clamp01 (in.harmonicTilt);
    const float airA = clamp01 (in.airTextureAmount);
    const float airC = clamp01 (in.airTextureColor);
    const float drv = m[P::bodyDrive] * 0.04f;
    const float size = m[P::bodySize];

    // Ratios 1 to 3 go into locals from the row's b10..b12 first. Spread and warp offsets are
    // applied at the end under slightly wider limits. Example: size 0.5, dv 0, b10 1.0 gives (0.1
    // + 0.9) * 1.0 = 1.0, and spread 0.5 adds nothing, so b10 stays 1.0.
    b.b9 = clampTo ((size * 0.16f + 0.92f) * b.b9, 0.42f, 1.18f);
    const float ratio1 = clampTo ((size * 0.2f + 0.9f + dv * 0.02f) * b.b10, 0.78f, 2.28f);
    const float ratio2 = clampTo ((size * 0.24f + 0.88f + dv * 0.03f) * b.b11, 1.18f, 3.42f);
    const float ratio3 = clampTo ((size * 0.28f + 0.86f + dv * 0.04f) * b.b12, 1.7f, 5.0f);

    b.b4 = clamp01 (b.b4 + m[P::bodyCavity] * 0.25f + m[P::bodyThickness] * 0.07f + size * 0.06f + auraM * 0.08f + auraA * 0.04f);
    b.b6 = clampTo (b.b6 + m[P::bodyModalQ] * 0.22f + m[P::bodyResonance] * 0.14f + m[P::bodyDensity] * 0.06f
                        - m[P::bodyDamping] * 0.08f + glowA * 0.08f + tilt * 0.04f + airC * 0.03f,
                    0.08f, 1.0f);
    b.b13 = clampTo (b.b13 + m[P::bodyResonance] * 0.09f + drv + glowA * 0.09f + auraA * 0.04f, 0.04f, 0.58f);
    // b14 reads b19 as the type stage left it, before the dark and damping terms further down
    // raise b19. Reordering these lines would change the decay.
    b.b14 = clampTo (b.b14 + m[P::bodyDecay] * 0.34f + m[P::bodyThickness] * 0.08f - m[P::bodyDamping] * 0.2f
                         + glowA * 0.18f - b.b19 * 0.04f,
                     0.35f, 2.2f);
    b.b20 = clamp01 (b.b20 + m[P::bodyShimmer] * 0.28f + m[P::bodyAir] * 0.1f + airC * 0.12f + airA * 0.08f + glowA * 0.04f);
    // t17 and t16 collect the tilt, glow and air terms before the metal and glass terms are added
    // to them below.
    const float t17 = clamp01 (b.b17 + tilt * 0.12f + glowA * 0.08f + drv);
    const float t16 = clamp01 (b.b16 + m[P::bodyAir] * 0.12f + m[P::bodyShimmer] * 0.08f + airA * 0.16f + airC * 0.2f);
    b.b8 = clamp01 (b.b8 + size * 0.12f + m[P::bodyThickness] * 0.1f + m[P::bodyDensity] * 0.08f + auraA * 0.12f
                    + auraM * 0.06f + m[P::bodyDark] * 0.08f);
    b.b0 = clamp01 (b.b0 + m[P::bodyWood] * 0.22f + m[P::bodyDensity] * 0.04f - m[P::bodyGlass] * 0.04f);
    b.b15 = clamp01 (b.b15 + m[P::bodyWood] * 0.18f + m[P::bodyKnock] * 0.18f + m[P::bodyDrive] * 0.05f);
    b.b1 = clamp01 (b.b1 + m[P::bodyGlass] * 0.24f + m[P::bodyShimmer] * 0.06f + m[P::bodyAir] * 0.05f);
    b.b16 = clamp01 (t16 + m[P::bodyGlass] * 0.18f);
    b.b2 = clamp01 (b.b2 + m[P::bodyMetal] * 0.24f + m[P::bodyDensity] * 0.05f + drv);
    b.b17 = clamp01 (t17 + m[P::bodyMetal] * 0.2f);
    b.b5 = clamp01 (b.b5 + m[P::bodyDark] * 0.24f + m[P::bodyDamping] * 0.06f);
    b.b19 = clamp01 (b.b19 + m[P::bodyDark] * 0.22f + m[P::bodyDamping] * 0.18f);
    b.b7 = clamp01 (b.b7 + m[P::bodyDamping] * 0.16f + m[P::bodyThickness] * 0.04f - m[P::bodyAir] * 0.05f);
    b.b21 = clamp01 (b.b21 + m[P::bodyKnock] * 0.16f + m[P::bodyDrive] * 0.1f);
    b.b18 = clamp01 (b.b18 + m[P::bodyWarp] * 0.1f + m[P::bodySpread] * 0.07f);
    b.b10 = clampTo (ratio1 + (m[P::bodySpread] - 0.5f) * 0.16f, 0.78f, 2.3f);
    b.b11 = clampTo (ratio2 + (m[P::bodyWarp] - 0.5f) * 0.22f, 1.18f, 3.48f);
    b.b12 = clampTo (ratio3 + (m[P::bodySpread] - 0.5f) * 0.32f, 1.7f, 5.08f);
    return b;
}

float bodyBaseFrequency (float b8, float cavity, float modelPitch, double sampleRate) noexcept
{
    // Example: b8 0.5, cavity 0.2 and pitch 220 give (0.17 + 0.36 + 0.02) * 220 = 121 Hz. At 44.1
    // kHz the upper limit is 7056 Hz.
    return clampTo ((b8 * 0.34f + 0.36f + cavity * 0.1f) * modelPitch, 36.0f, static_cast<float> (0.16 * sampleRate));
}

float bodyModeFrequency (float baseFrequency, float ratio, double sampleRate) noexcept
{
    return clampTo (baseFrequency * ratio, 32.0f, static_cast<float> (0.43 * sampleRate));
}

float modeCosine (float frequency, double sampleRate) noexcept
{
    // The angle is computed in double and narrowed to float before the float cos is taken.
    return std::cos (static_cast<float> (twoPi * static_cast<double> (frequency) / sampleRate));
}

float ModeCosines::cosineFor (int mode, float frequency, double sampleRate) noexcept
{
    // A new sample rate invalidates every mode by setting its frequency to -1. No clamped mode
    // frequency (at least 32 Hz) can match that value.
    if (sampleRate != cachedSampleRate)
    {
        frequencies.fill (-1.0f);
        cachedSampleRate = sampleRate;
    }

    // mode is used as an index without a check, so it must be 0..3. Frequencies are compared
    // exactly, so any change, however small, recomputes that mode's cosine.
    const auto j = static_cast<std::size_t> (mode);
    if (frequencies[j] != frequency)
    {
        frequencies[j] = frequency;
        cosines[j] = modeCosine (frequency, sampleRate);
    }
    return cosines[j];
}

namespace
{
// The weights both parts of the body's coefficients read: bo4 (cavity and space) and bo5
// (darkness and tone), which follow from the records alone.
float cavityWeight (const BodyShape& b, const ModelInputs& in) noexcept { return clamp01 (in.shapedSpace * 0.18f + b.b4); }
// Both parts of the coefficients call these helpers, so bo4 and bo5 come out identical in both.
// The still part stores only bo4.
float darkWeight (const BodyShape& b, const ModelInputs& in) noexcept { return clamp01 ((1.0f - in.shapedTone) * 0.18f + b.b5); }
} // namespace

void buildStillBodyCoefficients (BodyCoefficients& k, const BodyShape& b, const ExciterRecord& exciter, const ModelInputs& in) noexcept
{
    // bodyDrive, brightness and the shape's x1 and x8 are the only exciter values read here.
    const ExciterShape& x = exciter.shape; // the body reads none of the velocity's part
    const float Y = exciter.bodyDrive;
    const float L = exciter.brightness;
    const float W = in.shapedWarmth;
    const float Sp = in.shapedSpace;
    const float Ai = in.shapedAir;

    k.inputDrive = L * 0.4f + 1.04f;

    // q1 mixes darkness, warmth and drive. bo1 mixes it with the wood weight b0, and satWeight1
    // keeps bo1 for the moving part.
    const float q1 = clamp01 ((1.0f - L) * 0.48f + W * 0.46f + Y * 0.18f);
    const float bo1 = clamp01 (b.b0 * 0.7f + q1 * 0.42f);
    const float bo4 = cavityWeight (b, in);
    const float bo5 = darkWeight (b, in);

    k.highFeed1 = L * 0.16f + 0.18f;
    k.lowFeed1 = Y * 0.24f + 0.62f;
    k.rate1 = clampTo (Y * 0.026f + 0.006f + W * 0.014f - bo5 * 0.0025f + (1.0f - b.b7) * 0.006f, 0.0025f, 0.066f);
    k.rate4 = clampTo (Y * 0.014f + 0.0038f + Sp * 0.005f - bo5 * 0.0015f + bo4 * 0.003f + b.b8 * 0.005f, 0.0015f, 0.044f);

    k.satDrive1 = bo1 * 0.35f + 1.35f;
    k.satWeight1 = bo1;
    k.satWeight4 = Y;

    k.excitationFromExciter = x.x8 * 0.08f + 0.1f;
    k.excitationFromExc4 = x.x8 * 0.03f + 0.03f;
    k.excitationFromExc5 = x.x1 * 0.024f + 0.018f;
    k.excitationFromHigh = L * 0.06f + 0.14f;
    k.excitationFromLow = Y * 0.05f + 0.05f;

    // q runs 0.25, 0.5, 0.75, 1.0 over the modes. Mode 0's output follows b8 and the rest follow
    // b6 plus the index. With b6 = 0.5, mode 1 gets 0.15 + 0.34 + 0.05 = 0.54.
    for (int j = 0; j < maxBodyModes; ++j)
    {
        const float q = static_cast<float> (j + 1) * 0.25f;
        k.modeOutput[(std::size_t) j] = j == 0 ? b.b8 * 0.3f + 0.72f : b.b6 * 0.3f + 0.34f + q * 0.1f;
    }
    k.modalDrive = b.b13 * 0.8f + 0.58f;

    // Bands 0..5 take their drive and weight from b15..b20 in order. The still part sets only
    // mixes 0, 3 and 4 and gain 3; the moving part fills the rest.
    k.bandDrive = { b.b15 * 0.7f + 1.0f, b.b16 * 0.9f + 1.0f, b.b17 * 1.05f + 1.0f,
                    b.b18 * 0.58f + 1.0f, b.b19 * 0.44f + 1.0f, b.b20 * 1.2f + 1.0f };
    k.bandWeight = { b.b15, b.b16, b.b17, b.b18, b.b19, b.b20 };
    k.bandMix[0] = bo1 * 0.15f + 0.08f;
    k.bandMix[3] = bo4 * 0.18f + 0.09f;
    k.bandMix[4] = b.b8 * 0.15f + 0.1f;
    k.bandGain[3] = clampTo (bo4 * 0.74f + 0.46f + b.b8 * 0.28f, 0.0f, 1.55f);
    k.outputMix = { Ai * 0.12f + 0.08f, W * 0.13f + 0.13f, L * 0.14f + 0.08f, bo4 * 0.12f + Y * 0.18f + 0.1f, b.b13 * 0.24f + 0.16f };

    k.bo4 = bo4;
}

void moveBodyCoefficients (BodyCoefficients& k, const BodyShape& b, const ExciterRecord& exciter, const StringShape& strings,
                           const ModelInputs& in, float B, float lfo1, float lfo2, int modeCount) noexcept
{
    const float Y = exciter.bodyDrive;
    const float L = exciter.brightness;
    const float K = exciter.lossMix;
    const float W = in.shapedWarmth;
    const float Mo = in.shapedMotion;
    const float Ai = in.shapedAir;
    const float T = in.shapedTone;

    // Only the magnitude of LFO 1 moves the input rate, scaled by motion. The result is kept
    // within 0.0025..0.12.
    k.inputRate = clampTo (std::abs (lfo1) * Mo * 0.012f + Y * 0.046f + 0.01f + W * 0.018f, 0.0025f, 0.12f);

    // q3 reads B, which already includes LFO 2, and q2 reads |lfo2|. Through them, both LFOs reach
    // the glass and metal weights bo2 and bo3.
    const float q3 = clamp01 (B * 0.34f + L * 0.58f + T * 0.1f + strings.s8);
    const float q2 = clamp01 (std::abs (lfo2) * 0.06f + L * 0.24f + Ai * 0.52f + in.sparkleColor * 0.16f + strings.s9);
    const float bo2 = clamp01 (b.b1 * 0.7f + q2 * 0.42f);
    const float bo3 = clamp01 (b.b2 * 0.7f + q3 * 0.42f);
    const float bo4 = cavityWeight (b, in);
    const float bo5 = darkWeight (b, in);

    k.rate2 = clampTo (bo2 * 0.22f + 0.04f + Mo * 0.035f + b.b6 * 0.05f, 0.024f, 0.39f);
    k.rate3 = clampTo (bo3 * 0.31f + 0.07f + B * 0.048f + b.b6 * 0.07f, 0.048f, 0.52f);

    k.satDrive2 = bo2 * 0.7f + 1.2f;
    k.satDrive3 = bo3 * 0.85f + 1.15f;
    k.satWeight2 = bo2;
    k.satWeight3 = bo3;

    const float G0 = bo4 * 0.28f + 1.0f + bo3 * 0.16f + bo2 * 0.14f + b.b21 * 0.12f;
    // Clamping to 0..4 keeps the loops over k.modeCount in modeFeedbackFrom and bodyStep within
    // the four-entry arrays.
    k.modeCount = clampTo (modeCount, 0, maxBodyModes);

    for (int j = 0; j < maxBodyModes; ++j)
    {
        const auto jj = static_cast<std::size_t> (j);
        const float q = static_cast<float> (j + 1) * 0.25f;
        // The pole radius is kept at or below 0.9994, so each running resonator decays. r = 0.99
        // gives twoRadius 1.98 and damping 0.9801, and the voice's cosine later turns twoRadius
        // into the feedback 2 r cos(w).
        const float r = clampTo (0.925f + b.b6 * 0.052f * b.b14 + b.b17 * 0.004f + b.b20 * q * 0.006f - b.b7 * q * 0.07f
                                     - b.b19 * q * 0.035f - bo5 * 0.034f + bo3 * 0.01f + bo2 * 0.008f - K * 0.01f,
                                 0.78f, 0.9994f);
        k.twoRadius[jj] = 2.0f * r;
        k.modeDamping[jj] = r * r;
        // Each mode's input gain grows with its index through q and scales with b13. With b13 at
        // 0, no excitation reaches the resonators.
        k.modeInput[jj] = (G0 + b.b20 * q * 0.1f + (1.0f - q) * b.b15 * 0.08f) * (q * 0.018f + 0.034f) * b.b13;
    }

    // satWeight1 was written by buildStillBodyCoefficients. `k` must already hold the still part
    // of the same records, or bo1 here is stale.
    const float bo1 = k.satWeight1;
    k.bandMix[1] = bo2 * 0.16f + 0.07f;
    k.bandMix[2] = bo3 * 0.17f + 0.07f;
    k.bandMix[5] = bo2 * 0.13f + 0.08f + b.b6 * 0.08f;
    k.bandGain[0] = clampTo (bo1 * 0.55f + 0.62f + b.b15 * 0.22f - bo2 * 0.1f, 0.0f, 1.35f);
    k.bandGain[1] = clampTo (bo2 * 0.62f + 0.48f + b.b16 * 0.22f + b.b20 * 0.16f, 0.0f, 1.45f);
    k.bandGain[2] = clampTo (bo3 * 0.66f + 0.5f + b.b17 * 0.24f - b.b19 * 0.1f, 0.0f, 1.5f);
    k.bandGain[4] = clampTo (b.b19 * 0.7f + 0.52f + b.b8 * 0.2f - bo2 * 0.18f, 0.0f, 1.45f);
    k.bandGain[5] = clampTo (b.b20 * 0.78f + 0.42f + bo2 * 0.26f + b.b6 * 0.18f, 0.0f, 1.55f);

    k.bo2 = bo2;
    k.bo3 = bo3;
    // The level trim is read by the loop and kept within 0.56..1.25. Darkness pulls it down;
    // glass, metal and shimmer push it up.
    k.bo9 = clampTo (1.0f - bo5 * 0.22f - b.b19 * 0.11f + bo2 * 0.065f + bo3 * 0.05f + b.b20 * 0.05f + b.b18 * 0.02f + b.b15 * 0.012f,
                     0.56f, 1.25f);
}

ModeCosineSet modeCosines (const BodyCoefficients& k, const BodyShape& b, float modelPitch, double sr, ModeCosines* cosines) noexcept
{
    // The base frequency uses the stored cavity weight bo4 and b8. The four ratios b9..b12 then
    // scale it per mode.
    const float fb = bodyBaseFrequency (b.b8, k.bo4, modelPitch, sr);
    const std::array<float, maxBodyModes> ratios { b.b9, b.b10, b.b11, b.b12 };

    ModeCosineSet set {};
    for (int j = 0; j < maxBodyModes; ++j)
    {
        const auto jj = static_cast<std::size_t> (j);
        const float f = bodyModeFrequency (fb, ratios[jj], sr);
        // With or without a cache, every value comes from modeCosine on the same frequency and
        // rate, so the results match bit for bit.
        set[jj] = cosines != nullptr ? cosines->cosineFor (j, f, sr) : modeCosine (f, sr);
    }
    return set;
}

ModeFeedback modeFeedback (const BodyCoefficients& k, const BodyShape& b, float modelPitch, double sr, ModeCosines* cosines) noexcept
{
    return modeFeedbackFrom (k, modeCosines (k, b, modelPitch, sr, cosines));
}

BodyOutputs bodyStep (const BodyCoefficients& k, const ModeFeedback& feedback, float E, SynthVoice& voice) noexcept
{
    const float pA = voice.pickA;
    const float pH = voice.pickHigh;
    const float pS = voice.pickSlow;

    BodyOutputs o {};

    // Order matters in this block: bo0 reads the updated bodyInput, body2 reads it too, body3
    // reads the new body2, and body4 reads the new body1 and bo0.
    voice.bodyInput += (pA - voice.bodyInput) * k.inputRate;
    o.bo0 = saturate ((voice.bodyInput * 0.62f + pA * 0.78f) * k.inputDrive);

    // Each follower is a one-pole smoother, x += (target - x) * rate. With rate 0.01, x covers 1%
    // of the gap per sample.
    voice.body1 += (k.highFeed1 * pH + k.lowFeed1 * pA - voice.body1) * k.rate1;
    voice.body2 += (pH - voice.bodyInput * 0.42f - voice.body2) * k.rate2;
    voice.body3 += (pH - pA * 0.28f + voice.body2 * 0.22f - voice.body3) * k.rate3;
    voice.body4 += (voice.body1 * 0.72f + o.bo0 * 0.34f + pA * 0.16f - voice.body4) * k.rate4;

    const TanhPair t12 = saturatePair (k.satDrive1 * voice.body1, k.satDrive2 * voice.body2);
    const TanhPair t34 = saturatePair (k.satDrive3 * voice.body3, voice.body4 * 1.42f);
    const float sat1 = t12.first * k.satWeight1;
    const float sat2 = t12.second * k.satWeight2;
    const float sat3 = t34.first * k.satWeight3;
    const float sat4 = t34.second * k.satWeight4;

    // The excitation mixes the exciter output, its exc4 and exc5 states, both pick signals and a
    // share of the fourth saturated band.
    const float X = k.excitationFromExciter * E + k.excitationFromExc4 * voice.exc4 + k.excitationFromExc5 * voice.exc5
                    + k.excitationFromHigh * pH + k.excitationFromLow * pA + sat4 * 0.05f;

    // A fixed trip count: the compiler unrolls the resonators.
    float modalSum = 0.0f;
    // Resonators past modeCount are not run but fade. Restoring a mode later resumes it from its
    // faded state, not from silence.
    for (std::size_t j = 0; j < maxBodyModes; ++j)
    {
        if (static_cast<int> (j) < k.modeCount)
        {
            // This is the two-pole recursion y = 2 r cos(w) y1 + gain * X - r^2 y2. The ±4 clamp
            // bounds the state if the feedback and input drive it hard.
            const float y = clampTo (feedback[j] * voice.modeY1[j] + k.modeInput[j] * X - k.modeDamping[j] * voice.modeY2[j],
                                     -4.0f, 4.0f);
            voice.modeY2[j] = voice.modeY1[j];
            voice.modeY1[j] = y;
            modalSum += y * k.modeOutput[j];
        }
        else
        {
            voice.modeY1[j] = fadeInactive (voice.modeY1[j]);
            voice.modeY2[j] = fadeInactive (voice.modeY2[j]);
        }
    }

    // Inactive modes add nothing to modalSum. With modeCount 0, bo6 is the saturation of zero.
    o.bo6 = saturate (k.modalDrive * modalSum);

    // Bands 1 and 5 do without the modal sum; the others wait for it.
    const auto& drive = k.bandDrive;
    const auto& weight = k.bandWeight;
    // Bands 0 and 4 read only the followers and exc4; the four other bands also take the modal
    // output bo6.
    const TanhPair t15 = saturatePair ((voice.exc4 * 0.34f + voice.body1 * 0.72f + voice.body4 * 0.16f) * drive[0],
                                       (voice.body1 * 0.48f + voice.body4 * 0.46f - voice.body2 * 0.12f - voice.body3 * 0.1f) * drive[4]);
    const TanhPair t23 = saturatePair ((voice.exc5 * 0.24f + voice.body2 * 0.76f + o.bo6 * 0.26f) * drive[1],
                                       (voice.body3 * 0.82f + voice.exc5 * 0.3f + o.bo6 * 0.3f) * drive[2]);
    const TanhPair t46 = saturatePair ((voice.body1 * 0.24f + voice.body4 * 0.82f + o.bo6 * 0.42f) * drive[3],
                                       (voice.body2 * 0.58f + voice.body3 * 0.28f + pS * 0.22f + o.bo6 * 0.34f) * drive[5]);
    const float c1 = t15.first * weight[0];
    const float c2 = t23.first * weight[1];
    const float c3 = t23.second * weight[2];
    const float c4 = t46.first * weight[3];
    const float c5 = t15.second * weight[4];
    const float c6 = t46.second * weight[5];

    const auto& mix = k.bandMix;
    const auto& gain = k.bandGain;
    // Each band's contribution is its mix times its gain times its weighted saturated value.
    o.bo7 = mix[1] * c2 * gain[1] + mix[0] * c1 * gain[0] + mix[2] * c3 * gain[2] + mix[3] * c4 * gain[3] + mix[4] * c5 * gain[4]
            + mix[5] * c6 * gain[5];

    const auto& out = k.outputMix;
    // The body output adds the four weighted saturations, the modal output and the band sum, with
    // mixes fixed by the still part.
    o.bo8 = out[0] * sat2 + out[1] * sat1 + out[2] * sat3 + out[3] * sat4 + out[4] * o.bo6 + o.bo7;
    return o;
}
} // namespace stringmodel
