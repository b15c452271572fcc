/*
 * Glass and glow run as a stereo effect that works on the block in place. glassGlowTargets turns
 * the preset and its modulation offsets into one target per control for the block.
 * Engine::runGlassAndGlow moves eight smoothed controls toward those targets at 18 Hz, one sample
 * at a time. From the input it builds a glow layer out of warm and bloom bands and a glass layer
 * out of the band above a colour low-pass. It saturates both layers, adds them to the dry signal,
 * saturates the sum and scales it back down. The member state is copied into locals, processed in
 * runs of saturationRunLength samples, and written back at the end. Once both mixes have faded,
 * the stage is cleared.
 */
#include "engine/Engine.h"

#include "engine/effects/EffectsFrame.h"
#include "engine/effects/EffectsLanes.h"
#include "engine/effects/GlassGlowStage.h"
#include "engine/effects/ModulatedDelay.h"
#include "engine/filters/OnePole.h"
#include "engine/lanes/EngineMath.h"

#include <algorithm>
#include <cstdint>

namespace effects
{
GlassGlowControls glassGlowTargets (const PresetRecord& settings, const FxOffsets& offsets, bool on,
                                    const GlassGlowControls& smoothed) noexcept
{
    // Starting from the smoothed values is what lets colour, motion, warmth and bloom hold where
    // they are while the stage stays off and faded.
    GlassGlowControls t = smoothed;
    // A stage that is off but still fading keeps fresh amount targets, so each layer can finish
    // its fade with its filters stepping.
    if (on || smoothed.glassMix > 0.0001f || smoothed.glowMix > 0.0001f)
    {
        t.glassAmount = modulated (settings.sparkleAmount, 0.4f, offsets[fx::glassAmount]);
        t.glassColor = modulated (settings.sparkleColor, 0.35f, offsets[fx::glassColor]);
        t.glassMotion = modulated (settings.sparkleMotion, 0.35f, offsets[fx::glassMotion]);
        // The mix is scaled by 0.2 + 0.8 × amount and capped at 0.42. For example, a modulated mix
        // of 0.5 at amount 0.5 gives 0.5 × 0.6 = 0.3. When the stage is off, the mix aims at 0 so
        // that it fades.
        t.glassMix = on ? std::min (0.42f, modulated (settings.sparkleMix, 0.35f, offsets[fx::glassMix]) * (0.2f + 0.8f * t.glassAmount)) : 0.0f;
        t.glowAmount = modulated (settings.glowAmount, 0.4f, offsets[fx::glowAmount]);
        t.glowWarmth = modulated (settings.glowWarmth, 0.35f, offsets[fx::glowWarmth]);
        t.glowBloom = modulated (settings.glowBloom, 0.35f, offsets[fx::glowBloom]);
        t.glowMix = on ? std::min (0.48f, modulated (settings.glowMix, 0.35f, offsets[fx::glowMix]) * (0.2f + 0.8f * t.glowAmount)) : 0.0f;
    }
    else
    {
        // This branch is reached only when the stage is off and both smoothed mixes are at or
        // below 0.0001.
        t.glassAmount = t.glassMix = t.glowAmount = t.glowMix = 0.0f;
    }
    return t;
}

namespace
{
// What a sample takes from the eight smoothed controls: the controls limited to their ranges,
// which of the two layers run, and the two mixes limited as the output gain limits them.
struct GlassGlowShape
{
    float glassAmount, color, motion, glowAmount, warmth, bloom, glowMix, glassMix;
    bool glowRuns, glassRuns;
};

[[gnu::always_inline]] inline GlassGlowShape glassGlowShape (float glassAmount, float color, float motion, float glassMix, float glowAmount,
                                                            float warmth, float bloom, float glowMix) noexcept
{
    GlassGlowShape s;
    s.glassAmount = clamp01 (glassAmount);
    s.color = clamp01 (color);
    s.motion = clamp01 (motion);
    s.glowAmount = clamp01 (glowAmount);
    s.warmth = clamp01 (warmth);
    s.bloom = clamp01 (bloom);
    // A layer keeps running while either its mix or its amount is above 1e-5. Its filters hold
    // their state only when both are at rest.
    s.glowRuns = glowMix > 0.00001f || s.glowAmount > 0.00001f;
    s.glassRuns = glassMix > 0.00001f || s.glassAmount > 0.00001f;
    // These are the same limits glassGlowNorm applies, so the per-sample gain built from these
    // fields equals glassGlowNorm of the smoothed mixes.
    s.glowMix = clampTo (glowMix, 0.0f, 0.48f);
    s.glassMix = clampTo (glassMix, 0.0f, 0.42f);
    return s;
}

// The motion oscillators' rate in cycles per second (the steps divide it by the sample rate).
[[gnu::always_inline]] inline float glassMotionRate (const GlassGlowShape& s) noexcept
{
    // With motion and bloom each in 0..1, the rate runs from 0.025 to 0.235 Hz. The second
    // oscillator runs at 0.011 + 0.71 × this rate.
    return 0.025f + 0.165f * s.motion + 0.045f * s.bloom;
}
} // namespace

} // namespace effects

