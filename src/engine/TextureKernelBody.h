// The texture kernel: the layers of one sample of one four-lane group. This file is compiled
// once per instruction set, each time inside its own namespace (HALMO_TEXTURE_KERNEL_NAMESPACE)
// and with everything it includes already seen under the library's own flags, so the wider
// forms share no function with the SSE2 one: TextureBatch.cpp, TextureBatchAvx2.cpp and
// TextureBatchAvx512.cpp include it, nothing else does. Every form gives the same bits: the wider
// ones only encode the same operations differently (no fused multiply-add) and take their floors
// by one rounding instruction, which gives the same values.
//
// Each step below is the one renderTextures and the layer functions in TextureLayers.cpp take,
// written on four lanes: keep the two in step, operation for operation, operand for operand.
//
// The lanes follow the plain form bit for bit in everything that other stages read or that sets a
// later step: phases, clocks, random draws, noise states, grain offsets and morphs, the aura's
// wobble (which sets two phase steps). What only sounds is worked out in single precision where the
// plain form works in double: sines folded in float, harmonics of one phase from its sine and
// cosine by the angle-sum identities and recurrences, small moving offsets by short series, rotors
// in float between reseedings, and tanh by one rational. Each differs from the plain value by a few
// units in the last place of a float; the texture values stay within 1e-7 plus 1e-6 of their size.

#include "engine/TextureBatch.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>

#ifndef HALMO_TEXTURE_KERNEL_NAMESPACE
#error "define HALMO_TEXTURE_KERNEL_NAMESPACE before including the texture kernel"
#endif

