#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// The "output" parameter: a level v in 0 .. 1 maps linearly to 33 v - 24 dB, so -24 dB to +9 dB.
// 8/11 is 0 dB; its nearest float must stay exactly representable as a parameter value so the
// default plays at unity gain.
constexpr float outputUnityLevel = 0.72727275f;

// Computed in 32-bit float on purpose: that is what makes outputUnityLevel give a gain of exactly 1.
inline float outputLevelToGain (float level)
{
    const float decibels = 33.0f * juce::jlimit (0.0f, 1.0f, level) - 24.0f;
    return std::pow (10.0f, decibels * 0.05f);
}
