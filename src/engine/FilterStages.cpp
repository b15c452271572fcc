/*
 * Runs each voice's filter chain sample by sample. The chain applies drive, then one first stage
 * (ripple, ladder or state-variable), an optional second state-variable stage, one third stage
 * (clip, ladder tone or all-pass) and a final saturation. makeVoiceFilterCallValues turns the
 * preset and macro scene into per-call values. updateFilterControlStep then smooths each voice's
 * cutoff and resonance and pushes them into the state-variable filters, so it has to run before
 * those filters process a sample. The one-voice renderDriveAndFilters and the FilterLanes batch
 * path take the same steps in the same order over the same SynthVoice state (rippleState,
 * ladderCache, ladderState, ladderSaturated and the two filters), so a voice can go through either
 * path. limitOutputStep caps the jump between consecutive output samples.
 */
#include "engine/FilterStages.h"

#include "engine/EngineMath.h"
#include "engine/FilterCutoff.h"
#include "engine/StringModelSaturation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <emmintrin.h>

namespace engine
{
namespace
{
// The chain saturates in float with the tanh the string model uses (within two units in the last
// place of tanh worked out in double): one float division per four voices where a double form
// takes two, and a shorter chain of dependent steps through the ladder's four stages. The
// one-voice form and the lanes go through the same function, so they give the same bits.
inline float chainTanh (float x) noexcept
{
    return stringmodel::saturate (x);
}

inline __m128 chainTanhLanes (__m128 x) noexcept
{
    return stringmodel::saturateLanes (x);
}

// The voice's rippleState: per ladder use the coefficient g, the feedback k and a countdown to
// the next recalculation; then the two all-pass states and the ripple feedback.
constexpr size_t ladderCoefficientSlot (int use) noexcept { return (size_t) (3 * use); }
constexpr size_t ladderFeedbackSlot (int use) noexcept { return (size_t) (3 * use + 1); }
constexpr size_t ladderCountdownSlot (int use) noexcept { return (size_t) (3 * use + 2); }
// Slots 6 to 10 follow the two ladder uses' slots 0 to 5, so rippleState has to hold at least 11
// floats. The third-stage all-pass reuses slots 6 and 7.
constexpr size_t firstAllpassInput = 6, firstAllpassOutput = 7;
constexpr size_t secondAllpassInput = 8, secondAllpassOutput = 9;
constexpr size_t rippleFeedback = 10;

// A recalculation sets the countdown to 8, and each later unchanged call takes one off: 7, 6, … 0.
// The call that finds it at 0 recalculates, so this happens on every ninth call.
constexpr int ladderRecalculationInterval = 8;
// Largest change allowed between consecutive output samples while limitOutputStep's limit is
// active.
constexpr float maxOutputStep = 0.14f;

float clamp01 (float x) noexcept
{
    return std::clamp (x, 0.0f, 1.0f);
}

template <typename Stage>
Stage stageFromSetting (int setting) noexcept
{
    // Gives the enumerator whose value is the setting. Out-of-range settings are pulled to 0 or 3,
    // so a bad preset value lands on the first or last stage and is never undefined.
    return static_cast<Stage> (std::clamp (setting, 0, 3));
}

juce::dsp::StateVariableTPTFilterType secondStageType (SecondFilterStage stage) noexcept
{
    // off and lowPass both give lowpass. When the stage is off the filter is never run, so its
    // type then does not matter.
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
    // The comparison is exact: any change, however small, recomputes, and only bit-identical
    // settings skip the tangent.
    if (filter.getCutoffFrequency() != cutoff || filter.getResonance() != resonance)
        filter.setCutoffAndResonance (cutoff, resonance);
}

float renderRipple (SynthVoice& voice, float x, const VoiceFilterCallValues& call) noexcept
{
    auto& state = voice.rippleState;
    // Example: velocity 1 and shapedAether 0.5 give 0.06 + 0.15 + 0.14 = 0.35, under the 0.42 cap.
    const float feedback = std::clamp (0.06f * voice.velocity + 0.3f * call.shapedAether + 0.14f, 0.0f, 0.42f);
    // Since the control step keeps smoothedCutoff between 20 and 20000 Hz, the coefficient runs
    // from about 0.18 at 20 Hz to 0.88 at 20 kHz, inside its clamp.
    const float coefficient = std::clamp (0.7f * voice.smoothedCutoff / 20000.0f + 0.18f, 0.06f, 0.94f);
    const float in = feedback * state[rippleFeedback] + x;
    const float first = allpass1 (in, coefficient, state[firstAllpassInput], state[firstAllpassOutput]);
    // The second all-pass uses a scaled, negated coefficient. Subtracting its input leaves only
    // what the two all-passes add beyond the input, which is the ripple.
    const float ripple = allpass1 (first, -0.82f * coefficient, state[secondAllpassInput], state[secondAllpassOutput]) - in;
    // The stored feedback follows the ripple through a one-pole smoother (9% per sample), so the
    // next sample feeds back a lagged, softened ripple.
    state[rippleFeedback] += (ripple - state[rippleFeedback]) * 0.09f;
    // The ripple mix is 0.1 at zero aether, rises with it and is capped at 1. The result is
    // bounded to ±3.
    return std::clamp (x + clamp01 (0.24f * call.shapedAether + 0.1f) * ripple, -3.0f, 3.0f);
}
} // namespace

float filterTargetResonance (const VoiceFilterCallValues& call, float motionSignal) noexcept
{
    // Dividing (r − 0.01) by 1.99 maps resonance 0.01..2 onto 0..1. Aether-free motion then nudges
    // it by at most a few percent.
    const float res01 = clamp01 (((1.0f + 0.03f * call.motionBipolar + 0.03f * motionSignal) * call.resonance - 0.01f) / 1.99f);
    // The square-root term lifts low settings: res01 0.25 gives 0.44·0.5 + 0.56·0.25 = 0.36.
    const float shapedResonance = 0.44f * std::sqrt (res01) + 0.56f * res01;
    const float ceiling = call.resonanceCeiling;
    // The shaped value is scaled into 0.01..ceiling and reduced by up to 14% at full drive.
    // Example: shaped 0.36, ceiling 2.35, no drive gives 0.36·2.34 + 0.01 ≈ 0.85.
    return std::clamp ((1.0f - 0.14f * call.drive.amount) * clamp01 (shapedResonance) * (ceiling - 0.01f) + 0.01f, 0.01f, ceiling);
}

float resonanceCeiling (int filterModel) noexcept
{
    // Model 1 gets the lower ceiling and every other model the higher one. At 2.35 the first-stage
    // ladder's 85% share is 1.9975, just under the ladder's own 2.0 clamp.
    return filterModel == 1 ? 1.65f : 2.35f;
}

VoiceFilterCallValues makeVoiceFilterCallValues (const PresetRecord& settings, const MacroScene& callScene, double sampleRate) noexcept
{
    VoiceFilterCallValues call;
    // A zero or negative rate falls back to 44100 Hz, so the ladder's exp and the cutoff limits
    // never divide by zero.
    call.sampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    call.firstStage = stageFromSetting<FirstFilterStage> (settings.filter1Mode);
    call.secondStage = stageFromSetting<SecondFilterStage> (settings.filter2Mode);
    call.thirdStage = stageFromSetting<ThirdFilterStage> (settings.filter3Mode);
    call.bypass = settings.filterBypass;
    call.resonanceCeiling = resonanceCeiling (settings.filterModel);
    call.drive = makeDriveShape (clamp01 (callScene.driveNormalised));
    // Each macro moves the cutoff in octaves. toneBipolar at 1 with the others at 0 multiplies the
    // cutoff by 2^0.72 ≈ 1.65.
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
    // Worked out once for motionSignal 0, so control steps without motion skip the sqrt (see the
    // check before smoothing the resonance).
    call.restingTargetResonance = filterTargetResonance (call, 0.0f);
    return call;
}

void updateFilterControlStep (SynthVoice& voice, const VoiceFilterCallValues& call, const FilterControlInputs& in) noexcept
{
    // A throwaway cache keeps nothing between calls. Callers stepping one voice repeatedly can
    // hold a KeyTrackCache and use the other overload to skip the pow while the note stays the
    // same.
    KeyTrackCache fresh;
    updateFilterControlStep (voice, call, in, fresh);
}

void updateFilterControlStep (SynthVoice& voice, const VoiceFilterCallValues& call, const FilterControlInputs& in,
                              KeyTrackCache& keyTrack) noexcept
{
    const float rise = clamp01 (call.riseAmount + 0.35f * in.riseOffset);
    // The factor stays within 0.65..1.5. Example: rise 1, lfo2 1 and random2 0 give 0.5 + 1 = 1.5.
    const float lfoFactor = std::clamp ((0.3f * rise + 0.2f) * in.lfo2 + 1.0f + 0.12f * in.random2, 0.65f, 1.5f);
    // The pow runs only when the note changes. The factor is 2^((note − 60)·keyTrack/12): note 72
    // gives 2.0 at full key track and about 1.41 at half.
    if (keyTrack.note != voice.note)
    {
        keyTrack.note = voice.note;
        keyTrack.factor = std::pow (2.0f, static_cast<float> (voice.note - 60) * call.keyTrack / 12.0f);
    }
    const float keyFactor = keyTrack.factor;
    const float envelopeDepth = std::clamp (call.envelopeAmount + 0.35f * in.amountOffset, 0.0f, 1.5f);
    const float bright = clamp01 (call.brightAmount + 0.35f * in.brightOffset);

    // The envelope term alone can multiply the cutoff by up to 1 + 4·1·1.5 = 7 before the final
    // 20..20000 Hz clamp.
    float cutoff = call.cutoffMacro * call.cutoff * lfoFactor * keyFactor * (1.0f + 4.0f * in.filterEnvelope * envelopeDepth)
                   * (1.0f + voice.cutoffVariation)
                   * (1.0f + (0.18f * in.voiceShapedTone + 0.18f + 0.08f * in.voiceShapedAir) * bright * voice.brightnessFollower);
    if (voice.velocityToFilter > 0.0f)
        cutoff *= 3.0f * voice.velocityToFilter * voice.velocity + 1.0f;
    cutoff *= (1.0f + 0.3f * call.shapedAether * voice.velocity) * (1.0f + 0.06f * in.thirdEnvelope + 0.06f * in.random1);

    float motion = 0.09f * in.lfo3 * call.internalMotion1 + 0.08f * call.slowDriftAmount * voice.slowDrift
                   + (0.24f * call.shapedMotion + 0.18f) * in.motionSignal;
    if (call.breathe)
        motion += 0.08f * fastSin (0.52 * in.driftPhase + voice.voiceSeed);

    // Motion is clamped before use, so it scales the cutoff by 0.45 to 1.85 before the range
    // clamp.
    const float targetCutoff = std::clamp ((1.0f + std::clamp (motion, -0.55f, 0.85f)) * cutoff, 20.0f, 20000.0f);
    // The one-pole step closes 0.65% of the gap per control step: the gap halves in about 106
    // steps.
    voice.smoothedCutoff = std::clamp (voice.smoothedCutoff + (targetCutoff - voice.smoothedCutoff) * 0.0065f, 20.0f, 20000.0f);

    const float ceiling = call.resonanceCeiling;
    // The exact-zero test picks the precomputed resting value, so only active motion pays for
    // filterTargetResonance.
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

    // Only the state-variable first stage needs settings here. The ladder derives its own
    // coefficients from the smoothed values, and the ripple reads smoothedCutoff directly.
    if (call.firstStage == FirstFilterStage::stateVariable)
        setStateVariable (voice.mainFilter, limitFilterCutoff (voice.smoothedCutoff, 20.0f, call.sampleRate), voice.smoothedResonance);

    if (call.secondStage == SecondFilterStage::off)
        return;

    // The setter is out of line; the type rarely differs from the one the filter holds.
    if (const auto type = secondStageType (call.secondStage); voice.secondFilter.getType() != type)
        voice.secondFilter.setType (type);
    // The second stage tracks the main cutoff. With the envelope at 0, aether 0 and lfoFactor 1 it
    // sits at 0.52·0.8 ≈ 0.42 of the smoothed cutoff, and its resonance is 86% of the main one.
    setStateVariable (voice.secondFilter,
                      limitFilterCutoff (((1.55f * bright + 0.75f) * in.filterEnvelope + 0.52f) * voice.smoothedCutoff
                                             * (0.3f * call.shapedAether + 0.8f) * lfoFactor,
                                         30.0f, call.sampleRate),
                      std::clamp (0.86f * voice.smoothedResonance, 0.01f, ceiling));
}

// Dividing by tanh(gain) makes an input of 1 come out as 1 again, whatever the drive. At drive 1
// (the top of the clamp01 range makeVoiceFilterCallValues passes): gain 2.15, blend 0.65,
// saturationGain 1.45, saturationBlend 0.55.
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
    // Drive 0 gives blend 0 and leaves the sample untouched. FilterLanes::render uses the same
    // threshold, so both paths skip together.
    if (drive.blend <= 1.0e-4f)
        return x;

