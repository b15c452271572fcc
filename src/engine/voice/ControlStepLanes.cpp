/*
 * Works out the filter part of each sounding voice's control step for one sample, four voices side
 * by side in SSE lanes, and then sets each voice's state-variable filters. runFilterControlSteps
 * builds the inputs every voice of the sample shares. Where held filter lanes can hold the step,
 * it hands them their voices and steps only the voices they give back. Otherwise it steps the
 * voices in chunks of at most 32 through updateFilterControlSteps. That function packs each chunk
 * into groups of four for updateLanes, which smooths cutoff and resonance, writes them back to the
 * voices and fills FilterSettings; the filters are set only once the whole chunk is done.
 */
#include "engine/voice/ControlStepLanes.h"

#include "engine/filters/FilterCutoff.h"
#include "engine/lanes/EngineMath.h"
#include "engine/lanes/Lanes.h"
#include "engine/modulation/VoiceRouteLanes.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace
{
using lanes::F4;

float clamp01 (float x) noexcept
{
    return std::clamp (x, 0.0f, 1.0f);
}

// The four lanes' voices: lanes past `n` repeat the last voice and are never written back.
struct LaneVoices
{
    SynthVoice* voice[4];
    KeyTrackCache* keyTrack[4];
    // Each lane's third envelope by value; padded lanes repeat the last real voice's.
    float third[4];
    // Count of distinct voices, 1 to 4; every loop that writes to a voice or its cache stops here.
    int n;
};

template <typename Read>
HALMO_LANES_INLINE F4 gather (const LaneVoices& lanes, Read read) noexcept
{
    // Lane 0 gets voice[0]'s value (setr order); padded lanes compute duplicates that are never
    // stored back.
    return { _mm_setr_ps (read (*lanes.voice[0]), read (*lanes.voice[1]), read (*lanes.voice[2]), read (*lanes.voice[3])) };
}

// The filters' settings each voice's control step gives them, for the loops that set them.
struct FilterSettings
{
    // Chunk width; updateLanes stores four floats at offset `first`, and since `first` is a
    // multiple of 4 below the chunk size, first + 4 never passes 32.
    static constexpr int voices = 32;
    alignas (16) float mainCutoff[voices], mainResonance[voices], secondCutoff[voices], secondResonance[voices];
};

// `first` is the group's offset within the chunk, used only to place the four results in
// `settings`.
void updateLanes (const LaneVoices& lanes, const VoiceFilterCallValues& call, const FilterControlInputs& in, FilterSettings& settings,
                  int first) noexcept
{
    // What every voice of the sample shares, as the one-voice form works it out.
    const float rise = clamp01 (call.riseAmount + 0.35f * in.riseOffset);
    // Clamped to 0.65..1.5: with rise 1, lfo2 1 and random2 0 it is 0.5 + 1 = 1.5.
    const float lfoFactor = std::clamp ((0.3f * rise + 0.2f) * in.lfo2 + 1.0f + 0.12f * in.random2, 0.65f, 1.5f);
    const float envelopeDepth = std::clamp (call.envelopeAmount + 0.35f * in.amountOffset, 0.0f, 1.5f);
    const float bright = clamp01 (call.brightAmount + 0.35f * in.brightOffset);

    for (int l = 0; l < lanes.n; ++l)
    {
        auto& voice = *lanes.voice[l];
        auto& keyTrack = *lanes.keyTrack[l];
        // pow is taken only when the voice's note changes; note 72 with keyTrack 1 gives 2^(12/12)
        // = 2, doubling the cutoff.
        if (keyTrack.note != voice.note)
        {
            keyTrack.note = voice.note;
            keyTrack.factor = std::pow (2.0f, static_cast<float> (voice.note - 60) * call.keyTrack / 12.0f);
        }
    }
    alignas (16) float keyFactors[4];
    // Read after the update loop, so padded lanes take the last real voice's fresh factor.
    for (int l = 0; l < 4; ++l)
        keyFactors[l] = lanes.keyTrack[std::min (l, lanes.n - 1)]->factor;

    const F4 filterEnvelope = gather (lanes, [] (const SynthVoice& v) { return v.filterEnvLevel; });
    const F4 velocity = gather (lanes, [] (const SynthVoice& v) { return v.velocity; });
    const F4 velocityToFilter = gather (lanes, [] (const SynthVoice& v) { return v.velocityToFilter; });
    const F4 third = lanes::load (lanes.third);

    // The products are grouped as written, lane for lane as in the scalar expression; regrouping
    // them would change the rounding.
    F4 cutoff = (call.cutoffMacro * call.cutoff * lfoFactor) * lanes::load (keyFactors) * (1.0f + 4.0f * filterEnvelope * envelopeDepth)
                * (1.0f + gather (lanes, [] (const SynthVoice& v) { return v.cutoffVariation; }))
                * (1.0f + (0.18f * in.voiceShapedTone + 0.18f + 0.08f * in.voiceShapedAir) * bright
                              * gather (lanes, [] (const SynthVoice& v) { return v.brightnessFollower; }));
    // The velocity boost applies only where velocityToFilter > 0; with 0.5 and velocity 1 the
    // factor is 3 * 0.5 * 1 + 1 = 2.5. Zero or negative lanes keep the cutoff.
    cutoff = lanes::select (velocityToFilter > 0.0f, cutoff * (3.0f * velocityToFilter * velocity + 1.0f), cutoff);
    cutoff = cutoff * ((1.0f + 0.3f * call.shapedAether * velocity) * (1.0f + 0.06f * third + 0.06f * in.random1));

    F4 motion = 0.09f * in.lfo3 * call.internalMotion1 + (0.08f * call.slowDriftAmount) * gather (lanes, [] (const SynthVoice& v) { return v.slowDrift; })
                + (0.24f * call.shapedMotion + 0.18f) * in.motionSignal;
    if (call.breathe)
    {
        const double drift = 0.52 * in.driftPhase;
        // Each voice's seed shifts the shared drift phase, so breathing voices move apart rather
        // than together.
        motion = motion + 0.08f * gather (lanes, [drift] (const SynthVoice& v) { return fastSin (drift + v.voiceSeed); });
    }

    // Motion is limited to -0.55..0.85, so the cutoff is scaled by 0.45..1.85 before the 20..20000
    // Hz clamp; a cutoff of 1000 with motion 1 gives 1850.
    const F4 targetCutoff = lanes::clamp ((1.0f + lanes::clamp (motion, -0.55f, 0.85f)) * cutoff, 20.0f, 20000.0f);
    F4 smoothedCutoff = gather (lanes, [] (const SynthVoice& v) { return v.smoothedCutoff; });
    // One-pole smoothing per control step: from 1000 toward 2000 it moves to 1006.5.
    smoothedCutoff = lanes::clamp (smoothedCutoff + (targetCutoff - smoothedCutoff) * 0.0065f, 20.0f, 20000.0f);

    const float ceiling = call.resonanceCeiling;
    // A motion signal of exactly zero takes the call's precomputed resting target and skips
    // filterTargetResonance.
    const float targetResonance = in.motionSignal == 0.0f ? call.restingTargetResonance : filterTargetResonance (call, in.motionSignal);
    F4 smoothedResonance = gather (lanes, [] (const SynthVoice& v) { return v.smoothedResonance; });
    // Same smoothing as the cutoff, held between 0.01 and the call's ceiling.
    smoothedResonance = lanes::clamp (smoothedResonance + (targetResonance - smoothedResonance) * 0.0065f, 0.01f, ceiling);

    alignas (16) float cutoffs[4], resonances[4];
    lanes::store (cutoffs, smoothedCutoff);
    lanes::store (resonances, smoothedResonance);
    // Only the n real lanes are written back, so a padded duplicate never overwrites its voice.
    for (int l = 0; l < lanes.n; ++l)
    {
        lanes.voice[l]->smoothedCutoff = cutoffs[l];
        lanes.voice[l]->smoothedResonance = resonances[l];
    }

    // limitFilterCutoff's clamps.
    const float mainCeiling = std::max (20.0f, maximumFilterCutoff (call.sampleRate));
    // The floors keep each upper bound at or above the lower bound of its clamp below.
    const float secondCeiling = std::max (30.0f, maximumFilterCutoff (call.sampleRate));
    // Derived from the smoothed cutoff; with bright 0, envelope 0, aether 0 and lfoFactor 1 it is
    // 0.52 * 0.8 = 0.416 of it.
    const F4 secondCutoff = ((1.55f * bright + 0.75f) * filterEnvelope + 0.52f) * smoothedCutoff * (0.3f * call.shapedAether + 0.8f) * lfoFactor;
    // Aligned stores: `first` is a multiple of 4 and the arrays are 16-byte aligned.
    lanes::store (settings.mainCutoff + first, lanes::clamp (smoothedCutoff, 20.0f, mainCeiling));
    lanes::store (settings.mainResonance + first, smoothedResonance);
    lanes::store (settings.secondCutoff + first, lanes::clamp (secondCutoff, 30.0f, secondCeiling));
    // The second stage's resonance follows the main one at 0.86, clamped again because the ceiling
    // may sit below 0.01 / 0.86 of nothing else.
    lanes::store (settings.secondResonance + first, lanes::clamp (0.86f * smoothedResonance, 0.01f, ceiling));
}

// setStateVariable: the coefficients take a tangent, so only settings that moved are set.
void setStateVariable (VoiceStateVariableFilter& filter, float cutoff, float resonance) noexcept
{
    // Exact comparison: a settled voice repeats the same bits, so it skips the recalculation.
    if (filter.getCutoffFrequency() != cutoff || filter.getResonance() != resonance)
        filter.setCutoffAndResonance (cutoff, resonance);
}
} // namespace

