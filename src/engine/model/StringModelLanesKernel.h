// One sample of the string model on one group of four voices in lanes (ModelLaneGroup), and in
// the wider forms on two groups at once, eight voices in 256-bit registers (WideLanes.h), and in
// the AVX-512 form on a block of four groups (ModelLaneBlock), sixteen voices in 512-bit registers
// whose state is held in runs of sixteen floats for the whole call (WideLanes16.h). This
// file is compiled once per instruction set, each time inside its own namespace
// (HALMO_MODEL_KERNEL_NAMESPACE) and with everything it includes already seen under the library's
// own flags, so the wider forms share no function with the SSE2 one: StringModelLanes.cpp,
// StringModelLanesAvx2.cpp and StringModelLanesAvx512.cpp include it, nothing else does. Every
// form gives the same bits: the wider ones encode the same operations differently (three
// operands, 32 registers with AVX-512, eight or sixteen lanes to a register for two or four groups) and never
// fuse a multiply with an add. Every step of the model is one operation per lane, so a lane's bits
// do not depend on the lanes beside it. The per-voice reads and writes (caches, rings, noise) go
// one voice at a time, except in a block whose voices lie within reach of one another, which
// gathers each field for all sixteen lanes at once; the decay's exponential and the tone's sine take a group's four lanes at
// once, in one 256-bit register of doubles in the wider forms (StringModelWideMath.h), and a
// block's sixteen lanes in two 512-bit registers of doubles (StringModelWide16Math.h). The own
// form of the group step gives each lane records and coefficients of its own (a voice with routed
// model parameters): the same operations on coefficients that differ from lane to lane.

#include "engine/lanes/EngineMath.h"
#include "engine/lanes/Lanes.h"
#include "engine/model/StringModelLanes.h"
#include "engine/model/StringModelSaturation.h"
#include "engine/model/StringModelTone.h"
#include "engine/voice/SynthVoice.h"

#include <cstddef>
#include <limits>
#include <xmmintrin.h>

#ifndef HALMO_MODEL_KERNEL_NAMESPACE
#error "define HALMO_MODEL_KERNEL_NAMESPACE before including the string model kernel"
#endif

#if HALMO_MODEL_KERNEL_WIDE
// The lane math on 256-bit registers compiled for this kernel's instruction set, in its namespace.
 #define HALMO_MODEL_MATH_NAMESPACE HALMO_MODEL_KERNEL_NAMESPACE
 #include "engine/model/StringModelWideMath.h"
 #if HALMO_MODEL_KERNEL_WIDE16
  #include "engine/model/StringModelWide16Math.h"
 #endif
 #undef HALMO_MODEL_MATH_NAMESPACE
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
HALMO_LANES_INLINE F4 saturateEach (F4 x) noexcept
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

#if HALMO_MODEL_KERNEL_WIDE
namespace wide = engine::HALMO_WIDE_LANES_NAMESPACE;
using wide::F8;

HALMO_LANES_INLINE F8 clampLanes (F8 x, float lo, float hi) noexcept
{
    return { _mm256_min_ps (_mm256_max_ps (x.v, _mm256_set1_ps (lo)), _mm256_set1_ps (hi)) };
}

HALMO_LANES_INLINE F8 flushSubnormalLanes (F8 x) noexcept
{
    const __m256 tiny = _mm256_cmp_ps (wide::abs (x).v, _mm256_set1_ps (std::numeric_limits<float>::min()), _CMP_LT_OQ);
    return { _mm256_andnot_ps (tiny, x.v) };
}

HALMO_LANES_INLINE F8 fadeInactiveLanes (F8 x) noexcept
{
    return flushSubnormalLanes (x * 0.9965f);
}

// saturateEach of eight lanes, on one register.
HALMO_LANES_INLINE F8 saturateEach (F8 x) noexcept
{
    return { saturateWith<WideFloats> (x.v) };
}
#endif

#if HALMO_MODEL_KERNEL_WIDE16
namespace wide16 = engine::wide16;
using wide16::F16;

HALMO_LANES_INLINE F16 clampLanes (F16 x, float lo, float hi) noexcept
{
    return { _mm512_min_ps (_mm512_max_ps (x.v, _mm512_set1_ps (lo)), _mm512_set1_ps (hi)) };
}

HALMO_LANES_INLINE F16 flushSubnormalLanes (F16 x) noexcept
{
    const __mmask16 tiny = _mm512_cmp_ps_mask (wide16::abs (x).v, _mm512_set1_ps (std::numeric_limits<float>::min()), _CMP_LT_OQ);
    return { _mm512_maskz_mov_ps ((__mmask16) ~tiny, x.v) };
}

HALMO_LANES_INLINE F16 fadeInactiveLanes (F16 x) noexcept
{
    return flushSubnormalLanes (x * 0.9965f);
}

// saturateEach of sixteen lanes, on one register.
HALMO_LANES_INLINE F16 saturateEach (F16 x) noexcept
{
    return { saturateWith<SixteenFloats> (x.v) };
}
#endif

// Lane l's copy of what its voice's cache gives (in a ModelLaneGroup or a ModelLaneBlock).
template <class Lanes>
void copyCoefficients (Lanes& g, int l, const VoiceCoefficients& k, std::uint32_t build) noexcept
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


// What the lanes in `runBits` of `g` bring to a sample besides their state. Lane l reads
// ampEnvelope[l] and thirdEnvelope[l]; lanes that do not run read 0 (their decay is left at 0).
struct GroupInputs
{
    F4 noise, amp, third, decay, tone, delayed, secondDelayed;
};

// What one running lane reads from its voice and cache for a sample.
struct LaneRead
{
    float delayed = 0.0f, secondDelayed = 0.0f, noise = 0.0f, amp = 0.0f, third = 0.0f;
    double age = 0.0, sinePhase = 0.0;
};

// Lane l's copies of what its voice's cache gives brought up to date for this sample: the
// coefficients and the loop lengths.
template <class Lanes>
HALMO_LANES_INLINE void refreshLane (Lanes& g, int l, const SynthVoice& voice, const ModelRecords& records, const ModelCoefficients& model,
                                     const SampleInputs& sample) noexcept
{
    VoiceModelCache& cache = *g.caches[l];
    const VoiceCoefficients& k = cache.coefficientsFor (records, model, voice, sample.sampleRate);
    if (cache.builds() != g.cacheBuild[l])
        copyCoefficients (g, l, k, cache.builds());

    // The lane's copy of the loop lengths holds while the cache's coefficients and the pitch factor
    // do: what the cache would hand out for them.
    const double factor = pitchFactor (model.stretch, voice.walk1, sample.lfo3);
    if (g.lengthsBuild[l] != g.cacheBuild[l] || ! sameBits (factor, g.lengthsFactor[l]))
    {
        const DelayLengths& lengths = cache.lengthsFor (k.pitch, factor, records.strings, sample.sampleRate);
        g.lengthsBuild[l] = g.cacheBuild[l];
        g.lengthsFactor[l] = factor;
        g.lengthMain[l] = lengths.main;
        g.lengthSecond[l] = lengths.second;
    }
}

