#pragma once

#include "engine/lanes/InstructionSets.h"
#include "engine/lanes/Lanes.h"
#include "engine/model/StringModel.h"
#include "engine/voice/HeldVoices.h"

#include <algorithm>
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

// One voice of a group: its model cache and this sample's envelope levels. Left uninitialised by
// default: the render loop sets up a list of these every sample and fills only the entries it uses.
struct ModelLaneVoice
{
    SynthVoice* voice;
    VoiceModelCache* cache;
    float ampEnvelope;
    float thirdEnvelope; // clamped to 0..1 by the caller
};

// The model coefficients of one sample in all four lanes: splatted once per build of the
// coefficients instead of at each use in every group of voices.
class LaneCoefficients
{
public:
    // Splats `model` unless its build `stamp` is the one splatted last (a stamp of 0 always splats).
    // Where `stillStamp` (ModelCoefficientCache::stillStamp, 0 for none) is the one splatted last,
    // the still words are already in place and only the moving ones are splatted.
    void splatFrom (const ModelCoefficients& model, std::uint64_t stamp, std::uint64_t stillStamp = 0) noexcept;

    // Lane l of every word from models[l] (four of them), for a group whose lanes play
    // coefficients of their own.
    void lanesFrom (const ModelCoefficients* const* models) noexcept;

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
    std::uint64_t splatStillStamp = 0;
    __m128 words[numWords] {};
};

// The model state of four voices in lanes, with what each voice's cache gives it: one register
// per state float, a voice per lane. Lanes past `count` repeat the first voice and are never
// written back.
struct ModelLaneGroup
{
    SynthVoice* voices[modelLaneCount] {};
    VoiceModelCache* caches[modelLaneCount] {};
    int count = 0;
    // The group's entries in the call's rows of random states and sine phases (lane l at [l]),
    // where the lanes draw and read those in place of the voices' fields; null where they do not.
    std::uint32_t* randomStates = nullptr;
    const double* sinePhases = nullptr;

    engine::lanes::F4 exc1, exc2, exc3, exc4, exc5, exc6;
    engine::lanes::F4 pickA, pickB, pickSlow, bodyInput, pickHigh;
    engine::lanes::F4 body1, body2, body3, body4;
    engine::lanes::F4 modeY1[maxBodyModes], modeY2[maxBodyModes];
    int writeA[modelLaneCount] {}, writeB[modelLaneCount] {};

    // Each lane's copy of its cache's coefficients, from the cache build `cacheBuild` (0: none yet).
    std::uint32_t cacheBuild[modelLaneCount] {};
    alignas (16) float rate1[modelLaneCount], rate2[modelLaneCount], level[modelLaneCount], velocityWeight[modelLaneCount];
    alignas (16) float toneLevel[modelLaneCount], thumpVelocity[modelLaneCount], floorWeight[modelLaneCount];
    alignas (16) float outputVelocity[modelLaneCount];
    alignas (16) float cosines[maxBodyModes][modelLaneCount];
    alignas (16) double decayRate[modelLaneCount], decayX4[modelLaneCount], decayScale[modelLaneCount];

    // Each lane's copy of the loop lengths its cache gave for the pitch factor `lengthsFactor`,
    // under the cache build `lengthsBuild` (0: none yet).
    std::uint32_t lengthsBuild[modelLaneCount] {};
    double lengthsFactor[modelLaneCount] {};
    int lengthMain[modelLaneCount] {}, lengthSecond[modelLaneCount] {};

    // For the own step (a group whose voices bring records of their own, routed model parameters):
    // lane l plays ownRecords[l] with ownModels[l], whose words the step finds in lane l of the
    // coefficients it is handed (filled from the build stamped ownStamps[l]), and the few values it
    // reads besides the words: the tone rate and the excitation's two weights.
    const ModelRecords* ownRecords[modelLaneCount] {};
    const ModelCoefficients* ownModels[modelLaneCount] {};
    std::uint64_t ownStamps[modelLaneCount] {};
    alignas (16) float ownToneRate[modelLaneCount] {}, ownAmplitude[modelLaneCount] {}, ownMotion[modelLaneCount] {};
};

// One sample of one group: advances the lanes in `runBits` (voices of the group, not the repeats);
// the other lanes keep their state. Lane l reads ampEnvelope[l] and thirdEnvelope[l] and writes out[l].
using GroupStep = void (*) (ModelLaneGroup& group, int runBits, const float* ampEnvelope, const float* thirdEnvelope,
                            const ModelRecords& records, const ModelCoefficients& model, const LaneCoefficients& lanes,
                            const SampleInputs& sample, float* out) noexcept;

// The step compiled for `set`, which must be supported (`best` always is).
GroupStep groupStepFor (engine::InstructionSet set) noexcept;

// The same step for a group whose lanes play records of their own (ModelLaneGroup's own fields
// set, `lanes` holding lane l's coefficients in lane l): `records` and `model` give only the layout of the coefficients and
// the mode count, which every lane's share.
GroupStep ownGroupStepFor (engine::InstructionSet set) noexcept;

