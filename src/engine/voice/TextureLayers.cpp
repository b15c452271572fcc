/*
 * Renders the per-voice texture layers that sit on top of a synth voice's main signal.
 * makeTextureCallValues runs once per call: it clamps preset fields, derives per-sample step
 * constants and on/off flags from the call-wide scene S. renderTextures then runs per voice and
 * sample with those values and the per-voice scene V. It advances the voice's phases, runs each
 * enabled layer function, and mixes, soft-normalises and smooths the result into
 * voice.textureSmoothed. The layer functions share voice state: auraPhaseB, randomState and the
 * textureNoiseState slots, so the order in which renderTextures calls them decides what each one
 * reads.
 */
#include "engine/voice/TextureLayers.h"

#include "engine/lanes/EngineMath.h"
#include "engine/lanes/QuickSin.h"
#include "engine/lanes/QuickTanh.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace
{
constexpr double pi = 3.141592653589793;
// Gate threshold used throughout. A layer whose clamped level is at or below it is skipped or
// returns 0 without advancing its own phases or noise filters.
constexpr float audibleLevel = 5e-4f;

float clamp01 (float x) noexcept { return std::clamp (x, 0.0f, 1.0f); }
float sinOf (double x) noexcept { return static_cast<float> (quickSin (x)); }

// Steps a phase by step radians, then wraps it with wrapPhase so long notes do not grow the value
// without bound.
void advance (double& phase, double step) noexcept
{
    phase += step;
    wrapPhase (phase);
}

// A phase that may have been stepped backwards by a negative frequency still lands in 0..2 pi.
double cycleFraction (double x) noexcept { return frac (x); }

// Identity up to 0.45, then slope 0.2 above it: motion 1.0 maps to 0.45 + 0.2 * 0.55 = 0.56, which
// keeps grain rate and level from running away at high motion.
float compressedMotion (float motion) noexcept { return motion <= 0.45f ? motion : 0.45f + 0.2f * (motion - 0.45f); }

// sin (i alpha + beta) for i = 1..count by the angle-addition recurrence, in double: a sum of
// harmonics costs two sines instead of one per partial.
struct HarmonicSines
{
    // twoCos is 2 cos(alpha), written as a sine shifted by pi/2; previous and current start as the
    // i = 0 and i = 1 terms.
    HarmonicSines (double alpha, double beta) noexcept
        : twoCos (2.0 * quickSin (alpha + 0.5 * pi)), previous (quickSin (beta)), current (quickSin (alpha + beta))
    {
    }

    double value() const noexcept { return current; }

    // Applies sin((n+1)a + b) = 2 cos a sin(na + b) - sin((n-1)a + b); each call moves value() to
    // the next harmonic.
    void next() noexcept
    {
        const double following = twoCos * current - previous;
        previous = current;
        current = following;
    }

    double twoCos, previous, current;
};
} // namespace

