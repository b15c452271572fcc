/*
 * Runs the ensemble chorus in place on a stereo block. ensembleTargets turns the preset, its
 * offsets and the amount into per-block targets. runEnsemble glides toward these targets sample by
 * sample, cross-feeds the input into two rings and reads four taps whose times ensembleTapLanes
 * forms from two slow phases. It then widens and tones the wet pair and passes it to
 * saturateInRuns, whose finish step blends the saturated result over the dry sample. Smoothed
 * values, phases, tone states and the write index persist in members between blocks.
 */
#include "core/PluginProcessor.h"

#include "engine/EffectsFrame.h"
#include "engine/EffectsLanes.h"
#include "engine/EngineMath.h"
#include "engine/EnsembleStage.h"
#include "engine/OnePole.h"

#include <algorithm>
#include <cmath>

namespace effects
{
EnsembleControls ensembleTargets (const PresetRecord& settings, const FxOffsets& offsets, float amount, bool on,
                                  const EnsembleControls& smoothed) noexcept
{
    EnsembleControls t = smoothed;
    // The wet share is scaled from 0.3 at amount 0 up to 1 at amount 1 and capped at 0.72: a
    // modulated mix of 0.6 at amount 0.5 gives 0.6 × 0.65 = 0.39.
    t.mix = on ? std::min (0.72f, modulated (settings.ensembleMix, 0.35f, offsets[fx::ensembleMix]) * (0.3f + 0.7f * amount)) : 0.0f;
    if (on || smoothed.mix > 0.0001f)
    {
        // Each offset unit doubles the rate: 0.4 Hz with an offset of 1 gives 0.8 Hz, and an
        // offset of 2 would give 1.6 Hz, which is held to 1.2.
        t.rate = clampTo (settings.ensembleRate * std::exp2 (offsets[fx::ensembleRate]), 0.01f, 1.2f);
        // The amount scales the preset depth from 35% up to 100% before the offset is added, so a
        // depth of 0.8 at amount 0 gives 0.28.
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
    // Taps a and d centre on 8.5 to 12 ms and swing 0.8 to 5 ms, while b and c centre on 15 to 21
    // ms; at spread 1 and depth 1, tap a moves between 7 and 17 ms.
    const float modA = 0.8f + 4.2f * depth, baseA = 8.5f + 3.5f * spread;
    const float modB = 1.2f + 6.0f * depth, baseB = 15.0f + 6.0f * spread;
    const double q = phase2 + 1.17;
    // Taps a and d follow the first phase, and b and c follow the second phase shifted by 1.17
    // radians; spread widens the angle between a and d from 0.42π to 0.88π.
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

[[gnu::noinline]] bool QuoraneHalmoAudioProcessor::runEnsemble (float* __restrict left, float* __restrict right, int numSamples, const effects::EnsembleControls& t, bool on)
{
    using namespace effects;

    const auto length = static_cast<int> (ensembleRingLeft.size());
    // Rings shorter than eight samples or of unequal size, or a target and smoothed mix both at or
    // below 0.0001, leave the block untouched.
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

        float mixes[saturationRunLength];
        const auto step = [&] (int i, int j, float& argLeft, float& argRight)
        {
            rateSmoothed += (t.rate - rateSmoothed) * k;
            depthSmoothed += (t.depth - depthSmoothed) * k;
            spreadSmoothed += (t.spread - spreadSmoothed) * k;
            mixSmoothed += (t.mix - mixSmoothed) * k;
            const float s = clamp01 (spreadSmoothed);
            const float dd = clamp01 (depthSmoothed);

            const float xL = left[i], xR = right[i];
            // Each ring takes in a little of the other channel: at spread 0.5 cross is 0.0625, so
            // the left ring gets 0.9375 of left plus 0.0625 of right.
            const float cross = 0.025f + 0.075f * s;
            const float inL = (1.0f - cross) * xL + cross * xR;
            const float inR = (1.0f - cross) * xR + cross * xL;

            // Taps b and d read the left ring, a and c the right one: lanes b d a c.
            const __m128 taps = ensembleTapLanes (phase1, phase2, s, dd);
            // Milliseconds become samples here, so a 10 ms tap at 48 kHz is a delay of 480
            // samples.
            const __m128 delays = _mm_mul_ps (_mm_mul_ps (_mm_shuffle_ps (taps, taps, _MM_SHUFFLE (2, 0, 3, 1)), _mm_set1_ps (0.001f)),
                                              _mm_set1_ps (rateAsFloat));
            alignas (16) float tap[4];
            _mm_store_ps (tap, readRingLanes (ringLeft, ringRight, length, w, delays));
            const float b = tap[0], d = tap[1], a = tap[2], c = tap[3];
            // The taps are read before this sample is written at w, and then w advances, wrapping
            // at the ring's length.
            ringLeft[w] = inL;
            ringRight[w] = inR;
            w = w + 1 == length ? 0 : w + 1;

            const float wetL = 0.42f * b + 0.58f * d;
            const float wetR = 0.42f * c + 0.58f * a;
            const float mid = (wetL + wetR) * 0.5f;
            const float side = (wetL - wetR) * 0.5f * (1.0f + 0.72f * s);
            toneLeft += ((mid + side) - toneLeft) * kTone;
            toneRight += ((mid - side) - toneRight) * kTone;

            mixes[j] = clampTo (mixSmoothed, 0.0f, 0.72f);
            argLeft = 1.08f * toneLeft;
            argRight = 1.08f * toneRight;

            // phase2 runs at 0.61 to 0.83 times phase1's speed, so the two tap pairs drift against
            // each other rather than moving in step.
            const double omega = engine::twoPi * clampTo (static_cast<double> (rateSmoothed), 0.01, 1.2);
            phase2 += static_cast<double> (0.61f + 0.22f * s) * omega / rate;
            phase1 += omega / rate;
            wrapOnce (phase2, engine::twoPi);
            wrapOnce (phase1, engine::twoPi);
        };
        // The saturated tone replaces the mix's share of the dry sample, which the block still holds.
        const auto finish = [&] (int i, int j, float saturatedLeft, float saturatedRight)
        {
            const float m = mixes[j];
            // With m = 0.5 the output is half the dry sample plus 0.47 times the saturated wet
            // one.
            left[i] = 0.94f * saturatedLeft * m + left[i] * (1.0f - m);
            right[i] = 0.94f * saturatedRight * m + right[i] * (1.0f - m);
        };
        saturateInRuns (numSamples, step, finish);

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
        // Because of the dirty flag, the rings are zeroed once per idle stretch rather than on
        // every idle block.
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
