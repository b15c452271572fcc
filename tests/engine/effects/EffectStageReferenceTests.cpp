/*
 * Checks the ensemble, dimension and glass-and-glow stages of the engine against one-sample
 * reference forms. Each reference copies the engine's smoothed controls, filter states, rings,
 * phases and noise state when it is built. Both are then fed the same random stereo noise in the
 * same varying block lengths, across phases of targets and on flags. Every output sample of the
 * stage must match the reference's within the tolerance. Because each reference keeps its own
 * copies, any drift between the two accumulates and surfaces as a failure at the first sample
 * where it exceeds the bound.
 */
#include "EffectsTestRig.h"

#include "engine/effects/DimensionStage.h"
#include "engine/effects/EnsembleStage.h"
#include "engine/effects/GlassGlowStage.h"
#include "engine/filters/OnePole.h"
#include "engine/lanes/EngineMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
namespace effectstagereferencetests
{
// The ensemble, dimension and glass and glow stages held to one-sample forms written plainly from
// their descriptions: each sample's steps in the written order, in single precision with the
// phases in double, the saturations by std::tanh. The stages work in runs of samples, several to
// a register, with a faster tanh; against these forms their samples agree to within
//     |run - reference| <= 4e-7 + 4e-7 |reference|,
// a few units in the last place of samples near 1 (the two tanh forms differ by up to two).
namespace
{
// The phases advance and wrap in double with this value, so the references must use the same
// constant as the stages for their phases to agree.
constexpr double piDouble = 3.14159265358979323846;

float clamp01 (float x) { return std::min (1.0f, std::max (0.0f, x)); }
// Unlike clamp01, the bounds are given by the caller, as with the mix caps of 0.72, 0.62, 0.48 and
// 0.42.
float limit (float x, float low, float high) { return std::min (high, std::max (low, x)); }

// A phase that reaches a full turn loses one.
void wrap (double& phase)
{
    // One subtraction is enough because a sample's step is tiny: at the highest rate used, 1.2 Hz
    // at 44100 Hz, the step is about 1.7e-4 rad.
    if (phase >= 2.0 * piDouble)
        phase -= 2.0 * piDouble;
}

// The value `delay` samples behind write index w of a ring, read before this sample's write. The
// delay is limited to 1 .. N - 2 samples first, as the stages limit it: a tap shorter than one
// sample (the dimension's tap D dips below 0 ms at full depth and no spread) would otherwise
// read the sample about to be overwritten, a whole ring old.
float readRing (const std::vector<float>& ring, int w, float delay)
{
    const int n = static_cast<int> (ring.size());
    // Example: a ring of 8, w = 2 and a delay of 3.5 give pos = -1.5, which wraps to 6.5, so slots
    // 6 and 7 are mixed half and half.
    float pos = static_cast<float> (w) - limit (delay, 1.0f, static_cast<float> (n - 2));
    while (pos < 0.0f)
        pos += static_cast<float> (n);
    // The min keeps i0 inside the ring if a tiny negative pos plus n rounds up to exactly n in
    // float.
    const int i0 = std::min (static_cast<int> (pos), n - 1);
    // The upper neighbour wraps, so pos = 7.5 in a ring of 8 mixes slot 7 with slot 0.
    const int i1 = (i0 + 1) % n;
    return ring[(size_t) i0] + (ring[(size_t) i1] - ring[(size_t) i0]) * (pos - static_cast<float> (i0));
}

// A smoothed control's step toward its target.
void glide (float& value, float target, float k) { value += (target - value) * k; }

// The ensemble's and the dimension's pair of rings with their shared write index, and what both
// stages do with them alike: the cross-fed inputs, the writes after a sample's reads, the two
// oscillators' steps and the clear of an idle stage.
struct RingPair
{
    // The rings are copied into this object's own vectors, so the reference evolves apart from the
    // engine from here on.
    RingPair (const std::vector<float>& left, const std::vector<float>& right, int writeIndex, double p1, double p2)
        : ringLeft (left), ringRight (right), w (writeIndex), phase1 (p1), phase2 (p2)
    {
    }