// Builds the per-call constants shared by every voice rendered in this call. The on/off flags here
// are a coarse pre-check from the call scene S; each layer function recomputes its own level from
// the per-voice scene V and still returns 0 when that is inaudible.
TextureCallValues makeTextureCallValues (const PresetRecord& s, const MacroScene& S, const RenderTier& tier, float motionC,
                                         float driftC, double rate) noexcept
{
    TextureCallValues call;
    call.rate = rate;
    // Phase increment per sample for 1 Hz, so any frequency times this is a per-sample radian
    // step: 440 Hz at 48000 gives about 0.0576 rad.
    call.radiansPerHz = twoPi / rate;
    call.wavetable = &staticWavetable();

    // auraCharacter indexes auraCharacters in auraLayer, so it is clamped to 0..3 here rather than
    // there.
    call.auraCharacter = std::clamp (static_cast<int> (s.auraCharacter), 0, 3);
    call.auraAmount = clamp01 (s.auraAmount);
    call.auraMorph = clamp01 (s.auraMorph);
    call.auraRate = std::clamp (s.auraRate, 0.008f, 0.22f);
    call.harmonicGlowAmount = clamp01 (s.harmonicGlowAmount);
    call.harmonicTilt = clamp01 (s.harmonicTilt);
    call.airTextureAmount = clamp01 (s.airTextureAmount);
    call.airTextureColor = clamp01 (s.airTextureColor);
    call.env2Amount = clamp01 (s.env2Amount);
    call.env3Amount = clamp01 (s.env3Amount);
    call.internalMotion1 = clamp01 (s.internalMotion1);
    call.internalMotion2 = clamp01 (s.internalMotion2);
    call.internalMotion3 = clamp01 (s.internalMotion3);
    const float internalMotion3 = call.internalMotion3;
    call.slowDriftAmount = clamp01 (s.slowDriftAmount);

    call.callGlow = S.shapedGlow;
    call.callAirSquared = S.airSquared;
    call.callBody = S.shapedBody;
    call.normaliserScale = 0.1f * S.shapedBody + 0.12f + 0.06f * S.driveNormalised;
    // One-pole coefficient with a time constant of 0.01 * rate samples, which is 10 ms. At 48000
    // it is 1 / 480, about 0.0021; at rates up to 100 it clamps to 1, meaning no smoothing.
    call.smoothing = std::clamp (static_cast<float> (1.0 / (0.01 * rate)), 2.5e-4f, 1.0f);

    // A reduced oscillator tier drops only sub and shimmer, while texturesOn gates wobble, the
    // table and every on() layer.
    const bool oscillators = ! tier.reducedOscillators;
    const bool tierTextures = tier.texturesOn;

    call.subLevel = (0.07f * S.shapedWarmth + 0.03f + 0.035f * S.shapedBody) * (1.0f - 0.22f * S.shapedAir);
    call.shimmerLevel = (0.036f * S.shapedAir + 0.01f + 0.022f * S.shapedAether + 0.012f * S.shapedSpace + 0.01f * S.shapedDrift
                         + 0.018f * S.shapedGlow)
                        * (0.55f * call.auraAmount + 0.45f + 0.22f * S.shapedGlow);
    call.wobbleLevel = (0.04f * S.airSquared + 0.006f + 0.012f * S.shapedMotion + 0.01f * std::max (S.aetherBipolar, 0.0f))
                       * (0.58f * call.airTextureAmount + 0.42f);
    // Sub, shimmer and wobble levels are used unclamped, both for the gate and as output gain in
    // renderTextures.
    call.sub = oscillators && call.subLevel > audibleLevel;
    call.shimmer = oscillators && call.shimmerLevel > audibleLevel;
    call.wobble = tierTextures && call.wobbleLevel > audibleLevel;

    // Clamping before the comparison means a level sum above 1 still counts only as on.
    const auto on = [tierTextures] (float level) { return tierTextures && clamp01 (level) > audibleLevel; };
    call.aura = on (0.26f * S.shapedAether + call.auraAmount + 0.08f * S.shapedAir + 0.24f * S.shapedGlow + 0.08f * clamp01 (s.voiceVariation));
    call.glow = on (0.2f * S.shapedAether + call.harmonicGlowAmount + 0.1f * S.shapedAir + 0.34f * S.shapedGlow);
    call.air = on (0.6f * call.airTextureAmount + 0.55f * S.airSquared + 0.2f * S.shapedAir + 0.05f * S.shapedAether + 0.08f * S.shapedGlow);
    // The table layer has no level pre-check here. tableTexture applies its own gate.
    call.table = tierTextures;
    call.harmonic = on (0.2f * S.shapedTone + 0.28f * S.shapedAether + 0.12f * S.shapedBody + 0.26f * call.harmonicGlowAmount
                        + 0.1f * call.internalMotion1);
    call.grain = on (0.22f * S.shapedAir + 0.28f * S.shapedMotion + 0.2f * S.shapedAether + 0.12f * S.shapedSpace + 0.18f * call.auraMorph);
    call.noise = on (0.28f * S.shapedAir + 0.18f * S.shapedMotion + 0.12f * S.shapedBody + 0.26f * call.airTextureAmount
                     + 0.1f * internalMotion3);
    call.breath = on (0.34f * S.shapedAir + 0.18f * S.shapedSpace + 0.12f * S.shapedMotion + 0.14f * call.airTextureColor
                      + 0.1f * call.env2Amount);

    // airWalk is shared by airLayer and the wobble, so either one keeps the random walk moving.
    call.airWalk = call.air || call.wobble;
    const bool anyButTable = call.sub || call.shimmer || call.wobble || call.aura || call.glow || call.air || call.harmonic || call.grain
                             || call.noise || call.breath;
    // The table is left out because tableTexture never reads texturePhase; S.breathe keeps the
    // phase moving even when every other layer is off.
    call.texturePhase = anyButTable || S.breathe;

    // Slow texture LFO rate in Hz. With every input at zero it is 0.005 Hz, and an infinite scene
    // adds 0.022 Hz.
    const float textureRate = 0.012f * motionC + 0.005f + 0.02f * driftC + 0.009f * internalMotion3 + 0.006f * call.auraRate
                              + 0.005f * call.internalMotion2 + (S.infinite ? 0.022f : 0.0f);
    call.texturePhaseStep = textureRate * call.radiansPerHz;
    return call;
}