    return x + (chainTanh (drive.gain * x) / drive.normaliser - x) * drive.blend;
}

namespace
{
// The ladder's coefficients for one use, redone only when the settings have moved audibly, or
// every ninth call.
struct LadderCoefficients
{
    float g, k;
};

LadderCoefficients ladderCoefficients (SynthVoice& voice, float cutoff, float resonance, int use, double sampleRate) noexcept
{
    // Cutoff is kept to 20..19500 Hz and resonance to 0.01..2 before comparing with the cache and
    // computing.
    const float fc = std::clamp (cutoff, 20.0f, 19500.0f);
    const float r = std::clamp (resonance, 0.01f, 2.0f);

    auto& cachedCutoff = voice.ladderCache[(size_t) (2 * use)];
    auto& cachedResonance = voice.ladderCache[(size_t) (2 * use + 1)];
    auto& g = voice.rippleState[ladderCoefficientSlot (use)];
    auto& k = voice.rippleState[ladderFeedbackSlot (use)];
    auto& countdown = voice.rippleState[ladderCountdownSlot (use)];

    // The cutoff threshold is 0.6% of the cutoff but at least 8 Hz: 8 Hz at 1000 Hz, 30 Hz at 5000
    // Hz. A countdown at or below zero also forces a recalculation.
    if (countdown <= 0.0f || std::abs (cachedCutoff - fc) > std::max (0.006f * fc, 8.0f) || std::abs (cachedResonance - r) > 0.0035f)
    {
        cachedCutoff = fc;
        cachedResonance = r;
        // One-pole coefficient: at 1000 Hz and 48 kHz, 1 − exp(−2π·1.08·1000/48000) ≈ 1 −
        // exp(−0.141) ≈ 0.132.
        g = static_cast<float> (1.0 - std::exp (-twoPi * 1.08 * fc / sampleRate));
        // Feedback rises from 0 at resonance 0.01 to 3.2 at resonance 2.
        k = 3.2f * std::pow ((r - 0.01f) / 1.99f, 1.15f);
        countdown = static_cast<float> (ladderRecalculationInterval);
    }
    else
    {
        countdown -= 1.0f;
    }
    return { g, k };
}

// The ladder's four steps on one voice: each stage moves by the difference of the stage before it
// and itself, both saturated; each state's saturated value is kept with it, so it is worked out
// once per change.
float ladderSteps (SynthVoice& voice, float x, LadderCoefficients c) noexcept
{
    auto& s = voice.ladderState;
    auto& t = voice.ladderSaturated;
    // The input is pushed by 1.18 after taking off k times the last stage's raw state.
    float before = chainTanh (1.18f * (x - c.k * s[3]));
    for (size_t stage = 0; stage < 4; ++stage)
    {
        // t[stage] still holds this stage's saturated value from the previous sample, so each tanh
        // is done once per sample and stage.
        s[stage] += (before - t[stage]) * c.g;
        t[stage] = chainTanh (1.04f * s[stage]);
        before = t[stage];
    }
    // The output saturates the raw last state at 0.96, separately from t[3], which uses 1.04.
    return chainTanh (0.96f * s[3]);
}

// Four-float lane helpers. Each gives in every lane what the scalar expression it stands for gives
// (clamp keeps a NaN as std::clamp does; min and max take their operands in the order that
// makes that so).
inline __m128 splat (float x) noexcept { return _mm_set1_ps (x); }
inline __m128 clampLanes (__m128 x, float low, float high) noexcept
{
    return _mm_min_ps (splat (high), _mm_max_ps (splat (low), x));
}

// The drive, filters and saturation of up to maxFilterLanes voices, four side by side in each
// register and the registers stage by stage, so that one group's saturators work while another's
// wait on their inputs. Every lane takes its own voice's steps in the plain form's order, with
// chainTanhLanes in place of chainTanh, so each voice comes out bit for bit as the plain chain
// (the one-voice renderDriveAndFilters) gives it.
class FilterLanes
{
public:
    // laneCount has to be between 1 and maxFilterLanes, since x holds at most maxGroups registers.
    // groups rounds up: 5 voices give 2 groups.
    FilterLanes (SynthVoice* const* laneVoices, float* laneSums, int laneCount) noexcept
        : voices (laneVoices), sums (laneSums), count (laneCount), groups ((laneCount + 3) / 4)
    {
        for (int group = 0; group < groups; ++group)
            x[group] = gather (group, [this] (int l) { return sums[l]; });
    }

