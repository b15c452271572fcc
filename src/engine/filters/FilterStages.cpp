/*
 * Works out one voice sample's drive and three-stage filter chain, the control-step update that
 * eases each voice's cutoff and resonance and sets its state-variable filters, and a side-by-side
 * form that runs many voices through lane kernels picked by instruction set.
 * makeVoiceFilterCallValues fixes the values a render call holds still, and
 * updateFilterControlStep sets the filters that renderDriveAndFilters then runs. The side-by-side
 * form gathers each voice's chain state into FilterLaneState lanes, runs a kernel and scatters the
 * state back for every sample. HeldFilterLanes instead keeps that state in lanes from beginCall to
 * endCall, optionally with the control step's part after holdControl, and hands single voices back
 * through release.
 */
#include "engine/filters/FilterStages.h"

#include "engine/filters/FilterCutoff.h"
#include "engine/filters/FilterStagesLadder.h"
#include "engine/lanes/EngineMath.h"
#include "engine/model/StringModelSaturation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <emmintrin.h>

// The SSE2 kernels are compiled here by including the shared kernel header under this namespace at
// four lanes per register; the macros are undefined right after so they reach nothing below.
#define HALMO_FILTER_KERNEL_NAMESPACE filterSse2
#define HALMO_FILTER_KERNEL_WIDTH 4
#include "engine/filters/FilterLanesKernel.h"
#undef HALMO_FILTER_KERNEL_WIDTH
#undef HALMO_FILTER_KERNEL_NAMESPACE