    // If the rings are shorter than 8 or unequal, block skips processing and passes its input
    // through, but can still clear.
    bool usable() const { return ringLeft.size() >= 8 && ringRight.size() == ringLeft.size(); }

    static void crossFeed (float xL, float xR, float cross, float& inL, float& inR)
    {
        // Example: cross 0.1 with xL = 1 and xR = 0 gives inL = 0.9 and inR = 0.1.
        inL = (1.0f - cross) * xL + cross * xR;
        inR = (1.0f - cross) * xR + cross * xL;
    }

    void write (float inL, float inR)
    {
        // Called only after all four taps are read, so a one-sample delay reads the previous
        // sample and never this one.
        ringLeft[(size_t) w] = inL;
        ringRight[(size_t) w] = inR;
        w = (w + 1) % static_cast<int> (ringLeft.size());
    }

    // The second oscillator runs at `ratio` times the first one's rate (Hz, already limited).
    void stepOscillators (double rate, float ratio, double srDash)
    {
        // Example: 0.6 Hz at 48000 Hz advances phase1 by about 7.85e-5 rad per sample.
        const double omega = 2.0 * piDouble * rate;
        phase2 += static_cast<double> (ratio) * omega / srDash;
        phase1 += omega / srDash;
        wrap (phase1);
        wrap (phase2);
    }

    void clear()
    {
        std::fill (ringLeft.begin(), ringLeft.end(), 0.0f);
        std::fill (ringRight.begin(), ringRight.end(), 0.0f);
        // Phases are left alone, so the oscillators resume where they stopped.
        w = 0;
    }

    std::vector<float> ringLeft, ringRight;
    int w;
    double phase1, phase2;
};

// Reference form of the ensemble: two rings cross-fed, four modulated taps mixed to a mid-side
// pair, low-passed, saturated and blended with the dry input.
struct EnsembleReference : RingPair
{
    explicit EnsembleReference (const Engine& p)
        : RingPair (p.ensembleRingLeft, p.ensembleRingRight, p.ensembleWriteIndex, p.ensemblePhase1, p.ensemblePhase2),
          toneLeft (p.ensembleToneLeft), toneRight (p.ensembleToneRight), rate (p.ensembleRateSmoothed), depth (p.ensembleDepthSmoothed),
          spread (p.ensembleSpreadSmoothed), mix (p.ensembleMixSmoothed)
    {
    }

