/*
 * Moves the string model's per-voice state between each voice's fields and lane registers, and
 * picks, per instruction set, which compiled step advances those lanes by one sample. Gathering
 * loads runs of four consecutive floats from four voices and transposes them, so each register
 * holds one field of all four voices. Scattering reverses this and writes back only the chosen
 * lanes. renderModelLanes does gather, step and scatter for a single sample. HeldModelLanes
 * gathers once at beginCall, calls render once per sample on groups, pairs of groups or
 * sixteen-lane blocks, hands single voices back on release, and writes the rest back at endCall.
 */
#include "engine/model/StringModelLanes.h"

#include "engine/lanes/EngineMath.h"
#include "engine/lanes/Lanes.h"
#include "engine/model/StringModelSaturation.h"
#include "engine/model/StringModelTone.h"
#include "engine/voice/SynthVoice.h"
#include "engine/voice/VoiceOffsets.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <algorithm>
#include <limits>

// The SSE2 form of the kernel is compiled into this file under the namespace modelSse2, which the
// dispatch functions below refer to.
#define HALMO_MODEL_KERNEL_NAMESPACE modelSse2
#define HALMO_MODEL_KERNEL_INLINE_SATURATION 0
#include "engine/model/StringModelLanesKernel.h"
#undef HALMO_MODEL_KERNEL_INLINE_SATURATION
#undef HALMO_MODEL_KERNEL_NAMESPACE

