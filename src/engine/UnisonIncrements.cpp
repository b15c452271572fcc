/*
 * Defines updateUnisonIncrements so that it leaves the given voice untouched.
 */
#include "core/PluginProcessor.h"

void QuoraneHalmoAudioProcessor::updateUnisonIncrements (SynthVoice&) {}
