#include "core/PluginProcessor.h"

// The effect state as prepare, engine reset and release leave it. Prepare sizes what the chain
// will use (it runs while processing is stopped, so it may allocate); reset and release only
// clear in place.

void QuoraneHalmoAudioProcessor::prepareEffects (double sampleRate, int maximumBlockSize, int outputChannels)
{
    const auto largestBlock = juce::jmax (1, maximumBlockSize);
    const juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32> (largestBlock),
                                        static_cast<juce::uint32> (juce::jmax (1, outputChannels)) };
    chorusEffect.prepare (spec);
    chorusEffect.reset();

    if (effectScratch.getNumChannels() != 2 || effectScratch.getNumSamples() != largestBlock)
        effectScratch.setSize (2, largestBlock);

    reverbEffect.reset();
    reverbEffect.setSampleRate (sampleRate);
}

void QuoraneHalmoAudioProcessor::resetEffects()
{
    chorusEffect.reset();
    reverbEffect.reset();
}

void QuoraneHalmoAudioProcessor::releaseEffects()
{
    chorusEffect.reset();
    reverbEffect.reset();
}
