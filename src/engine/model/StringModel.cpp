/*
 * Turns gathered model inputs into records (types and shapes), then into coefficients split into a
 * still part and a moving part that follows the LFOs and the mode count, then into per-voice
 * values keyed by pitch, velocity and sample rate, and renders one string-model sample per voice.
 * Each layer is memoised: records carry a build stamp drawn from one shared counter, coefficient
 * caches rebuild only their moving part while that stamp holds, and voice caches key on the stamp
 * plus bit-exact voice values. The Engine entry points run in order per call:
 * prepareStringModelForCall fixes the call's inputs and records for one scene,
 * holdStringModelLanes may bind voices to held lanes, the renders read these, and
 * finishStringModelCall drops the scene and ends the held lanes. Voices with routed model offsets,
 * or whose scene was not prepared, get records of their own from per-voice records or from the
 * shared model cache.
 */
#include "engine/model/StringModel.h"

#include "engine/Engine.h"
#include "engine/lanes/EngineMath.h"
#include "engine/model/StringModelLanes.h"
#include "engine/model/StringModelTone.h"
#include "engine/voice/SynthVoice.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <algorithm>
#include <functional>

namespace stringmodel
{
// Type indices come first because the string, exciter and body shapes each take them; the exciter
// record also reads the finished string shape, so strings must be built before it. The build field
// is not assigned here; the record caches stamp it after building.
ModelRecords buildModelRecords (const ModelInputs& in) noexcept
{
    // Modulated values are read once and shared by all three shape builders.
    const ModelValues m = in.modulatedValues();

    ModelRecords r;
    r.exciterType = valueToTypeIndex (in.exciterTypeValue);
    r.stringType = valueToTypeIndex (in.stringTypeValue);
    r.bodyType = clampTypeIndex (in.bodyTypeSetting);
    r.strings = buildStringShape (r.stringType, m, in);
    r.exciter = buildExciterRecord (r.exciterType, m, in, r.strings);
    r.body = buildBodyShape (r.bodyType, m, in);
    return r;
}

// Full build: the still exciter, body and loop parts first, then the moving part on top. Body
// comes before loop because the still loop coefficients read the finished k.body.
void buildModelCoefficients (ModelCoefficients& k, const ModelInputs& in, const ModelRecords& records, float lfo1, float lfo2,
                             int modeCount) noexcept
{
    buildExciterCoefficients (k.exciter, records.exciterType, records.exciter, in.shapedMotion);
    buildStillBodyCoefficients (k.body, records.body, records.exciter, in);
    buildStillLoopCoefficients (k.loop, records.strings, records.body, records.exciter, k.body, in);
    // The moving step is shared with the partial rebuild, so a full and a partial build give the
    // same moving words for the same LFOs and mode count.
    moveModelCoefficients (k, in, records, lfo1, lfo2, modeCount);
}

// Recomputes the moving words only; the still part of k must already hold values built from these
// same records. stretch comes first because the tone rate, body and loop all read it, and the body
// moves before the loop, which reads k.body.
void moveModelCoefficients (ModelCoefficients& k, const ModelInputs& in, const ModelRecords& records, float lfo1, float lfo2,
                            int modeCount) noexcept
{
    k.stretch = stretch (records.exciter, lfo2);
    k.exciter.toneRate = exciterToneRate (records.exciter, k.stretch);
    moveBodyCoefficients (k.body, records.body, records.exciter, records.strings, in, k.stretch, lfo1, lfo2, modeCount);
    moveLoopCoefficients (k.loop, records.strings, records.body, records.exciter, k.body, k.stretch);
}

// Every rebuild takes a fresh value of the shared counter as currentStamp, so readers can tell the
// coefficients changed; wholeBuildStamp keeps the stamp of the last rebuild that also redid the
// still part.
void ModelCoefficientCache::rebuild (const ModelInputs& in, const ModelRecords& records, const SampleInputs& sample,
                                     std::uint64_t& stamps) noexcept
{
    // Records of the build the coefficients hold were gathered from the same inputs: only the
    // LFOs or the mode count moved, and only their part is built again.
    const bool sameRecords = currentStamp != 0 && records.build != 0 && records.build == recordsBuild;
    // The test above reads currentStamp before it is replaced here: 0 means nothing was built yet,
    // and a record build of 0 never matches, so unstamped records always force a full build.
    currentStamp = ++stamps;
    recordsBuild = records.build;
    lfo1 = sample.lfo1;
    lfo2 = sample.lfo2;
    modeCount = sample.modeCount;
    // Example: records stamped 7 rebuilt twice with different LFOs take the full path the first
    // time (recordsBuild held another build) and the move path the second, leaving wholeBuildStamp
    // at the first of the two stamps.
    if (sameRecords)
        moveModelCoefficients (coefficients, in, records, lfo1, lfo2, modeCount);
    else
    {
        buildModelCoefficients (coefficients, in, records, lfo1, lfo2, modeCount);
        wholeBuildStamp = currentStamp;
    }
}

namespace
{
// Index of a field counted in floats from the start of ModelCoefficients, so each listed field
// must sit on a float boundary; with 4-byte floats, offset 12 is word 3.
constexpr std::uint16_t wordAt (std::size_t offset) noexcept
{
    return static_cast<std::uint16_t> (offset / sizeof (float));
}

// Field by field what moveModelCoefficients, moveBodyCoefficients and moveLoopCoefficients write.
constexpr std::array<std::uint16_t, numMovingCoefficientWords> listMovingWords() noexcept
{
    using K = ModelCoefficients;
    std::array<std::uint16_t, numMovingCoefficientWords> words {};
    std::size_t n = 0;
    const auto add = [&words, &n] (std::size_t offset) { words[n++] = wordAt (offset); };
    add (offsetof (K, stretch));
    add (offsetof (K, exciter.toneRate));

    // Only bandMix elements 1, 2 and 5 and bandGain elements 0, 1, 2, 4 and 5 move; the other
    // elements are left to the still part and are not listed.
    for (const auto offset : { offsetof (K, body.inputRate), offsetof (K, body.rate2), offsetof (K, body.rate3), offsetof (K, body.satDrive2),
                               offsetof (K, body.satDrive3), offsetof (K, body.satWeight2), offsetof (K, body.satWeight3),
                               offsetof (K, body.modeCount), offsetof (K, body.bandMix) + 1 * sizeof (float),
                               offsetof (K, body.bandMix) + 2 * sizeof (float), offsetof (K, body.bandMix) + 5 * sizeof (float),
                               offsetof (K, body.bandGain) + 0 * sizeof (float), offsetof (K, body.bandGain) + 1 * sizeof (float),
                               offsetof (K, body.bandGain) + 2 * sizeof (float), offsetof (K, body.bandGain) + 4 * sizeof (float),
                               offsetof (K, body.bandGain) + 5 * sizeof (float), offsetof (K, body.bo2), offsetof (K, body.bo3),
                               offsetof (K, body.bo9) })
        add (offset);
    // The per-mode arrays are listed interleaved by mode: mode 0's twoRadius, modeDamping and
    // modeInput, then mode 1's, and so on up to maxBodyModes.
    for (std::size_t j = 0; j < static_cast<std::size_t> (maxBodyModes); ++j)
        for (const auto offset : { offsetof (K, body.twoRadius), offsetof (K, body.modeDamping), offsetof (K, body.modeInput) })
            add (offset + j * sizeof (float));

    for (const auto offset : { offsetof (K, loop.secondPickRate), offsetof (K, loop.inputFromExc5), offsetof (K, loop.inputFromBands),
                               offsetof (K, loop.inputFromModes), offsetof (K, loop.secondStretch), offsetof (K, loop.level),
                               offsetof (K, loop.slowRate), offsetof (K, loop.mainStretch), offsetof (K, loop.mixModes),
                               offsetof (K, loop.mixCoupled), offsetof (K, loop.mixHarmonicCoupled), offsetof (K, loop.mixGlass2),
                               offsetof (K, loop.mixMetal3), offsetof (K, loop.mixOvertoneShape), offsetof (K, loop.outputBalance) })
        add (offset);
    // A list that falls short of numMovingCoefficientWords comes back as all zeros, whose repeated
    // entries then fail the static_assert below.
    return n == numMovingCoefficientWords ? words : std::array<std::uint16_t, numMovingCoefficientWords> {};
}

// Pairwise check run at compile time only; besides duplicates it also catches a short list through
// the zero-filled result above.
constexpr bool listedOnceEach (const std::array<std::uint16_t, numMovingCoefficientWords>& words) noexcept
{
    for (std::size_t i = 0; i < words.size(); ++i)
        for (std::size_t j = i + 1; j < words.size(); ++j)
            if (words[i] == words[j])
                return false;
    return true;
}

// Built once at compile time; the single static array is handed out by reference and lives for the
// whole program.
constexpr auto movingWords = listMovingWords();
static_assert (listedOnceEach (movingWords), "every moving word is listed once, numMovingCoefficientWords counting them");
} // namespace

const std::array<std::uint16_t, numMovingCoefficientWords>& movingCoefficientWords() noexcept
{
    return movingWords;
}

// True only when the cached voice coefficients came from the same nonzero record build and from
// bit-identical pitch, sample rate and velocity; any change, even one glide step in currentPitch,
// fails it.
bool VoiceModelCache::holdFor (std::uint64_t recordsBuild, const SynthVoice& voice, double rate) const noexcept
{
    return recordsBuild != 0 && recordsBuild == keyRecordsBuild && sameBits (voice.currentPitch, keyPitch) && sameBits (rate, keySampleRate)
           && sameBits (voice.velocity, keyVelocity);
}

// The key is stored before computing so holdFor matches on the next sample; the delay lengths,
// which depend on pitch and rate, are invalidated, while the tone memo is left alone because it
// keys on its own argument.
const VoiceCoefficients& VoiceModelCache::rebuild (const ModelRecords& records, const ModelCoefficients& model, const SynthVoice& voice,
                                                   double rate) noexcept
{
    keyRecordsBuild = records.build;
    keyPitch = voice.currentPitch;
    keySampleRate = rate;
    keyVelocity = voice.velocity;
    lengthsValid = false;
    if (++buildCount == 0) // 0 stands for no copy
        buildCount = 1;

    VoiceCoefficients& k = coefficients;
    k.pitch = modelPitch (voice.currentPitch, rate);
    k.strike = exciterStrike (records.exciter, voice.velocity);
    // modeCosines gets the cache's own cosines buffer and the model pitch narrowed to float.
    k.modeCosines = modeCosines (model.body, records.body, static_cast<float> (k.pitch), rate, &cosines);
    k.outputVelocity = outputVelocityWeight (records.exciter, voice.velocity);
    return k;
}

// Memoised on factor alone: pitch, strings and rate belong to the key that rebuild stores, and
// rebuild clears lengthsValid whenever it runs, so callers must pass the pitch of the current
// voice coefficients.
const DelayLengths& VoiceModelCache::lengthsFor (double pitch, double factor, const StringShape& strings, double rate) noexcept
{
    if (! lengthsValid || ! sameBits (factor, lengthsFactor))
    {
        lengthsValid = true;
        lengthsFactor = factor;
        lengths.main = delayLength (pitch * factor * static_cast<double> (strings.s0), rate);
        // The second string reads pitch and factor as floats.
        const double f2 = static_cast<double> (static_cast<float> (pitch)) * static_cast<double> (static_cast<float> (factor))
                          * static_cast<double> (strings.s1);
        lengths.second = delayLength (f2, rate);
    }
    return lengths;
}

// Keeps one toneSine result; a bit-identical argument on the next call returns it without
// computing the sine again.
float VoiceModelCache::toneFor (float argument) noexcept
{
    if (! toneValid || ! sameBits (argument, toneArgument))
    {
        toneValid = true;
        toneArgument = argument;
        tone = toneSine (argument);
    }
    return tone;
}

// Self-contained variant: builds full coefficients and a throwaway voice cache on every call, so
// nothing is reused from one sample to the next.
float renderModelSample (SynthVoice& voice, const ModelInputs& in, const ModelRecords& records, const SampleInputs& sample) noexcept
{
    ModelCoefficients model;
    buildModelCoefficients (model, in, records, sample.lfo1, sample.lfo2, sample.modeCount);
    VoiceModelCache fresh;
    return renderModelSample (voice, records, model, sample, fresh);
}

// Per-sample step: voice coefficients from the cache, the pitch factor from stretch, walk1 and
// lfo3, the delay lengths, then the exciter, loop filter, body and string loop steps in that
// order, each fed by what the earlier ones left in v or in voice.
float renderModelSample (SynthVoice& voice, const ModelRecords& records, const ModelCoefficients& model, const SampleInputs& sample,
                         VoiceModelCache& cache) noexcept
{
    const VoiceCoefficients& k = cache.coefficientsFor (records, model, voice, sample.sampleRate);

    const double factor = pitchFactor (model.stretch, voice.walk1, sample.lfo3);
    const DelayLengths& lengths = cache.lengthsFor (k.pitch, factor, records.strings, sample.sampleRate);
    // Read before the steps below, which take voice by reference, so it sees the ring as earlier
    // samples left it.
    const float delayed = voice.ringA[static_cast<std::size_t> (readPosition (voice.writeA, lengths.main))];

    SampleValues v;
    v.ampEnvelope = sample.ampEnvelope;
    v.thirdEnvelope = sample.thirdEnvelope;
    v.decay = k.strike.decay.at (voice.age);
    v.noise = engine::nextBipolar (voice.randomState);
    v.excitation = excitationAmplitude (records.exciter, v.ampEnvelope);
    // The tone argument is the exciter tone rate times the voice's sine phase, memoised per voice
    // in the cache.
    v.tone = cache.toneFor (model.exciter.toneRate * static_cast<float> (voice.sinePhase));
    v.exciterOutput = exciterStep (model.exciter, k.strike, v, voice);
    v.loopGain = loopFilterStep (delayed, model.loop, v.thirdEnvelope, voice);

    const BodyOutputs body = bodyStep (model.body, modeFeedbackFrom (model.body, k.modeCosines), v.exciterOutput, voice);
    return stringLoopStep (model.loop, k.outputVelocity, body, v, lengths.second, voice);
}

// Records for a voice with routed offsets: rebuilt when the call changes (a new callBuild) or when
// the offsets differ from the last ones; the same offsets within a call reuse the records and
// their build stamp, which lets the voice's coefficient cache take its move-only path.
const ModelRecords& VoiceRecords::recordsFor (const ModelInputs& callInputs, std::uint64_t callBuild,
                                              const std::array<float, numModelParameters>& offsets, std::uint64_t& stamps) noexcept
{
    // A new call's records bring their inputs; within a call only the offsets move.
    const bool newCall = callBuild != keyCallBuild;
    // memcmp compares raw bits, so offsets of 0.0 and -0.0 count as different and cause a rebuild.
    if (newCall || std::memcmp (key.offsets.data(), offsets.data(), sizeof (key.offsets)) != 0)
    {
        // On a new call the whole key is replaced from the call's inputs; within a call only the
        // offsets are overwritten and the rest of the key stays.
        if (newCall)
            key = callInputs;
        key.offsets = offsets;
        records = buildModelRecords (key);
        // A fresh stamp from the shared counter makes coefficient caches keyed on the old build
        // see the change.
        records.build = ++stamps;
        keyCallBuild = callBuild;
    }
    return records;
}

// Shared records keyed on the whole ModelInputs by raw bytes; valid covers the first call, before
// key holds anything.
const ModelRecords& ModelCache::recordsFor (const ModelInputs& in) noexcept
{
    if (! valid || std::memcmp (&key, &in, sizeof (ModelInputs)) != 0)
    {
        key = in;
        records = buildModelRecords (in);
        records.build = ++stamps;
        valid = true;
    }
    return records;
}
} // namespace stringmodel