namespace engine::HALMO_TEXTURE_KERNEL_NAMESPACE
{
namespace
{
using namespace lanes;

constexpr double pi = 3.141592653589793;
constexpr float audibleLevel = 5e-4f;

// floorExact of each lane. The wider forms (HALMO_TEXTURE_KERNEL_ROUNDS) round down in one
// instruction, which gives the same value in every case (the floor, -0 kept as -0, NaN passed on);
// the baseline has no such instruction.
HALMO_LANES_INLINE D4 floorOf (D4 x) noexcept
{
#ifdef HALMO_TEXTURE_KERNEL_ROUNDS
    constexpr int down = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
    return { _mm_round_pd (x.lo, down), _mm_round_pd (x.hi, down) };
#else
    return floorExact (x);
#endif
}

HALMO_LANES_INLINE D4 fracOf (D4 x) noexcept { return x - floorOf (x); }

// tri of each lane, as lanes::tri takes it, with the floor above.
HALMO_LANES_INLINE F4 triOf (D4 theta) noexcept
{
    const D4 f = fracOf (theta * (1.0 / twoPi));
    return toFloat (splat (1.0) - splat (4.0) * abs (f - 0.5));
}

// The plain form returns early when a level is 5e-4 or less (and goes on for NaN).
HALMO_LANES_INLINE M4 audible (F4 level) noexcept { return ! (level <= splat (audibleLevel)); }

HALMO_LANES_INLINE F4 sinSingle (F4 x) noexcept { return sinCosFloat (x).sine; }

// tanh of each lane in single precision, for values that only sound: one odd rational of degrees
// 13 over 6 on the argument limited to +-7.9 (where tanh is 1 to within 3e-7), with no branch
// and no exponential. Within 5e-7 of tanh relative to its value everywhere (a few units in the
// last place of a float); a NaN lane stays NaN.
HALMO_LANES_INLINE F4 quickTanh (F4 x) noexcept
{
    const F4 v = clamp (x, -7.90531110f, 7.90531110f);
    const F4 v2 = v * v;
    F4 p = HALMO_CONSTANT_QUAD (-2.76076847742355e-16f) * v2 + HALMO_CONSTANT_QUAD (2.00018790482477e-13f);
    p = p * v2 + HALMO_CONSTANT_QUAD (-8.60467152213735e-11f);
    p = p * v2 + HALMO_CONSTANT_QUAD (5.12229709037114e-08f);
    p = p * v2 + HALMO_CONSTANT_QUAD (1.48572235717979e-05f);
    p = p * v2 + HALMO_CONSTANT_QUAD (6.37261928875436e-04f);
    p = p * v2 + HALMO_CONSTANT_QUAD (4.89352455891786e-03f);
    F4 q = HALMO_CONSTANT_QUAD (1.19825839466702e-06f) * v2 + HALMO_CONSTANT_QUAD (1.18534705686654e-04f);
    q = q * v2 + HALMO_CONSTANT_QUAD (2.26843463243900e-03f);
    q = q * v2 + HALMO_CONSTANT_QUAD (4.89352518554385e-03f);
    return (p * v) / q;
}

// sin d and cos d of each lane for small angles, by their series to the ninth and tenth powers:
// within 3e-8 for |d| <= 1, with no folding.
HALMO_LANES_INLINE void smallSinCos (F4 d, F4& sine, F4& cosine) noexcept
{
    const F4 d2 = d * d;
    sine = d * (1.0f - d2 * (1.0f / 6.0f) * (1.0f - d2 * (1.0f / 20.0f) * (1.0f - d2 * (1.0f / 42.0f) * (1.0f - d2 * (1.0f / 72.0f)))));
    cosine = 1.0f - d2 * 0.5f * (1.0f - d2 * (1.0f / 12.0f) * (1.0f - d2 * (1.0f / 30.0f) * (1.0f - d2 * (1.0f / 56.0f) * (1.0f - d2 * (1.0f / 90.0f)))));
}

// sin (angle + offset + d) of each lane from the angle's sine s and cosine c, the fixed offset's
// sine and cosine, and a small d.
HALMO_LANES_INLINE F4 shiftedSine (F4 s, F4 c, float offsetSine, float offsetCosine, F4 d) noexcept
{
    F4 dSine, dCosine;
    smallSinCos (d, dSine, dCosine);
    const F4 shiftedS = s * offsetCosine + c * offsetSine;
    const F4 shiftedC = c * offsetCosine - s * offsetSine;
    return shiftedS * dCosine + shiftedC * dSine;
}

// fastSin of each lane.
HALMO_LANES_INLINE F4 fastSin (D4 x) noexcept
{
    constexpr float period = 6.2831855f;
    const D4 shifted = x + 3.141592653589793;
    const D4 cycle = splat (static_cast<double> (period));
    // cycleRemainder for 0 <= a < 2 cycles in one subtraction; other lanes take the scalar form.
    const M4 inside = ! (shifted < splat (0.0)) && (shifted < splat (2.0 * static_cast<double> (period)));
    D4 remainder = select (shifted >= cycle, shifted - cycle, shifted);
    if (bits (inside) != 0xF)
    {
        alignas (16) double r[4];
        store (r, remainder);
        for (int i = 0; i < 4; ++i)
            if (! laneSet (inside, i))
                r[i] = cycleRemainder (lane (shifted, i), static_cast<double> (period));
        remainder = load (r);
    }
    F4 a = toFloat (remainder);
    a = select (a < 0.0f, a + period, a);
    a = a - 3.1415927f;
    const F4 y = 1.2732395f * a - 0.4052847f * a * abs (a);
    return y + 0.225f * (y * abs (y) - y);
}

// harmonicBlend of a phase with its first four harmonics' sines at hand (as floats, as sinf64 gives them).
HALMO_LANES_INLINE F4 harmonicBlend (F4 s1, F4 s2, F4 s3, F4 s4) noexcept
{
    return 0.24f * 0.5f * s2 + 0.58f * s1 + 0.16f / 3.0f * s3 + 0.1f * 0.25f * s4;
}

// The first four harmonics' sines of a phase from its sine s and cosine c, in single precision.
HALMO_LANES_INLINE F4 harmonicBlendOf (F4 s, F4 c) noexcept
{
    const F4 s2 = 2.0f * s * c;
    const F4 c2 = c * c - s * s;
    return harmonicBlend (s, s2, s2 * c + c2 * s, 2.0f * s2 * c2);
}

// pulseCore: sin theta - 0.42 sin (shift pi + theta), saturated, from the sine s and cosine c of theta.
HALMO_LANES_INLINE F4 pulseCore (F4 s, F4 c, F4 pulseCos, F4 pulseSin) noexcept
{
    const F4 shifted = s * pulseCos + c * pulseSin;
    return quickTanh (1.7f * (s - 0.42f * shifted));
}

// The aura's waveShape of one type for every lane, its sines in single precision (the shapes only
// sound). `pulseCos` and `pulseSin` are the cosine and sine of the pulse shift times pi, for the
// types that have one (0 and 3).
HALMO_LANES_INLINE F4 waveShape (int type, D4 theta, F4 a, F4 b, F4 c, F4 pulseCos, F4 pulseSin) noexcept
{
    if (type == 2)
        return triOf (theta) * (0.22f * b + 0.82f);

    if (type >= 4)
    {
        // Harmonics of half the phase: its first and fourth are the phase's own sine and double.
        const SinCosSingle half = sinCosFloat (toFloat (theta * 0.5));
        const F4 s = 2.0f * half.sine * half.cosine;
        return quickTanh (0.16f * triOf (2.0 * theta) + 0.42f * harmonicBlendOf (half.sine, half.cosine) + 0.52f * s);
    }

    const SinCosSingle phase = sinCosFloat (toFloat (theta));
    const F4 s = phase.sine;
    if (type == 3)
        return pulseCore (s, phase.cosine, pulseCos, pulseSin) * (0.3f * c + 0.58f);

    const F4 blend = harmonicBlendOf (phase.sine, phase.cosine);
    if (type == 1)
        return blend * (0.36f * a + 0.74f);

    const F4 l = clamp01 (0.74f * a);
    const F4 h = pulseCore (s, phase.cosine, pulseCos, pulseSin);
    return quickTanh (0.86f * ((0.62f - 0.2f * l) * s + (0.28f + 0.2f * clamp01 (0.72f * b)) * triOf (theta) + (0.18f + 0.36f * l) * blend
                               + 0.18f * clamp01 (0.58f * c) * h));
}

// The pulse shift of waveShape's types 0 and 3 for its b argument (0 for the others).
HALMO_LANES_INLINE F4 pulseShift (int type, F4 b) noexcept
{
    if (type == 3)
        return 0.15f * b + 0.31f;
    if (type < 4 && type != 1 && type != 2)
        return 0.16f * b + 0.28f;
    return splat (0.0f);
}

// Integer lanes: the smaller and the larger of two, as SSE2 has no such instruction.
HALMO_LANES_INLINE __m128i minOf (__m128i a, __m128i b) noexcept
{
    const __m128i less = _mm_cmplt_epi32 (a, b);
    return _mm_or_si128 (_mm_and_si128 (less, a), _mm_andnot_si128 (less, b));
}

HALMO_LANES_INLINE __m128i maxOf (__m128i a, __m128i b) noexcept
{
    const __m128i greater = _mm_cmpgt_epi32 (a, b);
    return _mm_or_si128 (_mm_and_si128 (greater, a), _mm_andnot_si128 (greater, b));
}

// wavetableRead of each lane, on a phase in cycles rather than radians: indices and blends in
// lanes, each lane's four table values (both tables, here and next) in one load. The texture reads
// only sound, so a phase already in cycles is read as it is, not turned to radians and back.
HALMO_LANES_INLINE F4 wavetableReadCycles (const WavetableQuads& quads, D4 cycles, F4 position) noexcept
{
    const F4 e = clamp01 (position) * 3.0f;
    // e is 0..3 here, so truncation is its floor (NaN truncates to the integer minimum, limited to 0).
    const __m128i zero = _mm_setzero_si128();
    const __m128i table = maxOf (minOf (_mm_cvttps_epi32 (e.v), _mm_set1_epi32 (wavetableCount - 1)), zero);

    const D4 x = cycles * static_cast<double> (wavetableSize);
    const __m128i truncated = _mm_unpacklo_epi64 (_mm_cvttpd_epi32 (x.lo), _mm_cvttpd_epi32 (x.hi));
    const __m128i index = maxOf (minOf (truncated, _mm_set1_epi32 (wavetableSize - 1)), zero);

    static_assert (wavetableSize == 256, "table offsets are shifted by 8");
    alignas (16) std::int32_t at[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (at), _mm_add_epi32 (_mm_slli_epi32 (table, 8), index));
    const float* values = quads.front().front().value;
    // Rows of lanes in, rows of values out.
    __m128 lowHere = _mm_load_ps (values + 4 * at[0]), lowNext = _mm_load_ps (values + 4 * at[1]);
    __m128 highHere = _mm_load_ps (values + 4 * at[2]), highNext = _mm_load_ps (values + 4 * at[3]);
    _MM_TRANSPOSE4_PS (lowHere, lowNext, highHere, highNext);

    const D4 whole { _mm_cvtepi32_pd (index), _mm_cvtepi32_pd (_mm_unpackhi_epi64 (index, index)) };
    const F4 step = toFloat (x - whole);
    const F4 low = F4 { lowHere } + (F4 { lowNext } - F4 { lowHere }) * step;
    const F4 high = F4 { highHere } + (F4 { highNext } - F4 { highHere }) * step;
    return low + (high - low) * (e - F4 { _mm_cvtepi32_ps (table) });
}

// The same on a phase in radians, anywhere on the line.
HALMO_LANES_INLINE F4 wavetableRead (const WavetableQuads& quads, D4 theta, F4 position) noexcept
{
    return wavetableReadCycles (quads, fracOf (theta * (1.0 / twoPi)), position);
}

template <typename Field>
HALMO_LANES_INLINE F4 gather (const TextureLaneGroup& g, Field SynthVoice::*field) noexcept
{
    const auto& v = g.voices;
    return { _mm_set_ps (v[3]->*field, v[2]->*field, v[1]->*field, v[0]->*field) };
}

template <typename Field>
HALMO_LANES_INLINE D4 gatherDouble (const TextureLaneGroup& g, Field SynthVoice::*field) noexcept
{
    const auto& v = g.voices;
    return { _mm_set_pd (v[1]->*field, v[0]->*field), _mm_set_pd (v[3]->*field, v[2]->*field) };
}

HALMO_LANES_INLINE U4 gatherRandomStates (const TextureLaneGroup& g) noexcept
{
    const auto& v = g.voices;
    return { _mm_set_epi32 ((int) v[3]->randomState, (int) v[2]->randomState, (int) v[1]->randomState, (int) v[0]->randomState) };
}

// Writes `value` into the field of the voices whose lanes are in `m`.
template <typename Field>
HALMO_LANES_INLINE void scatter (const TextureLaneGroup& g, int m, Field SynthVoice::*field, F4 value) noexcept
{
    alignas (16) float x[4];
    store (x, value);
    for (int i = 0; i < g.count; ++i)
        if (((m >> i) & 1) != 0)
            g.voices[(size_t) i]->*field = x[i];
}

template <typename Field>
HALMO_LANES_INLINE void scatter (const TextureLaneGroup& g, int m, Field SynthVoice::*field, D4 value) noexcept
{
    // Every lane sounding (so the group holds four voices): straight from the registers.
    if (m == 0xF)
    {
        const auto& v = g.voices;
        _mm_storel_pd (&(v[0]->*field), value.lo);
        _mm_storeh_pd (&(v[1]->*field), value.lo);
        _mm_storel_pd (&(v[2]->*field), value.hi);
        _mm_storeh_pd (&(v[3]->*field), value.hi);
        return;
    }
    alignas (16) double x[4];
    store (x, value);
    for (int i = 0; i < g.count; ++i)
        if (((m >> i) & 1) != 0)
            g.voices[(size_t) i]->*field = x[i];
}

HALMO_LANES_INLINE F4 sceneValues (const TextureVoiceInput* in, float MacroScene::*field) noexcept
{
    return { _mm_set_ps (in[3].voiceScene->*field, in[2].voiceScene->*field, in[1].voiceScene->*field, in[0].voiceScene->*field) };
}

HALMO_LANES_INLINE F4 offsetValues (const TextureVoiceInput* in, float TextureGainOffsets::*field) noexcept
{
    return { _mm_set_ps (in[3].offsets.*field, in[2].offsets.*field, in[1].offsets.*field, in[0].offsets.*field) };
}

// The voice scenes and offsets of four lanes, and what they alone set for the call's layers.
void setScenes (TextureLaneGroup& g, const TextureVoiceInput* in, const TextureCallValues& call, const MacroScene& S) noexcept
{
    g.aether = sceneValues (in, &MacroScene::shapedAether);
    g.drift = sceneValues (in, &MacroScene::shapedDrift);
    g.tone = sceneValues (in, &MacroScene::shapedTone);
    g.air = sceneValues (in, &MacroScene::shapedAir);
    g.motion = sceneValues (in, &MacroScene::shapedMotion);
    g.body = sceneValues (in, &MacroScene::shapedBody);
    g.space = sceneValues (in, &MacroScene::shapedSpace);
    g.warmth = sceneValues (in, &MacroScene::shapedWarmth);
    g.auraGain = clamp (1.0f + 1.2f * offsetValues (in, &TextureGainOffsets::aura), 0.0f, 2.4f);
    g.glowGain = clamp (1.0f + 1.1f * offsetValues (in, &TextureGainOffsets::glow), 0.0f, 2.2f);
    g.airGain = clamp (1.0f + 1.1f * offsetValues (in, &TextureGainOffsets::air), 0.0f, 2.2f);
    g.normaliserGain = clamp (0.25f * (g.body - S.shapedBody) + 1.0f + 0.85f * offsetValues (in, &TextureGainOffsets::normaliser), 0.0f, 2.0f);

    const F4 a = g.aether, b = g.drift, c = g.tone, d = g.air, f = g.motion;
    const float e = S.shapedGlow;
    g.shimmerFactor = 0.5f * clamp01 (0.45f * a + 0.55f * d) + 1.5f;
    g.textureStep = splat (call.texturePhaseStep) * (1.0f + 0.35f * g.rateVariation);

    g.auraLevel = clamp01 (0.26f * a + call.auraAmount + 0.08f * d + 0.24f * e + 0.08f * g.variation);
    g.auraOn = audible (g.auraLevel);
    const F4 auraRate = clamp ((1.3f * call.internalMotion2 + 0.65f + 0.4f * b + 0.18f * f) * call.auraRate * (0.2f * g.rateVariation + 1.0f),
                               0.004f, 0.45f);
    g.auraStep = auraRate * call.radiansPerHz;

    // The aura's shapes take L as their b argument.
    const AuraCharacter& character = auraCharacters[call.auraCharacter];
    const F4 L = clamp01 (0.62f * (1.0f - c) + 0.1f * a);
    const SinCos pulseA = sinCos (toDouble (pulseShift (character.typeA, L)) * pi);
    const SinCos pulseB = sinCos (toDouble (pulseShift (character.typeB, L)) * pi);
    g.pulseCosA = toFloat (pulseA.cosine), g.pulseSinA = toFloat (pulseA.sine);
    g.pulseCosB = toFloat (pulseB.cosine), g.pulseSinB = toFloat (pulseB.sine);

    g.glowLevel = clamp01 (0.2f * a + call.harmonicGlowAmount + 0.1f * d + 0.34f * e);
    g.glowOn = audible (g.glowLevel);

    // The air layer reads the call's glow and squared air as its d and f, the voice's tone as b.
    g.airLevel = clamp01 (0.6f * call.airTextureAmount + 0.55f * S.airSquared + 0.2f * d + 0.05f * a + 0.08f * e);
    g.airOn = audible (g.airLevel);

    g.tableLevel = clamp01 (0.18f * f + 0.34f * a + 0.24f * call.auraMorph + 0.12f * call.internalMotion2 + 0.12f * call.harmonicGlowAmount);
    g.tableOn = audible (g.tableLevel);

    g.harmonicLevel = clamp01 (0.28f * a + 0.2f * c + 0.12f * g.body + 0.26f * call.harmonicGlowAmount + 0.1f * call.internalMotion1);
    g.harmonicOn = audible (g.harmonicLevel);

    const F4 grainMotion = select (f <= splat (0.45f), f, 0.45f + 0.2f * (f - 0.45f));
    g.grainLevel = clamp01 (0.22f * d + 0.22f * grainMotion + 0.2f * a + 0.12f * g.space + 0.18f * call.auraMorph);
    g.grainOn = audible (g.grainLevel);
    const F4 grainRate = clamp (6.0f * grainMotion + 2.2f + 1.8f * b + 1.8f * call.internalMotion2, 1.6f, 18.0f);
    g.grainStep = toDouble (grainRate) / splat (call.rate);

    g.noiseLevel = clamp01 (0.28f * d + 0.18f * f + 0.12f * g.body + 0.26f * call.airTextureAmount + 0.1f * call.internalMotion3);
    g.noiseOn = audible (g.noiseLevel);

    g.breathLevel = clamp01 (0.34f * d + 0.18f * g.space + 0.12f * f + 0.14f * call.airTextureColor + 0.1f * call.env2Amount);
    g.breathOn = audible (g.breathLevel);
}

// Rotors are filled member by member: a whole-struct copy goes through the stack in wide moves
// that wait on the narrower stores before them.
HALMO_LANES_INLINE void seedRotor (Rotor& rotor, D4 angle, D4 stepAngle) noexcept
{
    const SinCos now = sinCos (angle), step = sinCos (stepAngle);
    rotor.sine = now.sine, rotor.cosine = now.cosine;
    rotor.stepSine = step.sine, rotor.stepCosine = step.cosine;
}

HALMO_LANES_INLINE void seedRotor (SingleRotor& rotor, D4 angle, D4 stepAngle) noexcept
{
    const SinCosSingle now = sinCosSingle (angle), step = sinCosSingle (stepAngle);
    rotor.sine = now.sine, rotor.cosine = now.cosine;
    rotor.stepSine = step.sine, rotor.stepCosine = step.cosine;
}

// Moves the lanes in `m` of a rotor to its angle (where that angle wrapped).
HALMO_LANES_INLINE void restartRotor (Rotor& rotor, M4 m, D4 angle) noexcept
{
    const SinCos now = sinCos (angle);
    rotor.sine = select (m, now.sine, rotor.sine);
    rotor.cosine = select (m, now.cosine, rotor.cosine);
}

HALMO_LANES_INLINE void restartRotor (SingleRotor& rotor, M4 m, D4 angle) noexcept
{
    const SinCosSingle now = sinCosSingle (angle);
    rotor.sine = select (m, now.sine, rotor.sine);
    rotor.cosine = select (m, now.cosine, rotor.cosine);
}

HALMO_LANES_INLINE void turnRotor (Rotor& rotor, M4 m) noexcept
{
    const D4 sine = rotor.sine * rotor.stepCosine + rotor.cosine * rotor.stepSine;
    const D4 cosine = rotor.cosine * rotor.stepCosine - rotor.sine * rotor.stepSine;
    if (bits (m) == 0xF)
    {
        rotor.sine = sine, rotor.cosine = cosine;
        return;
    }
    rotor.sine = select (m, sine, rotor.sine);
    rotor.cosine = select (m, cosine, rotor.cosine);
}

HALMO_LANES_INLINE void turnRotor (SingleRotor& rotor, M4 m) noexcept
{
    const F4 sine = rotor.sine * rotor.stepCosine + rotor.cosine * rotor.stepSine;
    const F4 cosine = rotor.cosine * rotor.stepCosine - rotor.sine * rotor.stepSine;
    rotor.sine = select (m, sine, rotor.sine);
    rotor.cosine = select (m, cosine, rotor.cosine);
}

HALMO_LANES_INLINE F4 sineOf (const Rotor& rotor) noexcept { return toFloat (rotor.sine); }
HALMO_LANES_INLINE F4 sineOf (const SingleRotor& rotor) noexcept { return rotor.sine; }

// Whether any item of the call draws from the voices' random states.
HALMO_LANES_INLINE bool drawsRandom (const TextureCallValues& call) noexcept
{
    return call.airWalk || call.air || call.grain || call.noise || call.breath;
}

// One sample of one group: the layers in renderTextures' order.
class GroupSample
{
public:
    GroupSample (TextureLaneGroup& group, M4 soundingLanes, const TextureCallValues& callValues, const MacroScene& callScene, float ms,
                 const SinCos& driftTerms, const WavetableQuads& tableQuads) noexcept
        : g (group), live (soundingLanes), call (callValues), S (callScene), x (ms), msTerms (driftTerms), quads (tableQuads)
    {
        if (g.steady)
        {
            reseed = g.samplesToReseed == 0;
            g.samplesToReseed = (reseed ? SideBySideTextures::reseedInterval : g.samplesToReseed) - 1;
        }
        pitch = gatherDouble (g, &SynthVoice::currentPitch);
        slowDrift = gather (g, &SynthVoice::slowDrift);
        filterFollower = gather (g, &SynthVoice::filterFollower);
        brightnessFollower = gather (g, &SynthVoice::brightnessFollower);
        // The engine layers step the table phase and the voice noise draws from the random state
        // between two texture samples: both come in afresh whenever the textures move them.
        if (call.table)
            g.tablePhase = gatherDouble (g, &SynthVoice::tablePhase);
        if (drawsRandom (call))
            g.randomState = gatherRandomStates (g);
    }