    void block (float* left, float* right, int count, const effects::EnsembleControls& t, bool on, double sr)
    {
        // When neither the target nor the smoothed mix exceeds 1e-4 the block is left untouched
        // and no state moves.
        if (usable() && (t.mix > 0.0001f || mix > 0.0001f))
        {
            // Controls glide at an 18 Hz one-pole and the wet pair is low-passed at 11500 Hz.
            const float k = engine::onePoleCoefficient (18.0f, sr);
            const float kTone = engine::onePoleCoefficient (11500.0f, sr);
            // Keeps the millisecond-to-sample scale and the phase steps finite for a zero or
            // negative rate.
            const double srDash = std::max (sr, 1.0);
            const auto srF = static_cast<float> (srDash);
            for (int i = 0; i < count; ++i)
            {
                const float xL = left[i], xR = right[i];
                glide (rate, t.rate, k);
                glide (depth, t.depth, k);
                glide (spread, t.spread, k);
                glide (mix, t.mix, k);
                // Only these copies are clamped; the smoothed values themselves keep whatever the
                // targets give.
                const float s = clamp01 (spread), dd = clamp01 (depth);
                float inL, inR;
                // The cross-feed runs from 0.025 with no spread to 0.1 at full spread.
                crossFeed (xL, xR, 0.025f + 0.075f * s, inL, inR);

                // Taps A and D swing 0.8 to 5 ms around 8.5 to 12 ms; B and C swing 1.2 to 7.2 ms
                // around 15 to 21 ms. Example: s = 0 and dd = 1 put tap D between 3.5 and 13.5 ms.
                const float modA = 0.8f + 4.2f * dd, baseA = 8.5f + 3.5f * s;
                const float modB = 1.2f + 6.0f * dd, baseB = 15.0f + 6.0f * s;
                const double q = phase2 + 1.17;
                // Tap A runs ahead of tap D by 0.42 pi with no spread up to 0.88 pi at full
                // spread.
                const float tapA = engine::fastSin (static_cast<double> (0.42f + 0.46f * s) * piDouble + phase1) * modA + baseA;
                const float tapB = engine::fastSin (q) * modB + baseB;
                const float tapC = engine::fastSin (static_cast<double> (0.58f + 0.34f * s) * piDouble + q) * modB + baseB;
                const float tapD = engine::fastSin (phase1) * modA + baseA;
                // Example: 10 ms at 48000 Hz is 480 samples.
                const auto samples = [srF] (float ms) { return ms * 0.001f * srF; };

                // Taps B and D come from the left ring and A and C from the right, all before this
                // sample's write.
                const float b = readRing (ringLeft, w, samples (tapB)), d = readRing (ringLeft, w, samples (tapD));
                const float a = readRing (ringRight, w, samples (tapA)), c = readRing (ringRight, w, samples (tapC));
                write (inL, inR);

                const float wetL = 0.42f * b + 0.58f * d;
                const float wetR = 0.42f * c + 0.58f * a;
                const float mid = (wetL + wetR) * 0.5f;
                // Spread widens the side by up to 1.72 times.
                const float side = (wetL - wetR) * 0.5f * (1.0f + 0.72f * s);
                // A one-pole low-pass on each output, so toneLeft and toneRight carry over between
                // samples and blocks.
                toneLeft += ((mid + side) - toneLeft) * kTone;
                toneRight += ((mid - side) - toneRight) * kTone;
                const float outL = 0.94f * std::tanh (1.08f * toneLeft);
                const float outR = 0.94f * std::tanh (1.08f * toneRight);

                // The wet share never exceeds 0.72, so at least 0.28 of the dry input always
                // remains.
                const float m = limit (mix, 0.0f, 0.72f);
                left[i] = outL * m + xL * (1.0f - m);
                right[i] = outR * m + xR * (1.0f - m);

                // The oscillators step after the output, so each sample uses the phases from
                // before its step; the rate is held to 0.01 .. 1.2 Hz and the ratio runs from 0.61
                // to 0.83.
                stepOscillators (std::min (1.2, std::max (0.01, static_cast<double> (rate))), 0.61f + 0.22f * s, srDash);
            }
        }
        // The rings clear only once the stage is off and its smoothed mix has faded; the smoothed
        // controls and phases stay.
        if (! on && mix <= 0.0001f)
        {
            clear();
            toneLeft = toneRight = 0.0f;
        }
    }

    float toneLeft, toneRight, rate, depth, spread, mix;
};

// Reference form of the dimension: cross-fed rings, four modulated taps mixed into two paths, each
// band-limited, then widened, saturated and blended with the dry input.
struct DimensionReference : RingPair
{
    explicit DimensionReference (const Engine& p)
        : RingPair (p.dimensionRingLeft, p.dimensionRingRight, p.dimensionWriteIndex, p.dimensionPhase1, p.dimensionPhase2),
          lowLeft (p.dimensionLowLeft), lowRight (p.dimensionLowRight), bandLeft (p.dimensionBandLeft), bandRight (p.dimensionBandRight),
          rate (p.dimensionRateSmoothed), depth (p.dimensionDepthSmoothed), spread (p.dimensionSpreadSmoothed), tone (p.dimensionToneSmoothed),
          mix (p.dimensionMixSmoothed)
    {
    }

