#pragma once

#include <algorithm>

namespace engine
{
// Highest cutoff a voice or noise filter may take. Besides the audible 20 kHz, it stays below
// 0.49 of the sample rate: at 40 kHz and below a 20 kHz cutoff makes the state-variable filter
// blow up.
inline float maximumFilterCutoff (double sampleRate) noexcept
{
    return std::min (20000.0f, static_cast<float> (0.49 * sampleRate));
}

inline float limitFilterCutoff (float cutoffHz, float lowestHz, double sampleRate) noexcept
{
    return std::clamp (cutoffHz, lowestHz, std::max (lowestHz, maximumFilterCutoff (sampleRate)));
}
} // namespace engine