    void render (const VoiceFilterCallValues& call, float lfo3) noexcept
    {
        const auto& drive = call.drive;
        // Same threshold and same arithmetic order as applyDrive, so lanes match the one-voice
        // result.
        if (drive.blend > 1.0e-4f)
            for (int group = 0; group < groups; ++group)
            {
                const __m128 shaped = _mm_div_ps (chainTanhLanes (_mm_mul_ps (splat (drive.gain), x[group])), splat (drive.normaliser));
                x[group] = _mm_add_ps (x[group], _mm_mul_ps (_mm_sub_ps (shaped, x[group]), splat (drive.blend)));
            }

        // With bypass set the drive result is still written back, but the filters and final
        // saturation are skipped, as in the one-voice form.
        if (! call.bypass)
        {
            switch (call.firstStage)
            {
                case FirstFilterStage::ripple: ripple (call); break;
                case FirstFilterStage::ladder: ladder (0, call.sampleRate); break;
                case FirstFilterStage::stateVariable: stateVariable (&SynthVoice::mainFilter); break;
                case FirstFilterStage::off: break;
            }

            if (call.secondStage != SecondFilterStage::off)
                stateVariable (&SynthVoice::secondFilter);

            switch (call.thirdStage)
            {
                case ThirdFilterStage::clip:
                    for (int group = 0; group < groups; ++group)
                        x[group] = _mm_mul_ps (splat (0.94f), chainTanhLanes (_mm_mul_ps (splat (1.18f), x[group])));
                    break;
                case ThirdFilterStage::ladderTone: ladder (1, call.sampleRate); break;
                // The same lfo3-driven coefficient as the one-voice third-stage all-pass.
                case ThirdFilterStage::allpass: thirdStageAllpass (0.1f * lfo3 + 0.42f); break;
                case ThirdFilterStage::off: break;
            }

            for (int group = 0; group < groups; ++group)
            {
                const __m128 saturated = chainTanhLanes (_mm_mul_ps (splat (drive.saturationGain), x[group]));
                x[group] = _mm_add_ps (x[group], _mm_mul_ps (_mm_sub_ps (saturated, x[group]), splat (drive.saturationBlend)));
            }
        }

        for (int group = 0; group < groups; ++group)
            scatter (group, x[group], [this] (int l, float value) { sums[l] = value; });
    }

private:
    static constexpr int maxGroups = maxFilterLanes / 4;