//==============================================================================================
static_assert (Engine::numModelOffsets == stringmodel::numModelParameters);
// Voice caches are indexed by a voice's position in voices, so both arrays must have the same
// length.
static_assert (Engine::numVoices == stringmodel::ModelCache::numVoiceSlots);

// One voice, one sample, outside the side-by-side lanes. The negated test returns 0 for any rate
// not above 1, NaN included.
float Engine::renderStringModel (SynthVoice& voice,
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
    if (! (sampleRate > 1.0))
        return 0.0f;

    const stringmodel::ModelInputs* inputs = &stringModelCall.inputs;
    const stringmodel::ModelRecords* records = &stringModelCall.records;
    stringmodel::ModelCoefficientCache* coefficients = &stringModelCall.coefficients;
    // The call's prepared inputs serve only the prepared scene with no routed offsets, both
    // checked by address; any other case gathers inputs now, and ModelCache reuses its records and
    // coefficients while those inputs stay byte-identical.
    if (&scene != stringModelCall.scene || &modelOffsets != &noModelOffsets)
    {
        records = &stringModelCache.recordsFor (stringmodel::gatherModelInputs (settings, scene, modelOffsets));
        inputs = &stringModelCache.key;
        coefficients = &stringModelCache.coefficients;
    }

    stringmodel::SampleInputs sample;
    sample.ampEnvelope = ampEnvelopeLevel;
    sample.thirdEnvelope = thirdEnvelopeLevel;
    sample.lfo1 = lfo1;
    sample.lfo2 = lfo2;
    sample.lfo3 = lfo3;
    sample.sampleRate = sampleRate;
    // The mode count depends on the performance setting and on how many voices are active.
    sample.modeCount = stringmodel::bodyModeCount (performanceModeSetting, activeVoiceCount);

    const auto& model = coefficients->coefficientsFor (*inputs, *records, sample, stringModelCache.stamps);

    // A voice outside the processor's own array (a test's) keeps nothing of its own.
    const SynthVoice* first = voices.data();
    // std::less and std::less_equal give a total order over pointers, so the range test holds for
    // a voice lying outside the array; the fourth voice, for example, gives index 3 and uses
    // stringModelCache.voices[3].
    if (std::less_equal<const SynthVoice*>() (first, &voice) && std::less<const SynthVoice*>() (&voice, first + numVoices))
        return stringmodel::renderModelSample (voice, *records, model, sample,
                                               stringModelCache.voices[static_cast<std::size_t> (&voice - first)]);

    // A voice from outside gets a fresh cache, so its voice coefficients are built again on every
    // sample.
    stringmodel::VoiceModelCache fresh;
    return stringmodel::renderModelSample (voice, *records, model, sample, fresh);
}