    void block (float* left, float* right, int count, const effects::DimensionControls& t, bool on, double sr)
    {
        if (usable() && (t.mix > 0.0001f || mix > 0.0001f))
        {
            const float k = engine::onePoleCoefficient (22.0f, sr);
            // The filter coefficients follow the targets, not the smoothed values, so they are
            // fixed for the whole block: the low-pass runs from 120 to 240 Hz and the tone from
            // 3800 to 16500 Hz.
            const float kLow = engine::onePoleCoefficient (120.0f + 120.0f * t.spread, sr);
            const float kTone = engine::onePoleCoefficient (3800.0f + 12700.0f * t.tone, sr);
            const double srDash = std::max (sr, 1.0);
            const auto srF = static_cast<float> (srDash);
            for (int i = 0; i < count; ++i)
            {
                const float xL = left[i], xR = right[i];
                glide (rate, t.rate, k);
                glide (depth, t.depth, k);
                glide (spread, t.spread, k);
                glide (tone, t.tone, k);
                glide (mix, t.mix, k);
                const float sp = clamp01 (spread), dp = clamp01 (depth);
                float inL, inR;
                crossFeed (xL, xR, 0.01f + 0.055f * sp, inL, inR);

                // Example: with sp = 0 and dp = 1, tap D is 4.8 +/- 6.15 ms, reaching -1.35 ms; at
                // 48000 Hz that is about -65 samples, which readRing raises to 1.
                const float swing = 0.35f + 5.8f * dp;
                // Taps A and C lead D and B by 0.55 pi with no spread up to 0.93 pi at full
                // spread.
                const double e = static_cast<double> (0.55f + 0.38f * sp) * piDouble;
                const double q = phase2 + 0.73;
                const float tapA = engine::fastSin (e + phase1) * swing + 6.2f + 11.5f * sp;
                // Taps B and C swing at 0.72 times the swing of A and D.
                const float tapB = engine::fastSin (q) * swing * 0.72f + 12.0f + 13.5f * sp;
                const float tapC = engine::fastSin (e + q) * swing * 0.72f + 15.0f + 15.0f * sp;
                const float tapD = engine::fastSin (phase1) * swing + 4.8f + 8.8f * sp;
                const auto samples = [srF] (float ms) { return ms * 0.001f * srF; };

                // Here A and B come from the left ring and C and D from the right, unlike the
                // ensemble's split.
                const float a = readRing (ringLeft, w, samples (tapA)), b = readRing (ringLeft, w, samples (tapB));
                const float c = readRing (ringRight, w, samples (tapC)), d = readRing (ringRight, w, samples (tapD));
                write (inL, inR);

                // Each path mixes one tap of each ring, then is high-passed and low-passed.
                const float pathA = 0.38f * b + 0.62f * d;
                const float pathB = 0.38f * c + 0.62f * a;
                // The low state is updated first, so the high-pass subtracts this sample's low and
                // not the last one.
                lowLeft += (pathA - lowLeft) * kLow;
                bandLeft += ((pathA - lowLeft) - bandLeft) * kTone;
                lowRight += (pathB - lowRight) * kLow;
                bandRight += ((pathB - lowRight) - bandRight) * kTone;

                // The side grows by up to 2.25 times with spread, while the mid is scaled down to
                // 0.42, so the wet sound leans to the side.
                const float side = (bandLeft - bandRight) * 0.5f * (1.0f + 1.25f * sp);
                const float mid = (bandLeft + bandRight) * 0.5f * 0.42f;
                // The wet share never exceeds 0.62.
                const float m = limit (mix, 0.0f, 0.62f);
                // Left takes mid plus side and right mid minus side, each saturated by tanh before
                // the blend.
                left[i] = std::tanh (1.08f * (side + mid)) * m + xL * (1.0f - m);
                right[i] = std::tanh (1.08f * (mid - side)) * m + xR * (1.0f - m);

                // Here the rate is limited in float before it is widened to double; the ratio runs
                // from 0.43 to 0.67.
                stepOscillators (static_cast<double> (limit (rate, 0.01f, 1.2f)), 0.43f + 0.24f * sp, srDash);
            }
        }
        if (! on && mix <= 0.0001f)
        {
            clear();
            // The filter states clear with the rings, so a restart begins from silence.
            lowLeft = lowRight = bandLeft = bandRight = 0.0f;
        }
    }