// One sample of two groups side by side, as two GroupSteps give it: `low` takes ampEnvelope[0..3],
// thirdEnvelope[0..3] and out[0..3], `high` the next four of each. The groups' voices must be distinct.
using GroupPairStep = void (*) (ModelLaneGroup& low, int lowBits, ModelLaneGroup& high, int highBits, const float* ampEnvelope,
                                const float* thirdEnvelope, const ModelRecords& records, const ModelCoefficients& model,
                                const LaneCoefficients& lanes, const SampleInputs& sample, float* out) noexcept;

// The pair step compiled for `set` (which must be supported), or null where the set has none (SSE2).
GroupPairStep groupPairStepFor (engine::InstructionSet set) noexcept;

// Four groups' model state held as one block of sixteen lanes for a whole call: lane 4q + l is
// lane l of the block's group q, and every state value is one run of sixteen floats, so the
// sixteen-lane step loads and stores each of them whole. What each lane's cache gives it is kept
// the same way. Lanes past a group's count repeat its first voice and are never written back.
struct ModelLaneBlock
{
    static constexpr int lanes = 4 * modelLaneCount;
    using Floats = float[lanes];

    SynthVoice* voices[lanes] {};
    VoiceModelCache* caches[lanes] {};
    // The block's entries in the call's rows, as a group has them (64-byte aligned where set).
    std::uint32_t* randomStates = nullptr;
    const double* sinePhases = nullptr;

    alignas (64) Floats exc1 {}, exc2 {}, exc3 {}, exc4 {}, exc5 {}, exc6 {};
    alignas (64) Floats pickA {}, pickB {}, pickSlow {}, bodyInput {}, pickHigh {};
    alignas (64) Floats body1 {}, body2 {}, body3 {}, body4 {};
    alignas (64) Floats modeY1[maxBodyModes] {}, modeY2[maxBodyModes] {};
    alignas (64) int writeA[lanes] {};
    alignas (64) int writeB[lanes] {};

    // Each lane's copy of its cache's coefficients, as ModelLaneGroup keeps them.
    alignas (64) std::uint32_t cacheBuild[lanes] {};
    alignas (64) Floats rate1 {}, rate2 {}, level {}, velocityWeight {};
    alignas (64) Floats toneLevel {}, thumpVelocity {}, floorWeight {}, outputVelocity {};
    alignas (64) Floats cosines[maxBodyModes] {};
    alignas (64) double decayRate[lanes] {}, decayX4[lanes] {}, decayScale[lanes] {};

    alignas (64) std::uint32_t lengthsBuild[lanes] {};
    alignas (64) double lengthsFactor[lanes] {};
    alignas (64) int lengthMain[lanes] {};
    alignas (64) int lengthSecond[lanes] {};

    // Each lane's voice as a byte offset from lane 0's, so that a sample reads a field of all
    // sixteen voices in one gather; `gathered` is false when some voice lies too far away for
    // that (then every lane reads its voice one at a time).
    alignas (64) std::int32_t voiceOffset[lanes] {};
    bool gathered = false;

    // Set for a call whose voices keep their pitch and velocity from its start to its end and
    // whose walks rest at 0 whenever they run: each sample then takes the pitch and velocity read
    // into `callPitch` and `callVelocity` at the call's start, and a walk of 0, instead of reading
    // them from the voices.
    bool keysSteady = false;
    alignas (64) double callPitch[lanes] {};
    alignas (64) float callVelocity[lanes] {};

    // The pitch and velocity each lane's cache coefficients were last asked for, while lane bit
    // `keyed` is set: with the records build `keyedRecords` and the sample rate `keyedRate` also
    // unchanged, the cache would hand out the coefficients the lane holds, so it is not asked.
    alignas (64) double keyPitch[lanes] {};
    alignas (64) float keyVelocity[lanes] {};
    std::uint32_t keyed = 0;
    std::uint64_t keyedRecords = 0;
    double keyedRate = 0.0;
};

// One sample of a block: advances the lanes in `runBits` (bit 4q + l: lane l of group q; only
// voices, never the repeats), the others keep their state. Lane i reads ampEnvelope[i] and
// thirdEnvelope[i] and writes out[i]; as four GroupSteps on the block's groups give it.
using BlockStep = void (*) (ModelLaneBlock& block, int runBits, const float* ampEnvelope, const float* thirdEnvelope,
                            const ModelRecords& records, const ModelCoefficients& model, const LaneCoefficients& lanes,
                            const SampleInputs& sample, float* out) noexcept;

// The block step compiled for `set` (which must be supported), or null where the set has none
// (SSE2, AVX2).
BlockStep blockStepFor (engine::InstructionSet set) noexcept;

// Advances the model state of `count` voices (1..4) by one sample and writes their outputs to
// `out`. All of them play `records` with `model`, the coefficients of those records for
// `sample` (whose envelope levels are not read: each voice brings its own), splatted in `lanes`.
// The voices must be distinct.
void renderModelLanes (const ModelLaneVoice* voices, int count, const ModelRecords& records, const ModelCoefficients& model,
                       const LaneCoefficients& lanes, const SampleInputs& sample, float* out,
                       engine::InstructionSet set = engine::InstructionSet::best) noexcept;