    // The lanes past the last voice repeat its values: they are worked on and never written back.
    // The lanes are put together in registers, not stored one by one and loaded as a whole, which
    // would stall the load.
    int laneIndex (int l) const noexcept { return std::min (l, count - 1); }

    template <typename Read>
    __m128 gather (int group, Read read) const noexcept
    {
        const int l = 4 * group;
        return _mm_setr_ps (read (laneIndex (l)), read (laneIndex (l + 1)), read (laneIndex (l + 2)), read (laneIndex (l + 3)));
    }

    template <typename Write>
    void scatter (int group, __m128 lanes, Write write) const noexcept
    {
        // An aligned store of the register, then only the lanes below count are handed to write.
        alignas (16) float values[4];
        _mm_store_ps (values, lanes);
        for (int i = 0, l = 4 * group; i < 4 && l < count; ++i, ++l)
            write (l, values[i]);
    }

    __m128 gatherState (int group, float SynthVoice::*field) const noexcept
    {
        return gather (group, [this, field] (int l) { return voices[l]->*field; });
    }

    template <size_t size>
    __m128 gatherState (int group, std::array<float, size> SynthVoice::*field, size_t index) const noexcept
    {
        return gather (group, [this, field, index] (int l) { return (voices[l]->*field)[index]; });
    }

