#include "engine/Engine.h"

#include "engine/effects/DimensionStage.h"
#include "engine/effects/EffectsFrame.h"
#include "engine/effects/EffectsLanes.h"
#include "engine/filters/OnePole.h"
#include "engine/lanes/EngineMath.h"

#include <algorithm>
#include <cmath>

namespace effects
{
DimensionControls dimensionTargets (const PresetRecord& settings, const FxOffsets& offsets, float amount, bool on,
                                    const DimensionControls& smoothed) noexcept
{
    DimensionControls t = smoothed;
    t.mix = on ? std::min (0.62f, modulated (settings.dimensionMix, 0.35f, offsets[fx::dimensionMix]) * (0.28f + 0.72f * amount)) : 0.0f;
    if (on || smoothed.mix > 0.0001f)
    {
        t.rate = clampTo (settings.dimensionRate * std::exp2 (offsets[fx::dimensionRate]), 0.01f, 1.2f);
        t.depth = clamp01 ((0.35f + 0.65f * amount) * settings.dimensionDepth + 0.35f * offsets[fx::dimensionDepth]);
        t.spread = modulated (settings.dimensionSpread, 0.35f, offsets[fx::dimensionSpread]);
        t.tone = modulated (settings.dimensionTone, 0.35f, offsets[fx::dimensionTone]);
    }
    return t;
}

namespace
{
// The four taps in milliseconds, a b c d in lanes 0 .. 3.
[[gnu::always_inline]] inline __m128 dimensionTapLanes (double phase1, double phase2, float spread, float depth) noexcept
{
    constexpr double pi = engine::twoPi / 2.0;
    const float swing = 0.35f + 5.8f * depth;
    const double e = static_cast<double> (0.55f + 0.38f * spread) * pi;
    const double q = phase2 + 0.73;
    const __m128 sines = fastSinLanes (e + phase1, q, e + q, phase1);
    // Taps b and c swing 0.72 as far; 1.0 leaves a and d as they are.
    const __m128 swung = _mm_mul_ps (_mm_mul_ps (sines, _mm_set1_ps (swing)), _mm_setr_ps (1.0f, 0.72f, 0.72f, 1.0f));
    return _mm_add_ps (_mm_add_ps (swung, _mm_setr_ps (6.2f, 12.0f, 15.0f, 4.8f)),
                       _mm_mul_ps (_mm_setr_ps (11.5f, 13.5f, 15.0f, 8.8f), _mm_set1_ps (spread)));
}
} // namespace

FourTaps dimensionTaps (double phase1, double phase2, float spread, float depth) noexcept
{
    alignas (16) float taps[4];
    _mm_store_ps (taps, dimensionTapLanes (phase1, phase2, spread, depth));
    return { taps[0], taps[1], taps[2], taps[3] };
}
} // namespace effects

