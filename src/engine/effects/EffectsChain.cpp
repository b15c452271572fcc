#include "engine/Engine.h"

#include "engine/effects/ChorusStage.h"
#include "engine/effects/DimensionStage.h"
#include "engine/effects/EchoDelay.h"
#include "engine/effects/EffectsFrame.h"
#include "engine/effects/EffectsSplitStage.h"
#include "engine/effects/EnsembleStage.h"
#include "engine/effects/GlassGlowStage.h"
#include "engine/effects/ReverbStage.h"

#include <cmath>
#include <cstring>

namespace effects
{
EffectAmounts effectAmounts (const PresetRecord& settings, const FxOffsets& offsets, int mode) noexcept
{
    EffectAmounts amounts;
    if (allStagesRun (mode))
    {
        if (settings.chorus)
            amounts.chorus = modulated (settings.chorusAmount, 0.4f, offsets[fx::chorusAmount]);
        if (settings.ensemble)
            amounts.ensemble = modulated (settings.ensembleAmount, 0.4f, offsets[fx::ensembleAmount]);
        if (settings.dimension)
            amounts.dimension = modulated (settings.dimensionAmount, 0.4f, offsets[fx::dimensionAmount]);
    }
    if (settings.reverb)
        amounts.reverb = modulated (settings.reverbAmount, 0.4f, offsets[fx::reverbAmount]) * reverbModeScale (mode);
    return amounts;
}

void zeroNonFinite (float* samples, int numSamples) noexcept
{
    // An exponent of all ones is an infinity or a NaN; testing the bits keeps the loop simple
    // enough for the compiler to vectorise.
    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        samples[i] = (bits & 0x7f800000u) == 0x7f800000u ? 0.0f : samples[i];
    }
}
} // namespace effects

