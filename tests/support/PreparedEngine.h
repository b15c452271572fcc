#pragma once

#include "engine/Engine.h"

namespace testsupport
{
// Prepares `engine` for a stereo output as the processor's prepareToPlay does, with the sound its
// snapshot holds: the engine's random source seeded from the sound's seed, its state prepared,
// then the snapshot pushed to the voices and effects.
inline void prepareEngineToPlay (Engine& engine, double sampleRate, int maximumBlockSize)
{
    engine.engineRandom.setSeed (engine.settings.seed);
    engine.prepareEngine (sampleRate, maximumBlockSize, 2);
    engine.updateEngineSettings();
}
} // namespace testsupport
