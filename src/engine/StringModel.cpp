/*
 * Builds the string model's parameter records and renders one model sample per voice.
 * `buildModelRecords` derives the type indices, then the string, exciter and body shapes.
 * `renderModelSample` works out the per-sample values and advances exciter, loop filter, body and
 * string loop in that order. `ModelCache` rebuilds records only when the inputs differ byte for
 * byte. In the processor, `prepareStringModelForCall` gathers a call's inputs and records once,
 * and `renderStringModel` reuses them for voices on that scene without their own offsets.
 * `finishStringModelCall` clears the scene pointer so later voices go through the cache.
 */
#include "engine/StringModel.h"

#include "core/PluginProcessor.h"
#include "engine/EngineMath.h"
#include "engine/SynthVoice.h"

#include <cstring>
#include <functional>

namespace stringmodel
{
ModelRecords buildModelRecords (const ModelInputs& in) noexcept
{
    // The modulated values are worked out once and shared by all three builders.
    const ModelValues m = in.modulatedValues();

    ModelRecords r;
    r.exciterType = valueToTypeIndex (in.exciterTypeValue);
    r.stringType = valueToTypeIndex (in.stringTypeValue);
    r.bodyType = clampTypeIndex (in.bodyTypeSetting);
    r.strings = buildStringShape (r.stringType, m, in);
    // The exciter is built after the strings because it reads the finished string record.
    r.exciter = buildExciterRecord (r.exciterType, m, in, r.strings);
    r.body = buildBodyShape (r.bodyType, m, in);
    return r;
}

float renderModelSample (SynthVoice& voice, const ModelInputs& in, const ModelRecords& records, const SampleInputs& sample,
                         ModeCosines* cosines) noexcept
{
    const double sampleRate = sample.sampleRate;

    SampleValues v;
    v.ampEnvelope = sample.ampEnvelope;
    v.thirdEnvelope = sample.thirdEnvelope;
    v.lfo1 = sample.lfo1;
    v.lfo2 = sample.lfo2;
    v.lfo3 = sample.lfo3;
    v.sampleRate = sampleRate;
    v.modeCount = sample.modeCount;
    v.velocity = voice.velocity;

    // The velocity-dependent parts of the exciter are completed here, per voice, from the record's
    // velocity-free values.
    const ExciterShape x = exciterShapeFor (records.exciter, v.velocity);
    v.strikeLevel = strikeLevel (records.exciter, v.velocity);
    v.stretch = stretch (records.exciter, v.lfo2);

    const double pitch = modelPitch (voice.currentPitch, sampleRate);
    const double factor = pitchFactor (v.stretch, voice.walk1, v.lfo3);
    v.modelPitch = static_cast<float> (pitch);
    v.pitchFactor = static_cast<float> (factor);
    // The delay length follows the pitch scaled by the stretch factor and the string record's
    // `s0`. The ring is read that many samples behind `writeA`.
    const int length = delayLength (pitch * factor * static_cast<double> (records.strings.s0), sampleRate);
    const float delayed = voice.ringA[static_cast<std::size_t> (readPosition (voice.writeA, length))];

    v.decay = decayEnvelope (v.strikeLevel, voice.age, x.x4, records.exciter.decayScale);
    v.noise = engine::nextBipolar (voice.randomState);
    v.excitation = excitationAmplitude (records.exciter, v.ampEnvelope);
    v.exciterOutput = exciterStep (records.exciterType, x, records.exciter, v, in.shapedMotion, voice);

    v.pickCoefficient = pickCoefficient (records.exciter, x, records.strings);
    // The loop filter runs before the body because the body reads the loop filter's new `pickA`
    // and `pickHigh`.
    v.loopGain = loopFilterStep (delayed, records.exciter, x, records.strings, in, v, voice);

    const BodyOutputs body = bodyStep (records.body, x, records.exciter, records.strings, in, v, voice, cosines);
    return stringLoopStep (records.strings, records.body, x, records.exciter, body, in, v, voice);
}

const ModelRecords& ModelCache::recordsFor (const ModelInputs& in) noexcept
{
    // The first lookup always builds because `valid` starts false. Values that compare equal as
    // floats but differ in bits, such as 0.0 and -0.0, also force a rebuild.
    if (! valid || std::memcmp (&key, &in, sizeof (ModelInputs)) != 0)
    {
        key = in;
        records = buildModelRecords (in);
        valid = true;
    }
    return records;
}
} // namespace stringmodel