    template <size_t size>
    void scatterState (int group, __m128 lanes, std::array<float, size> SynthVoice::*field, size_t index) const noexcept
    {
        scatter (group, lanes, [this, field, index] (int l, float value) { (voices[l]->*field)[index] = value; });
    }

    // allpass1 on each lane; the two states are updated in place.
    static __m128 allpass (__m128 in, __m128 coefficient, __m128& lastInput, __m128& lastOutput) noexcept
    {
        const __m128 c = clampLanes (coefficient, -0.98f, 0.98f);
        // Operands are added in allpass1's order, (lastInput − c·x) + c·lastOutput, since a
        // different float order could change the bits.
        const __m128 y = _mm_add_ps (_mm_sub_ps (lastInput, _mm_mul_ps (c, in)), _mm_mul_ps (c, lastOutput));
        lastInput = in;
        lastOutput = y;
        return y;
    }

    void ripple (const VoiceFilterCallValues& call) noexcept
    {
        // These terms do not depend on the voice, so they are splatted once for all groups.
        const __m128 mix = splat (clamp01 (0.24f * call.shapedAether + 0.1f));
        const __m128 aetherTerm = splat (0.3f * call.shapedAether);
        for (int group = 0; group < groups; ++group)
        {
            const __m128 velocity = gatherState (group, &SynthVoice::velocity);
            const __m128 cutoff = gatherState (group, &SynthVoice::smoothedCutoff);
            __m128 firstInput = gatherState (group, &SynthVoice::rippleState, firstAllpassInput);
            __m128 firstOutput = gatherState (group, &SynthVoice::rippleState, firstAllpassOutput);
            __m128 secondInput = gatherState (group, &SynthVoice::rippleState, secondAllpassInput);
            __m128 secondOutput = gatherState (group, &SynthVoice::rippleState, secondAllpassOutput);
            __m128 feedbackState = gatherState (group, &SynthVoice::rippleState, rippleFeedback);

            // Left-to-right sum in the one-voice order: 0.06·velocity, then the aether term, then
            // 0.14.
            const __m128 feedback = clampLanes (_mm_add_ps (_mm_add_ps (_mm_mul_ps (splat (0.06f), velocity), aetherTerm), splat (0.14f)), 0.0f, 0.42f);
            const __m128 coefficient = clampLanes (_mm_add_ps (_mm_div_ps (_mm_mul_ps (splat (0.7f), cutoff), splat (20000.0f)), splat (0.18f)), 0.06f, 0.94f);
            const __m128 in = _mm_add_ps (_mm_mul_ps (feedback, feedbackState), x[group]);
            const __m128 first = allpass (in, coefficient, firstInput, firstOutput);
            const __m128 rippled = _mm_sub_ps (allpass (first, _mm_mul_ps (splat (-0.82f), coefficient), secondInput, secondOutput), in);
            feedbackState = _mm_add_ps (feedbackState, _mm_mul_ps (_mm_sub_ps (rippled, feedbackState), splat (0.09f)));
            x[group] = clampLanes (_mm_add_ps (x[group], _mm_mul_ps (mix, rippled)), -3.0f, 3.0f);

            // All five states go back to each voice after the group's step, so the next sample and
            // the one-voice path see them.
            scatterState (group, firstInput, &SynthVoice::rippleState, firstAllpassInput);
            scatterState (group, firstOutput, &SynthVoice::rippleState, firstAllpassOutput);
            scatterState (group, secondInput, &SynthVoice::rippleState, secondAllpassInput);
            scatterState (group, secondOutput, &SynthVoice::rippleState, secondAllpassOutput);
            scatterState (group, feedbackState, &SynthVoice::rippleState, rippleFeedback);
        }
    }

