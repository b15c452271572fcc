#pragma once

#include "engine/StringModelExciter.h"
#include "engine/StringModelInputs.h"
#include "engine/StringModelTypes.h"

#include <array>

struct SynthVoice;

// The modal body: band followers, up to four two-pole resonators tuned to ratios of the note's
// pitch, and six saturated bands. Its states live in the voice.
namespace stringmodel
{
constexpr int maxBodyModes = 4;

// Resonators that run: the performance mode's lever on the body's cost.
int bodyModeCount (int performanceMode, int activeVoiceCount) noexcept;

BodyShape buildBodyShape (int bodyType, const ModelValues& m, const ModelInputs& in) noexcept;

// The frequency the mode ratios multiply, kept between 36 Hz and 0.16 of the sample rate.
float bodyBaseFrequency (float b8, float cavity, float modelPitch, double sampleRate) noexcept;

// One resonator's frequency, kept between 32 Hz and 0.43 of the sample rate.
float bodyModeFrequency (float baseFrequency, float ratio, double sampleRate) noexcept;

// A voice's resonator cosines for the frequencies they last had: a voice holds its pitch for most
// of a note, so the cosine is recomputed only when a mode's frequency or the sample rate moves.
struct ModeCosines
{
    float cosineFor (int mode, float frequency, double sampleRate) noexcept;

    std::array<float, maxBodyModes> frequencies { -1.0f, -1.0f, -1.0f, -1.0f };
    std::array<float, maxBodyModes> cosines {};
    double cachedSampleRate = 0.0;
};

float modeCosine (float frequency, double sampleRate) noexcept;

// The body's ten outputs of one sample.
struct BodyOutputs
{
    float bo0; // driven input
    float bo1, bo2, bo3, bo4, bo5; // wood, glass, metal, cavity and darkness weights
    float bo6; // modal sum
    float bo7; // band sum
    float bo8; // body output
    float bo9; // level trim
};

// Advances bodyInput, body1..body4 and the resonators. Runs after the loop filter: reads the new
// pickA and pickHigh, the exciter's new exc4 and exc5 and the previous pickSlow. `cosines` may be
// null (every cosine is then computed).
BodyOutputs bodyStep (const BodyShape& b, const ExciterShape& x, const ExciterRecord& exciter, const StringShape& strings,
                      const ModelInputs& in, const SampleValues& values, SynthVoice& voice, ModeCosines* cosines) noexcept;
} // namespace stringmodel
