#include "core/PluginProcessor.h"

#include "engine/EchoDelay.h"
#include "engine/EffectsFrame.h"
#include "engine/EffectsLanes.h"
#include "engine/EngineMath.h"
#include "engine/OnePole.h"

#include <algorithm>
#include <cmath>

namespace effects
{
namespace
{
constexpr DelayTypeRow delayTypeRows[] = {
    // left, right, fb scale, fb cap, fb cross, in cross, HP Hz, LP Hz, drive, depth ms, rate Hz, width, output
    { 1.0f, 0.97f, 1.0f, 0.62f, 0.0f, 0.1f, 20.0f, 20000.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f },        // Stereo
    { 1.0f, 0.995f, 0.96f, 0.70f, 0.04f, 0.04f, 55.0f, 7200.0f, 1.35f, 2.2f, 0.18f, 0.92f, 0.98f }, // Tape
    { 1.0f, 1.0f, 1.0f, 0.68f, 1.0f, 0.0f, 30.0f, 16000.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f },         // Ping Pong
    { 1.0f, 0.82f, 0.93f, 0.70f, 0.36f, 0.06f, 70.0f, 8500.0f, 1.12f, 1.3f, 0.11f, 1.18f, 0.98f },  // Diffuse
    { 1.0f, 0.75f, 1.08f, 0.78f, 0.22f, 0.08f, 140.0f, 4200.0f, 1.65f, 0.6f, 0.08f, 0.92f, 0.94f }, // Dub
    { 1.0f, 0.93f, 1.0f, 0.76f, 0.46f, 0.05f, 80.0f, 12500.0f, 1.16f, 6.5f, 0.07f, 1.28f, 1.02f },  // Cloud
};
} // namespace

const DelayTypeRow& delayTypeRow (int delayType) noexcept
{
    return delayTypeRows[clampTo (delayType, 0, 5)];
}

float echoWet (const PresetRecord& settings, const FxOffsets& offsets) noexcept
{
    return std::min (0.7f, modulated (settings.delayMix, 0.35f, offsets[fx::delayMix]));
}

EchoBlockValues echoBlockValues (const PresetRecord& settings, const FxOffsets& offsets, double sampleRate) noexcept
{
    EchoBlockValues v;
    v.type = clampTo (settings.delayType, 0, 5);
    v.row = &delayTypeRow (v.type);
    const auto& row = *v.row;
    const auto rateAsFloat = static_cast<float> (sampleRate);

    // One unit of modulation moves the time by the ratio of 16 semitones.
    v.time = clampTo (settings.delayTime * std::exp2 (16.0f * offsets[fx::delayTime] / 12.0f), 0.02f, 1.2f);
    v.leftDelay = rateAsFloat * v.time * row.leftRatio;
    v.rightDelay = row.rightRatio * rateAsFloat * v.time;
    v.feedback = std::min (row.feedbackCap, modulated (settings.delayFeedback, 0.35f, offsets[fx::delayFeedback]) * row.feedbackScale);
    v.highPassStep = engine::onePoleCoefficient (row.highPassHz, sampleRate);
    v.lowPassStep = engine::onePoleCoefficient (row.lowPassHz, sampleRate);
    v.modulationStep = static_cast<double> (row.modulationRateHz) * engine::twoPi / std::max (sampleRate, 1.0);
    v.modulationDepth = rateAsFloat * row.modulationDepthMs * 0.001f;
    v.keep = 1.0f - row.feedbackCross;
    v.norm = std::max (row.drive, 1.0f);
    return v;
}

float limitEchoDelay (float samples, float lineMaximum) noexcept
{
    return std::min (clampTo (samples, 1.0f, static_cast<float> (longestEchoDelay)), lineMaximum);
}
} // namespace effects

