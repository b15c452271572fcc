// One sample of the string model on one group of four voices in lanes (ModelLaneGroup). This
// file is compiled once per instruction set, each time inside its own namespace
// (HALMO_MODEL_KERNEL_NAMESPACE) and with everything it includes already seen under the library's
// own flags, so the wider forms share no function with the SSE2 one: StringModelLanes.cpp,
// StringModelLanesAvx2.cpp and StringModelLanesAvx512.cpp include it, nothing else does. Every
// form gives the same bits: the wider ones only encode the same four-lane operations differently
// (three operands, and 32 registers with AVX-512) and never fuse a multiply with an add.

#include "engine/EngineMath.h"
#include "engine/Lanes.h"
#include "engine/StringModelLanes.h"
#include "engine/StringModelSaturation.h"
#include "engine/StringModelTone.h"
#include "engine/SynthVoice.h"

#include <cstddef>
#include <limits>
#include <xmmintrin.h>

#ifndef HALMO_MODEL_KERNEL_NAMESPACE
#error "define HALMO_MODEL_KERNEL_NAMESPACE before including the string model kernel"
#endif

namespace stringmodel::HALMO_MODEL_KERNEL_NAMESPACE
{
namespace
{
using engine::lanes::F4;
using engine::lanes::splat;

constexpr int ringMask = SynthVoice::ringSize - 1;
constexpr int ringPrefetchFloats = 16; // a cache line ahead

// clampTo of each lane: a NaN lands on the lower bound, as in the one-voice form.
HALMO_LANES_INLINE F4 clampLanes (F4 x, float lo, float hi) noexcept
{
    return { _mm_min_ps (_mm_max_ps (x.v, _mm_set1_ps (lo)), _mm_set1_ps (hi)) };
}

// Values below the smallest normal float become 0 (a NaN stays).
HALMO_LANES_INLINE F4 flushSubnormalLanes (F4 x) noexcept
{
    const __m128 tiny = _mm_cmplt_ps (engine::lanes::abs (x).v, _mm_set1_ps (std::numeric_limits<float>::min()));
    return { _mm_andnot_ps (tiny, x.v) };
}

HALMO_LANES_INLINE F4 fadeInactiveLanes (F4 x) noexcept
{
    return flushSubnormalLanes (x * 0.9965f);
}

// The model's saturation of each lane: the same steps as the function the one-voice form calls.
// The wider forms take them inline, where their extra registers hold the step's live values
// across them; the SSE2 form calls them, which costs it fewer spills than sixteen copies would.
HALMO_LANES_INLINE F4 saturate4 (F4 x) noexcept
{
#if HALMO_MODEL_KERNEL_INLINE_SATURATION
    return { stringmodel::saturateLanesInline (x.v) };
#else
    return { stringmodel::saturateLanes (x.v) };
#endif
}

HALMO_LANES_INLINE F4 lanesOf (const float* x) noexcept
{
    return { _mm_load_ps (x) };
}

HALMO_LANES_INLINE engine::lanes::D4 doubleLanesOf (const double* x) noexcept
{
    return { _mm_load_pd (x), _mm_load_pd (x + 2) };
}

// Lane l's copy of what its voice's cache gives.
void copyCoefficients (ModelLaneGroup& g, int l, const VoiceCoefficients& k, std::uint32_t build) noexcept
{
    g.cacheBuild[l] = build;
    g.rate1[l] = k.strike.rate1;
    g.rate2[l] = k.strike.rate2;
    g.level[l] = k.strike.level;
    g.velocityWeight[l] = k.strike.velocityWeight;
    g.toneLevel[l] = k.strike.toneLevel;
    g.thumpVelocity[l] = k.strike.thumpVelocity;
    g.floorWeight[l] = k.strike.floorWeight;
    g.outputVelocity[l] = k.outputVelocity;
    for (int j = 0; j < maxBodyModes; ++j)
        g.cosines[j][l] = k.modeCosines[(std::size_t) j];
    g.decayRate[l] = k.strike.decay.negativeRate;
    g.decayX4[l] = k.strike.decay.x4;
    g.decayScale[l] = k.strike.decay.decayScale;
}

// Advances the lanes in `runBits` (voices of the group, not the repeats) by one sample; the
// other lanes keep their state. Lane l reads ampEnvelope[l] and thirdEnvelope[l] and writes
// out[l].
void stepGroupInLanes (ModelLaneGroup& g, int runBits, const float* ampEnvelope, const float* thirdEnvelope, const ModelRecords& records,
                const ModelCoefficients& model, const LaneCoefficients& splatted, const SampleInputs& sample, float* out) noexcept
{
    const auto K = [&] (const float& field) { return F4 { splatted.of (model, field) }; };

    // What each voice brings besides its state: worked out one voice at a time (the caches, the
    // ring reads, the noise and the tone's argument), then taken into lanes. Lanes that do not run
    // read 0.
    float delayedIn[4] {}, secondDelayedIn[4] {}, noiseIn[4] {}, toneIn[4] {}, ampIn[4] {}, thirdIn[4] {}; // toneIn: the sine's argument
    double age[4] {};
    for (int l = 0; l < modelLaneCount; ++l)
    {
        if (((runBits >> l) & 1) == 0)
            continue;

        SynthVoice& voice = *g.voices[l];
        VoiceModelCache& cache = *g.caches[l];
        const VoiceCoefficients& k = cache.coefficientsFor (records, model, voice, sample.sampleRate);
        if (cache.builds() != g.cacheBuild[l])
            copyCoefficients (g, l, k, cache.builds());

        const double factor = pitchFactor (model.stretch, voice.walk1, sample.lfo3);
        const DelayLengths& lengths = cache.lengthsFor (k.pitch, factor, records.strings, sample.sampleRate);
        const int readA = readPosition (g.writeA[l], lengths.main), readB = readPosition (g.writeB[l], lengths.second);
        delayedIn[l] = voice.ringA[static_cast<std::size_t> (readA)];
        // The second ring is written only after this read, and a whole period away from it.
        secondDelayedIn[l] = voice.ringB[static_cast<std::size_t> (readB)];
        // The reads move on by one float a sample: the line after this one is fetched ahead, as
        // a score of rings read side by side is more than the processor's own prefetching follows.
        _mm_prefetch (reinterpret_cast<const char*> (&voice.ringA[static_cast<std::size_t> ((readA + ringPrefetchFloats) & ringMask)]), _MM_HINT_T0);
        _mm_prefetch (reinterpret_cast<const char*> (&voice.ringB[static_cast<std::size_t> ((readB + ringPrefetchFloats) & ringMask)]), _MM_HINT_T0);

        age[l] = voice.age;
        noiseIn[l] = engine::nextBipolar (voice.randomState);
        toneIn[l] = model.exciter.toneRate * static_cast<float> (voice.sinePhase);
        ampIn[l] = ampEnvelope[l];
        thirdIn[l] = thirdEnvelope[l];
    }

    using engine::lanes::D4;
    // The ages go into lanes value by value: a whole-register load of the values just stored one
    // by one would wait for the stores.
    const D4 ages { _mm_setr_pd (age[0], age[1]), _mm_setr_pd (age[2], age[3]) };
    const D4 exponent = doubleLanesOf (g.decayRate) * ages * doubleLanesOf (g.decayX4) * doubleLanesOf (g.decayScale);
    // Once every lane's decay has died away (a held note's strike after a second or two) the
    // exponential is skipped: each lane is 0 either way.
    const __m128 underFloor = (exponent < engine::lanes::splat (decayFloor)).v;
    F4 D = splat (0.0f);
    if (_mm_movemask_ps (underFloor) != 0xF)
        D = { _mm_andnot_ps (underFloor, engine::lanes::toFloat ({ decayExpLanes (exponent.lo), decayExpLanes (exponent.hi) }).v) };

    const F4 n { _mm_setr_ps (noiseIn[0], noiseIn[1], noiseIn[2], noiseIn[3]) };
    const F4 A { _mm_setr_ps (ampIn[0], ampIn[1], ampIn[2], ampIn[3]) };
    const F4 G = splat (records.exciter.amplitudeWeight) * A * records.exciter.motionGain;

    //------------------------------------------------------------------------------------------
    // Exciter.
    const ExciterCoefficients& e = model.exciter;
    F4 exc1 = g.exc1, exc2 = g.exc2, exc3 = g.exc3, exc4 = g.exc4, exc5 = g.exc5, exc6 = g.exc6;

    exc1 = exc1 + (n - exc1) * lanesOf (g.rate1);
    const F4 blended = n + (exc1 - n) * K (e.blur);
    exc2 = exc2 + (blended - exc2) * lanesOf (g.rate2);
    exc3 = exc3 + (K (e.slowInput) * exc1 + K (e.slowBlend) * exc2 - exc3) * K (e.rate3);
    exc4 = exc4 + (K (e.blendInput) * blended + K (e.sendInput) * exc1 - exc4) * K (e.rate4);
    exc5 = flushSubnormalLanes (exc5 + (K (e.drive) * (n - exc2 * 0.5f) - exc5) * K (e.rate5));
    exc6 = flushSubnormalLanes (exc6 + ((exc1 * 0.52f + exc2 * 0.38f) * K (e.sustainInput) - exc6) * K (e.rate6));

    const F4 a = lanesOf (g.velocityWeight) * D * lanesOf (g.level);
    // The tone sine of every lane at once; an argument out of the series' range (never in practice)
    // takes the one-value form.
    const F4 toneArgument { _mm_setr_ps (toneIn[0], toneIn[1], toneIn[2], toneIn[3]) };
    const D4 wideArgument = engine::lanes::toDouble (toneArgument);
    F4 tone = engine::lanes::toFloat ({ toneSineLanes (wideArgument.lo), toneSineLanes (wideArgument.hi) });
    if (_mm_movemask_ps (_mm_cmplt_ps (engine::lanes::abs (toneArgument).v, _mm_set1_ps (static_cast<float> (toneSineRange)))) != 0xF)
    {
        alignas (16) float tones[4];
        _mm_store_ps (tones, tone.v);
        for (int l = 0; l < modelLaneCount; ++l)
            tones[l] = toneSine (toneIn[l]);
        tone = lanesOf (tones);
    }
    const F4 sustained = (tone * lanesOf (g.toneLevel) + (exc2 * 0.18f + exc6 * 0.66f + n * 0.08f) * K (e.friction) * A * K (e.motionWeight))
                         * G * K (e.sustainGain);
    const F4 struck = (saturate4 (K (e.thumpDrive) * exc3) * a * K (e.thump) * lanesOf (g.thumpVelocity)
                       + K (e.slowWeight) * exc3 * a * K (e.slowShape)
                       + lanesOf (g.floorWeight) * exc2
                       + K (e.midWeight) * a * exc4 * K (e.midShape)
                       + K (e.driveWeight) * a * exc5 * K (e.driveShape))
                          * K (e.strikeShape)
                      + (n - exc2 * 0.35f) * a * K (e.burst) * K (e.burstWeight);
    const F4 E = sustained + struck;

    //------------------------------------------------------------------------------------------
    // Main loop filter.
    const LoopCoefficients& o = model.loop;
    const F4 delayed { _mm_setr_ps (delayedIn[0], delayedIn[1], delayedIn[2], delayedIn[3]) };
    F4 pickA = g.pickA;
    F4 pickHigh = g.pickHigh;
    pickA = pickA + (delayed - pickA) * K (o.pickRate);
    pickHigh = pickHigh + (delayed - pickA - pickHigh) * K (o.highRate);
    const F4 third { _mm_setr_ps (thirdIn[0], thirdIn[1], thirdIn[2], thirdIn[3]) };
    const F4 loopGain = clampLanes (K (o.loopGainBase) + third * 0.003f + K (o.loopGainOffset), 0.8f, 0.99935f);

    //------------------------------------------------------------------------------------------
    // Body.
    const BodyCoefficients& b = model.body;
    const F4 pA = pickA;
    const F4 pH = pickHigh;
    F4 pickSlow = g.pickSlow;
    const F4 pS = pickSlow;

    F4 bodyInput = g.bodyInput;
    bodyInput = bodyInput + (pA - bodyInput) * K (b.inputRate);
    const F4 bo0 = saturate4 ((bodyInput * 0.62f + pA * 0.78f) * K (b.inputDrive));

    F4 body1 = g.body1, body2 = g.body2, body3 = g.body3, body4 = g.body4;
    body1 = body1 + (K (b.highFeed1) * pH + K (b.lowFeed1) * pA - body1) * K (b.rate1);
    body2 = body2 + (pH - bodyInput * 0.42f - body2) * K (b.rate2);
    body3 = body3 + (pH - pA * 0.28f + body2 * 0.22f - body3) * K (b.rate3);
    body4 = body4 + (body1 * 0.72f + bo0 * 0.34f + pA * 0.16f - body4) * K (b.rate4);

    const F4 sat1 = saturate4 (K (b.satDrive1) * body1) * K (b.satWeight1);
    const F4 sat2 = saturate4 (K (b.satDrive2) * body2) * K (b.satWeight2);
    const F4 sat3 = saturate4 (K (b.satDrive3) * body3) * K (b.satWeight3);
    const F4 sat4 = saturate4 (body4 * 1.42f) * K (b.satWeight4);

    const F4 X = K (b.excitationFromExciter) * E + K (b.excitationFromExc4) * exc4 + K (b.excitationFromExc5) * exc5
                 + K (b.excitationFromHigh) * pH + K (b.excitationFromLow) * pA + sat4 * 0.05f;

    F4 modeY1[maxBodyModes], modeY2[maxBodyModes];
    F4 modalSum = splat (0.0f);
    for (int j = 0; j < maxBodyModes; ++j)
    {
        const auto jj = static_cast<std::size_t> (j);
        if (j < b.modeCount)
        {
            const F4 feedback = K (b.twoRadius[jj]) * lanesOf (g.cosines[j]);
            const F4 y = clampLanes (feedback * g.modeY1[j] + K (b.modeInput[jj]) * X - K (b.modeDamping[jj]) * g.modeY2[j], -4.0f, 4.0f);
            modeY2[j] = g.modeY1[j];
            modeY1[j] = y;
            modalSum = modalSum + y * K (b.modeOutput[jj]);
        }
        else
        {
            modeY1[j] = fadeInactiveLanes (g.modeY1[j]);
            modeY2[j] = fadeInactiveLanes (g.modeY2[j]);
        }
    }

    const F4 bo6 = saturate4 (K (b.modalDrive) * modalSum);

    const auto& drive = b.bandDrive;
    const auto& weight = b.bandWeight;
    const F4 c1 = saturate4 ((exc4 * 0.34f + body1 * 0.72f + body4 * 0.16f) * K (drive[0])) * K (weight[0]);
    const F4 c5 = saturate4 ((body1 * 0.48f + body4 * 0.46f - body2 * 0.12f - body3 * 0.1f) * K (drive[4])) * K (weight[4]);
    const F4 c2 = saturate4 ((exc5 * 0.24f + body2 * 0.76f + bo6 * 0.26f) * K (drive[1])) * K (weight[1]);
    const F4 c3 = saturate4 ((body3 * 0.82f + exc5 * 0.3f + bo6 * 0.3f) * K (drive[2])) * K (weight[2]);
    const F4 c4 = saturate4 ((body1 * 0.24f + body4 * 0.82f + bo6 * 0.42f) * K (drive[3])) * K (weight[3]);
    const F4 c6 = saturate4 ((body2 * 0.58f + body3 * 0.28f + pS * 0.22f + bo6 * 0.34f) * K (drive[5])) * K (weight[5]);

    const auto& mix = b.bandMix;
    const auto& gain = b.bandGain;
    const F4 bo7 = K (mix[1]) * c2 * K (gain[1]) + K (mix[0]) * c1 * K (gain[0]) + K (mix[2]) * c3 * K (gain[2])
                   + K (mix[3]) * c4 * K (gain[3]) + K (mix[4]) * c5 * K (gain[4]) + K (mix[5]) * c6 * K (gain[5]);

    const auto& outMix = b.outputMix;
    const F4 bo8 = K (outMix[0]) * sat2 + K (outMix[1]) * sat1 + K (outMix[2]) * sat3 + K (outMix[3]) * sat4
                   + K (outMix[4]) * bo6 + bo7;

    //------------------------------------------------------------------------------------------
    // Second string, ring writes and the mix.
    F4 pickB = g.pickB;
    const F4 secondDelayed { _mm_setr_ps (secondDelayedIn[0], secondDelayedIn[1], secondDelayedIn[2], secondDelayedIn[3]) };
    pickB = pickB + (secondDelayed - pickB) * K (o.secondPickRate);

    const F4 gainB = clampLanes (K (o.secondGainOffset) + loopGain - K (o.secondLoss) + K (o.secondFilter) + K (o.secondDual) + K (o.secondHarmonic)
                                     + K (o.secondBow) - K (o.secondDamping),
                                 0.72f, 0.9991f);

    const F4 in2 = K (o.inputFromExc5) * exc5
                   + E * K (o.inputFromExciter)
                   + K (o.inputFromExc4) * exc4
                   + K (o.inputFromExc6) * exc6
                   + K (o.inputFromBody) * bo8
                   + K (o.inputFromBands) * bo7
                   + K (o.inputFromModes) * bo6
                   + K (o.inputFromExcitation) * G
                   + gainB * pickB;

    pickSlow = pickSlow + (pickB - pickSlow) * K (o.slowRate);
    const F4 coupled = saturate4 ((pickSlow * 0.42f + pickB * 0.74f) * K (o.coupledDrive));

    const F4 writtenB = saturate4 (in2 * K (o.secondStretch) * K (o.level));
    const F4 writtenA = saturate4 ((K (o.mainFromBody) * bo8 + loopGain * pickA + E) * K (o.mainStretch) * K (o.level));

    const F4 mixed = (K (o.mixInput) * bo0
                      + pickA * K (o.mixMain)
                      + K (o.mixHigh) * pickHigh
                      + K (o.mixBody) * bo8
                      + K (o.mixModes) * bo6
                      + K (o.mixCoupled) * coupled * K (o.s2)
                      + (pickA - pickB * 0.92f) * K (o.s22) * K (o.mixDualShape)
                      + K (o.mixHarmonicCoupled) * coupled * K (o.s23)
                      + (exc6 * 0.45f + pickSlow * 0.2f + bo8 * 0.18f) * K (o.s24) * A * K (o.mixBowMotion)
                      + (pickHigh * 0.3f + exc4 * 0.18f) * K (o.s25) * D * 0.42f
                      + (K (o.mixDark4) * body4 + K (o.mixWood1) * body1 + K (o.mixBodyOutput) * bo8) * K (o.s26) * K (o.mixBodyShape)
                      + (K (o.mixGlass2) * body2 + K (o.mixMetal3) * body3 + K (o.mixOvertoneCoupled) * coupled) * K (o.s27)
                            * K (o.mixOvertoneShape))
                     * K (o.level);

    const F4 output = lanesOf (g.outputVelocity) * mixed * clampLanes (A * 0.34f + 0.24f + D * 0.52f, 0.18f, 1.0f) * K (o.outputGain)
                      * K (o.outputBalance);

    //------------------------------------------------------------------------------------------
    // The new state of the lanes that ran; the others keep theirs.
    if (runBits == (1 << modelLaneCount) - 1)
    {
        g.exc1 = exc1, g.exc2 = exc2, g.exc3 = exc3, g.exc4 = exc4, g.exc5 = exc5, g.exc6 = exc6;
        g.pickA = pickA, g.pickB = pickB, g.pickSlow = pickSlow, g.bodyInput = bodyInput, g.pickHigh = pickHigh;
        g.body1 = body1, g.body2 = body2, g.body3 = body3, g.body4 = body4;
        for (int j = 0; j < maxBodyModes; ++j)
        {
            g.modeY1[j] = modeY1[j];
            g.modeY2[j] = modeY2[j];
        }
    }
    else
    {
        const auto run = engine::lanes::maskOf ((runBits & 1) != 0, (runBits & 2) != 0, (runBits & 4) != 0, (runBits & 8) != 0);
        const auto keep = [run] (F4& held, F4 next) { held = engine::lanes::select (run, next, held); };
        keep (g.exc1, exc1), keep (g.exc2, exc2), keep (g.exc3, exc3), keep (g.exc4, exc4), keep (g.exc5, exc5), keep (g.exc6, exc6);
        keep (g.pickA, pickA), keep (g.pickB, pickB), keep (g.pickSlow, pickSlow), keep (g.bodyInput, bodyInput), keep (g.pickHigh, pickHigh);
        keep (g.body1, body1), keep (g.body2, body2), keep (g.body3, body3), keep (g.body4, body4);
        for (int j = 0; j < maxBodyModes; ++j)
        {
            keep (g.modeY1[j], modeY1[j]);
            keep (g.modeY2[j], modeY2[j]);
        }
    }

    alignas (16) float wroteA[4], wroteB[4], result[4];
    _mm_store_ps (wroteA, writtenA.v);
    _mm_store_ps (wroteB, writtenB.v);
    _mm_store_ps (result, output.v);
    for (int l = 0; l < modelLaneCount; ++l)
    {
        if (((runBits >> l) & 1) == 0)
            continue;
        SynthVoice& voice = *g.voices[l];
        voice.ringB[static_cast<std::size_t> (g.writeB[l] & ringMask)] = wroteB[l];
        g.writeB[l] = (g.writeB[l] + 1) & ringMask;
        voice.ringA[static_cast<std::size_t> (g.writeA[l] & ringMask)] = wroteA[l];
        g.writeA[l] = (g.writeA[l] + 1) & ringMask;
        out[l] = result[l];
    }
}
} // namespace

// Advances the lanes in `runBits` of `g` by one sample (stepGroupInLanes above).
void stepGroup (ModelLaneGroup& g, int runBits, const float* ampEnvelope, const float* thirdEnvelope, const ModelRecords& records,
                const ModelCoefficients& model, const LaneCoefficients& splatted, const SampleInputs& sample, float* out) noexcept
{
    stepGroupInLanes (g, runBits, ampEnvelope, thirdEnvelope, records, model, splatted, sample, out);
}
} // namespace stringmodel::HALMO_MODEL_KERNEL_NAMESPACE