    F4 render (F4 amp) noexcept
    {
        const D4 pitchStep = pitch * call.radiansPerHz;
        if (call.sub)
            advance (g.subPhase, 0.5 * pitchStep, live);
        if (call.shimmer)
        {
            const D4 step = g.shimmerFactor * pitchStep * static_cast<double> (1.0f + 0.006f * x);
            const M4 wrapped = advance (g.shimmerPhase, step, live);
            if (g.steady)
            {
                follow (g.shimmerSine, live, wrapped, g.shimmerPhase, step);
                follow (g.shimmerBlend, live, wrapped, 0.503 * g.shimmerPhase + 0.9, 0.503 * step);
            }
        }
        if (call.texturePhase)
        {
            const M4 wrapped = advance (g.texturePhase, g.textureStep, live);
            if (g.steady && call.air)
                follow (g.airFlutter, live, wrapped, airFlutterAngle(), 0.47 * g.textureStep);
            if (g.steady && call.breath)
                follow (g.breathSway, live, wrapped, breathSwayAngle(), (0.18f * g.motion + 0.33f) * g.textureStep);
        }

        if (call.airWalk)
            g.airWalk = select (live, 0.9965f * g.airWalk + 0.0035f * draw (live), g.airWalk);

        const F4 zero = splat (0.0f);
        F4 sub = zero, shimmer = zero, wobble = zero;
        if (call.sub)
            sub = triOf (g.subPhase) * call.subLevel;
        if (call.shimmer)
        {
            const D4 phi = g.shimmerPhase;
            const SinCosSingle blendPhase = g.steady ? SinCosSingle { g.shimmerBlend.sine, g.shimmerBlend.cosine } : sinCosSingle (0.503 * phi + 0.9);
            const F4 blend = harmonicBlendOf (blendPhase.sine, blendPhase.cosine);
            const F4 sine = g.steady ? sineOf (g.shimmerSine) : sinSingle (phi);
            shimmer = (0.1f * triOf (2.01 * phi + 1.7) + 0.22f * blend + 0.62f * sine) * call.shimmerLevel;
        }
        if (call.wobble)
            wobble = (0.3f * fastSin (0.43 * g.texturePhase + 2.0) + 0.7f) * call.wobbleLevel * g.airWalk;

        F4 aura = zero, glow = zero, airTexture = zero, table = zero, harmonic = zero, grain = zero, noise = zero, breath = zero;
        if (call.aura)
            aura = auraLayer() * g.auraGain;
        else if (g.steady)
            followSlowPhase (M4 {}, M4 {});
        if (call.glow)
            glow = glowLayer() * g.glowGain;
        if (call.air)
            airTexture = airLayer() * g.airGain;
        if (call.table)
            table = tableTexture();
        if (call.harmonic)
            harmonic = harmonicTexture();
        if (call.grain)
            grain = grainTexture();
        if (call.noise)
            noise = noiseTexture();
        if (call.breath)
            breath = breathTexture();

        const F4 A = amp * (table + harmonic + grain + noise) + breath;
        const F4 B = amp * (0.82f * shimmer + sub + 0.68f * wobble) + aura + glow + airTexture;
        const F4 norm = clamp (1.0f / ((0.74f * abs (A) + 0.62f * abs (B)) * call.normaliserScale + 1.0f), 0.48f, 1.0f);
        g.textureSmoothed = select (live, g.textureSmoothed + ((A + B) * norm * g.normaliserGain - g.textureSmoothed) * call.smoothing,
                                    g.textureSmoothed);

        // What other stages of the voices read in the next sample.
        const int m = bits (live);
        if (call.aura)
            scatter (g, m, &SynthVoice::sinePhase, g.sinePhase);
        if (call.table)
            scatter (g, m, &SynthVoice::tablePhase, g.tablePhase);
        if (call.texturePhase)
            scatter (g, m, &SynthVoice::texturePhase, g.texturePhase);
        if (call.sub)
            scatter (g, m, &SynthVoice::subPhase, g.subPhase);
        if (drawsRandom (call))
        {
            alignas (16) std::uint32_t states[4];
            store (states, g.randomState);
            for (int i = 0; i < g.count; ++i)
                if (((m >> i) & 1) != 0)
                    g.voices[(size_t) i]->randomState = states[i];
        }
        return g.textureSmoothed;
    }

private:
    // Brings a rotor to this sample's angle: seeded from the angle on a reseeding sample, else turned
    // where its phase stepped and seeded anew where that phase wrapped.
    template <typename AnyRotor>
    HALMO_LANES_INLINE void follow (AnyRotor& rotor, M4 stepped, M4 wrapped, D4 angle, D4 stepAngle) const noexcept
    {
        if (reseed)
        {
            seedRotor (rotor, angle, stepAngle);
            return;
        }
        turnRotor (rotor, stepped && ! wrapped);
        if (any (wrapped))
            restartRotor (rotor, wrapped, angle);
    }