// Caches 1 / i^p for partials 1..10, with running sums in total[i] for i = 1..10; total[0] is
// never written here. For p = 1 the weights start 1, 0.5, 0.333, so total[3] is about 1.833.
void fillPartialWeights (TextureCallValues::PartialWeights& weights, float p) noexcept
{
    weights.exponent = p;
    float total = 0.0f;
    for (int i = 1; i <= 10; ++i)
    {
        weights.weight[(size_t) i - 1] = 1.0f / std::pow (static_cast<float> (i), p);
        total += weights.weight[(size_t) i - 1];
        weights.total[(size_t) i] = total;
    }
}

// Counts how many harmonics of frequency stay below 0.48 of the sample rate, with frequency
// floored at 30 Hz and the result kept within 2..10.
int harmonicPartialCount (double frequency, double rate) noexcept
{
    const double fitting = 0.48 * rate / std::max (frequency, 30.0);
    // Written as not-greater so that a NaN ratio also falls back to two partials.
    if (! (fitting > 1.0))
        return 2;
    // At 48000: 2000 Hz gives 11.52, so 10; 5000 Hz gives 4.6, so 4; 20000 Hz gives 1.15, which
    // the first test already turns into 2.
    return fitting >= 10.0 ? 10 : std::max (2, static_cast<int> (fitting));
}

// Slowly morphing two-oscillator pad layer. It is the only function here that advances auraPhaseB,
// which glowLayer, tableTexture and harmonicTexture read. renderTextures calls it first, so the
// others see this sample's value, and the phase stays still whenever this layer is skipped or
// silent.
float auraLayer (SynthVoice& voice, const TextureCallValues& call, float a, float b, float c, float d, float e, float f, float g) noexcept
{
    const float m = clamp01 (0.26f * a + call.auraAmount + 0.08f * d + 0.24f * e + 0.08f * voice.textureVariation);
    if (m <= audibleLevel)
        return 0.0f;

    // Wobble rate in Hz, clamped to 0.004..0.45, scaled by the preset aura rate and by up to plus
    // or minus 20 percent of per-voice variation.
    const float r = std::clamp ((1.3f * call.internalMotion2 + 0.65f + 0.4f * b + 0.18f * f) * call.auraRate
                                    * (0.2f * voice.textureRateVariation + 1.0f),
                                0.004f, 0.45f);
    advance (voice.auraPhaseB, r * call.radiansPerHz);
    // w is a 0..1 slow wobble, offset per voice by slowDrift, that both moves the ratios through
    // shape and sets the depth of MA.
    const float w = 0.5f * sinOf (0.9 * voice.slowDrift + voice.auraPhaseB) + 0.5f;
    const float shape = (0.22f * w + 0.1f + 0.08f * b + 0.12f * g) * call.auraMorph;

    // Each character supplies two frequency ratios that move linearly with shape, plus the wave
    // types for the two oscillators.
    const AuraCharacter& character = auraCharacters[call.auraCharacter];
    const float ratio1 = character.ratio1Base + character.ratio1Slope * shape;
    const float ratio2 = character.ratio2Base + character.ratio2Slope * shape;

    const double pitchStep = voice.currentPitch * call.radiansPerHz;
    advance (voice.sinePhase, pitchStep * ratio1);
    advance (voice.auraPhaseA, pitchStep * ratio2);

    // J and L are the shape controls given to waveShape; L falls as tone rises.
    const float J = clamp01 (0.3f * c + 0.44f * d + 0.22f * a + 0.3f * e);
    const float L = clamp01 (0.62f * (1.0f - c) + 0.1f * a);
    const float MA = waveShape (character.typeA, pi * voice.textureVariation + voice.auraPhaseA, (0.14f * w + 0.86f) * J, L, a);
    const float MB = waveShape (character.typeB, voice.sinePhase, J, L, a);
    // MB, on the first ratio, dominates at 0.68. The filter follower term keeps a floor of 0.16,
    // so the layer stays audible when that follower is at zero.
    return (0.32f * MA + 0.68f * MB) * ((0.42f * call.env3Amount + 0.48f) * voice.filterFollower + 0.16f) * m
           * (0.07f * call.auraMorph + 0.08f + 0.05f * e);
}

