/*
 * Computes per-block targets for two parallel stereo layers and renders them into the buffer in
 * place. One layer is a warm low and bloom band, called glow. The other is a bright high band,
 * called glass. glassGlowTargets turns preset settings and modulation offsets into targets.
 * runGlassAndGlow glides the processor's smoothed controls toward those targets every sample. It
 * then filters both layers and hands dry plus layers to saturateInRuns, which calls step and then
 * finish for each sample. Once every target and smoothed mix is near zero, clearGlassAndGlow puts
 * the stage state to rest.
 */
#include "core/PluginProcessor.h"

#include "engine/EffectsFrame.h"
#include "engine/EffectsLanes.h"
#include "engine/EngineMath.h"
#include "engine/GlassGlowStage.h"
#include "engine/ModulatedDelay.h"
#include "engine/OnePole.h"

#include <algorithm>

namespace effects
{
GlassGlowControls glassGlowTargets (const PresetRecord& settings, const FxOffsets& offsets, bool on,
                                    const GlassGlowControls& smoothed) noexcept
{
    // Starting from the smoothed values means that, when targets are not recomputed, colour,
    // motion, warmth and bloom keep their last smoothed values instead of jumping.
    GlassGlowControls t = smoothed;
    // Targets are recomputed while the stage is on, and also while it is off but either smoothed
    // mix is still above 0.0001 and fading out.
    if (on || smoothed.glassMix > 0.0001f || smoothed.glowMix > 0.0001f)
    {
        t.glassAmount = modulated (settings.sparkleAmount, 0.4f, offsets[fx::glassAmount]);
        t.glassColor = modulated (settings.sparkleColor, 0.35f, offsets[fx::glassColor]);
        t.glassMotion = modulated (settings.sparkleMotion, 0.35f, offsets[fx::glassMotion]);
        // The mix scales with the amount, for example a modulated mix of 0.5 at amount 0.5 gives
        // 0.5 * (0.2 + 0.4) = 0.3. It is capped at 0.42. When off, a target of 0 lets the smoothed
        // mix fade while the other controls still follow the settings.
        t.glassMix = on ? std::min (0.42f, modulated (settings.sparkleMix, 0.35f, offsets[fx::glassMix]) * (0.2f + 0.8f * t.glassAmount)) : 0.0f;
        t.glowAmount = modulated (settings.glowAmount, 0.4f, offsets[fx::glowAmount]);
        t.glowWarmth = modulated (settings.glowWarmth, 0.35f, offsets[fx::glowWarmth]);
        t.glowBloom = modulated (settings.glowBloom, 0.35f, offsets[fx::glowBloom]);
        // The glow cap of 0.48 and the glass cap of 0.42 match the ranges the renderer clamps the
        // smoothed mixes to.
        t.glowMix = on ? std::min (0.48f, modulated (settings.glowMix, 0.35f, offsets[fx::glowMix]) * (0.2f + 0.8f * t.glowAmount)) : 0.0f;
    }
    else
    {
        // The stage is off and silent, so amounts and mixes aim at zero while the tone controls
        // hold.
        t.glassAmount = t.glassMix = t.glowAmount = t.glowMix = 0.0f;
    }
    return t;
}

} // namespace effects

