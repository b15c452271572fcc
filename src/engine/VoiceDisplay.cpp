#include "core/PluginProcessor.h"

void QuoraneHalmoAudioProcessor::publishDisplayData() {}
