#pragma once

#include "core/PresetFields.h"
#include "engine/Engine.h"
#include "engine/sound/PresetRecord.h"
#include "presets/CurrentSound.h"
#include "presets/PresetLibrary.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

// The plug-in as the host sees it: the adapter between the host and the engine and preset
// library it owns. It holds the parameters, runs the audio callback (which fills the engine's
// settings snapshot and calls the engine), saves and restores the host state, keeps the preset
// identity and makes the editor.
class QuoraneHalmoAudioProcessor : public juce::AudioProcessor,
                                   public CurrentSound
{
public:
    QuoraneHalmoAudioProcessor();
    ~QuoraneHalmoAudioProcessor() override;

    //==========================================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==========================================================================================
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    double getCurrentSampleRate() const noexcept { return engine.getCurrentSampleRate(); }
    bool isPreparedToPlay() const noexcept { return preparedToPlay.load (std::memory_order_acquire); }
    bool isEngineResetRequested() const noexcept { return engineResetRequested.load (std::memory_order_acquire) != 0; }
    juce::int64 getPendingSeed() const noexcept { return pendingSeed.load (std::memory_order_acquire); }

    // Message thread: asks the next audio block (or the next prepare) to reseed the engine from
    // `seed` and reset it. The seed is stored before the flag is raised.
    void requestEngineReset (juce::int64 seed) noexcept;

    juce::AudioProcessorValueTreeState parameters;

    // The view the editor showed last (0 the main view, 1..7 its pages), so that a window opened
    // again shows it. Message thread only; it lives as long as the instance and is not part of the
    // host state.
    int editorPageIndex = 0;

    //==========================================================================================
    // Preset identity. To the preset library this processor is the current sound: the parameters
    // a preset is written into and read back from, the engine reset that makes it heard, and this
    // identity, which every apply sets, the library's loads complete and host state restore reads
    // from the saved state. Message thread only.
    PresetIdentity currentPreset;

    juce::String getCurrentPresetName() const { return currentPreset.name; }
    juce::String getCurrentPresetCategory() const { return currentPreset.category; }
    bool isCurrentPresetFactory() const noexcept { return currentPreset.isFactory; }

    const PresetIdentity& getCurrentPresetIdentity() const override { return currentPreset; }
    void setCurrentPresetIdentity (const PresetIdentity& identity) override { currentPreset = identity; }

    //==========================================================================================
    // Settings snapshot and parameter writes (src/core/SettingsSnapshot.cpp)
    void updateSettingsFromParameters();
    void setParameterValue (const juce::String& parameterId, float value);
    void setParameterBool (const juce::String& parameterId, bool value);

    // The engine's live macro values: the tree's values of Engine::liveMacroParameterId, each null
    // where the tree lacks that parameter.
    static Engine::LiveMacroValues findLiveMacroValues (const juce::AudioProcessorValueTreeState& tree);

private:
    // Where the snapshot reads each stored value, found once so that no block looks up an ID.
    struct SnapshotSource
    {
        const PresetField* field = nullptr;
        std::atomic<float>* rawValue = nullptr;            // numbers, whole numbers and switches
        juce::RangedAudioParameter* parameter = nullptr;   // choices and route numbers
    };

    void bindSnapshotSources();
    void readSnapshotSource (const SnapshotSource& source, PresetRecord& sound) const;
    // The 236 values the snapshot reads, with its conversions, into `sound`; the retired LFO
    // target masks 0 and "lfo2Enabled" on. Also what a capture of the current sound reads.
    void readSoundFromParameters (PresetRecord& sound) const;

    std::vector<SnapshotSource> snapshotSources;
    std::atomic<float>* performanceModeValue = nullptr;
    std::atomic<float>* outputLevelValue = nullptr;
    std::atomic<float>* modulationBypassValue = nullptr;

public:
    //==========================================================================================
    // Preset library (src/presets/PresetLibrary.h): factory bank, user presets, favourites and
    // the sound generators, serving this processor as their current sound. The constructor reads
    // the favourites, scans the user presets and loads preset 0. Message thread only.
    PresetLibrary presetLibrary { *this };

    //==========================================================================================
    // Applying and capturing a sound (src/core/PresetApply.cpp); the preset file text is in
    // src/presets/PresetFile.h. Message thread only.

    // Makes `record` the current sound: its name and category become current (index -1, not a
    // factory preset; a caller applying a listed preset sets both afterwards), each stored value
    // is written into its parameter inside a gesture of its own, held in the parameter's range
    // and on its steps, and the engine is asked to reseed from the record's seed and reset. The
    // output level, performance mode and the two modulation switches keep their values.
    void applyPresetToParameters (const PresetRecord& record) override;

    // The current sound as a record named "Resonant Origin" in "All Sounds": every value read
    // from the parameters with the snapshot's conversions (so right after an apply it is the
    // applied sound, whether or not a block has run since), and the pending seed.
    PresetRecord capturePresetFromParameters() const override;

    //==========================================================================================
    // The editor's estimate of how far the routes move one parameter, -0.85..0.85; message thread,
    // from the parameter tree and the engine's published display data only
    // (src/core/ModulationPreview.cpp).
    float getModulatedDisplayOffset (const juce::String& parameterId) const;

    //==========================================================================================
    // The engine (src/engine/Engine.h). The audio callback, prepare and release drive it; its
    // settings snapshot is written on the audio thread, and the editor reads only its published
    // display data.
    Engine engine;

private:
    // Message thread -> audio thread handshake: the seed is stored first, then the flag;
    // the audio thread exchanges the flag and only then reads the seed.
    std::atomic<std::uint8_t> engineResetRequested { 0 };
    std::atomic<juce::int64> pendingSeed { 1 };

    // JUCE's VST3 wrapper may call process() on an instance that was never activated.
    std::atomic<bool> preparedToPlay { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuoraneHalmoAudioProcessor)
};
