#include "core/PluginProcessor.h"

#include <cmath>

QuoraneHalmoAudioProcessor::QuoraneHalmoAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("QuoraneHalmoFreeParameters"), createParameterLayout())
{
    bindSnapshotSources();
    engine.liveMacroValues = findLiveMacroValues (parameters);

    presetLibrary.loadFavourites();
    presetLibrary.scanUserPresets();
    presetLibrary.loadPresetByIndex (0);
}

QuoraneHalmoAudioProcessor::~QuoraneHalmoAudioProcessor() = default;

void QuoraneHalmoAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    preparedToPlay.store (false, std::memory_order_release);

    // NaN fails the comparison too, so it also falls back to 44.1 kHz.
    const double rate = (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : 44100.0;
    const int maximumBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);

    updateSettingsFromParameters();

    const auto seed = pendingSeed.load (std::memory_order_acquire);
    engine.settings.seed = seed;
    engine.engineRandom.setSeed (seed);

    // A reset requested before activation is honoured here: the snapshot already holds the
    // sound and the engine's random source its seed.
    engineResetRequested.store (0, std::memory_order_relaxed);

    engine.noteCounters.fill (0);

    engine.prepareEngine (rate, maximumBlockSize, getTotalNumOutputChannels());
    engine.updateEngineSettings();

    preparedToPlay.store (true, std::memory_order_release);
}

void QuoraneHalmoAudioProcessor::releaseResources()
{
    preparedToPlay.store (false, std::memory_order_release);
    engine.noteCounters.fill (0);
    engine.releaseEngine();
}