    // The rotors on the slow phase auraPhaseB, which the aura steps and the glow, table and harmonic
    // textures read.
    void followSlowPhase (M4 stepped, M4 wrapped) const noexcept
    {
        const D4 step = g.auraStep;
        follow (g.auraWobble, stepped, wrapped, 0.9 * slowDrift + g.auraPhaseB, step);
        if (call.glow)
        {
            const float rate = 0.22f * call.internalMotion2 + 0.34f;
            follow (g.glowSway, stepped, wrapped, 1.7f * g.seed + rate * g.auraPhaseB, static_cast<double> (rate) * step);
        }
        if (call.table)
        {
            const float rate = 0.45f * call.internalMotion2 + 0.7f;
            follow (g.tableSway, stepped, wrapped, 1.5f * g.seed + rate * g.auraPhaseB, static_cast<double> (rate) * step);
        }
        if (call.harmonic)
        {
            follow (g.harmonicSwayA, stepped, wrapped, 0.05 * g.auraPhaseB + 0.73, 0.05 * step);
            follow (g.harmonicSwayB, stepped, wrapped, 0.25 * g.auraPhaseB + 1.2 * toDouble (g.seed), 0.25 * step);
        }
    }

    HALMO_LANES_INLINE D4 airFlutterAngle() const noexcept { return 5.0f * x + 2.1f * g.seed + 0.47 * g.texturePhase; }
    HALMO_LANES_INLINE D4 breathSwayAngle() const noexcept { return 1.3f * x + (0.18f * g.motion + 0.33f) * g.texturePhase + 3.1f * g.seed; }

