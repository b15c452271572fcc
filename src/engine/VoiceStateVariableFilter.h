#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace engine
{
// The voice's state-variable filter: the framework's topology-preserving-transform filter, same
// interface, same arithmetic in the same order (so the same output, bit for bit), on the one
// channel a voice has. It differs in what it costs: the sample step is inline with its two states
// in place, cutoff and resonance can be set together with one tangent, and the filter chain can
// read the coefficients and states of several voices to take their steps side by side.
class VoiceStateVariableFilter
{
public:
    using Type = juce::dsp::StateVariableTPTFilterType;

    VoiceStateVariableFilter() noexcept { update(); }

    void setType (Type newType) noexcept { type = newType; }
    Type getType() const noexcept { return type; }

    void setCutoffFrequency (float hz) noexcept
    {
        cutoff = hz;
        update();
    }

    void setResonance (float newResonance) noexcept
    {
        resonance = newResonance;
        update();
    }

    // Both settings, then the coefficients once: what the two setters leave, for one tangent.
    void setCutoffAndResonance (float hz, float newResonance) noexcept
    {
        cutoff = hz;
        resonance = newResonance;
        update();
    }

    float getCutoffFrequency() const noexcept { return cutoff; }
    float getResonance() const noexcept { return resonance; }

    // Only the sample rate of the spec matters: the filter has one channel.
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept
    {
        sampleRate = spec.sampleRate;
        reset();
        update();
    }

    void reset() noexcept { s1 = s2 = 0.0f; }

    // `channel` is always 0; it stays for the framework filter's signature.
    float processSample (int /*channel*/, float x) noexcept
    {
        const float highPass = h * (x - s1 * (g + r2) - s2);
        const float bandPass = highPass * g + s1;
        s1 = highPass * g + bandPass;
        const float lowPass = bandPass * g + s2;
        s2 = bandPass * g + lowPass;

        switch (type)
        {
            case Type::bandpass: return bandPass;
            case Type::highpass: return highPass;
            case Type::lowpass: break;
        }
        return lowPass;
    }

    // For the side-by-side chain: the coefficients and the two states it steps in place.
    struct Coefficients
    {
        float g, h, r2;
    };
    Coefficients coefficients() const noexcept { return { g, h, r2 }; }
    float& firstState() noexcept { return s1; }
    float& secondState() noexcept { return s2; }

private:
    // g, r2 and h are floats, as the products below assume.
    void update() noexcept
    {
        g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate));
        r2 = static_cast<float> (1.0 / resonance);
        h = static_cast<float> (1.0 / (1.0 + r2 * g + g * g));
    }

    float g = 0.0f, h = 0.0f, r2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
    double sampleRate = 44100.0;
    Type type = Type::lowpass;
    float cutoff = 1000.0f;
    float resonance = static_cast<float> (1.0 / std::sqrt (2.0));
};
} // namespace engine