// With `Own`, lane l plays its own records and coefficients (a group's ownRecords and ownModels).
template <bool Own = false, class Lanes>
HALMO_LANES_INLINE LaneRead readLane (Lanes& g, int l, const float* ampEnvelope, const float* thirdEnvelope, const ModelRecords& records,
                                      const ModelCoefficients& model, const SampleInputs& sample) noexcept
{
    SynthVoice& voice = *g.voices[l];
    if constexpr (Own)
        refreshLane (g, l, voice, *g.ownRecords[l], *g.ownModels[l], sample);
    else
        refreshLane (g, l, voice, records, model, sample);
    const int readA = readPosition (g.writeA[l], g.lengthMain[l]), readB = readPosition (g.writeB[l], g.lengthSecond[l]);
    LaneRead r;
    r.delayed = voice.ringA[static_cast<std::size_t> (readA)];
    // The second ring is written only after this read, and a whole period away from it.
    r.secondDelayed = voice.ringB[static_cast<std::size_t> (readB)];
    // The reads move on by one float a sample: the line after this one is fetched ahead, as a
    // score of rings read side by side is more than the processor's own prefetching follows.
    _mm_prefetch (reinterpret_cast<const char*> (&voice.ringA[static_cast<std::size_t> ((readA + ringPrefetchFloats) & ringMask)]), _MM_HINT_T0);
    _mm_prefetch (reinterpret_cast<const char*> (&voice.ringB[static_cast<std::size_t> ((readB + ringPrefetchFloats) & ringMask)]), _MM_HINT_T0);
    r.noise = engine::nextBipolar (g.randomStates != nullptr ? g.randomStates[l] : voice.randomState);
    r.age = voice.age;
    r.sinePhase = g.sinePhases != nullptr ? g.sinePhases[l] : voice.sinePhase;
    r.amp = ampEnvelope[l];
    r.third = thirdEnvelope[l];
    return r;
}

// The float of e^exponent in each lane, and of the tone's sine of each lane's argument (all within
// toneSineRange). The wider forms take the four lanes in one register of doubles.
#if HALMO_MODEL_KERNEL_WIDE
HALMO_LANES_INLINE F4 decayLanes (engine::lanes::D4 exponent) noexcept
{
    return { _mm256_cvtpd_ps (decayExpWith<WideDoubles> (_mm256_set_m128d (exponent.hi, exponent.lo))) };
}

HALMO_LANES_INLINE F4 toneLanes (F4 argument) noexcept
{
    return { _mm256_cvtpd_ps (toneSineWith<WideDoubles> (_mm256_cvtps_pd (argument.v))) };
}
#else
HALMO_LANES_INLINE F4 decayLanes (engine::lanes::D4 exponent) noexcept
{
    return engine::lanes::toFloat ({ decayExpLanes (exponent.lo), decayExpLanes (exponent.hi) });
}

HALMO_LANES_INLINE F4 toneLanes (F4 argument) noexcept
{
    const engine::lanes::D4 wide = engine::lanes::toDouble (argument);
    return engine::lanes::toFloat ({ toneSineLanes (wide.lo), toneSineLanes (wide.hi) });
}
#endif

template <bool Own>
GroupInputs gatherInputs (ModelLaneGroup& g, int runBits, const float* ampEnvelope, const float* thirdEnvelope, const ModelRecords& records,
                          const ModelCoefficients& model, const SampleInputs& sample) noexcept
{
    // The voices' own reads one lane at a time, each lane's values kept in registers (an array
    // stored value by value and loaded whole would have the load wait for the stores); the rest
    // of the work on the four lanes at once.
    const auto read = [&] (int l) { return ((runBits >> l) & 1) != 0 ? readLane<Own> (g, l, ampEnvelope, thirdEnvelope, records, model, sample) : LaneRead {}; };
    const LaneRead r0 = read (0), r1 = read (1), r2 = read (2), r3 = read (3);

    using engine::lanes::D4;
    const __m128 run = engine::lanes::maskOf ((runBits & 1) != 0, (runBits & 2) != 0, (runBits & 4) != 0, (runBits & 8) != 0).v;
    GroupInputs in;
    in.noise = { _mm_setr_ps (r0.noise, r1.noise, r2.noise, r3.noise) };
    in.delayed = { _mm_setr_ps (r0.delayed, r1.delayed, r2.delayed, r3.delayed) };
    in.secondDelayed = { _mm_setr_ps (r0.secondDelayed, r1.secondDelayed, r2.secondDelayed, r3.secondDelayed) };
    in.amp = { _mm_setr_ps (r0.amp, r1.amp, r2.amp, r3.amp) };
    in.third = { _mm_setr_ps (r0.third, r1.third, r2.third, r3.third) };

    const D4 ages { _mm_setr_pd (r0.age, r1.age), _mm_setr_pd (r2.age, r3.age) };
    const D4 exponent = doubleLanesOf (g.decayRate) * ages * doubleLanesOf (g.decayX4) * doubleLanesOf (g.decayScale);
    // Once every lane's decay has died away (a held note's strike after a second or two) the
    // exponential is skipped: each lane is 0 either way. Lanes that do not run count as died away.
    const __m128 quiet = _mm_or_ps ((exponent < engine::lanes::splat (decayFloor)).v, _mm_xor_ps (run, _mm_castsi128_ps (_mm_set1_epi32 (-1))));
    in.decay = splat (0.0f);
    if (_mm_movemask_ps (quiet) != 0xF)
        in.decay = { _mm_andnot_ps (quiet, decayLanes (exponent).v) };

    // The tone sine of every lane at once; an argument out of the series' range (never in practice)
    // takes the one-value form.
    const D4 phases { _mm_setr_pd (r0.sinePhase, r1.sinePhase), _mm_setr_pd (r2.sinePhase, r3.sinePhase) };
    const F4 toneArgument = (Own ? lanesOf (g.ownToneRate) : splat (model.exciter.toneRate)) * engine::lanes::toFloat (phases);
    in.tone = toneLanes (toneArgument);
    if (_mm_movemask_ps (_mm_cmplt_ps (engine::lanes::abs (toneArgument).v, _mm_set1_ps (static_cast<float> (toneSineRange)))) != 0xF)
    {
        alignas (16) float arguments[4], tones[4];
        _mm_store_ps (arguments, toneArgument.v);
        for (int l = 0; l < modelLaneCount; ++l)
            tones[l] = toneSine (arguments[l]);
        in.tone = lanesOf (tones);
    }
    return in;
}

