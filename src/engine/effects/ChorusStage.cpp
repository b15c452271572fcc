#include "engine/Engine.h"

#include "engine/effects/ChorusStage.h"
#include "engine/effects/EffectsFrame.h"
#include "engine/filters/OnePole.h"

#include <algorithm>
#include <cmath>

namespace effects
{
float chorusMixTarget (const PresetRecord& settings, const FxOffsets& offsets, float amount, bool on) noexcept
{
    return on ? std::min (0.78f, modulated (settings.chorusMix, 0.35f, offsets[fx::chorusMix]) * amount) : 0.0f;
}

float smoothChorusMix (float current, float target, double sampleRate) noexcept
{
    // A 24 Hz step taken once per block, not per sample: the share glides over many blocks.
    const float next = current + (target - current) * engine::onePoleCoefficient (24.0f, sampleRate);
    return next < 0.000001f && target <= 0.000001f ? 0.0f : next;
}

float chorusRate (const PresetRecord& settings, const FxOffsets& offsets) noexcept
{
    return clampTo (settings.chorusRate * std::exp2 (offsets[fx::chorusRate]), 0.03f, 0.95f);
}

float chorusDepth (const PresetRecord& settings, const FxOffsets& offsets, float amount) noexcept
{
    return clampTo (amount * 0.14f + modulated (settings.chorusDepth, 0.35f, offsets[fx::chorusDepth]), 0.05f, 0.95f);
}

namespace
{
// The oscillator swings the delay by up to 20 ms times half the depth; the centre delay is at most
// 100 ms. The smoothed values glide over 50 ms (a double, as the ramp's length in samples is
// worked out in double).
constexpr float delaySwingMs = 20.0f, volumePerDepth = 0.5f, longestCentreDelayMs = 100.0f;
constexpr double rampSeconds = 0.05;
} // namespace

StereoChorus::StereoChorus()
{
    lines.assign (2, EchoLine (4));
}

void StereoChorus::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    const auto longestDelay = static_cast<int> (std::ceil ((delaySwingMs * 1.0f * volumePerDepth + longestCentreDelayMs) * sampleRate / 1000.0));
    lines.assign (2, EchoLine (longestDelay));
    delayTimes.assign (static_cast<size_t> (std::max (1, maximumBlockSize)), 0.0f);
    oscillatorRate = static_cast<float> (sampleRate);
    phase.reset();
    if (oscillatorRate > 0)
        frequency.reset (oscillatorRate, rampSeconds);
    update();
    reset();
}

void StereoChorus::reset() noexcept
{
    lastOutput[0] = lastOutput[1] = 0.0f;
    for (auto& line : lines)
        line.reset();
    phase.reset();
    if (oscillatorRate > 0)
        frequency.reset (oscillatorRate, rampSeconds);
    oscillatorVolume.reset (sampleRate, rampSeconds);
    for (auto& volume : feedbackVolume)
        volume.reset (sampleRate, rampSeconds);
}

void StereoChorus::setRate (float hz) noexcept
{
    rate = hz;
    update();
}

void StereoChorus::setDepth (float newDepth) noexcept
{
    depth = newDepth;
    update();
}

void StereoChorus::setCentreDelay (float milliseconds) noexcept
{
    centreDelay = juce::jlimit (1.0f, longestCentreDelayMs, milliseconds);
}

void StereoChorus::setFeedback (float newFeedback) noexcept
{
    feedback = newFeedback;
    update();
}

void StereoChorus::update() noexcept
{
    frequency.setTargetValue (rate);
    oscillatorVolume.setTargetValue (depth * volumePerDepth);
    for (auto& volume : feedbackVolume)
        volume.setTargetValue (feedback);
}

void StereoChorus::process (float* left, float* right, int numSamples) noexcept
{
    constexpr float pi = juce::MathConstants<float>::pi;
    float* const delays = delayTimes.data();
    const int n = std::min (numSamples, static_cast<int> (delayTimes.size()));

    // The oscillator, added to a cleared buffer (0 + sin: a sine of -0 becomes +0).
    const float baseIncrement = juce::MathConstants<float>::twoPi / oscillatorRate;
    if (frequency.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
            delays[i] = phase.advance (baseIncrement * frequency.getNextValue()) - pi;
        for (int i = 0; i < n; ++i)
            delays[i] = 0.0f + std::sin (delays[i]);
    }
    else
    {
        const float increment = baseIncrement * frequency.getNextValue();
        for (int i = 0; i < n; ++i)
            delays[i] = 0.0f + std::sin (phase.advance (increment) - pi);
    }

    if (oscillatorVolume.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
            delays[i] *= oscillatorVolume.getNextValue();
    }
    else
    {
        const float volume = oscillatorVolume.getTargetValue();
        for (int i = 0; i < n; ++i)
            delays[i] *= volume;
    }

    for (int i = 0; i < n; ++i)
    {
        const float lfo = std::max (1.0f, delaySwingMs * delays[i] + centreDelay);
        delays[i] = static_cast<float> (lfo * sampleRate / 1000.0);
    }

    // Each side through its line with its feedback; at a mix of 1 the dry sample enters the
    // output only as dry x 0.
    float* const channels[2] = { left, right };
    for (int channel = 0; channel < 2; ++channel)
    {
        float* const samples = channels[channel];
        auto& line = lines[(size_t) channel];
        auto& volume = feedbackVolume[channel];
        float last = lastOutput[channel];
        for (int i = 0; i < n; ++i)
        {
            const float input = samples[i];
            line.pushSample (input - last);
            line.setDelay (delays[i]);
            const float output = line.popSample();
            last = output * volume.getNextValue();
            samples[i] = output * 1.0f + input * 0.0f;
        }
        lastOutput[channel] = last;
    }
}
} // namespace effects

// The chorus turns a copy of the block into its wet signal alone; the wet share then replaces
// that much of the dry signal.
[[gnu::noinline]] void Engine::runChorus (float* left, float* right, int numSamples, const FxOffsets& offsets, float amount)
{
    auto* wetLeft = effectScratch.getWritePointer (0);
    auto* wetRight = effectScratch.getWritePointer (1);
    juce::FloatVectorOperations::copy (wetLeft, left, numSamples);
    juce::FloatVectorOperations::copy (wetRight, right, numSamples);

    chorusEffect.setRate (effects::chorusRate (settings, offsets));
    chorusEffect.setDepth (effects::chorusDepth (settings, offsets, amount));
    chorusEffect.setCentreDelay (7.0f);
    chorusEffect.setFeedback (0.06f);
    chorusEffect.process (wetLeft, wetRight, numSamples);

    const float m = chorusMixSmoothed;
    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = m * wetLeft[i] + (1.0f - m) * left[i];
        right[i] = m * wetRight[i] + (1.0f - m) * right[i];
    }
}