void updateFilterControlSteps (SynthVoice* const* voices, KeyTrackCache* const* keyTracks, const float* thirdEnvelopes, int count,
                               const VoiceFilterCallValues& call, const FilterControlInputs& shared) noexcept
{
    // Reused for every chunk; only the first `chunk` entries of each array are written and read.
    FilterSettings settings;
    for (int start = 0; start < count; start += FilterSettings::voices)
    {
        const int chunk = std::min (FilterSettings::voices, count - start);
        for (int j = 0; j < chunk; j += 4)
        {
            LaneVoices lanes;
            lanes.n = std::min (4, chunk - j);
            for (int l = 0; l < 4; ++l)
            {
                // Lanes past the chunk's end repeat index start + j + n - 1, the last real voice.
                const int k = start + j + std::min (l, lanes.n - 1);
                lanes.voice[l] = voices[k];
                lanes.keyTrack[l] = keyTracks[k];
                lanes.third[l] = thirdEnvelopes[k];
            }
            updateLanes (lanes, call, shared, settings, j);
        }

        // The chain's stages, as updateFilterControlStep sets them.
        if (call.bypass)
            continue;
        // Bypass skips only the filter setting; the smoothed values were already stored on the
        // voices above.
        SynthVoice* const* chunkVoices = voices + start;
        // Only a state-variable first stage is set here.
        if (call.firstStage == FirstFilterStage::stateVariable)
            for (int k = 0; k < chunk; ++k)
                setStateVariable (chunkVoices[k]->mainFilter, settings.mainCutoff[k], settings.mainResonance[k]);

        if (call.secondStage == SecondFilterStage::off)
            continue;
        // Any second stage other than off, bandPass and highPass maps to lowpass.
        const auto type = call.secondStage == SecondFilterStage::bandPass   ? VoiceStateVariableFilter::Type::bandpass
                          : call.secondStage == SecondFilterStage::highPass ? VoiceStateVariableFilter::Type::highpass
                                                                             : VoiceStateVariableFilter::Type::lowpass;
        for (int k = 0; k < chunk; ++k)
        {
            auto& filter = chunkVoices[k]->secondFilter;
            // The type is set only when it changes, before the cutoff and resonance.
            if (filter.getType() != type)
                filter.setType (type);
            setStateVariable (filter, settings.secondCutoff[k], settings.secondResonance[k]);
        }
    }
}

