// The audio callback on its own thread while the message thread does what a host and editor do
// meanwhile: automation with change gestures, state saves and restores, engine-reset requests
// and reads of the display data. Under the thread sanitizer this is the run that shows a race;
// in every tree it checks that the callback stays clean while the rest changes under it.

#include "core/AllocationCounter.h"
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
namespace hostthreadstests
{
namespace
{
constexpr int blockSize = 256;
constexpr juce::int64 firstRequestedSeed = 1000;

// What the audio thread saw, for the test thread to check after joining it.
struct AudioThreadRecord
{
    std::atomic<int> blocks { 0 };
    std::atomic<long> allocations { 0 };
    std::atomic<int> nonFiniteBlocks { 0 };
    std::atomic<int> foreignSeeds { 0 };
    std::atomic<bool> stop { false };
};

// Plays a held chord with a note that comes and goes, block after block, until told to stop.
void runAudioThread (QuoraneHalmoAudioProcessor& processor, AudioThreadRecord& record, juce::int64 startSeed, juce::int64 lastSeed)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi, chord, pulse;
    for (int key : { 48, 55, 64 })
        chord.addEvent (juce::MidiMessage::noteOn (1, key, 0.7f), 0);
    pulse.addEvent (juce::MidiMessage::noteOn (2, 72, 0.9f), 17);
    pulse.addEvent (juce::MidiMessage::noteOff (2, 72), 200);
    midi.ensureSize (1024);

    for (int n = 0; ! record.stop.load (std::memory_order_acquire); ++n)
    {
        midi.clear();
        midi.addEvents (n % 64 == 0 ? chord : pulse, 0, -1, 0);

        {
            ScopedAllocationCount allocations;
            processor.processBlock (buffer, midi);
            record.allocations += allocations.count();
        }

        bool finite = true;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                finite = finite && std::isfinite (buffer.getSample (ch, i));
        if (! finite)
            ++record.nonFiniteBlocks;

        // Only a seed that some request stored may reach the engine.
        const auto seed = processor.engine.settings.seed;
        if (seed != startSeed && (seed < firstRequestedSeed || seed > lastSeed))
            ++record.foreignSeeds;

        ++record.blocks;
    }
}
} // namespace

TEST (HostThreads, CallbackRendersWhileTheHostAutomatesSavesAndRestores)
{
    constexpr int messageRounds = 240;
    constexpr int blocksAtLeast = 120;

    QuoraneHalmoAudioProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);
    const auto startSeed = processor.engine.settings.seed;

    juce::MemoryBlock firstState;
    processor.getStateInformation (firstState);

    AudioThreadRecord record;
    std::thread audio (runAudioThread, std::ref (processor), std::ref (record), startSeed, firstRequestedSeed + messageRounds);

    juce::Random random (7);
    const auto& parameters = processor.getParameters();
    juce::MemoryBlock lastSaved;
    float displayed = 0.0f;

    for (int round = 0; round < messageRounds || record.blocks.load() < blocksAtLeast; ++round)
    {
        // Automation, restores and reset requests come in some rounds only, as from a host: their
        // atomics order the two threads, which would hide a race from the sanitizer.
        for (int c = 0; c < (round % 2 == 0 ? 4 : 0); ++c)
        {
            auto* parameter = parameters[random.nextInt (parameters.size())];
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (random.nextFloat());
            parameter->endChangeGesture();
        }

        if (round % 40 == 20)
        {
            processor.getStateInformation (lastSaved);
            processor.setStateInformation (lastSaved.getData(), static_cast<int> (lastSaved.getSize()));
        }
        if (round % 60 == 0)
            processor.setStateInformation (firstState.getData(), static_cast<int> (firstState.getSize()));
        if (round % 48 == 5 && round < messageRounds)
            processor.requestEngineReset (firstRequestedSeed + round);

        for (const auto& voice : processor.engine.copyVoiceDisplay())
            displayed += voice.ampEnv;
        for (const auto& phase : processor.engine.lfoDisplayPhases)
            displayed += phase.load (std::memory_order_relaxed);

        // A host's message thread works between blocks, not in one burst before the next.
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }

    record.stop = true;
    audio.join();

    EXPECT_GE (record.blocks.load(), blocksAtLeast);
    EXPECT_EQ (record.allocations.load(), 0);
    EXPECT_EQ (record.nonFiniteBlocks.load(), 0);
    EXPECT_EQ (record.foreignSeeds.load(), 0);
    EXPECT_TRUE (std::isfinite (displayed));

    // The last request's seed is the one the engine took.
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    processor.requestEngineReset (firstRequestedSeed + messageRounds);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.engine.settings.seed, firstRequestedSeed + messageRounds);
}
} // namespace hostthreadstests
} // namespace
