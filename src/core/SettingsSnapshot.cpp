#include "core/PluginProcessor.h"

void QuoraneHalmoAudioProcessor::updateSettingsFromParameters() {}

void QuoraneHalmoAudioProcessor::setParameterValue (const juce::String&, float) {}

void QuoraneHalmoAudioProcessor::setParameterBool (const juce::String&, bool) {}