    // nextBipolar of the voices' random states, moving only the states of the lanes in `m`.
    F4 draw (M4 m) noexcept
    {
        U4 next = g.randomState;
        const F4 value = nextBipolar (next);
        g.randomState = select (m, next, g.randomState);
        return value;
    }

    F4 auraLayer() noexcept
    {
        const F4 a = g.aether, b = g.drift, c = g.tone, d = g.air;
        const float e = S.shapedGlow, gm = x;
        const M4 on = live && g.auraOn;
        M4 wrapped {};
        if (any (on))
            wrapped = advance (g.auraPhaseB, g.auraStep, on);
        if (g.steady)
            followSlowPhase (on, wrapped);
        if (! any (on))
            return splat (0.0f);

        // w sets the steps of two phases, so it is quickSin's float exactly (a rotor's double rounds to
        // it; sinCos gives quickSin's sine bit for bit).
        const F4 w = 0.5f * (g.steady ? sineOf (g.auraWobble) : toFloat (sinCos (0.9 * slowDrift + g.auraPhaseB).sine)) + 0.5f;
        const F4 shape = (0.22f * w + 0.1f + 0.08f * b + 0.12f * gm) * call.auraMorph;

        const AuraCharacter& character = auraCharacters[call.auraCharacter];
        const F4 ratio1 = character.ratio1Base + character.ratio1Slope * shape;
        const F4 ratio2 = character.ratio2Base + character.ratio2Slope * shape;

        const D4 pitchStep = pitch * call.radiansPerHz;
        advance (g.sinePhase, pitchStep * ratio1, on);
        advance (g.auraPhaseA, pitchStep * ratio2, on);

        const F4 J = clamp01 (0.3f * c + 0.44f * d + 0.22f * a + 0.3f * e);
        const F4 L = clamp01 (0.62f * (1.0f - c) + 0.1f * a);
        const F4 MA = waveShape (character.typeA, pi * g.variation + g.auraPhaseA, (0.14f * w + 0.86f) * J, L, a, g.pulseCosA, g.pulseSinA);
        const F4 MB = waveShape (character.typeB, g.sinePhase, J, L, a, g.pulseCosB, g.pulseSinB);
        const F4 value = (0.32f * MA + 0.68f * MB) * ((0.42f * call.env3Amount + 0.48f) * filterFollower + 0.16f) * g.auraLevel
                         * (0.07f * call.auraMorph + 0.08f + 0.05f * e);
        return select (on, value, splat (0.0f));
    }

