#pragma once

#include "engine/model/StringModelBody.h"
#include "engine/model/StringModelExciter.h"
#include "engine/model/StringModelInputs.h"
#include "engine/model/StringModelTypes.h"

struct SynthVoice;

// The string loop: the main string (ringA, read one whole period back, low-passed and fed back
// through a tanh) and the coupled second string (ringB) at its own pitch ratio, and the mix of
// strings, body and exciter that the model returns.
namespace stringmodel
{
constexpr int minDelayLength = 8;
constexpr int maxDelayLength = 4094;

StringShape buildStringShape (int stringType, const ModelValues& m, const ModelInputs& in) noexcept;

// The note's pitch as the model plays it: at least 20 Hz, at most 0.42 of the sample rate.
double modelPitch (double currentPitch, double sampleRate) noexcept;

// Stretch, drift walk and LFO 3 bend the loop's pitch slightly upwards or downwards.
inline double pitchFactor (float stretch, float walk1, float lfo3) noexcept
{
    return 1.0 + static_cast<double> (stretch) * 0.035 + static_cast<double> (walk1) * 0.004 + static_cast<double> (lfo3) * 0.002;
}

// Whole samples per period for a string at `frequency` (kept within 20 Hz .. 0.42 of the sample
// rate), rounded half away from zero and kept within 8..4094. There is no fractional delay.
int delayLength (double frequency, double sampleRate) noexcept;

// The ring position `length` samples behind the write position.
int readPosition (int writePosition, int length) noexcept;

float pickCoefficient (const ExciterRecord& exciter, const ExciterShape& x, const StringShape& strings) noexcept;

// The loop's rates, gains and mix weights: like the body's, the same for every voice while the
// records, LFO 1 and 2 and the mode count hold.
struct LoopCoefficients
{
    float pickRate, highRate;
    float loopGainBase, loopGainOffset;

    float secondPickRate;
    float secondGainOffset, secondLoss, secondFilter, secondDual, secondHarmonic, secondBow, secondDamping;
    float inputFromExc5, inputFromExciter, inputFromExc4, inputFromExc6, inputFromBody, inputFromBands, inputFromModes, inputFromExcitation;
    float secondStretch, level; // level: the body's trim bo9
    float slowRate, coupledDrive;
    float mainFromBody, mainStretch;

    float mixInput, mixMain, mixHigh, mixBody, mixModes, mixCoupled, mixDualShape, mixHarmonicCoupled, mixBowMotion;
    float mixDark4, mixWood1, mixBodyOutput, mixBodyShape;
    float mixGlass2, mixMetal3, mixOvertoneCoupled, mixOvertoneShape;
    float s2, s22, s23, s24, s25, s26, s27;
    float outputGain, outputBalance;
};

// A whole build is the still part and then the moving part (buildModelCoefficients).
// The part that follows from the records alone (of the body's coefficients it reads the still bo4).
void buildStillLoopCoefficients (LoopCoefficients& out, const StringShape& s, const BodyShape& b, const ExciterRecord& exciter,
                                 const BodyCoefficients& body, const ModelInputs& in) noexcept;

// The part that LFO 2 moves, through B and the body's glass and metal weights and level trim:
// the second pick rate, the stretches, the level, the slow rate and every input and mix weight of
// the glass and metal weights. `stretch` is B, LFO 2 included. `out` must hold the still part of the same records, `body` the
// body coefficients of this sample: then this gives bit for bit what a whole build gives.
void moveLoopCoefficients (LoopCoefficients& out, const StringShape& s, const BodyShape& b, const ExciterRecord& exciter,
                           const BodyCoefficients& body, float stretch) noexcept;

// The output's share of one voice's velocity.
float outputVelocityWeight (const ExciterRecord& exciter, float velocity) noexcept;

// The main string's loop filter: advances pickA and pickHigh from the delayed sample and returns
// the loop gain.
float loopFilterStep (float delayed, const LoopCoefficients& k, float thirdEnvelope, SynthVoice& voice) noexcept;

// Runs the second string (`secondLength` samples per period), writes both rings and returns the
// model's output sample.
float stringLoopStep (const LoopCoefficients& k, float outputVelocity, const BodyOutputs& bo, const SampleValues& values,
                      int secondLength, SynthVoice& voice) noexcept;
} // namespace stringmodel
