#include "core/PluginProcessor.h"

void QuoraneHalmoAudioProcessor::noteOn (int, float) {}

void QuoraneHalmoAudioProcessor::noteOff (int) {}

void QuoraneHalmoAudioProcessor::releaseAllVoices() {}
