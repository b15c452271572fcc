#include "engine/Engine.h"

#include "engine/lanes/EngineMath.h"

#include <algorithm>

// The effect state as prepare, engine reset and release leave it. Prepare sizes what the chain
// will use (it runs while processing is stopped, so it may allocate); reset and release only
// clear in place, and release empties the rings without giving their memory back, so the next
// prepare sizes them again without allocating.

namespace
{
constexpr double pi = engine::twoPi / 2.0;
constexpr double ensembleSecondPhase = 0.37 * pi;
constexpr double dimensionSecondPhase = 0.61 * pi;
constexpr double glassSecondPhase = 0.29 * pi;

// Both rings get `length` zeros; memory is allocated only when a ring grows past what it holds.
void sizeRings (std::vector<float>& left, std::vector<float>& right, size_t length)
{
    left.assign (length, 0.0f);
    right.assign (length, 0.0f);
}

void zeroRings (std::vector<float>& left, std::vector<float>& right) noexcept
{
    std::fill (left.begin(), left.end(), 0.0f);
    std::fill (right.begin(), right.end(), 0.0f);
}

size_t ringLength (int largestBlock, double seconds, double sampleRate, int margin)
{
    return static_cast<size_t> (std::max (4 * largestBlock, static_cast<int> (seconds * sampleRate) + margin));
}
} // namespace

void Engine::prepareEffects (double sampleRate, int maximumBlockSize, int outputChannels)
{
    juce::ignoreUnused (outputChannels);
    const auto largestBlock = juce::jmax (1, maximumBlockSize);

    // The chorus always runs on the two channels of the scratch buffer, whatever the output bus.
    chorusEffect.prepare (sampleRate, largestBlock);

    splitLowLeft = splitLowRight = splitMidLeft = splitMidRight = 0.0f;

    sizeRings (ensembleRingLeft, ensembleRingRight, ringLength (largestBlock, 0.08, sampleRate, 8));
    sizeRings (dimensionRingLeft, dimensionRingRight, ringLength (largestBlock, 0.09, sampleRate, 8));
    ensembleRingsDirty = dimensionRingsDirty = false;
    resetEnsembleAndDimension (ensembleSecondPhase, dimensionSecondPhase);
    resetGlassAndGlow();

    clearEchoDelay();
    echoWasActive = false;

    if (effectScratch.getNumChannels() != 2 || effectScratch.getNumSamples() != largestBlock)
        effectScratch.setSize (2, largestBlock);

    sizeRings (preDelayRingLeft, preDelayRingRight, ringLength (largestBlock, 1.2, sampleRate, 0));
    preDelayWriteIndex = 0;
    clearPreDelayStates();
    reverbWasActive = false;
    reverbHoldSamples = 0;
    fullReverbGlides = false;

    // The reverb's parameters go in before its sample rate, which settles its smoothed gains on
    // them: no dry signal and no glide from the framework's defaults in the first blocks.
    reverbEffect.reset();
    reverbEffect.setParameters (reverbParameters);
    reverbEffect.setSampleRate (sampleRate);
}

void Engine::resetEffects()
{
    chorusEffect.reset();

    splitLowLeft = splitLowRight = splitMidLeft = splitMidRight = 0.0f;

    if (ensembleRingsDirty)
        zeroRings (ensembleRingLeft, ensembleRingRight);
    if (dimensionRingsDirty)
        zeroRings (dimensionRingLeft, dimensionRingRight);
    ensembleRingsDirty = dimensionRingsDirty = false;
    resetEnsembleAndDimension (ensembleSecondPhase, dimensionSecondPhase);
    resetGlassAndGlow();

    // Lines that held anything were in use in the last block; an idle echo cleared them when it
    // went off.
    if (echoWasActive)
        clearEchoDelay();
    echoWasActive = false;
    echoGlides = false;

    if (reverbWasActive)
        zeroRings (preDelayRingLeft, preDelayRingRight);
    preDelayWriteIndex = 0;
    clearPreDelayStates();
    reverbWasActive = false;
    reverbHoldSamples = 0;
    fullReverbGlides = false;

    reverbEffect.reset();
}

void Engine::releaseEffects()
{
    chorusEffect.reset();

    splitLowLeft = splitLowRight = splitMidLeft = splitMidRight = 0.0f;

    ensembleRingLeft.clear();
    ensembleRingRight.clear();
    dimensionRingLeft.clear();
    dimensionRingRight.clear();
    ensembleRingsDirty = dimensionRingsDirty = false;
    resetEnsembleAndDimension (0.0, 0.0);

    clearEchoDelay();
    echoWasActive = false;
    echoLevel = 0.0f;

    preDelayRingLeft.clear();
    preDelayRingRight.clear();
    clearPreDelayStates();
    reverbWasActive = false;
    reverbHoldSamples = 0;
    fullReverbGlides = false;

    reverbEffect.reset();
}

void Engine::resetEnsembleAndDimension (double ensembleSecondPhaseStart, double dimensionSecondPhaseStart) noexcept
{
    const auto& s = settings;

    ensembleWriteIndex = 0;
    ensemblePhase1 = 0.0;
    ensemblePhase2 = ensembleSecondPhaseStart;
    ensembleToneLeft = ensembleToneRight = 0.0f;
    ensembleMixSmoothed = 0.0f;
    ensembleRateSmoothed = s.ensembleRate;
    ensembleDepthSmoothed = s.ensembleDepth;
    ensembleSpreadSmoothed = s.ensembleSpread;

    dimensionWriteIndex = 0;
    dimensionPhase1 = 0.0;
    dimensionPhase2 = dimensionSecondPhaseStart;
    dimensionLowLeft = dimensionLowRight = dimensionBandLeft = dimensionBandRight = 0.0f;
    dimensionMixSmoothed = 0.0f;
    dimensionRateSmoothed = s.dimensionRate;
    dimensionDepthSmoothed = s.dimensionDepth;
    dimensionSpreadSmoothed = s.dimensionSpread;
    dimensionToneSmoothed = s.dimensionTone;
}

void Engine::resetGlassAndGlow() noexcept
{
    clearGlassAndGlow();

    const auto& s = settings;
    glassAmountSmoothed = s.sparkleAmount;
    glassColorSmoothed = s.sparkleColor;
    glassMotionSmoothed = s.sparkleMotion;
    glowAmountSmoothed = s.glowAmount;
    glowWarmthSmoothed = s.glowWarmth;
    glowBloomSmoothed = s.glowBloom;
}

void Engine::clearGlassAndGlow() noexcept
{
    glassColorLowLeft = glassColorLowRight = glassShimmerLeft = glassShimmerRight = glassSlowLeft = glassSlowRight = 0.0f;
    glowLowLeft = glowLowRight = glowBandLeft = glowBandRight = glowBloomLeft = glowBloomRight = 0.0f;
    glassMixSmoothed = glowMixSmoothed = 0.0f;
    glassPhase1 = 0.0;
    glassPhase2 = glassSecondPhase;
}

void Engine::clearPreDelayStates() noexcept
{
    preDelayLowLeft = preDelayLowRight = preDelayBandLeft = preDelayBandRight = 0.0f;
    preDelayPhase = 0.0;
}

void Engine::clearSaverStages() noexcept
{
    ensembleMixSmoothed = 0.0f;
    dimensionMixSmoothed = 0.0f;
    clearGlassAndGlow();
}
