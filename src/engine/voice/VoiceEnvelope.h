#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace engine
{
// A voice's attack-decay-sustain-release envelope. It steps exactly as juce::ADSR does (the same
// float operations, rates and stage changes, so the two give the same bits sample for sample and
// after any note-off), and it lets the render call read its stage and value, so the call can step
// all its voices' envelopes side by side (VoiceControlLanes) and hand the value back.
class VoiceEnvelope
{
public:
    using Parameters = juce::ADSR::Parameters;
    enum class Stage : std::int32_t
    {
        idle,
        attack,
        decay,
        sustain,
        release
    };

    VoiceEnvelope() noexcept { recalculateRates(); }

    void setSampleRate (double newSampleRate) noexcept { sampleRate = newSampleRate; }
    void setParameters (const Parameters& newParameters) noexcept
    {
        parameters = newParameters;
        recalculateRates();
    }
    const Parameters& getParameters() const noexcept { return parameters; }
    bool isActive() const noexcept { return stage != Stage::idle; }

    void reset() noexcept
    {
        value = 0.0f;
        stage = Stage::idle;
    }

    void noteOn() noexcept
    {
        if (attackRate > 0.0f)
            stage = Stage::attack;
        else if (decayRate > 0.0f)
        {
            value = 1.0f;
            stage = Stage::decay;
        }
        else
        {
            value = parameters.sustain;
            stage = Stage::sustain;
        }
    }

    // The release rate takes the value where the note lets go, so it ends after the release time.
    void noteOff() noexcept
    {
        if (stage == Stage::idle)
            return;
        if (parameters.release > 0.0f)
        {
            releaseRate = (float) (value / (parameters.release * sampleRate));
            stage = Stage::release;
        }
        else
            reset();
    }

    float getNextSample() noexcept
    {
        switch (stage)
        {
            case Stage::idle:
                return 0.0f;
            case Stage::attack:
                value += attackRate;
                if (value >= 1.0f)
                {
                    value = 1.0f;
                    goToNextStage();
                }
                break;
            case Stage::decay:
                value -= decayRate;
                if (value <= parameters.sustain)
                {
                    value = parameters.sustain;
                    goToNextStage();
                }
                break;
            case Stage::sustain:
                value = parameters.sustain;
                break;
            case Stage::release:
                value -= releaseRate;
                if (value <= 0.0f)
                    goToNextStage();
                break;
        }
        return value;
    }

    Stage currentStage() const noexcept { return stage; }
    float currentValue() const noexcept { return value; }
    // The value a stepping lane carries between samples; only the lanes that hold it set it.
    void setValue (float newValue) noexcept { value = newValue; }

    // What the current stage adds per sample while it moves: the attack rate, or the negated decay
    // or release rate (x + (-r) is x - r to the bit). 0 in the stages that hold their value.
    float stageStep() const noexcept
    {
        switch (stage)
        {
            case Stage::attack: return attackRate;
            case Stage::decay: return -decayRate;
            case Stage::release: return -releaseRate;
            case Stage::idle:
            case Stage::sustain: break;
        }
        return 0.0f;
    }

private:
    void recalculateRates() noexcept
    {
        const auto rateOf = [this] (float distance, float seconds)
        { return seconds > 0.0f ? (float) (distance / (seconds * sampleRate)) : -1.0f; };
        attackRate = rateOf (1.0f, parameters.attack);
        decayRate = rateOf (1.0f - parameters.sustain, parameters.decay);
        releaseRate = rateOf (parameters.sustain, parameters.release);

        if ((stage == Stage::attack && attackRate <= 0.0f)
            || (stage == Stage::decay && (decayRate <= 0.0f || value <= parameters.sustain))
            || (stage == Stage::release && releaseRate <= 0.0f))
            goToNextStage();
    }

    void goToNextStage() noexcept
    {
        if (stage == Stage::attack)
            stage = decayRate > 0.0f ? Stage::decay : Stage::sustain;
        else if (stage == Stage::decay)
            stage = Stage::sustain;
        else if (stage == Stage::release)
            reset();
    }

    Stage stage = Stage::idle;
    Parameters parameters;
    double sampleRate = 44100.0;
    float value = 0.0f, attackRate = 0.0f, decayRate = 0.0f, releaseRate = 0.0f;
};
} // namespace engine
