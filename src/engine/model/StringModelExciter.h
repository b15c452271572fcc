#pragma once

#include "engine/model/StringModelInputs.h"
#include "engine/model/StringModelLaneRegisters.h"
#include "engine/model/StringModelTypes.h"

#include <cmath>
#include <emmintrin.h>
#include <initializer_list>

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

// Below e^-104 the float of the decay is 0: exponents under this give 0 without working it out.
constexpr double decayFloor = -110.0;

// e^x of two doubles, for the decay envelope: 2^k times the series of the remainder, within a few
// units in the last place of a double. The float taken from it is the float of the exact value
// unless that lies within a few parts in 10^16 of a float rounding midpoint, and then at most one
// unit in the last place off. Arguments are held to -120..700 (a NaN stays NaN), which covers
// every exponent whose float is neither 0 nor infinite.
inline __attribute__ ((always_inline)) __m128d decayExpLanes (__m128d x) noexcept
{
    return sse2Math::decayExpWith<Sse2Doubles> (x);
}

// The decay of an exponent: 0 below decayFloor, else the float of e^exponent.
inline float decayOf (double exponent) noexcept
{
    return exponent < decayFloor ? 0.0f : _mm_cvtss_f32 (_mm_cvtpd_ps (decayExpLanes (_mm_set_sd (exponent))));
}

// The decay envelope of one voice, its rate worked out once: the voice's age is the only input
// that moves from sample to sample.
struct DecayEnvelope
{
    DecayEnvelope() = default;
    DecayEnvelope (float strike, float x4, float decayScale) noexcept;

    double exponentAt (double ageSeconds) const noexcept { return negativeRate * ageSeconds * x4 * decayScale; }

    float at (double ageSeconds) const noexcept { return decayOf (exponentAt (ageSeconds)); }

    double negativeRate = 0.0;
    double x4 = 0.0;
    double decayScale = 0.0;
};

inline float excitationAmplitude (const ExciterRecord& record, float ampEnvelope) noexcept
{
    return record.amplitudeWeight * ampEnvelope * record.motionGain;
}

// The exciter step's rates and weights that follow from the records and LFO 2 alone: the same for
// every voice playing the records, worked out once while those hold.
struct ExciterCoefficients
{
    float rate3, rate4, rate5, rate6; // exc3..exc6
    float blur;         // x7
    float slowInput;    // kIn
    float slowBlend;    // exc2's share in exc3
    float blendInput;   // kBlend
    float sendInput;    // exc1's share in exc4
    float drive;        // kDrive
    float sustainInput; // kSus and friction

    float toneRate;     // the tone sine's multiple of the voice's sine phase
    float friction;     // x9
    float motionWeight;
    float sustainGain;
    float thumpDrive, thump;
    float slowWeight, slowShape;
    float midWeight, midShape;
    float driveWeight, driveShape;
    float strikeShape;
    float burst, burstWeight;
};

// The tone sine's rate: of the exciter's coefficients the only one that LFO 2 (through B) moves.
float exciterToneRate (const ExciterRecord& record, float stretch) noexcept;

// Every coefficient but the tone rate (exciterToneRate): they follow from the records alone.
void buildExciterCoefficients (ExciterCoefficients& out, int exciterType, const ExciterRecord& record, float shapedMotion) noexcept;

// What one voice's velocity adds: its strike level and what follows from it.
struct ExciterStrike
{
    float rate1, rate2;   // exc1, exc2
    float level;          // S
    float velocityWeight; // the velocity's share of the strike weight
    float toneLevel;
    float thumpVelocity;
    float floorWeight;    // x2's noise floor
    DecayEnvelope decay;
};

ExciterStrike exciterStrike (const ExciterRecord& record, float velocity) noexcept;

// Advances exc1..exc6 and returns the exciter output. Reads noise, amp envelope, decay envelope,
// excitation amplitude and the tone sine from `values`.
float exciterStep (const ExciterCoefficients& k, const ExciterStrike& strike, const SampleValues& values, SynthVoice& voice) noexcept;
} // namespace stringmodel
