#pragma once

// What the benchmarks share: the rate, the voice limits of the modes, a thread's CPU clock, and
// how an instance is made and set to a mode and a sound.

#include "core/PluginProcessor.h"

#include <ctime>
#include <memory>

namespace bench
{
constexpr double sampleRate = 48000.0;
constexpr int voiceLimits[] = { 16, 12, 3, 2 }; // "Full", "Optimal", "CPU Saver", "Ultra Saver"

// CPU time of this thread: a block's cost without the time the machine spent elsewhere.
inline double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
}

inline void setPerformanceMode (QuoraneHalmoAudioProcessor& processor, int mode)
{
    if (auto* parameter = processor.parameters.getParameter ("performanceMode"))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (mode)));
    processor.engine.performanceModeSetting = mode;
}

// "Modulation Bypass" on sets the engine's modulation-off switch from the next block on: the
// LFOs stand still, the random generators act with depth 0 and only effect-rate routes act.
inline void setModulationBypass (QuoraneHalmoAudioProcessor& processor, bool bypassed)
{
    if (auto* parameter = processor.parameters.getParameter ("modulationBypass"))
        parameter->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
}

// The generators the clock seeds at prepare and at an engine reset, set to fixed states, so that
// two instances of one sound render alike (and the profile's training repeats).
inline void fixClockSeeds (QuoraneHalmoAudioProcessor& processor)
{
    processor.engine.whiteNoiseState = Engine::whiteNoiseSeedConstant;
    processor.engine.glintNoiseState = Engine::glintNoiseSeedConstant;
    processor.engine.rndGeneratorStates = Engine::rndSeedConstants;
}

// A new instance opens on its first factory sound (firstSound); `sound` 0 and up loads another
// factory sound, defaultSound sets every parameter to its default.
constexpr int firstSound = -2, defaultSound = -1;

inline std::unique_ptr<QuoraneHalmoAudioProcessor> makeProcessor (int sound)
{
    auto processor = std::make_unique<QuoraneHalmoAudioProcessor>();
    if (sound == defaultSound)
        for (auto* parameter : processor->getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
    else if (sound >= 0)
        processor->presetLibrary.loadPresetByIndex (sound);
    return processor;
}

// Starts every voice of `mode` (notes 48, 51, ...) with one block through the audio callback.
inline void startHeldNotes (QuoraneHalmoAudioProcessor& processor, int mode, juce::AudioBuffer<float>& block)
{
    juce::MidiBuffer midi;
    for (int i = 0; i < voiceLimits[mode]; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * i, 0.8f), 0);
    processor.processBlock (block, midi);
}

// A played passage at blocks of 256: twenty chords of four notes, a new one every 11 blocks
// (59 ms), each held for 19 blocks (101 ms), so that notes start while others ring and the voice
// limit is passed; the blocks after the last chord's are its tails.
struct PlayedPassage
{
    static constexpr int blockSize = 256, chords = 20, chordBlocks = 11, holdBlocks = 19;

    // Every block of the chords, then `tailSeconds` of tails.
    static constexpr int blocksWithTails (double tailSeconds)
    {
        return chords * chordBlocks + static_cast<int> (tailSeconds * sampleRate / blockSize);
    }

    // The note-ons and note-offs of block `b`, in place of what `midi` held.
    static void midiOfBlock (int b, juce::MidiBuffer& midi)
    {
        constexpr int chordNotes[] = { 0, 4, 7, 11 };
        midi.clear();
        for (int c = 0; c < chords; ++c)
        {
            const int root = 36 + (c * 5) % 31;
            for (int n = 0; n < 4; ++n)
            {
                if (b == c * chordBlocks)
                    midi.addEvent (juce::MidiMessage::noteOn (1, root + chordNotes[n], 0.5f + 0.1f * (float) n), 17 * n);
                if (b == c * chordBlocks + holdBlocks)
                    midi.addEvent (juce::MidiMessage::noteOff (1, root + chordNotes[n]), 31 * n);
            }
        }
    }
};
} // namespace bench
