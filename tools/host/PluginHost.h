#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Loads a VST3 bundle through JUCE's hosting the way a DAW does, and renders MIDI through it.
namespace halmo::host
{
struct ClassInfo
{
    std::array<std::uint32_t, 4> classId {};
    juce::String category, name, subCategories, vendor, version;
    std::uint32_t classFlags = 0;
    int cardinality = 0;
};

struct FactoryInfo
{
    juce::String vendor, url, email;
    std::int32_t flags = 0;
    std::vector<ClassInfo> classes;
};

struct BusInfo
{
    juce::String name;
    int channelCount = 0;
};

struct PluginBuses
{
    std::vector<BusInfo> audioInputs, audioOutputs, eventInputs, eventOutputs;
};

// The shared object inside a bundle: Name.vst3/Contents/x86_64-linux/Name.so
juce::File getBundleBinary (const juce::File& bundle);

// Reads the plug-in factory's own description of itself, straight from the module.
std::optional<FactoryInfo> readFactoryInfo (const juce::File& bundle);

std::unique_ptr<juce::PluginDescription> describePlugin (const juce::File& bundle);

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle,
                                                       double sampleRate,
                                                       int blockSize,
                                                       juce::String& error);

// The buses as the module reports them, event buses included (JUCE's own bus list has only
// the audio buses).
PluginBuses readBuses (juce::AudioPluginInstance& instance);

// The parameters a host offers for automation. JUCE's VST3 wrapper adds a hidden, non-automatable
// parameter per MIDI channel and controller so that hosts can deliver controllers; those are not
// counted.
int countAutomatableParameters (juce::AudioPluginInstance& instance);

bool setOutputChannels (juce::AudioPluginInstance& instance, int channels);

struct RenderSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    int outputChannels = 2;
    double tailSeconds = 2.0;
};

// Prepares the instance, plays the sequence (time stamps in seconds) block by block and
// returns everything it produced, up to the last event plus the tail.
juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance,
                                 const juce::MidiMessageSequence& sequence,
                                 const RenderSettings& settings);

// A short phrase of single notes and a chord, time stamps in seconds.
juce::MidiMessageSequence builtInPhrase();

// All tracks of a standard MIDI file merged, time stamps in seconds.
std::optional<juce::MidiMessageSequence> readMidiFile (const juce::File& file);

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

juce::String classIdToString (const std::array<std::uint32_t, 4>& classId);
} // namespace halmo::host
