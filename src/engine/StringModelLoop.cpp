/*
 * Runs the per-sample loop of a two-string model. buildStringShape folds model parameters and live
 * inputs into the chosen string type's shape row. delayLength and readPosition turn a pitch into a
 * whole-sample offset behind a ring's write position. loopFilterStep advances the main string's
 * pickA and pickHigh filters and returns its feedback gain. stringLoopStep reads pickA and
 * pickHigh back from the voice, runs the second string through ringB, writes both rings and mixes
 * strings, body and exciter into one output sample, so the order of the two calls within a sample
 * decides which filter state gets mixed.
 */
#include "engine/StringModelLoop.h"

#include "engine/QuickTanh.h"
#include "engine/SynthVoice.h"

#include <cmath>

namespace stringmodel
{
namespace
{
// With a power-of-two ring size, "& ringMask" wraps any int, negatives included, into
// 0..ringSize-1; a write position of 3 read 5 back gives -2, which becomes ringSize - 2.
constexpr int ringMask = SynthVoice::ringSize - 1;
// If ringSize stopped being a power of two, masking would skip ring positions instead of wrapping,
// so the build fails here.
static_assert ((SynthVoice::ringSize & ringMask) == 0, "the rings wrap by masking");
} // namespace

// Three aggregate controls (damping, stiffness, sympathy) are each a clamped weighted sum of
// parameters and inputs. They then nudge the string type's row, and each nudged field is clamped
// to its own fixed range.
StringShape buildStringShape (int stringType, const ModelValues& m, const ModelInputs& in) noexcept
{
    using P = ModelParameter;

    // The weights sum to 1.0, so inputs within 0..1 already land in 0..1; for example, damping 0.5
    // with everything else 0 gives 0.36 + 0.04 = 0.40.
    const float sDamp = clamp01 (m[P::stringDamping] * 0.72f + in.env2Amount * 0.18f + in.velocityToFilter * 0.06f + (1.0f - in.env2Rate) * 0.04f);
    // These weights also sum to 1.0, so the clamp only acts when an input leaves 0..1.
    const float sStiff = clamp01 (m[P::stringStiffness] * 0.44f + in.env2Rate * 0.22f + in.airTextureColor * 0.16f + in.air * 0.1f
                                  + in.filterKeyTrack * 0.08f);
    // These weights also sum to 1.0 (0.56 + 0.18 + 0.12 + 0.08 + 0.05 + 0.01).
    const float sSymp = clamp01 (m[P::stringSympathetic] * 0.56f + m[P::stringBodySend] * 0.18f + in.env3Amount * 0.12f
                                 + in.auraAmount * 0.08f + in.harmonicGlowAmount * 0.05f + in.env3Rate * 0.01f);

    StringShape s = stringTypeRow (stringType);
    // Damping is centred at 0.22: sDamp 0.4 with no sympathy raises s5 by 0.18 × 0.22 ≈ 0.040,
    // while sympathy pulls it down.
    s.s5 = clampTo (s.s5 + (sDamp - 0.22f) * 0.22f - sSymp * 0.045f, -0.18f, 0.42f);
    // Stiffness is centred at 0.5, so a mid setting leaves s6 to the harmonic tilt alone.
    s.s6 = clampTo (s.s6 + (sStiff - 0.5f) * 0.16f + in.harmonicTilt * 0.055f, -0.18f, 0.36f);
    s.s2 = clampTo (s.s2 + sSymp * 0.16f + in.env3Sustain * 0.035f, 0.0f, 0.82f);
    s.s4 = clampTo (s.s4 + in.env3Amount * 0.11f + in.env3Rate * 0.035f, 0.06f, 0.74f);
    s.s10 = clampTo (s.s10 + in.env3Sustain * 0.055f + in.motion * 0.035f, 0.0f, 0.84f);
    s.s25 = clamp01 (s.s25 + sDamp * 0.16f - sSymp * 0.06f);
    s.s26 = clamp01 (s.s26 + m[P::stringBodySend] * 0.18f + in.env3Amount * 0.05f + in.depth * 0.03f);
    s.s7 = clampTo (s.s7 + (m[P::stringBodySend] - 0.35f) * 0.22f, -0.18f, 0.34f);
    s.s27 = clamp01 (s.s27 + sStiff * 0.12f + m[P::stringOvertone] * 0.2f + in.harmonicGlowAmount * 0.04f);
    s.s22 = clamp01 (s.s22 + m[P::stringDual] * 0.24f + m[P::stringSympathetic] * 0.04f);
    s.s23 = clamp01 (s.s23 + m[P::stringHarmonic] * 0.26f + m[P::stringOvertone] * 0.06f);
    s.s24 = clamp01 (s.s24 + m[P::stringBow] * 0.28f + m[P::exciterFriction] * 0.04f);
    return s;
}

// At 48 kHz this keeps the pitch within 20 Hz .. 20160 Hz.
double modelPitch (double currentPitch, double sampleRate) noexcept
{
    return clampTo (currentPitch, 20.0, 0.42 * sampleRate);
}

// All inputs at 0 give exactly 1.0; stretch 1 alone gives 1.035, while the walk and the LFO add at
// most fractions of a percent per unit.
double pitchFactor (float stretch, float walk1, float lfo3) noexcept
{
    return 1.0 + static_cast<double> (stretch) * 0.035 + static_cast<double> (walk1) * 0.004 + static_cast<double> (lfo3) * 0.002;
}

// For example, 440 Hz at 48 kHz gives round(109.09) = 109 samples, and 20 Hz gives 2400. At 192
// kHz, 20 Hz would need 9600 samples, so it is held at 4094 and plays sharp; at the 0.42 ceiling
// the result is round(2.38) = 2, held at 8.
int delayLength (double frequency, double sampleRate) noexcept
{
    // The clamp also keeps the division away from zero and negative frequencies.
    const double f = clampTo (frequency, 20.0, 0.42 * sampleRate);
    // Clamped while still a double: a huge sample rate must not overflow the conversion.
    return static_cast<int> (clampTo (std::round (sampleRate / f), static_cast<double> (minDelayLength), static_cast<double> (maxDelayLength)));
}

int readPosition (int writePosition, int length) noexcept
{
    return (writePosition - length) & ringMask;
}

// Brightness 0, lossMix 0, x1 1 and s19 0 give 0.32; the result stays within 0.035..0.82.
float pickCoefficient (const ExciterRecord& exciter, const ExciterShape& x, const StringShape& strings) noexcept
{
    return clampTo (0.32f - exciter.brightness * 0.16f + exciter.lossMix * 0.24f + (1.0f - x.x1) * 0.035f + strings.s19, 0.035f, 0.82f);
}

// pickA is a one-pole low-pass of the delayed sample, and pickHigh tracks what that low-pass has
// not yet caught. The returned gain stays in 0.8..0.99935, below unity, so the main loop decays.
float loopFilterStep (float delayed, const ExciterRecord& exciter, const ExciterShape& x, const StringShape& strings,
                      const ModelInputs& in, const SampleValues& values, SynthVoice& voice) noexcept
{
    const float L = exciter.brightness;
    voice.pickA += (delayed - voice.pickA) * values.pickCoefficient;
    // The rate is 0.1 at brightness 0 and 0.34 at brightness 1. This line uses the pickA just
    // updated above, so pickHigh follows the current residue.
    voice.pickHigh += (delayed - voice.pickA - voice.pickHigh) * (L * 0.24f + 0.1f);
    // With every term at 0 the gain is the base 0.9965; loss, brightness and x5 lower it, while
    // warmth and the third envelope raise it slightly.
    return clampTo (0.9965f - exciter.lossMix * 0.1f - L * 0.016f - x.x5 + in.shapedWarmth * 0.012f + values.thirdEnvelope * 0.003f
                        + strings.s20,
                    0.8f, 0.99935f);
}

float stringLoopStep (const StringShape& s, const BodyShape& b, const ExciterShape& x, const ExciterRecord& exciter,
                      const BodyOutputs& bo, const ModelInputs& in, const SampleValues& values, SynthVoice& voice) noexcept
{
    const float E = values.exciterOutput;
    const float G = values.excitation;
    const float D = values.decay;
    const float A = values.ampEnvelope;
    const float V = values.velocity;
    const float B = values.stretch;
    const float Y = exciter.bodyDrive;
    const float L = exciter.brightness;
    const float loopGain = values.loopGain;
    const float pickCoef = values.pickCoefficient;

    // The second string's pitch is the model pitch times the bend, times the ratio s1; for
    // example, 220 Hz × 1 × 2 = 440 Hz, which gives 109 samples at 48 kHz.
    const double f2 = static_cast<double> (values.modelPitch) * static_cast<double> (values.pitchFactor) * static_cast<double> (s.s1);
    const int n2 = delayLength (f2, values.sampleRate);
    // The read happens before this sample's write further down, so it returns the value written n2
    // samples ago.
    const float d2 = voice.ringB[static_cast<std::size_t> (readPosition (voice.writeB, n2))];

    // pickB low-passes the second string's delayed sample, and its coefficient is kept within
    // 0.05..0.74.
    voice.pickB += (d2 - voice.pickB) * clampTo (s.s2 * 0.14f + pickCoef * 0.82f + bo.bo2 * 0.04f + s.s12, 0.05f, 0.74f);

    // The second string's feedback gain stays within 0.72..0.9991, below unity like the main
    // loop's.
    const float gainB = clampTo (s.s3 + loopGain - exciter.lossMix * 0.018f + s.s2 * 0.004f + s.s22 * 0.01f + s.s23 * 0.006f
                                     + s.s24 * 0.012f - s.s25 * 0.072f,
                                 0.72f, 0.9991f);

    // The four body-character weights are each clamped to 0..1 before they scale the excitation
    // and mix terms.
    const float glassW = clamp01 (b.b16 * 0.24f + bo.bo2 * 0.62f + b.b20 * 0.2f);
    const float metalW = clamp01 (b.b17 * 0.22f + bo.bo3 * 0.7f);
    const float woodW = clamp01 (b.b15 * 0.46f + b.b0 * 0.3f + b.b19 * 0.12f);
    const float darkW = clamp01 (b.b18 * 0.56f + b.b8 * 0.34f);
    const float g1 = glassW * 0.018f;
    const float g2 = darkW * s.s26;
    const float g3 = glassW * s.s27;

    // The signal fed into ring B sums the exciter states, the body outputs and the excitation,
    // each weighted by the shape, plus the second string's own filtered feedback gainB × pickB.
    const float in2 = ((g1 + 0.018f) * s.s23 + (x.x1 * 0.02f + 0.01f) + (glassW * 0.026f + 0.028f + metalW * 0.012f) * s.s27) * voice.exc5
                      + E * s.s4
                      + ((woodW * 0.01f + 0.016f) * s.s22 + (x.x8 * 0.02f + 0.01f) + (darkW * 0.014f + 0.014f) * s.s26) * voice.exc4
                      + (woodW * 0.01f + 0.036f) * s.s24 * voice.exc6
                      + (s.s2 * 0.045f + 0.02f + x.x8 * 0.018f) * bo.bo8
                      + (s.s2 * 0.02f + 0.01f + g2 * 0.014f + g3 * 0.012f) * bo.bo7
                      + ((g1 + 0.016f) * s.s23 + (s.s2 * 0.026f + 0.012f) + (glassW * 0.022f + 0.024f + metalW * 0.01f) * s.s27) * bo.bo6
                      + (s.s24 * 0.04f + s.s10 * 0.18f) * G
                      + gainB * voice.pickB;

    // tanh saturation bounds what ring B recirculates; stretch B and bo9 raise the drive into it.
    voice.ringB[static_cast<std::size_t> (voice.writeB & ringMask)] = engine::quickTanh (in2 * (B * 0.12f + 1.0f) * bo.bo9);
    voice.writeB = (voice.writeB + 1) & ringMask;

    // pickSlow is a slower follower of pickB (coefficient 0.006..0.13), and it feeds the coupled
    // term.
    voice.pickSlow += (voice.pickB - voice.pickSlow) * clampTo (s.s2 * 0.072f + 0.018f + bo.bo2 * 0.02f, 0.006f, 0.13f);
    const float coupled = engine::quickTanh ((voice.pickSlow * 0.42f + voice.pickB * 0.74f) * (s.s2 * 0.65f + 1.0f));

    // Ring A is written here but not read here; the delayed sample that loopFilterStep takes comes
    // from the caller. The feedback loopGain × pickA plus the exciter output E is saturated like
    // ring B.
    voice.ringA[static_cast<std::size_t> (voice.writeA & ringMask)] =
        engine::quickTanh (((bo.bo4 * 0.055f + 0.05f + x.x8 * 0.035f) * bo.bo8 + loopGain * voice.pickA + E) * (B * 0.18f + 1.0f) * bo.bo9);
    voice.writeA = (voice.writeA + 1) & ringMask;

    // The output mix weights the filters, the rings' coupled term and the body states by the shape
    // fields, and all of it is scaled by bo9.
    const float mix = ((in.shapedBody * 0.16f + s.s14) * bo.bo0
                       + voice.pickA * s.s13
                       + (L * 0.12f + s.s15) * voice.pickHigh
                       + (Y * 0.15f + s.s16 + bo.bo4 * 0.07f + g2 * 0.05f) * bo.bo8
                       + (b.b13 * 0.15f + s.s17 + glassW * s.s23 * 0.05f + b.b20 * s.s27 * 0.05f) * bo.bo6
                       + (bo.bo2 * 0.17f + s.s18 + bo.bo3 * 0.1f + g3 * 0.05f) * coupled * s.s2
                       + (voice.pickA - voice.pickB * 0.92f) * s.s22 * (s.s2 * 0.26f + 0.1f)
                       + (bo.bo2 * 0.18f + 0.16f + bo.bo3 * 0.1f) * coupled * s.s23
                       + (voice.exc6 * 0.45f + voice.pickSlow * 0.2f + bo.bo8 * 0.18f) * s.s24 * A * (in.shapedMotion * 0.24f + 0.18f)
                       + (voice.pickHigh * 0.3f + voice.exc4 * 0.18f) * s.s25 * D * 0.42f
                       + ((darkW * 0.18f + 0.42f) * voice.body4 + (woodW * 0.12f + 0.26f) * voice.body1 + (b.b8 * 0.08f + 0.16f) * bo.bo8)
                             * s.s26 * (b.b8 * 0.3f + 0.18f + darkW * 0.2f)
                       + ((glassW * 0.16f + 0.34f) * voice.body2 + (metalW * 0.12f + 0.3f) * voice.body3 + (s.s2 * 0.08f + 0.24f) * coupled)
                             * s.s27 * (bo.bo2 * 0.2f + 0.16f + bo.bo3 * 0.15f + b.b20 * 0.12f))
                      * bo.bo9;

    // Three clamped scales follow: level (0..0.74; x0 0, Y 0 and V 1 give 0.32), envelope
    // (0.18..1) and tonal compensation (0.62..1.12). s11 scales the result as well.
    return clampTo (x.x0 * 0.16f + 0.16f + Y * 0.18f + V * 0.16f, 0.0f, 0.74f) * mix
           * clampTo (A * 0.34f + 0.24f + D * 0.52f, 0.18f, 1.0f) * s.s11
           * clampTo (1.0f - s.s2 * 0.08f - (glassW * 0.02f + 0.045f) * s.s23 - (g1 + 0.06f + metalW * 0.01f) * s.s27 - s.s25 * 0.12f
                          + (darkW * 0.03f + 0.035f) * s.s26 + s.s24 * 0.02f,
                      0.62f, 1.12f);
}
} // namespace stringmodel