    // Shares the ripple's first all-pass state on purpose.
    void thirdStageAllpass (float coefficient) noexcept
    {
        for (int group = 0; group < groups; ++group)
        {
            __m128 lastInput = gatherState (group, &SynthVoice::rippleState, firstAllpassInput);
            __m128 lastOutput = gatherState (group, &SynthVoice::rippleState, firstAllpassOutput);
            x[group] = allpass (x[group], splat (coefficient), lastInput, lastOutput);
            scatterState (group, lastInput, &SynthVoice::rippleState, firstAllpassInput);
            scatterState (group, lastOutput, &SynthVoice::rippleState, firstAllpassOutput);
        }
    }

    // VoiceStateVariableFilter::processSample on each lane: all three outputs, each lane taking the
    // one its filter's type asks for.
    void stateVariable (VoiceStateVariableFilter SynthVoice::*filter) noexcept
    {
        using Type = VoiceStateVariableFilter::Type;
        for (int group = 0; group < groups; ++group)
        {
            const auto coefficient = [this, filter] (float VoiceStateVariableFilter::Coefficients::*c)
            {
                return [this, filter, c] (int l) { return (voices[l]->*filter).coefficients().*c; };
            };
            const auto typeMask = [this, filter, group] (Type type)
            {
                const auto is = [this, filter, type] (int l) { return (voices[l]->*filter).getType() == type ? -1 : 0; };
                const int l = 4 * group;
                // An all-ones lane (−1) selects the matching output in the masked blends below.
                return _mm_castsi128_ps (_mm_setr_epi32 (is (laneIndex (l)), is (laneIndex (l + 1)), is (laneIndex (l + 2)), is (laneIndex (l + 3))));
            };
            const __m128 g = gather (group, coefficient (&VoiceStateVariableFilter::Coefficients::g));
            const __m128 h = gather (group, coefficient (&VoiceStateVariableFilter::Coefficients::h));
            const __m128 r2 = gather (group, coefficient (&VoiceStateVariableFilter::Coefficients::r2));
            const __m128 first = gather (group, [this, filter] (int l) { return (voices[l]->*filter).firstState(); });
            const __m128 second = gather (group, [this, filter] (int l) { return (voices[l]->*filter).secondState(); });

            const __m128 highPass = _mm_mul_ps (h, _mm_sub_ps (_mm_sub_ps (x[group], _mm_mul_ps (first, _mm_add_ps (g, r2))), second));
            const __m128 bandPass = _mm_add_ps (_mm_mul_ps (highPass, g), first);
            const __m128 nextFirst = _mm_add_ps (_mm_mul_ps (highPass, g), bandPass);
            const __m128 lowPass = _mm_add_ps (_mm_mul_ps (bandPass, g), second);
            const __m128 nextSecond = _mm_add_ps (_mm_mul_ps (bandPass, g), lowPass);

            const __m128 isBandPass = typeMask (Type::bandpass), isHighPass = typeMask (Type::highpass);
            // bandpass lanes take bandPass, highpass lanes take highPass, and every other type
            // takes lowPass.
            const __m128 out = _mm_or_ps (_mm_and_ps (isBandPass, bandPass), _mm_andnot_ps (isBandPass, lowPass));
            x[group] = _mm_or_ps (_mm_and_ps (isHighPass, highPass), _mm_andnot_ps (isHighPass, out));

            scatter (group, nextFirst, [this, filter] (int l, float value) { (voices[l]->*filter).firstState() = value; });
            scatter (group, nextSecond, [this, filter] (int l, float value) { (voices[l]->*filter).secondState() = value; });
        }
    }

