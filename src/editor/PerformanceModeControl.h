#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The performance mode as the editor reads and writes it: "performanceMode" is the setting,
// "cpuSaver" an older switch kept in step for hosts that automate it.
void setPerformanceMode (juce::AudioProcessorValueTreeState& tree, int mode);
int getPerformanceMode (juce::AudioProcessorValueTreeState& tree);