// Fixed additive voice of partials 1, 2, 3, 5 and 7 on glowPhase, with slow phase offsets taken
// from u and mm.
float glowLayer (SynthVoice& voice, const TextureCallValues& call, float a, float b, float c, float d, float e, float f, float g) noexcept
{
    const float h = clamp01 (0.2f * a + call.harmonicGlowAmount + 0.1f * d + 0.34f * e);
    if (h <= audibleLevel)
        return 0.0f;

    advance (voice.glowPhase, voice.currentPitch * call.radiansPerHz);
    const auto theta = static_cast<float> (voice.glowPhase);

    // mm mixes the voice's slow drift with the motion input and is clamped to -1..1 before it
    // feeds both tilt and phase offsets.
    const float mm = std::clamp ((0.45f * call.slowDriftAmount + 0.55f) * voice.slowDrift + 0.85f * g, -1.0f, 1.0f);
    const float r = clamp01 (0.58f * call.harmonicTilt + 0.26f * d + 0.1f * b + 0.08f * mm);
    // u is a per-voice slow detune driven by auraPhaseB, moving partials 2 and 3 in opposite
    // directions.
    const float u = sinOf (1.7f * voice.voiceSeed + (0.22f * call.internalMotion2 + 0.34f) * voice.auraPhaseB) * (0.04f * f + 0.04f + 0.04f * b);

    double s3 = 0.0, s2 = 0.0, s1 = 0.0, s5 = 0.0;
    quickSinPair (3.0f * theta + 0.58f - 0.8f * u, 2.0f * theta + 0.12f + u, s3, s2);
    quickSinPair (theta, 5.0f * theta + 1.04f + 0.2f * mm, s1, s5);
    const float s7 = sinOf (7.0f * theta + 1.77f - 0.14f * mm);

    // Partials 2 and 3 carry most of the weight; a higher tilt r moves level from partial 2 to
    // partial 5.
    const float partials = static_cast<float> (s3) * (0.08f * a + 0.16f + 0.2f * u) + static_cast<float> (s2) * (0.04f * a + 0.24f - 0.06f * r)
                           + static_cast<float> (s1) * (0.03f * (1.0f - c) + 0.03f) + static_cast<float> (s5) * (0.12f * d + 0.08f + 0.06f * r)
                           + s7 * (0.04f * d + 0.01f + 0.02f * b);
    return partials * ((0.3f * call.env3Amount + 0.56f) * voice.filterFollower + 0.1f) * h * (0.08f * r + 0.18f + 0.06f * e);
}

// Filtered noise layer that owns textureNoiseState slots 0 and 1, drawing from the same
// randomState as noiseTexture, breathTexture and the air walk.
float airLayer (SynthVoice& voice, const TextureCallValues& call, float a, float b, float c, float d, float e, float f, float g) noexcept
{
    const float lv = clamp01 (0.6f * call.airTextureAmount + 0.55f * f + 0.2f * c + 0.05f * a + 0.08f * d);
    if (lv <= audibleLevel)
        return 0.0f;

    const float h = clamp01 (0.52f * call.airTextureColor + 0.3f * c + 0.08f * b + 0.22f * d);
    // Each noise layer keeps its own pair of slots in q (air 0-1, noise 2-3, breath 4-5) so their
    // filters do not disturb one another.
    auto& q = voice.textureNoiseState;
    const float z = nextBipolar (voice.randomState);
    // Two cascaded one-pole low-pass stages on bipolar noise. Coefficients near 0.002..0.02 put
    // the output far below the sample rate, and a brighter colour h opens both stages.
    q[0] += (0.012f * h + 0.0018f + 0.0025f * e) * (z - q[0]);
    q[1] += (q[0] - q[1]) * (0.01f * h + 0.004f);

    // Flutter stays within about 0.44..1.0 and is never zero, so it shapes the noise rather than
    // gating it.
    const float flutter = 0.28f * sinOf (5.0f * g + 2.1f * voice.voiceSeed + 0.47 * voice.texturePhase) + 0.72f;
    return flutter * (0.82f * q[1] + 0.18f * voice.airWalk) * ((0.26f * call.env2Amount + 0.44f) * voice.brightnessFollower + 0.14f) * lv
           * (0.05f * h + 0.06f);
}