    // The first stage's ladder (use 0) or the third stage's "Ladder Tone" (use 1).
    void ladder (int use, double sampleRate) noexcept
    {
        __m128 g[maxGroups], k[maxGroups], s[maxGroups][4], t[maxGroups][4];
        // Coefficients are worked out per voice in scalar code, because each voice's cache and
        // countdown decide whether to recalculate.
        LadderCoefficients laneCoefficients[maxFilterLanes];
        for (int l = 0; l < count; ++l)
        {
            auto& voice = *voices[l];
            // Use 1 runs at 78% of the cutoff and 66% of the resonance, and use 0 at 85% of the
            // resonance, the same as the one-voice calls.
            const float cutoff = use == 0 ? voice.smoothedCutoff : 0.78f * voice.smoothedCutoff;
            const float resonance = use == 0 ? 0.85f * voice.smoothedResonance : 0.66f * voice.smoothedResonance;
            laneCoefficients[l] = ladderCoefficients (voice, cutoff, resonance, use, sampleRate);
        }
        for (int group = 0; group < groups; ++group)
        {
            g[group] = gather (group, [&laneCoefficients] (int l) { return laneCoefficients[l].g; });
            k[group] = gather (group, [&laneCoefficients] (int l) { return laneCoefficients[l].k; });
            for (size_t stage = 0; stage < 4; ++stage)
            {
                s[group][stage] = gatherState (group, &SynthVoice::ladderState, stage);
                t[group][stage] = gatherState (group, &SynthVoice::ladderSaturated, stage);
            }
        }

        __m128 before[maxGroups];
        for (int group = 0; group < groups; ++group)
            before[group] = chainTanhLanes (_mm_mul_ps (splat (1.18f), _mm_sub_ps (x[group], _mm_mul_ps (k[group], s[group][3]))));
        // Stage-outer, group-inner order: each group's four stages stay in sequence, while
        // different groups' tanh calls can overlap.
        for (size_t stage = 0; stage < 4; ++stage)
            for (int group = 0; group < groups; ++group)
            {
                s[group][stage] = _mm_add_ps (s[group][stage], _mm_mul_ps (_mm_sub_ps (before[group], t[group][stage]), g[group]));
                t[group][stage] = chainTanhLanes (_mm_mul_ps (splat (1.04f), s[group][stage]));
                before[group] = t[group][stage];
            }
        for (int group = 0; group < groups; ++group)
        {
            // The output and the updated states go back to each voice only after all four stages.
            x[group] = chainTanhLanes (_mm_mul_ps (splat (0.96f), s[group][3]));
            for (size_t stage = 0; stage < 4; ++stage)
            {
                scatterState (group, s[group][stage], &SynthVoice::ladderState, stage);
                scatterState (group, t[group][stage], &SynthVoice::ladderSaturated, stage);
            }
        }
    }

