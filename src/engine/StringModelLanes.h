#pragma once

#include "engine/StringModel.h"

struct SynthVoice;

// The string model of four voices side by side, one voice per lane of an SSE2 register. Every
// lane takes the steps of renderModelSample (StringModel.h) in the same order and with the same
// float and double operations, so each voice's output and state match the one-voice form bit for
// bit; the one-voice form stays the reference the tests hold the lanes to.
namespace stringmodel
{
constexpr int modelLaneCount = 4;

// One voice of a group: its model cache and this sample's envelope levels.
struct ModelLaneVoice
{
    SynthVoice* voice = nullptr;
    VoiceModelCache* cache = nullptr;
    float ampEnvelope = 0.0f;
    float thirdEnvelope = 0.0f; // clamped to 0..1 by the caller
};

// Advances the model state of `count` voices (1..4) by one sample and writes their outputs to
// `out`. All of them play `records` with `model`, the coefficients of those records for
// `sample` (whose envelope levels are not read: each voice brings its own). The voices must be
// distinct.
void renderModelLanes (const ModelLaneVoice* voices, int count, const ModelRecords& records, const ModelCoefficients& model,
                       const SampleInputs& sample, float* out) noexcept;
} // namespace stringmodel
