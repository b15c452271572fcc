/*
 * Picks what the render may spend for a performance mode and voice count: the flags that switch
 * stages off, the control and motion masks, the voice-end limits and the tail-skip thresholds, and
 * caps unison to match. Modes outside 0..3 are clamped first.
 */
#include "engine/RenderTier.h"

#include <juce_core/juce_core.h>

namespace
{
constexpr VoiceEndLimits fullEnd { 2.2e-4f, 1.8e-4f, -1.0, 3.5e-4f, 2.5e-4f, -1.0 };
constexpr VoiceEndLimits optimalEnd { 2.2e-4f, 1.8e-4f, 0.3, 3.5e-4f, 2.5e-4f, -1.0 };
constexpr VoiceEndLimits crowdedOptimalEnd { 0.0028f, 0.0022f, 0.12, 3.5e-4f, 2.5e-4f, -1.0 };
constexpr VoiceEndLimits cpuSaverEnd { 0.0048f, 0.0035f, 0.07, 0.004f, 0.003f, 1.1 };
constexpr VoiceEndLimits ultraSaverEnd { 0.008f, 0.006f, 0.045, 0.0065f, 0.0048f, 0.62 };
} // namespace

RenderTier chooseRenderTier (int performanceMode, int activeVoices) noexcept
{
    RenderTier tier;
    const int m = juce::jlimit (0, 3, performanceMode);
    const int k = activeVoices;
    tier.mode = m;

    // Optimal grows cheaper as voices pile up: at 5 voices it is crowded and drops the model and
    // layers but keeps full oscillators until 6, and textures run there only for a single voice.
    tier.crowdedOptimal = m == RenderTier::optimal && k >= 2;
    tier.reducedOscillators = m >= RenderTier::cpuSaver || (m == RenderTier::optimal && k >= 6);
    tier.modelAndLayersOff = m == RenderTier::ultraSaver || ((m == RenderTier::optimal || m == RenderTier::cpuSaver) && k >= 5);
    tier.texturesOn = m == RenderTier::full || (m == RenderTier::optimal && k == 1);

    switch (m)
    {
        case RenderTier::full:
            tier.controlMask = 1;
            tier.motionMask = 7;
            tier.end = fullEnd;
            break;
        case RenderTier::optimal:
            // Crowded optimal takes the CPU saver's control mask and larger end limits.
            tier.controlMask = tier.crowdedOptimal ? 7 : 3;
            tier.motionMask = 15;
            tier.end = tier.crowdedOptimal ? crowdedOptimalEnd : optimalEnd;
            break;
        case RenderTier::cpuSaver:
            tier.controlMask = 7;
            tier.motionMask = 31;
            tier.end = cpuSaverEnd;
            break;
        default:
            tier.controlMask = 15;
            tier.motionMask = 31;
            tier.end = ultraSaverEnd;
            break;
    }

    // Only the saver modes and crowded optimal skip the model's tail; full and plain optimal keep
    // RenderTier's own defaults.
    if (m == RenderTier::ultraSaver)
    {
        tier.modelTailSkip = true;
        tier.tailSkipEnvelope = 0.02f;
        tier.tailSkipLevel = 0.026f;
    }
    else if (tier.crowdedOptimal)
    {
        tier.modelTailSkip = true;
        tier.tailSkipEnvelope = 0.016f;
        tier.tailSkipLevel = 0.02f;
    }
    else if (m == RenderTier::cpuSaver)
    {
        tier.modelTailSkip = true;
        tier.tailSkipEnvelope = 0.01f;
        tier.tailSkipLevel = 0.014f;
    }

    return tier;
}

int renderUnisonCap (const RenderTier& tier, int unisonVoicesSetting, int activeVoices) noexcept
{
    const int requested = juce::jlimit (1, 16, unisonVoicesSetting);
    switch (tier.mode)
    {
        case RenderTier::full: return requested;
        // Optimal with 8 requested gives 2 for one voice, or none active, and 1 from two voices
        // on.
        case RenderTier::optimal: return activeVoices < 2 ? juce::jmin (requested, 2) : 1;
        default: return 1;
    }
}
