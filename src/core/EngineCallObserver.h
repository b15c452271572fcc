#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Watches the engine calls that processBlock makes, each right after the call. The product never
// attaches one; tests do, to see the callback's order, its MIDI handling and its render split
// without depending on what the engine does with them.
class EngineCallObserver
{
public:
    virtual ~EngineCallObserver() = default;

    virtual void onResetEngine() {}
    virtual void onUpdateEngineSettings() {}
    virtual void onNoteOn (int /*key*/, float /*velocity*/) {}
    virtual void onNoteOff (int /*key*/) {}
    virtual void onReleaseAllVoices() {}
    // `stretch` refers to the output from `startSample` on; an observer may add into it.
    virtual void onRenderVoices (juce::AudioBuffer<float>& /*stretch*/, int /*startSample*/) {}
    virtual void onProcessEffects (juce::AudioBuffer<float>& /*block*/, float /*dryPeak*/) {}
    virtual void onPublishDisplayData() {}
};
