#pragma once

#include "engine/MacroScene.h"
#include "engine/lanes/EngineMath.h"
#include "engine/sound/PresetRecord.h"
#include "engine/voice/SynthVoice.h"

#include <algorithm>
#include <cmath>

#include <array>
#include <cstdint>
#include <emmintrin.h>
#include <xmmintrin.h>

// The noise sources of a voice: white and pink noise through the colour low-pass, and the breath
// noise of the textured tiers. All of them draw on the engine's one white-noise state and share
// its three pink-filter states.
namespace engine
{
using PinkNoiseStates = std::array<float, 3>;

// What the noise step reads, fixed for one render call.
struct NoiseCallValues
{
    float whiteMix = 0.0f;           // clamp01 of "whiteNoiseMix"
    float pinkMix = 0.0f;            // clamp01 of "pinkNoiseMix"
    float colourGain = 0.25f;        // 1.5 x clamp01("noiseColor") + 0.25
    float lowpassCoefficient = 1.0f; // onePoleCoefficient("noiseFilterCutoff", sample rate)
    float breathAmount = 0.0f;       // 0 while breath noise is off for the call
};

// Per render call. `lowpassCoefficient` is onePoleCoefficient(settings.noiseFilterCutoff, rate);
// `texturesOn` is the call's texture tier flag.
NoiseCallValues makeNoiseCallValues (const PresetRecord& settings, const MacroScene& callScene, bool texturesOn,
                                     float lowpassCoefficient) noexcept;

// std::clamp (x, -1.0f, 1.0f) for every x: the maximum and minimum instructions keep their first
// operand only where its comparison holds, as std::max and std::min do, so a NaN passes through
// and every other value comes out the same. The library's form compiles to compares and branches
// in the noise loop, which runs several of these per voice and sample. `x` goes in broadcast, as
// only the low lane counts: a lone low lane with the others zeroed goes through an integer
// register and back, on the loop's chain.
inline float clampBipolar (float x) noexcept
{
    return _mm_cvtss_f32 (_mm_min_ss (_mm_set_ss (1.0f), _mm_max_ss (_mm_set_ss (-1.0f), _mm_set1_ps (x))));
}

// Three-pole pinking filter on one white draw, scaled into -1..1.
inline float pinkOfDraw (float white, PinkNoiseStates& p) noexcept
{
    p[0] = 0.99765f * p[0] + 0.099046f * white;
    p[1] = 0.963f * p[1] + 0.2965164f * white;
    p[2] = 0.57f * p[2] + 1.0526913f * white;
    return clampBipolar (0.2f * (p[0] + p[1] + p[2] + 0.1848f * white));
}

// pinkOfDraw on the generator's next draw.
inline float pinkNoise (std::uint32_t& whiteState, PinkNoiseStates& p) noexcept
{
    return pinkOfDraw (nextBipolar (whiteState), p);
}

// `Steps` steps of the generator (noiseStep) in one. The step is shifts and exclusive ors only, so it is linear
// over the state's bits: the steps from a state are the exclusive or of the steps from each of its
// four bytes alone, looked up in a table per byte. A loop whose draws chain through the generator
// then waits on one lookup per turn instead of on every step.
struct NoiseJump
{
    std::array<std::array<std::uint32_t, 256>, 4> fromByte {};

    constexpr explicit NoiseJump (int steps) noexcept
    {
        for (int byte = 0; byte < 4; ++byte)
            for (std::uint32_t value = 0; value < 256; ++value)
            {
                std::uint32_t state = value << (8 * byte);
                for (int step = 0; step < steps; ++step)
                    state = noiseStep (state);
                fromByte[(size_t) byte][value] = state;
            }
    }

    std::uint32_t operator() (std::uint32_t state) const noexcept
    {
        return fromByte[0][state & 0xFFu] ^ fromByte[1][(state >> 8) & 0xFFu] ^ fromByte[2][(state >> 16) & 0xFFu] ^ fromByte[3][state >> 24];
    }
};

template <int Steps>
inline constexpr NoiseJump noiseJump { Steps };

// nextBipolar's value for each of four states: the same conversion, division and subtraction.
inline __m128 bipolarOfStates (__m128i states) noexcept
{
    const __m128 magnitudes = _mm_cvtepi32_ps (_mm_and_si128 (states, _mm_set1_epi32 (0xFFFFFF)));
    return _mm_sub_ps (_mm_div_ps (magnitudes, _mm_set1_ps (8388607.5f)), _mm_set1_ps (1.0f));
}

// Whether a mix is loud enough to draw for.
inline bool mixAudible (float mix) noexcept { return mix > 1.0e-5f; }

// voiceNoise on draws already taken, `White` and `Pink` being mixAudible of noise.whiteMix and
// noise.pinkMix: the white mix's draw first, then the pink mix's.
template <bool White, bool Pink>
inline float voiceNoiseOfDraws (float& lowpassState, const NoiseCallValues& noise, const float* draws, PinkNoiseStates& pinkStates) noexcept
{
    float n = White ? draws[0] * noise.whiteMix : 0.0f;
    if (Pink)
    {
        PinkNoiseStates pink = pinkStates;
        n += pinkOfDraw (draws[White ? 1 : 0], pink) * noise.pinkMix;
        pinkStates = pink;
    }

    // Silence leaves the colour filter where it was, so a mix brought back resumes smoothly.
    if (std::abs (n) <= 1.0e-6f)
        return n;

    const float lowpass = lowpassState + (noise.colourGain * n - lowpassState) * noise.lowpassCoefficient;
    lowpassState = lowpass;
    return 0.09f * clampBipolar (lowpass);
}

// White and pink noise of one voice sample; 0 mixes draw nothing. The one-voice form of the
// render's noise loop, which takes the mixes' tests out of its loop over the voices.
inline float voiceNoise (SynthVoice& voice, const NoiseCallValues& noise, std::uint32_t& whiteState, PinkNoiseStates& pinkStates) noexcept
{
    const bool white = mixAudible (noise.whiteMix), pink = mixAudible (noise.pinkMix);
    float draws[2] {};
    int taken = 0;
    if (white)
        draws[taken++] = nextBipolar (whiteState);
    if (pink)
        draws[taken++] = nextBipolar (whiteState);
    auto& lowpass = voice.noiseLowpass;
    if (white)
        return pink ? voiceNoiseOfDraws<true, true> (lowpass, noise, draws, pinkStates)
                    : voiceNoiseOfDraws<true, false> (lowpass, noise, draws, pinkStates);
    return pink ? voiceNoiseOfDraws<false, true> (lowpass, noise, draws, pinkStates) : voiceNoiseOfDraws<false, false> (lowpass, noise, draws, pinkStates);
}

// breathNoise on draws already taken, breath on: the white part's first, then the pink part's.
inline float breathNoiseOfDraws (const NoiseCallValues& noise, const float* draws, PinkNoiseStates& pinkStates) noexcept
{
    PinkNoiseStates pink = pinkStates;
    const float pinkValue = pinkOfDraw (draws[1], pink);
    pinkStates = pink;
    return (0.44f * pinkValue + 0.56f * draws[0]) * noise.breathAmount;
}

// Breath noise of one voice sample; draws nothing while breath is off for the call.
inline float breathNoise (const NoiseCallValues& noise, std::uint32_t& whiteState, PinkNoiseStates& pinkStates) noexcept
{
    if (! (noise.breathAmount > 0.0f))
        return 0.0f;
    const float draws[2] = { nextBipolar (whiteState), nextBipolar (whiteState) };
    return breathNoiseOfDraws (noise, draws, pinkStates);
}
} // namespace engine