    float lowLeft, lowRight, bandLeft, bandRight, rate, depth, spread, tone, mix;
};

// Reference form of the glass and glow stage: two optional layers computed from the dry input,
// added to it and saturated, with the sum scaled down as the mixes grow.
struct GlassGlowReference
{
    // The engine's noise state is copied too, so both draw the same glint noise only if neither
    // has drawn more than the other.
    explicit GlassGlowReference (const Engine& p)
        : glassAmount (p.glassAmountSmoothed), color (p.glassColorSmoothed), motion (p.glassMotionSmoothed), glassMix (p.glassMixSmoothed),
          glowAmount (p.glowAmountSmoothed), warmth (p.glowWarmthSmoothed), bloom (p.glowBloomSmoothed), glowMix (p.glowMixSmoothed),
          colorLowLeft (p.glassColorLowLeft), colorLowRight (p.glassColorLowRight), shimmerLeft (p.glassShimmerLeft),
          shimmerRight (p.glassShimmerRight), slowLeft (p.glassSlowLeft), slowRight (p.glassSlowRight), glowLowLeft (p.glowLowLeft),
          glowLowRight (p.glowLowRight), glowBandLeft (p.glowBandLeft), glowBandRight (p.glowBandRight), bloomLeft (p.glowBloomLeft),
          bloomRight (p.glowBloomRight), phase1 (p.glassPhase1), phase2 (p.glassPhase2), noiseState (p.glintNoiseState)
    {
    }

