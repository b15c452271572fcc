#pragma once

#include "engine/RenderContext.h"
#include "engine/filters/FilterStages.h"
#include "engine/voice/SynthVoice.h"

// The filter part of the control step (updateFilterControlStep) for all of a sample's sounding
// voices at once: the cutoff and resonance of four voices side by side, then each voice's
// state-variable filters one after another in a short loop, where the processor overlaps one
// voice's tangent and divisions with the next one's. Each voice gets the very values the one-voice
// form gives it: the same float operations in the same order on every lane, no fused
// multiply-add. Only for samples in which no voice route reaches the filter part's inputs, where
// every voice reads the same tone and air and no offsets.
namespace engine
{
// voices[k] with its key-track cache keyTracks[k] for k < count. `shared` holds the sample's
// modulation, the call scene's tone and air and zero offsets; its two envelope fields are unread:
// each voice's filter envelope is its filterEnvLevel and its third envelope thirdEnvelopes[k].
void updateFilterControlSteps (SynthVoice* const* voices, KeyTrackCache* const* keyTracks, const float* thirdEnvelopes, int count,
                               const VoiceFilterCallValues& call, const FilterControlInputs& shared) noexcept;

// Whether sample `sampleIndex`'s control step leaves its filter part to runFilterControlSteps:
// at control steps outside the reduced tier, unless a voice route reaches the part's inputs.
bool filterControlInLanes (const RenderCall& call, int sampleIndex) noexcept;

// That filter part for the sample's sounding voices, once all their sources have run (nothing in
// the sources reads what it writes, and what it reads of a voice is final by then). The voices'
// caches are voiceCaches[v] for the voice at firstVoice + v; `driftPhase` is the engine's.
// Where `held` (the call's filter lanes, or null) can hold the control step, the voices it holds
// take it there, their results staying in the lanes for the chain; the others take it here.
// With `held`, `soundingCallIndex` gives each sounding voice's index among the call's voices,
// which is its lane in `held`.
void runFilterControlSteps (const RenderCall& call, const SampleModulation& modulation, double driftPhase, SynthVoice* const* soundingVoices,
                            const VoiceSourceSample* soundingSources, int soundingCount, const SynthVoice* firstVoice,
                            VoiceCallCache* voiceCaches, HeldFilterLanes* held = nullptr, const int* soundingCallIndex = nullptr) noexcept;

// The terms of that filter part that every voice of a sample shares, for the held lanes.
FilterControlLaneValues filterControlLaneValues (const VoiceFilterCallValues& call, const FilterControlInputs& shared) noexcept;
} // namespace engine
