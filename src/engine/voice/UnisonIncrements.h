#pragma once

#include "engine/MacroScene.h"
#include "engine/sound/PresetRecord.h"
#include "engine/voice/SynthVoice.h"

#include <array>
#include <limits>

// The control step's unison phase steps, split into what one render call fixes and what each
// step recomputes.
namespace engine
{
// Fixed for one render call: the copies, their spread within the semitone exponent, the second
// bank's interval and the tone shift.
struct UnisonControlCallValues
{
    int count = 0;                                       // the call's unison cap, limited to 0..16
    std::array<float, SynthVoice::maxUnison> spread {};  // copy j's spread in semitones
    float vibratoLfoDepth = 0.0f;                        // semitones per unit of LFO 3
    float vibratoMotionDepth = 0.0f;                     // semitones per unit of the motion signal
    float coarse = 0.0f, fine = 0.0f;                    // "osc1Coarse", "osc1Fine"/100
    float secondBankRatio = 1.0f;                        // the second bank's interval without "osc1Fine"
    float toneShift = 1.0f;                              // the scene's tone shift of the second bank
};

UnisonControlCallValues makeUnisonControlCallValues (const PresetRecord& settings, const MacroScene& callScene,
                                                     float compressedMotion, int unisonCap) noexcept;

// One voice's copy ratios as last raised, with the exact semitone value they came from: while a
// voice's detune and vibrato stand still, its control steps reuse them instead of raising two
// to sixteen powers again.
struct UnisonRatioCache
{
    float semitones = std::numeric_limits<float>::quiet_NaN(); // NaN: nothing cached yet
    std::array<float, SynthVoice::maxUnison> ratios;             // written before first read

    // The pitch the steps were last written for. While `stepsCurrent` holds, the voice's steps are
    // still the ones written then, so the same semitones at the same pitch leave nothing to do;
    // whatever else writes the steps (the glide's plain update) clears it.
    double pitch = std::numeric_limits<double>::quiet_NaN();
    bool stepsCurrent = false;
};

// Writes the steps of copies 0..count-1 of both banks; the later copies keep theirs. Returns
// whether it wrote them: when it does not, the voice's steps are already these and stay as they are.
bool applyControlStepIncrements (SynthVoice& voice, const UnisonControlCallValues& call, UnisonRatioCache& cache, float lfo3,
                                 float motionSignal, double timeStep) noexcept;
} // namespace engine