    // On or off, the stage follows its targets alone.
    void block (float* left, float* right, int count, const effects::GlassGlowControls& t, bool, double sr)
    {
        // The stage works if any of the four mix values exceeds 1e-4; otherwise it passes its
        // input through.
        if (t.glassMix > 0.0001f || glassMix > 0.0001f || t.glowMix > 0.0001f || glowMix > 0.0001f)
        {
            const float k = engine::onePoleCoefficient (18.0f, sr);
            const float kWarm = engine::onePoleCoefficient (95.0f + 420.0f * t.glowWarmth, sr);
            const float kBloom = engine::onePoleCoefficient (1050.0f + 2450.0f * t.glowBloom, sr);
            const float kBloomSlow = engine::onePoleCoefficient (1.6f + 9.5f * t.glowBloom, sr);
            // The colour low-pass grows with the square of colour: colour 0.5 gives 1450 + 1900 =
            // 3350 Hz.
            const float kColorLow = engine::onePoleCoefficient (1450.0f + 7600.0f * t.glassColor * t.glassColor, sr);
            const float kColorHigh = engine::onePoleCoefficient (6200.0f + 13500.0f * t.glassColor, sr);
            const float kMotion = engine::onePoleCoefficient (5.0f + 22.0f * t.glassMotion, sr);
            const auto srF = static_cast<float> (std::max (sr, 1.0));

            for (int i = 0; i < count; ++i)
            {
                const float xL = left[i], xR = right[i];
                glide (glassAmount, t.glassAmount, k);
                glide (color, t.glassColor, k);
                glide (motion, t.glassMotion, k);
                glide (glassMix, t.glassMix, k);
                glide (glowAmount, t.glowAmount, k);
                glide (warmth, t.glowWarmth, k);
                glide (bloom, t.glowBloom, k);
                glide (glowMix, t.glowMix, k);
                const float gA = clamp01 (glassAmount), C = clamp01 (color), M = clamp01 (motion);
                const float wA = clamp01 (glowAmount), W = clamp01 (warmth), Bl = clamp01 (bloom);

                // A layer left silent contributes zero, and its filter states freeze until its
                // threshold is crossed again.
                float glowL = 0.0f, glowR = 0.0f;
                // The inner threshold, 1e-5, is below the outer 1e-4, so a fading layer keeps
                // running a little longer than the stage needs.
                if (glowMix > 0.00001f || wA > 0.00001f)
                {
                    // Low follows at the warmth cutoff and band at the bloom cutoff. Their blend
                    // is saturated, then the bloom state follows the result slowly, and the return
                    // mixes slow and fast parts by bloom.
                    const auto glow = [&] (float x, float& low, float& band, float& bloomState)
                    {
                        low += (x - low) * kWarm;
                        band += (x - band) * kBloom;
                        const float g = std::tanh (((band - 0.45f * low) * (0.34f + 0.42f * Bl) + (0.72f + 0.62f * W) * low)
                                                   * (1.05f + 0.62f * wA + 0.32f * W))
                                        * (0.62f + 0.22f * wA);
                        bloomState += (g - bloomState) * kBloomSlow;
                        return (0.38f + 0.34f * Bl) * bloomState + (0.64f - 0.18f * Bl) * g;
                    };
                    glowL = glow (xL, glowLowLeft, glowBandLeft, bloomLeft);
                    // Each channel has its own low, band and bloom states.
                    glowR = glow (xR, glowLowRight, glowBandRight, bloomRight);
                }

                float glassL = 0.0f, glassR = 0.0f;
                if (glassMix > 0.00001f || gA > 0.00001f)
                {
                    colorLowLeft += (xL - colorLowLeft) * kColorLow;
                    // hL is the input minus its colour low-pass, that is the part above the colour
                    // cutoff.
                    const float hL = xL - colorLowLeft;
                    colorLowRight += (xR - colorLowRight) * kColorLow;
                    const float hR = xR - colorLowRight;
                    // Each LFO swings between 0.24 and 1.0.
                    const float lfoA = 0.62f + 0.38f * engine::fastSin (phase1);
                    const float lfoB = 0.62f + 0.38f * engine::fastSin (phase2);
                    // The noise state advances once per sample, and only while the glass layer
                    // runs; the same noise is added on the left and subtracted on the right.
                    const float noise = engine::nextBipolar (noiseState) * gA * gA * 0.0022f;
                    const float drive = 1.18f + 1.26f * gA + 0.44f * C;
                    // The driven high part, less 0.18 of itself, is scaled by the LFO under motion
                    // and low-passed at the colour-high cutoff into the shimmer.
                    shimmerLeft += ((std::tanh ((hL + noise) * drive) - 0.18f * hL) * (0.54f + 0.34f * lfoA * M) - shimmerLeft) * kColorHigh;
                    shimmerRight += ((std::tanh ((hR - noise) * drive) - 0.18f * hR) * (0.54f + 0.34f * lfoB * M) - shimmerRight) * kColorHigh;
                    slowLeft += (shimmerLeft - slowLeft) * kMotion;
                    slowRight += (shimmerRight - slowRight) * kMotion;
                    // Each side subtracts the other side's slow follower, scaled by motion.
                    glassL = ((0.58f + 0.22f * C) * shimmerLeft - 0.32f * M * slowRight) * (0.42f + 0.36f * gA);
                    glassR = ((0.58f + 0.22f * C) * shimmerRight - 0.32f * M * slowLeft) * (0.42f + 0.36f * gA);
                }

                const float gm = limit (glowMix, 0.0f, 0.48f), sm = limit (glassMix, 0.0f, 0.42f);
                // Example: gm = 0.48 and sm = 0.42 give 1 / (1 + 0.1248 + 0.0756) = about 0.833.
                const float norm = 1.0f / (1.0f + 0.26f * gm + 0.18f * sm);
                // The dry input enters at full level and is not crossfaded; the layers are added
                // on top before tanh.
                left[i] = std::tanh (1.04f * (glowL * gm + xL + glassL * sm)) * norm;
                right[i] = std::tanh (1.04f * (glowR * gm + xR + glassR * sm)) * norm;

                // The glass LFO rate runs from 0.025 Hz up to 0.235 Hz.
                const float rate = 0.025f + 0.165f * M + 0.045f * Bl;
                phase1 += static_cast<double> (rate) * 2.0 * piDouble / static_cast<double> (srF);
                phase2 += static_cast<double> (0.011f + 0.71f * rate) * 2.0 * piDouble / static_cast<double> (srF);
                wrap (phase1);
                wrap (phase2);
            }
        }
        // Once all four mix values are at or below 1e-4, the filter states and both smoothed mixes
        // snap to zero and the phases reset. The other smoothed controls and the noise state keep
        // their values.
        if (t.glassMix <= 0.0001f && glassMix <= 0.0001f && t.glowMix <= 0.0001f && glowMix <= 0.0001f)
        {
            for (float* state : { &colorLowLeft, &colorLowRight, &shimmerLeft, &shimmerRight, &slowLeft, &slowRight, &glowLowLeft,
                                  &glowLowRight, &glowBandLeft, &glowBandRight, &bloomLeft, &bloomRight, &glassMix, &glowMix })
                *state = 0.0f;
            phase1 = 0.0;
            phase2 = 0.29 * piDouble;
        }
    }

