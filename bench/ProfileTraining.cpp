// Renders a fixed, deterministic workload through the engine for a profile-guided build: every
// performance mode held, the default sound and each factory sound held in Full mode (each with the
// effects it switches on), and a played passage with voice stealing and tails, with modulation
// live and, in a shorter round, bypassed. The work is a fixed number of blocks, never a time, and
// the clock-seeded generators start from fixed states, so two builds of the same sources train the
// same paths.
// scripts/build-profiled.sh runs it in the instrumented tree.

#include "BenchSupport.h"

#include <unistd.h>

namespace
{
using namespace bench;

constexpr int blockSize = 256;

void holdNotes (int mode, int sound, int blocks, bool bypassed = false)
{
    auto processor = makeProcessor (sound);
    setPerformanceMode (*processor, mode);
    setModulationBypass (*processor, bypassed);
    processor->prepareToPlay (sampleRate, blockSize);
    fixClockSeeds (*processor);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    startHeldNotes (*processor, mode, block);
    for (int b = 0; b < blocks; ++b)
        processor->processBlock (block, midi);
    processor->releaseResources();
}

// The benchmarks' played passage, with two seconds of tails.
void playPassage (int sound, bool bypassed = false)
{
    auto processor = makeProcessor (sound);
    setPerformanceMode (*processor, 0);
    setModulationBypass (*processor, bypassed);
    processor->prepareToPlay (sampleRate, PlayedPassage::blockSize);
    fixClockSeeds (*processor);
    juce::AudioBuffer<float> block (2, PlayedPassage::blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < PlayedPassage::blocksWithTails (2.0); ++b)
    {
        PlayedPassage::midiOfBlock (b, midi);
        processor->processBlock (block, midi);
    }
    processor->releaseResources();
}
} // namespace

int main()
{
    // The processor reads and creates its preset folder under HOME: keep the user's untouched.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("halmo-training-" + juce::String (static_cast<int> (getpid())));
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    {
        juce::ScopedJuceInitialiser_GUI juce;
        // Modulation live, as a new instance plays.
        for (int mode = 0; mode < 4; ++mode)
            holdNotes (mode, firstSound, 400);
        holdNotes (0, defaultSound, 400);
        for (int sound = 0; sound < 50; ++sound)
            holdNotes (0, sound, 100);
        playPassage (defaultSound);
        playPassage (0);

        // And bypassed, which renders along paths of its own.
        for (int mode = 0; mode < 4; ++mode)
            holdNotes (mode, firstSound, 200, true);
        holdNotes (0, defaultSound, 200, true);
        for (int sound = 0; sound < 50; sound += 5)
            holdNotes (0, sound, 100, true);
        playPassage (0, true);
    }
    home.deleteRecursively();
    return 0;
}
