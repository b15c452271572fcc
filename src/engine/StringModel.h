#pragma once

#include "engine/StringModelBody.h"
#include "engine/StringModelExciter.h"
#include "engine/StringModelInputs.h"
#include "engine/StringModelLoop.h"
#include "engine/StringModelTypes.h"

#include <array>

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

// Advances the voice's model state by one sample and returns the model's output. `cosines` may be
// null; with it, resonator cosines are reused while their frequencies hold.
float renderModelSample (SynthVoice& voice, const ModelInputs& in, const ModelRecords& records, const SampleInputs& sample,
                         ModeCosines* cosines) noexcept;

// The inputs and records of one render call for voices without model offsets of their own:
// gathered once per call rather than once per voice and sample. `scene` is the call's scene while
// the call runs, null otherwise.
struct CallRecords
{
    const MacroScene* scene = nullptr;
    ModelInputs inputs {};
    ModelRecords records {};
};

// The records of the last parameter set seen, and each voice's resonator cosines. Looking the
// records up compares the inputs bit for bit, so the output is exactly that of rebuilding them
// every sample.
struct ModelCache
{
    static constexpr int numVoiceSlots = 32;

    const ModelRecords& recordsFor (const ModelInputs& in) noexcept;

    bool valid = false;
    ModelInputs key {};
    ModelRecords records {};
    std::array<ModeCosines, numVoiceSlots> voiceCosines {};
};
} // namespace stringmodel