    // Borrowed from the caller: voice pointers and samples for this batch. x holds the working
    // samples, four per register.
    SynthVoice* const* voices;
    float* sums;
    int count, groups;
    __m128 x[maxGroups];
};
} // namespace

float renderDriveAndFilters (SynthVoice& voice, float x, const VoiceFilterCallValues& call, float lfo3) noexcept
{
    const auto& drive = call.drive;
    x = applyDrive (x, drive);
    // Bypass returns the driven sample without the final saturation.
    if (call.bypass)
        return x;

    switch (call.firstStage)
    {
        case FirstFilterStage::ripple: x = renderRipple (voice, x, call); break;
        case FirstFilterStage::ladder:
            x = ladderFilter (voice, x, voice.smoothedCutoff, 0.85f * voice.smoothedResonance, 0, call.sampleRate);
            break;
        case FirstFilterStage::stateVariable: x = voice.mainFilter.processSample (0, x); break;
        case FirstFilterStage::off: break;
    }

    if (call.secondStage != SecondFilterStage::off)
        x = voice.secondFilter.processSample (0, x);

    switch (call.thirdStage)
    {
        case ThirdFilterStage::clip: x = 0.94f * chainTanh (1.18f * x); break;
        case ThirdFilterStage::ladderTone:
            x = ladderFilter (voice, x, 0.78f * voice.smoothedCutoff, 0.66f * voice.smoothedResonance, 1, call.sampleRate);
            break;
        case ThirdFilterStage::allpass:
        {
            // Shares the ripple's first all-pass state on purpose.
            auto& state = voice.rippleState;
            x = allpass1 (x, 0.1f * lfo3 + 0.42f, state[firstAllpassInput], state[firstAllpassOutput]);
            break;
        }
        case ThirdFilterStage::off: break;
    }

    // The final saturation blends dry and tanh by saturationBlend, with no normaliser.
    return x + (chainTanh (drive.saturationGain * x) - x) * drive.saturationBlend;
}

void renderDriveAndFilters (SynthVoice* const* voices, float* sums, int count, const VoiceFilterCallValues& call, float lfo3) noexcept
{
    // Batches of maxFilterLanes voices, with the last taking the remainder. A count of 0 does
    // nothing.
    for (int start = 0; start < count; start += maxFilterLanes)
        FilterLanes (voices + start, sums + start, std::min (maxFilterLanes, count - start)).render (call, lfo3);
}

float ladderFilter (SynthVoice& voice, float x, float cutoff, float resonance, int use, double sampleRate) noexcept
{
    // Updates the voice's coefficient cache first, then runs the four stages with the result.
    return ladderSteps (voice, x, ladderCoefficients (voice, cutoff, resonance, use, sampleRate));
}

float allpass1 (float x, float coefficient, float& lastInput, float& lastOutput) noexcept
{
    // First-order all-pass, y = x[n−1] − c·x + c·y[n−1]. Keeping |c| below 1 keeps its pole inside
    // the unit circle.
    const float c = std::clamp (coefficient, -0.98f, 0.98f);
    const float y = lastInput - c * x + c * lastOutput;
    lastInput = x;
    lastOutput = y;
    return y;
}

float limitOutputStep (float sample, float& lastOutput, bool limitActive) noexcept
{
    // Example: lastOutput 0 and sample 0.5 give 0.14.
    if (limitActive && std::abs (sample - lastOutput) > maxOutputStep)
        sample = lastOutput + std::clamp (sample - lastOutput, -maxOutputStep, maxOutputStep);
    // Updated even while the limit is off, so switching it on starts from the sample actually
    // sent.
    lastOutput = sample;
    return sample;
}
} // namespace engine
