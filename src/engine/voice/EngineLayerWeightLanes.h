#pragma once

#include "engine/voice/EngineLayers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <emmintrin.h>
#include <xmmintrin.h>

// The layers' weights of one voice sample with the three layers side by side in one register
// (lane 3 is spare and never read): each lane takes the very steps computeEngineLayerWeights
// takes on its layer, in the same order, so every weight is its float bit for bit. One divide
// of the register replaces the three divides of the scalar form, which otherwise queue one
// behind the other on the divider in every voice sample.
namespace engine
{
struct EngineLayerWeightLanes
{
    __m128 weights; // w1, w2, w3 in lanes 0..2
};

[[gnu::always_inline]] inline EngineLayerWeightLanes computeEngineLayerWeightLanes (const EngineLayerCallValues& call,
                                                                                   const EngineLayerModulation& mod) noexcept
{
    const __m128 lfo = _mm_setr_ps (mod.lfo1, mod.lfo2, mod.lfo3, 0.0f);
    const __m128 random = _mm_setr_ps (mod.random1, mod.random2, mod.random3, 0.0f);
    const __m128 mixes = _mm_setr_ps (call.mixes[0], call.mixes[1], call.mixes[2], 0.0f);
    // Summed left to right as the scalar form sums: ((lfo term + mix) + random term) + envelope term.
    __m128 w = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (0.03f), lfo), mixes);
    w = _mm_add_ps (w, _mm_mul_ps (_mm_setr_ps (0.08f, 0.072f, 0.072f, 0.0f), random));
    w = _mm_add_ps (w, _mm_mul_ps (_mm_setr_ps (0.02f, 0.016f, 0.02f, 0.0f), _mm_set1_ps (mod.thirdEnvelope)));
    // std::clamp (w, 0, 1): the operand order keeps a lane that is not a number as it is.
    w = _mm_min_ps (_mm_set1_ps (1.0f), _mm_max_ps (_mm_setzero_ps(), w));

    // (w1 + w2) + w3, then std::max (total, 1e-4): max_ss (limit, total) returns total unless
    // the limit is greater, as std::max does, a total that is not a number included.
    __m128 total = _mm_add_ss (w, _mm_shuffle_ps (w, w, _MM_SHUFFLE (1, 1, 1, 1)));
    total = _mm_add_ss (total, _mm_movehl_ps (w, w));
    total = _mm_max_ss (_mm_set_ss (1.0e-4f), total);
    return { _mm_div_ps (w, _mm_shuffle_ps (total, total, 0)) };
}

