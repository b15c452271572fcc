#include "engine/Engine.h"

#include "engine/effects/EffectsFrame.h"
#include "engine/effects/EffectsLanes.h"
#include "engine/effects/EnsembleStage.h"
#include "engine/filters/OnePole.h"
#include "engine/lanes/EngineMath.h"

#include <algorithm>
#include <cmath>

namespace effects
{
EnsembleControls ensembleTargets (const PresetRecord& settings, const FxOffsets& offsets, float amount, bool on,
                                  const EnsembleControls& smoothed) noexcept
{
    EnsembleControls t = smoothed;
    t.mix = on ? std::min (0.72f, modulated (settings.ensembleMix, 0.35f, offsets[fx::ensembleMix]) * (0.3f + 0.7f * amount)) : 0.0f;
    if (on || smoothed.mix > 0.0001f)
    {
        t.rate = clampTo (settings.ensembleRate * std::exp2 (offsets[fx::ensembleRate]), 0.01f, 1.2f);
        t.depth = clamp01 ((0.35f + 0.65f * amount) * settings.ensembleDepth + 0.35f * offsets[fx::ensembleDepth]);
        t.spread = modulated (settings.ensembleSpread, 0.35f, offsets[fx::ensembleSpread]);
    }
    return t;
}

namespace
{
// The four taps in milliseconds, a b c d in lanes 0 .. 3.
[[gnu::always_inline]] inline __m128 ensembleTapLanes (double phase1, double phase2, float spread, float depth) noexcept
{
    constexpr double pi = engine::twoPi / 2.0;
    const float modA = 0.8f + 4.2f * depth, baseA = 8.5f + 3.5f * spread;
    const float modB = 1.2f + 6.0f * depth, baseB = 15.0f + 6.0f * spread;
    const double q = phase2 + 1.17;
    const __m128 sines = fastSinLanes (static_cast<double> (0.42f + 0.46f * spread) * pi + phase1, q,
                                       static_cast<double> (0.58f + 0.34f * spread) * pi + q, phase1);
    return _mm_add_ps (_mm_mul_ps (sines, _mm_setr_ps (modA, modB, modB, modA)), _mm_setr_ps (baseA, baseB, baseB, baseA));
}
} // namespace

FourTaps ensembleTaps (double phase1, double phase2, float spread, float depth) noexcept
{
    alignas (16) float taps[4];
    _mm_store_ps (taps, ensembleTapLanes (phase1, phase2, spread, depth));
    return { taps[0], taps[1], taps[2], taps[3] };
}
} // namespace effects

