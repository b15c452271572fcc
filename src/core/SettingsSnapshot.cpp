#include "core/PluginProcessor.h"

void QuoraneHalmoAudioProcessor::updateSettingsFromParameters() {}