[[gnu::noinline]] bool Engine::runDimension (float* __restrict left, float* __restrict right, int numSamples, const effects::DimensionControls& t, bool on)
{
    using namespace effects;

    const auto length = static_cast<int> (dimensionRingLeft.size());
    const bool runs = length >= 8 && dimensionRingRight.size() == dimensionRingLeft.size()
                      && (t.mix > 0.0001f || dimensionMixSmoothed > 0.0001f);

    if (runs)
    {
        const double rate = std::max (currentSampleRate, 1.0);
        const auto rateAsFloat = static_cast<float> (rate);
        // Both filter corners follow the block's targets; the smoothed tone only keeps its hold.
        const float k = engine::onePoleCoefficient (22.0f, currentSampleRate);
        const float kLow = engine::onePoleCoefficient (120.0f + 120.0f * t.spread, currentSampleRate);
        const float kTone = engine::onePoleCoefficient (3800.0f + 12700.0f * t.tone, currentSampleRate);
        float* __restrict ringLeft = dimensionRingLeft.data();
        float* __restrict ringRight = dimensionRingRight.data();
        int w = dimensionWriteIndex;

        // The state lives in locals for the block, so that the stores to the block and the
        // rings never make the loop reload it.
        float rateSmoothed = dimensionRateSmoothed, depthSmoothed = dimensionDepthSmoothed, spreadSmoothed = dimensionSpreadSmoothed;
        float toneSmoothed = dimensionToneSmoothed, mixSmoothed = dimensionMixSmoothed;
        float lowLeft = dimensionLowLeft, lowRight = dimensionLowRight, bandLeft = dimensionBandLeft, bandRight = dimensionBandRight;
        double phase1 = dimensionPhase1, phase2 = dimensionPhase2;

        // A run of samples goes in passes, as the ensemble's do: the smoothed controls, the
        // cross-fed inputs and the oscillator steps; the steps' divisions two to a register; the
        // phases; the taps, each sample reading its rings before it writes them (tap D may be as
        // short as one sample); the band filters; and the saturations and the mix four samples to
        // a register. Each sample takes the one-sample form's operations in its order.
        constexpr int runLength = saturationRunLength;
        alignas (16) float inLefts[runLength], inRights[runLength], spreads[runLength], depths[runLength], mixes[runLength];
        alignas (16) float dryLeft[runLength], dryRight[runLength], taps[4 * runLength], argsLeft[runLength], argsRight[runLength];
        alignas (16) double steps1[runLength], steps2[runLength], phases1[runLength], phases2[runLength];

        // Controls that have reached their targets hold for the whole block: their per-sample
        // values, the cross feed and the oscillator steps are then worked out once.
        const bool held = heldAt (rateSmoothed, t.rate, k) && heldAt (depthSmoothed, t.depth, k) && heldAt (spreadSmoothed, t.spread, k)
                          && heldAt (toneSmoothed, t.tone, k) && heldAt (mixSmoothed, t.mix, k);
        const float heldSpread = clamp01 (spreadSmoothed), heldDepth = clamp01 (depthSmoothed);
        const float heldCross = 0.01f + 0.055f * heldSpread;
        const float heldMix = clampTo (mixSmoothed, 0.0f, 0.62f);
        const double heldOmega = engine::twoPi * clampTo (static_cast<double> (rateSmoothed), 0.01, 1.2);
        const double heldStep1 = heldOmega / rate;
        const double heldStep2 = static_cast<double> (0.43f + 0.24f * heldSpread) * heldOmega / rate;

        // Taps a and b read the left ring, c and d the right one. Tap D may be as short as one
        // sample and reach what an earlier sample of the run wrote, so the writes go sample by sample.
        const auto tapsAndRings = [&] (int count, auto spreadAt, auto depthAt)
        {
            for (int j = 0; j < count; ++j)
            {
                const __m128 delays = _mm_mul_ps (_mm_mul_ps (dimensionTapLanes (phases1[j], phases2[j], spreadAt (j), depthAt (j)), _mm_set1_ps (0.001f)),
                                                  _mm_set1_ps (rateAsFloat));
                _mm_store_ps (taps + 4 * j, readRingLanes (ringLeft, ringRight, length, w, delays));
                ringLeft[w] = inLefts[j];
                ringRight[w] = inRights[j];
                w = w + 1 == length ? 0 : w + 1;
            }
        };

        for (int start = 0; start < numSamples; start += runLength)
        {
            const int count = std::min (runLength, numSamples - start);
            const int padded = (count + 3) & ~3;
            float* __restrict outLeft = left + start;
            float* __restrict outRight = right + start;

            if (held)
            {
                std::copy (outLeft, outLeft + count, dryLeft);
                std::copy (outRight, outRight + count, dryRight);
                for (int j = count; j < padded; ++j)
                    dryLeft[j] = dryRight[j] = argsLeft[j] = argsRight[j] = 0.0f;
                const __m128 cross = _mm_set1_ps (heldCross), keep = _mm_set1_ps (1.0f - heldCross);
                for (int j = 0; j < padded; j += 4)
                {
                    const __m128 xL = _mm_load_ps (dryLeft + j), xR = _mm_load_ps (dryRight + j);
                    _mm_store_ps (inLefts + j, _mm_add_ps (_mm_mul_ps (keep, xL), _mm_mul_ps (cross, xR)));
                    _mm_store_ps (inRights + j, _mm_add_ps (_mm_mul_ps (keep, xR), _mm_mul_ps (cross, xL)));
                    _mm_store_ps (mixes + j, _mm_set1_ps (heldMix));
                    _mm_store_ps (spreads + j, _mm_set1_ps (heldSpread));
                }
                // Each sample's taps take the phases before its step.
                phasesBeforeSteps (count, phase1, phase2, [heldStep1] (int) { return heldStep1; }, [heldStep2] (int) { return heldStep2; },
                                   phases1, phases2);
                tapsAndRings (count, [heldSpread] (int) { return heldSpread; }, [heldDepth] (int) { return heldDepth; });
            }
            else
            {
                for (int j = 0; j < count; ++j)
                {
                    rateSmoothed += (t.rate - rateSmoothed) * k;
                    depthSmoothed += (t.depth - depthSmoothed) * k;
                    spreadSmoothed += (t.spread - spreadSmoothed) * k;
                    toneSmoothed += (t.tone - toneSmoothed) * k;
                    mixSmoothed += (t.mix - mixSmoothed) * k;
                    const float sp = clamp01 (spreadSmoothed);
                    spreads[j] = sp;
                    depths[j] = clamp01 (depthSmoothed);

                    const float xL = outLeft[j], xR = outRight[j];
                    dryLeft[j] = xL;
                    dryRight[j] = xR;
                    const float cross = 0.01f + 0.055f * sp;
                    inLefts[j] = (1.0f - cross) * xL + cross * xR;
                    inRights[j] = (1.0f - cross) * xR + cross * xL;
                    mixes[j] = clampTo (mixSmoothed, 0.0f, 0.62f);

                    const double omega = engine::twoPi * clampTo (static_cast<double> (rateSmoothed), 0.01, 1.2);
                    steps1[j] = omega;
                    steps2[j] = static_cast<double> (0.43f + 0.24f * sp) * omega;
                }
                for (int j = count; j < padded; ++j)
                {
                    steps1[j] = steps2[j] = 0.0;
                    mixes[j] = dryLeft[j] = dryRight[j] = argsLeft[j] = argsRight[j] = 0.0f;
                }
                divideStepsByRate (steps1, steps2, padded, rate);
                // Each sample's taps take the phases before its step.
                phasesBeforeSteps (count, phase1, phase2, [&] (int j) { return steps1[j]; }, [&] (int j) { return steps2[j]; }, phases1,
                                   phases2);
                tapsAndRings (count, [&] (int j) { return spreads[j]; }, [&] (int j) { return depths[j]; });
            }

            // Each wet path mixes one tap of each ring, then is high-passed and low-passed.
            for (int j = 0; j < count; ++j)
            {
                const float a = taps[4 * j], b = taps[4 * j + 1], c = taps[4 * j + 2], d = taps[4 * j + 3];
                const float pathA = 0.38f * b + 0.62f * d;
                const float pathB = 0.38f * c + 0.62f * a;
                lowLeft += (pathA - lowLeft) * kLow;
                bandLeft += ((pathA - lowLeft) - bandLeft) * kTone;
                lowRight += (pathB - lowRight) * kLow;
                bandRight += ((pathB - lowRight) - bandRight) * kTone;

                const float side = (bandLeft - bandRight) * 0.5f * (1.0f + 1.25f * spreads[j]);
                const float mid = (bandLeft + bandRight) * 0.5f * 0.42f;
                argsLeft[j] = 1.08f * (side + mid);
                argsRight[j] = 1.08f * (mid - side);
            }

            // The saturated paths replace the mix's share of the dry sample.
            for (int j = 0; j < padded; j += 4)
            {
                const __m128 m = _mm_load_ps (mixes + j);
                const __m128 keep = _mm_sub_ps (_mm_set1_ps (1.0f), m);
                _mm_store_ps (argsLeft + j, _mm_add_ps (_mm_mul_ps (tanh4 (_mm_load_ps (argsLeft + j)), m), _mm_mul_ps (_mm_load_ps (dryLeft + j), keep)));
                _mm_store_ps (argsRight + j, _mm_add_ps (_mm_mul_ps (tanh4 (_mm_load_ps (argsRight + j)), m), _mm_mul_ps (_mm_load_ps (dryRight + j), keep)));
            }
            std::copy (argsLeft, argsLeft + count, outLeft);
            std::copy (argsRight, argsRight + count, outRight);
        }

        dimensionWriteIndex = w;
        dimensionRateSmoothed = rateSmoothed;
        dimensionDepthSmoothed = depthSmoothed;
        dimensionSpreadSmoothed = spreadSmoothed;
        dimensionToneSmoothed = toneSmoothed;
        dimensionMixSmoothed = mixSmoothed;
        dimensionLowLeft = lowLeft;
        dimensionLowRight = lowRight;
        dimensionBandLeft = bandLeft;
        dimensionBandRight = bandRight;
        dimensionPhase1 = phase1;
        dimensionPhase2 = phase2;
        dimensionRingsDirty = true;
    }

    if (! on && dimensionMixSmoothed <= 0.0001f)
    {
        if (dimensionRingsDirty)
        {
            std::fill (dimensionRingLeft.begin(), dimensionRingLeft.end(), 0.0f);
            std::fill (dimensionRingRight.begin(), dimensionRingRight.end(), 0.0f);
            dimensionRingsDirty = false;
        }
        dimensionWriteIndex = 0;
        dimensionLowLeft = dimensionLowRight = dimensionBandLeft = dimensionBandRight = 0.0f;
    }

    return runs;
}
