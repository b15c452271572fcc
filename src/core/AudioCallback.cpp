#include "core/PluginProcessor.h"

void QuoraneHalmoAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    if (! preparedToPlay.load (std::memory_order_acquire))
    {
        buffer.clear();
        midi.clear();
        return;
    }

    buffer.clear();
    midi.clear();
}
