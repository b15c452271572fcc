#pragma once

#include "engine/Engine.h"
#include "support/PreparedEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

// An engine prepared with the record's default sound, whose chain starts with every stage off in
// "Full". Tests switch on what they look at in the snapshot and run the chain directly, block by
// block, each block with its own dry peak as the audio callback measures it.
struct EffectsRig
{
    explicit EffectsRig (double rate = 48000.0, int block = 512) : blockSize (block)
    {
        testsupport::prepareEngineToPlay (*engine, rate, block);
        auto& s = engine->settings;
        s.chorus = s.ensemble = s.dimension = s.reverb = s.sparkleGlowEnabled = s.delayEnabled = false;
        engine->performanceModeSetting = 0;
    }

    PresetRecord& settings() { return engine->settings; }

    void process (juce::AudioBuffer<float>& audio)
    {
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            const int count = std::min (blockSize, audio.getNumSamples() - start);
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, count);
            engine->processEffects (block, block.getMagnitude (0, count));
        }
    }

    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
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

// Runs `stage (engine, left, right, count)` over a copy of the stereo `input` once per block
// length, each time on a rig of its own prepared by `setUp (rig)`, and checks that every block
// length leaves the samples the first one leaves, and the same `state (engine)` at the end
// (state that drifts by a few units in the last place may not yet show in the samples).
template <typename SetUp, typename Stage>
void expectSameSamplesInBlocksOf (std::initializer_list<int> blockLengths, const juce::AudioBuffer<float>& input, SetUp&& setUp, Stage&& stage,
                                  std::vector<double> (*state) (const Engine&) = nullptr)
{
    const int length = input.getNumSamples();
    std::vector<juce::AudioBuffer<float>> outputs;
    std::vector<std::vector<double>> states;
    for (const int block : blockLengths)
    {
        EffectsRig rig (48000.0, 256);
        setUp (rig);
        auto audio = input;
        for (int start = 0; start < length; start += block)
            stage (*rig.engine, audio.getWritePointer (0, start), audio.getWritePointer (1, start), std::min (block, length - start));
        outputs.push_back (audio);
        if (state != nullptr)
            states.push_back (state (*rig.engine));
    }
    for (size_t k = 1; k < states.size(); ++k)
        for (size_t v = 0; v < states[0].size(); ++v)
            EXPECT_EQ (states[k][v], states[0][v]) << "blocks " << k << ", state value " << v;
    for (size_t k = 1; k < outputs.size(); ++k)
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (outputs[k].getSample (ch, i), outputs[0].getSample (ch, i)) << "blocks " << k << ", channel " << ch << ", sample " << i;
}