    F4 glowLayer() noexcept
    {
        const F4 a = g.aether, b = g.drift, c = g.tone, d = g.air, f = g.motion;
        const float e = S.shapedGlow, gm = x;
        const M4 on = live && g.glowOn;
        if (! any (on))
            return splat (0.0f);

        advance (g.glowPhase, pitch * call.radiansPerHz, on);
        const F4 theta = toFloat (g.glowPhase);

        const F4 mm = clamp ((0.45f * call.slowDriftAmount + 0.55f) * slowDrift + 0.85f * gm, -1.0f, 1.0f);
        const F4 r = clamp01 (0.58f * call.harmonicTilt + 0.26f * d + 0.1f * b + 0.08f * mm);
        const F4 sway = g.steady ? sineOf (g.glowSway) : sinSingle (1.7f * g.seed + (0.22f * call.internalMotion2 + 0.34f) * g.auraPhaseB);
        const F4 u = sway * (0.04f * f + 0.04f + 0.04f * b);

        // The five partials from one sine and cosine of theta: its harmonics by the angle-sum
        // identities, each turned by its fixed offset and then by its small moving one (|u| stays
        // below 0.12 and |mm| below 1).
        const SinCosSingle first = sinCosFloat (theta);
        const F4 s1 = first.sine, c1 = first.cosine;
        const F4 s2h = 2.0f * s1 * c1, c2h = c1 * c1 - s1 * s1;
        const F4 s3h = s2h * c1 + c2h * s1, c3h = c2h * c1 - s2h * s1;
        const F4 s5h = s3h * c2h + c3h * s2h, c5h = c3h * c2h - s3h * s2h;
        const F4 s7h = s5h * c2h + c5h * s2h, c7h = c5h * c2h - s5h * s2h;
        const F4 s3 = shiftedSine (s3h, c3h, 0.548023937f, 0.83646265f, -0.8f * u);     // 0.58
        const F4 s2 = shiftedSine (s2h, c2h, 0.119712207f, 0.992808636f, u);           // 0.12
        F4 s5, s7;
        if (_mm_movemask_ps (_mm_cmpneq_ps (mm.v, _mm_setzero_ps())) == 0)
        {
            // mm is 0 in every lane (no motion signal, no slow drift): only the fixed offsets turn them.
            s5 = s5h * 0.506220257f + c5h * 0.862404227f;
            s7 = s7h * -0.197888815f + c7h * 0.980224473f;
        }
        else
        {
            s5 = shiftedSine (s5h, c5h, 0.862404227f, 0.506220257f, 0.2f * mm);   // 1.04
            s7 = shiftedSine (s7h, c7h, 0.980224473f, -0.197888815f, -0.14f * mm); // 1.77
        }

        const F4 partials = s3 * (0.08f * a + 0.16f + 0.2f * u) + s2 * (0.04f * a + 0.24f - 0.06f * r) + s1 * (0.03f * (1.0f - c) + 0.03f)
                            + s5 * (0.12f * d + 0.08f + 0.06f * r) + s7 * (0.04f * d + 0.01f + 0.02f * b);
        const F4 value = partials * ((0.3f * call.env3Amount + 0.56f) * filterFollower + 0.1f) * g.glowLevel * (0.08f * r + 0.18f + 0.06f * e);
        return select (on, value, splat (0.0f));
    }

    F4 airLayer() noexcept
    {
        const F4 b = g.tone, c = g.air, e = g.motion;
        const float d = S.shapedGlow;
        const M4 on = live && g.airOn;
        if (! any (on))
            return splat (0.0f);

        auto& q = g.noiseState;
        const F4 h = clamp01 (0.52f * call.airTextureColor + 0.3f * c + 0.08f * b + 0.22f * d);
        const F4 z = draw (on);
        q[0] = select (on, q[0] + (0.012f * h + 0.0018f + 0.0025f * e) * (z - q[0]), q[0]);
        q[1] = select (on, q[1] + (q[0] - q[1]) * (0.01f * h + 0.004f), q[1]);

        const F4 flutter = 0.28f * (g.steady ? sineOf (g.airFlutter) : sinSingle (airFlutterAngle())) + 0.72f;
        const F4 value = flutter * (0.82f * q[1] + 0.18f * g.airWalk) * ((0.26f * call.env2Amount + 0.44f) * brightnessFollower + 0.14f)
                         * g.airLevel * (0.05f * h + 0.06f);
        return select (on, value, splat (0.0f));
    }

    F4 tableTexture() noexcept
    {
        const F4 a = g.aether, tone = g.tone, air = g.air;
        const M4 on = live && g.tableOn;
        if (! any (on))
            return splat (0.0f);

        const D4 pitchStep = pitch * call.radiansPerHz;
        advance (g.tablePhase, (0.4f * tone + 0.5f + 0.25f * air) * pitchStep * (0.003f * call.slowDriftAmount * slowDrift + 0.006f * x + 1.0f),
                 on);

        const F4 swaySine = g.steady ? sineOf (g.tableSway)
                                     : sinSingle (1.5f * g.seed + (0.45f * call.internalMotion2 + 0.7f) * g.auraPhaseB);
        const F4 sway = 0.5f * swaySine + 0.5f;
        const F4 e = clamp01 (0.2f * sway + 0.58f * a + 0.18f * tone + 0.12f * air + 0.1f * x);
        const auto& tables = quads;
        F4 f = wavetableRead (tables, g.tablePhase, e);

        const F4 spreadAmount = minOf (1.0f, 1.65f * (0.3f * air + 0.42f * tone + 0.28f * a + 0.16f * call.internalMotion2 - 0.34f));
        const M4 spreadOn = on && (spreadAmount > audibleLevel);
        if (any (spreadOn))
        {
            const F4 o = clamp01 (0.08f * x + e);
            const D4 delta = (0.22f * g.motion + 0.35f) * pitchStep;
            const F4 spread = wavetableRead (tables, g.tablePhase - delta, o) + wavetableRead (tables, g.tablePhase + delta, o);
            f = select (spreadOn, f + ((spread + f) / 3.0f - f) * spreadAmount, f);
        }

        const F4 value = g.tableLevel * f * clamp (0.32f * tone + 0.72f + 0.24f * air - 0.08f * g.warmth, 0.45f, 1.35f) * 0.26f;
        return select (on, value, splat (0.0f));
    }

