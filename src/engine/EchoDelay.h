#pragma once

#include "core/PresetRecord.h"
#include "engine/RenderContext.h"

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

enum DelayType : int { stereo, tape, pingPong, diffuse, dub, cloud };

// The row of `delayType`, limited to 0..5.
const DelayTypeRow& delayTypeRow (int delayType) noexcept;

// The lines hold 192000 samples; a delay stays within 1 .. this many samples.
constexpr int longestEchoDelay = 191999;

// The wet share of the echo while it is on: "delayMix" moved by its route, never above 0.7.
float echoWet (const PresetRecord& settings, const FxOffsets& offsets) noexcept;

// Everything a processed block of the echo works from, worked out once per block.
struct EchoBlockValues
{
    int type = stereo;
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
