#pragma once

#include "engine/model/StringModelBody.h"
#include "engine/model/StringModelExciter.h"
#include "engine/model/StringModelInputs.h"
#include "engine/model/StringModelLoop.h"
#include "engine/model/StringModelTypes.h"

#include <array>
#include <cstdint>
#include <cstring>

struct SynthVoice;

// One sample of the string model for one voice: the three records built from the parameters,
// then exciter, loop filter, body and string loop in that order.
namespace stringmodel
{
// Everything the parameters decide. Within a render call, with no modulation of the model's
// parameters, this is the same for every voice and every sample.
struct ModelRecords
{
    int exciterType = 0;
    int stringType = 0;
    int bodyType = 0;
    StringShape strings {};
    ExciterRecord exciter {};
    BodyShape body {};

    // Which build of a ModelCache these records are; 0 for records built outside one, which no
    // cache keeps coefficients for.
    std::uint64_t build = 0;
};

ModelRecords buildModelRecords (const ModelInputs& in) noexcept;

// What the render loop hands over per voice and sample besides the voice itself.
struct SampleInputs
{
    float ampEnvelope = 0.0f;
    float thirdEnvelope = 0.0f; // clamped to 0..1 by the caller
    float lfo1 = 0.0f, lfo2 = 0.0f, lfo3 = 0.0f;
    double sampleRate = 44100.0; // above 1 Hz
    int modeCount = maxBodyModes;
};

// Cache keys compare as bits: a NaN input matches itself, and equal bits give equal results.
template <typename T>
bool sameBits (T a, T b) noexcept
{
    return std::memcmp (&a, &b, sizeof (T)) == 0;
}

// The steps' coefficients that follow from the records, LFO 1 and 2 and the mode count: the same
// for every voice that plays the records. With the LFOs still, they hold for a whole render call.
struct ModelCoefficients
{
    float stretch = 0.0f; // B
    ExciterCoefficients exciter {};
    BodyCoefficients body {};
    LoopCoefficients loop {};
};

// A whole build: the part the records alone decide, then the moving part below.
void buildModelCoefficients (ModelCoefficients& out, const ModelInputs& in, const ModelRecords& records, float lfo1, float lfo2,
                             int modeCount) noexcept;

// The part that LFO 1 and 2 and the mode count move (B, the exciter's tone rate, and the moving
// parts of body and loop), built again over `out`, which must hold a build of the same inputs and
// records for any LFO values and mode count: the result is bit for bit a whole build's.
void moveModelCoefficients (ModelCoefficients& out, const ModelInputs& in, const ModelRecords& records, float lfo1, float lfo2,
                            int modeCount) noexcept;

// The words of ModelCoefficients (read as floats, in order) that moveModelCoefficients writes:
// every other word holds from a whole build through any moves over it.
constexpr std::size_t numMovingCoefficientWords = 48;
const std::array<std::uint16_t, numMovingCoefficientWords>& movingCoefficientWords() noexcept;

// The model coefficients of the last records, LFO values and mode count seen. While the LFOs move
// their moving part is rebuilt once per sample and shared by every voice of that sample; what each
// voice adds (VoiceModelCache) does not follow the LFOs and stays kept.
class ModelCoefficientCache
{
public:
    // `stamps` hands out the stamps, unique among all caches whose coefficients one voice may see.
    const ModelCoefficients& coefficientsFor (const ModelInputs& in, const ModelRecords& records, const SampleInputs& sample,
                                              std::uint64_t& stamps) noexcept
    {
        if (! holdFor (records, sample))
            rebuild (in, records, sample, stamps);
        return coefficients;
    }

    std::uint64_t stamp() const noexcept { return currentStamp; }

    // The stamp of the last whole build: while it stays, only the moving words
    // (movingCoefficientWords) differ from that build's.
    std::uint64_t stillStamp() const noexcept { return wholeBuildStamp; }

private:
    bool holdFor (const ModelRecords& records, const SampleInputs& sample) const noexcept
    {
        return currentStamp != 0 && records.build != 0 && records.build == recordsBuild && sameBits (sample.lfo1, lfo1)
               && sameBits (sample.lfo2, lfo2) && sample.modeCount == modeCount;
    }

    void rebuild (const ModelInputs& in, const ModelRecords& records, const SampleInputs& sample, std::uint64_t& stamps) noexcept;

