#pragma once

#include "engine/StringModelInputs.h"
#include "engine/StringModelTypes.h"

struct SynthVoice;

// The exciter: the strike or bow that feeds the strings. Its record follows the parameters; its
// filter states exc1..exc6 live in the voice.
namespace stringmodel
{
// The exciter's record and the excitation values that hold while the parameters do. The parts
// that depend on the voice's velocity are completed per voice (exciterShapeFor, strikeLevel).
struct ExciterRecord
{
    ExciterShape shape {};       // x2 completed by exciterShapeFor
    float x2WithoutEnergy = 0.0f;
    float energyWithoutVelocity = 0.0f;
    float exciterVelocity = 0.0f; // m("halmoExciterVelocity")
    float strikeWithoutVelocity = 0.0f;
    float strikeVelocityWeight = 0.0f;

    float bodyDrive = 0.0f;      // Y
    float brightness = 0.0f;     // L
    float lossMix = 0.0f;        // K
    float stretchWithoutLfo = 0.0f;
    float decayScale = 0.0f;     // k of the decay envelope
    float amplitudeWeight = 0.0f; // x3 + s10' + s24' 0.2
    float motionGain = 0.0f;     // the shaped motion's share of the excitation amplitude
};

// `strings` is the adjusted string record of the same sample.
ExciterRecord buildExciterRecord (int exciterType, const ModelValues& m, const ModelInputs& in, const StringShape& strings) noexcept;

ExciterShape exciterShapeFor (const ExciterRecord& record, float velocity) noexcept;
float strikeLevel (const ExciterRecord& record, float velocity) noexcept;
float stretch (const ExciterRecord& record, float lfo2) noexcept;

// The strike's envelope: 1 at the note's start, dying at 22 to 76 per second times x4 and k.
float decayEnvelope (float strike, double ageSeconds, float x4, float decayScale) noexcept;

float excitationAmplitude (const ExciterRecord& record, float ampEnvelope) noexcept;

// Advances exc1..exc6 and returns the exciter output. Reads noise, strike level, stretch,
// amp envelope, decay envelope, excitation amplitude and velocity from `values`.
float exciterStep (int exciterType, const ExciterShape& x, const ExciterRecord& record, const SampleValues& values,
                   float shapedMotion, SynthVoice& voice) noexcept;
} // namespace stringmodel
