/*
 * Defines the processor's effects chain with an empty body, so each buffer passes through
 * unchanged and the dry peak is ignored.
 */
#include "core/PluginProcessor.h"

void QuoraneHalmoAudioProcessor::processEffects (juce::AudioBuffer<float>&, float) {}