    F4 harmonicTexture() noexcept
    {
        const F4 a = g.aether, b = g.tone;
        M4 on = live && g.harmonicOn;
        if (! any (on))
            return splat (0.0f);

        const D4 frequency = (0.35f * b + 0.75f + 0.22f * a) * pitch;
        const D4 step = (0.003f * call.slowDriftAmount * slowDrift + 0.005f * x + 1.0f) * frequency * call.radiansPerHz;
        const M4 wrapped = advance (g.harmonicPhase, step, on);
        const D4 e = g.harmonicPhase;
        if (g.steady)
            follow (g.harmonicPartial, on, wrapped, e, step);

        // The partial weights: the call's table holds the first sounding lane's exponent; a lane
        // with another has a table of its own. What follows from the lanes' frequencies and
        // exponents is kept for as long as they, the sounding lanes and the call's table hold.
        const F4 p = 1.0f + 1.4f * clamp01 (0.66f * call.harmonicTilt + 0.24f * g.air + 0.1f * b);
        auto& shared = call.partialWeights;
        auto& kept = g.harmonicPartials;
        const bool same = kept.valid && kept.onBits == bits (on) && kept.sharedExponent == shared.exponent
                          && _mm_movemask_ps (_mm_cmpeq_ps (kept.exponent.v, p.v)) == 0xF
                          && _mm_movemask_pd (_mm_and_pd (_mm_cmpeq_pd (kept.frequency.lo, frequency.lo), _mm_cmpeq_pd (kept.frequency.hi, frequency.hi))) == 3;
        if (! same)
        {
            alignas (16) float exponent[4], laneTotal[4];
            store (exponent, p);
            for (int k = 0; k < 4; ++k)
                if (laneSet (on, k))
                {
                    if (shared.exponent != exponent[k])
                        fillPartialWeights (shared, exponent[k]);
                    break;
                }

            // harmonicPartialCount of every lane.
            const D4 fitting = splat (0.48 * call.rate) / maxOf (frequency, 30.0);
            const D4 limited = select (fitting > splat (1.0), select (fitting >= 10.0, splat (10.0), fitting), splat (2.0));
            const __m128i counts = maxOf (_mm_unpacklo_epi64 (_mm_cvttpd_epi32 (limited.lo), _mm_cvttpd_epi32 (limited.hi)), _mm_set1_epi32 (2));
            alignas (16) std::int32_t partialCount[4];
            _mm_store_si128 (reinterpret_cast<__m128i*> (partialCount), counts);

            int mostPartials = 0;
            bool allShared = true;
            for (int k = 0; k < 4; ++k)
            {
                kept.weights[k] = &shared;
                if (shared.exponent != exponent[k])
                {
                    auto& own = g.laneWeights[(size_t) k];
                    if (own.exponent != exponent[k])
                        fillPartialWeights (own, exponent[k]);
                    kept.weights[k] = &own;
                    allShared = false;
                }
                laneTotal[k] = kept.weights[k]->total[(size_t) partialCount[k]];
                if (laneSet (on, k))
                    mostPartials = std::max (mostPartials, partialCount[k]);
            }
            kept = { frequency, p, load (laneTotal), counts, { kept.weights[0], kept.weights[1], kept.weights[2], kept.weights[3] },
                     bits (on), shared.exponent, mostPartials, allShared, true };
        }
        const __m128i counts = kept.counts;
        const auto* const* weights = kept.weights;
        const int mostPartials = kept.mostPartials;
        const bool allShared = kept.allShared;
        const F4 total = kept.total;
        on = on && ! (total <= splat (1e-4f));
        if (! any (on))
            return splat (0.0f);

        // Partial i: sin (i e + (0.04 i + 0.18) x + 0.6 tv), swayed by sin ((0.05 i + 0.25) P + 0.73 i + 1.2 seed),
        // both by the plain form's recurrence; its starting sines come from the sines and cosines of
        // the harmonic phase e, of 0.6 tv (held for the call) and of 0.04 x and 0.18 x (one per sample).
        // Everything from here on only sounds: the starting sines in single precision, from the
        // sines and cosines of the harmonic phase e, of 0.6 tv (held for the call) and of 0.04 x
        // and 0.18 x (one per sample), and the recurrences too, whose rounding grows over at most
        // ten partials to a few units in the last place of a float.
        const SinCosSingle partialPhase = g.steady ? SinCosSingle { toFloat (g.harmonicPartial.sine), toFloat (g.harmonicPartial.cosine) }
                                                   : sinCosSingle (e);
        const F4 sk = splat ((float) lane (msTerms.sine, 0)), ck = splat ((float) lane (msTerms.cosine, 0)); // 0.04 x
        const F4 sx = splat ((float) lane (msTerms.sine, 1)), cx = splat ((float) lane (msTerms.cosine, 1)); // 0.18 x
        const F4 sinAlpha = partialPhase.sine * ck + partialPhase.cosine * sk;
        const F4 cosAlpha = partialPhase.cosine * ck - partialPhase.sine * sk;
        const F4 sinBeta = g.variationSine * cx + g.variationCosine * sx;
        const F4 cosBeta = g.variationCosine * cx - g.variationSine * sx;
        const F4 partialTwoCos = 2.0f * cosAlpha;
        F4 partialPrevious = sinBeta, partial = sinAlpha * cosBeta + cosAlpha * sinBeta;

        const SinCosSingle swayAlpha = g.steady ? SinCosSingle { g.harmonicSwayA.sine, g.harmonicSwayA.cosine }
                                                : sinCosSingle (0.05 * g.auraPhaseB + 0.73);
        const SinCosSingle swayBeta = g.steady ? SinCosSingle { g.harmonicSwayB.sine, g.harmonicSwayB.cosine }
                                               : sinCosSingle (0.25 * g.auraPhaseB + 1.2 * toDouble (g.seed));
        const F4 swayTwoCos = 2.0f * swayAlpha.cosine;
        F4 swayPrevious = swayBeta.sine, sway = swayAlpha.sine * swayBeta.cosine + swayAlpha.cosine * swayBeta.sine;
        const F4 swayDepth = 0.18f * g.motion + 0.1f + 0.08f * call.internalMotion2;

        F4 sum = splat (0.0f);
        for (int i = 0; i < mostPartials; ++i)
        {
            const F4 weight = allShared ? splat (shared.weight[(size_t) i])
                                        : F4 { _mm_set_ps (weights[3]->weight[(size_t) i], weights[2]->weight[(size_t) i],
                                                           weights[1]->weight[(size_t) i], weights[0]->weight[(size_t) i]) };
            const M4 counted { _mm_castsi128_ps (_mm_cmpgt_epi32 (counts, _mm_set1_epi32 (i))) };
            sum = select (counted, sum + partial * weight * (1.0f + sway * swayDepth), sum);
            const F4 partialFollowing = partialTwoCos * partial - partialPrevious;
            partialPrevious = partial;
            partial = partialFollowing;
            const F4 swayFollowing = swayTwoCos * sway - swayPrevious;
            swayPrevious = sway;
            sway = swayFollowing;
        }
        sum = sum / total;

        const F4 q = minOf (1.0f, 1.55f * (0.34f * g.air + 0.34f * b + 0.22f * a + 0.12f * call.internalMotion1 - 0.3f));
        const M4 spreadOn = on && (q > audibleLevel);
        if (any (spreadOn))
        {
            // sin (u + e) and sin (e - u); u is 0 while steady.
            F4 up = partialPhase.sine, down = partialPhase.sine;
            if (! g.steady)
            {
                F4 spreadSine, spreadCosine; // u is small: |u| <= 0.035 + 0.055 |x|
                smallSinCos (0.035f * slowDrift * call.slowDriftAmount + 0.055f * x, spreadSine, spreadCosine);
                up = partialPhase.sine * spreadCosine + partialPhase.cosine * spreadSine;
                down = partialPhase.sine * spreadCosine - partialPhase.cosine * spreadSine;
            }
            const F4 v = quickTanh (1.08f * (0.14f * up + sum));
            const F4 w = g.steady ? v : quickTanh (1.08f * (0.14f * down + sum)); // the same sum while steady
            sum = select (spreadOn, sum + ((v + sum + w) / 3.0f - sum) * q, sum);
        }

        const F4 value = quickTanh (1.1f * sum) * g.harmonicLevel * clamp (0.25f * g.air + 0.75f + 0.2f * b - 0.08f * g.warmth, 0.55f, 1.35f)
                         * ((0.34f * call.env3Amount + 0.42f) * filterFollower + 0.2f) * 0.22f;
        return select (on, value, splat (0.0f));
    }

