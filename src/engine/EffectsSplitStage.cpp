#include "engine/EffectsSplitStage.h"

#include "engine/EffectsFrame.h"
#include "engine/QuickTanh.h"

namespace effects
{
SplitCoefficients splitCoefficients (float sampleRate) noexcept
{
    return { clampTo (160.0f / sampleRate, 0.0012f, 0.045f), clampTo (2100.0f / sampleRate, 0.003f, 0.16f) };
}

void processSplitChannel (float* samples, int numSamples, const SplitCoefficients& k, float& low, float& mid) noexcept
{
    constexpr float blend = 0.34f;
    float l = low, m = mid;
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        l += (x - l) * k.low;
        const float high = x - l;
        m += (high - m) * k.mid;
        const float saturated = 0.96f * engine::quickTanh (1.34f * m) + 0.98f * engine::quickTanh (1.12f * l)
                                + 0.84f * engine::quickTanh (1.54f * (high - m));
        samples[i] = blend * saturated + (1.0f - blend) * x;
    }
    low = settled (l);
    mid = settled (m);
}
} // namespace effects
