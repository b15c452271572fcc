#pragma once

#include "engine/StringModel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <emmintrin.h>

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

// The model coefficients of one sample in all four lanes: splatted once per build of the
// coefficients instead of at each use in every group of voices.
class LaneCoefficients
{
public:
    // Splats `model` unless its build `stamp` is the one splatted last (a stamp of 0 always splats).
    void splatFrom (const ModelCoefficients& model, std::uint64_t stamp) noexcept;

    // The lanes of `field`, a float member of `model`, the coefficients splatted last.
    const __m128& of (const ModelCoefficients& model, const float& field) const noexcept
    {
        const auto offset = reinterpret_cast<const char*> (&field) - reinterpret_cast<const char*> (&model);
        return words[static_cast<std::size_t> (offset) / sizeof (float)];
    }

private:
    static_assert (sizeof (ModelCoefficients) % sizeof (float) == 0);
    static constexpr std::size_t numWords = sizeof (ModelCoefficients) / sizeof (float);

    std::uint64_t splatStamp = 0;
    __m128 words[numWords] {};
};

// Advances the model state of `count` voices (1..4) by one sample and writes their outputs to
// `out`. All of them play `records` with `model`, the coefficients of those records for
// `sample` (whose envelope levels are not read: each voice brings its own), splatted in `lanes`.
// The voices must be distinct.
void renderModelLanes (const ModelLaneVoice* voices, int count, const ModelRecords& records, const ModelCoefficients& model,
                       const LaneCoefficients& lanes, const SampleInputs& sample, float* out) noexcept;
} // namespace stringmodel
