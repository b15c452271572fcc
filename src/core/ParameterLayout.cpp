#include "core/PluginProcessor.h"

juce::AudioProcessorValueTreeState::ParameterLayout QuoraneHalmoAudioProcessor::createParameterLayout()
{
    return {};
}
