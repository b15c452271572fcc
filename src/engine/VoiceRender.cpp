#include "core/PluginProcessor.h"

void QuoraneHalmoAudioProcessor::renderVoices (juce::AudioBuffer<float>&) {}