// Wavetable oscillator slightly detuned from the note. The detune comes from slow drift and the ms
// input, and an optional blend averages the read with two reads on either side of it.
float tableTexture (SynthVoice& voice, const TextureCallValues& call, const MacroScene& V, float x) noexcept
{
    const float a = V.shapedAether;
    const float b = clamp01 (0.18f * V.shapedMotion + 0.34f * a + 0.24f * call.auraMorph + 0.12f * call.internalMotion2
                             + 0.12f * call.harmonicGlowAmount);
    if (b <= audibleLevel)
        return 0.0f;

    const double pitchStep = voice.currentPitch * call.radiansPerHz;
    // Ratio 0.5..1.15 of the note, depending on tone and air, times a fractional detune below 1
    // percent from drift and x.
    advance (voice.tablePhase, (0.4f * V.shapedTone + 0.5f + 0.25f * V.shapedAir) * pitchStep
                                   * (0.003f * call.slowDriftAmount * voice.slowDrift + 0.006f * x + 1.0f));

    const float sway = 0.5f * sinOf (1.5f * voice.voiceSeed + (0.45f * call.internalMotion2 + 0.7f) * voice.auraPhaseB) + 0.5f;
    const float e = clamp01 (0.2f * sway + 0.58f * a + 0.18f * V.shapedTone + 0.12f * V.shapedAir + 0.1f * x);
    const auto& tables = *call.wavetable;
    float f = wavetableRead (tables, voice.tablePhase, e);

    // g is negative until the weighted sum passes 0.34. With air, tone and aether at 1 and
    // internalMotion2 at 0 it is 1.65 * 0.66, about 1.09, clipped to 1.
    const float g = std::min (1.0f, 1.65f * (0.3f * V.shapedAir + 0.42f * V.shapedTone + 0.28f * a + 0.16f * call.internalMotion2 - 0.34f));
    if (g > audibleLevel)
    {
        const float o = clamp01 (0.08f * x + e);
        const double delta = (0.22f * V.shapedMotion + 0.35f) * pitchStep;
        const float spread = wavetableRead (tables, voice.tablePhase - delta, o) + wavetableRead (tables, voice.tablePhase + delta, o);
        // Crossfades from the centre read toward the mean of three reads: at g = 1 it is exactly
        // (left + centre + right) / 3.
        f = f + ((spread + f) / 3.0f - f) * g;
    }

    return b * f * std::clamp (0.32f * V.shapedTone + 0.72f + 0.24f * V.shapedAir - 0.08f * V.shapedWarmth, 0.45f, 1.35f) * 0.26f;
}

// Band-limited additive tone of up to 10 partials with 1 / i^p weights, normalised by the weight
// sum, then softly saturated.
float harmonicTexture (SynthVoice& voice, const TextureCallValues& call, const MacroScene& V, float x) noexcept
{
    const float a = V.shapedAether, b = V.shapedTone;
    const float c = clamp01 (0.28f * a + 0.2f * b + 0.12f * V.shapedBody + 0.26f * call.harmonicGlowAmount + 0.1f * call.internalMotion1);
    if (c <= audibleLevel)
        return 0.0f;

    // The oscillator runs at 0.75..1.32 times the note pitch; this frequency also sets the partial
    // count.
    const double frequency = (0.35f * b + 0.75f + 0.22f * a) * voice.currentPitch;
    advance (voice.harmonicPhase,
             (0.003f * call.slowDriftAmount * voice.slowDrift + 0.005f * x + 1.0f) * frequency * call.radiansPerHz);
    const double e = voice.harmonicPhase;
    const int count = harmonicPartialCount (frequency, call.rate);

    // The exponent p runs 1..2.4; a higher tilt or more air makes upper partials fall off faster.
    const float p = 1.0f + 1.4f * clamp01 (0.66f * call.harmonicTilt + 0.24f * V.shapedAir + 0.1f * b);
    auto& weights = call.partialWeights;
    // Weights are refilled only when p changes, so a steady setting does no pow calls per sample.
    if (weights.exponent != p)
        fillPartialWeights (weights, p);

    // Dividing by the sum of the weights used keeps the peak of sum near plus or minus 1 whatever
    // the count.
    const float total = weights.total[(size_t) count];
    if (total <= 1e-4f)
        return 0.0f;

    // Partial i: sin (i e + (0.04 i + 0.18) x + 0.6 tv), swayed by sin ((0.05 i + 0.25) P + 0.73 i + 1.2 seed).
    const double slowPhase = voice.auraPhaseB;
    HarmonicSines partial (e + 0.04 * x, 0.18 * x + 0.6 * voice.textureVariation);
    // Second recurrence giving each partial its own slow amplitude sway, driven by auraPhaseB and
    // offset per voice by voiceSeed.
    HarmonicSines sway (0.05 * slowPhase + 0.73, 0.25 * slowPhase + 1.2 * voice.voiceSeed);
    const float swayDepth = 0.18f * V.shapedMotion + 0.1f + 0.08f * call.internalMotion2;

    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        // Each partial's gain is its weight times 1 plus or minus swayDepth, where swayDepth is at
        // most 0.36.
        sum += static_cast<float> (partial.value()) * weights.weight[(size_t) i] * (1.0f + static_cast<float> (sway.value()) * swayDepth);
        partial.next();
        sway.next();
    }
    sum /= total;

    // Same crossfade as tableTexture: it blends toward the mean of sum and two tanh-saturated
    // copies that are nudged by detuned sines at e plus and minus u.
    const float q = std::min (1.0f, 1.55f * (0.34f * V.shapedAir + 0.34f * b + 0.22f * a + 0.12f * call.internalMotion1 - 0.3f));
    if (q > audibleLevel)
    {
        const double u = 0.035f * voice.slowDrift * call.slowDriftAmount + 0.055f * x;
        double up = 0.0, down = 0.0;
        quickSinPair (u + e, e - u, up, down);
        const float v = quickTanh (1.08f * (0.14f * static_cast<float> (up) + sum));
        const float w = quickTanh (1.08f * (0.14f * static_cast<float> (down) + sum));
        sum = sum + ((v + sum + w) / 3.0f - sum) * q;
    }

    return quickTanh (1.1f * sum) * c * std::clamp (0.25f * V.shapedAir + 0.75f + 0.2f * b - 0.08f * V.shapedWarmth, 0.55f, 1.35f)
           * ((0.34f * call.env3Amount + 0.42f) * voice.filterFollower + 0.2f) * 0.22f;
}

