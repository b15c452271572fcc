#include "core/PluginProcessor.h"

void QuoraneHalmoAudioProcessor::loadFavourites() {}

void QuoraneHalmoAudioProcessor::scanUserPresets() {}

void QuoraneHalmoAudioProcessor::loadPresetByIndex (int) {}

int QuoraneHalmoAudioProcessor::getNumFactoryPresets() const { return 0; }

int QuoraneHalmoAudioProcessor::getNumUserPresets() const { return 0; }

void QuoraneHalmoAudioProcessor::restorePresetIdentityFromIndex() {}
