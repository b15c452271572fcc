/*
 * Sets up, reconfigures, clears and frees the engine's voices, modulation state and effects.
 * prepareEngine stores the sample rate that updateEngineSettings later reads to cap the filter
 * cutoffs, so prepareEngine has to run first. updateEngineSettings then gives every voice and
 * effect the preset's envelope, filter, chorus, reverb and noise-filter values. resetEngine
 * returns the phases, counters and noise states to their start and draws new clock seeds, while
 * releaseEngine silences the voices and frees the effects.
 */
#include "engine/Engine.h"

#include "engine/effects/ReverbTypes.h"
#include "engine/filters/FilterCutoff.h"

namespace
{
// Noise and random-generator states start from the clock, so each reset gives a fresh sequence.
// A zero xorshift state would repeat 0 forever: then the generator's constant is used.
std::uint32_t clockSeed (std::uint32_t constant) noexcept
{
    // If the counter XOR the constant happens to be 0, the constant itself becomes the seed, so
    // the state stays nonzero whenever the constant is.
    const std::uint32_t seed = juce::Time::getMillisecondCounter() ^ constant;
    return seed != 0 ? seed : constant;
}
} // namespace

juce::dsp::StateVariableTPTFilterType Engine::voiceFilterTypeFor (const PresetRecord& sound) noexcept
{
    using Type = juce::dsp::StateVariableTPTFilterType;
    // Only model 0 chooses among the modes: model 0 with mode 1 is band-pass and with mode 2
    // high-pass, while every other pairing, for example model 1 with mode 2, falls back to
    // low-pass.
    if (sound.filterModel == 0 && sound.filterMode == 1)
        return Type::bandpass;
    if (sound.filterModel == 0 && sound.filterMode == 2)
        return Type::highpass;
    return Type::lowpass;
}

void Engine::prepareEngine (double sampleRate, int maximumBlockSize, int outputChannels)
{
    currentSampleRate = sampleRate;

    rndValues = {};
    rndTargets = {};
    lfoSmoothed = {};
    lastOutputLeft = 0.0f;
    lastOutputRight = 0.0f;

    for (size_t i = 0; i < rndGeneratorStates.size(); ++i)
        rndGeneratorStates[i] = clockSeed (rndSeedConstants[i]);

    // An out-of-range setting is pulled into range, for example 0 voices to 1 and 24 to 16.
    unisonCap = juce::jlimit (1, 16, settings.unisonVoices);
    masterTrim = 1.0f;

    // A block size of 0 or less still gives a spec of one sample, and each voice filter is mono.
    const juce::dsp::ProcessSpec monoSpec { sampleRate, static_cast<juce::uint32> (juce::jmax (1, maximumBlockSize)), 1 };
    for (auto& voice : voices)
    {
        voice.reset();
        voice.ampEnvelope.setSampleRate (sampleRate);
        voice.filterEnvelope.setSampleRate (sampleRate);
        voice.resonanceEnvelope.setSampleRate (sampleRate);
        voice.mainFilter.prepare (monoSpec);
        voice.secondFilter.prepare (monoSpec);
    }

    prepareEffects (sampleRate, maximumBlockSize, outputChannels);
    noiseFilter.prepare (monoSpec);
}

void Engine::updateEngineSettings()
{
    const auto& s = settings;

    chorusEffect.setRate (s.chorusRate);
    chorusEffect.setDepth (s.chorusDepth);

    applyReverbType (reverbParameters, reverbTypeRow (s.reverbType), s.reverbSize, s.reverbDamp);
    reverbEffect.setParameters (reverbParameters);

    noiseFilter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    noiseFilter.setCutoffFrequency (engine::limitFilterCutoff (s.noiseFilterCutoff, 20.0f, currentSampleRate));
    noiseFilter.setResonance (0.7f);

    voiceFilterType = voiceFilterTypeFor (s);
    const float cutoff = std::min (s.cutoff, engine::maximumFilterCutoff (currentSampleRate));
    // A resonance of 0 or below becomes 0.01 so the JUCE filters get a positive value, while the
    // cutoff only gets an upper cap for the current rate.
    const float resonance = std::max (s.resonance, 0.01f);
    const juce::ADSR::Parameters envelope { s.attack, s.decay, s.sustain, s.release };

    for (auto& voice : voices)
    {
        voice.ampEnvelopeParams = envelope;
        voice.ampEnvelope.setParameters (envelope);
        // Note-on gives each note its own filter-envelope times; until then it follows the amp's.
        voice.filterEnvelopeParams = envelope;
        voice.filterEnvelope.setParameters (envelope);

        for (auto* filter : { &voice.mainFilter, &voice.secondFilter })
        {
            filter->setType (voiceFilterType);
            filter->setCutoffFrequency (cutoff);
            filter->setResonance (resonance);
        }

        // Only sounding voices recompute their unison increments from the new settings.
        if (voice.active)
            updateUnisonIncrements (voice);
    }
}

void Engine::resetEngine()
{
    noteCounters.fill (0);

    for (auto& voice : voices)
        voice.reset();

    resetEffects();

    lfoPhaseAccumulators = {};
    driftPhase = 0.0;
    breatheTremoloPhase = 0.0;
    lfoSmoothed = {};
    glintPhase = 0.0;
    glintIncrement = 0.0;
    glintLevel = glintTarget = glintOutput = glintPan = 0.0f;
    glintCountdown = 0;
    lastOutputLeft = 0.0f;
    lastOutputRight = 0.0f;

    whiteNoiseState = clockSeed (whiteNoiseSeedConstant);
    glintNoiseState = clockSeed (glintNoiseSeedConstant);
    for (size_t i = 0; i < rndGeneratorStates.size(); ++i)
        rndGeneratorStates[i] = clockSeed (rndSeedConstants[i]);

    rndValues = {};
    rndTargets = {};
    pinkNoiseStates = {};

    // The smoothed gain starts at its target, so a reset does not glide from the previous level.
    smoothedGain = settings.gain;
    unisonCap = juce::jlimit (1, 16, settings.unisonVoices);
    masterTrim = 1.0f;

    noiseFilter.reset();
}

void Engine::releaseEngine()
{
    for (auto& voice : voices)
        voice.reset();

    rndValues = {};
    rndTargets = {};
    lfoSmoothed = {};
    lastOutputLeft = 0.0f;
    lastOutputRight = 0.0f;

    releaseEffects();

    // After release the cap drops to a single unison voice.
    unisonCap = 1;
    masterTrim = 1.0f;
}