// A step's new state of its lanes and what it writes.
template <class V>
struct LaneStep
{
    V exc1, exc2, exc3, exc4, exc5, exc6;
    V pickA, pickB, pickSlow, bodyInput, pickHigh;
    V body1, body2, body3, body4;
    V modeY1[maxBodyModes], modeY2[maxBodyModes];
    V writtenA, writtenB, output;
};

// The lanes of one group: what stepLanes reads, four lanes wide.
struct FourLanes
{
    using V = F4;
    using State = ModelLaneGroup;
    using Inputs = GroupInputs;
    const ModelLaneGroup& g;
    const GroupInputs& in;

    static HALMO_LANES_INLINE V splat (float x) noexcept { return engine::lanes::splat (x); }
    static HALMO_LANES_INLINE V coefficient (const __m128& k) noexcept { return { k }; }
    HALMO_LANES_INLINE V state (F4 ModelLaneGroup::*field) const noexcept { return g.*field; }
    HALMO_LANES_INLINE V mode (F4 (ModelLaneGroup::*field)[maxBodyModes], int j) const noexcept { return (g.*field)[j]; }
    HALMO_LANES_INLINE V lanes (float (ModelLaneGroup::*field)[modelLaneCount]) const noexcept { return lanesOf (g.*field); }
    HALMO_LANES_INLINE V cosines (int j) const noexcept { return lanesOf (g.cosines[j]); }
    HALMO_LANES_INLINE V input (F4 GroupInputs::*field) const noexcept { return in.*field; }
    // The excitation amplitude G of the envelope levels A.
    HALMO_LANES_INLINE V excitation (const ModelRecords& records, V A) const noexcept
    {
        return splat (records.exciter.amplitudeWeight) * A * records.exciter.motionGain;
    }
};

// A group whose lanes play records of their own: the coefficients each lane's own (the caller
// hands over words holding lane l's in lane l), and so the excitation's weights.
struct OwnFourLanes : FourLanes
{
    HALMO_LANES_INLINE V excitation (const ModelRecords&, V A) const noexcept { return lanesOf (g.ownAmplitude) * A * lanesOf (g.ownMotion); }
};

#if HALMO_MODEL_KERNEL_WIDE
// Two groups side by side, eight lanes wide: `low` in lanes 0-3, `high` in lanes 4-7.
struct EightLanes
{
    using V = F8;
    using State = ModelLaneGroup;
    using Inputs = GroupInputs;
    const ModelLaneGroup& low;
    const ModelLaneGroup& high;
    const GroupInputs& lowIn;
    const GroupInputs& highIn;

    static HALMO_LANES_INLINE V splat (float x) noexcept { return wide::splat (x); }
    static HALMO_LANES_INLINE V coefficient (const __m128& k) noexcept { return { _mm256_broadcast_ps (&k) }; }
    HALMO_LANES_INLINE V state (F4 ModelLaneGroup::*field) const noexcept { return wide::join (low.*field, high.*field); }
    HALMO_LANES_INLINE V mode (F4 (ModelLaneGroup::*field)[maxBodyModes], int j) const noexcept
    {
        return wide::join ((low.*field)[j], (high.*field)[j]);
    }
    HALMO_LANES_INLINE V lanes (float (ModelLaneGroup::*field)[modelLaneCount]) const noexcept
    {
        return wide::join (lanesOf (low.*field), lanesOf (high.*field));
    }
    HALMO_LANES_INLINE V cosines (int j) const noexcept { return wide::join (lanesOf (low.cosines[j]), lanesOf (high.cosines[j])); }
    HALMO_LANES_INLINE V input (F4 GroupInputs::*field) const noexcept { return wide::join (lowIn.*field, highIn.*field); }
    HALMO_LANES_INLINE V excitation (const ModelRecords& records, V A) const noexcept
    {
        return splat (records.exciter.amplitudeWeight) * A * records.exciter.motionGain;
    }
};
#endif

#if HALMO_MODEL_KERNEL_WIDE16
// What the lanes of a block bring to a sample besides their state, sixteen lanes wide (as GroupInputs).
struct BlockInputs
{
    F16 noise, amp, third, decay, tone, delayed, secondDelayed;
};

// A block's sixteen lanes: each value loaded whole from the block.
struct BlockLanes
{
    using V = F16;
    using State = ModelLaneBlock;
    using Inputs = BlockInputs;
    const ModelLaneBlock& b;
    const BlockInputs& in;

    static HALMO_LANES_INLINE V splat (float x) noexcept { return wide16::splat (x); }
    static HALMO_LANES_INLINE V coefficient (const __m128& k) noexcept { return { _mm512_broadcast_f32x4 (k) }; }
    HALMO_LANES_INLINE V state (ModelLaneBlock::Floats ModelLaneBlock::*field) const noexcept { return { _mm512_load_ps (b.*field) }; }
    HALMO_LANES_INLINE V mode (ModelLaneBlock::Floats (ModelLaneBlock::*field)[maxBodyModes], int j) const noexcept
    {
        return { _mm512_load_ps ((b.*field)[j]) };
    }
    HALMO_LANES_INLINE V lanes (ModelLaneBlock::Floats ModelLaneBlock::*field) const noexcept { return { _mm512_load_ps (b.*field) }; }
    HALMO_LANES_INLINE V cosines (int j) const noexcept { return { _mm512_load_ps (b.cosines[j]) }; }
    HALMO_LANES_INLINE V input (F16 BlockInputs::*field) const noexcept { return in.*field; }
    HALMO_LANES_INLINE V excitation (const ModelRecords& records, V A) const noexcept
    {
        return splat (records.exciter.amplitudeWeight) * A * records.exciter.motionGain;
    }
};
#endif

