/*
 * Measures rendered audio for the host tests: magnitudeAt runs a Goertzel recurrence over a
 * Hann-windowed stretch, and strongestFrequency calls it across a band twice, first on a coarse
 * grid and then on a fine one. peakOf and rmsOf wrap the JUCE buffer's own measures.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// Measurements on rendered audio for the host-level tests.
namespace halmo::analysis
{
// Magnitude of one frequency in a Hann-windowed stretch (Goertzel).
inline double magnitudeAt (const float* samples, int count, double sampleRate, double frequency)
{
    // Radians per sample: 440 Hz at 48000 Hz gives about 0.0576.
    const double w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    const double coefficient = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < count; ++i)
    {
        // count must be at least 2, since count - 1 is the divisor.
        const double window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (count - 1));
        const double s0 = window * samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // The result is not divided by count, so magnitudes compare only between calls with the same
    // count.
    return std::sqrt (s1 * s1 + s2 * s2 - coefficient * s1 * s2);
}

// The strongest frequency between `low` and `high`, found on a coarse grid and refined around
// its peak.
inline double strongestFrequency (const float* samples, int count, double sampleRate, double low, double high)
{
    const auto search = [&] (double from, double to, double step)
    {
        double best = from, bestMagnitude = -1.0;
        for (double f = from; f <= to; f += step)
        {
            const double magnitude = magnitudeAt (samples, count, sampleRate, f);
            if (magnitude > bestMagnitude)
            {
                bestMagnitude = magnitude;
                best = f;
            }
        }
        return best;
    };

    // The coarse grid has 400 steps: from 300 to 600 Hz the step is 0.75 Hz, and the fine pass
    // walks ±0.75 Hz around the coarse peak in steps of 0.0075 Hz.
    const double coarseStep = (high - low) / 400.0;
    const double coarse = search (low, high, coarseStep);
    // The fine pass can reach one coarse step outside [low, high].
    return search (coarse - coarseStep, coarse + coarseStep, coarseStep / 100.0);
}

inline float peakOf (const juce::AudioBuffer<float>& audio, int start, int count)
{
    float peak = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        peak = std::max (peak, audio.getMagnitude (ch, start, count));
    return peak;
}

inline float rmsOf (const juce::AudioBuffer<float>& audio, int channel, int start, int count)
{
    return audio.getRMSLevel (channel, start, count);
}
} // namespace halmo::analysis
