#pragma once

#include "engine/lanes/QuickSin.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace engine
{
namespace tangentDetail
{
// x + x z P(z) / Q(z) with z = x^2 is a rational fit of tan x for 0 <= x <= pi/4 within about two
// units in the last place of the double; here its numerator x (Q + z P) and denominator Q.
struct Quotient
{
    double numerator, denominator;
};

inline Quotient tangentInOctant (double x) noexcept
{
    const double z = x * x;
    const double p = (-1.30936939181383777646e4 * z + 1.15351664838587416140e6) * z - 1.79565251976484877988e7;
    const double q = (((z + 1.36812963470692954678e4) * z - 1.32089234440210967447e6) * z + 2.50083801823357915839e7) * z
                     - 5.38695755929454629881e7;
    return { x * (q + z * p), q };
}
} // namespace tangentDetail

// static_cast<float> (std::tan (x)), bit for bit, at a fraction of the library's cost for the
// filter's angles (from 1e-6 up to 1.57, which every cutoff below half the sample rate keeps to).
// The tangent is worked out in double with one division, above pi/4 as the reciprocal of the
// tangent of the angle's distance to pi/2, within a few units in the last place of the double.
// Where it lies within 64 such units of a point halfway between two floats, the library's
// tangent could round to the other float, and the library decides; everywhere else both round
// to the same float.
inline float tangentAsFloat (double x) noexcept
{
    using namespace quickSinDetail;
    using namespace tangentDetail;
    if (! (x >= 1.0e-6 && x < 1.57))
        return static_cast<float> (std::tan (x));

    double t;
    if (x <= 0.78539816339744828)
    {
        const auto quotient = tangentInOctant (x);
        t = quotient.numerator / quotient.denominator;
    }
    else
    {
        // halfPiHigh - x is exact here (the two are within a factor of two of each other).
        const auto quotient = tangentInOctant ((halfPiHigh - x) + halfPiLow);
        t = quotient.denominator / quotient.numerator;
    }

    // A float keeps 24 of the double's 53 significant bits: the 29 it drops say how far the double
    // lies from the halfway point of its binade's float grid (2^28 of them), in units of the double.
    // A halfway point below 2^k, just under a t of 2^k or more, lies much further away than that.
    std::uint64_t bits;
    std::memcpy (&bits, &t, sizeof (bits));
    const auto fromHalfway = static_cast<std::int64_t> (bits & ((std::uint64_t { 1 } << 29) - 1)) - (std::int64_t { 1 } << 28);
    if (fromHalfway > 64 || fromHalfway < -64)
        return static_cast<float> (t);
    return static_cast<float> (std::tan (x));
}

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
    double getSampleRate() const noexcept { return sampleRate; }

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

    // Both settings with the coefficients the setters would give them at this sample rate, worked
    // out elsewhere (the filter lanes of the control step take the same steps side by side).
    void setCutoffAndResonance (float hz, float newResonance, Coefficients computed) noexcept
    {
        cutoff = hz;
        resonance = newResonance;
        g = computed.g;
        h = computed.h;
        r2 = computed.r2;
    }
    float& firstState() noexcept { return s1; }
    float& secondState() noexcept { return s2; }
    float firstState() const noexcept { return s1; }
    float secondState() const noexcept { return s2; }

private:
    // g, r2 and h are floats, as the products below assume.
    void update() noexcept
    {
        g = tangentAsFloat (juce::MathConstants<double>::pi * cutoff / sampleRate);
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