namespace engine
{
// The wider kernels (FilterLanesAvx2.cpp, FilterLanesAvx512.cpp).
namespace filterAvx2
{
// These signatures must match the FilterLaneKernel and FilterControlKernel pointer types below,
// because the dispatchers return them as those types.
void renderHeldFilterLanes (FilterLaneState&, SynthVoice* const*, int, float*, std::uint32_t, const VoiceFilterCallValues&, float) noexcept;
void controlHeldFilterLanes (FilterLaneState&, SynthVoice* const*, int, const FilterControlLaneValues&) noexcept;
}
namespace filterAvx512
{
void renderHeldFilterLanes (FilterLaneState&, SynthVoice* const*, int, float*, std::uint32_t, const VoiceFilterCallValues&, float) noexcept;
void controlHeldFilterLanes (FilterLaneState&, SynthVoice* const*, int, const FilterControlLaneValues&) noexcept;
}

using namespace filterDetail;

namespace
{
// The chain saturates in float with the tanh the string model uses (within two units in the last
// place of tanh worked out in double): one float division per four voices where a double form
// takes two, and a shorter chain of dependent steps through the ladder's four stages. The
// one-voice form and the lanes (FilterLanesKernel.h) take the same steps, so they give the same bits.
inline float chainTanh (float x) noexcept
{
    return stringmodel::saturate (x);
}

// The largest change between two output samples that limitOutputStep lets through while limiting.
constexpr float maxOutputStep = 0.14f;

float clamp01 (float x) noexcept
{
    return std::clamp (x, 0.0f, 1.0f);
}

template <typename Stage>
Stage stageFromSetting (int setting) noexcept
{
    // Settings outside 0..3 are clamped, so -1 gives off and 7 gives the enumerator of value 3
    // (ripple, highPass or allpass).
    return static_cast<Stage> (std::clamp (setting, 0, 3));
}

// off and lowPass both give lowpass; updateFilterControlStep returns before it sets a second
// filter for off.
juce::dsp::StateVariableTPTFilterType secondStageType (SecondFilterStage stage) noexcept
{
    switch (stage)
    {
        case SecondFilterStage::bandPass: return juce::dsp::StateVariableTPTFilterType::bandpass;
        case SecondFilterStage::highPass: return juce::dsp::StateVariableTPTFilterType::highpass;
        case SecondFilterStage::off:
        case SecondFilterStage::lowPass: break;
    }
    return juce::dsp::StateVariableTPTFilterType::lowpass;
}

// The coefficients take a tangent: settings that have not moved leave them as they are, and
// settings that both moved take it once.
void setStateVariable (VoiceStateVariableFilter& filter, float cutoff, float resonance) noexcept
{
    // Exact float comparison: only a change in either value calls setCutoffAndResonance again.
    if (filter.getCutoffFrequency() != cutoff || filter.getResonance() != resonance)
        filter.setCutoffAndResonance (cutoff, resonance);
}

// Two first-order all-passes in series, whose difference from their input is fed back and mixed
// onto x. Example: velocity 1 and aether 0 give feedback 0.2; a smoothed cutoff of 10000 gives
// coefficient 0.7 * 0.5 + 0.18 = 0.53; the ripple is mixed in at 0.1. The output is held to ±3.
float renderRipple (SynthVoice& voice, float x, const VoiceFilterCallValues& call) noexcept
{
    auto& state = voice.rippleState;
    const float feedback = std::clamp (0.06f * voice.velocity + 0.3f * call.shapedAether + 0.14f, 0.0f, 0.42f);
    const float coefficient = std::clamp (0.7f * voice.smoothedCutoff / 20000.0f + 0.18f, 0.06f, 0.94f);
    const float in = feedback * state[rippleFeedback] + x;
    const float first = allpass1 (in, coefficient, state[firstAllpassInput], state[firstAllpassOutput]);
    const float ripple = allpass1 (first, -0.82f * coefficient, state[secondAllpassInput], state[secondAllpassOutput]) - in;
    // The feedback state follows the ripple with a one-pole step of 0.09, so the loop feeds back a
    // smoothed ripple rather than the raw value.
    state[rippleFeedback] += (ripple - state[rippleFeedback]) * 0.09f;
    return std::clamp (x + clamp01 (0.24f * call.shapedAether + 0.1f) * ripple, -3.0f, 3.0f);
}
} // namespace

// Example with resonance 1, no motion and no drive under ceiling 2.35: res01 = 0.99 / 1.99 ≈
// 0.497, shaped ≈ 0.44 * 0.705 + 0.56 * 0.497 ≈ 0.588, target ≈ 0.588 * 2.34 + 0.01 ≈ 1.386. Drive
// lowers the target by up to 14 %.
float filterTargetResonance (const VoiceFilterCallValues& call, float motionSignal) noexcept
{
    const float res01 = clamp01 (((1.0f + 0.03f * call.motionBipolar + 0.03f * motionSignal) * call.resonance - 0.01f) / 1.99f);
    const float shapedResonance = 0.44f * std::sqrt (res01) + 0.56f * res01;
    const float ceiling = call.resonanceCeiling;
    return std::clamp ((1.0f - 0.14f * call.drive.amount) * clamp01 (shapedResonance) * (ceiling - 0.01f) + 0.01f, 0.01f, ceiling);
}

float resonanceCeiling (int filterModel) noexcept
{
    // Every value other than 1 gives 2.35.
    return filterModel == 1 ? 1.65f : 2.35f;
}

VoiceFilterCallValues makeVoiceFilterCallValues (const PresetRecord& settings, const MacroScene& callScene, double sampleRate) noexcept
{
    VoiceFilterCallValues call;
    // A sample rate of zero or below falls back to 44100.
    call.sampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    call.firstStage = stageFromSetting<FirstFilterStage> (settings.filter1Mode);
    call.secondStage = stageFromSetting<SecondFilterStage> (settings.filter2Mode);
    call.thirdStage = stageFromSetting<ThirdFilterStage> (settings.filter3Mode);
    call.bypass = settings.filterBypass;
    call.resonanceCeiling = resonanceCeiling (settings.filterModel);
    call.drive = makeDriveShape (clamp01 (callScene.driveNormalised));
    // With every macro at 0 the factor is 1; tone at +1 alone raises the cutoff by 2^0.72, about
    // 1.65 times.
    call.cutoffMacro = std::pow (2.0f, 0.34f * callScene.shapedAether + 0.72f * callScene.toneBipolar
                                           + 0.38f * callScene.airBipolar - 0.42f * callScene.warmthBipolar);
    call.cutoff = settings.cutoff;
    call.resonance = settings.resonance;
    call.keyTrack = clamp01 (settings.filterKeyTrack);
    call.envelopeAmount = settings.filterEnvAmount;
    call.brightAmount = settings.env2Amount;
    call.riseAmount = settings.env2Rate;
    call.internalMotion1 = clamp01 (settings.internalMotion1);
    call.slowDriftAmount = clamp01 (settings.slowDriftAmount);
    call.shapedAether = callScene.shapedAether;
    call.shapedMotion = callScene.shapedMotion;
    call.motionBipolar = callScene.motionBipolar;
    call.breathe = callScene.breathe;
    // Worked out once with the motion signal at 0, so control steps that read 0 take this value;
    // it is the same function, so it gives the same bits as working it out again.
    call.restingTargetResonance = filterTargetResonance (call, 0.0f);
    return call;
}

void updateFilterControlStep (SynthVoice& voice, const VoiceFilterCallValues& call, const FilterControlInputs& in) noexcept
{
    // A new cache's note matches no voice, so this overload takes the power at every step.
    KeyTrackCache fresh;
    updateFilterControlStep (voice, call, in, fresh);
}

void updateFilterControlStep (SynthVoice& voice, const VoiceFilterCallValues& call, const FilterControlInputs& in,
                              KeyTrackCache& keyTrack) noexcept
{
    const float rise = clamp01 (call.riseAmount + 0.35f * in.riseOffset);
    const float lfoFactor = std::clamp ((0.3f * rise + 0.2f) * in.lfo2 + 1.0f + 0.12f * in.random2, 0.65f, 1.5f);
    // The factor is taken again only when the note differs. Example: note 72 with keyTrack 1 gives
    // 2^(12/12) = 2; keyTrack 0.5 gives √2.
    if (keyTrack.note != voice.note)
    {
        keyTrack.note = voice.note;
        keyTrack.factor = std::pow (2.0f, static_cast<float> (voice.note - 60) * call.keyTrack / 12.0f);
    }
    const float keyFactor = keyTrack.factor;
    const float envelopeDepth = std::clamp (call.envelopeAmount + 0.35f * in.amountOffset, 0.0f, 1.5f);
    const float bright = clamp01 (call.brightAmount + 0.35f * in.brightOffset);

    // The filter envelope at 1 with depth 1 multiplies the cutoff by 5; depth is held to 0..1.5
    // and bright to 0..1.
    float cutoff = call.cutoffMacro * call.cutoff * lfoFactor * keyFactor * (1.0f + 4.0f * in.filterEnvelope * envelopeDepth)
                   * (1.0f + voice.cutoffVariation)
                   * (1.0f + (0.18f * in.voiceShapedTone + 0.18f + 0.08f * in.voiceShapedAir) * bright * voice.brightnessFollower);
    // A velocityToFilter of zero or below leaves the cutoff unscaled; 0.5 at velocity 1 multiplies
    // it by 2.5.
    if (voice.velocityToFilter > 0.0f)
        cutoff *= 3.0f * voice.velocityToFilter * voice.velocity + 1.0f;
    cutoff *= (1.0f + 0.3f * call.shapedAether * voice.velocity) * (1.0f + 0.06f * in.thirdEnvelope + 0.06f * in.random1);

    float motion = 0.09f * in.lfo3 * call.internalMotion1 + 0.08f * call.slowDriftAmount * voice.slowDrift
                   + (0.24f * call.shapedMotion + 0.18f) * in.motionSignal;
    if (call.breathe)
        motion += 0.08f * fastSin (0.52 * in.driftPhase + voice.voiceSeed);

    // The motion is clamped to -0.55..0.85, so it scales the cutoff by 0.45..1.85 before the
    // 20..20000 Hz clamp.
    const float targetCutoff = std::clamp ((1.0f + std::clamp (motion, -0.55f, 0.85f)) * cutoff, 20.0f, 20000.0f);
    // A one-pole ease of 0.0065 per control step: easing from 1000 towards 2000 gives 1006.5 after
    // one step.
    voice.smoothedCutoff = std::clamp (voice.smoothedCutoff + (targetCutoff - voice.smoothedCutoff) * 0.0065f, 20.0f, 20000.0f);

    const float ceiling = call.resonanceCeiling;
    // Exact comparison with zero picks the value makeVoiceFilterCallValues stored for a zero
    // motion signal.
    const float targetResonance = in.motionSignal == 0.0f ? call.restingTargetResonance
                                                          : filterTargetResonance (call, in.motionSignal);
    voice.smoothedResonance = std::clamp (voice.smoothedResonance + (targetResonance - voice.smoothedResonance) * 0.0065f,
                                          0.01f, ceiling);

    // The state-variable filters' settings belong to the chain: they move only while it runs
    // them. A render call's first sample is a control step, so a stage the chain turns to has its
    // settings before it filters anything. They take the cutoff only below Nyquist: at 40 kHz and
    // below the 20 kHz ceiling of the smoothed cutoff would make them blow up.
    if (call.bypass)
        return;

    // The main filter takes settings only when the first stage is state-variable; otherwise it
    // keeps its last ones.
    if (call.firstStage == FirstFilterStage::stateVariable)
        setStateVariable (voice.mainFilter, limitFilterCutoff (voice.smoothedCutoff, 20.0f, call.sampleRate), voice.smoothedResonance);

    if (call.secondStage == SecondFilterStage::off)
        return;

    // The setter is out of line; the type rarely differs from the one the filter holds.
    if (const auto type = secondStageType (call.secondStage); voice.secondFilter.getType() != type)
        voice.secondFilter.setType (type);
    // Example with bright 0, envelope 0, aether 0 and an LFO factor of 1: the second filter's
    // cutoff is 0.52 * 0.8 = 0.416 of the smoothed cutoff, floored at 30 Hz. Its resonance is 0.86
    // of the main one, within the ceiling.
    setStateVariable (voice.secondFilter,
                      limitFilterCutoff (((1.55f * bright + 0.75f) * in.filterEnvelope + 0.52f) * voice.smoothedCutoff
                                             * (0.3f * call.shapedAether + 0.8f) * lfoFactor,
                                         30.0f, call.sampleRate),
                      std::clamp (0.86f * voice.smoothedResonance, 0.01f, ceiling));
}

// Drive 0 gives blend 0, so applyDrive passes its input, but the closing saturation still blends
// at 0.15. Drive 1 gives gain 2.15, saturation gain 1.45 and saturation blend 0.55.
DriveShape makeDriveShape (float drive) noexcept
{
    DriveShape shape;
    shape.amount = drive;
    shape.blend = 0.65f * drive;
    shape.gain = 1.15f * drive + 1.0f;
    shape.normaliser = chainTanh (shape.gain);
    shape.saturationGain = 0.6f * drive + 0.85f;
    shape.saturationBlend = 0.4f * drive + 0.15f;
    return shape;
}

float applyDrive (float x, const DriveShape& drive) noexcept
{
    if (drive.blend <= 1.0e-4f)
        return x;

    // Dividing by tanh(gain) makes the shaped branch map 1 to 1, so the blend leaves full scale
    // where it was.
    return x + (chainTanh (drive.gain * x) / drive.normaliser - x) * drive.blend;
}

namespace
{
// The ladder's four steps on one voice: each stage moves by the difference of the stage before it
// and itself, both saturated; each state's saturated value is kept with it, so it is worked out
// once per change.
float ladderSteps (SynthVoice& voice, float x, LadderCoefficients c) noexcept
{
    auto& s = voice.ladderState;
    auto& t = voice.ladderSaturated;
    // The input is pulled down by k times the last stage's state: that subtraction is the
    // resonance feedback.
    float before = chainTanh (1.18f * (x - c.k * s[3]));
    for (size_t stage = 0; stage < 4; ++stage)
    {
        // Each stage moves by the new saturated value of the stage before it minus its own
        // saturated value from the previous sample; t[stage] is updated only after s[stage] has
        // moved, and that order sets the result.
        s[stage] += (before - t[stage]) * c.g;
        t[stage] = chainTanh (1.04f * s[stage]);
        before = t[stage];
    }
    return chainTanh (0.96f * s[3]);
}

} // namespace

// Drive runs even when the chain is bypassed; the bypass also skips the closing saturation.
float renderDriveAndFilters (SynthVoice& voice, float x, const VoiceFilterCallValues& call, float lfo3) noexcept
{
    const auto& drive = call.drive;
    x = applyDrive (x, drive);
    if (call.bypass)
        return x;

    switch (call.firstStage)
    {
        case FirstFilterStage::ripple: x = renderRipple (voice, x, call); break;
        case FirstFilterStage::ladder:
            // The first-stage ladder runs at 0.85 of the smoothed resonance with coefficient cache
            // 0.
            x = ladderFilter (voice, x, voice.smoothedCutoff, 0.85f * voice.smoothedResonance, 0, call.sampleRate);
            break;
        // Its coefficients are the ones updateFilterControlStep last set.
        case FirstFilterStage::stateVariable: x = voice.mainFilter.processSample (0, x); break;
        case FirstFilterStage::off: break;
    }

    if (call.secondStage != SecondFilterStage::off)
        x = voice.secondFilter.processSample (0, x);

    switch (call.thirdStage)
    {
        case ThirdFilterStage::clip: x = 0.94f * chainTanh (1.18f * x); break;
        case ThirdFilterStage::ladderTone:
            // The third-stage ladder uses cache 1 but the same four states as the first stage, so
            // choosing the ladder in both stages moves those states twice per sample.
            x = ladderFilter (voice, x, 0.78f * voice.smoothedCutoff, 0.66f * voice.smoothedResonance, 1, call.sampleRate);
            break;
        case ThirdFilterStage::allpass:
        {
            // Shares the ripple's first all-pass state on purpose.
            auto& state = voice.rippleState;
            // The coefficient sweeps around 0.42 by 0.1 per unit of lfo3; allpass1 clamps it to
            // ±0.98.
            x = allpass1 (x, 0.1f * lfo3 + 0.42f, state[firstAllpassInput], state[firstAllpassOutput]);
            break;
        }
        case ThirdFilterStage::off: break;
    }

    // The closing saturation, blended by the drive shape; it always runs unless the chain is
    // bypassed.
    return x + (chainTanh (drive.saturationGain * x) - x) * drive.saturationBlend;
}

namespace
{
using FilterLaneKernel = void (*) (FilterLaneState&, SynthVoice* const*, int, float*, std::uint32_t, const VoiceFilterCallValues&, float);

// A set that resolveInstructionSet leaves as best, and sse2, get the SSE2 kernel compiled into
// this file.
FilterLaneKernel filterLaneKernelFor (InstructionSet set) noexcept
{
    switch (resolveInstructionSet (set))
    {
        case InstructionSet::avx512: return filterAvx512::renderHeldFilterLanes;
        case InstructionSet::avx2: return filterAvx2::renderHeldFilterLanes;
        case InstructionSet::best:
        case InstructionSet::sse2: break;
    }
    return filterSse2::renderHeldFilterLanes;
}

using FilterControlKernel = void (*) (FilterLaneState&, SynthVoice* const*, int, const FilterControlLaneValues&);

FilterControlKernel filterControlKernelFor (InstructionSet set) noexcept
{
    switch (resolveInstructionSet (set))
    {
        case InstructionSet::avx512: return filterAvx512::controlHeldFilterLanes;
        case InstructionSet::avx2: return filterAvx2::controlHeldFilterLanes;
        case InstructionSet::best:
        case InstructionSet::sse2: break;
    }
    return filterSse2::controlHeldFilterLanes;
}

// Lane count rounded up to whole registers of the widest form (sixteen lanes).
constexpr int paddedLanes (int count) noexcept
{
    // Examples: 0 gives 0, 5 gives 16, 16 stays 16, 17 gives 32.
    return (count + 15) & ~15;
}
} // namespace

// Copies are made field for field; scatterFilterLane must mirror this list exactly, or a voice
// loses state on the way back.
void gatherFilterLane (FilterLaneState& state, int lane, const SynthVoice& voice) noexcept
{
    const auto l = (size_t) lane;
    for (size_t i = 0; i < 4; ++i)
    {
        state.ladderState[i][l] = voice.ladderState[i];
        state.ladderSaturated[i][l] = voice.ladderSaturated[i];
        state.ladderCache[i][l] = voice.ladderCache[i];
    }
    // FilterLaneState has eleven ripple rows, so a voice's rippleState must not have more than
    // eleven entries.
    for (size_t i = 0; i < voice.rippleState.size(); ++i)
        state.rippleState[i][l] = voice.rippleState[i];
    state.mainFilter[0][l] = voice.mainFilter.firstState();
    state.mainFilter[1][l] = voice.mainFilter.secondState();
    state.secondFilter[0][l] = voice.secondFilter.firstState();
    state.secondFilter[1][l] = voice.secondFilter.secondState();
}

void scatterFilterLane (const FilterLaneState& state, int lane, SynthVoice& voice) noexcept
{
    const auto l = (size_t) lane;
    for (size_t i = 0; i < 4; ++i)
    {
        voice.ladderState[i] = state.ladderState[i][l];
        voice.ladderSaturated[i] = state.ladderSaturated[i][l];
        voice.ladderCache[i] = state.ladderCache[i][l];
    }
    for (size_t i = 0; i < voice.rippleState.size(); ++i)
        voice.rippleState[i] = state.rippleState[i][l];
    voice.mainFilter.firstState() = state.mainFilter[0][l];
    voice.mainFilter.secondState() = state.mainFilter[1][l];
    voice.secondFilter.firstState() = state.secondFilter[0][l];
    voice.secondFilter.secondState() = state.secondFilter[1][l];
}

// Voices run in chunks of up to maxFilterLanes. Padding lanes repeat the chunk's last voice with
// sum 0 so the kernel loads whole registers; only the first n lanes are scattered, so each voice
// is written once. The mask keeps the low n bits, e.g. n = 5 gives 0x1F; n = 32 takes all bits,
// since 1u << 32 is undefined. A count of 0 does nothing.
void renderDriveAndFilters (SynthVoice* const* voices, float* sums, int count, const VoiceFilterCallValues& call, float lfo3,
                            InstructionSet set) noexcept
{
    // The voices' state gathered into lanes for this one sample and scattered back.
    const auto kernel = filterLaneKernelFor (set);
    // One state serves every chunk: each chunk gathers every lane it passes to the kernel first.
    FilterLaneState state;
    for (int start = 0; start < count; start += maxFilterLanes)
    {
        const int n = std::min (maxFilterLanes, count - start);
        std::array<SynthVoice*, maxFilterLanes> laneVoices;
        alignas (64) float laneSums[maxFilterLanes];
        for (int l = 0; l < paddedLanes (n); ++l)
        {
            laneVoices[(size_t) l] = voices[start + std::min (l, n - 1)];
            gatherFilterLane (state, l, *laneVoices[(size_t) l]);
            laneSums[l] = l < n ? sums[start + l] : 0.0f;
        }
        kernel (state, laneVoices.data(), n, laneSums, n == 32 ? ~0u : (1u << n) - 1u, call, lfo3);
        for (int l = 0; l < n; ++l)
        {
            scatterFilterLane (state, l, *voices[start + l]);
            sums[start + l] = laneSums[l];
        }
    }
}

// Both kernels are picked once, at construction.
HeldFilterLanes::HeldFilterLanes (InstructionSet set) noexcept : kernel (filterLaneKernelFor (set)), controlKernel (filterControlKernelFor (set))
{
}

void HeldFilterLanes::beginCall (SynthVoice* const* voices, int count) noexcept
{
    // At most maxFilterLanes voices are held; a count of 0 leaves the lanes closed and gathers
    // nothing.
    voiceCount = std::clamp (count, 0, maxFilterLanes);
    released = 0;
    open = voiceCount > 0;
    // Control is never held across calls: holdControl must run again after each beginCall.
    state.controlHeld = false;
    for (int l = 0; l < paddedLanes (voiceCount); ++l)
    {
        laneVoices[(size_t) l] = voices[std::min (l, voiceCount - 1)];
        gatherFilterLane (state, l, *laneVoices[(size_t) l]);
    }
}

bool HeldFilterLanes::holdControl (const VoiceFilterCallValues& call) noexcept
{
    // Gives true at once if control is already held, and false if no call is open.
    if (state.controlHeld || ! open)
        return state.controlHeld;

    // One sample rate for all: the lanes take each tangent at the same rate.
    const double rate = laneVoices[0]->mainFilter.getSampleRate();
    for (int l = 0; l < voiceCount; ++l)
    {
        const auto& voice = *laneVoices[(size_t) l];
        if (voice.mainFilter.getSampleRate() != rate || voice.secondFilter.getSampleRate() != rate)
            return false;
    }

    using Type = VoiceStateVariableFilter::Type;
    // The masks are cleared before they are OR-ed; padding lanes add bits too, copies of the last
    // voice's.
    for (int f = 0; f < 2; ++f)
        state.bandPassLanes[f] = state.highPassLanes[f] = 0;
    for (int l = 0; l < paddedLanes (voiceCount); ++l)
    {
        const auto& voice = *laneVoices[(size_t) l];
        state.smoothedCutoff[l] = voice.smoothedCutoff;
        state.smoothedResonance[l] = voice.smoothedResonance;
        state.velocity[l] = voice.velocity;
        state.velocityToFilter[l] = voice.velocityToFilter;
        state.cutoffVariation[l] = voice.cutoffVariation;
        // The key-tracking factor a KeyTrackCache keeps: a voice's note stands still for the call.
        state.keyFactor[l] = std::pow (2.0f, static_cast<float> (voice.note - 60) * call.keyTrack / 12.0f);
        const VoiceStateVariableFilter* filters[2] = { &voice.mainFilter, &voice.secondFilter };
        for (int f = 0; f < 2; ++f)
        {
            const auto& filter = *filters[f];
            const auto c = filter.coefficients();
            auto& rows = state.stateVariable[f];
            rows[svCutoff][l] = filter.getCutoffFrequency();
            rows[svResonance][l] = filter.getResonance();
            rows[svG][l] = c.g;
            rows[svH][l] = c.h;
            rows[svR2][l] = c.r2;
            // Bit l marks lane l's filter type; all 32 lanes fit in the 32-bit masks.
            state.bandPassLanes[f] |= filter.getType() == Type::bandpass ? 1u << l : 0u;
            state.highPassLanes[f] |= filter.getType() == Type::highpass ? 1u << l : 0u;
        }
    }
    controlRate = rate;
    state.controlHeld = true;
    return true;
}

std::uint32_t HeldFilterLanes::controlStepLanes (std::uint32_t sounding, const float* laneThirdEnvelopes, FilterControlLaneValues values) noexcept
{
    // Sounding lanes are cut to the call's lanes; released lanes are left out of the kernel and
    // returned for the one-voice form.
    sounding &= voiceCount == 32 ? ~0u : (1u << voiceCount) - 1u;
    values.running = sounding & ~released;
    values.thirdEnvelopes = laneThirdEnvelopes;
    values.sampleRate = controlRate;
    // The kernel is skipped when no held lane sounds.
    if (values.running != 0)
        controlKernel (state, laneVoices.data(), voiceCount, values);
    return sounding & released;
}

// Lane `lane`'s state back into its voice; while the lanes hold the control step, its part too.
// A voice that has ended (and was reset) takes back only its filters' settings, which a reset keeps.
void HeldFilterLanes::giveBack (int lane) noexcept
{
    // An inactive voice takes back neither its chain state nor its smoothed values, but its
    // filters' settings and types are still written back.
    auto& voice = *laneVoices[(size_t) lane];
    if (voice.active)
        scatterFilterLane (state, lane, voice);
    if (! state.controlHeld)
        return;

    if (voice.active)
    {
        voice.smoothedCutoff = state.smoothedCutoff[lane];
        voice.smoothedResonance = state.smoothedResonance[lane];
    }
    using Type = VoiceStateVariableFilter::Type;
    VoiceStateVariableFilter* filters[2] = { &voice.mainFilter, &voice.secondFilter };
    for (int f = 0; f < 2; ++f)
    {
        const auto& rows = state.stateVariable[f];
        const auto l = (size_t) lane;
        filters[f]->setCutoffAndResonance (rows[svCutoff][l], rows[svResonance][l], { rows[svG][l], rows[svH][l], rows[svR2][l] });
        // Band-pass wins over high-pass when both bits are set; neither gives low-pass.
        filters[f]->setType (((state.bandPassLanes[f] >> lane) & 1u) != 0   ? Type::bandpass
                             : ((state.highPassLanes[f] >> lane) & 1u) != 0 ? Type::highpass
                                                                             : Type::lowpass);
    }
}

void HeldFilterLanes::release (int lane) noexcept
{
    // A second release of the same lane does nothing; its bit is set before giveBack runs.
    if (((released >> lane) & 1u) != 0)
        return;
    released |= 1u << lane;
    giveBack (lane);
}

void HeldFilterLanes::renderLanes (std::uint32_t sounding, float* laneSums, const VoiceFilterCallValues& call, float lfo3) noexcept
{
    const std::uint32_t callLanes = voiceCount == 32 ? ~0u : (1u << voiceCount) - 1u;
    sounding &= callLanes;
    // Call lanes that stopped sounding while their voice is still active are released now;
    // inactive ones stay held and endCall gives their filter settings back.
    for (auto m = callLanes & ~sounding & ~released; m != 0; m &= m - 1)
        if (laneVoices[(size_t) __builtin_ctz (m)]->active)
            release (__builtin_ctz (m));

    // Lanes that gave their state back keep their sums out of the kernel's way.
    const std::uint32_t alone = sounding & released;
    // Released lanes' sums are saved before the kernel runs, since it may overwrite entries of
    // lanes it does not run.
    float aloneSums[maxFilterLanes];
    for (auto m = alone; m != 0; m &= m - 1)
        aloneSums[__builtin_ctz (m)] = laneSums[__builtin_ctz (m)];

    if (const std::uint32_t running = sounding & ~released; running != 0)
        kernel (state, laneVoices.data(), voiceCount, laneSums, running, call, lfo3);

    for (auto m = alone; m != 0; m &= m - 1)
    {
        const int l = __builtin_ctz (m);
        // Released lanes run the one-voice form on their own voices, which hold their state again.
        laneSums[l] = renderDriveAndFilters (*laneVoices[(size_t) l], aloneSums[l], call, lfo3);
    }
}

void HeldFilterLanes::endCall() noexcept
{
    // Only lanes not yet released are given back; then everything is reset, so a second endCall
    // does nothing.
    if (! open)
        return;
    for (int l = 0; l < voiceCount; ++l)
        if (((released >> l) & 1u) == 0)
            giveBack (l);
    open = false;
    state.controlHeld = false;
    voiceCount = 0;
    released = 0;
}

float ladderFilter (SynthVoice& voice, float x, float cutoff, float resonance, int use, double sampleRate) noexcept
{
    // The coefficients come from cache `use` of the voice; the steps share its four ladder states.
    return ladderSteps (voice, x, ladderCoefficients (voice, cutoff, resonance, use, sampleRate));
}

float allpass1 (float x, float coefficient, float& lastInput, float& lastOutput) noexcept
{
    // Clamping keeps the coefficient magnitude below 1. Example: c = 0.5, x = 1 from zero states
    // gives y = -0.5.
    const float c = std::clamp (coefficient, -0.98f, 0.98f);
    const float y = lastInput - c * x + c * lastOutput;
    lastInput = x;
    lastOutput = y;
    return y;
}

float limitOutputStep (float sample, float& lastOutput, bool limitActive) noexcept
{
    // Example: last output 0.0 and sample 0.5 give 0.14. When the limit is off the sample passes,
    // but it is still stored as the last output.
    if (limitActive && std::abs (sample - lastOutput) > maxOutputStep)
        sample = lastOutput + std::clamp (sample - lastOutput, -maxOutputStep, maxOutputStep);
    lastOutput = sample;
    return sample;
}
} // namespace engine
