/*
 * Answers the host's fixed questions about the plug-in: its name, a tail of twelve seconds, MIDI
 * input without MIDI output, a single program named "Default" that can be neither switched nor
 * renamed, an editor bound to this processor, and a main output of mono or stereo only;
 * createPluginFilter makes each new instance.
 */
#include "core/PluginProcessor.h"

#include "editor/PluginEditor.h"

namespace
{
constexpr double tailLengthSeconds = 12.0;
}

const juce::String QuoraneHalmoAudioProcessor::getName() const { return "Quorane Halmo"; }

double QuoraneHalmoAudioProcessor::getTailLengthSeconds() const { return tailLengthSeconds; }

bool QuoraneHalmoAudioProcessor::acceptsMidi() const { return true; }
bool QuoraneHalmoAudioProcessor::producesMidi() const { return false; }
bool QuoraneHalmoAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* QuoraneHalmoAudioProcessor::createEditor()
{
    return new QuoraneHalmoAudioProcessorEditor (*this);
}

bool QuoraneHalmoAudioProcessor::hasEditor() const { return true; }

int QuoraneHalmoAudioProcessor::getNumPrograms() { return 1; }
int QuoraneHalmoAudioProcessor::getCurrentProgram() { return 0; }
void QuoraneHalmoAudioProcessor::setCurrentProgram (int) {}

// Hosts and the format's conformance checks reject a program without a name.
const juce::String QuoraneHalmoAudioProcessor::getProgramName (int) { return "Default"; }

void QuoraneHalmoAudioProcessor::changeProgramName (int, const juce::String&) {}

bool QuoraneHalmoAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Only the main output set is tested, so any input layout passes as long as the output is mono
    // or stereo.
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuoraneHalmoAudioProcessor();
}