namespace stringmodel
{
// The wider kernels (StringModelLanesAvx2.cpp, StringModelLanesAvx512.cpp).
namespace modelAvx2
{
// These are defined in the other kernel files. Their parameter lists must match GroupStep,
// GroupPairStep and BlockStep, because their addresses are stored as those pointer types.
void stepOwnGroup (ModelLaneGroup&, int, const float*, const float*, const ModelRecords&, const ModelCoefficients&, const LaneCoefficients&,
                   const SampleInputs&, float*) noexcept;
void stepGroup (ModelLaneGroup&, int, const float*, const float*, const ModelRecords&, const ModelCoefficients&, const LaneCoefficients&,
                const SampleInputs&, float*) noexcept;
void stepGroupPair (ModelLaneGroup&, int, ModelLaneGroup&, int, const float*, const float*, const ModelRecords&, const ModelCoefficients&,
                    const LaneCoefficients&, const SampleInputs&, float*) noexcept;
}
namespace modelAvx512
{
void stepOwnGroup (ModelLaneGroup&, int, const float*, const float*, const ModelRecords&, const ModelCoefficients&, const LaneCoefficients&,
                   const SampleInputs&, float*) noexcept;
void stepBlock (ModelLaneBlock&, int, const float*, const float*, const ModelRecords&, const ModelCoefficients&, const LaneCoefficients&,
                const SampleInputs&, float*) noexcept;
void stepGroup (ModelLaneGroup&, int, const float*, const float*, const ModelRecords&, const ModelCoefficients&, const LaneCoefficients&,
                const SampleInputs&, float*) noexcept;
void stepGroupPair (ModelLaneGroup&, int, ModelLaneGroup&, int, const float*, const float*, const ModelRecords&, const ModelCoefficients&,
                    const LaneCoefficients&, const SampleInputs&, float*) noexcept;
}

namespace
{
// The one of a step's three compiled forms that `set` takes.
template <class Step>
Step compiledFor (engine::InstructionSet set, Step sse2, Step avx2, Step avx512) noexcept
{
    // The requested set is first resolved to a concrete one. If best comes back, it takes the SSE2
    // form along with sse2.
    switch (engine::resolveInstructionSet (set))
    {
        case engine::InstructionSet::avx512: return avx512;
        case engine::InstructionSet::avx2: return avx2;
        case engine::InstructionSet::best:
        case engine::InstructionSet::sse2: break;
    }
    return sse2;
}
} // namespace

GroupStep groupStepFor (engine::InstructionSet set) noexcept
{
    return compiledFor<GroupStep> (set, &modelSse2::stepGroup, &modelAvx2::stepGroup, &modelAvx512::stepGroup);
}

GroupStep ownGroupStepFor (engine::InstructionSet set) noexcept
{
    return compiledFor<GroupStep> (set, &modelSse2::stepOwnGroup, &modelAvx2::stepOwnGroup, &modelAvx512::stepOwnGroup);
}

GroupPairStep groupPairStepFor (engine::InstructionSet set) noexcept
{
    // SSE2 has no pair step, so the result can be null and callers must test it before calling.
    return compiledFor<GroupPairStep> (set, nullptr, &modelAvx2::stepGroupPair, &modelAvx512::stepGroupPair);
}

BlockStep blockStepFor (engine::InstructionSet set) noexcept
{
    // Only AVX-512 has a sixteen-lane block step; every other set gets null.
    return engine::resolveInstructionSet (set) == engine::InstructionSet::avx512 ? &modelAvx512::stepBlock : nullptr;
}

namespace
{
using engine::lanes::F4;

// The runs of four floats that go through the lanes whole.
constexpr std::size_t excRun = offsetof (SynthVoice, exc1);
constexpr std::size_t bodyRun = offsetof (SynthVoice, body1);
constexpr std::size_t pickRun = offsetof (SynthVoice, pickA);
constexpr std::size_t modeY1Run = offsetof (SynthVoice, modeY1);
constexpr std::size_t modeY2Run = offsetof (SynthVoice, modeY2);
// These checks make each run four adjacent floats, so one unaligned 16-byte load per voice reads
// the whole run. A layout change in SynthVoice stops the build instead of silently mixing fields.
static_assert (offsetof (SynthVoice, exc4) == excRun + 3 * sizeof (float));
static_assert (offsetof (SynthVoice, body4) == bodyRun + 3 * sizeof (float));
static_assert (offsetof (SynthVoice, pickB) == pickRun + sizeof (float) && offsetof (SynthVoice, pickSlow) == pickRun + 2 * sizeof (float)
               && offsetof (SynthVoice, bodyInput) == pickRun + 3 * sizeof (float));

HALMO_LANES_INLINE float* fieldOf (SynthVoice* voice, std::size_t offset) noexcept
{
    return reinterpret_cast<float*> (reinterpret_cast<char*> (voice) + offset);
}

// Four consecutive floats of each lane's voice (the resonators, or a run of fields that the voice
// declares one after the other): one register per float, a voice per lane.
HALMO_LANES_INLINE void gatherRun (const ModelLaneGroup& g, std::size_t offset, F4* run) noexcept
{
    __m128 r0 = _mm_loadu_ps (fieldOf (g.voices[0], offset));
    __m128 r1 = _mm_loadu_ps (fieldOf (g.voices[1], offset));
    __m128 r2 = _mm_loadu_ps (fieldOf (g.voices[2], offset));
    __m128 r3 = _mm_loadu_ps (fieldOf (g.voices[3], offset));
    // Before the transpose, r0 holds voice 0's four floats. After it, r0 holds the first float of
    // voices 0..3, r1 the second, and so on.
    _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
    run[0].v = r0;
    run[1].v = r1;
    run[2].v = r2;
    run[3].v = r3;
}

HALMO_LANES_INLINE void scatterRun (const ModelLaneGroup& g, int laneBits, std::size_t offset, F4 a, F4 b, F4 c, F4 d) noexcept
{
    __m128 r0 = a.v, r1 = b.v, r2 = c.v, r3 = d.v;
    // The transpose turns the field-per-register layout back into one row of four floats per
    // voice. Only lanes set in laneBits are stored, so repeated lanes and excluded lanes leave
    // their voice's memory untouched.
    _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
    const __m128 rows[4] = { r0, r1, r2, r3 };
    for (int l = 0; l < modelLaneCount; ++l)
        if (((laneBits >> l) & 1) != 0)
            _mm_storeu_ps (fieldOf (g.voices[l], offset), rows[l]);
}

HALMO_LANES_INLINE F4 gatherField (const ModelLaneGroup& g, float SynthVoice::*field) noexcept
{
    return { _mm_setr_ps (g.voices[0]->*field, g.voices[1]->*field, g.voices[2]->*field, g.voices[3]->*field) };
}

HALMO_LANES_INLINE void scatterField (const ModelLaneGroup& g, int laneBits, float SynthVoice::*field, F4 x) noexcept
{
    alignas (16) float t[4];
    _mm_store_ps (t, x.v);
    for (int l = 0; l < modelLaneCount; ++l)
        if (((laneBits >> l) & 1) != 0)
            g.voices[l]->*field = t[l];
}

// The group's voices: lanes past `count` repeat the first. The state of every lane comes from
// its voice, and no lane has its cache's coefficients yet.
void gatherGroup (ModelLaneGroup& g, SynthVoice* const* voices, VoiceModelCache* const* caches, int count) noexcept
{
    g.count = count;
    for (int l = 0; l < modelLaneCount; ++l)
    {
        // Voice 0 fills the spare lanes so they compute on real data: with count 3, lane 3 reads
        // voices[0] and caches[0]. This means voices[0] must be valid whatever the count.
        const int from = l < count ? l : 0;
        g.voices[l] = voices[from];
        g.caches[l] = caches[from];
        // Zero build numbers mark that the lane holds no copy yet of its cache's coefficients or
        // loop lengths.
        g.cacheBuild[l] = 0;
        g.lengthsBuild[l] = 0;
        g.writeA[l] = voices[from]->writeA;
        g.writeB[l] = voices[from]->writeB;
    }

    F4 run[4];
    gatherRun (g, excRun, run);
    g.exc1 = run[0], g.exc2 = run[1], g.exc3 = run[2], g.exc4 = run[3];
    g.exc5 = gatherField (g, &SynthVoice::exc5);
    g.exc6 = gatherField (g, &SynthVoice::exc6);
    gatherRun (g, pickRun, run);
    g.pickA = run[0], g.pickB = run[1], g.pickSlow = run[2], g.bodyInput = run[3];
    g.pickHigh = gatherField (g, &SynthVoice::pickHigh);
    gatherRun (g, bodyRun, run);
    g.body1 = run[0], g.body2 = run[1], g.body3 = run[2], g.body4 = run[3];
    // gatherRun writes four registers, so these two calls fill modeY1[0..3] and modeY2[0..3] from
    // four consecutive floats of each voice.
    gatherRun (g, modeY1Run, g.modeY1);
    gatherRun (g, modeY2Run, g.modeY2);
}

// The state of the lanes in `laneBits` back into their voices.
void scatterGroup (const ModelLaneGroup& g, int laneBits) noexcept
{
    scatterRun (g, laneBits, excRun, g.exc1, g.exc2, g.exc3, g.exc4);
    scatterField (g, laneBits, &SynthVoice::exc5, g.exc5);
    scatterField (g, laneBits, &SynthVoice::exc6, g.exc6);
    scatterRun (g, laneBits, pickRun, g.pickA, g.pickB, g.pickSlow, g.bodyInput);
    scatterField (g, laneBits, &SynthVoice::pickHigh, g.pickHigh);
    scatterRun (g, laneBits, bodyRun, g.body1, g.body2, g.body3, g.body4);
    scatterRun (g, laneBits, modeY1Run, g.modeY1[0], g.modeY1[1], g.modeY1[2], g.modeY1[3]);
    scatterRun (g, laneBits, modeY2Run, g.modeY2[0], g.modeY2[1], g.modeY2[2], g.modeY2[3]);
    // The ring write positions are plain ints, copied lane by lane for the selected lanes only.
    for (int l = 0; l < modelLaneCount; ++l)
        if (((laneBits >> l) & 1) != 0)
        {
            g.voices[l]->writeA = g.writeA[l];
            g.voices[l]->writeB = g.writeB[l];
        }
}

// Calls fn (group field, block field) for every state value a group holds in a register.
template <class Fn>
void forEachStateField (Fn fn) noexcept
{
    // Both directions between group and block go through this one list. A new register state field
    // must be added here, or blockFromGroups and groupFromBlock will not copy it. The mode arrays
    // and write positions are handled by the callers.
    fn (&ModelLaneGroup::exc1, &ModelLaneBlock::exc1), fn (&ModelLaneGroup::exc2, &ModelLaneBlock::exc2);
    fn (&ModelLaneGroup::exc3, &ModelLaneBlock::exc3), fn (&ModelLaneGroup::exc4, &ModelLaneBlock::exc4);
    fn (&ModelLaneGroup::exc5, &ModelLaneBlock::exc5), fn (&ModelLaneGroup::exc6, &ModelLaneBlock::exc6);
    fn (&ModelLaneGroup::pickA, &ModelLaneBlock::pickA), fn (&ModelLaneGroup::pickB, &ModelLaneBlock::pickB);
    fn (&ModelLaneGroup::pickSlow, &ModelLaneBlock::pickSlow), fn (&ModelLaneGroup::bodyInput, &ModelLaneBlock::bodyInput);
    fn (&ModelLaneGroup::pickHigh, &ModelLaneBlock::pickHigh);
    fn (&ModelLaneGroup::body1, &ModelLaneBlock::body1), fn (&ModelLaneGroup::body2, &ModelLaneBlock::body2);
    fn (&ModelLaneGroup::body3, &ModelLaneBlock::body3), fn (&ModelLaneGroup::body4, &ModelLaneBlock::body4);
}

// The state of four gathered groups in a row moved into a block; no lane has its cache's
// coefficients there yet.
void blockFromGroups (ModelLaneBlock& b, const ModelLaneGroup* quad, bool keysSteady) noexcept
{
    for (int q = 0; q < 4; ++q)
    {
        const ModelLaneGroup& g = quad[q];
        // Group q occupies block lanes 4q..4q+3, so lane 1 of group 2 is block lane 9. Because
        // first is a multiple of four and the block's arrays are 64-byte aligned, each aligned
        // 16-byte store lands on a 16-byte boundary.
        const int first = q * modelLaneCount;
        forEachStateField ([&] (auto groupField, auto blockField) { _mm_store_ps ((b.*blockField) + first, (g.*groupField).v); });
        for (int j = 0; j < maxBodyModes; ++j)
        {
            _mm_store_ps (b.modeY1[j] + first, g.modeY1[j].v);
            _mm_store_ps (b.modeY2[j] + first, g.modeY2[j].v);
        }
        for (int l = 0; l < modelLaneCount; ++l)
        {
            b.voices[first + l] = g.voices[l];
            b.caches[first + l] = g.caches[l];
            b.writeA[first + l] = g.writeA[l];
            b.writeB[first + l] = g.writeB[l];
            b.cacheBuild[first + l] = 0;
            b.lengthsBuild[first + l] = 0;
            // Pitch and velocity are read once here for the steady-keys case, in which the step
            // uses these copies instead of the voices' fields.
            b.callPitch[first + l] = g.voices[l]->currentPitch;
            b.callVelocity[first + l] = g.voices[l]->velocity;
        }
    }
    b.keysSteady = keysSteady;

    // Fills voiceOffset and records whether all sixteen voices lie close enough to lane 0's voice
    // for gathered reads.
    b.gathered = engine::measureVoiceOffsets (b.voices, ModelLaneBlock::lanes, b.voiceOffset);
    // No lane is keyed yet, so on the first sample every lane asks its cache.
    b.keyed = 0;
}

// Group q of a block's state back into its group (ready for scatterGroup).
void groupFromBlock (ModelLaneGroup& g, const ModelLaneBlock& b, int q) noexcept
{
    const int first = q * modelLaneCount;
    // Only the register state and write positions come back. Voices and caches stay as gatherGroup
    // set them at beginCall, so the group must have been gathered then.
    forEachStateField ([&] (auto groupField, auto blockField) { (g.*groupField).v = _mm_load_ps ((b.*blockField) + first); });
    for (int j = 0; j < maxBodyModes; ++j)
    {
        g.modeY1[j].v = _mm_load_ps (b.modeY1[j] + first);
        g.modeY2[j].v = _mm_load_ps (b.modeY2[j] + first);
    }
    for (int l = 0; l < modelLaneCount; ++l)
    {
        g.writeA[l] = b.writeA[first + l];
        g.writeB[l] = b.writeB[first + l];
    }
}
} // namespace

void LaneCoefficients::splatFrom (const ModelCoefficients& model, std::uint64_t stamp, std::uint64_t stillStamp) noexcept
{
    // A matching nonzero stamp means the words already hold this build. A stamp of 0 never
    // matches, so it splats every time.
    if (stamp != 0 && stamp == splatStamp)
        return;
    // This is tested against the previous still stamp before that stamp is overwritten below. Only
    // when they match may the partial path rely on the words it does not rewrite.
    const bool stillInPlace = stillStamp != 0 && stillStamp == splatStillStamp;
    splatStamp = stamp;
    splatStillStamp = stillStamp;
    if (stillInPlace)
    {
        // While LFO 1 or 2 moves, a build per sample: a third of the words.
        const auto* bytes = reinterpret_cast<const char*> (&model);
        for (const auto w : movingCoefficientWords())
        {
            float word;
            // Each moving word is read by its index into the struct, bit for bit through memcpy.
            std::memcpy (&word, bytes + w * sizeof (float), sizeof (float));
            words[w] = _mm_set1_ps (word);
        }
        return;
    }
    float plain[numWords];
    // The whole struct is copied as words, so any non-float fields keep their bits unchanged in
    // every lane.
    std::memcpy (plain, &model, sizeof (plain));
    for (std::size_t i = 0; i < numWords; ++i)
        words[i] = _mm_set1_ps (plain[i]);
}

void LaneCoefficients::lanesFrom (const ModelCoefficients* const* models) noexcept
{
    // Four words of each lane's coefficients at a time, turned into four words of four lanes.
    // The loads take the records' bits as they are (the mode count included), and so do the shuffles.
    const auto wordsOf = [models] (int l) { return reinterpret_cast<const float*> (models[l]); };
    std::size_t i = 0;
    // Four words of the four models are handled at a time. Before the transpose, r0 is words
    // i..i+3 of model 0; after it, words[i] is word i of models 0..3.
    for (; i + 4 <= numWords; i += 4)
    {
        __m128 r0 = _mm_loadu_ps (wordsOf (0) + i), r1 = _mm_loadu_ps (wordsOf (1) + i);
        __m128 r2 = _mm_loadu_ps (wordsOf (2) + i), r3 = _mm_loadu_ps (wordsOf (3) + i);
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
        words[i] = r0, words[i + 1] = r1, words[i + 2] = r2, words[i + 3] = r3;
    }
    // Words left over when numWords is not a multiple of four are built one at a time.
    for (; i < numWords; ++i)
    {
        float lanes[modelLaneCount];
        for (int l = 0; l < modelLaneCount; ++l)
            std::memcpy (&lanes[l], wordsOf (l) + i, sizeof (float));
        words[i] = _mm_setr_ps (lanes[0], lanes[1], lanes[2], lanes[3]);
    }
    // Clearing both stamps makes the next splatFrom rewrite every word, even for a stamp it
    // splatted last.
    splatStamp = 0; // no one build's splat any more
    splatStillStamp = 0;
}

void renderModelLanes (const ModelLaneVoice* voices, int count, const ModelRecords& records, const ModelCoefficients& model,
                       const LaneCoefficients& splatted, const SampleInputs& sample, float* out, engine::InstructionSet set) noexcept
{
    SynthVoice* laneVoices[modelLaneCount] {};
    VoiceModelCache* laneCaches[modelLaneCount] {};
    // Zero-initialised, so lanes past count hold null pointers and zero envelopes; gatherGroup
    // then replaces the null voices and caches with voice 0's.
    float ampEnvelope[modelLaneCount] {}, thirdEnvelope[modelLaneCount] {};
    for (int l = 0; l < count; ++l)
    {
        laneVoices[l] = voices[l].voice;
        laneCaches[l] = voices[l].cache;
        ampEnvelope[l] = voices[l].ampEnvelope;
        thirdEnvelope[l] = voices[l].thirdEnvelope;
    }

    ModelLaneGroup group;
    gatherGroup (group, laneVoices, laneCaches, count);
    // One bit per real voice: count 3 gives 0b0111, so the repeated lane keeps its state and is
    // not written back.
    const int laneBits = (1 << count) - 1;
    groupStepFor (set) (group, laneBits, ampEnvelope, thirdEnvelope, records, model, splatted, sample, out);
    scatterGroup (group, laneBits);
}

void HeldModelLanes::beginCall (SynthVoice* const* voices, VoiceModelCache* const* caches, int count, bool keysSteady,
                                engine::SharedVoiceRows rows, bool ownRecords) noexcept
{
    // At most maxVoices are taken; any voices past that are not gathered.
    voiceCount = std::min (count, maxVoices);
    std::copy (voices, voices + voiceCount, callVoices.begin());
    // Rounded up: 13 voices give 4 groups, and the last group holds 13 - 12 = 1 voice.
    groupCount = (voiceCount + modelLaneCount - 1) / modelLaneCount;
    // Rows are used only when both arrays are given; call voice i then uses entry i of each.
    const bool fromRows = rows.randomStates != nullptr && rows.sinePhases != nullptr;
    for (int n = 0; n < groupCount; ++n)
    {
        auto& g = groups[(std::size_t) n];
        gatherGroup (g, voices + n * modelLaneCount, caches + n * modelLaneCount, std::min (modelLaneCount, voiceCount - n * modelLaneCount));
        g.randomStates = fromRows ? rows.randomStates + n * modelLaneCount : nullptr;
        g.sinePhases = fromRows ? rows.sinePhases + n * modelLaneCount : nullptr;
        // Zero stamps make every lane stale on the group's first own render, so its own words are
        // filled then.
        std::fill (std::begin (g.ownStamps), std::end (g.ownStamps), std::uint64_t { 0 });
    }
    // Blocks need a block step and a call without own records, and they cover whole runs of four
    // groups only: 7 groups give one block (groups 0..3) and three loose groups.
    blockCount = blockStep != nullptr && ! ownRecords ? groupCount / 4 : 0;
    for (int b = 0; b < blockCount; ++b)
    {
        auto& block = blocks[(std::size_t) b];
        // The groups were gathered first, so the block copies their state. From here on, the
        // registers of groups 0..4·blockCount-1 are stale until groupFromBlock copies the block
        // back.
        blockFromGroups (block, &groups[(std::size_t) (4 * b)], keysSteady);
        block.randomStates = fromRows ? rows.randomStates + b * ModelLaneBlock::lanes : nullptr;
        block.sinePhases = fromRows ? rows.sinePhases + b * ModelLaneBlock::lanes : nullptr;
    }
    released = 0;
    open = true;
    ownCall = ownRecords;
}

void HeldModelLanes::render (const bool* running, const float* ampEnvelope, const float* thirdEnvelope, const ModelRecords& records,
                             const ModelCoefficients& model, const LaneCoefficients& splatted, const SampleInputs& sample,
                             float* out) noexcept
{
    // i stays below voiceCount, which is at most 32, so the shift fits in 32 bits.
    std::uint32_t bits = 0;
    for (int i = 0; i < voiceCount; ++i)
        bits |= running[i] ? 1u << i : 0u;
    render (bits, ampEnvelope, thirdEnvelope, records, model, splatted, sample, out);
}

void HeldModelLanes::render (std::uint32_t running, const float* ampEnvelope, const float* thirdEnvelope, const ModelRecords& records,
                             const ModelCoefficients& model, const LaneCoefficients& splatted, const SampleInputs& sample, float* out,
                             std::uint32_t own, const OwnModel* ownModels, std::uint64_t modelStamp) noexcept
{
    // Call voice i is lane i % 4 of group i / 4, and lane i % 16 of block i / 16.
    static_assert (maxVoices == 32);
    // Released voices and bits past the call's voices are cleared. With 32 voices the whole word
    // is kept, because 1u << 32 would be undefined; with 5 voices the mask is 0x1F.
    running &= ~released & (voiceCount >= maxVoices ? ~0u : (1u << voiceCount) - 1u);
    own &= running;

    // Where every running voice plays the same records of its own (voices struck alike, routed
    // from the same sources), those are the sample's records for all: the steps of the call's
    // records take them, splatted once.
    if (own != 0 && own == running)
    {
        // The lowest own voice is the reference. Each pass of the loop below clears the lowest set
        // bit and compares that voice's records pointer with the reference's.
        const OwnModel& first = ownModels[__builtin_ctz (own)];
        bool alike = true;
        for (std::uint32_t bits = own; bits != 0 && alike; bits &= bits - 1)
            alike = ownModels[__builtin_ctz (bits)].records == first.records;
        if (alike)
        {
            ownSplat.splatFrom (*first.model, first.stamp);
            // Called again with own left at 0, so the ordinary path runs with the shared records
            // and ownSplat; ownSplat is re-splatted only when first.stamp changes.
            render (running, ampEnvelope, thirdEnvelope, *first.records, *first.model, ownSplat, sample, out);
            return;
        }
    }

    // Group n's voices are bits 4n..4n+3, so group 2 takes bits 8..11 of running.
    const auto runBitsOf = [running] (int n) { return static_cast<int> ((running >> (n * modelLaneCount)) & 0xFu); };
    const auto ownBitsOf = [own] (int n) { return static_cast<int> ((own >> (n * modelLaneCount)) & 0xFu); };
    // A block goes through its step when any of its lanes runs; lanes that do not run keep their state.
    for (int b = 0; b < blockCount; ++b)
    {
        const int first = b * ModelLaneBlock::lanes;
        // Block b's sixteen voices are bits 16b..16b+15. Blocks exist only in calls without own
        // records, so own bits never reach them.
        const auto runBits = static_cast<int> ((running >> first) & 0xFFFFu);
        if (runBits != 0)
            blockStep (blocks[(std::size_t) b], runBits, ampEnvelope + first, thirdEnvelope + first, records, model, splatted, sample, out + first);
    }
    for (int n = 4 * blockCount; n < groupCount; ++n)
    {
        auto& g = groups[(std::size_t) n];
        const int first = n * modelLaneCount;
        const int runBits = runBitsOf (n);
        if (runBits == 0)
            continue;
        if (const int ownBits = ownBitsOf (n); ownBits != 0)
        {
            // Each lane's records and coefficients, its own or the call's (a lane past the group's
            // voices repeats the first); the words are filled again only for a new build.
            const OwnModel callModel { &records, &model, modelStamp };
            bool stale = false;
            for (int l = 0; l < modelLaneCount; ++l)
            {
                // A repeated lane copies lane 0's choice, so lanes past count never read ownModels
                // beyond the group's own voices.
                const int from = l < g.count ? l : 0;
                const OwnModel& lane = ((ownBits >> from) & 1) != 0 ? ownModels[first + from] : callModel;
                g.ownRecords[l] = lane.records;
                g.ownModels[l] = lane.model;
                g.ownToneRate[l] = lane.model->exciter.toneRate;
                g.ownAmplitude[l] = lane.records->exciter.amplitudeWeight;
                g.ownMotion[l] = lane.records->exciter.motionGain;
                // A stamp of 0, or any change from the lane's last stamp, refills the whole
                // group's words.
                stale = stale || lane.stamp == 0 || lane.stamp != g.ownStamps[l];
                g.ownStamps[l] = lane.stamp;
            }
            auto& words = ownWords[(std::size_t) n];
            if (stale)
                words.lanesFrom (g.ownModels);
            // The own step takes the group's lane-by-lane words in place of splatted.
            ownStep (g, runBits, ampEnvelope + first, thirdEnvelope + first, records, model, words, sample, out + first);
            continue;
        }
        // Two groups that both run go through the wide step together, when there is one.
        const int nextBits = pairStep != nullptr && n + 1 < groupCount && ownBitsOf (n + 1) == 0 ? runBitsOf (n + 1) : 0;
        if (nextBits != 0)
        {
            pairStep (g, runBits, groups[(std::size_t) n + 1], nextBits, ampEnvelope + first, thirdEnvelope + first, records, model, splatted,
                      sample, out + first);
            // The following group was advanced together with this one, so the loop skips it.
            ++n;
        }
        else
            step (g, runBits, ampEnvelope + first, thirdEnvelope + first, records, model, splatted, sample, out + first);
    }
}

void HeldModelLanes::release (int index) noexcept
{
    // Closed calls, out-of-range indices and voices already released are ignored, so a second
    // release cannot write lane state over a voice that has since moved on.
    if (! open || index < 0 || index >= voiceCount || ((released >> index) & 1u) != 0)
        return;
    released |= 1u << index;
    const int n = index / modelLaneCount;
    // A group inside a block holds stale registers, so the block's state is copied back into it
    // first.
    if (n < 4 * blockCount)
        groupFromBlock (groups[(std::size_t) n], blocks[(std::size_t) (n / 4)], n % 4);
    // Only the released voice's lane is written. Its bit in released keeps render from advancing
    // that lane again.
    scatterGroup (groups[(std::size_t) n], 1 << (index % modelLaneCount));
}

void HeldModelLanes::endCall() noexcept
{
    if (! open)
        return;
    // Each block's state returns to its groups before any write-back.
    for (int n = 0; n < 4 * blockCount; ++n)
        groupFromBlock (groups[(std::size_t) n], blocks[(std::size_t) (n / 4)], n % 4);
    for (int n = 0; n < groupCount; ++n)
    {
        const auto& g = groups[(std::size_t) n];
        int stillActive = 0;
        // Released voices were handed their state at release and may have been advanced on their
        // own since, so they are skipped here, as are inactive voices.
        for (int l = 0; l < g.count; ++l)
            if (g.voices[l]->active && ((released >> (n * modelLaneCount + l)) & 1u) == 0)
                stillActive |= 1 << l;
        scatterGroup (g, stillActive);
    }
    open = false;
    // With open false, release and a second endCall return at once.
    groupCount = voiceCount = blockCount = 0;
}
} // namespace stringmodel