// The chain over one block, after the voices and before the output gain. It works on the first
// two channels; further channels pass untouched. A stage takes new material only while its on
// flag holds; off, it fades its wet part out, runs on its tail and then clears itself.
void Engine::processEffects (juce::AudioBuffer<float>& buffer, float dryPeak)
{
    using namespace effects;

    const int n = buffer.getNumSamples();
    const int channels = std::min (buffer.getNumChannels(), 2);
    if (n < 1 || channels < 1)
        return;

    const bool stereo = channels == 2;
    float* left = buffer.getWritePointer (0);
    float* right = stereo ? buffer.getWritePointer (1) : nullptr;
    zeroNonFinite (left, n);
    if (stereo)
        zeroNonFinite (right, n);

    const int mode = juce::jlimit (0, 3, static_cast<int> (performanceModeSetting));
    const bool inputActive = dryPeak > silenceThreshold;
    const bool scratchFits = effectScratch.getNumChannels() >= 2 && effectScratch.getNumSamples() >= n;
    const auto& s = settings;

    // Effect routes act in "Full" and "Optimal" whatever the modulation-off switch says.
    FxOffsets offsets;
    if (allStagesRun (mode))
    {
        EffectRouteList routes;
        buildEffectRouteList (routes);
        if (! routes.routes.empty())
            offsets = evaluateFxModulation (routes);
    }

    // A modulation stage is on while its input sounds; once the input stops its wet share fades
    // and the stage runs on its tail until it idles. (Holding a stage on by its own smoothed mix
    // would keep the mix at its target for ever, so no stage would idle after the last note.)
    const auto amounts = effectAmounts (s, offsets, mode);
    const bool chorusOn = amounts.chorus > 0.01f && inputActive;
    const bool ensembleOn = amounts.ensemble > 0.01f && inputActive;
    const bool dimensionOn = amounts.dimension > 0.01f && inputActive;
    const bool glassGlowOn = allStagesRun (mode) && s.sparkleGlowEnabled && inputActive;

    // The echo and the reverb stay on while their tails sound, and also while their lines still
    // hold audible material that has not come out yet.
    const bool echoOn = allStagesRun (mode) && s.delayEnabled && (inputActive || echoLevel > silenceThreshold || echoHoldSamples > 0);
    const bool reverbSounding = inputActive || reverbLevel > silenceThreshold || reverbHoldSamples > 0;
    const bool lightReverbOn = mode == 3 && amounts.reverb > 0.01f && stereo && reverbSounding;
    const bool fullReverbOn = mode < 3 && amounts.reverb > 0.01f && reverbSounding;

    // Stage targets for the block.
    const auto ensemble = ensembleTargets (s, offsets, amounts.ensemble, ensembleOn,
                                           { ensembleMixSmoothed, ensembleRateSmoothed, ensembleDepthSmoothed, ensembleSpreadSmoothed });
    const auto dimension = dimensionTargets (s, offsets, amounts.dimension, dimensionOn,
                                             { dimensionMixSmoothed, dimensionRateSmoothed, dimensionDepthSmoothed,
                                               dimensionSpreadSmoothed, dimensionToneSmoothed });
    const auto glassGlow = glassGlowTargets (s, offsets, glassGlowOn,
                                             { glassAmountSmoothed, glassColorSmoothed, glassMotionSmoothed, glassMixSmoothed,
                                               glowAmountSmoothed, glowWarmthSmoothed, glowBloomSmoothed, glowMixSmoothed });
    const float echoWetShare = echoOn ? echoWet (s, offsets) : 0.0f;

    chorusMixSmoothed = smoothChorusMix (chorusMixSmoothed, chorusMixTarget (s, offsets, amounts.chorus, chorusOn), currentSampleRate);

    // The split stage colours whatever the modulation stages work on; the echo and the reverb
    // do not start it.
    if (allStagesRun (mode) && stereo
        && (chorusMixSmoothed > 0.001f || ensemble.mix > 0.0001f || dimension.mix > 0.0001f || glassGlow.glassMix > 0.0001f
            || glassGlow.glowMix > 0.0001f))
    {
        const auto k = splitCoefficients (static_cast<float> (currentSampleRate));
        processSplitChannels (left, right, n, k, splitLowLeft, splitMidLeft, splitLowRight, splitMidRight);
    }

    bool modulationStagesRan = false;
    const bool chorusRuns = chorusMixSmoothed > 0.001f && inputActive && stereo && scratchFits;
    if (stereo)
    {
        if (chorusRuns)
            runChorus (left, right, n, offsets, amounts.chorus);
        modulationStagesRan |= runEnsemble (left, right, n, ensemble, ensembleOn);
        modulationStagesRan |= runDimension (left, right, n, dimension, dimensionOn);
        modulationStagesRan |= runGlassAndGlow (left, right, n, glassGlow);
    }

    // The saver modes drop the modulation stages at once rather than letting them fade.
    if (! allStagesRun (mode))
        clearSaverStages();

    const auto& reverbRow = reverbTypeRow (s.reverbType);
    const bool fullReverbFitsBlock = stereo && scratchFits && fullReverbFits (currentSampleRate);
    const float fullReverbWetShare = fullReverbOn && fullReverbFitsBlock ? fullReverbWet (s, offsets, amounts.reverb, reverbRow) : 0.0f;

    // A stage switched off stops at once: its lines and tail are cleared in the first block off.
    if (! echoOn && echoWasActive)
    {
        clearEchoDelay();
        echoLevel = 0.0f;
    }
    echoWasActive = echoOn;

    if (! lightReverbOn && ! fullReverbOn && reverbWasActive)
        clearReverb();
    reverbWasActive = lightReverbOn || fullReverbOn;

    const bool echoProcesses = echoOn && echoWetShare > 0.001f;
    const bool fullReverbProcesses = fullReverbOn && fullReverbWetShare > 0.001f;

    // A glide starts from the last block's value only where the stage processed that block: a
    // stage that skipped a block starts this one on its value.
    if (! echoProcesses)
        echoGlides = false;
    if (! fullReverbProcesses)
        fullReverbGlides = false;

    // The full reverb's hold runs down in every block it does not process, whichever reverb is
    // on: held while the light reverb plays (or while nothing does), it would keep the reverb on
    // for ever, and the chain would never idle or clear.
    if (! fullReverbProcesses)
        reverbHoldSamples = std::max (0, reverbHoldSamples - n);

    if (! (chorusRuns || modulationStagesRan || echoProcesses || lightReverbOn || fullReverbProcesses))
        return;

    if (echoProcesses)
        runEchoDelay (left, right, n, offsets, echoWetShare, dryPeak);
    else
        echoLevel = decayedLevel (echoLevel, 0.94f);

    if (lightReverbOn)
    {
        runLightReverb (left, right, n, amounts.reverb, dryPeak);
        return;
    }

    if (fullReverbProcesses)
        runFullReverb (left, right, n, offsets, reverbRow, mode, fullReverbWetShare, dryPeak);
    else
        reverbLevel = decayedLevel (reverbLevel, 0.96f);
}