// Two overlapping wavetable grains half a cycle apart. grainClock runs 0..1 per grain; at each
// wrap the pending grain's offset and morph become current and a new pending pair is drawn.
float grainTexture (SynthVoice& voice, const TextureCallValues& call, const MacroScene& V, float x) noexcept
{
    const float a = compressedMotion (V.shapedMotion);
    const float b = V.shapedAir, c = V.shapedAether, d = V.shapedSpace;
    const float e = clamp01 (0.22f * b + 0.22f * a + 0.2f * c + 0.12f * d + 0.18f * call.auraMorph);
    if (e <= audibleLevel)
        return 0.0f;

    // 1.6..18 grains per second; grainClock gains rate / sample rate each sample.
    const float grainRate = std::clamp (6.0f * a + 2.2f + 1.8f * V.shapedDrift + 1.8f * call.internalMotion2, 1.6f, 18.0f);
    voice.grainClock += grainRate / call.rate;
    if (voice.grainClock >= 1.0)
    {
        // The swap happens when grainClock has just wrapped to near 0, where the current grain's
        // window wt is near 0.
        voice.grainOffset = voice.nextGrainOffset;
        voice.grainMorph = voice.nextGrainMorph;
        voice.grainClock -= 1.0;
        // Offset in 0..1 of a cycle, assuming nextBipolar returns -1..1; morph mixes tone, aether
        // and air with random spread.
        voice.nextGrainOffset = 0.5f * nextBipolar (voice.randomState) + 0.5f;
        voice.nextGrainMorph = clamp01 (0.16f * V.shapedTone + 0.58f * c + 0.12f * b + 0.22f * nextBipolar (voice.randomState));
    }

    const double h = voice.grainClock;
    // l is the second grain's clock, half a cycle ahead of h.
    const double l = cycleFraction (h + 0.5);
    const float m = std::clamp (0.14f * d + 0.07f + 0.08f * b + 0.04f * a, 0.04f, 0.28f);
    const float y = 0.1f * call.slowDriftAmount * voice.slowDrift + 0.08f * x;
    // Read positions in cycles. m is a small clamped scan speed (0.04..0.28) across each grain,
    // and the +1.0 keeps the argument positive before cycleFraction.
    const double o = cycleFraction (m * h + voice.grainOffset + y + 1.0);
    const double r = cycleFraction (m * l + voice.nextGrainOffset - y + 1.0);

    double cosH = 0.0, cosL = 0.0;
    // Adding pi/2 turns the sine pair into cosines for the windows.
    quickSinPair (twoPi * h + 0.5 * pi, twoPi * l + 0.5 * pi, cosH, cosL);
    // Hann windows half a cycle apart, so wt + wv = 1 at every h: at h = 0, wt = 0 and wv = 1.
    const float wt = 0.5f - 0.5f * static_cast<float> (cosH);
    const float wv = 0.5f - 0.5f * static_cast<float> (cosL);

    const auto& tables = *call.wavetable;
    const float u = wavetableRead (tables, twoPi * o, voice.grainMorph);
    const float w = wavetableRead (tables, twoPi * r, voice.nextGrainMorph);
    float D = 0.92f * (w * wv + u * wt);

    // C uses the same negative-until-threshold form as tableTexture. When it is positive, four
    // extra reads at plus or minus E around each grain position thicken the grain.
    const float C = std::min (1.0f, 1.7f * (0.3f * b + 0.26f * V.shapedTone + 0.24f * a + 0.2f * call.internalMotion2 - 0.33f));
    if (C > audibleLevel)
    {
        const float E = 0.026f * d + 0.014f + 0.014f * a;
        const float G = wavetableRead (tables, twoPi * cycleFraction (E + r), voice.nextGrainMorph);
        const float I = wavetableRead (tables, twoPi * cycleFraction (E + o), voice.grainMorph);
        const float K = wavetableRead (tables, twoPi * cycleFraction (r - E + 1.0), voice.nextGrainMorph);
        const float M = wavetableRead (tables, twoPi * cycleFraction (o - E + 1.0), voice.grainMorph);
        // At C = 1 the grain becomes the mean of the centre, plus-E and minus-E sums.
        D = D + ((0.92f * (M * wt + K * wv) + 0.92f * (I * wt + G * wv) + D) / 3.0f - D) * C;
    }

    // Level follows brightness with a 0.16 floor and is shaped by tone and air within 0.6..1.38.
    return ((0.22f * call.env2Amount + 0.32f) * voice.brightnessFollower + 0.16f) * e * D
           * std::clamp (0.2f * b + 0.74f + 0.18f * V.shapedTone - 0.06f * V.shapedWarmth, 0.6f, 1.38f) * 0.3f;
}

