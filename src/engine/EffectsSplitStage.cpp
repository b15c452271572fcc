#include "engine/EffectsSplitStage.h"

#include "engine/EffectsFrame.h"
#include "engine/EffectsLanes.h"

namespace effects
{
SplitCoefficients splitCoefficients (float sampleRate) noexcept
{
    return { clampTo (160.0f / sampleRate, 0.0012f, 0.045f), clampTo (2100.0f / sampleRate, 0.003f, 0.16f) };
}

// The band filters run sample by sample; their saturation goes four samples at a time (one
// sample at a time, in the first lane, for a block's last few), which gives the same values.
void processSplitChannel (float* samples, int numSamples, const SplitCoefficients& k, float& low, float& mid) noexcept
{
    const __m128 blend = _mm_set1_ps (0.34f), dryShare = _mm_set1_ps (1.0f - 0.34f);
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

        const __m128 saturated = _mm_add_ps (_mm_add_ps (_mm_mul_ps (_mm_set1_ps (0.96f), tanh4 (_mm_mul_ps (_mm_set1_ps (1.34f), _mm_load_ps (mids)))),
                                                         _mm_mul_ps (_mm_set1_ps (0.98f), tanh4 (_mm_mul_ps (_mm_set1_ps (1.12f), _mm_load_ps (lows))))),
                                              _mm_mul_ps (_mm_set1_ps (0.84f), tanh4 (_mm_mul_ps (_mm_set1_ps (1.54f), _mm_load_ps (tops)))));
        alignas (16) float y[4];
        _mm_store_ps (y, _mm_add_ps (_mm_mul_ps (blend, saturated), _mm_mul_ps (dryShare, _mm_load_ps (x))));
        for (int j = 0; j < count; ++j)
            samples[i + j] = y[j];
    }

    low = settled (l);
    mid = settled (m);
}
} // namespace effects