[[gnu::noinline]] void QuoraneHalmoAudioProcessor::runEchoDelay (float* __restrict left, float* __restrict right, int numSamples, const FxOffsets& offsets, float wet, float dryPeak)
{
    const auto v = effects::echoBlockValues (settings, offsets, currentSampleRate);
    const auto& row = *v.row;
    const bool pingPong = v.type == effects::delaytype::pingPong;
    const float cross = row.feedbackCross;
    const float lineMaximum = static_cast<float> (std::min (echoLineLeft.getMaximumDelayInSamples(), echoLineRight.getMaximumDelayInSamples()));

    // The state lives in locals for the block: the lines' stores could otherwise reach the
    // members, and every sample would reload them.
    float lowLeft = echoLowLeft, lowRight = echoLowRight, bandLeft = echoBandLeft, bandRight = echoBandRight;
    double phase = echoModPhase;
    int hold = echoHoldSamples;

    float peak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        const float s = engine::fastSin (phase) * v.modulationDepth;
        phase += v.modulationStep;
        if (phase >= engine::twoPi)
            phase -= engine::twoPi;

        const float delayLeft = effects::limitEchoDelay (v.leftDelay + s, lineMaximum);
        const float delayRight = effects::limitEchoDelay (v.rightDelay - 0.73f * s, lineMaximum);
        echoLineLeft.setDelay (delayLeft);
        echoLineRight.setDelay (delayRight);

        // A mono block feeds both lines from its one channel.
        const float xL = left[i];
        const float xR = right != nullptr ? right[i] : xL;
        const float yL = echoLineLeft.popSample();
        const float yR = echoLineRight.popSample();

        // Each line's feedback, partly taken from the other line, high-passed then low-passed.
        const float cL = v.keep * yL + cross * yR;
        const float cR = v.keep * yR + cross * yL;
        lowLeft += (cL - lowLeft) * v.highPassStep;
        bandLeft += ((cL - lowLeft) - bandLeft) * v.lowPassStep;
        lowRight += (cR - lowRight) * v.highPassStep;
        bandRight += ((cR - lowRight) - bandRight) * v.lowPassStep;

        // Ping pong feeds the mono sum into the left line only; with full cross feedback the
        // repeats then alternate between the sides.
        const float inL = pingPong ? (xL + xR) * 0.5f : xL + row.inputCross * xR;
        const float inR = pingPong ? 0.0f : xR + row.inputCross * xL;
        const auto saturated = effects::tanh4 ((v.feedback * bandLeft + inL) * row.drive, (v.feedback * bandRight + inR) * row.drive, 0.0f, 0.0f);
        const float pushLeft = saturated.a / v.norm;
        const float pushRight = saturated.b / v.norm;
        echoLineLeft.pushSample (pushLeft);
        echoLineRight.pushSample (pushRight);

        // The lines sound until the last audible sample pushed into them has come out again,
        // however quiet the input and the echoes in between.
        if (hold > 0)
            --hold;
        if (std::abs (pushLeft) > effects::silenceThreshold || std::abs (pushRight) > effects::silenceThreshold)
            hold = static_cast<int> (std::max (delayLeft, delayRight)) + 3; // at least the next whole sample, plus 2

        const float mid = (yL + yR) * 0.5f;
        const float side = (yL - yR) * 0.5f * row.width;
        const float outLeft = (mid + side) * row.outputGain;
        const float outRight = (mid - side) * row.outputGain;
        peak = std::max (peak, std::max (std::abs (outLeft), std::abs (outRight)));

        left[i] = xL + wet * outLeft;
        if (right != nullptr)
            right[i] = xR + wet * outRight;
    }

    echoLowLeft = lowLeft;
    echoLowRight = lowRight;
    echoBandLeft = bandLeft;
    echoBandRight = bandRight;
    echoModPhase = phase;
    echoHoldSamples = hold;

    const float inputLevel = dryPeak > effects::silenceThreshold ? wet * dryPeak : 0.0f;
    echoLevel = effects::clamp01 (std::max (inputLevel, wet * peak));
}

void QuoraneHalmoAudioProcessor::clearEchoDelay()
{
    echoLineLeft.reset();
    echoLineRight.reset();
    echoLowLeft = echoLowRight = echoBandLeft = echoBandRight = 0.0f;
    echoModPhase = 0.0;
    echoHoldSamples = 0;
}