//==============================================================================================
static_assert (QuoraneHalmoAudioProcessor::numModelOffsets == stringmodel::numModelParameters);
// Each voice in the processor's array takes the cosine slot at its own index, so the cache needs
// one slot per voice.
static_assert (QuoraneHalmoAudioProcessor::numVoices == stringmodel::ModelCache::numVoiceSlots);

float QuoraneHalmoAudioProcessor::renderStringModel (SynthVoice& voice,
                                                     const MacroScene& scene,
                                                     float ampEnvelopeLevel,
                                                     float thirdEnvelopeLevel,
                                                     float lfo1,
                                                     float lfo2,
                                                     float lfo3,
                                                     const ModelOffsets& modelOffsets,
                                                     int activeVoiceCount)
{
    const double sampleRate = getCurrentSampleRate();
    // A rate that is not above 1, NaN included, returns silence before any voice state moves.
    if (! (sampleRate > 1.0))
        return 0.0f;

    const stringmodel::ModelInputs* inputs = &stringModelCall.inputs;
    const stringmodel::ModelRecords* records = &stringModelCall.records;
    // The prepared records serve a voice only when its scene is the one prepared for this call and
    // its offsets are `noModelOffsets` itself, compared by address. Outside a call `scene` is
    // null, so no real scene matches it.
    if (&scene != stringModelCall.scene || &modelOffsets != &noModelOffsets)
    {
        records = &stringModelCache.recordsFor (stringmodel::gatherModelInputs (settings, scene, modelOffsets));
        // The inputs come from the cache key so that they match the records just returned.
        inputs = &stringModelCache.key;
    }

    stringmodel::SampleInputs sample;
    sample.ampEnvelope = ampEnvelopeLevel;
    sample.thirdEnvelope = thirdEnvelopeLevel;
    sample.lfo1 = lfo1;
    sample.lfo2 = lfo2;
    sample.lfo3 = lfo3;
    sample.sampleRate = sampleRate;
    sample.modeCount = stringmodel::bodyModeCount (performanceModeSetting, activeVoiceCount);

    // A voice outside the processor's own array (a test's) simply computes every cosine.
    stringmodel::ModeCosines* cosines = nullptr;
    const SynthVoice* first = voices.data();
    // `std::less` gives a total order even for pointers outside the array, so this range test is
    // well defined. A voice at `first + 5` uses slot 5.
    if (std::less_equal<const SynthVoice*>() (first, &voice) && std::less<const SynthVoice*>() (&voice, first + numVoices))
        cosines = &stringModelCache.voiceCosines[static_cast<std::size_t> (&voice - first)];

    return stringmodel::renderModelSample (voice, *inputs, *records, sample, cosines);
}

const QuoraneHalmoAudioProcessor::ModelOffsets QuoraneHalmoAudioProcessor::noModelOffsets {};

void QuoraneHalmoAudioProcessor::prepareStringModelForCall (const MacroScene& callScene)
{
    // Gathered with `noModelOffsets`, the same inputs `renderStringModel` would gather for these
    // voices. Going through the cache also leaves the cache keyed on them.
    stringModelCall.inputs = stringmodel::gatherModelInputs (settings, callScene, noModelOffsets);
    stringModelCall.records = stringModelCache.recordsFor (stringModelCall.inputs);
    stringModelCall.scene = &callScene;
}

void QuoraneHalmoAudioProcessor::finishStringModelCall()
{
    // Without a scene, `renderStringModel` takes the cache path for every voice until the next
    // call is prepared.
    stringModelCall.scene = nullptr;
}