// A voice's own records and coefficients, for a voice whose model parameters are routed: `stamp`
// is the coefficients' build (ModelCoefficientCache::stamp), which no other build a voice may see
// shares.
struct OwnModel
{
    const ModelRecords* records;
    const ModelCoefficients* model;
    std::uint64_t stamp;
};

// The model state of a render call's voices held in lanes from the call's start to its end, four
// to a group: a sample moves between the lanes and the voices only what other stages touch as
// well (the random state, unless the call holds it in a row) and what the voice's rings hold.
// Each voice's output and state come out bit for bit as renderModelLanes, and so the one-voice
// form, gives them sample by sample; a voice that plays records of its own (OwnModel) gets the
// one-voice form of those.
class HeldModelLanes
{
public:
    static constexpr int maxVoices = 32;
    static constexpr int maxGroups = maxVoices / modelLaneCount;

    static constexpr int maxBlocks = maxGroups / 4;

    // `widestStep`: the most groups one step takes (1, 2 or 4) where `set` has such a step. With
    // 4, every four groups in a row from the first are held as a block (ModelLaneBlock) for the call.
    explicit HeldModelLanes (engine::InstructionSet set = engine::InstructionSet::best, int widestStep = defaultWidestStep) noexcept
        : step (groupStepFor (set)),
          pairStep (widestStep >= 2 ? groupPairStepFor (set) : nullptr),
          blockStep (widestStep >= 4 ? blockStepFor (set) : nullptr),
          ownStep (ownGroupStepFor (set))
    {
    }

    static constexpr int defaultWidestStep = 4;

    // The call's voices in order with their model caches; from here on only the lanes hold their
    // model state. `keysSteady`: the caller vouches that for the whole call every voice keeps the
    // pitch and velocity it has now and that its walk is 0 whenever it runs (so those are read once).
    // With `rows`, call voice i draws from and reads entry i of the rows in place of its random
    // state and sine phase all call long (no voice may then be released). `ownRecords`: voices of
    // the call may bring records of their own (render's `own`); the call's groups then stay
    // groups, never blocks.
    void beginCall (SynthVoice* const* voices, VoiceModelCache* const* caches, int count, bool keysSteady = false,
                    engine::SharedVoiceRows rows = {}, bool ownRecords = false) noexcept;

    bool holding() const noexcept { return open; }

    // Whether the call was begun with `ownRecords`: only then may render give voices their own.
    bool takesOwnRecords() const noexcept { return open && ownCall; }

    // One sample: advances call voice i where `running[i]` (the others keep their state) and writes
    // its output to out[i]. `ampEnvelope` and `thirdEnvelope` are read for those voices only.
    void render (const bool* running, const float* ampEnvelope, const float* thirdEnvelope, const ModelRecords& records,
                 const ModelCoefficients& model, const LaneCoefficients& lanes, const SampleInputs& sample, float* out) noexcept;

    // The same with call voice i running where bit i of `running` is set. Where bit i of `own` is
    // set, call voice i plays its own records and coefficients, ownModels[i], in place of `records`
    // and `model` (whose build is `modelStamp`, 0 if none), which must have the same mode count;
    // a group with such a voice takes the own step. Only a call begun with `ownRecords` takes them.
    void render (std::uint32_t running, const float* ampEnvelope, const float* thirdEnvelope, const ModelRecords& records,
                 const ModelCoefficients& model, const LaneCoefficients& lanes, const SampleInputs& sample, float* out,
                 std::uint32_t own = 0, const OwnModel* ownModels = nullptr, std::uint64_t modelStamp = 0) noexcept;

    // Hands call voice i's state back to the voice for the rest of the call (it is not advanced
    // here any more), for a voice that has to take the one-voice form.
    void release (int index) noexcept;

    // Whether the lanes hold exactly the `count` voices of `voices`, in that order, none released:
    // then voices[k] is call voice k.
    bool holdsInOrder (SynthVoice* const* voices, int count) const noexcept
    {
        return open && released == 0 && count == voiceCount && std::equal (voices, voices + count, callVoices.begin());
    }

    // The lanes' state back into the voices still active and not released.
    void endCall() noexcept;

private:
    GroupStep step;
    GroupPairStep pairStep; // null: every group on its own
    BlockStep blockStep; // null: groups at most in pairs
    GroupStep ownStep;
    std::array<ModelLaneGroup, maxGroups> groups {};
    std::array<ModelLaneBlock, maxBlocks> blocks {};
    std::array<LaneCoefficients, maxGroups> ownWords {}; // each group's lanes' own coefficients
    LaneCoefficients ownSplat; // the own coefficients of a sample whose running voices all play the same
    int groupCount = 0;
    int blockCount = 0; // groups 0 .. 4 blockCount - 1 live in the blocks
    int voiceCount = 0;
    std::array<SynthVoice*, maxVoices> callVoices {}; // the call's voices in order
    std::uint32_t released = 0; // bit i: call voice i
    bool open = false;
    bool ownCall = false;
};
} // namespace stringmodel
