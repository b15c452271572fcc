#pragma once

#include "engine/EffectsFrame.h"

// What the ensemble and the dimension stage share: four delay taps per sample, read from a pair
// of rings that the stage writes once per sample.
namespace effects
{
// Tap delays in milliseconds.
struct FourTaps
{
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
};

// The value `delay` samples behind `writeIndex`, the slot this sample is about to be written to,
// linearly interpolated. The delay is first limited to 1 .. length - 2 samples: a shorter one
// would read what the ring is about to overwrite, a negative one samples written a whole ring
// ago. `length` is at least 8.
[[gnu::always_inline]] inline float readRing (const float* ring, int length, int writeIndex, float delay) noexcept
{
    float position = static_cast<float> (writeIndex) - clampTo (delay, 1.0f, static_cast<float> (length - 2));
    if (position < 0.0f)
        position += static_cast<float> (length);
    const int i0 = std::min (static_cast<int> (position), length - 1);
    const int i1 = i0 + 1 == length ? 0 : i0 + 1;
    return ring[i0] + (ring[i1] - ring[i0]) * (position - static_cast<float> (i0));
}

// A phase that reaches a full turn loses one.
inline void wrapOnce (double& phase, double fullTurn) noexcept
{
    if (phase >= fullTurn)
        phase -= fullTurn;
}
} // namespace effects