// Returns whether the stage processed this block; the buffers are only rewritten when it did.
[[gnu::noinline]] bool QuoraneHalmoAudioProcessor::runGlassAndGlow (float* __restrict left, float* __restrict right, int numSamples, const effects::GlassGlowControls& t)
{
    using namespace effects;
    using engine::onePoleCoefficient;

    // Target and smoothed mixes are both checked so that a layer just switched off keeps rendering
    // while its smoothed mix decays.
    const bool runs = t.glassMix > 0.0001f || glassMixSmoothed > 0.0001f || t.glowMix > 0.0001f || glowMixSmoothed > 0.0001f;
    if (runs)
    {
        // Filter corners follow the block's targets; the per-sample steps use the smoothed values.
        const double sr = currentSampleRate;
        // The 18 Hz coefficient is the glide rate shared by all eight smoothed controls.
        const float k = onePoleCoefficient (18.0f, sr);
        // Corners use the block targets, so they change once per block. For example, warmth 0.5
        // gives 95 + 210 = 305 Hz.
        const float kWarm = onePoleCoefficient (95.0f + 420.0f * t.glowWarmth, sr);
        const float kBloom = onePoleCoefficient (1050.0f + 2450.0f * t.glowBloom, sr);
        const float kBloomSlow = onePoleCoefficient (1.6f + 9.5f * t.glowBloom, sr);
        // The colour is squared here, so colour 0.5 gives 1450 + 7600 * 0.25 = 3350 Hz.
        const float kColorLow = onePoleCoefficient (1450.0f + 7600.0f * t.glassColor * t.glassColor, sr);
        const float kColorHigh = onePoleCoefficient (6200.0f + 13500.0f * t.glassColor, sr);
        const float kMotion = onePoleCoefficient (5.0f + 22.0f * t.glassMotion, sr);
        // Flooring at 1 keeps the phase increments below finite if the sample rate is zero.
        const auto rateAsFloat = static_cast<float> (std::max (sr, 1.0));

        // step writes norms[j] and finish reads the same j, so the index passed to both must stay
        // below saturationRunLength.
        float norms[saturationRunLength];
        const auto step = [&] (int i, int j, float& argLeft, float& argRight)
        {
            // Every control glides every sample, even when its layer's branch is skipped, so a
            // layer resumes from current values.
            glassAmountSmoothed += (t.glassAmount - glassAmountSmoothed) * k;
            glassColorSmoothed += (t.glassColor - glassColorSmoothed) * k;
            glassMotionSmoothed += (t.glassMotion - glassMotionSmoothed) * k;
            glassMixSmoothed += (t.glassMix - glassMixSmoothed) * k;
            glowAmountSmoothed += (t.glowAmount - glowAmountSmoothed) * k;
            glowWarmthSmoothed += (t.glowWarmth - glowWarmthSmoothed) * k;
            glowBloomSmoothed += (t.glowBloom - glowBloomSmoothed) * k;
            glowMixSmoothed += (t.glowMix - glowMixSmoothed) * k;

            const float gA = clamp01 (glassAmountSmoothed), C = clamp01 (glassColorSmoothed), M = clamp01 (glassMotionSmoothed);
            const float wA = clamp01 (glowAmountSmoothed), W = clamp01 (glowWarmthSmoothed), Bl = clamp01 (glowBloomSmoothed);
            const float xL = left[i], xR = right[i];

            // Glow: the low band and a bloom band, saturated, then a slow follower of the result.
            // Glass: the top band with a trace of noise (opposite on the two sides), saturated,
            // shimmering with the motion oscillators; each side subtracts the other's slow
            // follower. The four saturations of a sample go together.
            const bool glowRuns = glowMixSmoothed > 0.00001f || wA > 0.00001f;
            // A layer's filters freeze while both its smoothed mix and amount are below 1e-5. Its
            // arguments then stay 0, and tanh of 0 is 0.
            const bool glassRuns = glassMixSmoothed > 0.00001f || gA > 0.00001f;
            float glowArgL = 0.0f, glowArgR = 0.0f, glassArgL = 0.0f, glassArgR = 0.0f, hL = 0.0f, hR = 0.0f;
            if (glowRuns)
            {
                // For example, W = Bl = wA = 0.5 gives lowGain 1.03, bandGain 0.55 and drive 1.05
                // + 0.31 + 0.16 = 1.52.
                const float lowGain = 0.72f + 0.62f * W, bandGain = 0.34f + 0.42f * Bl, drive = 1.05f + 0.62f * wA + 0.32f * W;
                glowLowLeft += (xL - glowLowLeft) * kWarm;
                glowBandLeft += (xL - glowBandLeft) * kBloom;
                glowLowRight += (xR - glowLowRight) * kWarm;
                glowBandRight += (xR - glowBandRight) * kBloom;
                // The bloom lowpass has 0.45 of the warm lowpass removed and is weighted by
                // bandGain. The warm band is added back with lowGain before the drive.
                glowArgL = ((glowBandLeft - 0.45f * glowLowLeft) * bandGain + lowGain * glowLowLeft) * drive;
                glowArgR = ((glowBandRight - 0.45f * glowLowRight) * bandGain + lowGain * glowLowRight) * drive;
            }
            if (glassRuns)
            {
                glassColorLowLeft += (xL - glassColorLowLeft) * kColorLow;
                glassColorLowRight += (xR - glassColorLowRight) * kColorLow;
                // The input minus its colour lowpass leaves the high band.
                hL = xL - glassColorLowLeft;
                hR = xR - glassColorLowRight;
                // The noise is scaled by amount squared, so it vanishes quickly as gA falls. It is
                // added on the left and subtracted on the right.
                const float noise = engine::nextBipolar (glintNoiseState) * gA * gA * 0.0022f;
                const float drive = 1.18f + 1.26f * gA + 0.44f * C;
                glassArgL = (hL + noise) * drive;
                glassArgR = (hR - noise) * drive;
            }
            // One call saturates glow and glass for both sides; idle layers pass zeros.
            const auto saturated = tanh4 (glowArgL, glowArgR, glassArgL, glassArgR);

            float glowL = 0.0f, glowR = 0.0f;
            if (glowRuns)
            {
                const float level = 0.62f + 0.22f * wA;
                const float gLeft = saturated.a * level, gRight = saturated.b * level;
                glowBloomLeft += (gLeft - glowBloomLeft) * kBloomSlow;
                glowBloomRight += (gRight - glowBloomRight) * kBloomSlow;
                // Bloom shifts weight from the direct signal to the slow follower. At Bl = 0 the
                // weights are 0.38 slow and 0.64 direct; at Bl = 1 they are 0.72 slow and 0.46
                // direct.
                glowL = (0.38f + 0.34f * Bl) * glowBloomLeft + (0.64f - 0.18f * Bl) * gLeft;
                glowR = (0.38f + 0.34f * Bl) * glowBloomRight + (0.64f - 0.18f * Bl) * gRight;
            }

            float glassL = 0.0f, glassR = 0.0f;
            if (glassRuns)
            {
                // Only the first two lanes are used, one oscillator per side.
                const auto sines = fastSin4 (glassPhase1, glassPhase2, 0.0, 0.0);
                const float lfoA = 0.62f + 0.38f * sines.a;
                const float lfoB = 0.62f + 0.38f * sines.b;
                // The gain is 0.54 + 0.34 * lfo * M, with lfo between 0.24 and 1 for sines from -1
                // to 1. At M = 1 that gives 0.62 to 0.88, and at M = 0 a fixed 0.54. The result is
                // then low-passed at the kColorHigh corner.
                glassShimmerLeft += ((saturated.c - 0.18f * hL) * (0.54f + 0.34f * lfoA * M) - glassShimmerLeft) * kColorHigh;
                glassShimmerRight += ((saturated.d - 0.18f * hR) * (0.54f + 0.34f * lfoB * M) - glassShimmerRight) * kColorHigh;
                glassSlowLeft += (glassShimmerLeft - glassSlowLeft) * kMotion;
                glassSlowRight += (glassShimmerRight - glassSlowRight) * kMotion;
                const float presence = 0.58f + 0.22f * C, level = 0.42f + 0.36f * gA;
                // Each side subtracts the opposite side's slow follower, scaled by motion, which
                // makes the stereo sides differ.
                glassL = (presence * glassShimmerLeft - 0.32f * M * glassSlowRight) * level;
                glassR = (presence * glassShimmerRight - 0.32f * M * glassSlowLeft) * level;
            }

            // The dry signal passes through the saturation with both layers.
            const float gm = clampTo (glowMixSmoothed, 0.0f, 0.48f), sm = clampTo (glassMixSmoothed, 0.0f, 0.42f);
            // The norm comes from the clamped mixes of this sample and is applied by finish after
            // saturation.
            norms[j] = glassGlowNorm (gm, sm);
            // Dry plus both layers weighted by their mixes, with a 1.04 pre-gain into the
            // saturator.
            argLeft = 1.04f * (glowL * gm + xL + glassL * sm);
            argRight = 1.04f * (glowR * gm + xR + glassR * sm);

            const float motionRate = 0.025f + 0.165f * M + 0.045f * Bl;
            // Phases advance in double at sub-Hz rates. For example, M = Bl = 0 gives 0.025 Hz
            // here and 0.011 + 0.71 * 0.025 ≈ 0.029 Hz for the second phase.
            glassPhase1 += static_cast<double> (motionRate) * engine::twoPi / rateAsFloat;
            glassPhase2 += static_cast<double> (0.011f + 0.71f * motionRate) * engine::twoPi / rateAsFloat;
            wrapOnce (glassPhase1, engine::twoPi);
            wrapOnce (glassPhase2, engine::twoPi);
        };
        const auto finish = [&] (int i, int j, float saturatedLeft, float saturatedRight)
        {
            // Scales the saturated sample by the norm stored for the same run index.
            left[i] = saturatedLeft * norms[j];
            right[i] = saturatedRight * norms[j];
        };
        saturateInRuns (numSamples, step, finish);
    }

    // Faded out: the stage idles with its filters, mixes and phases at rest.
    if (t.glassMix <= 0.0001f && glassMixSmoothed <= 0.0001f && t.glowMix <= 0.0001f && glowMixSmoothed <= 0.0001f)
        clearGlassAndGlow();

    // Reports whether this block ran, even if the stage was cleared just after.
    return runs;
}