// The model's sample on every lane of `w` (FourLanes, EightLanes or BlockLanes): the new state of each lane
// and what it writes, whether it runs or not (finishGroup keeps what the running lanes give).
template <class W>
HALMO_LANES_INLINE LaneStep<typename W::V> stepLanes (const W& w, const ModelRecords& records, const ModelCoefficients& model,
                                                      const LaneCoefficients& splatted) noexcept
{
    using V = typename W::V;
    using State = typename W::State;
    using Inputs = typename W::Inputs;
    const auto K = [&] (const float& field) { return W::coefficient (splatted.of (model, field)); };
    const V n = w.input (&Inputs::noise);
    const V D = w.input (&Inputs::decay);
    const V A = w.input (&Inputs::amp);
    const V G = w.excitation (records, A);

    //------------------------------------------------------------------------------------------
    // Exciter.
    const ExciterCoefficients& e = model.exciter;
    V exc1 = w.state (&State::exc1), exc2 = w.state (&State::exc2), exc3 = w.state (&State::exc3);
    V exc4 = w.state (&State::exc4), exc5 = w.state (&State::exc5), exc6 = w.state (&State::exc6);

    exc1 = exc1 + (n - exc1) * w.lanes (&State::rate1);
    const V blended = n + (exc1 - n) * K (e.blur);
    exc2 = exc2 + (blended - exc2) * w.lanes (&State::rate2);
    exc3 = exc3 + (K (e.slowInput) * exc1 + K (e.slowBlend) * exc2 - exc3) * K (e.rate3);
    exc4 = exc4 + (K (e.blendInput) * blended + K (e.sendInput) * exc1 - exc4) * K (e.rate4);
    exc5 = flushSubnormalLanes (exc5 + (K (e.drive) * (n - exc2 * 0.5f) - exc5) * K (e.rate5));
    exc6 = flushSubnormalLanes (exc6 + ((exc1 * 0.52f + exc2 * 0.38f) * K (e.sustainInput) - exc6) * K (e.rate6));

    const V a = w.lanes (&State::velocityWeight) * D * w.lanes (&State::level);
    const V tone = w.input (&Inputs::tone);
    const V sustained = (tone * w.lanes (&State::toneLevel) + (exc2 * 0.18f + exc6 * 0.66f + n * 0.08f) * K (e.friction) * A * K (e.motionWeight))
                         * G * K (e.sustainGain);
    const V struck = (saturateEach (K (e.thumpDrive) * exc3) * a * K (e.thump) * w.lanes (&State::thumpVelocity)
                       + K (e.slowWeight) * exc3 * a * K (e.slowShape)
                       + w.lanes (&State::floorWeight) * exc2
                       + K (e.midWeight) * a * exc4 * K (e.midShape)
                       + K (e.driveWeight) * a * exc5 * K (e.driveShape))
                          * K (e.strikeShape)
                      + (n - exc2 * 0.35f) * a * K (e.burst) * K (e.burstWeight);
    const V E = sustained + struck;

    //------------------------------------------------------------------------------------------
    // Main loop filter.
    const LoopCoefficients& o = model.loop;
    const V delayed = w.input (&Inputs::delayed);
    V pickA = w.state (&State::pickA);
    V pickHigh = w.state (&State::pickHigh);
    pickA = pickA + (delayed - pickA) * K (o.pickRate);
    pickHigh = pickHigh + (delayed - pickA - pickHigh) * K (o.highRate);
    const V third = w.input (&Inputs::third);
    const V loopGain = clampLanes (K (o.loopGainBase) + third * 0.003f + K (o.loopGainOffset), 0.8f, 0.99935f);

    //------------------------------------------------------------------------------------------
    // Body.
    const BodyCoefficients& b = model.body;
    const V pA = pickA;
    const V pH = pickHigh;
    V pickSlow = w.state (&State::pickSlow);
    const V pS = pickSlow;

    V bodyInput = w.state (&State::bodyInput);
    bodyInput = bodyInput + (pA - bodyInput) * K (b.inputRate);
    const V bo0 = saturateEach ((bodyInput * 0.62f + pA * 0.78f) * K (b.inputDrive));

    V body1 = w.state (&State::body1), body2 = w.state (&State::body2);
    V body3 = w.state (&State::body3), body4 = w.state (&State::body4);
    body1 = body1 + (K (b.highFeed1) * pH + K (b.lowFeed1) * pA - body1) * K (b.rate1);
    body2 = body2 + (pH - bodyInput * 0.42f - body2) * K (b.rate2);
    body3 = body3 + (pH - pA * 0.28f + body2 * 0.22f - body3) * K (b.rate3);
    body4 = body4 + (body1 * 0.72f + bo0 * 0.34f + pA * 0.16f - body4) * K (b.rate4);

    const V sat1 = saturateEach (K (b.satDrive1) * body1) * K (b.satWeight1);
    const V sat2 = saturateEach (K (b.satDrive2) * body2) * K (b.satWeight2);
    const V sat3 = saturateEach (K (b.satDrive3) * body3) * K (b.satWeight3);
    const V sat4 = saturateEach (body4 * 1.42f) * K (b.satWeight4);

    const V X = K (b.excitationFromExciter) * E + K (b.excitationFromExc4) * exc4 + K (b.excitationFromExc5) * exc5
                 + K (b.excitationFromHigh) * pH + K (b.excitationFromLow) * pA + sat4 * 0.05f;

    V modeY1[maxBodyModes], modeY2[maxBodyModes];
    V modalSum = W::splat (0.0f);
    for (int j = 0; j < maxBodyModes; ++j)
    {
        const auto jj = static_cast<std::size_t> (j);
        if (j < b.modeCount)
        {
            const V feedback = K (b.twoRadius[jj]) * w.cosines (j);
            const V y1 = w.mode (&State::modeY1, j), y2 = w.mode (&State::modeY2, j);
            const V y = clampLanes (feedback * y1 + K (b.modeInput[jj]) * X - K (b.modeDamping[jj]) * y2, -4.0f, 4.0f);
            modeY2[j] = y1;
            modeY1[j] = y;
            modalSum = modalSum + y * K (b.modeOutput[jj]);
        }
        else
        {
            modeY1[j] = fadeInactiveLanes (w.mode (&State::modeY1, j));
            modeY2[j] = fadeInactiveLanes (w.mode (&State::modeY2, j));
        }
    }

    const V bo6 = saturateEach (K (b.modalDrive) * modalSum);

    const auto& drive = b.bandDrive;
    const auto& weight = b.bandWeight;
    const V c1 = saturateEach ((exc4 * 0.34f + body1 * 0.72f + body4 * 0.16f) * K (drive[0])) * K (weight[0]);
    const V c5 = saturateEach ((body1 * 0.48f + body4 * 0.46f - body2 * 0.12f - body3 * 0.1f) * K (drive[4])) * K (weight[4]);
    const V c2 = saturateEach ((exc5 * 0.24f + body2 * 0.76f + bo6 * 0.26f) * K (drive[1])) * K (weight[1]);
    const V c3 = saturateEach ((body3 * 0.82f + exc5 * 0.3f + bo6 * 0.3f) * K (drive[2])) * K (weight[2]);
    const V c4 = saturateEach ((body1 * 0.24f + body4 * 0.82f + bo6 * 0.42f) * K (drive[3])) * K (weight[3]);
    const V c6 = saturateEach ((body2 * 0.58f + body3 * 0.28f + pS * 0.22f + bo6 * 0.34f) * K (drive[5])) * K (weight[5]);

    const auto& mix = b.bandMix;
    const auto& gain = b.bandGain;
    const V bo7 = K (mix[1]) * c2 * K (gain[1]) + K (mix[0]) * c1 * K (gain[0]) + K (mix[2]) * c3 * K (gain[2])
                   + K (mix[3]) * c4 * K (gain[3]) + K (mix[4]) * c5 * K (gain[4]) + K (mix[5]) * c6 * K (gain[5]);

    const auto& outMix = b.outputMix;
    const V bo8 = K (outMix[0]) * sat2 + K (outMix[1]) * sat1 + K (outMix[2]) * sat3 + K (outMix[3]) * sat4
                   + K (outMix[4]) * bo6 + bo7;

    //------------------------------------------------------------------------------------------
    // Second string, ring writes and the mix.
    V pickB = w.state (&State::pickB);
    const V secondDelayed = w.input (&Inputs::secondDelayed);
    pickB = pickB + (secondDelayed - pickB) * K (o.secondPickRate);

    const V gainB = clampLanes (K (o.secondGainOffset) + loopGain - K (o.secondLoss) + K (o.secondFilter) + K (o.secondDual) + K (o.secondHarmonic)
                                     + K (o.secondBow) - K (o.secondDamping),
                                 0.72f, 0.9991f);

    const V in2 = K (o.inputFromExc5) * exc5
                   + E * K (o.inputFromExciter)
                   + K (o.inputFromExc4) * exc4
                   + K (o.inputFromExc6) * exc6
                   + K (o.inputFromBody) * bo8
                   + K (o.inputFromBands) * bo7
                   + K (o.inputFromModes) * bo6
                   + K (o.inputFromExcitation) * G
                   + gainB * pickB;

    pickSlow = pickSlow + (pickB - pickSlow) * K (o.slowRate);
    const V coupled = saturateEach ((pickSlow * 0.42f + pickB * 0.74f) * K (o.coupledDrive));

    const V writtenB = saturateEach (in2 * K (o.secondStretch) * K (o.level));
    const V writtenA = saturateEach ((K (o.mainFromBody) * bo8 + loopGain * pickA + E) * K (o.mainStretch) * K (o.level));

    const V mixed = (K (o.mixInput) * bo0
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

    const V output = w.lanes (&State::outputVelocity) * mixed * clampLanes (A * 0.34f + 0.24f + D * 0.52f, 0.18f, 1.0f) * K (o.outputGain)
                      * K (o.outputBalance);

    LaneStep<V> s;
    s.exc1 = exc1, s.exc2 = exc2, s.exc3 = exc3, s.exc4 = exc4, s.exc5 = exc5, s.exc6 = exc6;
    s.pickA = pickA, s.pickB = pickB, s.pickSlow = pickSlow, s.bodyInput = bodyInput, s.pickHigh = pickHigh;
    s.body1 = body1, s.body2 = body2, s.body3 = body3, s.body4 = body4;
    for (int j = 0; j < maxBodyModes; ++j)
    {
        s.modeY1[j] = modeY1[j];
        s.modeY2[j] = modeY2[j];
    }
    s.writtenA = writtenA, s.writtenB = writtenB, s.output = output;
    return s;
}

// The new state of the lanes in `runBits` of `g` from `step`, their ring writes and their outputs
// to out[l]; the other lanes keep theirs. `half` takes g's four lanes from each of step's values
// (all of them, or one half of eight), straight into the group: a copy of the half through memory
// would have whole-register loads wait on the stores of its pieces.
template <class Step, class Half>
HALMO_LANES_INLINE void finishGroup (ModelLaneGroup& g, int runBits, const Step& step, Half half, float* out) noexcept
{
    // The new state of the lanes that ran; the others keep theirs.
    if (runBits == (1 << modelLaneCount) - 1)
    {
        g.exc1 = half (step.exc1), g.exc2 = half (step.exc2), g.exc3 = half (step.exc3);
        g.exc4 = half (step.exc4), g.exc5 = half (step.exc5), g.exc6 = half (step.exc6);
        g.pickA = half (step.pickA), g.pickB = half (step.pickB), g.pickSlow = half (step.pickSlow);
        g.bodyInput = half (step.bodyInput), g.pickHigh = half (step.pickHigh);
        g.body1 = half (step.body1), g.body2 = half (step.body2), g.body3 = half (step.body3), g.body4 = half (step.body4);
        for (int j = 0; j < maxBodyModes; ++j)
        {
            g.modeY1[j] = half (step.modeY1[j]);
            g.modeY2[j] = half (step.modeY2[j]);
        }
    }
    else
    {
        const auto run = engine::lanes::maskOf ((runBits & 1) != 0, (runBits & 2) != 0, (runBits & 4) != 0, (runBits & 8) != 0);
        const auto keep = [run] (F4& held, F4 next) { held = engine::lanes::select (run, next, held); };
        keep (g.exc1, half (step.exc1)), keep (g.exc2, half (step.exc2)), keep (g.exc3, half (step.exc3));
        keep (g.exc4, half (step.exc4)), keep (g.exc5, half (step.exc5)), keep (g.exc6, half (step.exc6));
        keep (g.pickA, half (step.pickA)), keep (g.pickB, half (step.pickB)), keep (g.pickSlow, half (step.pickSlow));
        keep (g.bodyInput, half (step.bodyInput)), keep (g.pickHigh, half (step.pickHigh));
        keep (g.body1, half (step.body1)), keep (g.body2, half (step.body2)), keep (g.body3, half (step.body3)), keep (g.body4, half (step.body4));
        for (int j = 0; j < maxBodyModes; ++j)
        {
            keep (g.modeY1[j], half (step.modeY1[j]));
            keep (g.modeY2[j], half (step.modeY2[j]));
        }
    }

    alignas (16) float wroteA[4], wroteB[4], result[4];
    _mm_store_ps (wroteA, half (step.writtenA).v);
    _mm_store_ps (wroteB, half (step.writtenB).v);
    _mm_store_ps (result, half (step.output).v);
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

// Advances the lanes in `runBits` (voices of the group, not the repeats) by one sample; the
// other lanes keep their state. Lane l reads ampEnvelope[l] and thirdEnvelope[l] and writes
// out[l].
// With `Own`, each lane plays its own records and coefficients, `splatted` holding lane l's
// coefficients in lane l; `records` and `model` then give only the layout and the mode count,
// which every lane's coefficients share.
template <bool Own>
void stepGroupInLanes (ModelLaneGroup& g, int runBits, const float* ampEnvelope, const float* thirdEnvelope, const ModelRecords& records,
                       const ModelCoefficients& model, const LaneCoefficients& splatted, const SampleInputs& sample, float* out) noexcept
{
    const GroupInputs in = gatherInputs<Own> (g, runBits, ampEnvelope, thirdEnvelope, records, model, sample);
    const auto same = [] (F4 x) { return x; };
    if constexpr (Own)
        finishGroup (g, runBits, stepLanes (OwnFourLanes { { g, in } }, records, model, splatted), same, out);
    else
        finishGroup (g, runBits, stepLanes (FourLanes { g, in }, records, model, splatted), same, out);
}

#if HALMO_MODEL_KERNEL_WIDE
// stepGroupInLanes on two groups at once: `low` takes ampEnvelope[0..3] and out[0..3], `high`
// ampEnvelope[4..7] and out[4..7]. The groups' voices must be distinct.
void stepGroupPairInLanes (ModelLaneGroup& low, int lowBits, ModelLaneGroup& high, int highBits, const float* ampEnvelope,
                           const float* thirdEnvelope, const ModelRecords& records, const ModelCoefficients& model,
                           const LaneCoefficients& splatted, const SampleInputs& sample, float* out) noexcept
{
    const GroupInputs lowIn = gatherInputs<false> (low, lowBits, ampEnvelope, thirdEnvelope, records, model, sample);
    const GroupInputs highIn = gatherInputs<false> (high, highBits, ampEnvelope + modelLaneCount, thirdEnvelope + modelLaneCount, records, model, sample);
    const LaneStep<F8> s = stepLanes (EightLanes { low, high, lowIn, highIn }, records, model, splatted);
    finishGroup (low, lowBits, s, [] (F8 x) { return wide::lowHalf (x); }, out);
    finishGroup (high, highBits, s, [] (F8 x) { return wide::highHalf (x); }, out + modelLaneCount);
}
#endif

#if HALMO_MODEL_KERNEL_WIDE16
// A field of lane 0's voice, where a block's gathers start.
template <typename T>
HALMO_LANES_INLINE const void* laneZeroField (const ModelLaneBlock& b, T SynthVoice::*field) noexcept
{
    return &(b.voices[0]->*field);
}

// The block's per-lane reads where its voices lie within reach of lane 0's: each field of all the
// running lanes in one gather (ModelLaneBlock::voiceOffset), the checks of the lanes' copies of
// their caches for the whole block at once, and only the lanes whose copies no longer hold asked
// one at a time. Lanes that do not run read 0 and leave their voice as it is.
HALMO_LANES_INLINE void readBlockAtOnce (ModelLaneBlock& b, int runBits, const ModelRecords& records, const ModelCoefficients& model,
                                         const SampleInputs& sample, __m512& noise, __m512& delayed, __m512& secondDelayed,
                                         __m512d (&ages)[2], __m512d (&phases)[2]) noexcept
{
    const auto run = static_cast<__mmask16> (runBits);
    const __m512i offsets = _mm512_load_si512 (b.voiceOffset);
    const __m256i lowOffsets = _mm512_castsi512_si256 (offsets), highOffsets = _mm512_extracti64x4_epi64 (offsets, 1);
    const auto lowRun = static_cast<__mmask8> (runBits), highRun = static_cast<__mmask8> (runBits >> 8);
    const auto gatherFloats = [&] (const void* field) { return _mm512_mask_i32gather_ps (_mm512_setzero_ps(), run, offsets, field, 1); };
    const auto gatherDoubles = [&] (const void* field, __m512d (&out)[2]) {
        out[0] = _mm512_mask_i32gather_pd (_mm512_setzero_pd(), lowRun, lowOffsets, field, 1);
        out[1] = _mm512_mask_i32gather_pd (_mm512_setzero_pd(), highRun, highOffsets, field, 1);
    };

    // A lane's copies hold while the cache would hold its coefficients (the same records build,
    // sample rate, pitch and velocity as when it was last asked) and the pitch factor and the
    // lengths' build are those of the lane's lengths.
    if (records.build == 0 || records.build != b.keyedRecords || ! sameBits (sample.sampleRate, b.keyedRate))
    {
        b.keyed = 0;
        b.keyedRecords = records.build;
        b.keyedRate = sample.sampleRate;
    }
    __m512d pitch[2];
    __m512 velocity, walk;
    if (b.keysSteady)
    {
        pitch[0] = _mm512_load_pd (b.callPitch);
        pitch[1] = _mm512_load_pd (b.callPitch + 8);
        velocity = _mm512_load_ps (b.callVelocity);
        walk = _mm512_setzero_ps();
    }
    else
    {
        gatherDoubles (laneZeroField (b, &SynthVoice::currentPitch), pitch);
        velocity = gatherFloats (laneZeroField (b, &SynthVoice::velocity));
        walk = gatherFloats (laneZeroField (b, &SynthVoice::walk1));
    }
    const __m512d lead = _mm512_set1_pd (1.0 + static_cast<double> (model.stretch) * 0.035);
    const __m512d bend = _mm512_set1_pd (static_cast<double> (sample.lfo3) * 0.002);
    const auto factorOf = [&] (__m256 w) { return _mm512_add_pd (_mm512_add_pd (lead, _mm512_mul_pd (_mm512_cvtps_pd (w), _mm512_set1_pd (0.004))), bend); };
    const __m512d factorLow = factorOf (_mm512_castps512_ps256 (walk));
    const __m512d factorHigh = factorOf (_mm256_castpd_ps (_mm512_extractf64x4_pd (_mm512_castps_pd (walk), 1)));
    const auto sameDoubles = [] (__m512d x, const double* held) {
        return _mm512_cmpeq_epi64_mask (_mm512_castpd_si512 (x), _mm512_load_si512 (held));
    };
    const auto holds = static_cast<__mmask16> (
        b.keyed & _mm512_cmpeq_epi32_mask (_mm512_castps_si512 (velocity), _mm512_load_si512 (b.keyVelocity))
        & _mm512_cmpeq_epi32_mask (_mm512_load_si512 (b.lengthsBuild), _mm512_load_si512 (b.cacheBuild))
        & (sameDoubles (pitch[0], b.keyPitch) | sameDoubles (pitch[1], b.keyPitch + 8) << 8)
        & (sameDoubles (factorLow, b.lengthsFactor) | sameDoubles (factorHigh, b.lengthsFactor + 8) << 8));
    for (unsigned stale = run & ~holds; stale != 0; stale &= stale - 1)
    {
        const int l = __builtin_ctz (stale);
        const SynthVoice& voice = *b.voices[l];
        refreshLane (b, l, voice, records, model, sample);
        b.keyPitch[l] = voice.currentPitch;
        b.keyVelocity[l] = voice.velocity;
        if (records.build != 0)
            b.keyed |= 1u << l;
    }

    // Each ring read one whole period behind its write position, in floats from lane 0's ring.
    const __m512i mask = _mm512_set1_epi32 (ringMask);
    const __m512i ringOffsets = _mm512_srai_epi32 (offsets, 2);
    const __m512i readA = _mm512_and_si512 (_mm512_sub_epi32 (_mm512_load_si512 (b.writeA), _mm512_load_si512 (b.lengthMain)), mask);
    const __m512i readB = _mm512_and_si512 (_mm512_sub_epi32 (_mm512_load_si512 (b.writeB), _mm512_load_si512 (b.lengthSecond)), mask);
    const float* const ringA = b.voices[0]->ringA.data();
    const float* const ringB = b.voices[0]->ringB.data();
    delayed = _mm512_mask_i32gather_ps (_mm512_setzero_ps(), run, _mm512_add_epi32 (ringOffsets, readA), ringA, 4);
    // The second ring is written only after this read, and a whole period away from it.
    secondDelayed = _mm512_mask_i32gather_ps (_mm512_setzero_ps(), run, _mm512_add_epi32 (ringOffsets, readB), ringB, 4);

    // The reads move on by one float a sample: a cache line ahead of them is fetched as they
    // reach it, since a score of rings read side by side is more than the processor's own
    // prefetching follows.
    const auto prefetchAhead = [&] (const float* ring, __m512i read) {
        const __m512i ahead = _mm512_add_epi32 (ringOffsets, _mm512_and_si512 (_mm512_add_epi32 (read, _mm512_set1_epi32 (ringPrefetchFloats)), mask));
        const auto lineFloats = static_cast<int> (reinterpret_cast<std::uintptr_t> (ring) / sizeof (float));
        auto lineStarts = static_cast<unsigned> (
            _mm512_mask_testn_epi32_mask (run, _mm512_add_epi32 (ahead, _mm512_set1_epi32 (lineFloats)), _mm512_set1_epi32 (15)));
        if (lineStarts == 0)
            return;
        alignas (64) std::int32_t positions[ModelLaneBlock::lanes];
        _mm512_store_si512 (positions, ahead);
        for (; lineStarts != 0; lineStarts &= lineStarts - 1)
            _mm_prefetch (reinterpret_cast<const char*> (ring + positions[__builtin_ctz (lineStarts)]), _MM_HINT_T0);
    };
    prefetchAhead (ringA, readA);
    prefetchAhead (ringB, readB);

    // engine::nextBipolar on each running lane's random state, written back to its voice or row.
    const bool fromRows = b.randomStates != nullptr;
    __m512i state = fromRows ? _mm512_maskz_load_epi32 (run, b.randomStates)
                             : _mm512_mask_i32gather_epi32 (_mm512_setzero_si512(), run, offsets, laneZeroField (b, &SynthVoice::randomState), 1);
    state = _mm512_xor_si512 (state, _mm512_slli_epi32 (state, 13));
    state = _mm512_xor_si512 (state, _mm512_srli_epi32 (state, 17));
    state = _mm512_xor_si512 (state, _mm512_slli_epi32 (state, 5));
    noise = _mm512_maskz_sub_ps (run, _mm512_div_ps (_mm512_cvtepi32_ps (_mm512_and_si512 (state, _mm512_set1_epi32 (0xFFFFFF))),
                                                     _mm512_set1_ps (8388607.5f)),
                                 _mm512_set1_ps (1.0f));
    gatherDoubles (laneZeroField (b, &SynthVoice::age), ages);
    if (fromRows)
    {
        _mm512_mask_store_epi32 (b.randomStates, run, state);
        phases[0] = _mm512_maskz_load_pd (lowRun, b.sinePhases);
        phases[1] = _mm512_maskz_load_pd (highRun, b.sinePhases + 8);
        return;
    }
    alignas (64) std::uint32_t states[ModelLaneBlock::lanes];
    _mm512_store_si512 (states, state);
    for (unsigned bits = run; bits != 0; bits &= bits - 1)
    {
        const int l = __builtin_ctz (bits);
        b.voices[l]->randomState = states[l];
    }
    gatherDoubles (laneZeroField (b, &SynthVoice::sinePhase), phases);
}

// gatherInputs of a block: the voices' reads into runs of sixteen, the decay and the tone on eight
// doubles to a register. Lanes that do not run read 0 (their decay is 0).
BlockInputs gatherBlockInputs (ModelLaneBlock& b, int runBits, const float* ampEnvelope, const float* thirdEnvelope, const ModelRecords& records,
                               const ModelCoefficients& model, const SampleInputs& sample) noexcept
{
    constexpr int n = ModelLaneBlock::lanes;
    __m512 noise, delayed, secondDelayed;
    __m512d ages[2], phases[2];
    if (b.gathered)
        readBlockAtOnce (b, runBits, records, model, sample, noise, delayed, secondDelayed, ages, phases);
    else
    {
        alignas (64) float noises[n] {}, delays[n] {}, secondDelays[n] {};
        alignas (64) double voiceAges[n] {}, sinePhases[n] {};
        for (int bits = runBits; bits != 0; bits &= bits - 1)
        {
            const int l = __builtin_ctz (static_cast<unsigned> (bits));
            const LaneRead r = readLane (b, l, ampEnvelope, thirdEnvelope, records, model, sample);
            noises[l] = r.noise;
            delays[l] = r.delayed;
            secondDelays[l] = r.secondDelayed;
            voiceAges[l] = r.age;
            sinePhases[l] = r.sinePhase;
        }
        noise = _mm512_load_ps (noises);
        delayed = _mm512_load_ps (delays);
        secondDelayed = _mm512_load_ps (secondDelays);
        ages[0] = _mm512_load_pd (voiceAges);
        ages[1] = _mm512_load_pd (voiceAges + 8);
        phases[0] = _mm512_load_pd (sinePhases);
        phases[1] = _mm512_load_pd (sinePhases + 8);
    }

    const auto run = static_cast<__mmask16> (runBits);
    BlockInputs in;
    in.noise = { noise };
    in.delayed = { delayed };
    in.secondDelayed = { secondDelayed };
    in.amp = { _mm512_maskz_loadu_ps (run, ampEnvelope) };
    in.third = { _mm512_maskz_loadu_ps (run, thirdEnvelope) };

    // Each half of eight lanes skips the exponential once all of its lanes have died away (or do
    // not run): each lane is 0 either way.
    __m256 decay[2];
    for (int h = 0; h < 2; ++h)
    {
        const int first = 8 * h;
        const __m512d exponent = _mm512_mul_pd (_mm512_mul_pd (_mm512_mul_pd (_mm512_load_pd (b.decayRate + first), ages[h]),
                                                               _mm512_load_pd (b.decayX4 + first)),
                                                _mm512_load_pd (b.decayScale + first));
        const auto sounding = static_cast<__mmask8> (_mm512_cmp_pd_mask (exponent, _mm512_set1_pd (decayFloor), _CMP_NLT_UQ) & (runBits >> first));
        decay[h] = sounding == 0 ? _mm256_setzero_ps() : _mm256_maskz_mov_ps (sounding, _mm512_cvtpd_ps (decayExpWith<EightDoubles> (exponent)));
    }
    in.decay = { wide16::detail16::joinFloats (decay[0], decay[1]) };

    // The tone sine of every lane; an argument out of the series' range (never in practice) takes
    // the one-value form in its lane.
    const __m512 toneArgument = _mm512_mul_ps (
        _mm512_set1_ps (model.exciter.toneRate),
        wide16::detail16::joinFloats (_mm512_cvtpd_ps (phases[0]), _mm512_cvtpd_ps (phases[1])));
    in.tone = { wide16::detail16::joinFloats (
        _mm512_cvtpd_ps (toneSineWith<EightDoubles> (_mm512_cvtps_pd (wide16::detail16::lowFloats (toneArgument)))),
        _mm512_cvtpd_ps (toneSineWith<EightDoubles> (_mm512_cvtps_pd (wide16::detail16::highFloats (toneArgument))))) };
    const auto inRange = _mm512_cmp_ps_mask (_mm512_abs_ps (toneArgument), _mm512_set1_ps (static_cast<float> (toneSineRange)), _CMP_LT_OQ);
    if (inRange != 0xFFFF)
    {
        alignas (64) float arguments[n], tones[n];
        _mm512_store_ps (arguments, toneArgument);
        _mm512_store_ps (tones, in.tone.v);
        for (int l = 0; l < n; ++l)
            if (((inRange >> l) & 1) == 0)
                tones[l] = toneSine (arguments[l]);
        in.tone = { _mm512_load_ps (tones) };
    }
    return in;
}

// The new state of the lanes in `runBits` of `b` from `step`, their ring writes and their outputs
// to out[i]; the other lanes keep theirs.
HALMO_LANES_INLINE void finishBlock (ModelLaneBlock& b, int runBits, const LaneStep<F16>& step, float* out) noexcept
{
    const auto run = static_cast<__mmask16> (runBits);
    const bool all = run == 0xFFFF;
    const auto keep = [run, all] (ModelLaneBlock::Floats& held, F16 next) {
        _mm512_store_ps (held, all ? next.v : _mm512_mask_blend_ps (run, _mm512_load_ps (held), next.v));
    };
    keep (b.exc1, step.exc1), keep (b.exc2, step.exc2), keep (b.exc3, step.exc3);
    keep (b.exc4, step.exc4), keep (b.exc5, step.exc5), keep (b.exc6, step.exc6);
    keep (b.pickA, step.pickA), keep (b.pickB, step.pickB), keep (b.pickSlow, step.pickSlow);
    keep (b.bodyInput, step.bodyInput), keep (b.pickHigh, step.pickHigh);
    keep (b.body1, step.body1), keep (b.body2, step.body2), keep (b.body3, step.body3), keep (b.body4, step.body4);
    for (int j = 0; j < maxBodyModes; ++j)
    {
        keep (b.modeY1[j], step.modeY1[j]);
        keep (b.modeY2[j], step.modeY2[j]);
    }

    // Each running lane writes its rings at its write positions, which then move on by one; the
    // positions are worked out for the whole block at once.
    alignas (64) float wroteA[ModelLaneBlock::lanes], wroteB[ModelLaneBlock::lanes];
    alignas (64) std::int32_t atA[ModelLaneBlock::lanes], atB[ModelLaneBlock::lanes];
    _mm512_store_ps (wroteA, step.writtenA.v);
    _mm512_store_ps (wroteB, step.writtenB.v);
    const __m512i mask = _mm512_set1_epi32 (ringMask);
    const __m512i writeA = _mm512_and_si512 (_mm512_load_si512 (b.writeA), mask);
    const __m512i writeB = _mm512_and_si512 (_mm512_load_si512 (b.writeB), mask);
    _mm512_store_si512 (atA, writeA);
    _mm512_store_si512 (atB, writeB);
    const __m512i one = _mm512_set1_epi32 (1);
    _mm512_mask_store_epi32 (b.writeA, run, _mm512_and_si512 (_mm512_add_epi32 (writeA, one), mask));
    _mm512_mask_store_epi32 (b.writeB, run, _mm512_and_si512 (_mm512_add_epi32 (writeB, one), mask));
    for (unsigned bits = run; bits != 0; bits &= bits - 1)
    {
        const int l = __builtin_ctz (bits);
        SynthVoice& voice = *b.voices[l];
        voice.ringB[static_cast<std::size_t> (atB[l])] = wroteB[l];
        voice.ringA[static_cast<std::size_t> (atA[l])] = wroteA[l];
    }
    // A whole store where every lane runs: the caller reads the outputs back one by one at once,
    // which a masked store would make wait until it has left for the cache.
    if (all)
        _mm512_storeu_ps (out, step.output.v);
    else
        _mm512_mask_storeu_ps (out, run, step.output.v);
}

// stepGroupInLanes on the sixteen lanes of a block: lane i takes bit i of `runBits`,
// ampEnvelope[i], thirdEnvelope[i] and out[i].
void stepBlockInLanes (ModelLaneBlock& b, int runBits, const float* ampEnvelope, const float* thirdEnvelope, const ModelRecords& records,
                       const ModelCoefficients& model, const LaneCoefficients& splatted, const SampleInputs& sample, float* out) noexcept
{
    const BlockInputs in = gatherBlockInputs (b, runBits, ampEnvelope, thirdEnvelope, records, model, sample);
    finishBlock (b, runBits, stepLanes (BlockLanes { b, in }, records, model, splatted), out);
}
#endif
} // namespace

// Advances the lanes in `runBits` of `g` by one sample (stepGroupInLanes above).
void stepGroup (ModelLaneGroup& g, int runBits, const float* ampEnvelope, const float* thirdEnvelope, const ModelRecords& records,
                const ModelCoefficients& model, const LaneCoefficients& splatted, const SampleInputs& sample, float* out) noexcept
{
    stepGroupInLanes<false> (g, runBits, ampEnvelope, thirdEnvelope, records, model, splatted, sample, out);
}

// The same for a group whose lanes play records of their own (stepGroupInLanes<true> above).
void stepOwnGroup (ModelLaneGroup& g, int runBits, const float* ampEnvelope, const float* thirdEnvelope, const ModelRecords& records,
                   const ModelCoefficients& model, const LaneCoefficients& ownWords, const SampleInputs& sample, float* out) noexcept
{
    stepGroupInLanes<true> (g, runBits, ampEnvelope, thirdEnvelope, records, model, ownWords, sample, out);
}

#if HALMO_MODEL_KERNEL_WIDE
// Advances two groups by one sample (stepGroupPairInLanes above).
void stepGroupPair (ModelLaneGroup& low, int lowBits, ModelLaneGroup& high, int highBits, const float* ampEnvelope, const float* thirdEnvelope,
                    const ModelRecords& records, const ModelCoefficients& model, const LaneCoefficients& splatted, const SampleInputs& sample,
                    float* out) noexcept
{
    stepGroupPairInLanes (low, lowBits, high, highBits, ampEnvelope, thirdEnvelope, records, model, splatted, sample, out);
}
#endif

#if HALMO_MODEL_KERNEL_WIDE16
// Advances a block by one sample (stepBlockInLanes above).
void stepBlock (ModelLaneBlock& b, int runBits, const float* ampEnvelope, const float* thirdEnvelope, const ModelRecords& records,
                const ModelCoefficients& model, const LaneCoefficients& splatted, const SampleInputs& sample, float* out) noexcept
{
    stepBlockInLanes (b, runBits, ampEnvelope, thirdEnvelope, records, model, splatted, sample, out);
}
#endif
} // namespace stringmodel::HALMO_MODEL_KERNEL_NAMESPACE