// The layers' weights of `count` voices in one sample (count a multiple of four), voice v's from
// thirdEnvelopes[v] and the modulation that every voice of the sample shares; voice v's land in
// weights[v] as computeEngineLayerWeightLanes gives them (lanes 0..2; lane 3 holds 0). The terms
// before the envelope's are the same for every voice and are summed once, in the order each
// voice's sum takes them; from there every voice takes the very steps of the one-voice form, four
// voices side by side per layer, so every weight is its float bit for bit. Four voices share each
// divide, and no voice's sample waits on one.
[[gnu::always_inline]] inline void computeEngineLayerWeightRows (const EngineLayerCallValues& call, const EngineLayerModulation& mod,
                                                                 const float* thirdEnvelopes, int count,
                                                                 EngineLayerWeightLanes* weights) noexcept
{
    const __m128 lfo = _mm_setr_ps (mod.lfo1, mod.lfo2, mod.lfo3, 0.0f);
    const __m128 random = _mm_setr_ps (mod.random1, mod.random2, mod.random3, 0.0f);
    const __m128 mixes = _mm_setr_ps (call.mixes[0], call.mixes[1], call.mixes[2], 0.0f);
    const __m128 shared = _mm_add_ps (_mm_add_ps (_mm_mul_ps (_mm_set1_ps (0.03f), lfo), mixes),
                                      _mm_mul_ps (_mm_setr_ps (0.08f, 0.072f, 0.072f, 0.0f), random));
    const __m128 shared1 = _mm_shuffle_ps (shared, shared, _MM_SHUFFLE (0, 0, 0, 0));
    const __m128 shared2 = _mm_shuffle_ps (shared, shared, _MM_SHUFFLE (1, 1, 1, 1));
    const __m128 shared3 = _mm_shuffle_ps (shared, shared, _MM_SHUFFLE (2, 2, 2, 2));
    const auto limit = [] (__m128 w) { return _mm_min_ps (_mm_set1_ps (1.0f), _mm_max_ps (_mm_setzero_ps(), w)); };
    for (int v = 0; v < count; v += 4)
    {
        const __m128 envelope = _mm_loadu_ps (thirdEnvelopes + v);
        __m128 w1 = limit (_mm_add_ps (shared1, _mm_mul_ps (_mm_set1_ps (0.02f), envelope)));
        __m128 w2 = limit (_mm_add_ps (shared2, _mm_mul_ps (_mm_set1_ps (0.016f), envelope)));
        __m128 w3 = limit (_mm_add_ps (shared3, _mm_mul_ps (_mm_set1_ps (0.02f), envelope)));
        const __m128 total = _mm_max_ps (_mm_set1_ps (1.0e-4f), _mm_add_ps (_mm_add_ps (w1, w2), w3));
        w1 = _mm_div_ps (w1, total);
        w2 = _mm_div_ps (w2, total);
        w3 = _mm_div_ps (w3, total);
        __m128 spare = _mm_setzero_ps();
        _MM_TRANSPOSE4_PS (w1, w2, w3, spare);
        weights[v].weights = w1;
        weights[v + 1].weights = w2;
        weights[v + 2].weights = w3;
        weights[v + 3].weights = spare;
    }
}

// The layers' weights of a render call's voices (lane l is the call's voice l), held while the
// voices' control is held in lanes: the first voice of a sample to ask works out every lane's
// weights of that sample from the lanes' smoothed third envelopes, and the others read theirs.
// A sample whose inputs are all the last one's bit for bit keeps the last weights.
class HeldLayerWeights
{
public:
    static constexpr int maxLanes = 32;

    // `count` voices (0: the call keeps the per-voice form).
    void beginCall (int count) noexcept
    {
        laneCount = std::min (count, maxLanes);
        weighedSample = -1;
        valid = false;
    }
    void endCall() noexcept { laneCount = 0; }
    bool holding() const noexcept { return laneCount > 0; }

    // Lane `lane`'s weights in sample `sample`; `thirdEnvelopes` holds every lane's smoothed third
    // envelope of that sample, zeros past the call's voices up to a multiple of four lanes.
    [[gnu::always_inline]] EngineLayerWeightLanes lane (int lane, int sample, const EngineLayerCallValues& call, const EngineLayerModulation& mod,
                                                        const float* thirdEnvelopes) noexcept
    {
        if (sample != weighedSample)
            weigh (sample, call, mod, thirdEnvelopes);
        return weights[(size_t) lane];
    }

private:
    [[gnu::noinline]] void weigh (int sample, const EngineLayerCallValues& call, const EngineLayerModulation& mod, const float* thirdEnvelopes) noexcept
    {
        weighedSample = sample;
        const int padded = (laneCount + 3) & ~3;
        // Compared as bits: a not-a-number input or a signed zero is only ever equal to itself.
        const __m128i modulationIn = _mm_castps_si128 (_mm_setr_ps (mod.lfo1, mod.lfo2, mod.lfo3, 0.0f));
        const __m128i randomIn = _mm_castps_si128 (_mm_setr_ps (mod.random1, mod.random2, mod.random3, 0.0f));
        __m128i same = _mm_and_si128 (_mm_cmpeq_epi32 (modulationIn, lastModulation), _mm_cmpeq_epi32 (randomIn, lastRandom));
        for (int v = 0; v < padded; v += 4)
            same = _mm_and_si128 (same, _mm_cmpeq_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (thirdEnvelopes + v)),
                                                         _mm_load_si128 (reinterpret_cast<const __m128i*> (lastThird.data() + v))));
        if (valid && _mm_movemask_epi8 (same) == 0xffff)
            return;

        computeEngineLayerWeightRows (call, mod, thirdEnvelopes, padded, weights.data());
        lastModulation = modulationIn;
        lastRandom = randomIn;
        std::memcpy (lastThird.data(), thirdEnvelopes, sizeof (float) * (size_t) padded);
        valid = true;
    }

    std::array<EngineLayerWeightLanes, maxLanes> weights {};
    alignas (16) std::array<float, maxLanes> lastThird {};
    __m128i lastModulation = _mm_setzero_si128(), lastRandom = _mm_setzero_si128();
    int laneCount = 0, weighedSample = -1;
    bool valid = false;
};