// Band-shaped noise on slots 2 and 3, slowly amplitude-modulated by noiseTexturePhase.
float noiseTexture (SynthVoice& voice, const TextureCallValues& call, const MacroScene& V, float x) noexcept
{
    const float a = V.shapedMotion, b = V.shapedAir;
    const float c = clamp01 (0.28f * b + 0.18f * a + 0.12f * V.shapedBody + 0.26f * call.airTextureAmount
                             + 0.1f * call.internalMotion3);
    if (c <= audibleLevel)
        return 0.0f;

    auto& q = voice.textureNoiseState;
    const float z = nextBipolar (voice.randomState);
    // q[2] is a low-pass of the noise; q[3] low-passes what q[2] leaves out, z - q[2], giving a
    // higher band. The output mixes both.
    q[2] += (0.01f * b + 0.0018f + 0.004f * a) * (z - q[2]);
    q[3] += (0.018f * V.shapedTone + 0.01f + 0.008f * b) * (z - q[2] - q[3]);

    // Modulation rate in Hz, about 0.18..1.3 for inputs in 0..1.
    advance (voice.noiseTexturePhase, (0.72f * a + 0.18f + 0.36f * call.internalMotion2 + 0.08f * x) * call.radiansPerHz);

    // The 0.76 + 0.24 sine keeps the modulation between about 0.52 and 1.0.
    return (0.62f * q[3] + 0.38f * q[2]) * c * (0.24f * sinOf (2.4f * voice.voiceSeed + voice.noiseTexturePhase) + 0.76f)
           * std::clamp (0.22f * V.shapedTone + 0.74f + 0.24f * b - 0.1f * V.shapedWarmth, 0.5f, 1.38f) * 0.2f;
}

// Slow breathing noise on slots 4 and 5, moved by the call-wide texturePhase, which renderTextures
// advances before this runs.
float breathTexture (SynthVoice& voice, const TextureCallValues& call, const MacroScene& V, float x) noexcept
{
    const float a = V.shapedMotion, b = V.shapedAir, c = V.shapedSpace;
    const float d = clamp01 (0.34f * b + 0.18f * c + 0.12f * a + 0.14f * call.airTextureColor + 0.1f * call.env2Amount);
    if (d <= audibleLevel)
        return 0.0f;

    auto& q = voice.textureNoiseState;
    const float z = nextBipolar (voice.randomState);
    // The first stage low-passes the noise. The second follows a scaled copy of it much more
    // slowly (coefficient near 0.0016..0.008), so q[5] swells and fades instead of hissing.
    q[4] += (0.015f * b + 0.008f + 0.006f * a) * (z - q[4]);
    q[5] += ((0.35f * b + 0.55f + 0.18f * c) * q[4] - q[5]) * (0.0045f * c + 0.0016f + 0.002f * a);

    return q[5] * d * (0.26f * sinOf (1.3f * x + (0.18f * a + 0.33f) * voice.texturePhase + 3.1f * voice.voiceSeed) + 0.74f)
           * ((0.3f * call.env2Amount + 0.4f) * voice.brightnessFollower + 0.18f)
           * std::clamp (0.26f * b + 0.76f + 0.16f * c + 0.1f * V.shapedTone, 0.6f, 1.36f) * 0.24f;
}