    float glassAmount, color, motion, glassMix, glowAmount, warmth, bloom, glowMix;
    float colorLowLeft, colorLowRight, shimmerLeft, shimmerRight, slowLeft, slowRight;
    float glowLowLeft, glowLowRight, glowBandLeft, glowBandRight, bloomLeft, bloomRight;
    double phase1, phase2;
    std::uint32_t noiseState;
};

// One phase of a comparison: the stage's targets and on flag for `samples` samples.
template <typename Controls>
struct Phase
{
    // Held fixed for the whole phase; the stage glides toward them sample by sample.
    Controls targets;
    bool on;
    int samples;
};

// Runs the stage (`run`) and its reference (`reference`) over the same noise in blocks of 37, 256
// and 1 sample in turn, phase after phase, and checks every sample against the tolerance.
template <typename Reference, typename Controls, typename Run>
void expectStageFollowsReference (double rate, const std::vector<Phase<Controls>>& phases, Run run)
{
    EffectsRig rig (rate, 256);
    // Seeded before the reference copies the engine, so both start from the same glint noise
    // state.
    rig.engine->glintNoiseState = 0x2545f491u;
    Reference reference (*rig.engine);

    // A fixed seed makes the noise, and so any failure, reproducible.
    juce::Random random (13);
    // blockIndex is never reset, so the cycle of lengths runs on across phase boundaries.
    const int blockLengths[] = { 37, 256, 1, 200 };
    int blockIndex = 0, sample = 0;
    for (const auto& phase : phases)
    {
        for (int done = 0; done < phase.samples;)
        {
            // The last block of a phase is cut to what remains, so a phase ends exactly on its
            // sample count.
            const int count = std::min (blockLengths[blockIndex++ % 4], phase.samples - done);
            juce::AudioBuffer<float> stage (2, count);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < count; ++i)
                    stage.setSample (ch, i, 0.8f * (random.nextFloat() - 0.5f));
            // Both get the same input, copied before the stage overwrites its buffer in place.
            auto expected = stage;
            run (*rig.engine, stage.getWritePointer (0), stage.getWritePointer (1), count, phase.targets, phase.on);
            reference.block (expected.getWritePointer (0), expected.getWritePointer (1), count, phase.targets, phase.on, rate);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < count; ++i)
                {
                    const float want = expected.getSample (ch, i), got = stage.getSample (ch, i);
                    // Example: a wanted 0.5 allows a difference of 6e-7. ASSERT ends the helper at
                    // the first failure, so later samples are not reported.
                    ASSERT_LE (std::abs (got - want), 4.0e-7f + 4.0e-7f * std::abs (want))
                        << "sample " << sample + i << ", channel " << ch << ": " << got << " against " << want;
                }
            done += count;
            sample += count;
        }
    }
}

