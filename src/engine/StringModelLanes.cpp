/*
 * Renders one sample of the string model for up to four voices at once, one voice per SSE lane.
 * Per-voice values such as ring reads, strike decay, noise, tone and resonator cosines are first
 * worked out one voice at a time into `LaneInputs`. State fields are then gathered as lanes, with
 * contiguous runs of four floats transposed from the voices. Exciter, main loop filter, body,
 * second string and mix follow in that order. States and ring writes go back only for the first
 * `count` voices. Coefficients are broadcast by `LaneCoefficients::splatFrom` and read through
 * `K`.
 */
#include "engine/StringModelLanes.h"

#include "engine/EngineMath.h"
#include "engine/Lanes.h"
#include "engine/StringModelSaturation.h"
#include "engine/SynthVoice.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace stringmodel
{
namespace
{
using engine::lanes::F4;
using engine::lanes::splat;

// Masking wraps the ring indices only when `ringSize` is a power of two.
constexpr int ringMask = SynthVoice::ringSize - 1;

// clampTo of each lane: a NaN lands on the lower bound, as in the one-voice form.
HALMO_LANES_INLINE F4 clampLanes (F4 x, float lo, float hi) noexcept
{
    // `_mm_max_ps` returns its second operand when the first is NaN, so a NaN becomes `lo`, which
    // then passes the min.
    return { _mm_min_ps (_mm_max_ps (x.v, _mm_set1_ps (lo)), _mm_set1_ps (hi)) };
}

// Values below the smallest normal float become 0 (a NaN stays).
HALMO_LANES_INLINE F4 flushSubnormalLanes (F4 x) noexcept
{
    // A NaN fails the less-than test and so keeps its bits. Zero is masked, which leaves it zero.
    const __m128 tiny = _mm_cmplt_ps (engine::lanes::abs (x).v, _mm_set1_ps (std::numeric_limits<float>::min()));
    return { _mm_andnot_ps (tiny, x.v) };
}

HALMO_LANES_INLINE F4 fadeInactiveLanes (F4 x) noexcept
{
    // Resonators that are not running lose 0.35% per sample and snap to 0 once subnormal. A state
    // of 1 falls below 0.5 after about 198 samples.
    return flushSubnormalLanes (x * 0.9965f);
}

// The model's saturation of each lane: the same function the one-voice form calls.
HALMO_LANES_INLINE F4 saturate4 (F4 x) noexcept
{
    return { stringmodel::saturateLanes (x.v) };
}

// Four voices' copies of one float field of the voice, and back.
struct LaneVoices
{
    SynthVoice* v[modelLaneCount];
    int count;

    HALMO_LANES_INLINE F4 gather (float SynthVoice::*field) const noexcept
    {
        // All four pointers are read, so `v[0..3]` must all be valid even when `count` is below 4.
        return { _mm_setr_ps (v[0]->*field, v[1]->*field, v[2]->*field, v[3]->*field) };
    }

    HALMO_LANES_INLINE void scatter (float SynthVoice::*field, F4 x) const noexcept
    {
        alignas (16) float t[4];
        _mm_store_ps (t, x.v);
        // Lanes at or beyond `count` are never written, so their duplicated voices keep their
        // state.
        for (int l = 0; l < count; ++l)
            v[l]->*field = t[l];
    }

    // Four consecutive floats of each voice (the resonators, or a run of fields that the voice
    // declares one after the other): one register per float, a voice per lane.
    HALMO_LANES_INLINE void gatherRun (std::size_t offset, F4* run) const noexcept
    {
        __m128 r0 = _mm_loadu_ps (at (0, offset));
        __m128 r1 = _mm_loadu_ps (at (1, offset));
        __m128 r2 = _mm_loadu_ps (at (2, offset));
        __m128 r3 = _mm_loadu_ps (at (3, offset));
        // After the transpose, `r0`..`r3` each hold one of the four floats, with voice `l` in lane
        // `l`.
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
        run[0].v = r0;
        run[1].v = r1;
        run[2].v = r2;
        run[3].v = r3;
    }

    HALMO_LANES_INLINE void scatterRun (std::size_t offset, const F4* run) const noexcept
    {
        __m128 r0 = run[0].v, r1 = run[1].v, r2 = run[2].v, r3 = run[3].v;
        // Transposing back gives each row one voice's four floats, ready to store in place.
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
        const __m128 rows[4] = { r0, r1, r2, r3 };
        for (int l = 0; l < count; ++l)
            _mm_storeu_ps (at (l, offset), rows[l]);
    }

    HALMO_LANES_INLINE float* at (int lane, std::size_t offset) const noexcept
    {
        // `offset` is in bytes from the start of the voice.
        return reinterpret_cast<float*> (reinterpret_cast<char*> (v[lane]) + offset);
    }
};

// The runs of four floats that go through the lanes whole.
constexpr std::size_t excRun = offsetof (SynthVoice, exc1);
constexpr std::size_t bodyRun = offsetof (SynthVoice, body1);
constexpr std::size_t pickRun = offsetof (SynthVoice, pickA);
constexpr std::size_t modeY1Run = offsetof (SynthVoice, modeY1);
constexpr std::size_t modeY2Run = offsetof (SynthVoice, modeY2);
// These checks keep each run contiguous, which the unaligned four-float loads and stores rely on.
static_assert (offsetof (SynthVoice, exc4) == excRun + 3 * sizeof (float));
static_assert (offsetof (SynthVoice, body4) == bodyRun + 3 * sizeof (float));
static_assert (offsetof (SynthVoice, pickB) == pickRun + sizeof (float) && offsetof (SynthVoice, pickSlow) == pickRun + 2 * sizeof (float)
               && offsetof (SynthVoice, bodyInput) == pickRun + 3 * sizeof (float));

// What each voice brings to the sample besides its state: worked out one voice at a time (the
// caches, the ring reads, the noise, the decay and the tone sine), then read as lanes.
struct LaneInputs
{
    // Aligned to 16 so `lanesOf` can use an aligned load.
    alignas (16) float delayed[4], secondDelayed[4], decay[4], noise[4], tone[4], ampEnvelope[4], thirdEnvelope[4];
    alignas (16) float rate1[4], rate2[4], level[4], velocityWeight[4], toneLevel[4], thumpVelocity[4], floorWeight[4];
    alignas (16) float outputVelocity[4];
    alignas (16) float cosines[maxBodyModes][4];
    int secondLength[4];
};

HALMO_LANES_INLINE F4 lanesOf (const float* x) noexcept
{
    return { _mm_load_ps (x) };
}
} // namespace

void LaneCoefficients::splatFrom (const ModelCoefficients& model, std::uint64_t stamp) noexcept
{
    // Stamp 0 always broadcasts again. An equal nonzero stamp means the words are already current.
    if (stamp != 0 && stamp == splatStamp)
        return;
    splatStamp = stamp;
    float plain[numWords];
    // The coefficients are read as a flat array of `numWords` floats, each broadcast to all four
    // lanes.
    std::memcpy (plain, &model, sizeof (plain));
    for (std::size_t i = 0; i < numWords; ++i)
        words[i] = _mm_set1_ps (plain[i]);
}

void renderModelLanes (const ModelLaneVoice* voices, int count, const ModelRecords& records, const ModelCoefficients& model,
                       const LaneCoefficients& splatted, const SampleInputs& sample, float* out) noexcept
{
    // `K` gives the broadcast register for a coefficient field of `model`, taken from `splatted`.
    const auto K = [&] (const float& field) { return F4 { splatted.of (model, field) }; };

    // Lanes beyond `count` repeat the first voice: read, worked on, never written back.
    LaneVoices lanes {};
    lanes.count = count;
    LaneInputs p;
    for (int l = 0; l < modelLaneCount; ++l)
    {
        // Extra lanes reuse lane 0's voice and copy lane 0's inputs, which were filled in the
        // first pass. The copy needs `count` to be at least 1.
        const int from = l < count ? l : 0;
        lanes.v[l] = voices[from].voice;
        if (l >= count)
        {
            p.delayed[l] = p.delayed[0];
            p.secondDelayed[l] = p.secondDelayed[0];
            p.decay[l] = p.decay[0];
            p.noise[l] = p.noise[0];
            p.tone[l] = p.tone[0];
            p.ampEnvelope[l] = p.ampEnvelope[0];
            p.thirdEnvelope[l] = p.thirdEnvelope[0];
            p.rate1[l] = p.rate1[0];
            p.rate2[l] = p.rate2[0];
            p.level[l] = p.level[0];
            p.velocityWeight[l] = p.velocityWeight[0];
            p.toneLevel[l] = p.toneLevel[0];
            p.thumpVelocity[l] = p.thumpVelocity[0];
            p.floorWeight[l] = p.floorWeight[0];
            p.outputVelocity[l] = p.outputVelocity[0];
            for (int j = 0; j < maxBodyModes; ++j)
                p.cosines[j][l] = p.cosines[j][0];
            p.secondLength[l] = p.secondLength[0];
            continue;
        }

        SynthVoice& voice = *voices[l].voice;
        VoiceModelCache& cache = *voices[l].cache;
        // Each voice's coefficients come from its own cache for these records, the model and the
        // rate.
        const VoiceCoefficients& k = cache.coefficientsFor (records, model, voice, sample.sampleRate);

        const double factor = pitchFactor (model.stretch, voice.walk1, sample.lfo3);
        const DelayLengths& lengths = cache.lengthsFor (k.pitch, factor, records.strings, sample.sampleRate);
        p.delayed[l] = voice.ringA[static_cast<std::size_t> (readPosition (voice.writeA, lengths.main))];
        // The second ring is written only after this read, and a whole period away from it.
        p.secondDelayed[l] = voice.ringB[static_cast<std::size_t> (readPosition (voice.writeB, lengths.second))];
        p.secondLength[l] = lengths.second;

        p.decay[l] = k.strike.decay.at (voice.age);
        p.noise[l] = engine::nextBipolar (voice.randomState);
        // The tone is looked up through the voice's cache from its sine phase scaled by the tone
        // rate.
        p.tone[l] = cache.toneFor (model.exciter.toneRate * static_cast<float> (voice.sinePhase));
        p.ampEnvelope[l] = voices[l].ampEnvelope;
        p.thirdEnvelope[l] = voices[l].thirdEnvelope;

        p.rate1[l] = k.strike.rate1;
        p.rate2[l] = k.strike.rate2;
        p.level[l] = k.strike.level;
        p.velocityWeight[l] = k.strike.velocityWeight;
        p.toneLevel[l] = k.strike.toneLevel;
        p.thumpVelocity[l] = k.strike.thumpVelocity;
        p.floorWeight[l] = k.strike.floorWeight;
        p.outputVelocity[l] = k.outputVelocity;
        for (int j = 0; j < maxBodyModes; ++j)
            p.cosines[j][l] = k.modeCosines[(std::size_t) j];
    }

    const F4 n = lanesOf (p.noise);
    const F4 A = lanesOf (p.ampEnvelope);
    const F4 D = lanesOf (p.decay);
    // `G` is the excitation amplitude: the amp envelope scaled by the amplitude weight and the
    // motion gain.
    const F4 G = splat (records.exciter.amplitudeWeight) * A * records.exciter.motionGain;

    //------------------------------------------------------------------------------------------
    // Exciter.
    const ExciterCoefficients& e = model.exciter;
    F4 excs[4];
    lanes.gatherRun (excRun, excs);
    F4 exc1 = excs[0], exc2 = excs[1], exc3 = excs[2], exc4 = excs[3];
    F4 exc5 = lanes.gather (&SynthVoice::exc5);
    F4 exc6 = lanes.gather (&SynthVoice::exc6);

    // `exc1` follows the noise, and `blended` sits between the noise and the new `exc1` by `blur`.
    // `exc2` and the later states read the values already updated in this sample.
    exc1 = exc1 + (n - exc1) * lanesOf (p.rate1);
    const F4 blended = n + (exc1 - n) * K (e.blur);
    exc2 = exc2 + (blended - exc2) * lanesOf (p.rate2);
    exc3 = exc3 + (K (e.slowInput) * exc1 + K (e.slowBlend) * exc2 - exc3) * K (e.rate3);
    exc4 = exc4 + (K (e.blendInput) * blended + K (e.sendInput) * exc1 - exc4) * K (e.rate4);
    // `exc5` and `exc6` are flushed of subnormals. The other four states are not.
    exc5 = flushSubnormalLanes (exc5 + (K (e.drive) * (n - exc2 * 0.5f) - exc5) * K (e.rate5));
    exc6 = flushSubnormalLanes (exc6 + ((exc1 * 0.52f + exc2 * 0.38f) * K (e.sustainInput) - exc6) * K (e.rate6));

    // `a` is the strike level of this sample: velocity weight × decay × level.
    const F4 a = lanesOf (p.velocityWeight) * D * lanesOf (p.level);
    // The sustained part of the excitation: tone plus the frictional mix of `exc2`, `exc6` and
    // noise, scaled by the amp envelope and `G`.
    const F4 sustained = (lanesOf (p.tone) * lanesOf (p.toneLevel) + (exc2 * 0.18f + exc6 * 0.66f + n * 0.08f) * K (e.friction) * A * K (e.motionWeight))
                         * G * K (e.sustainGain);
    // The struck part sums the saturated thump, slow, floor, mid and drive terms, shaped together.
    // Then the noise burst is added, with `exc2` removed from it.
    const F4 struck = (saturate4 (K (e.thumpDrive) * exc3) * a * K (e.thump) * lanesOf (p.thumpVelocity)
                       + K (e.slowWeight) * exc3 * a * K (e.slowShape)
                       + lanesOf (p.floorWeight) * exc2
                       + K (e.midWeight) * a * exc4 * K (e.midShape)
                       + K (e.driveWeight) * a * exc5 * K (e.driveShape))
                          * K (e.strikeShape)
                      + (n - exc2 * 0.35f) * a * K (e.burst) * K (e.burstWeight);
    const F4 E = sustained + struck;

    //------------------------------------------------------------------------------------------
    // Main loop filter.
    const LoopCoefficients& o = model.loop;
    const F4 delayed = lanesOf (p.delayed);
    F4 picks[4];
    lanes.gatherRun (pickRun, picks);
    F4 pickA = picks[0];
    F4 pickHigh = lanes.gather (&SynthVoice::pickHigh);
    // `pickA` is updated first, so `pickHigh` follows what the delayed sample has above the new
    // `pickA`.
    pickA = pickA + (delayed - pickA) * K (o.pickRate);
    pickHigh = pickHigh + (delayed - pickA - pickHigh) * K (o.highRate);
    // The loop gain is clamped to 0.8–0.99935. For example, 0.99 + 1 × 0.003 + 0.01 = 1.003 is
    // held at 0.99935.
    const F4 loopGain = clampLanes (K (o.loopGainBase) + lanesOf (p.thirdEnvelope) * 0.003f + K (o.loopGainOffset), 0.8f, 0.99935f);

    //------------------------------------------------------------------------------------------
    // Body.
    const BodyCoefficients& b = model.body;
    const F4 pA = pickA;
    const F4 pH = pickHigh;
    // `pS` keeps the previous `pickSlow`, which the body reads. The new value comes only after the
    // second string.
    F4 pickSlow = picks[2];
    const F4 pS = pickSlow;

    F4 bodyInput = picks[3];
    bodyInput = bodyInput + (pA - bodyInput) * K (b.inputRate);
    // `bo0` saturates a blend of the updated body input and the new `pickA`.
    const F4 bo0 = saturate4 ((bodyInput * 0.62f + pA * 0.78f) * K (b.inputDrive));

    F4 bodies[4];
    lanes.gatherRun (bodyRun, bodies);
    F4 body1 = bodies[0], body2 = bodies[1], body3 = bodies[2], body4 = bodies[3];
    // The order matters: `body3` reads the new `body2`, and `body4` reads the new `body1` and
    // `bo0`.
    body1 = body1 + (K (b.highFeed1) * pH + K (b.lowFeed1) * pA - body1) * K (b.rate1);
    body2 = body2 + (pH - bodyInput * 0.42f - body2) * K (b.rate2);
    body3 = body3 + (pH - pA * 0.28f + body2 * 0.22f - body3) * K (b.rate3);
    body4 = body4 + (body1 * 0.72f + bo0 * 0.34f + pA * 0.16f - body4) * K (b.rate4);

    const F4 sat1 = saturate4 (K (b.satDrive1) * body1) * K (b.satWeight1);
    const F4 sat2 = saturate4 (K (b.satDrive2) * body2) * K (b.satWeight2);
    const F4 sat3 = saturate4 (K (b.satDrive3) * body3) * K (b.satWeight3);
    const F4 sat4 = saturate4 (body4 * 1.42f) * K (b.satWeight4);

    // `X` is the resonators' shared drive, taken from the excitation, `exc4`, `exc5`, the pick
    // bands and a small share of `sat4`.
    const F4 X = K (b.excitationFromExciter) * E + K (b.excitationFromExc4) * exc4 + K (b.excitationFromExc5) * exc5
                 + K (b.excitationFromHigh) * pH + K (b.excitationFromLow) * pA + sat4 * 0.05f;

    F4 modeY1[maxBodyModes], modeY2[maxBodyModes];
    lanes.gatherRun (modeY1Run, modeY1);
    lanes.gatherRun (modeY2Run, modeY2);
    F4 modalSum = splat (0.0f);
    // Each running mode is a two-pole resonator: 2r·cos feedback on the last output, minus damping
    // on the one before. Clamping to ±4 bounds its output.
    for (int j = 0; j < maxBodyModes; ++j)
    {
        const auto jj = static_cast<std::size_t> (j);
        if (j < b.modeCount)
        {
            const F4 feedback = K (b.twoRadius[jj]) * lanesOf (p.cosines[j]);
            const F4 y = clampLanes (feedback * modeY1[j] + K (b.modeInput[jj]) * X - K (b.modeDamping[jj]) * modeY2[j], -4.0f, 4.0f);
            modeY2[j] = modeY1[j];
            modeY1[j] = y;
            modalSum = modalSum + y * K (b.modeOutput[jj]);
        }
        else
        {
            modeY1[j] = fadeInactiveLanes (modeY1[j]);
            modeY2[j] = fadeInactiveLanes (modeY2[j]);
        }
    }
    // All four modes are written back, including the fading ones.
    lanes.scatterRun (modeY1Run, modeY1);
    lanes.scatterRun (modeY2Run, modeY2);

    const F4 bo6 = saturate4 (K (b.modalDrive) * modalSum);

    const auto& drive = b.bandDrive;
    const auto& weight = b.bandWeight;
    // Six saturated bands, each a fixed blend of exciter, body and modal states with its own drive
    // and weight.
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
    F4 pickB = picks[1];
    pickB = pickB + (lanesOf (p.secondDelayed) - pickB) * K (o.secondPickRate);

    // The second string's gain follows the main loop gain plus its own offsets, clamped to
    // 0.72–0.9991.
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

    // `pickSlow` moves only after the second string's input has read `pickB`, and it feeds only
    // the coupling and the mix from here on.
    pickSlow = pickSlow + (pickB - pickSlow) * K (o.slowRate);
    const F4 coupled = saturate4 ((pickSlow * 0.42f + pickB * 0.74f) * K (o.coupledDrive));

    // Both ring inputs are saturated before they are written, which bounds what each loop carries
    // round.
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

    // The envelope factor is A·0.34 + 0.24 + D·0.52, clamped to 0.18–1. A = D = 1 gives 1.1, held
    // at 1, and A = D = 0 gives 0.24.
    const F4 output = lanesOf (p.outputVelocity) * mixed * clampLanes (A * 0.34f + 0.24f + D * 0.52f, 0.18f, 1.0f) * K (o.outputGain)
                      * K (o.outputBalance);

    //------------------------------------------------------------------------------------------
    const F4 newExcs[4] { exc1, exc2, exc3, exc4 };
    lanes.scatterRun (excRun, newExcs);
    lanes.scatter (&SynthVoice::exc5, exc5);
    lanes.scatter (&SynthVoice::exc6, exc6);
    // The order `pickA`, `pickB`, `pickSlow`, `bodyInput` matches the field layout checked by the
    // static asserts.
    const F4 newPicks[4] { pickA, pickB, pickSlow, bodyInput };
    lanes.scatterRun (pickRun, newPicks);
    lanes.scatter (&SynthVoice::pickHigh, pickHigh);
    const F4 newBodies[4] { body1, body2, body3, body4 };
    lanes.scatterRun (bodyRun, newBodies);

    alignas (16) float wroteA[4], wroteB[4], result[4];
    _mm_store_ps (wroteA, writtenA.v);
    _mm_store_ps (wroteB, writtenB.v);
    _mm_store_ps (result, output.v);
    // Only real voices get ring writes and outputs. Each ring is written at its current index, and
    // the index then advances by one, wrapping through the mask.
    for (int l = 0; l < count; ++l)
    {
        SynthVoice& voice = *lanes.v[l];
        voice.ringB[static_cast<std::size_t> (voice.writeB & ringMask)] = wroteB[l];
        voice.writeB = (voice.writeB + 1) & ringMask;
        voice.ringA[static_cast<std::size_t> (voice.writeA & ringMask)] = wroteA[l];
        voice.writeA = (voice.writeA + 1) & ringMask;
        out[l] = result[l];
    }
}
} // namespace stringmodel