// Advances the shared phases, evaluates each enabled layer and folds them into
// voice.textureSmoothed. Oscillator and texture layers in A and B are scaled by amp, except
// breath, aura, glow and air.
float renderTextures (SynthVoice& voice, const TextureCallValues& call, const MacroScene& S, const MacroScene& V,
                      const TextureGainOffsets& offsets, float ms, float amp) noexcept
{
    const double pitchStep = voice.currentPitch * call.radiansPerHz;
    if (call.sub)
        advance (voice.subPhase, 0.5 * pitchStep);
    if (call.shimmer)
        advance (voice.shimmerPhase, (0.5f * clamp01 (0.45f * V.shapedAether + 0.55f * V.shapedAir) + 1.5f) * pitchStep * (1.0f + 0.006f * ms));
    if (call.texturePhase)
        advance (voice.texturePhase, call.texturePhaseStep * (1.0f + 0.35f * voice.textureRateVariation));

    if (call.airWalk)
        voice.airWalk = 0.9965f * voice.airWalk + 0.0035f * nextBipolar (voice.randomState);

    float sub = 0.0f, shimmer = 0.0f, wobble = 0.0f;
    if (call.sub)
        sub = tri (voice.subPhase) * call.subLevel;
    if (call.shimmer)
    {
        const double phi = voice.shimmerPhase;
        shimmer = (0.1f * tri (2.01 * phi + 1.7) + 0.22f * harmonicBlend (0.503 * phi + 0.9) + 0.62f * sinOf (phi)) * call.shimmerLevel;
    }
    if (call.wobble)
        wobble = (0.3f * fastSin (0.43 * voice.texturePhase + 2.0) + 0.7f) * call.wobbleLevel * voice.airWalk;

    float aura = 0.0f, glow = 0.0f, air = 0.0f, table = 0.0f, harmonic = 0.0f, grain = 0.0f, noise = 0.0f, breath = 0.0f;
    if (call.aura)
        aura = auraLayer (voice, call, V.shapedAether, V.shapedDrift, V.shapedTone, V.shapedAir, S.shapedGlow, V.shapedMotion, ms)
               * std::clamp (1.0f + 1.2f * offsets.aura, 0.0f, 2.4f);
    if (call.glow)
        glow = glowLayer (voice, call, V.shapedAether, V.shapedDrift, V.shapedTone, V.shapedAir, S.shapedGlow, V.shapedMotion, ms)
               * std::clamp (1.0f + 1.1f * offsets.glow, 0.0f, 2.2f);
    if (call.air)
        air = airLayer (voice, call, V.shapedAether, V.shapedTone, V.shapedAir, S.shapedGlow, V.shapedMotion, S.airSquared, ms)
              * std::clamp (1.0f + 1.1f * offsets.air, 0.0f, 2.2f);
    if (call.table)
        table = tableTexture (voice, call, V, ms);
    if (call.harmonic)
        harmonic = harmonicTexture (voice, call, V, ms);
    if (call.grain)
        grain = grainTexture (voice, call, V, ms);
    if (call.noise)
        noise = noiseTexture (voice, call, V, ms);
    if (call.breath)
        breath = breathTexture (voice, call, V, ms);

    // A holds the table, harmonic, grain, noise and breath textures; B holds the sub, shimmer,
    // wobble, aura, glow and air layers. The two get separate weights in the normaliser.
    const float A = amp * (table + harmonic + grain + noise) + breath;
    const float B = amp * (0.82f * shimmer + sub + 0.68f * wobble) + aura + glow + air;
    // Soft limiter: gain falls as the combined level grows, but never below 0.48. With A = B = 0.5
    // and normaliserScale 0.2 it is 1 / (0.68 * 0.2 + 1), about 0.88.
    const float norm = std::clamp (1.0f / ((0.74f * std::abs (A) + 0.62f * std::abs (B)) * call.normaliserScale + 1.0f), 0.48f, 1.0f);
    // A voice whose body is above the call's body gets more texture; the offset can push gain
    // anywhere in 0..2.
    const float gain = std::clamp (0.25f * (V.shapedBody - S.shapedBody) + 1.0f + 0.85f * offsets.normaliser, 0.0f, 2.0f);
    // One-pole smoothing with call.smoothing, about 10 ms, so changing flags or levels do not step
    // the output.
    voice.textureSmoothed += ((A + B) * norm * gain - voice.textureSmoothed) * call.smoothing;
    return voice.textureSmoothed;
}
} // namespace engine