[[gnu::noinline]] bool Engine::runGlassAndGlow (float* __restrict left, float* __restrict right, int numSamples, const effects::GlassGlowControls& t)
{
    using namespace effects;
    using engine::onePoleCoefficient;

    // The stage runs while any target mix or smoothed mix is above 0.0001, so a fade toward
    // silence and a fade in from silence are both processed.
    const bool runs = t.glassMix > 0.0001f || glassMixSmoothed > 0.0001f || t.glowMix > 0.0001f || glowMixSmoothed > 0.0001f;
    if (runs)
    {
        // Filter corners follow the block's targets; the per-sample steps use the smoothed values.
        const double sr = currentSampleRate;
        // One coefficient serves all eight control smoothers.
        const float k = onePoleCoefficient (18.0f, sr);
        // The warmth low-pass corner spans 95 to 515 Hz.
        const float kWarm = onePoleCoefficient (95.0f + 420.0f * t.glowWarmth, sr);
        const float kBloom = onePoleCoefficient (1050.0f + 2450.0f * t.glowBloom, sr);
        const float kBloomSlow = onePoleCoefficient (1.6f + 9.5f * t.glowBloom, sr);
        // The colour corner grows with the square of colour. At colour 0.5 it sits at 1450 + 7600
        // × 0.25 = 3350 Hz.
        const float kColorLow = onePoleCoefficient (1450.0f + 7600.0f * t.glassColor * t.glassColor, sr);
        const float kColorHigh = onePoleCoefficient (6200.0f + 13500.0f * t.glassColor, sr);
        const float kMotion = onePoleCoefficient (5.0f + 22.0f * t.glassMotion, sr);
        // Flooring the rate at 1 keeps the step divisions finite when no sample rate has been set.
        const auto rateAsFloat = static_cast<float> (std::max (sr, 1.0));

        // The state lives in locals for the block, so that the stores to the block never make the
        // loops reload it.
        float amountSmoothed = glassAmountSmoothed, colorSmoothed = glassColorSmoothed, motionSmoothed = glassMotionSmoothed;
        float glassMix = glassMixSmoothed, warmAmountSmoothed = glowAmountSmoothed, warmthSmoothed = glowWarmthSmoothed;
        float bloomSmoothed = glowBloomSmoothed, glowMix = glowMixSmoothed;
        float lowLeft = glowLowLeft, lowRight = glowLowRight, bandLeft = glowBandLeft, bandRight = glowBandRight;
        float colorLeft = glassColorLowLeft, colorRight = glassColorLowRight;
        float bloomLeft = glowBloomLeft, bloomRight = glowBloomRight, shimmerLeft = glassShimmerLeft, shimmerRight = glassShimmerRight;
        float slowLeft = glassSlowLeft, slowRight = glassSlowRight;
        std::uint32_t noiseState = glintNoiseState;
        double phase1 = glassPhase1, phase2 = glassPhase2;

        // A run of samples goes in three passes. The first steps the controls and the input
        // filters, which never read the stage's own output, up to the four saturations of each
        // sample; the four saturations, the output gains, the phase steps and the motion sines
        // of the whole run then go four samples to a register; the last pass steps the filters
        // behind the saturations. Each lane takes the one-sample form's operations in its order.
        constexpr int runLength = saturationRunLength;
        // Only entries below count rounded up to four are used. The 16-byte alignment is required
        // by the aligned SSE loads and stores below.
        alignas (16) float glowArgL[runLength], glowArgR[runLength], glassArgL[runLength], glassArgR[runLength];
        alignas (16) float highLeft[runLength], highRight[runLength], gms[runLength], sms[runLength], norms[runLength];
        alignas (16) float sines1[runLength], sines2[runLength], argsLeft[runLength], argsRight[runLength];
        alignas (16) double steps1[runLength], steps2[runLength], phases1[runLength], phases2[runLength];
        // Per-sample shapes are filled only on the smoothing path and are read back in the layer
        // pass.
        GlassGlowShape shapes[runLength];

        // Controls that have reached their targets hold for the whole block: their shape, the
        // output gain and the oscillator steps are then worked out once.
        const bool held = heldAt (amountSmoothed, t.glassAmount, k) && heldAt (colorSmoothed, t.glassColor, k)
                          && heldAt (motionSmoothed, t.glassMotion, k) && heldAt (glassMix, t.glassMix, k)
                          && heldAt (warmAmountSmoothed, t.glowAmount, k) && heldAt (warmthSmoothed, t.glowWarmth, k)
                          && heldAt (bloomSmoothed, t.glowBloom, k) && heldAt (glowMix, t.glowMix, k);
        // The held shape is worked out from the values before any smoothing step. It is used only
        // when every control already sits at its target.
        const GlassGlowShape heldShape = glassGlowShape (amountSmoothed, colorSmoothed, motionSmoothed, glassMix, warmAmountSmoothed,
                                                         warmthSmoothed, bloomSmoothed, glowMix);
        // This is glassGlowNorm on mixes the shape has already limited. With the mixes at 0.48 and
        // 0.42, it gives 1 / 1.2004 ≈ 0.833.
        const float heldNorm = 1.0f / (1.0f + 0.26f * heldShape.glowMix + 0.18f * heldShape.glassMix);
        const float heldRate = glassMotionRate (heldShape);
        // The held step is formed as rate × 2π, then divided by the sample rate, the same order
        // the smoothing path follows. Held and moving blocks therefore give the same step for the
        // same rate: 0.1 Hz at 48 kHz gives about 1.31e-5 radians per sample.
        const double heldStep1 = static_cast<double> (heldRate) * engine::twoPi / static_cast<double> (rateAsFloat);
        const double heldStep2 = static_cast<double> (0.011f + 0.71f * heldRate) * engine::twoPi / static_cast<double> (rateAsFloat);

        // Glow: the low band and a bloom band, to be saturated. Glass: the top band with a trace
        // of noise (opposite on the two sides), to be saturated.
        const auto bandsAt = [&] (int j, const GlassGlowShape& s, float xL, float xR)
        {
            // A layer that does not run leaves zeros here, and tanh of zero keeps it silent
            // through the saturation.
            float gL = 0.0f, gR = 0.0f, sL = 0.0f, sR = 0.0f;
            if (s.glowRuns)
            {
                const float lowGain = 0.72f + 0.62f * s.warmth, bandGain = 0.34f + 0.42f * s.bloom;
                const float drive = 1.05f + 0.62f * s.glowAmount + 0.32f * s.warmth;
                // The filters step only while their layer runs. A stopped layer restarts from the
                // state it had when it stopped.
                lowLeft += (xL - lowLeft) * kWarm;
                bandLeft += (xL - bandLeft) * kBloom;
                lowRight += (xR - lowRight) * kWarm;
                bandRight += (xR - bandRight) * kBloom;
                // The bloom band gives up 0.45 of the low band, and the low band is then added
                // back with the warmth gain before the drive.
                gL = ((bandLeft - 0.45f * lowLeft) * bandGain + lowGain * lowLeft) * drive;
                gR = ((bandRight - 0.45f * lowRight) * bandGain + lowGain * lowRight) * drive;
            }
            if (s.glassRuns)
            {
                const float gA = s.glassAmount;
                colorLeft += (xL - colorLeft) * kColorLow;
                colorRight += (xR - colorRight) * kColorLow;
                // The glass source is the input minus its colour low-pass, which leaves the band
                // above the corner.
                const float hL = xL - colorLeft, hR = xR - colorRight;
                // The unsaturated top band is kept for layersAt, which takes 0.18 of it away from
                // the saturated one.
                highLeft[j] = hL;
                highRight[j] = hR;
                // The noise grows with the square of the amount and reaches 0.0022 at amount 1. It
                // is added on the left and taken away on the right.
                const float noise = engine::nextBipolar (noiseState) * gA * gA * 0.0022f;
                const float drive = 1.18f + 1.26f * gA + 0.44f * s.color;
                sL = (hL + noise) * drive;
                sR = (hR - noise) * drive;
            }
            // All four entries are written even for a layer that does not run, because
            // saturateBands reads every entry.
            glowArgL[j] = gL;
            glowArgR[j] = gR;
            glassArgL[j] = sL;
            glassArgR[j] = sR;
        };

        // Glow: a slow follower of the saturated bands. Glass: the saturated top band shimmering
        // with the motion oscillators; each side subtracts the other's slow follower. The dry
        // signal passes through the output saturation with both layers.
        const auto layersAt = [&] (int j, const GlassGlowShape& s, float xL, float xR)
        {
            const float wA = s.glowAmount, Bl = s.bloom, gA = s.glassAmount, C = s.color, M = s.motion;
            float glowL = 0.0f, glowR = 0.0f;
            if (s.glowRuns)
            {
                const float level = 0.62f + 0.22f * wA;
                const float gLeft = glowArgL[j] * level, gRight = glowArgR[j] * level;
                bloomLeft += (gLeft - bloomLeft) * kBloomSlow;
                bloomRight += (gRight - bloomRight) * kBloomSlow;
                glowL = (0.38f + 0.34f * Bl) * bloomLeft + (0.64f - 0.18f * Bl) * gLeft;
                glowR = (0.38f + 0.34f * Bl) * bloomRight + (0.64f - 0.18f * Bl) * gRight;
            }

            float glassL = 0.0f, glassR = 0.0f;
            if (s.glassRuns)
            {
                // For sines within −1..1, each modulator stays within 0.24..1. Its depth in the
                // shimmer gain is then scaled by motion.
                const float lfoA = 0.62f + 0.38f * sines1[j];
                const float lfoB = 0.62f + 0.38f * sines2[j];
                shimmerLeft += ((glassArgL[j] - 0.18f * highLeft[j]) * (0.54f + 0.34f * lfoA * M) - shimmerLeft) * kColorHigh;
                shimmerRight += ((glassArgR[j] - 0.18f * highRight[j]) * (0.54f + 0.34f * lfoB * M) - shimmerRight) * kColorHigh;
                slowLeft += (shimmerLeft - slowLeft) * kMotion;
                slowRight += (shimmerRight - slowRight) * kMotion;
                const float presence = 0.58f + 0.22f * C, level = 0.42f + 0.36f * gA;
                // Each side subtracts the other side's slow follower, scaled by motion. At motion
                // 0, this cross term and the modulation depth both vanish.
                glassL = (presence * shimmerLeft - 0.32f * M * slowRight) * level;
                glassR = (presence * shimmerRight - 0.32f * M * slowLeft) * level;
            }

            // The 1.04 drive is applied before the output tanh. Afterwards the norm scales the
            // result back down.
            argsLeft[j] = 1.04f * (glowL * s.glowMix + xL + glassL * s.glassMix);
            argsRight[j] = 1.04f * (glowR * s.glowMix + xR + glassR * s.glassMix);
        };

        // The padded entries must already be zero so that the four-wide tanh sees no stale values.
        const auto saturateBands = [&] (int padded)
        {
            for (int j = 0; j < padded; j += 4)
            {
                _mm_store_ps (glowArgL + j, tanh4 (_mm_load_ps (glowArgL + j)));
                _mm_store_ps (glowArgR + j, tanh4 (_mm_load_ps (glowArgR + j)));
                _mm_store_ps (glassArgL + j, tanh4 (_mm_load_ps (glassArgL + j)));
                _mm_store_ps (glassArgR + j, tanh4 (_mm_load_ps (glassArgR + j)));
            }
        };

        for (int start = 0; start < numSamples; start += runLength)
        {
            const int count = std::min (runLength, numSamples - start);
            // The run length is rounded up to four. A count of 5 pads to 8, and entries 5 through
            // 7 are zeroed before any vector pass.
            const int padded = (count + 3) & ~3;
            const float* __restrict inLeft = left + start;
            const float* __restrict inRight = right + start;

            if (held)
            {
                for (int j = 0; j < count; ++j)
                    bandsAt (j, heldShape, inLeft[j], inRight[j]);
                for (int j = count; j < padded; ++j)
                    glowArgL[j] = glowArgR[j] = glassArgL[j] = glassArgR[j] = 0.0f;
                saturateBands (padded);

                // Each sample's sines take the phases before its step.
                phasesBeforeSteps (count, phase1, phase2, [heldStep1] (int) { return heldStep1; }, [heldStep2] (int) { return heldStep2; },
                                   phases1, phases2);
            }
            else
            {
                // Each control steps before the sample's shape is built, so a sample uses values
                // that already include its own smoothing step.
                for (int j = 0; j < count; ++j)
                {
                    amountSmoothed += (t.glassAmount - amountSmoothed) * k;
                    colorSmoothed += (t.glassColor - colorSmoothed) * k;
                    motionSmoothed += (t.glassMotion - motionSmoothed) * k;
                    glassMix += (t.glassMix - glassMix) * k;
                    warmAmountSmoothed += (t.glowAmount - warmAmountSmoothed) * k;
                    warmthSmoothed += (t.glowWarmth - warmthSmoothed) * k;
                    bloomSmoothed += (t.glowBloom - bloomSmoothed) * k;
                    glowMix += (t.glowMix - glowMix) * k;

                    const GlassGlowShape s = glassGlowShape (amountSmoothed, colorSmoothed, motionSmoothed, glassMix, warmAmountSmoothed,
                                                             warmthSmoothed, bloomSmoothed, glowMix);
                    shapes[j] = s;
                    bandsAt (j, s, inLeft[j], inRight[j]);
                    gms[j] = s.glowMix;
                    sms[j] = s.glassMix;
                    const float motionRate = glassMotionRate (s);
                    // These steps are not yet divided by the rate. divideStepsByRate does that
                    // division for the whole run later.
                    steps1[j] = static_cast<double> (motionRate) * engine::twoPi;
                    steps2[j] = static_cast<double> (0.011f + 0.71f * motionRate) * engine::twoPi;
                }
                for (int j = count; j < padded; ++j)
                {
                    // Padding gms and sms with zero makes the pad lanes' gain exactly 1, so the
                    // division below never meets a zero.
                    glowArgL[j] = glowArgR[j] = glassArgL[j] = glassArgR[j] = gms[j] = sms[j] = 0.0f;
                    steps1[j] = steps2[j] = 0.0;
                }

                // The output gain of glassGlowNorm, and the saturations.
                const __m128 one = _mm_set1_ps (1.0f);
                for (int j = 0; j < padded; j += 4)
                {
                    const __m128 gain = _mm_add_ps (_mm_add_ps (one, _mm_mul_ps (_mm_set1_ps (0.26f), _mm_load_ps (gms + j))),
                                                    _mm_mul_ps (_mm_set1_ps (0.18f), _mm_load_ps (sms + j)));
                    _mm_store_ps (norms + j, _mm_div_ps (one, gain));
                }
                saturateBands (padded);

                // The motion phases step by rate x 2 pi / sample rate; each sample's sines take
                // the phases before its step.
                divideStepsByRate (steps1, steps2, padded, static_cast<double> (rateAsFloat));
                phasesBeforeSteps (count, phase1, phase2, [&] (int j) { return steps1[j]; }, [&] (int j) { return steps2[j]; }, phases1,
                                   phases2);
            }
            // The pad phases are zeroed because the four-lane sine reads every padded entry.
            for (int j = count; j < padded; ++j)
                phases1[j] = phases2[j] = 0.0;
            for (int j = 0; j < padded; j += 4)
            {
                _mm_store_ps (sines1 + j, fastSinLanes (phases1[j], phases1[j + 1], phases1[j + 2], phases1[j + 3]));
                _mm_store_ps (sines2 + j, fastSinLanes (phases2[j], phases2[j + 1], phases2[j + 2], phases2[j + 3]));
            }

            // layersAt must come after the band saturation and the sines, because it reads both
            // from the arrays.
            if (held)
            {
                for (int j = 0; j < count; ++j)
                    layersAt (j, heldShape, inLeft[j], inRight[j]);
            }
            else
            {
                for (int j = 0; j < count; ++j)
                    layersAt (j, shapes[j], inLeft[j], inRight[j]);
            }
            // The pad lanes enter the output tanh as zeros.
            for (int j = count; j < padded; ++j)
                argsLeft[j] = argsRight[j] = 0.0f;
            const __m128 heldNorms = _mm_set1_ps (heldNorm);
            for (int j = 0; j < padded; j += 4)
            {
                // A held block scales by one norm. A moving block scales each sample by its own
                // norm.
                const __m128 norm = held ? heldNorms : _mm_load_ps (norms + j);
                _mm_store_ps (argsLeft + j, _mm_mul_ps (tanh4 (_mm_load_ps (argsLeft + j)), norm));
                _mm_store_ps (argsRight + j, _mm_mul_ps (tanh4 (_mm_load_ps (argsRight + j)), norm));
            }
            // Only the real samples are written back. These stores come after every read of this
            // run, so the in-place output cannot disturb the input it depends on.
            std::copy (argsLeft, argsLeft + count, left + start);
            std::copy (argsRight, argsRight + count, right + start);
        }

        // The member state is updated once per block, from the locals.
        glassAmountSmoothed = amountSmoothed;
        glassColorSmoothed = colorSmoothed;
        glassMotionSmoothed = motionSmoothed;
        glassMixSmoothed = glassMix;
        glowAmountSmoothed = warmAmountSmoothed;
        glowWarmthSmoothed = warmthSmoothed;
        glowBloomSmoothed = bloomSmoothed;
        glowMixSmoothed = glowMix;
        glowLowLeft = lowLeft;
        glowLowRight = lowRight;
        glowBandLeft = bandLeft;
        glowBandRight = bandRight;
        glassColorLowLeft = colorLeft;
        glassColorLowRight = colorRight;
        glowBloomLeft = bloomLeft;
        glowBloomRight = bloomRight;
        glassShimmerLeft = shimmerLeft;
        glassShimmerRight = shimmerRight;
        glassSlowLeft = slowLeft;
        glassSlowRight = slowRight;
        glintNoiseState = noiseState;
        glassPhase1 = phase1;
        glassPhase2 = phase2;
    }

    // Faded out: the stage idles with its filters, mixes and phases at rest.
    if (t.glassMix <= 0.0001f && glassMixSmoothed <= 0.0001f && t.glowMix <= 0.0001f && glowMixSmoothed <= 0.0001f)
        clearGlassAndGlow();

    // The clearing check runs after the write-back. A block in which both smoothed mixes fall to
    // the threshold is therefore processed and then cleared. The return value reports only whether
    // processing ran.
    return runs;
}
