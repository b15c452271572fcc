#pragma once

#include "core/PresetRecord.h"
#include "engine/RenderContext.h"

#include <algorithm>
#include <vector>

// The echo delay: a pair of modulated delay lines, one per side, with filtered, saturated and
// cross-coupled feedback. Its six types differ in timing, feedback, coupling, tone, drive,
// modulation and width.
namespace effects
{
struct DelayTypeRow
{
    float leftRatio, rightRatio;     // of the delay time, per line
    float feedbackScale, feedbackCap;
    float feedbackCross;             // share of each line's feedback taken from the other line
    float inputCross;                // share of the other side fed into each line
    float highPassHz, lowPassHz;     // band of the feedback
    float drive;                     // into the saturation of each line's input
    float modulationDepthMs, modulationRateHz;
    float width;                     // of the echoes' side signal
    float outputGain;
};

namespace delaytype
{
enum : int { stereo, tape, pingPong, diffuse, dub, cloud };
}

// The row of `delayType`, limited to 0..5.
const DelayTypeRow& delayTypeRow (int delayType) noexcept;

// The lines hold 192000 samples; a delay stays within 1 .. this many samples.
constexpr int longestEchoDelay = 191999;

// One echo line: for one channel, what the framework's linearly interpolating delay line does,
// sample for sample the same: a ring one longer than the longest delay, read and written at
// positions that step backwards once per sample, the read `delay` slots ahead of the read
// position. The echo takes one read and one write per line and sample, so the positions step
// with a comparison rather than the division the general form takes.
class EchoLine
{
public:
    explicit EchoLine (int maximumDelayInSamples) : ring (static_cast<size_t> (std::max (4, maximumDelayInSamples + 1)), 0.0f) {}

    int getMaximumDelayInSamples() const noexcept { return size() - 1; }

    void reset() noexcept
    {
        std::fill (ring.begin(), ring.end(), 0.0f);
        readPosition = writePosition = 0;
    }

    // 0 .. the maximum delay; a NaN delay is read as 0.
    void setDelay (float delayInSamples) noexcept
    {
        const float delay = delayInSamples > 0.0f ? std::min (delayInSamples, static_cast<float> (getMaximumDelayInSamples())) : 0.0f;
        delayWhole = static_cast<int> (delay);
        delayFraction = delay - static_cast<float> (delayWhole);
    }

    float popSample() noexcept
    {
        int first = readPosition + delayWhole, second = first + 1;
        if (second >= size())
        {
            first -= first >= size() ? size() : 0;
            second -= size();
        }
        const float a = ring[(size_t) first], b = ring[(size_t) second];
        readPosition = readPosition == 0 ? size() - 1 : readPosition - 1;
        return a + delayFraction * (b - a);
    }

    void pushSample (float sample) noexcept
    {
        ring[(size_t) writePosition] = sample;
        writePosition = writePosition == 0 ? size() - 1 : writePosition - 1;
    }

private:
    int size() const noexcept { return static_cast<int> (ring.size()); }

    std::vector<float> ring;
    int readPosition = 0, writePosition = 0;
    int delayWhole = 0;
    float delayFraction = 0.0f;
};

// The wet share of the echo while it is on: "delayMix" moved by its route, never above 0.7.
float echoWet (const PresetRecord& settings, const FxOffsets& offsets) noexcept;

// Everything a processed block of the echo works from, worked out once per block.
struct EchoBlockValues
{
    int type = delaytype::stereo;
    const DelayTypeRow* row = nullptr;
    float time = 0.0f;              // seconds, 0.02 .. 1.2
    float leftDelay = 0.0f;         // samples, before modulation
    float rightDelay = 0.0f;
    float feedback = 0.0f;          // capped by the type
    float highPassStep = 0.0f, lowPassStep = 0.0f;
    double modulationStep = 0.0;    // radians per sample
    float modulationDepth = 0.0f;   // samples
    float keep = 1.0f;              // 1 - the row's feedback cross
    float norm = 1.0f;              // divides the saturated line input
};

EchoBlockValues echoBlockValues (const PresetRecord& settings, const FxOffsets& offsets, double sampleRate) noexcept;

// A modulated delay as a line takes it: 1 .. longestEchoDelay samples, and never beyond what the
// line holds.
float limitEchoDelay (float samples, float lineMaximum) noexcept;
} // namespace effects