bool filterControlInLanes (const RenderCall& call, int sampleIndex) noexcept
{
    // With a control mask of 7, samples 0, 8, 16 and so on qualify; the reduced-oscillator tier
    // and routed filter control always take the per-voice form.
    return (sampleIndex & call.tier.controlMask) == 0 && ! call.tier.reducedOscillators && ! call.filterControlRouted;
}

FilterControlLaneValues filterControlLaneValues (const VoiceFilterCallValues& call, const FilterControlInputs& in) noexcept
{
    // As updateFilterControlStep works them out (no offsets: the shared inputs have none).
    const float rise = clamp01 (call.riseAmount + 0.35f * in.riseOffset);
    const float lfoFactor = std::clamp ((0.3f * rise + 0.2f) * in.lfo2 + 1.0f + 0.12f * in.random2, 0.65f, 1.5f);
    const float bright = clamp01 (call.brightAmount + 0.35f * in.brightOffset);

    FilterControlLaneValues values;
    // The leading product updateLanes starts its cutoff from; the held lanes multiply in the
    // per-voice factors.
    values.cutoffBase = call.cutoffMacro * call.cutoff * lfoFactor;
    values.lfoFactor = lfoFactor;
    values.envelopeDepth = std::clamp (call.envelopeAmount + 0.35f * in.amountOffset, 0.0f, 1.5f);
    values.brightTerm = (0.18f * in.voiceShapedTone + 0.18f + 0.08f * in.voiceShapedAir) * bright;
    // Only the shared part; each lane's velocity multiplies it later, as in updateLanes.
    values.aetherVelocity = 0.3f * call.shapedAether;
    values.randomTerm = 0.06f * in.random1;
    values.lfoMotion = 0.09f * in.lfo3 * call.internalMotion1;
    values.driftMotion = 0.08f * call.slowDriftAmount;
    values.signalMotion = (0.24f * call.shapedMotion + 0.18f) * in.motionSignal;
    values.breathe = call.breathe;
    // Kept in double, as updateLanes passes it to fastSin with each voice's seed.
    values.breathPhase = 0.52 * in.driftPhase;
    values.targetResonance = in.motionSignal == 0.0f ? call.restingTargetResonance : filterTargetResonance (call, in.motionSignal);
    values.resonanceCeiling = call.resonanceCeiling;
    values.mainCeiling = std::max (20.0f, maximumFilterCutoff (call.sampleRate));
    values.secondCeiling = std::max (30.0f, maximumFilterCutoff (call.sampleRate));
    values.secondEnvelopeScale = 1.55f * bright + 0.75f;
    values.secondScale = 0.3f * call.shapedAether + 0.8f;
    values.bypass = call.bypass;
    values.mainStateVariable = call.firstStage == FirstFilterStage::stateVariable;
    values.secondStage = call.secondStage;
    return values;
}

