#pragma once

#include "engine/StringModelBody.h"
#include "engine/StringModelExciter.h"
#include "engine/StringModelInputs.h"
#include "engine/StringModelTypes.h"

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
double pitchFactor (float stretch, float walk1, float lfo3) noexcept;

// Whole samples per period for a string at `frequency` (kept within 20 Hz .. 0.42 of the sample
// rate), rounded half away from zero and kept within 8..4094. There is no fractional delay.
int delayLength (double frequency, double sampleRate) noexcept;

// The ring position `length` samples behind the write position.
int readPosition (int writePosition, int length) noexcept;

float pickCoefficient (const ExciterRecord& exciter, const ExciterShape& x, const StringShape& strings) noexcept;

// The main string's loop filter: advances pickA and pickHigh from the delayed sample and returns
// the loop gain.
float loopFilterStep (float delayed, const ExciterRecord& exciter, const ExciterShape& x, const StringShape& strings,
                      const ModelInputs& in, const SampleValues& values, SynthVoice& voice) noexcept;

// Runs the second string, writes both rings and returns the model's output sample.
float stringLoopStep (const StringShape& s, const BodyShape& b, const ExciterShape& x, const ExciterRecord& exciter,
                      const BodyOutputs& bo, const ModelInputs& in, const SampleValues& values, SynthVoice& voice) noexcept;
} // namespace stringmodel
