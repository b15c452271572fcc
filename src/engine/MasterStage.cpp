#include "engine/Engine.h"

#include "engine/filters/FilterStages.h"
#include "engine/lanes/EngineMath.h"
#include "engine/lanes/QuickTanh.h"
#include "engine/voice/Waveforms.h"

#include <algorithm>
#include <cmath>

// Short high chirps over the voice sum, more of them with more glass. They only run while a
// voice is audible and outside the saver modes; otherwise they fall silent and wait a while
// before the next decision.
void Engine::addGlintChirps (const RenderCall& call, const SampleModulation& modulation, bool anyVoiceAudible,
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

// Drive, soft clip and gain of the voice sums of `count` samples, in place. Non-finite samples
// become silence, and outside the reduced tier the output moves by at most 0.14 per sample, so a
// fault never reaches the host as a click of full scale. The master trim steps once per sample.
// Only the gain and the step limit chain from sample to sample: the saturations take four samples
// of a side per register (each lane gets quickTanh's bits), and so overlap from sample to sample.
void Engine::applyMasterStage (const RenderCall& call, float* left, float* right, int count)
{
    jassert (count <= masterStageRun);
    alignas (16) float shapedLeft[masterStageRun], shapedRight[masterStageRun];
    const int padded = (count + 3) & ~3;
    std::copy (left, left + count, shapedLeft);
    std::copy (right, right + count, shapedRight);
    std::fill (shapedLeft + count, shapedLeft + padded, 0.0f);
    std::fill (shapedRight + count, shapedRight + padded, 0.0f);

    const bool softClip = settings.softClipEnabled;
    const __m128 drive = _mm_set1_ps (call.masterDrive);
    const auto shape = [drive, softClip] (__m128 x)
    {
        x = engine::quickTanhLanes (_mm_mul_ps (x, drive));
        if (softClip)
            x = _mm_mul_ps (engine::quickTanhLanes (_mm_mul_ps (x, _mm_set1_ps (1.02f))), _mm_set1_ps (0.98f));
        return x;
    };
    for (int j = 0; j < padded; j += 4)
    {
        _mm_store_ps (shapedLeft + j, shape (_mm_load_ps (shapedLeft + j)));
        _mm_store_ps (shapedRight + j, shape (_mm_load_ps (shapedRight + j)));
    }

    const bool limitSteps = ! call.tier.reducedOscillators;
    const float target = settings.gain;
    float trim = masterTrim, gainSmoothed = smoothedGain, lastLeft = lastOutputLeft, lastRight = lastOutputRight;
    for (int j = 0; j < count; ++j)
    {
        trim += (1.0f - trim) * 0.003f;
        gainSmoothed += (target - gainSmoothed) * 0.0015f;
        const float gain = 2.05f * gainSmoothed * trim;
        float l = shapedLeft[j] * gain, r = shapedRight[j] * gain;
        if (! std::isfinite (l))
            l = 0.0f;
        if (! std::isfinite (r))
            r = 0.0f;
        left[j] = engine::limitOutputStep (l, lastLeft, limitSteps);
        right[j] = engine::limitOutputStep (r, lastRight, limitSteps);
    }
    masterTrim = trim;
    smoothedGain = gainSmoothed;
    lastOutputLeft = lastLeft;
    lastOutputRight = lastRight;
}

void Engine::finishMasterRun (const RenderCall& call, float* left, float* right, int count, float* const* channels,
                                                  int numChannels, int first)
{
    applyMasterStage (call, left, right, count);
    for (int j = 0; j < count; ++j)
    {
        const int i = first + j;
        if (numChannels == 1)
        {
            channels[0][i] += 0.7071f * (left[j] + right[j]);
            continue;
        }
        channels[0][i] += left[j];
        channels[1][i] += right[j];
        for (int ch = 2; ch < numChannels; ++ch)
            channels[ch][i] += 0.5f * (left[j] + right[j]);
    }
}
