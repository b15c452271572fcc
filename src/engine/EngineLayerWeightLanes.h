#pragma once

#include "engine/EngineLayers.h"

#include <emmintrin.h>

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
