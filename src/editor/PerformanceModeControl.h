#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The performance mode as the editor reads and writes it: 0 FULL, 1 OPTIMAL, 2 CPU SAVER,
// 3 ULTRA SAVER. "performanceMode" is the setting, "cpuSaver" an older switch kept in step for
// hosts that automate it. The editor keeps no copy: every routine reads the tree when it runs.

// Writes the mode, kept within 0..3, inside one change gesture; then "cpuSaver" (on for modes 2 and
// 3) without one. A parameter the tree lacks is skipped.
void setPerformanceMode (juce::AudioProcessorValueTreeState& tree, int mode);

// The mode rounded and kept within 0..3. A tree without "performanceMode" reads 2 while "cpuSaver"
// is on, else 1.
int getPerformanceMode (juce::AudioProcessorValueTreeState& tree);

// Steps to the next mode, from ULTRA SAVER back to FULL, and returns it.
int cyclePerformanceMode (juce::AudioProcessorValueTreeState& tree);

// "FULL", "OPTIMAL", "CPU SAVER", "ULTRA SAVER"; modes beyond either end take the nearest name.
juce::String performanceModeName (int mode);

// A control the mode makes unavailable: disabled (it keeps its binding and value but takes no mouse
// input) and faded to alpha 0.3; or enabled at full alpha again.
void setPerformanceDisabled (juce::Component& component, bool disabled);

// A control the mode only dims: always enabled, at the given alpha while dimmed, else 1.
void setPerformanceDimmed (juce::Component& component, bool dimmed, float alpha);
