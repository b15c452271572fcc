#pragma once

#include "engine/model/StringModelExciter.h"
#include "engine/model/StringModelInputs.h"
#include "engine/model/StringModelTypes.h"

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

// The body's rates, gains and weights that follow from the records, LFO 1 and 2 and the mode count
// alone: the same for every voice playing the records, worked out once while those hold. The
// weights bo1..bo5 and the level trim bo9 are among them.
struct BodyCoefficients
{
    float inputRate, inputDrive;
    float highFeed1, lowFeed1;
    float rate1, rate2, rate3, rate4; // body1..body4
    float satDrive1, satDrive2, satDrive3;
    float satWeight1, satWeight2, satWeight3, satWeight4;

    float excitationFromExciter, excitationFromExc4, excitationFromExc5, excitationFromHigh, excitationFromLow;
    int modeCount;
    std::array<float, maxBodyModes> twoRadius;   // 2 r: the feedback before the voice's cos(w)
    std::array<float, maxBodyModes> modeDamping; // r squared
    std::array<float, maxBodyModes> modeInput;
    std::array<float, maxBodyModes> modeOutput;
    float modalDrive;

    std::array<float, 6> bandDrive, bandWeight, bandMix, bandGain;
    std::array<float, 5> outputMix; // sat2, sat1, sat3, sat4, modal sum

    float bo2, bo3, bo4, bo9; // glass, metal and cavity weights and level trim, as the loop reads them
};

// A whole build is the still part and then the moving part (buildModelCoefficients).
// The part that follows from the records alone: every field that neither LFO nor the mode count moves.
void buildStillBodyCoefficients (BodyCoefficients& out, const BodyShape& b, const ExciterRecord& exciter, const ModelInputs& in) noexcept;

// The part that LFO 1, LFO 2 (through B and the glass weight) and the mode count move: the input
// rate, everything of the glass and metal weights bo2 and bo3 (the second and third rates and
// saturations, the resonators' radii and inputs, five band mixes and gains, the level trim) and
// the mode count. `out` must hold the still part of the same records: over any earlier build of
// them this gives bit for bit what a whole build gives.
// `stretch` is B, LFO 2 included.
void moveBodyCoefficients (BodyCoefficients& out, const BodyShape& b, const ExciterRecord& exciter, const StringShape& strings,
                           const ModelInputs& in, float stretch, float lfo1, float lfo2, int modeCount) noexcept;

using ModeFeedback = std::array<float, maxBodyModes>;
using ModeCosineSet = std::array<float, maxBodyModes>;

// One voice's resonator cosines cos(w), all four modes, at the mode frequencies of its pitch
// (`modelPitch`, the model pitch as a float). They follow from the records and the pitch alone, not
// from the LFOs. `cosines` may be null (every cosine is then computed).
ModeCosineSet modeCosines (const BodyCoefficients& k, const BodyShape& b, float modelPitch, double sampleRate, ModeCosines* cosines) noexcept;

// The resonator feedback 2 r cos(w) of the running modes: the shared radii, which move with the
// LFOs, times the voice's cosines.
inline ModeFeedback modeFeedbackFrom (const BodyCoefficients& k, const ModeCosineSet& cosines) noexcept
{
    ModeFeedback feedback {};
    for (int j = 0; j < k.modeCount; ++j)
        feedback[(std::size_t) j] = k.twoRadius[(std::size_t) j] * cosines[(std::size_t) j];
    return feedback;
}

ModeFeedback modeFeedback (const BodyCoefficients& k, const BodyShape& b, float modelPitch, double sampleRate, ModeCosines* cosines) noexcept;

// The body's outputs of one sample that change with it: driven input, modal sum, band sum and body output.
struct BodyOutputs
{
    float bo0; // driven input
    float bo6; // modal sum
    float bo7; // band sum
    float bo8; // body output
};

// Advances bodyInput, body1..body4 and the resonators. Runs after the loop filter: reads the new
// pickA and pickHigh, the exciter's new exc4 and exc5 and the previous pickSlow.
BodyOutputs bodyStep (const BodyCoefficients& k, const ModeFeedback& feedback, float exciterOutput, SynthVoice& voice) noexcept;
} // namespace stringmodel