// The last weights one voice's sample worked out within a render call, with the exact bits of
// the inputs they came from. The call's mixes are fixed for the call, so equal inputs give equal
// weights; a voice whose envelopes have settled, while the LFOs and random generators stand
// still, then skips the divide whose latency the rest of its sample would otherwise wait on.
struct EngineLayerWeightCache
{
    __m128i modulationIn = _mm_setzero_si128(); // lfo1, lfo2, lfo3, third envelope
    __m128i randomIn = _mm_setzero_si128();     // random1, random2, random3, 0
    EngineLayerWeightLanes weights { _mm_setzero_ps() };
    bool valid = false;
};

[[gnu::always_inline]] inline EngineLayerWeightLanes cachedEngineLayerWeightLanes (const EngineLayerCallValues& call,
                                                                                  const EngineLayerModulation& mod,
                                                                                  EngineLayerWeightCache& cache) noexcept
{
    // Compared as bits: a not-a-number input or a signed zero is only ever equal to itself.
    const __m128i modulationIn = _mm_castps_si128 (_mm_setr_ps (mod.lfo1, mod.lfo2, mod.lfo3, mod.thirdEnvelope));
    const __m128i randomIn = _mm_castps_si128 (_mm_setr_ps (mod.random1, mod.random2, mod.random3, 0.0f));
    const __m128i same = _mm_and_si128 (_mm_cmpeq_epi32 (modulationIn, cache.modulationIn), _mm_cmpeq_epi32 (randomIn, cache.randomIn));
    if (cache.valid && _mm_movemask_epi8 (same) == 0xffff)
        return cache.weights;

    cache.weights = computeEngineLayerWeightLanes (call, mod);
    cache.modulationIn = modulationIn;
    cache.randomIn = randomIn;
    cache.valid = true;
    return cache.weights;
}

[[gnu::always_inline]] inline EngineLayerWeights weightsOf (EngineLayerWeightLanes lanes) noexcept
{
    const __m128 w = lanes.weights;
    return { _mm_cvtss_f32 (w), _mm_cvtss_f32 (_mm_shuffle_ps (w, w, _MM_SHUFFLE (1, 1, 1, 1))), _mm_cvtss_f32 (_mm_movehl_ps (w, w)) };
}

// engineLayersReadOscillator on the weights in lanes: layer 1 in modes 0 and 4 and layer 2 in
// mode 0 read the oscillator, each unless its weight is exactly 0 (a weight that is not a
// number compares unequal to 0, as it does in the scalar test).
[[gnu::always_inline]] inline bool engineLayersReadOscillator (const EngineLayerCallValues& call, EngineLayerWeightLanes lanes) noexcept
{
    const int m1 = call.modes[0], m2 = call.modes[1];
    const int readers = ((m1 == 0 || m1 == 4) ? 1 : 0) | (m2 == 0 ? 2 : 0);
    return (_mm_movemask_ps (_mm_cmpneq_ps (lanes.weights, _mm_setzero_ps())) & readers) != 0;
}
// renderEngineLayerParts with the weights in lanes: the same parts, the active layers read off
// the register in one compare.
EngineLayerParts renderEngineLayerParts (SynthVoice& voice, float oscillator, const EngineLayerCallValues& call, EngineLayerWeightLanes weights,
                                         const EngineLayerModulation& mod, GeneratorSines& sines) noexcept;
} // namespace engine
