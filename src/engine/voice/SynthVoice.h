#pragma once

#include "engine/filters/VoiceStateVariableFilter.h"
#include "engine/sound/PresetRecord.h"
#include "engine/voice/VoiceEnvelope.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>

// One voice: the per-note state of everything that sounds for one key. The engine owns 32 of
// them by value and reuses them; nothing is allocated per note.
struct SynthVoice
{
    static constexpr int ringSize = 4096;
    static constexpr int maxUnison = 16;
    static constexpr int numBanks = 2;

    SynthVoice();

    // Starts note `noteNumber`. `random` is the engine's per-note random source; `noteSettings`
    // the settings snapshot as the note-on path adjusted it for this note.
    void start (int noteNumber, float noteVelocity, double sampleRate, juce::Random& random, const PresetRecord& noteSettings);

    // The note's key went up.
    void release();

    // Back to idle at once. Resets field by field: assigning a fresh voice would allocate (the
    // filters keep their state in vectors) and copy the rings on the audio thread.
    void reset();

    juce::int32 note = -1;
    float velocity = 0.0f;
    float velocityToAmp = 0.0f;
    float velocityToFilter = 0.0f;
    float glideTime = 0.0f;
    bool active = false;
    bool released = false;
    bool held = false;
    double age = 0.0;
    double releaseAge = 0.0;
    double currentPitch = 440.0;
    double targetPitch = 440.0;

    double sinePhase = 0.0;
    double glowPhase = 0.0;
    double shimmerPhase = 0.0;
    double subPhase = 0.0;
    double tablePhase = 0.0;
    double harmonicPhase = 0.0;
    double auraPhaseA = 0.0, auraPhaseB = 0.0;
    double modalPhase1 = 0.0, modalPhase2 = 0.0, modalPhase3 = 0.0;
    double utilityPhase = 0.0;

    std::array<std::array<double, maxUnison>, numBanks> unisonPhases {};
    std::array<std::array<double, maxUnison>, numBanks> unisonIncrements {};

    std::uint32_t randomState = 1;
    double texturePhase = 0.0;
    double breathePhase = 0.0;
    float airWalk = 0.0f;
    float noiseLowpass = 0.0f;
    std::array<float, 6> textureNoiseState {};
    double noiseTexturePhase = 0.0;
    double grainClock = 0.0;
    float grainOffset = 0.0f, nextGrainOffset = 0.0f;
    float grainMorph = 0.0f, nextGrainMorph = 0.0f;
    float walk1 = 0.0f, walk1Target = 0.0f, walk2 = 0.0f, walk2Target = 0.0f;
    float voiceSeed = 0.0f;
    float pulseWidth = 0.5f;
    float smoothedCutoff = 2000.0f;
    float smoothedResonance = 0.7f;
    float slowDrift = 0.0f, slowDriftTarget = 0.0f;
    float detuneCents = 0.0f;
    float panOffset = 0.0f;
    float cutoffVariation = 0.0f;
    float attackFactor = 1.0f;
    float releaseFactor = 1.0f;
    float textureVariation = 0.0f;
    float textureRateVariation = 0.0f;
    float brightnessFollower = 0.0f;
    float filterFollower = 0.0f;
    float env3Smoothed = 0.0f;
    float ampEnvLevel = 0.0f, filterEnvLevel = 0.0f, env3Level = 0.0f;
    float level = 0.0f;
    float fadeIn = 0.0f;
    float stealCarry = 0.0f;
    float sideSignal = 0.0f;
    float panPosition = 0.0f;
    float textureSmoothed = 0.0f;
    float dcInput = 0.0f, dcOutput = 0.0f;
    std::array<float, 4> ladderState {};
    // tanh(1.04 s) of each ladder state as it stands: every step reads each stage's saturated
    // state twice, once as its own and once as the next stage's input.
    std::array<float, 4> ladderSaturated {};
    std::array<float, 4> ladderCache { -1.0f, -1.0f, -1.0f, -1.0f };
    std::array<float, 11> rippleState {};

    // String model: the main and the coupled delay lines and the loop, exciter and body states.
    std::array<float, ringSize> ringA {};
    std::array<float, ringSize> ringB {};
    juce::int32 writeA = 0, writeB = 0;
    float pickA = 0.0f, pickB = 0.0f, pickSlow = 0.0f, bodyInput = 0.0f, pickHigh = 0.0f;
    float exc1 = 0.0f, exc2 = 0.0f, exc3 = 0.0f, exc4 = 0.0f, exc5 = 0.0f, exc6 = 0.0f;
    float body1 = 0.0f, body2 = 0.0f, body3 = 0.0f, body4 = 0.0f;
    std::array<float, 4> modeY1 {};
    std::array<float, 4> modeY2 {};

    engine::VoiceEnvelope ampEnvelope;
    juce::ADSR::Parameters ampEnvelopeParams { 0.1f, 0.1f, 1.0f, 0.1f };
    engine::VoiceEnvelope filterEnvelope;
    juce::ADSR::Parameters filterEnvelopeParams { 0.1f, 0.1f, 1.0f, 0.1f };
    engine::VoiceEnvelope resonanceEnvelope;
    juce::ADSR::Parameters resonanceEnvelopeParams { 0.1f, 0.1f, 1.0f, 0.1f };

    engine::VoiceStateVariableFilter mainFilter;
    engine::VoiceStateVariableFilter secondFilter;
};
