#pragma once

#include "core/PluginProcessor.h"
#include "support/ParameterDefaults.h"

#include <algorithm>
#include <memory>

// A processor prepared at the parameter defaults, whose chain starts with every stage off in
// "Full". Tests switch on what they look at in the snapshot and run the chain directly, block by
// block, each block with its own dry peak as the audio callback measures it.
struct EffectsRig
{
    explicit EffectsRig (double rate = 48000.0, int block = 512) : blockSize (block)
    {
        testsupport::setParametersToDefaults (*processor);
        processor->prepareToPlay (rate, block);
        auto& s = processor->settings;
        s.chorus = s.ensemble = s.dimension = s.reverb = s.sparkleGlowEnabled = s.delayEnabled = false;
        processor->performanceModeSetting = 0;
    }

    PresetRecord& settings() { return processor->settings; }

    void process (juce::AudioBuffer<float>& audio)
    {
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            const int count = std::min (blockSize, audio.getNumSamples() - start);
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, count);
            processor->processEffects (block, block.getMagnitude (0, count));
        }
    }

    std::unique_ptr<QuoraneHalmoAudioProcessor> processor = std::make_unique<QuoraneHalmoAudioProcessor>();
    int blockSize;
};

// `length` samples of silence on every channel, with `value` at sample 0.
inline juce::AudioBuffer<float> impulse (int channels, int length, float value)
{
    juce::AudioBuffer<float> audio (channels, length);
    audio.clear();
    for (int ch = 0; ch < channels; ++ch)
        audio.setSample (ch, 0, value);
    return audio;
}

inline float peakOf (const juce::AudioBuffer<float>& audio, int channel, int start, int count)
{
    return audio.getMagnitude (channel, start, std::min (count, audio.getNumSamples() - start));
}