// Each test runs once at every one of these rates.
const double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
} // namespace

TEST (EffectStageReference, EnsembleFollowsItsOneSampleForm)
{
    // From rest: every control glides toward its targets and comes to hold; the targets move;
    // then the stage is switched off, fades, clears its rings and idles.
    using C = effects::EnsembleControls;
    // Three phases of 30000, 20000 and 30000 samples, the last switched off so the stage fades and
    // clears.
    const std::vector<Phase<C>> phases = { { C { 0.6f, 0.8f, 0.7f, 0.9f }, true, 30000 },
                                           { C { 0.72f, 1.2f, 1.0f, 0.0f }, true, 20000 },
                                           { C { 0.0f, 1.2f, 1.0f, 0.0f }, false, 30000 } };
    for (const double rate : rates)
    {
        SCOPED_TRACE (rate);
        expectStageFollowsReference<EnsembleReference> (rate, phases,
                                                        [] (auto& p, float* l, float* r, int n, const C& t, bool on) { p.runEnsemble (l, r, n, t, on); });
    }
}

TEST (EffectStageReference, DimensionFollowsItsOneSampleForm)
{
    // As the ensemble, and with full depth and no spread, so that tap D reaches its shortest.
    using C = effects::DimensionControls;
    // The second phase's targets give full depth and no spread, which puts tap D below zero before
    // readRing limits it.
    const std::vector<Phase<C>> phases = { { C { 0.5f, 0.7f, 0.6f, 0.8f, 0.4f }, true, 30000 },
                                           { C { 0.62f, 1.2f, 1.0f, 0.0f, 1.0f }, true, 20000 },
                                           { C { 0.0f, 1.2f, 1.0f, 0.0f, 1.0f }, false, 30000 } };
    for (const double rate : rates)
    {
        SCOPED_TRACE (rate);
        expectStageFollowsReference<DimensionReference> (rate, phases,
                                                         [] (auto& p, float* l, float* r, int n, const C& t, bool on) { p.runDimension (l, r, n, t, on); });
    }
}

TEST (EffectStageReference, GlassAndGlowFollowsItsOneSampleForm)
{
    // Both layers from rest; the glass alone while the glow fades out; both again; then off, so
    // both fade and the stage clears itself.
    using C = effects::GlassGlowControls;
    // Four phases totalling 100000 samples; only the last is off, and each reference and run
    // ignores that flag.
    const std::vector<Phase<C>> phases = { { C { 0.8f, 0.5f, 0.7f, 0.4f, 0.9f, 0.6f, 0.5f, 0.45f }, true, 30000 },
                                           { C { 1.0f, 1.0f, 1.0f, 0.42f, 0.0f, 0.6f, 0.5f, 0.0f }, true, 20000 },
                                           { C { 0.3f, 0.0f, 0.2f, 0.2f, 1.0f, 1.0f, 1.0f, 0.48f }, true, 20000 },
                                           { C { 0.0f, 0.0f, 0.2f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f }, false, 30000 } };
    for (const double rate : rates)
    {
        SCOPED_TRACE (rate);
        expectStageFollowsReference<GlassGlowReference> (rate, phases,
                                                         [] (auto& p, float* l, float* r, int n, const C& t, bool) { p.runGlassAndGlow (l, r, n, t); });
    }
}
} // namespace effectstagereferencetests
} // namespace