    F4 grainTexture() noexcept
    {
        const F4 a = select (g.motion <= splat (0.45f), g.motion, 0.45f + 0.2f * (g.motion - 0.45f));
        const F4 b = g.air, c = g.aether, d = g.space;
        const M4 on = live && g.grainOn;
        if (! any (on))
            return splat (0.0f);

        g.grainClock = select (on, g.grainClock + g.grainStep, g.grainClock);
        const M4 wrapped = on && (g.grainClock >= splat (1.0));
        if (any (wrapped))
            startGrains (wrapped, b, c);
        if (g.steady)
            follow (g.grainWindow, on, wrapped, twoPi * g.grainClock + 0.5 * pi, twoPi * g.grainStep);

        const D4 h = g.grainClock;
        const D4 l = fracOf (h + 0.5);
        const F4 m = clamp (0.14f * d + 0.07f + 0.08f * b + 0.04f * a, 0.04f, 0.28f);
        const F4 y = 0.1f * call.slowDriftAmount * slowDrift + 0.08f * x;
        const D4 o = fracOf (m * h + g.grainOffset + y + 1.0);
        const D4 r = fracOf (m * l + g.nextGrainOffset - y + 1.0);

        // The second window is the first half a cycle on: its cosine is the first one's, negated.
        const F4 cosH = g.steady ? sineOf (g.grainWindow) : sinSingle (twoPi * h + 0.5 * pi);
        const F4 wt = 0.5f - 0.5f * cosH;
        const F4 wv = 0.5f - 0.5f * (0.0f - cosH);

        const auto& tables = quads;
        const F4 u = wavetableReadCycles (tables, o, g.grainMorph);
        const F4 w = wavetableReadCycles (tables, r, g.nextGrainMorph);
        F4 D = 0.92f * (w * wv + u * wt);

        const F4 C = minOf (1.0f, 1.7f * (0.3f * b + 0.26f * g.tone + 0.24f * a + 0.2f * call.internalMotion2 - 0.33f));
        const M4 spreadOn = on && (C > audibleLevel);
        if (any (spreadOn))
        {
            const D4 E = toDouble (0.026f * d + 0.014f + 0.014f * a);
            const F4 G = wavetableReadCycles (tables, fracOf (E + r), g.nextGrainMorph);
            const F4 I = wavetableReadCycles (tables, fracOf (E + o), g.grainMorph);
            const F4 K = wavetableReadCycles (tables, fracOf (r - E + 1.0), g.nextGrainMorph);
            const F4 M = wavetableReadCycles (tables, fracOf (o - E + 1.0), g.grainMorph);
            D = select (spreadOn, D + ((0.92f * (M * wt + K * wv) + 0.92f * (I * wt + G * wv) + D) / 3.0f - D) * C, D);
        }

        const F4 value = ((0.22f * call.env2Amount + 0.32f) * brightnessFollower + 0.16f) * g.grainLevel * D
                         * clamp (0.2f * b + 0.74f + 0.18f * g.tone - 0.06f * g.warmth, 0.6f, 1.38f) * 0.3f;
        return select (on, value, splat (0.0f));
    }

    // A new grain in the lanes of `m`, each from its own voice's random state, in the plain order.
    void startGrains (M4 m, F4 b, F4 c) noexcept
    {
        alignas (16) double clock[4];
        alignas (16) float offset[4], nextOffset[4], morph[4], nextMorph[4], tones[4], airs[4], aethers[4];
        alignas (16) std::uint32_t states[4];
        store (clock, g.grainClock);
        store (offset, g.grainOffset);
        store (nextOffset, g.nextGrainOffset);
        store (morph, g.grainMorph);
        store (nextMorph, g.nextGrainMorph);
        store (tones, g.tone);
        store (airs, b);
        store (aethers, c);
        store (states, g.randomState);
        for (int k = 0; k < 4; ++k)
        {
            if (! laneSet (m, k))
                continue;
            offset[k] = nextOffset[k];
            morph[k] = nextMorph[k];
            clock[k] -= 1.0;
            nextOffset[k] = 0.5f * engine::nextBipolar (states[k]) + 0.5f;
            nextMorph[k] = std::clamp (0.16f * tones[k] + 0.58f * aethers[k] + 0.12f * airs[k] + 0.22f * engine::nextBipolar (states[k]), 0.0f, 1.0f);
        }
        g.grainClock = load (clock);
        g.grainOffset = load (offset);
        g.nextGrainOffset = load (nextOffset);
        g.grainMorph = load (morph);
        g.nextGrainMorph = load (nextMorph);
        g.randomState = load (states);
    }

    F4 noiseTexture() noexcept
    {
        const F4 a = g.motion, b = g.air;
        const M4 on = live && g.noiseOn;
        if (! any (on))
            return splat (0.0f);

        auto& q = g.noiseState;
        const F4 z = draw (on);
        q[2] = select (on, q[2] + (0.01f * b + 0.0018f + 0.004f * a) * (z - q[2]), q[2]);
        q[3] = select (on, q[3] + (0.018f * g.tone + 0.01f + 0.008f * b) * (z - q[2] - q[3]), q[3]);

        const D4 step = (0.72f * a + 0.18f + 0.36f * call.internalMotion2 + 0.08f * x) * call.radiansPerHz;
        const M4 wrapped = advance (g.noiseTexturePhase, step, on);
        if (g.steady)
            follow (g.noiseSway, on, wrapped, 2.4f * g.seed + g.noiseTexturePhase, step);
        const F4 sway = g.steady ? sineOf (g.noiseSway) : sinSingle (2.4f * g.seed + g.noiseTexturePhase);

        const F4 value = (0.62f * q[3] + 0.38f * q[2]) * g.noiseLevel * (0.24f * sway + 0.76f)
                         * clamp (0.22f * g.tone + 0.74f + 0.24f * b - 0.1f * g.warmth, 0.5f, 1.38f) * 0.2f;
        return select (on, value, splat (0.0f));
    }

    F4 breathTexture() noexcept
    {
        const F4 a = g.motion, b = g.air, c = g.space;
        const M4 on = live && g.breathOn;
        if (! any (on))
            return splat (0.0f);

        auto& q = g.noiseState;
        const F4 z = draw (on);
        q[4] = select (on, q[4] + (0.015f * b + 0.008f + 0.006f * a) * (z - q[4]), q[4]);
        q[5] = select (on, q[5] + ((0.35f * b + 0.55f + 0.18f * c) * q[4] - q[5]) * (0.0045f * c + 0.0016f + 0.002f * a), q[5]);

        const F4 sway = g.steady ? sineOf (g.breathSway) : sinSingle (breathSwayAngle());
        const F4 value = q[5] * g.breathLevel * (0.26f * sway + 0.74f)
                         * ((0.3f * call.env2Amount + 0.4f) * brightnessFollower + 0.18f)
                         * clamp (0.26f * b + 0.76f + 0.16f * c + 0.1f * g.tone, 0.6f, 1.36f) * 0.24f;
        return select (on, value, splat (0.0f));
    }

    TextureLaneGroup& g;
    M4 live;
    const TextureCallValues& call;
    const MacroScene& S;
    float x; // the motion signal ms
    const SinCos& msTerms;
    const WavetableQuads& quads;
    bool reseed = false;
    D4 pitch;
    F4 slowDrift, filterFollower, brightnessFollower;
};

lanes::F4 renderGroup (TextureLaneGroup& group, lanes::M4 live, const TextureCallValues& call, const MacroScene& callScene, float ms,
                       const lanes::SinCos& msTerms, const WavetableQuads& quads, lanes::F4 amp) noexcept
{
    return GroupSample (group, live, call, callScene, ms, msTerms, quads).render (amp);
}
} // namespace
} // namespace engine::HALMO_TEXTURE_KERNEL_NAMESPACE
