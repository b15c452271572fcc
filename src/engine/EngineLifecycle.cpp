#include "core/PluginProcessor.h"

void QuoraneHalmoAudioProcessor::prepareEngine (double, int) {}

void QuoraneHalmoAudioProcessor::updateEngineSettings() {}

void QuoraneHalmoAudioProcessor::resetEngine() {}

void QuoraneHalmoAudioProcessor::releaseEngine() {}
