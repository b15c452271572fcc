/*
 * Turns the type tables and live inputs into the string loop's coefficients, then runs that loop
 * one sample at a time for one voice. buildStringShape bends a string-type row by parameters and
 * inputs. buildStillLoopCoefficients fills the part of LoopCoefficients fixed by the records;
 * moveLoopCoefficients then fills the part that follows body bo2, bo3, bo9 and the stretch, and
 * reads k.pickRate from the still part, so it must run second. Per sample, loopFilterStep advances
 * pickA and pickHigh and returns a loop gain, and stringLoopStep runs the second string from a
 * loop gain in SampleValues, writes both rings and mixes the output.
 */
#include "engine/model/StringModelLoop.h"

#include "engine/model/StringModelSaturation.h"
#include "engine/voice/SynthVoice.h"

#include <cmath>

namespace stringmodel
{
namespace
{
// Wrapping by AND with ringSize - 1 turns a negative difference in readPosition into a valid index
// too, which works only because ringSize is a power of two, as checked below.
constexpr int ringMask = SynthVoice::ringSize - 1;
static_assert ((SynthVoice::ringSize & ringMask) == 0, "the rings wrap by masking");
} // namespace

StringShape buildStringShape (int stringType, const ModelValues& m, const ModelInputs& in) noexcept
{
    using P = ModelParameter;

    // The weights of each of these three blends sum to 1, so inputs within 0..1 stay within 0..1
    // even before the clamp.
    const float sDamp = clamp01 (m[P::stringDamping] * 0.72f + in.env2Amount * 0.18f + in.velocityToFilter * 0.06f + (1.0f - in.env2Rate) * 0.04f);
    const float sStiff = clamp01 (m[P::stringStiffness] * 0.44f + in.env2Rate * 0.22f + in.airTextureColor * 0.16f + in.air * 0.1f
                                  + in.filterKeyTrack * 0.08f);
    const float sSymp = clamp01 (m[P::stringSympathetic] * 0.56f + m[P::stringBodySend] * 0.18f + in.env3Amount * 0.12f
                                 + in.auraAmount * 0.08f + in.harmonicGlowAmount * 0.05f + in.env3Rate * 0.01f);

    StringShape s = stringTypeRow (stringType);
    // Pure's s5 is 0: with sDamp 0.22 and sSymp 0 it stays 0, and with sDamp 1 it becomes 0.78 *
    // 0.22 = 0.1716.
    s.s5 = clampTo (s.s5 + (sDamp - 0.22f) * 0.22f - sSymp * 0.045f, -0.18f, 0.42f);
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

double modelPitch (double currentPitch, double sampleRate) noexcept
{
    // At 48000 Hz the ceiling is 20160 Hz.
    return clampTo (currentPitch, 20.0, 0.42 * sampleRate);
}

int delayLength (double frequency, double sampleRate) noexcept
{
    // At 48000 Hz, 440 Hz gives round(109.09) = 109 samples, and 20160 Hz gives 2, raised to 8. At
    // 192000 Hz, 20 Hz gives 9600, cut to 4094.
    const double f = clampTo (frequency, 20.0, 0.42 * sampleRate);
    // Clamped while still a double: a huge sample rate must not overflow the conversion.
    return static_cast<int> (clampTo (std::round (sampleRate / f), static_cast<double> (minDelayLength), static_cast<double> (maxDelayLength)));
}

int readPosition (int writePosition, int length) noexcept
{
    // Reads the sample written `length` steps ago: a write position of 3 and a length of 109 give
    // ringSize - 106.
    return (writePosition - length) & ringMask;
}

float pickCoefficient (const ExciterRecord& exciter, const ExciterShape& x, const StringShape& strings) noexcept
{
    // Brighter exciters lower the main loop filter's rate, while a higher loss mix raises it; the
    // rate stays within 0.035..0.82.
    return clampTo (0.32f - exciter.brightness * 0.16f + exciter.lossMix * 0.24f + (1.0f - x.x1) * 0.035f + strings.s19, 0.035f, 0.82f);
}

namespace
{
// The body's wood and dark weights in the loop's mix: they follow from the records alone.
float woodWeight (const BodyShape& b) noexcept { return clamp01 (b.b15 * 0.46f + b.b0 * 0.3f + b.b19 * 0.12f); }
// Both builds use this, so g2 = darkW * s.s26 comes out the same in each.
float darkWeight (const BodyShape& b) noexcept { return clamp01 (b.b18 * 0.56f + b.b8 * 0.34f); }
} // namespace

void buildStillLoopCoefficients (LoopCoefficients& k, const StringShape& s, const BodyShape& b, const ExciterRecord& exciter,
                                 const BodyCoefficients& body, const ModelInputs& in) noexcept
{
    const ExciterShape& x = exciter.shape; // the loop reads none of the velocity's part
    const float Y = exciter.bodyDrive;
    const float L = exciter.brightness;
    const float K = exciter.lossMix;
    const float bo4 = body.bo4;

    // Stored for moveLoopCoefficients, which derives secondPickRate from it.
    k.pickRate = pickCoefficient (exciter, x, s);
    k.highRate = L * 0.24f + 0.1f;
    // The finger row with no loss, brightness or warmth gives 0.9965 - 0.05 = 0.9465;
    // loopFilterStep adds the offset and envelope and clamps the sum.
    k.loopGainBase = 0.9965f - K * 0.1f - L * 0.016f - x.x5 + in.shapedWarmth * 0.012f;
    k.loopGainOffset = s.s20;

    k.secondGainOffset = s.s3;
    // These second-string terms are summed, signs included, in stringLoopStep and clamped there to
    // 0.72..0.9991.
    k.secondLoss = K * 0.018f;
    k.secondFilter = s.s2 * 0.004f;
    k.secondDual = s.s22 * 0.01f;
    k.secondHarmonic = s.s23 * 0.006f;
    k.secondBow = s.s24 * 0.012f;
    k.secondDamping = s.s25 * 0.072f;

    const float woodW = woodWeight (b);
    const float darkW = darkWeight (b);
    const float g2 = darkW * s.s26;

    k.inputFromExciter = s.s4;
    k.inputFromExc4 = (woodW * 0.01f + 0.016f) * s.s22 + (x.x8 * 0.02f + 0.01f) + (darkW * 0.014f + 0.014f) * s.s26;
    k.inputFromExc6 = (woodW * 0.01f + 0.036f) * s.s24;
    k.inputFromBody = s.s2 * 0.045f + 0.02f + x.x8 * 0.018f;
    k.inputFromExcitation = s.s24 * 0.04f + s.s10 * 0.18f;
    k.coupledDrive = s.s2 * 0.65f + 1.0f;
    k.mainFromBody = bo4 * 0.055f + 0.05f + x.x8 * 0.035f;

    k.mixInput = in.shapedBody * 0.16f + s.s14;
    k.mixMain = s.s13;
    k.mixHigh = L * 0.12f + s.s15;
    k.mixBody = Y * 0.15f + s.s16 + bo4 * 0.07f + g2 * 0.05f;
    k.mixDualShape = s.s2 * 0.26f + 0.1f;
    k.mixBowMotion = in.shapedMotion * 0.24f + 0.18f;
    k.mixDark4 = darkW * 0.18f + 0.42f;
    k.mixWood1 = woodW * 0.12f + 0.26f;
    k.mixBodyOutput = b.b8 * 0.08f + 0.16f;
    k.mixBodyShape = b.b8 * 0.3f + 0.18f + darkW * 0.2f;
    k.mixOvertoneCoupled = s.s2 * 0.08f + 0.24f;
    // Copies of the string weights, so that stringLoopStep reads only k and not the StringShape.
    k.s2 = s.s2;
    k.s22 = s.s22;
    k.s23 = s.s23;
    k.s24 = s.s24;
    k.s25 = s.s25;
    k.s26 = s.s26;
    k.s27 = s.s27;

    k.outputGain = s.s11;
}

void moveLoopCoefficients (LoopCoefficients& k, const StringShape& s, const BodyShape& b, const ExciterRecord& exciter,
                           const BodyCoefficients& body, float B) noexcept
{
    const ExciterShape& x = exciter.shape;
    const float bo2 = body.bo2, bo3 = body.bo3;

    // Uses k.pickRate, so `out` must already hold the still part.
    k.secondPickRate = clampTo (s.s2 * 0.14f + k.pickRate * 0.82f + bo2 * 0.04f + s.s12, 0.05f, 0.74f);

    const float glassW = clamp01 (b.b16 * 0.24f + bo2 * 0.62f + b.b20 * 0.2f);
    const float metalW = clamp01 (b.b17 * 0.22f + bo3 * 0.7f);
    const float darkW = darkWeight (b);
    const float g1 = glassW * 0.018f;
    const float g2 = darkW * s.s26;
    const float g3 = glassW * s.s27;

    k.inputFromExc5 = (g1 + 0.018f) * s.s23 + (x.x1 * 0.02f + 0.01f) + (glassW * 0.026f + 0.028f + metalW * 0.012f) * s.s27;
    k.inputFromBands = s.s2 * 0.02f + 0.01f + g2 * 0.014f + g3 * 0.012f;
    k.inputFromModes = (g1 + 0.016f) * s.s23 + (s.s2 * 0.026f + 0.012f) + (glassW * 0.022f + 0.024f + metalW * 0.01f) * s.s27;
    // B of 0 leaves both strings' writes unscaled; mainStretch grows faster with B than this one.
    k.secondStretch = B * 0.12f + 1.0f;
    k.level = body.bo9;
    k.slowRate = clampTo (s.s2 * 0.072f + 0.018f + bo2 * 0.02f, 0.006f, 0.13f);
    k.mainStretch = B * 0.18f + 1.0f;

    k.mixModes = b.b13 * 0.15f + s.s17 + glassW * s.s23 * 0.05f + b.b20 * s.s27 * 0.05f;
    k.mixCoupled = bo2 * 0.17f + s.s18 + bo3 * 0.1f + g3 * 0.05f;
    k.mixHarmonicCoupled = bo2 * 0.18f + 0.16f + bo3 * 0.1f;
    k.mixGlass2 = glassW * 0.16f + 0.34f;
    k.mixMetal3 = metalW * 0.12f + 0.3f;
    k.mixOvertoneShape = bo2 * 0.2f + 0.16f + bo3 * 0.15f + b.b20 * 0.12f;

    // Glass, metal, overtone and damping pull the output down, while the body and bow push it up;
    // the result is clamped within 0.62..1.12.
    k.outputBalance = clampTo (1.0f - s.s2 * 0.08f - (glassW * 0.02f + 0.045f) * s.s23 - (g1 + 0.06f + metalW * 0.01f) * s.s27 - s.s25 * 0.12f
                                   + (darkW * 0.03f + 0.035f) * s.s26 + s.s24 * 0.02f,
                               0.62f, 1.12f);
}

float outputVelocityWeight (const ExciterRecord& exciter, float V) noexcept
{
    // With bodyDrive and velocity within 0..1 the unclamped sum ranges from 0.16 to 0.66 for the
    // table's x0 values, so the 0.74 ceiling bounds only larger inputs.
    return clampTo (exciter.shape.x0 * 0.16f + 0.16f + exciter.bodyDrive * 0.18f + V * 0.16f, 0.0f, 0.74f);
}

float loopFilterStep (float delayed, const LoopCoefficients& k, float thirdEnvelope, SynthVoice& voice) noexcept
{
    // A one-pole low-pass of the delayed sample; pickHigh then follows what pickA, just updated,
    // leaves of it.
    voice.pickA += (delayed - voice.pickA) * k.pickRate;
    voice.pickHigh += (delayed - voice.pickA - voice.pickHigh) * k.highRate;
    // The ceiling of 0.99935 keeps the main loop gain below 1 whatever the envelope and offsets
    // add.
    return clampTo (k.loopGainBase + thirdEnvelope * 0.003f + k.loopGainOffset, 0.8f, 0.99935f);
}

float stringLoopStep (const LoopCoefficients& k, float outputVelocity, const BodyOutputs& bo, const SampleValues& values,
                      int secondLength, SynthVoice& voice) noexcept
{
    const float E = values.exciterOutput;
    const float G = values.excitation;
    const float D = values.decay;
    const float A = values.ampEnvelope;
    const float loopGain = values.loopGain;

    // Read before the write below: reading afterwards would come from one sample later and shorten
    // the period to secondLength - 1.
    const float d2 = voice.ringB[static_cast<std::size_t> (readPosition (voice.writeB, secondLength))];
    voice.pickB += (d2 - voice.pickB) * k.secondPickRate;

    const float gainB = clampTo (k.secondGainOffset + loopGain - k.secondLoss + k.secondFilter + k.secondDual + k.secondHarmonic
                                     + k.secondBow - k.secondDamping,
                                 0.72f, 0.9991f);

    // The second string's next input: exciter, body and band terms plus its own low-passed
    // feedback, pickB scaled by gainB.
    const float in2 = k.inputFromExc5 * voice.exc5
                      + E * k.inputFromExciter
                      + k.inputFromExc4 * voice.exc4
                      + k.inputFromExc6 * voice.exc6
                      + k.inputFromBody * bo.bo8
                      + k.inputFromBands * bo.bo7
                      + k.inputFromModes * bo.bo6
                      + k.inputFromExcitation * G
                      + gainB * voice.pickB;

    // A slower low-pass after pickB; the coupled signal blends the two before saturating.
    voice.pickSlow += (voice.pickB - voice.pickSlow) * k.slowRate;
    const float coupled = saturate ((voice.pickSlow * 0.42f + voice.pickB * 0.74f) * k.coupledDrive);

    // Both strings' writes close their loops a whole period later: they saturate together.
    const TanhPair written = saturatePair (in2 * k.secondStretch * k.level,
                                           (k.mainFromBody * bo.bo8 + loopGain * voice.pickA + E) * k.mainStretch * k.level);
    // Each write position advances once per sample, and masking keeps it inside the ring.
    voice.ringB[static_cast<std::size_t> (voice.writeB & ringMask)] = written.first;
    voice.writeB = (voice.writeB + 1) & ringMask;
    voice.ringA[static_cast<std::size_t> (voice.writeA & ringMask)] = written.second;
    voice.writeA = (voice.writeA + 1) & ringMask;

    // Every term is scaled by the body trim k.level, as both ring writes are.
    const float mix = (k.mixInput * bo.bo0
                       + voice.pickA * k.mixMain
                       + k.mixHigh * voice.pickHigh
                       + k.mixBody * bo.bo8
                       + k.mixModes * bo.bo6
                       + k.mixCoupled * coupled * k.s2
                       + (voice.pickA - voice.pickB * 0.92f) * k.s22 * k.mixDualShape
                       + k.mixHarmonicCoupled * coupled * k.s23
                       + (voice.exc6 * 0.45f + voice.pickSlow * 0.2f + bo.bo8 * 0.18f) * k.s24 * A * k.mixBowMotion
                       + (voice.pickHigh * 0.3f + voice.exc4 * 0.18f) * k.s25 * D * 0.42f
                       + (k.mixDark4 * voice.body4 + k.mixWood1 * voice.body1 + k.mixBodyOutput * bo.bo8) * k.s26 * k.mixBodyShape
                       + (k.mixGlass2 * voice.body2 + k.mixMetal3 * voice.body3 + k.mixOvertoneCoupled * coupled) * k.s27 * k.mixOvertoneShape)
                      * k.level;

    // The envelope factor is 0.24 when A and D are 0; A and D of 1 give 1.1, clamped to 1.
    return outputVelocity * mix * clampTo (A * 0.34f + 0.24f + D * 0.52f, 0.18f, 1.0f) * k.outputGain * k.outputBalance;
}
} // namespace stringmodel