void runFilterControlSteps (const RenderCall& call, const SampleModulation& modulation, double driftPhase, SynthVoice* const* soundingVoices,
                            const VoiceSourceSample* soundingSources, int soundingCount, const SynthVoice* firstVoice,
                            VoiceCallCache* voiceCaches, HeldFilterLanes* held, const int* soundingCallIndex) noexcept
{
    // What runControlStep gives updateFilterControlStep where no voice route reaches its inputs:
    // no offsets, and the call scene's tone and air, which with voice routes are the voice scene's
    // (the call's shifted by 0, voiceSceneFor).
    const bool routes = ! call.voiceRoutes.empty();
    FilterControlInputs shared;
    shared.lfo2 = modulation.lfo2;
    shared.lfo3 = modulation.lfo3;
    shared.random1 = modulation.randomScaled[0];
    shared.random2 = modulation.randomScaled[1];
    shared.motionSignal = modulation.motion;
    // With voice routes the tone and air are shifted by 0, matching what the voice scene would
    // give.
    shared.voiceShapedTone = routes ? voiceroutes::shiftedMacro (call.scene.shapedTone, 0.0f) : call.scene.shapedTone;
    shared.voiceShapedAir = routes ? voiceroutes::shiftedMacro (call.scene.shapedAir, 0.0f) : call.scene.shapedAir;
    shared.driftPhase = driftPhase;

    // The voices at soundingVoices[indices[j]], j < count (at most FilterSettings::voices), alone.
    const auto stepAlone = [&] (const int* indices, int count)
    {
        // Sized for one chunk; callers never pass more than FilterSettings::voices indices.
        SynthVoice* voices[FilterSettings::voices];
        KeyTrackCache* keyTracks[FilterSettings::voices];
        float thirdEnvelopes[FilterSettings::voices];
        for (int j = 0; j < count; ++j)
        {
            const int k = indices[j];
            voices[j] = soundingVoices[k];
            // A voice's cache is found by its offset from firstVoice, so soundingVoices must point
            // into the same voice array.
            keyTracks[j] = &voiceCaches[soundingVoices[k] - firstVoice].keyTrack;
            thirdEnvelopes[j] = soundingSources[k].modelThirdEnvelope;
        }
        updateFilterControlSteps (voices, keyTracks, thirdEnvelopes, count, call.sources.filters, shared);
    };

    // Where the lanes hold the control step (a render call's held filter lanes, whose lane c is
    // the call's voice c), its voices take it there and leave their results in the lanes for the
    // chain; the voices the lanes gave back take it alone.
    if (held != nullptr && held->holdControl (call.sources.filters))
    {
        // A lane mask and the chunk arrays both cover 32 voices, so the voices given back always
        // fit one stepAlone call.
        static_assert (FilterSettings::voices == maxFilterLanes);
        jassert (soundingCallIndex != nullptr); // the lanes are found by call index only
        // Zeroed so lanes without a sounding voice hold 0.
        alignas (64) float laneThirds[maxFilterLanes] {};
        std::uint32_t sounding = 0;
        for (int k = 0; k < soundingCount; ++k)
        {
            const int c = soundingCallIndex[k];
            laneThirds[c] = soundingSources[k].modelThirdEnvelope;
            // Each call index must be below 32 for this shift and for laneThirds.
            sounding |= 1u << c;
        }
        // The returned mask names the lanes the held lanes did not step.
        if (const std::uint32_t alone = held->controlStepLanes (sounding, laneThirds, filterControlLaneValues (call.sources.filters, shared));
            alone != 0)
        {
            int others[maxFilterLanes];
            int otherCount = 0;
            // Maps the returned lane bits back to positions in soundingVoices.
            for (int k = 0; k < soundingCount; ++k)
                if (((alone >> soundingCallIndex[k]) & 1u) != 0)
                    others[otherCount++] = k;
            stepAlone (others, otherCount);
        }
        // The held path has handled every sounding voice, so the chunked path below is skipped.
        return;
    }

    constexpr int most = FilterSettings::voices;
    int all[most];
    // Chunks of 32 indices: 40 voices run as 0..31, then 32..39.
    for (int start = 0; start < soundingCount; start += most)
    {
        const int chunk = std::min (most, soundingCount - start);
        for (int k = 0; k < chunk; ++k)
            all[k] = start + k;
        stepAlone (all, chunk);
    }
}
} // namespace engine