    std::uint64_t currentStamp = 0; // 0: nothing built yet
    std::uint64_t wholeBuildStamp = 0;
    std::uint64_t recordsBuild = 0;
    float lfo1 = 0.0f, lfo2 = 0.0f;
    int modeCount = 0;
    ModelCoefficients coefficients {};
};

// What one voice adds to the model coefficients: its velocity's strike, its pitch's resonator
// cosines, and the output's share of its velocity. None of it moves with the LFOs: it holds while
// the records, the pitch and the velocity do.
struct VoiceCoefficients
{
    double pitch = 0.0; // the model pitch
    ExciterStrike strike {};
    ModeCosineSet modeCosines {};
    float outputVelocity = 0.0f;
};

// Main and second string loop lengths in samples.
struct DelayLengths
{
    int main = minDelayLength;
    int second = minDelayLength;
};

// One voice's coefficients and the few per-sample values that seldom move (loop lengths, the
// exciter's tone sine, the resonator cosines), each kept with the exact inputs it came from, so
// what the cache returns is bit for bit what computing afresh would give.
class VoiceModelCache
{
public:
    // Kept for records of a cache's build (records.build not 0) while the voice's pitch, velocity
    // and the sample rate hold; `model` must be the coefficients of `records`.
    const VoiceCoefficients& coefficientsFor (const ModelRecords& records, const ModelCoefficients& model, const SynthVoice& voice,
                                              double sampleRate) noexcept
    {
        return holdFor (records.build, voice, sampleRate) ? coefficients : rebuild (records, model, voice, sampleRate);
    }

    // Kept while the pitch factor holds and forgotten whenever the coefficients are rebuilt: `pitch`
    // and `strings` must be those of the coefficients last handed out.
    const DelayLengths& lengthsFor (double pitch, double pitchFactor, const StringShape& strings, double sampleRate) noexcept;

    float toneFor (float argument) noexcept;

    // Counts the builds of the coefficients: a copy made at one count holds while it stays.
    std::uint32_t builds() const noexcept { return buildCount; }

private:
    bool holdFor (std::uint64_t recordsBuild, const SynthVoice& voice, double sampleRate) const noexcept;
    const VoiceCoefficients& rebuild (const ModelRecords& records, const ModelCoefficients& model, const SynthVoice& voice,
                                      double sampleRate) noexcept;

    // The inputs the coefficients were worked out from, compared bit for bit.
    std::uint64_t keyRecordsBuild = 0;
    double keyPitch = 0.0;
    double keySampleRate = 0.0;
    float keyVelocity = 0.0f;
    VoiceCoefficients coefficients {};
    ModeCosines cosines;
    std::uint32_t buildCount = 0;

    bool lengthsValid = false;
    double lengthsFactor = 0.0;
    DelayLengths lengths {};

    bool toneValid = false;
    float toneArgument = 0.0f;
    float tone = 0.0f;
};

// Advances the voice's model state by one sample and returns the model's output, everything
// worked out afresh: the plain form, which the cached one matches bit for bit.
float renderModelSample (SynthVoice& voice, const ModelInputs& in, const ModelRecords& records, const SampleInputs& sample) noexcept;

// The same from the model coefficients of `records` and the voice's cache.
float renderModelSample (SynthVoice& voice, const ModelRecords& records, const ModelCoefficients& model, const SampleInputs& sample,
                         VoiceModelCache& cache) noexcept;

// The inputs, records and coefficients of one render call for voices without model offsets of
// their own: gathered once per call rather than once per voice and sample. `scene` is the call's
// scene while the call runs, null otherwise.
struct CallRecords
{
    const MacroScene* scene = nullptr;
    ModelInputs inputs {};
    ModelRecords records {};
    ModelCoefficientCache coefficients;
};

// One voice's own records and their coefficients, for a voice whose model parameters are routed:
// the inputs are the call's with the voice's offsets in place of none, which is what gathering
// them for the voice gives. Compared bit for bit with the offsets and the call's records build
// they were last built for, so they are exactly what a build afresh gives.
class VoiceRecords
{
public:
    // `callBuild` is the build of the records of `callInputs` (never 0).
    const ModelRecords& recordsFor (const ModelInputs& callInputs, std::uint64_t callBuild, const std::array<float, numModelParameters>& offsets,
                                    std::uint64_t& stamps) noexcept;

    // The inputs of the records last handed out.
    const ModelInputs& inputs() const noexcept { return key; }

    ModelCoefficientCache coefficients;

private:
    std::uint64_t keyCallBuild = 0; // 0: nothing built yet
    ModelInputs key {};
    ModelRecords records {};
};

// The records of the last parameter set seen with their coefficients, and each voice's cache.
// Looking the records up compares the inputs bit for bit, so the output is exactly that of
// rebuilding them every sample.
struct ModelCache
{
    static constexpr int numVoiceSlots = 32;

    const ModelRecords& recordsFor (const ModelInputs& in) noexcept;

    bool valid = false;
    ModelInputs key {};
    ModelRecords records {};
    ModelCoefficientCache coefficients;
    std::uint64_t stamps = 0; // for records builds and coefficient stamps alike
    std::array<VoiceModelCache, numVoiceSlots> voices {};
    std::array<VoiceRecords, numVoiceSlots> voiceRecords {}; // for voices with routed offsets in the held lanes
};
} // namespace stringmodel
