#pragma once

#include "engine/RenderContext.h"
#include "engine/effects/EchoDelay.h"
#include "engine/sound/PresetRecord.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

// The chorus: a stereo chorus on a copy of the block, blended back by a wet share that glides
// once per block.
namespace effects
{
// The chorus itself, wet only: a sine oscillator swings one delay for both sides around a centre
// delay, and each side feeds a little of its own output back into its line. Its steps are the
// framework's chorus's at a mix of 1, one for one and in the same order (the same smoothed
// values, the same sine, the same line), so the stage sounds as it always has; its lines step
// their positions with a comparison rather than a division, and the sine is called directly.
class StereoChorus
{
public:
    StereoChorus();

    // Sizes the lines and the delay buffer for the rate and the largest block (allocates), then
    // resets.
    void prepare (double sampleRate, int maximumBlockSize);
    // Clears the lines and the feedback, restarts the oscillator and settles every smoothed
    // value on its target.
    void reset() noexcept;

    // Each glides to a new value over 50 ms: rate in Hz, depth 0 .. 1, feedback -1 .. 1. The
    // centre delay (1 .. 100 ms) takes effect at once.
    void setRate (float hz) noexcept;
    void setDepth (float newDepth) noexcept;
    void setCentreDelay (float milliseconds) noexcept;
    void setFeedback (float newFeedback) noexcept;

    // Replaces both channels by the chorus's wet signal; at most the prepared block size.
    void process (float* left, float* right, int numSamples) noexcept;

private:
    void update() noexcept;

    double sampleRate = 44100.0;
    float oscillatorRate = 48000.0f; // the oscillator's own copy of the rate, as a float
    juce::dsp::Phase<float> phase;
    juce::SmoothedValue<float> frequency { 440.0f }, oscillatorVolume;
    juce::SmoothedValue<float> feedbackVolume[2];
    std::vector<EchoLine> lines;
    std::vector<float> delayTimes;
    float lastOutput[2] {};
    float rate = 1.0f, depth = 0.25f, feedback = 0.0f, centreDelay = 7.0f;
};

// The wet share the smoothing moves toward: 0 while the chorus is off, never above 0.78.
float chorusMixTarget (const PresetRecord& settings, const FxOffsets& offsets, float amount, bool on) noexcept;

// One block's step of the wet share toward its target; a share that has all but reached a
// target of 0 becomes exactly 0.
float smoothChorusMix (float current, float target, double sampleRate) noexcept;

// Rate in Hz (0.03 .. 0.95) and depth (0.05 .. 0.95) handed to the chorus for a block.
float chorusRate (const PresetRecord& settings, const FxOffsets& offsets) noexcept;
float chorusDepth (const PresetRecord& settings, const FxOffsets& offsets, float amount) noexcept;
} // namespace effects