// Shared marker for "no routed offsets"; it is compared by address throughout, never by value.
const Engine::ModelOffsets Engine::noModelOffsets {};

// Must run before the call's renders, which use stringModelCall only while its scene pointer
// equals the scene they are given. The records are copied out of the shared cache, so later
// rebuilds of that cache leave them unchanged.
void Engine::prepareStringModelForCall (const MacroScene& callScene)
{
    stringModelCall.inputs = stringmodel::gatherModelInputs (settings, callScene, noModelOffsets);
    stringModelCall.records = stringModelCache.recordsFor (stringModelCall.inputs);
    stringModelCall.scene = &callScene;
}

// Clearing the scene makes later renders gather their own inputs until the next prepare; held
// lanes end with the call and every voice's lane entry goes back to -1 (no lane).
void Engine::finishStringModelCall()
{
    stringModelCall.scene = nullptr;
    if (heldModelLanes.holding())
    {
        heldModelLanes.endCall();
        heldModelLane.fill (-1);
    }
}

// Binds the call's voices to held lanes in call order: lane c gets voice callVoiceIndices[c] and
// its voice cache, and heldModelLane maps the voice index back to c. Indices must be valid voice
// positions; a count above numVoices is cut.
void Engine::holdStringModelLanes (const int* callVoiceIndices, int count, bool callModulationOff, bool routedVoices)
{
    std::array<SynthVoice*, numVoices> laneVoices {};
    std::array<stringmodel::VoiceModelCache*, numVoices> caches {};
    heldModelLane.fill (-1);
    count = std::min (count, numVoices);
    // A voice's velocity and pitch change only when a note starts, between calls, except where
    // its pitch still glides towards its target; without modulation its walk rests at 0 (the
    // sources set it so before the model runs).
    bool keysSteady = callModulationOff;
    // One voice still gliding towards its target pitch makes the whole call unsteady.
    for (int c = 0; c < count; ++c)
    {
        const auto v = static_cast<std::size_t> (callVoiceIndices[c]);
        laneVoices[(std::size_t) c] = &voices[v];
        caches[(std::size_t) c] = &stringModelCache.voices[v];
        heldModelLane[v] = static_cast<std::int8_t> (c);
        keysSteady = keysSteady && voices[v].currentPitch == voices[v].targetPitch;
    }
    heldModelLanes.beginCall (laneVoices.data(), caches.data(), count, keysSteady, heldVoiceRows.rows(), routedVoices);
}

