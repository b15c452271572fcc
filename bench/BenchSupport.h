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
    processor.performanceModeSetting = mode;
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
        processor->loadPresetByIndex (sound);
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
} // namespace bench
