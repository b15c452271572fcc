#include "core/PluginProcessor.h"

#include "engine/EngineMath.h"
#include "engine/FilterStages.h"
#include "engine/QuickTanh.h"
#include "engine/Waveforms.h"

#include <cmath>

// Short high chirps over the voice sum, more of them with more glass. They only run while a
// voice is audible and outside the saver modes; otherwise they fall silent and wait a while
// before the next decision.
void QuoraneHalmoAudioProcessor::addGlintChirps (const RenderCall& call, const SampleModulation& modulation, bool anyVoiceAudible,
                                                 float& left, float& right)
{
    if (call.tier.isSaver() || ! anyVoiceAudible)
    {
        glintLevel = 0.0f;
        glintTarget = 0.0f;
        glintCountdown = std::max (glintCountdown, static_cast<juce::int32> (0.1 * call.rate));
        glintOutput *= 0.9f;
        return;
    }

    const auto& scene = call.scene;
    const float glass = scene.shapedGlass;
    if (glass <= 0.001f)
        return;

    bool decide = true;
    if (glintCountdown > 0)
    {
        --glintCountdown;
        decide = glintCountdown <= 0;
    }

    if (decide)
    {
        const float r = std::abs (engine::nextBipolar (glintNoiseState));
        const float glassCubed = glass * glass * glass;
        const float density = 1.8f * glassCubed * scene.shapedMotion + 10.0f * glassCubed + 0.1f + 1.2f * glassCubed * scene.shapedDrift;
        const float longest = 3.6f - 1.2f * glass;
        const float spread = longest + r * (0.62f - longest);
        glintCountdown = std::max (64, static_cast<juce::int32> (call.rate / density * spread));

        if (r > 0.76f - 0.42f * glassCubed)
        {
            const float pitch = std::abs (engine::nextBipolar (glintNoiseState)) * (2800.0f * scene.shapedAir + 4200.0f) + 1900.0f;
            glintIncrement = pitch * engine::twoPi / call.rate;
            glintPhase = std::abs (engine::nextBipolar (glintNoiseState)) * engine::twoPi;
            glintTarget = juce::jlimit (0.0f, 0.11f, (0.08f * std::abs (engine::nextBipolar (glintNoiseState)) + 0.04f) * glass);
            glintPan = engine::nextBipolar (glintNoiseState) * (0.68f * scene.shapedWidth + 0.3f);
        }
    }

    glintLevel += (glintTarget - glintLevel) * 0.035f;
    glintTarget *= call.glintTargetDecay;

    if (glintLevel > 1e-5f || glintOutput > 1e-5f)
    {
        glintPhase += glintIncrement * (1.0 + 0.01 * modulation.motion);
        engine::wrapPhase (glintPhase);

        const float z = engine::nextBipolar (glintNoiseState);
        const double phase = glintPhase;
        const float chirp = glintLevel
                            * (0.72f * static_cast<float> (std::sin (phase)) + 0.18f * static_cast<float> (std::sin (2.013 * phase + 0.7))
                               + 0.1f * engine::harmonicBlend (0.503 * phase + 1.1) + 0.06f * z)
                            * 0.42f;
        glintOutput += (chirp - glintOutput) * 0.18f;
        left += std::sqrt ((1.0f - glintPan) * 0.5f) * glintOutput;
        right += std::sqrt ((1.0f + glintPan) * 0.5f) * glintOutput;
        glintLevel *= call.glintLevelDecay;
        glintOutput *= 0.998f;
    }
}

// Drive, soft clip and gain of the voice sum. Non-finite samples become silence, and outside the
// reduced tier the output moves by at most 0.14 per sample, so a fault never reaches the host
// as a click of full scale.
void QuoraneHalmoAudioProcessor::applyMasterStage (const RenderCall& call, float& left, float& right)
{
    // Both channels in one pass of the four-lane tanh, which gives each lane quickTanh's bits.
    const auto bothTanh = [] (float& a, float& b)
    {
        const __m128 t = engine::quickTanhLanes (_mm_setr_ps (a, b, 0.0f, 0.0f));
        a = _mm_cvtss_f32 (t);
        b = _mm_cvtss_f32 (_mm_shuffle_ps (t, t, 1));
    };
    left *= call.masterDrive;
    right *= call.masterDrive;
    bothTanh (left, right);

    if (settings.softClipEnabled)
    {
        left *= 1.02f;
        right *= 1.02f;
        bothTanh (left, right);
        left *= 0.98f;
        right *= 0.98f;
    }

    smoothedGain += (settings.gain - smoothedGain) * 0.0015f;
    const float gain = 2.05f * smoothedGain * masterTrim;
    left *= gain;
    right *= gain;

    if (! std::isfinite (left))
        left = 0.0f;
    if (! std::isfinite (right))
        right = 0.0f;

    const bool limitSteps = ! call.tier.reducedOscillators;
    left = engine::limitOutputStep (left, lastOutputLeft, limitSteps);
    right = engine::limitOutputStep (right, lastOutputRight, limitSteps);
}
