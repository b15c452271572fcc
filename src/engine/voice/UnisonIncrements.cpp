/*
 * Computes the unison banks' phase steps. makeUnisonControlCallValues fixes per call the spread
 * offsets, vibrato depths, tuning, second-bank ratio and tone shift; applyControlStepIncrements
 * turns them, with lfo3 and the motion signal, into both banks' steps and caches the copies' pitch
 * ratios. updateUnisonIncrements is the plain path from the settings alone, and
 * updateControlStepIncrements runs the control path with a new cache.
 */
#include "engine/voice/UnisonIncrements.h"

#include "engine/Engine.h"
#include "engine/lanes/EngineMath.h"

#include <algorithm>
#include <cmath>

// The unison banks' phase steps. The plain update (note-on, settings push, glide) spreads the
// copies by "unisonSpread" hundredths of a semitone; the control step spreads them by the scene's
// cents over 1200 inside the semitone exponent and adds vibrato and the tone shift, so during a
// glide the two alternate at the control rate.

namespace
{
// Copy j's position in the spread, -1 for the first copy to 1 for the last.
float spreadPosition (int j, int count) noexcept
{
    // With 4 copies: -1, -1/3, 1/3, 1. A single copy sits at 0.
    return count >= 2 ? static_cast<float> (j) / static_cast<float> (count - 1) * 2.0f - 1.0f : 0.0f;
}
} // namespace

namespace engine
{
UnisonControlCallValues makeUnisonControlCallValues (const PresetRecord& settings, const MacroScene& callScene,
                                                     float compressedMotion, int unisonCap) noexcept
{
    UnisonControlCallValues call;
    // The count comes from unisonCap alone, clamped to 0..maxUnison; at 0 no copy gets a step.
    call.count = std::clamp (unisonCap, 0, SynthVoice::maxUnison);
    // With 42 cents and 4 copies the outer copies add -0.035 and 0.035 to the semitone sum.
    const float spreadCents = std::clamp (callScene.unisonSpreadCents, 0.0f, 42.0f);
    for (int j = 0; j < call.count; ++j)
        call.spread[(size_t) j] = call.count >= 2 ? spreadPosition (j, call.count) * spreadCents / 1200.0f : 0.0f;

    call.vibratoLfoDepth = 0.004f * compressedMotion + 0.007f * callScene.shapedAether + 0.005f;
    call.vibratoMotionDepth = 0.055f * callScene.shapedMotion + 0.045f;
    call.coarse = static_cast<float> (settings.osc1Coarse);
    call.fine = settings.osc1Fine / 100.0f;
    // The second bank's tuning less the first's, in semitones: osc2Coarse 12 with the rest 0 gives
    // 2.
    call.secondBankRatio = std::pow (2.0f, ((settings.osc2Fine / 100.0f + static_cast<float> (settings.osc2Coarse))
                                            - (settings.osc1Fine / 100.0f + static_cast<float> (settings.osc1Coarse)))
                                               / 12.0f);
    // Up to two semitones either way: shapedTone 0.5 gives 1, 1 gives 2^(2/12) ≈ 1.122.
    call.toneShift = std::pow (2.0f, 4.0f * (callScene.shapedTone - 0.5f) / 12.0f);
    return call;
}

bool applyControlStepIncrements (SynthVoice& voice, const UnisonControlCallValues& call, UnisonRatioCache& cache, float lfo3,
                                 float motionSignal, double timeStep) noexcept
{
    // Vibrato is limited to 0.24 semitones either way.
    const float vibrato = std::clamp (call.vibratoLfoDepth * lfo3 + call.vibratoMotionDepth * motionSignal, -0.24f, 0.24f);
    const float semitones = voice.detuneCents / 100.0f + call.coarse + call.fine + vibrato;

    const int count = call.count;
    // Exact equality of semitones and pitch with steps already current leaves the steps as they
    // are and answers false.
    if (semitones == cache.semitones && voice.currentPitch == cache.pitch && cache.stepsCurrent)
        return false;

    cache.pitch = voice.currentPitch;
    cache.stepsCurrent = true;
    // A pitch change alone reuses the cached ratios and only recomputes the steps below.
    if (! (semitones == cache.semitones))
    {
        cache.semitones = semitones;
        for (int j = 0; j < count; ++j)
            cache.ratios[(size_t) j] = std::pow (2.0f, (call.spread[(size_t) j] + semitones) / 12.0f);
    }

    for (int j = 0; j < count; ++j)
    {
        const double increment = cache.ratios[(size_t) j] * voice.currentPitch * twoPi * timeStep;
        voice.unisonIncrements[0][(size_t) j] = increment;
        // Only this path scales the second bank by the tone shift.
        voice.unisonIncrements[1][(size_t) j] = increment * call.secondBankRatio * call.toneShift;
    }
    return true;
}
} // namespace engine

void Engine::updateUnisonIncrements (SynthVoice& voice)
{
    const int count = unisonCopyCount();
    // Without a sample rate the steps use 44100.
    const double rate = currentSampleRate > 0.0 ? currentSampleRate : 44100.0;
    // Subtracts osc1's coarse only: osc2Coarse 7 with the rest 0 gives 2^(7/12) ≈ 1.498.
    const float secondBankRatio = std::pow (2.0f, (settings.osc2Fine / 100.0f + static_cast<float> (settings.osc2Coarse)
                                                   - static_cast<float> (settings.osc1Coarse))
                                                      / 12.0f);

    for (int j = 0; j < count; ++j)
    {
        // unisonSpread 20 with 3 copies gives -0.2, 0 and 0.2 semitones.
        const float spread = count >= 2 ? spreadPosition (j, count) * settings.unisonSpread / 100.0f : 0.0f;
        const float semitones = spread + settings.osc1Fine / 100.0f + static_cast<float> (settings.osc1Coarse)
                                + voice.detuneCents / 100.0f;
        const float ratio = std::pow (2.0f, semitones / 12.0f);
        const double increment = ratio * voice.currentPitch * engine::twoPi / rate;
        voice.unisonIncrements[0][(size_t) j] = increment;
        voice.unisonIncrements[1][(size_t) j] = increment * secondBankRatio;
    }

    // Copies past the count get zero steps so they do not move.
    for (int j = count; j < SynthVoice::maxUnison; ++j)
    {
        voice.unisonIncrements[0][(size_t) j] = 0.0;
        voice.unisonIncrements[1][(size_t) j] = 0.0;
    }
}

void Engine::updateControlStepIncrements (SynthVoice& voice, const MacroScene& callScene,
                                                              float compressedMotion, float lfo3, float motionSignal,
                                                              double timeStep)
{
    // A new cache each call, so nothing is carried over from an earlier call.
    engine::UnisonRatioCache fresh;
    engine::applyControlStepIncrements (voice, engine::makeUnisonControlCallValues (settings, callScene, compressedMotion, unisonCap),
                                        fresh, lfo3, motionSignal, timeStep);
}
