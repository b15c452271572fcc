#pragma once

#include "core/PresetRecord.h"
#include "engine/MacroScene.h"
#include "engine/EngineMath.h"
#include "engine/SynthVoice.h"

#include <algorithm>
#include <cmath>

#include <array>
#include <cstdint>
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
// in the noise loop, which runs several of these per voice and sample.
inline float clampBipolar (float x) noexcept
{
    return _mm_cvtss_f32 (_mm_min_ss (_mm_set_ss (1.0f), _mm_max_ss (_mm_set_ss (-1.0f), _mm_set_ss (x))));
}

// Three-pole pinking filter on one white draw, scaled into -1..1.
inline float pinkNoise (std::uint32_t& whiteState, PinkNoiseStates& p) noexcept
{
    const float white = nextBipolar (whiteState);
    p[0] = 0.99765f * p[0] + 0.099046f * white;
    p[1] = 0.963f * p[1] + 0.2965164f * white;
    p[2] = 0.57f * p[2] + 1.0526913f * white;
    return clampBipolar (0.2f * (p[0] + p[1] + p[2] + 0.1848f * white));
}

// Whether a mix is loud enough to draw for.
inline bool mixAudible (float mix) noexcept { return mix > 1.0e-5f; }

// voiceNoise with the call's audible mixes given: `White` and `Pink` are mixAudible of
// noise.whiteMix and noise.pinkMix. A loop over a sample's voices takes the tests out this way.
template <bool White, bool Pink>
inline float voiceNoiseOf (float& lowpassState, const NoiseCallValues& noise, std::uint32_t& whiteState, PinkNoiseStates& pinkStates) noexcept
{
    std::uint32_t state = whiteState;
    float n = White ? nextBipolar (state) * noise.whiteMix : 0.0f;
    if (Pink)
    {
        PinkNoiseStates pink = pinkStates;
        n += pinkNoise (state, pink) * noise.pinkMix;
        pinkStates = pink;
    }
    whiteState = state;

    // Silence leaves the colour filter where it was, so a mix brought back resumes smoothly.
    if (std::abs (n) <= 1.0e-6f)
        return n;

    const float lowpass = lowpassState + (noise.colourGain * n - lowpassState) * noise.lowpassCoefficient;
    lowpassState = lowpass;
    return 0.09f * clampBipolar (lowpass);
}

// White and pink noise of one voice sample; 0 mixes draw nothing. Inline, and on local copies of
// the shared states, because the render draws several of these per voice and sample.
inline float voiceNoise (SynthVoice& voice, const NoiseCallValues& noise, std::uint32_t& whiteState, PinkNoiseStates& pinkStates) noexcept
{
    if (mixAudible (noise.whiteMix))
        return mixAudible (noise.pinkMix) ? voiceNoiseOf<true, true> (voice.noiseLowpass, noise, whiteState, pinkStates)
                                          : voiceNoiseOf<true, false> (voice.noiseLowpass, noise, whiteState, pinkStates);
    return mixAudible (noise.pinkMix) ? voiceNoiseOf<false, true> (voice.noiseLowpass, noise, whiteState, pinkStates)
                                      : voiceNoiseOf<false, false> (voice.noiseLowpass, noise, whiteState, pinkStates);
}

// Breath noise of one voice sample while breath is on for the call (breathAmount > 0).
inline float breathNoiseOn (const NoiseCallValues& noise, std::uint32_t& whiteState, PinkNoiseStates& pinkStates) noexcept
{
    std::uint32_t state = whiteState;
    PinkNoiseStates pink = pinkStates;
    const float white = nextBipolar (state);
    const float pinkValue = pinkNoise (state, pink);
    whiteState = state;
    pinkStates = pink;
    return (0.44f * pinkValue + 0.56f * white) * noise.breathAmount;
}

// Breath noise of one voice sample; draws nothing while breath is off for the call.
inline float breathNoise (const NoiseCallValues& noise, std::uint32_t& whiteState, PinkNoiseStates& pinkStates) noexcept
{
    return noise.breathAmount > 0.0f ? breathNoiseOn (noise, whiteState, pinkStates) : 0.0f;
}
} // namespace engine
