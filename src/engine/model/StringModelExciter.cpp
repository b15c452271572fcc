/*
 * Turns the model's parameter values, settings and adjusted string record into an exciter record,
 * then into per-voice and shared coefficients, and runs the per-sample exciter step.
 * buildExciterRecord comes first, and everything else reads its record. exciterStrike completes
 * the velocity-dependent parts for one voice. buildExciterCoefficients and exciterToneRate give
 * the values shared by voices. exciterStep then advances six one-pole filter states held in
 * SynthVoice, reading the strike, the coefficients and the sample's values.
 */
#include "engine/model/StringModelExciter.h"

#include "engine/model/StringModelSaturation.h"
#include "engine/voice/SynthVoice.h"

#include <cmath>
#include <limits>

namespace stringmodel
{
namespace
{
// Per-type weights of the exciter step.
struct ExciterStepConstants
{
    float input;       // kIn: exc1 into the slow body filter exc3
    float blend;       // kBlend: blended noise into exc4
    float midRate;     // kMid: exc4's rate
    float drive;       // kDrive: noise into the bright filter exc5
    float sustain;     // kSus: the sustained (bowed) feed into exc6
    float slowWeight;  // kW3
    float midWeight;   // kW4
    float driveWeight; // kW5
    float burst;       // kBurst
    float slowRateExtra;
    float driveRate;   // exc5's rate before the tone term
    float sustainRate; // exc6's rate before the motion term
    float sustainGain; // gain of the sustained part of the output
};

// Rows are picked by the clamped type index in buildExciterCoefficients. A zero kBlend, kDrive or
// kSus leaves that filter with no input for the type; for example finger's kDrive of 0 makes exc5
// only decay towards 0.
constexpr std::array<ExciterStepConstants, numTypes> exciterStepTable { {
    //  kIn    kBlend kMid   kDrive kSus  kW3    kW4    kW5    kBurst r3+   r5     r6      sustained
    { 1.02f, 0.0f,  0.08f, 0.0f,  0.0f, 0.30f, 0.06f, 0.03f, 0.55f, 0.0f,  0.18f, 0.016f, 0.78f }, // finger
    { 0.68f, 0.0f,  0.08f, 0.72f, 0.0f, 0.10f, 0.06f, 0.25f, 1.00f, 0.0f,  0.43f, 0.016f, 0.78f }, // pick
    { 0.92f, 0.50f, 0.16f, 0.0f,  0.0f, 0.26f, 0.26f, 0.03f, 0.55f, 0.03f, 0.18f, 0.016f, 0.78f }, // felt
    { 0.68f, 0.92f, 0.29f, 0.0f,  0.0f, 0.10f, 0.40f, 0.03f, 0.55f, 0.0f,  0.18f, 0.016f, 0.78f }, // wood
    { 0.68f, 0.0f,  0.08f, 1.18f, 0.0f, 0.10f, 0.06f, 0.43f, 0.90f, 0.0f,  0.70f, 0.016f, 0.78f }, // metal
    { 0.68f, 0.0f,  0.08f, 0.0f,  1.2f, 0.10f, 0.06f, 0.03f, 0.55f, 0.0f,  0.18f, 0.08f,  1.12f }, // bow
    { 0.68f, 0.78f, 0.34f, 0.30f, 0.0f, 0.10f, 0.36f, 0.13f, 0.55f, 0.0f,  0.18f, 0.016f, 0.78f }, // hammer
} };

// exc5 and exc6 lose their input for some types and would otherwise settle on subnormal values.
inline float flushSubnormal (float value) noexcept
{
    // numeric_limits<float>::min is the smallest normal float, so subnormals and ±0 become 0. A
    // NaN fails the comparison and passes through unchanged.
    return std::abs (value) < std::numeric_limits<float>::min() ? 0.0f : value;
}

// The material variant moves a few base values of the type's row.
ExciterShape materialBase (int type, float v) noexcept
{
    // v is the variant's index divided by 6. Each case clamps to the same ranges
    // buildExciterRecord later uses for that field.
    ExciterShape b = exciterTypeRow (type);
    switch (clampTypeIndex (type))
    {
        case ExciterType::finger:
            b.x6 = clampTo (b.x6 + v * 0.035f, 0.0f, 0.34f);
            b.x0 = clamp01 (b.x0 + (2.0f * v - 1.0f) * 0.045f);
            b.x7 = clampTo (b.x7 + (1.0f - v) * 0.11f, 0.02f, 1.0f);
            break;
        case ExciterType::pick:
            b.x0 = clamp01 (b.x0 + v * 0.09f);
            b.x6 = clampTo (b.x6 + v * 0.06f, 0.0f, 0.34f);
            b.x5 = clampTo (b.x5 + (1.0f - v) * 0.04f, -0.2f, 0.46f);
            break;
        case ExciterType::felt:
            b.x7 = clampTo (b.x7 + (1.0f - v) * 0.14f, 0.02f, 1.0f);
            // The bump peaks at v = 0.5, adding 0.06, and falls to 0 at v = 0 and v = 1.
            b.x10 = clamp01 (b.x10 + (0.5f - std::abs (v - 0.5f)) * 0.12f);
            b.x6 = clampTo (b.x6 + v * 0.025f, 0.0f, 0.34f);
            break;
        case ExciterType::wood:
            b.x6 = clampTo (b.x6 + v * 0.04f, 0.0f, 0.34f);
            b.x8 = clamp01 (b.x8 + 0.03f + v * 0.045f);
            b.x0 = clamp01 (b.x0 + v * 0.08f);
            b.x10 = clamp01 (b.x10 + (1.0f - v) * 0.08f);
            break;
        case ExciterType::metal:
            b.x1 = clamp01 (b.x1 + v * 0.13f);
            b.x6 = clampTo (b.x6 + v * 0.075f, 0.0f, 0.34f);
            b.x5 = clampTo (b.x5 - v * 0.035f, -0.2f, 0.46f);
            break;
        case ExciterType::bow:
            b.x3 = clamp01 (b.x3 + 0.055f + v * 0.11f);
            b.x9 = clamp01 (b.x9 + v * 0.085f);
            b.x7 = clampTo (b.x7 + (1.0f - v) * 0.06f, 0.02f, 1.0f);
            break;
        case ExciterType::hammer:
        default:
            b.x0 = clamp01 (b.x0 + v * 0.11f);
            b.x10 = clamp01 (b.x10 + (1.0f - v) * 0.1f);
            b.x6 = clampTo (b.x6 + v * 0.055f, 0.0f, 0.34f);
            break;
    }
    return b;
}
} // namespace

// Velocity-dependent values are stored split into a base and a weight, so exciterShapeFor and
// strikeLevel can finish them per voice without rebuilding the record.
ExciterRecord buildExciterRecord (int exciterType, const ModelValues& m, const ModelInputs& in, const StringShape& s) noexcept
{
    using P = ModelParameter;

    // Input and parameter blends are clamped to 0..1 before use. Example: whiteNoiseMix 0.5 and
    // click 0.3 give 0.9 + 0.18 = 1.08, held to 1.
    const float noiseWhite = clamp01 (in.whiteNoiseMix * 1.8f + m[P::exciterClick] * 0.6f);
    const float noisePink = clamp01 (in.pinkNoiseMix * 2.2f);
    const float noiseTint = clamp01 (in.noiseColor);
    const float oscBlend = clamp01 (in.oscMix);
    const float contactMix = clamp01 (in.pulseWidth * 0.28f + m[P::exciterContact] * 0.72f);
    const float hardMix = clamp01 (m[P::exciterHardness] * 0.7f + in.filterDrive * 0.3f);
    const float frictionMix = clamp01 (in.engine2Mix * 0.24f + m[P::exciterFriction] * 0.76f);
    const float sendMix = clamp01 (in.engine3Mix * 0.28f + m[P::exciterBodySend] * 0.72f);

    // Assumes valueToTypeIndex yields at most 6 so v stays within 0..1.
    const float v = static_cast<float> (valueToTypeIndex (in.exciterMaterialVariant)) / 6.0f;
    const ExciterShape base = materialBase (exciterType, v);

    ExciterRecord r;
    ExciterShape& x = r.shape;

    x.x0 = clamp01 (base.x0 + (hardMix - 0.24f) * 0.28f + (noiseTint - 0.5f) * 0.18f + (oscBlend - 0.52f) * 0.12f
                    + m[P::exciterMass] * 0.12f + m[P::exciterPressure] * 0.08f);
    r.x2WithoutEnergy = base.x2 + noiseWhite * 0.22f;
    r.energyWithoutVelocity = in.engine1Mix * 0.24f + m[P::exciterEnergy] * 0.62f;
    r.exciterVelocity = m[P::exciterVelocity];
    // Left at 0 here; exciterShapeFor writes it once the voice's velocity is known.
    x.x2 = 0.0f;
    x.x4 = clampTo (base.x4 + noiseWhite * 0.32f + (1.0f - contactMix) * 0.2f + hardMix * 0.1f, 0.2f, 2.1f);
    x.x6 = clampTo (base.x6 + m[P::exciterClick] * 0.08f + m[P::exciterBridge] * 0.05f + m[P::exciterKnock] * 0.03f
                        + m[P::exciterGrain] * 0.026f + noiseWhite * 0.026f + noiseTint * 0.015f + hardMix * 0.01f,
                    0.0f, 0.34f);
    x.x9 = clamp01 (base.x9 + frictionMix * 0.22f + m[P::exciterScrape] * 0.26f + m[P::exciterGrain] * 0.12f + in.motion * 0.055f);
    x.x3 = clamp01 (base.x3 + frictionMix * 0.13f + m[P::exciterBow] * 0.28f + m[P::exciterPressure] * 0.08f + in.env3Sustain * 0.035f);
    x.x10 = clamp01 (base.x10 + m[P::exciterThump] * 0.2f + m[P::exciterMass] * 0.18f + m[P::exciterKnock] * 0.12f
                     + noisePink * 0.1f + sendMix * 0.06f);
    x.x8 = clamp01 (clamp01 (base.x8 + sendMix * 0.3f + noisePink * 0.08f) + m[P::exciterBodySend] * 0.28f);
    // The inner clamp bounds the noise terms before the tone term is added. Example: an inner sum
    // of 1.1 clamps to 1, and tone 0 then gives 0.89 rather than 0.99.
    x.x1 = clamp01 (clamp01 (base.x1 + (noiseTint - 0.5f) * 0.24f + noiseWhite * 0.11f - noisePink * 0.055f)
                    + (m[P::exciterTone] - 0.5f) * 0.22f);
    x.x7 = clampTo (clampTo (base.x7 + contactMix * 0.18f + noisePink * 0.1f - noiseWhite * 0.12f, 0.02f, 1.0f)
                        + m[P::exciterBlur] * 0.18f + m[P::exciterDamping] * 0.1f + m[P::exciterHumanize] * 0.04f
                        - m[P::exciterClick] * 0.04f - m[P::exciterBridge] * 0.05f,
                    0.02f, 1.0f);
    x.x5 = clampTo (base.x5 + (1.0f - m[P::exciterTone]) * 0.06f + m[P::exciterBlur] * 0.05f + m[P::exciterDamping] * 0.16f
                        - m[P::exciterBridge] * 0.04f,
                    -0.2f, 0.46f);

    // Reads x.x0, so it must follow the x0 assignment above; the same holds for stretchWithoutLfo
    // reading x0 and x1.
    r.strikeWithoutVelocity = m[P::exciterEnergy] * 0.24f + 0.2f + x.x0 * 0.2f + m[P::exciterMass] * 0.08f
                              + m[P::exciterBridge] * 0.06f + in.shapedTone * 0.08f;
    r.strikeVelocityWeight = m[P::exciterVelocity] * 0.2f + 0.18f;
    r.bodyDrive = clamp01 (in.shapedBody * 0.52f + in.shapedWarmth * 0.3f + in.auraAmount * 0.18f + s.s7);
    r.brightness = clamp01 (in.shapedTone * 0.44f + in.shapedAir * 0.2f + in.shapedWarmth * 0.24f + in.harmonicTilt * 0.12f);
    r.lossMix = clamp01 (s.s5 + 0.22f + (1.0f - in.shapedWarmth) * 0.18f + in.shapedAir * 0.12f + in.slowDriftAmount * 0.08f);
    r.stretchWithoutLfo = s.s6 + 0.16f + in.shapedTone * 0.28f + x.x0 * 0.16f + x.x1 * 0.08f;

    // With every s term at 0 the scale is 1.0. The clamp keeps the decay between 0.62 and 1.75
    // times its base speed.
    r.decayScale = clampTo (s.s25 * 0.72f + 1.0f - s.s24 * 0.16f - s.s26 * 0.1f + s.s27 * 0.08f, 0.62f, 1.75f);
    r.amplitudeWeight = x.x3 + s.s10 + s.s24 * 0.2f;
    r.motionGain = in.shapedMotion * in.shapedMotion * 0.028f + 0.01f;
    return r;
}

ExciterShape exciterShapeFor (const ExciterRecord& record, float velocity) noexcept
{
    // Example: energyWithoutVelocity 0.4, velocity 1 and exciterVelocity 0.5 give 0.47, so x2
    // becomes x2WithoutEnergy + 0.0036.
    const float energyMix = clamp01 (record.energyWithoutVelocity + velocity * record.exciterVelocity * 0.14f);
    ExciterShape x = record.shape;
    x.x2 = clamp01 (record.x2WithoutEnergy + (energyMix - 0.44f) * 0.12f);
    return x;
}

float strikeLevel (const ExciterRecord& record, float velocity) noexcept
{
    // Example: strikeWithoutVelocity 0.5 with velocity parameter 0.5 gives weight 0.28. Velocity 1
    // then yields 0.78, held to 0..1.
    return clamp01 (record.strikeWithoutVelocity + record.strikeVelocityWeight * velocity);
}

float stretch (const ExciterRecord& record, float lfo2) noexcept
{
    // LFO 2 moves the stretch by at most ±0.035 for an LFO in -1..1.
    return clamp01 (record.stretchWithoutLfo + lfo2 * 0.035f);
}

float decayEnvelope (float strike, double ageSeconds, float x4, float decayScale) noexcept
{
    return DecayEnvelope (strike, x4, decayScale).at (ageSeconds);
}

// The rate runs from 76 per second at strike 0 to 22 at strike 1. Example: strike 0.5 gives -49,
// so with x4 and scale at 1 the envelope at 0.1 s is e^-4.9 ≈ 0.0074.
DecayEnvelope::DecayEnvelope (float strike, float x4Value, float scale) noexcept
    : negativeRate (-static_cast<double> (76.0f - 54.0f * strike)),
      x4 (static_cast<double> (x4Value)),
      decayScale (static_cast<double> (scale))
{
}

float exciterToneRate (const ExciterRecord& record, float B) noexcept
{
    // With B and x1 at 0 the rate is 1.12. This is the only coefficient left out of
    // buildExciterCoefficients because B moves with LFO 2.
    return B * 0.42f + 1.12f + record.shape.x1 * 0.2f;
}

void buildExciterCoefficients (ExciterCoefficients& c, int exciterType, const ExciterRecord& record, float M) noexcept
{
    // Clamping the type keeps the table index within its seven rows.
    const ExciterStepConstants& k = exciterStepTable[static_cast<std::size_t> (clampTypeIndex (exciterType))];
    const ExciterShape& x = record.shape; // all but x2, which the velocity completes

    // Each rate is a one-pole coefficient. The clamps keep it positive and below 1 so the filter
    // stays stable.
    c.rate3 = clampTo (x.x7 * 0.07f + 0.026f + k.slowRateExtra, 0.01f, 0.28f);
    c.rate4 = clampTo (k.midRate, 0.02f, 0.62f);
    c.rate5 = clampTo (k.driveRate + x.x1 * 0.12f, 0.08f, 0.96f);
    c.rate6 = clampTo (k.sustainRate + M * 0.024f, 0.004f, 0.22f);
    c.blur = x.x7;
    c.slowInput = k.input;
    c.slowBlend = x.x7 * 0.22f + 0.26f;
    c.blendInput = k.blend;
    c.sendInput = x.x8 * 0.42f;
    c.drive = k.drive;
    c.sustainInput = k.sustain + x.x9 * 0.38f;

    c.friction = x.x9;
    c.motionWeight = M * 0.22f + 0.24f;
    c.sustainGain = k.sustainGain;
    c.thumpDrive = x.x10 * 2.4f + 1.0f;
    c.thump = x.x10;
    c.slowWeight = k.slowWeight;
    c.slowShape = x.x7 * 0.34f + 0.86f;
    c.midWeight = k.midWeight;
    c.midShape = x.x8 * 0.58f + 0.8f;
    c.driveWeight = k.driveWeight;
    c.driveShape = x.x1 * 0.5f + 0.84f;
    c.strikeShape = x.x8 * 0.38f + 0.78f;
    c.burst = x.x6;
    c.burstWeight = k.burst;
}

ExciterStrike exciterStrike (const ExciterRecord& record, float V) noexcept
{
    // V is the voice's velocity. The shape is completed here because rate1, rate2 and floorWeight
    // need its velocity-dependent x2.
    const ExciterShape x = exciterShapeFor (record, V);
    const float S = strikeLevel (record, V);
    const float L = record.brightness;

    ExciterStrike s;
    // rate1 loses more to x7 than rate2 (0.13 against 0.05), so a higher x7 slows exc1 more than
    // exc2.
    s.rate1 = clampTo (L * 0.14f + 0.06f + S * 0.12f + x.x1 * 0.18f + x.x0 * 0.1f - x.x7 * 0.13f, 0.01f, 0.86f);
    s.rate2 = clampTo (L * 0.16f + 0.045f + S * 0.12f + x.x1 * 0.18f + x.x0 * 0.1f - x.x7 * 0.05f, 0.01f, 0.72f);
    s.level = S;
    s.velocityWeight = V * 0.82f + 0.18f;
    s.toneLevel = S * 0.44f + 0.36f;
    s.thumpVelocity = V * 0.34f + 0.12f;
    s.floorWeight = x.x2 * 0.62f + 0.18f;
    // exciterStep does not read this envelope; it takes D from values.decay, so the caller
    // evaluates this at the voice's age each sample.
    s.decay = DecayEnvelope (S, x.x4, record.decayScale);
    return s;
}

float exciterStep (const ExciterCoefficients& k, const ExciterStrike& strike, const SampleValues& values, SynthVoice& voice) noexcept
{
    const float n = values.noise;
    const float A = values.ampEnvelope;
    const float D = values.decay;
    const float G = values.excitation;

    // Each state is a one-pole lowpass, y += (input - y) * rate. The order matters: blended, exc2
    // and exc3 read this sample's new exc1, and exc3 also reads the new exc2.
    voice.exc1 += (n - voice.exc1) * strike.rate1;
    const float blended = n + (voice.exc1 - n) * k.blur;
    voice.exc2 += (blended - voice.exc2) * strike.rate2;
    voice.exc3 += (k.slowInput * voice.exc1 + k.slowBlend * voice.exc2 - voice.exc3) * k.rate3;
    voice.exc4 += (k.blendInput * blended + k.sendInput * voice.exc1 - voice.exc4) * k.rate4;
    // For types whose kDrive is 0, exc5's input is 0 and it only decays; the flush stops it
    // lingering at subnormal values. exc6 is treated the same way.
    voice.exc5 = flushSubnormal (voice.exc5 + (k.drive * (n - voice.exc2 * 0.5f) - voice.exc5) * k.rate5);
    voice.exc6 = flushSubnormal (voice.exc6 + ((voice.exc1 * 0.52f + voice.exc2 * 0.38f) * k.sustainInput - voice.exc6) * k.rate6);

    // Every struck term except the exc2 floor is scaled by a, so those terms fade with the decay
    // envelope D and vanish at zero velocity weight or strike level.
    const float a = strike.velocityWeight * D * strike.level;

    // The tone part follows the strike level. The friction part also follows the amp envelope A,
    // and the whole sum is scaled by the excitation G and the type's sustainGain.
    const float sustained = (values.tone * strike.toneLevel + (voice.exc2 * 0.18f + voice.exc6 * 0.66f + n * 0.08f) * k.friction * A * k.motionWeight)
                            * G * k.sustainGain;

    // The thump term passes exc3 through saturate after a gain of 1 to 3.4 set by x10. The burst
    // term is raw noise minus some exc2, outside the strikeShape factor.
    const float struck = (saturate (k.thumpDrive * voice.exc3) * a * k.thump * strike.thumpVelocity
                          + k.slowWeight * voice.exc3 * a * k.slowShape
                          + strike.floorWeight * voice.exc2
                          + k.midWeight * a * voice.exc4 * k.midShape
                          + k.driveWeight * a * voice.exc5 * k.driveShape)
                             * k.strikeShape
                         + (n - voice.exc2 * 0.35f) * a * k.burst * k.burstWeight;

    return sustained + struck;
}
} // namespace stringmodel
