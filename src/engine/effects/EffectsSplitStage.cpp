#include "engine/effects/EffectsSplitStage.h"

#include "engine/effects/EffectsFrame.h"
#include "engine/effects/EffectsLanes.h"

namespace effects
{
namespace
{
// The saturated sum of the three bands of four samples, blended into the dry samples.
[[gnu::always_inline]] inline __m128 splitOutput (__m128 x, __m128 lows, __m128 mids, __m128 tops) noexcept
{
    const __m128 saturated = _mm_add_ps (_mm_add_ps (_mm_mul_ps (_mm_set1_ps (0.96f), tanh4 (_mm_mul_ps (_mm_set1_ps (1.34f), mids))),
                                                     _mm_mul_ps (_mm_set1_ps (0.98f), tanh4 (_mm_mul_ps (_mm_set1_ps (1.12f), lows)))),
                                          _mm_mul_ps (_mm_set1_ps (0.84f), tanh4 (_mm_mul_ps (_mm_set1_ps (1.54f), tops))));
    return _mm_add_ps (_mm_mul_ps (_mm_set1_ps (0.34f), saturated), _mm_mul_ps (_mm_set1_ps (1.0f - 0.34f), x));
}
} // namespace

SplitCoefficients splitCoefficients (float sampleRate) noexcept
{
    return { clampTo (160.0f / sampleRate, 0.0012f, 0.045f), clampTo (2100.0f / sampleRate, 0.003f, 0.16f) };
}

// The band filters run sample by sample; their saturation goes four samples at a time (one
// sample at a time, in the first lane, for a block's last few), which gives the same values.
void processSplitChannel (float* samples, int numSamples, const SplitCoefficients& k, float& low, float& mid) noexcept
{
    float l = low, m = mid;

    for (int i = 0; i < numSamples; i += 4)
    {
        const int count = numSamples - i < 4 ? numSamples - i : 4;
        alignas (16) float x[4] {}, lows[4] {}, mids[4] {}, tops[4] {};
        for (int j = 0; j < count; ++j)
        {
            x[j] = samples[i + j];
            l += (x[j] - l) * k.low;
            const float high = x[j] - l;
            m += (high - m) * k.mid;
            lows[j] = l;
            mids[j] = m;
            tops[j] = high - m;
        }

        alignas (16) float y[4];
        _mm_store_ps (y, splitOutput (_mm_load_ps (x), _mm_load_ps (lows), _mm_load_ps (mids), _mm_load_ps (tops)));
        for (int j = 0; j < count; ++j)
            samples[i + j] = y[j];
    }

    low = settled (l);
    mid = settled (m);
}

void processSplitChannels (float* left, float* right, int numSamples, const SplitCoefficients& k, float& lowLeft, float& midLeft, float& lowRight,
                           float& midRight) noexcept
{
    struct Bands
    {
        float low, mid, top;
    };
    // One sample of one channel through its band filters.
    const auto split = [&k] (float x, float& l, float& m)
    {
        l += (x - l) * k.low;
        const float high = x - l;
        m += (high - m) * k.mid;
        return Bands { l, m, high - m };
    };
    const auto saturate = [] (__m128 x, const Bands& b0, const Bands& b1, const Bands& b2, const Bands& b3)
    {
        return splitOutput (x, _mm_setr_ps (b0.low, b1.low, b2.low, b3.low), _mm_setr_ps (b0.mid, b1.mid, b2.mid, b3.mid),
                            _mm_setr_ps (b0.top, b1.top, b2.top, b3.top));
    };

    float lL = lowLeft, mL = midLeft, lR = lowRight, mR = midRight;
    const int whole = numSamples & ~3;
    for (int i = 0; i < whole; i += 4)
    {
        // The two channels' filter chains interleave; each keeps its own order.
        const Bands l0 = split (left[i], lL, mL), r0 = split (right[i], lR, mR);
        const Bands l1 = split (left[i + 1], lL, mL), r1 = split (right[i + 1], lR, mR);
        const Bands l2 = split (left[i + 2], lL, mL), r2 = split (right[i + 2], lR, mR);
        const Bands l3 = split (left[i + 3], lL, mL), r3 = split (right[i + 3], lR, mR);
        const __m128 yL = saturate (_mm_loadu_ps (left + i), l0, l1, l2, l3);
        const __m128 yR = saturate (_mm_loadu_ps (right + i), r0, r1, r2, r3);
        _mm_storeu_ps (left + i, yL);
        _mm_storeu_ps (right + i, yR);
    }

    // The last few samples one channel after the other, as the one-channel form takes them; it
    // also settles the states.
    lowLeft = lL;
    midLeft = mL;
    lowRight = lR;
    midRight = mR;
    processSplitChannel (left + whole, numSamples - whole, k, lowLeft, midLeft);
    processSplitChannel (right + whole, numSamples - whole, k, lowRight, midRight);
}
} // namespace effects
