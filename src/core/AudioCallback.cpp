#include "core/PluginProcessor.h"

#include <cmath>

namespace
{
constexpr int noteOffStatus = 0x80;
constexpr int noteOnStatus = 0x90;
constexpr int controllerStatus = 0xb0;
constexpr int allSoundOffController = 120;
constexpr int allNotesOffController = 123;

// Below this distance from 1 the gain is not applied, so a unity gain leaves the effects'
// output bit for bit as it is.
constexpr float unityGainTolerance = 0.000001f;

// Reads the raw bytes, so that no event (a long system-exclusive one included) is copied into a
// MidiMessage, which could allocate. Bytes a short event lacks read as 0, as MidiMessage does.
struct RawMidiEvent
{
    const juce::uint8* data;
    int size;

    int byte (int index) const noexcept { return index < size ? data[index] : 0; }
    int status() const noexcept { return byte (0) & 0xf0; }
    int key() const noexcept { return juce::jmin (127, byte (1)); }
    int velocity() const noexcept { return byte (2); }
};

// Rendering between events keeps notes sample-accurate; the stretch refers to the output's own
// channel memory, so nothing is copied.
void renderStretch (Engine& engine, juce::AudioBuffer<float>& output, int startSample, int endSample)
{
    juce::AudioBuffer<float> stretch (output.getArrayOfWritePointers(), output.getNumChannels(), startSample, endSample - startSample);
    engine.renderVoices (stretch);
}

// Counts note-ons per key over all channels, so a key held on two channels sounds as one voice
// and is released only when its last note-off arrives.
void handleMidiEvent (Engine& engine, const RawMidiEvent& event)
{
    const int status = event.status();

    if (status == noteOnStatus && event.velocity() != 0)
    {
        const int key = event.key();
        auto& counter = engine.noteCounters[static_cast<size_t> (key)];
        const auto before = counter;
        counter = juce::jmin (before + 1, Engine::maxNotesPerKey);

        if (before == 0)
        {
            const float velocity = static_cast<float> (event.velocity()) * (1.0f / 127.0f);
            engine.noteOn (key, velocity);
        }
    }
    else if (status == noteOffStatus || status == noteOnStatus)
    {
        const int key = event.key();
        auto& counter = engine.noteCounters[static_cast<size_t> (key)];
        counter = juce::jmax (counter - 1, 0);

        if (counter == 0)
        {
            engine.noteOff (key);
        }
    }
    else if (status == controllerStatus && (event.byte (1) == allNotesOffController || event.byte (1) == allSoundOffController))
    {
        // Both release rather than cut: the voices fade with their release stages.
        engine.noteCounters.fill (0);
        engine.releaseAllVoices();
    }
}
} // namespace

void QuoraneHalmoAudioProcessor::requestEngineReset (juce::int64 seed) noexcept
{
    pendingSeed.store (seed, std::memory_order_release);
    engineResetRequested.store (1, std::memory_order_release);
}

void QuoraneHalmoAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    if (! preparedToPlay.load (std::memory_order_acquire))
    {
        buffer.clear();
        midi.clear();
        return;
    }

    updateSettingsFromParameters();

    // The seed is read only after taking the flag: the message thread stores it before raising
    // the flag, so a taken request always finds its own seed.
    if (engineResetRequested.exchange (0, std::memory_order_acq_rel) != 0)
    {
        const auto seed = pendingSeed.load (std::memory_order_acquire);
        engine.settings.seed = seed;
        engine.engineRandom.setSeed (seed);

        engine.resetEngine();
        engine.updateEngineSettings();
    }

    const int numSamples = buffer.getNumSamples();
    const bool hasChannels = buffer.getNumChannels() > 0;
    buffer.clear();

    int renderedUpTo = 0;

    for (const auto metadata : midi)
    {
        // Events before the block act at its start, events past its end after its last sample.
        const int position = juce::jlimit (0, numSamples, metadata.samplePosition);

        if (position > renderedUpTo && hasChannels)
        {
            renderStretch (engine, buffer, renderedUpTo, position);
            renderedUpTo = position;
        }

        handleMidiEvent (engine, { metadata.data, metadata.numBytes });
    }

    if (renderedUpTo < numSamples && hasChannels)
        renderStretch (engine, buffer, renderedUpTo, numSamples);

    const float dryPeak = buffer.getMagnitude (0, numSamples);
    engine.processEffects (buffer, dryPeak);

    if (std::abs (engine.outputGain - 1.0f) > unityGainTolerance)
        buffer.applyGain (engine.outputGain);

    engine.publishDisplayData();

    midi.clear();
}