[[gnu::noinline]] bool Engine::runEnsemble (float* __restrict left, float* __restrict right, int numSamples, const effects::EnsembleControls& t, bool on)
{
    using namespace effects;

    const auto length = static_cast<int> (ensembleRingLeft.size());
    const bool runs = length >= 8 && ensembleRingRight.size() == ensembleRingLeft.size()
                      && (t.mix > 0.0001f || ensembleMixSmoothed > 0.0001f);

    if (runs)
    {
        const double rate = std::max (currentSampleRate, 1.0);
        const float k = engine::onePoleCoefficient (18.0f, currentSampleRate);
        const float kTone = engine::onePoleCoefficient (11500.0f, currentSampleRate);
        const auto rateAsFloat = static_cast<float> (rate);
        float* __restrict ringLeft = ensembleRingLeft.data();
        float* __restrict ringRight = ensembleRingRight.data();
        int w = ensembleWriteIndex;

        // The state lives in locals for the block: the stores to the block and the rings could
        // otherwise reach the members, and every sample would reload them.
        float rateSmoothed = ensembleRateSmoothed, depthSmoothed = ensembleDepthSmoothed;
        float spreadSmoothed = ensembleSpreadSmoothed, mixSmoothed = ensembleMixSmoothed;
        float toneLeft = ensembleToneLeft, toneRight = ensembleToneRight;
        double phase1 = ensemblePhase1, phase2 = ensemblePhase2;

        // A run of samples goes in passes, each short enough to keep its chains in registers:
        // the smoothed controls, the cross-fed inputs and the oscillator steps, which never read
        // the stage's own output; the steps' divisions two to a register; the phases; the taps,
        // each sample reading its rings before it writes them; the tone filters; and the
        // saturations and the mix four samples to a register. Each sample takes the one-sample
        // form's operations in its order.
        constexpr int runLength = saturationRunLength;
        alignas (16) float inLefts[runLength], inRights[runLength], spreads[runLength], depths[runLength], mixes[runLength];
        alignas (16) float dryLeft[runLength], dryRight[runLength], taps[4 * runLength], argsLeft[runLength], argsRight[runLength];
        alignas (16) double steps1[runLength], steps2[runLength], phases1[runLength], phases2[runLength];

        // Controls that have reached their targets hold for the whole block: their per-sample
        // values, the cross feed and the oscillator steps are then worked out once.
        const bool held = heldAt (rateSmoothed, t.rate, k) && heldAt (depthSmoothed, t.depth, k)
                          && heldAt (spreadSmoothed, t.spread, k) && heldAt (mixSmoothed, t.mix, k);
        const float heldSpread = clamp01 (spreadSmoothed), heldDepth = clamp01 (depthSmoothed);
        const float heldCross = 0.025f + 0.075f * heldSpread;
        const float heldMix = clampTo (mixSmoothed, 0.0f, 0.72f);
        const double heldOmega = engine::twoPi * clampTo (static_cast<double> (rateSmoothed), 0.01, 1.2);
        const double heldStep1 = heldOmega / rate;
        const double heldStep2 = static_cast<double> (0.61f + 0.22f * heldSpread) * heldOmega / rate;

        // Taps b and d read the left ring, a and c the right one: lanes b d a c. A short tap
        // may reach what an earlier sample of the run wrote, so the writes go sample by sample.
        const auto tapsAndRings = [&] (int count, auto spreadAt, auto depthAt)
        {
            for (int j = 0; j < count; ++j)
            {
                const __m128 abcd = ensembleTapLanes (phases1[j], phases2[j], spreadAt (j), depthAt (j));
                const __m128 delays = _mm_mul_ps (_mm_mul_ps (_mm_shuffle_ps (abcd, abcd, _MM_SHUFFLE (2, 0, 3, 1)), _mm_set1_ps (0.001f)),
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
                    mixSmoothed += (t.mix - mixSmoothed) * k;
                    const float s = clamp01 (spreadSmoothed);
                    spreads[j] = s;
                    depths[j] = clamp01 (depthSmoothed);

                    const float xL = outLeft[j], xR = outRight[j];
                    dryLeft[j] = xL;
                    dryRight[j] = xR;
                    const float cross = 0.025f + 0.075f * s;
                    inLefts[j] = (1.0f - cross) * xL + cross * xR;
                    inRights[j] = (1.0f - cross) * xR + cross * xL;
                    mixes[j] = clampTo (mixSmoothed, 0.0f, 0.72f);

                    const double omega = engine::twoPi * clampTo (static_cast<double> (rateSmoothed), 0.01, 1.2);
                    steps1[j] = omega;
                    steps2[j] = static_cast<double> (0.61f + 0.22f * s) * omega;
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

            for (int j = 0; j < count; ++j)
            {
                const float b = taps[4 * j], d = taps[4 * j + 1], a = taps[4 * j + 2], c = taps[4 * j + 3];
                const float wetL = 0.42f * b + 0.58f * d;
                const float wetR = 0.42f * c + 0.58f * a;
                const float mid = (wetL + wetR) * 0.5f;
                const float side = (wetL - wetR) * 0.5f * (1.0f + 0.72f * spreads[j]);
                toneLeft += ((mid + side) - toneLeft) * kTone;
                toneRight += ((mid - side) - toneRight) * kTone;
                argsLeft[j] = 1.08f * toneLeft;
                argsRight[j] = 1.08f * toneRight;
            }

            // The saturated tone replaces the mix's share of the dry sample.
            const __m128 one = _mm_set1_ps (1.0f), wetGain = _mm_set1_ps (0.94f);
            for (int j = 0; j < padded; j += 4)
            {
                const __m128 m = _mm_load_ps (mixes + j);
                const __m128 keep = _mm_sub_ps (one, m);
                _mm_store_ps (argsLeft + j, _mm_add_ps (_mm_mul_ps (_mm_mul_ps (wetGain, tanh4 (_mm_load_ps (argsLeft + j))), m),
                                                        _mm_mul_ps (_mm_load_ps (dryLeft + j), keep)));
                _mm_store_ps (argsRight + j, _mm_add_ps (_mm_mul_ps (_mm_mul_ps (wetGain, tanh4 (_mm_load_ps (argsRight + j))), m),
                                                         _mm_mul_ps (_mm_load_ps (dryRight + j), keep)));
            }
            std::copy (argsLeft, argsLeft + count, outLeft);
            std::copy (argsRight, argsRight + count, outRight);
        }

        ensembleWriteIndex = w;
        ensembleRateSmoothed = rateSmoothed;
        ensembleDepthSmoothed = depthSmoothed;
        ensembleSpreadSmoothed = spreadSmoothed;
        ensembleMixSmoothed = mixSmoothed;
        ensembleToneLeft = toneLeft;
        ensembleToneRight = toneRight;
        ensemblePhase1 = phase1;
        ensemblePhase2 = phase2;
        ensembleRingsDirty = true;
    }

    // Off and faded: the stage idles with clean rings, so switching it on again replays nothing.
    if (! on && ensembleMixSmoothed <= 0.0001f)
    {
        if (ensembleRingsDirty)
        {
            std::fill (ensembleRingLeft.begin(), ensembleRingLeft.end(), 0.0f);
            std::fill (ensembleRingRight.begin(), ensembleRingRight.end(), 0.0f);
            ensembleRingsDirty = false;
        }
        ensembleWriteIndex = 0;
        ensembleToneLeft = ensembleToneRight = 0.0f;
    }

    return runs;
}