// Fills each sounding voice's sum from its sources plus its model sample. A fast path renders the
// whole call in the held lanes; otherwise each voice goes to its held lane, to lanes gathered for
// this sample, or to a single render.
void Engine::renderStringModels (const RenderCall& call, const SampleModulation& modulation,
                                                     const std::array<SynthVoice*, numVoices>& soundingVoices,
                                                     std::array<VoiceSourceSample, numVoices>& soundingSources, int soundingCount)
{
    std::array<float, numVoices> heldOut;
    const double sampleRate = getCurrentSampleRate();

    // What the side-by-side model reads of this sample besides each voice's own values.
    const auto sampleInputs = [&]
    {
        stringmodel::SampleInputs sample;
        sample.lfo1 = modulation.lfo1;
        sample.lfo2 = modulation.lfo2;
        sample.lfo3 = modulation.lfo3;
        sample.sampleRate = sampleRate;
        sample.modeCount = stringmodel::bodyModeCount (performanceModeSetting, call.activeVoices);
        return sample;
    };

    // The usual sample of a held call: its voices sound in call order, all held, so sounding voice
    // k is held lane k. A voice with model offsets of its own (routed) plays its own records and
    // coefficients in its lane; the others play the call's. Where the held control holds, its rows
    // are the sources' envelopes.
    std::uint32_t running = 0, routed = 0;
    // Bit k of running marks sounding voice k whose model runs, and routed is the subset with
    // offsets of their own; 1u << k needs k below 32.
    for (int k = 0; k < soundingCount; ++k)
    {
        const auto& sources = soundingSources[(size_t) k];
        running |= sources.modelRuns ? 1u << k : 0u;
        routed |= sources.modelRuns && sources.modelOffsets != &noModelOffsets ? 1u << k : 0u;
    }
    // The fast path needs a usable rate, the call prepared for this scene, held lanes matching the
    // sounding voices in order, and either no routed voice or lanes that take per-voice records.
    if (sampleRate > 1.0 && stringModelCall.scene == &call.scene && heldModelLanes.holdsInOrder (soundingVoices.data(), soundingCount)
        && (routed == 0 || heldModelLanes.takesOwnRecords()))
    {
        if (running != 0)
        {
            const auto sample = sampleInputs();
            const auto& model = stringModelCall.coefficients.coefficientsFor (stringModelCall.inputs, stringModelCall.records, sample,
                                                                               stringModelCache.stamps);
            // splatFrom gets the coefficients with both the current stamp and the still-part
            // stamp.
            stringModelLanes.splatFrom (model, stringModelCall.coefficients.stamp(), stringModelCall.coefficients.stillStamp());

            const bool controlRows = heldVoiceControl.holding();
            std::array<float, numVoices> amp, third;
            if (! controlRows)
                for (int k = 0; k < soundingCount; ++k)
                {
                    amp[(size_t) k] = soundingSources[(size_t) k].ampEnvelope;
                    third[(size_t) k] = soundingSources[(size_t) k].modelThirdEnvelope;
                }

            // Voices struck alike and routed from the same sources bring the same offsets: a voice
            // whose offsets are bit for bit those of the routed voice before it shares its records
            // and coefficients, which the same inputs give.
            std::array<stringmodel::OwnModel, numVoices> own;
            const ModelOffsets* sharedOffsets = nullptr;
            int shared = -1;
            // Walks the set bits of routed from lowest to highest: ctz gives the index and bits &=
            // bits - 1 clears it, so routed 0b1010 visits k 1 then 3. Only the last voice that
            // built is compared, so equal offsets that are not adjacent in this walk build again.
            for (std::uint32_t bits = routed; bits != 0; bits &= bits - 1)
            {
                const int k = __builtin_ctz (bits);
                const ModelOffsets& offsets = *soundingSources[(size_t) k].modelOffsets;
                if (shared >= 0 && std::memcmp (offsets.data(), sharedOffsets->data(), sizeof (ModelOffsets)) == 0)
                {
                    own[(size_t) k] = own[(size_t) shared];
                    continue;
                }
                // Per-voice records sit at the voice's position in voices, not at its sounding
                // slot k.
                const auto v = static_cast<std::size_t> (soundingVoices[(size_t) k] - voices.data());
                auto& voiceRecords = stringModelCache.voiceRecords[v];
                const auto& records = voiceRecords.recordsFor (stringModelCall.inputs, stringModelCall.records.build, offsets, stringModelCache.stamps);
                const auto& coefficients = voiceRecords.coefficients.coefficientsFor (voiceRecords.inputs(), records, sample, stringModelCache.stamps);
                own[(size_t) k] = { &records, &coefficients, voiceRecords.coefficients.stamp() };
                shared = k;
                sharedOffsets = &offsets;
            }

            heldModelLanes.render (running, controlRows ? heldVoiceControl.ampEnvelopes() : amp.data(),
                                   controlRows ? heldVoiceControl.smoothedThirdEnvelopes() : third.data(), stringModelCall.records, model,
                                   stringModelLanes, sample, heldOut.data(), routed, own.data(), stringModelCall.coefficients.stamp());
        }
        // A voice whose model does not run adds 0; the 1.08 gain scales the whole sum.
        for (int k = 0; k < soundingCount; ++k)
        {
            auto& sources = soundingSources[(size_t) k];
            const float model = ((running >> k) & 1u) != 0 ? heldOut[(size_t) k] : 0.0f;
            sources.sum = (sources.layerSum + model + sources.noise + sources.breath) * 1.08f;
        }
        return;
    }

    // Set for each sounding voice below: 0 unless its model runs; a voice run in the held lanes
    // finds its model in heldOut at its held lane heldAt[k] instead (-1: not held).
    std::array<float, numVoices> models;
    std::array<std::int8_t, numVoices> heldAt;

    // No usable rate: every sounding voice gets 0 and no held lane.
    if (! (sampleRate > 1.0))
    {
        std::fill (models.begin(), models.begin() + soundingCount, 0.0f);
        std::fill (heldAt.begin(), heldAt.begin() + soundingCount, std::int8_t { -1 });
    }
    else
    {
        // Voices without routed model offsets play the call's records: those go side by side, in
        // the held lanes while those hold the voice, else in lanes gathered for this sample.
        std::array<stringmodel::ModelLaneVoice, numVoices> lanes;
        std::array<int, numVoices> laneSource;
        int laneCount = 0;
        std::uint32_t heldRunning = 0; // bit h: held lane h runs
        std::array<float, numVoices> heldAmp, heldThird;
        const bool callRecords = stringModelCall.scene == &call.scene;
        const bool held = heldModelLanes.holding();
        // The held model lanes are the call's voices in call order (holdStringModelLanes), and so
        // are the held control's rows, whose amp and smoothed third envelopes are the ones the
        // sources pass on: while both hold, the model lanes read those rows as they stand.
        const bool controlRows = held && heldVoiceControl.holding();
        const SynthVoice* first = voices.data();

        for (int k = 0; k < soundingCount; ++k)
        {
            const auto& sources = soundingSources[(size_t) k];
            models[(size_t) k] = 0.0f;
            heldAt[(size_t) k] = -1;
            if (! sources.modelRuns)
                continue;

            SynthVoice& voice = *soundingVoices[(size_t) k];
            const auto v = static_cast<std::size_t> (&voice - first);
            // heldModelLane is read only while lanes hold; it gives the voice's held lane or -1.
            const int heldIndex = held ? heldModelLane[v] : -1;
            if (callRecords && sources.modelOffsets == &noModelOffsets)
            {
                // A held voice's output comes back in heldOut at lane h, and its envelopes are
                // stored by lane h as well, not by slot k, because the held render indexes by
                // lane.
                if (heldIndex >= 0)
                {
                    const auto h = (size_t) heldIndex;
                    heldRunning |= 1u << h;
                    heldAt[(size_t) k] = static_cast<std::int8_t> (heldIndex);
                    if (! controlRows)
                    {
                        heldAmp[h] = sources.ampEnvelope;
                        heldThird[h] = sources.modelThirdEnvelope;
                    }
                    continue;
                }
                // A voice not held joins the lanes gathered for this sample, and laneSource
                // remembers its slot k.
                auto& lane = lanes[(size_t) laneCount];
                lane.voice = &voice;
                lane.cache = &stringModelCache.voices[v];
                lane.ampEnvelope = sources.ampEnvelope;
                lane.thirdEnvelope = sources.modelThirdEnvelope;
                laneSource[(size_t) laneCount++] = k;
                continue;
            }

            // A routed voice, or any voice when the call was not prepared for this scene, leaves
            // its held lane so the held render does not run it with the call's records, then
            // renders alone.
            if (heldIndex >= 0)
            {
                heldModelLanes.release (heldIndex);
                heldModelLane[v] = -1;
            }
            models[(size_t) k] = renderStringModel (voice, call.scene, sources.ampEnvelope, sources.modelThirdEnvelope, modulation.lfo1,
                                                    modulation.lfo2, modulation.lfo3, *sources.modelOffsets, call.activeVoices);
        }

        if (laneCount > 0 || heldRunning != 0)
        {
            const auto sample = sampleInputs();
            const auto& model = stringModelCall.coefficients.coefficientsFor (stringModelCall.inputs, stringModelCall.records, sample,
                                                                               stringModelCache.stamps);

            stringModelLanes.splatFrom (model, stringModelCall.coefficients.stamp(), stringModelCall.coefficients.stillStamp());
            // Gathered lanes run in chunks of modelLaneCount; 10 voices with a lane width of 4
            // would run as 4, 4 and 2, and out[l] goes back to the slot stored in laneSource.
            for (int start = 0; start < laneCount; start += stringmodel::modelLaneCount)
            {
                const int count = std::min (stringmodel::modelLaneCount, laneCount - start);
                float out[stringmodel::modelLaneCount];
                stringmodel::renderModelLanes (lanes.data() + start, count, stringModelCall.records, model, stringModelLanes, sample, out);
                for (int l = 0; l < count; ++l)
                    models[(size_t) laneSource[(size_t) (start + l)]] = out[l];
            }

            // Held lanes render after the gathered ones; their outputs stay by lane in heldOut
            // until the sums below.
            if (heldRunning != 0)
                heldModelLanes.render (heldRunning, controlRows ? heldVoiceControl.ampEnvelopes() : heldAmp.data(),
                                       controlRows ? heldVoiceControl.smoothedThirdEnvelopes() : heldThird.data(), stringModelCall.records,
                                       model, stringModelLanes, sample, heldOut.data());
        }
    }

    for (int k = 0; k < soundingCount; ++k)
    {
        auto& sources = soundingSources[(size_t) k];
        const int h = heldAt[(size_t) k];
        // Held voices read their lane's output; all others read models, which stays 0 unless a
        // render above set it.
        const float model = h >= 0 ? heldOut[(size_t) h] : models[(size_t) k];
        sources.sum = (sources.layerSum + model + sources.noise + sources.breath) * 1.08f;
    }
}
