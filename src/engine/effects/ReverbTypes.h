#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The six reverb types ("Room" .. "Cloud"): how each sets the reverb's room, damping and width and
// how it shapes its pre-delay and wet level.
struct ReverbTypeRow
{
    float roomAtSizeZero, roomAtSizeOne;
    float dampingAtZero, dampingAtOne;
    float width;
    float preDelayMs;
    float preDelayHighPassHz, preDelayLowPassHz;
    float wetGain;
    float preDelayModulationMs, preDelayModulationHz;
};

// The row of `reverbType`, limited to 0..5.
const ReverbTypeRow& reverbTypeRow (int reverbType) noexcept;

// Room size, damping and width from a row and the size and damp settings (each limited to 0..1);
// wet level 1, freeze off. The dry level is left to the caller.
void applyReverbType (juce::Reverb::Parameters& parameters, const ReverbTypeRow& row, float size, float damp) noexcept;
