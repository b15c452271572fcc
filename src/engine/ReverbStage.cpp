/*
 * Runs the reverb stage on a stereo block in place and derives the values it needs. The free
 * functions in `effects` give the full reverb's wet share, the light reverb's coefficients,
 * whether the framework reverb can run at a sample rate, and how long input takes to reach its
 * output. `runLightReverb` and `runFullReverb` each mix a wet signal into `left` and `right`, then
 * set `reverbLevel` from the larger of the dry peak and the wet peak, both scaled by the wet
 * share. The light reverb keeps its two filter states in `preDelayBandLeft` and
 * `preDelayBandRight`, the same members the full reverb's pre-delay band filter advances.
 * `clearReverb` zeroes the rings, write index, level and hold count, and resets the framework
 * reverb.
 */
#include "core/PluginProcessor.h"

#include "engine/EffectsFrame.h"
#include "engine/EffectsLanes.h"
#include "engine/EngineMath.h"
#include "engine/ModulatedDelay.h"
#include "engine/OnePole.h"
#include "engine/ReverbStage.h"

#include <algorithm>
#include <cmath>

namespace effects
{
float fullReverbWet (const PresetRecord& settings, const FxOffsets& offsets, float amount, const ReverbTypeRow& row) noexcept
{
    // The modulated mix is scaled by the mode's amount and the type's gain, then capped. For
    // example, a mix of 0.5 with amount 1 and wetGain 1.2 gives 0.6, while 0.8 gives 0.96, which
    // the cap lowers to 0.76.
    return std::min (0.76f, modulated (settings.reverbMix, 0.35f, offsets[fx::reverbMix]) * amount * row.wetGain);
}

LightReverbValues lightReverbValues (const PresetRecord& settings, float amount, double sampleRate) noexcept
{
    LightReverbValues v;
    // The mix is clamped to at least 0.25 before scaling. A mix of 0.1 with amount 0.8 gives 0.25
    // × 0.8 = 0.2, and a mix of 1 with amount 1 reaches the 0.28 cap.
    v.wet = std::min (0.28f, clampTo (settings.reverbMix, 0.25f, 1.0f) * amount);
    const float size = clamp01 (settings.reverbSize);
    // The damping moves the filters' corner from 900 Hz at 0 to 5100 Hz at 1.
    v.step = engine::onePoleCoefficient (900.0f + 4200.0f * clamp01 (settings.reverbDamp), sampleRate);
    // Across size 0 to 1, feedback runs from 0.68 to 0.86 and gain runs from 0.16 to 0.38.
    v.feedback = 0.68f + 0.18f * size;
    v.gain = 0.16f + 0.22f * size;
    return v;
}

// The framework's shortest all-pass is 225 samples and its longest comb 1617 + 23 samples at
// 44.1 kHz, scaled by the whole number of the rate.
bool fullReverbFits (double sampleRate) noexcept
{
    // The rate is truncated to an integer before scaling. 196 Hz gives 196 × 225 / 44100 = 1, but
    // 195.9 Hz truncates to 195 and gives 43875 / 44100 = 0, so it fails.
    return static_cast<juce::int64> (sampleRate) * 225 / 44100 >= 1;
}

int fullReverbLatency (const ReverbTypeRow& row, bool withPreDelay, double sampleRate) noexcept
{
    // 1640 samples at 44.1 kHz. At 48 kHz, 48000 × 1640 / 44100 truncates to 1785.
    const auto longestComb = static_cast<int> (static_cast<juce::int64> (sampleRate) * (1617 + 23) / 44100);
    // The base pre-delay plus its largest swing, in samples, rounded up below. At 48 kHz with 20
    // ms plus 2 ms this is 1056, so the latency is 1785 + 1056 = 2841.
    const float preDelay = withPreDelay ? static_cast<float> (sampleRate) * (row.preDelayMs + row.preDelayModulationMs) * 0.001f : 0.0f;
    return longestComb + static_cast<int> (std::ceil (preDelay));
}
} // namespace effects

// "Ultra Saver": two one-pole filters, each fed by one side and by the other's feedback. The
// left output is built from the state the right input drives, and the other way round.
void QuoraneHalmoAudioProcessor::runLightReverb (float* __restrict left, float* __restrict right, int numSamples, float amount, float dryPeak)
{
    const auto v = effects::lightReverbValues (settings, amount, currentSampleRate);
    // The states carry over between blocks through the members the full reverb's pre-delay band
    // filter also uses.
    float a = preDelayBandLeft, b = preDelayBandRight;
    float peak = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float xL = left[i], xR = right[i];
        // Both next states are computed from the old `a` and `b` before either is stored. The left
        // state is driven by the right input and the other way round. Storing `a` first would feed
        // the new value into `b`'s update.
        const float nextA = a + (v.feedback * b + xR - a) * v.step;
        const float nextB = b + (v.feedback * a + xL - b) * v.step;
        a = nextA;
        b = nextB;

        // Each side's wet signal removes 0.18 of that side's own dry input from the crossed state.
        // The dry signal itself stays whole.
        const float wetLeft = (a - 0.18f * xL) * v.gain;
        const float wetRight = (b - 0.18f * xR) * v.gain;
        left[i] = xL + v.wet * wetLeft;
        right[i] = xR + v.wet * wetRight;
        // Only the wet part counts toward the peak used for the level.
        peak = std::max (peak, std::max (std::abs (wetLeft), std::abs (wetRight)));
    }

    preDelayBandLeft = a;
    preDelayBandRight = b;
    // A dry peak at or below the silence threshold adds nothing, so the level then follows only
    // the wet output.
    const float inputLevel = dryPeak > effects::silenceThreshold ? v.wet * dryPeak : 0.0f;
    reverbLevel = effects::clamp01 (std::max (inputLevel, v.wet * peak));
}

// The framework's reverb on a copy of the block, fed in "Full" and "Optimal" through a modulated,
// band-limited pre-delay, then blended in by the wet share.
[[gnu::noinline]] void QuoraneHalmoAudioProcessor::runFullReverb (float* __restrict left, float* __restrict right, int numSamples, const FxOffsets& offsets,
                                                const ReverbTypeRow& row, int mode, float wet, float dryPeak)
{
    using namespace effects;

    // Size and damping take the same 0.35 modulation depth as the mix, and the type row decides
    // the rest of the parameters.
    applyReverbType (reverbParameters, row, modulated (settings.reverbSize, 0.35f, offsets[fx::reverbSize]),
                     modulated (settings.reverbDamp, 0.35f, offsets[fx::reverbDamp]));
    // With no dry path in the framework reverb, its output is wet only. The dry signal is blended
    // back at the crossfade below.
    reverbParameters.dryLevel = 0.0f;
    reverbEffect.setParameters (reverbParameters);

    float* __restrict sendLeft = effectScratch.getWritePointer (0);
    float* __restrict sendRight = effectScratch.getWritePointer (1);
    // The reverb works on a copy, so `left` and `right` still hold the dry signal for the blend.
    juce::FloatVectorOperations::copy (sendLeft, left, numSamples);
    juce::FloatVectorOperations::copy (sendRight, right, numSamples);
    // Measured on the send before the pre-delay, so this tracks what enters the reverb now rather
    // than what comes out.
    const bool sendSounds = std::max (effectScratch.getMagnitude (0, 0, numSamples), effectScratch.getMagnitude (1, 0, numSamples))
                            > silenceThreshold;

    // The shorter ring bounds the index for both sides, so one write index serves both.
    const auto ringLength = static_cast<int> (std::min (preDelayRingLeft.size(), preDelayRingRight.size()));
    const bool preDelayed = allStagesRun (mode) && ringLength >= 3;
    if (preDelayed)
    {
        const double sr = currentSampleRate;
        const auto rateAsFloat = static_cast<float> (sr);
        // `kLow` drives a low follower that is subtracted from the input, which acts as a
        // high-pass. `kBand` then low-passes that difference, leaving a band.
        const float kLow = engine::onePoleCoefficient (row.preDelayHighPassHz, sr);
        const float kBand = engine::onePoleCoefficient (row.preDelayLowPassHz, sr);
        // The phase advance per sample, in radians. A rate that is not above 1 is treated as 1 to
        // keep the division finite.
        const double step = static_cast<double> (row.preDelayModulationHz) * engine::twoPi / std::max (sr, 1.0);
        float* __restrict ringLeft = preDelayRingLeft.data();
        float* __restrict ringRight = preDelayRingRight.data();
        // A stored index at or past the ring's current length starts again at 0.
        int w = preDelayWriteIndex < ringLength ? preDelayWriteIndex : 0;

        for (int i = 0; i < numSamples; ++i)
        {
            // The swing moves the delay by up to ±`preDelayModulationMs` around `preDelayMs`.
            const float swing = engine::fastSin (preDelayPhase) * row.preDelayModulationMs;
            preDelayPhase += step;
            wrapOnce (preDelayPhase, engine::twoPi);

            // Written first, then read at least one sample back.
            const float delay = rateAsFloat * (row.preDelayMs + swing) * 0.001f;
            ringLeft[w] = sendLeft[i];
            ringRight[w] = sendRight[i];
            const float a = readRing (ringLeft, ringLength, w, delay);
            const float b = readRing (ringRight, ringLength, w, delay);
            // The index moves only after both reads, so each read measures its delay from the
            // sample just written.
            w = w + 1 == ringLength ? 0 : w + 1;

            preDelayLowLeft += (a - preDelayLowLeft) * kLow;
            preDelayBandLeft += ((a - preDelayLowLeft) - preDelayBandLeft) * kBand;
            preDelayLowRight += (b - preDelayLowRight) * kLow;
            preDelayBandRight += ((b - preDelayLowRight) - preDelayBandRight) * kBand;
            sendLeft[i] = preDelayBandLeft;
            sendRight[i] = preDelayBandRight;
        }
        // The next block's pre-delay continues from here.
        preDelayWriteIndex = w;
    }

    reverbEffect.processStereo (sendLeft, sendRight, numSamples);

    // "Plate" saturates its wet signal softly, four samples of a side per register; "Cloud" widens
    // its side.
    const int type = clampTo (settings.reverbType, 0, 5);
    if (type == reverbtype::plate)
    {
        const auto plate = [] (__m128 x) { return _mm_mul_ps (_mm_set1_ps (0.94f), tanh4 (_mm_mul_ps (_mm_set1_ps (1.1f), x))); };
        // `whole` is the largest multiple of 4. With 10 samples, 8 go through the loop and the
        // last 2 through a zero-padded aligned buffer, from which only those 2 are copied back.
        const int whole = numSamples & ~3;
        for (float* side : { sendLeft, sendRight })
        {
            for (int i = 0; i < whole; i += 4)
                _mm_storeu_ps (side + i, plate (_mm_loadu_ps (side + i)));
            if (whole < numSamples)
            {
                alignas (16) float rest[4] {};
                std::copy (side + whole, side + numSamples, rest);
                _mm_store_ps (rest, plate (_mm_load_ps (rest)));
                std::copy (rest, rest + (numSamples - whole), side + whole);
            }
        }
    }

    float peak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        float outLeft = sendLeft[i], outRight = sendRight[i];
        if (type == reverbtype::cloud)
        {
            // Only the side is scaled, by 1.16. L = 1, R = 0 gives mid 0.5 and side 0.58, so the
            // output is L = 1.08, R = −0.08.
            const float mid = (outLeft + outRight) * 0.5f;
            const float side = (outLeft - outRight) * 0.5f * 1.16f;
            outLeft = mid + side;
            outRight = mid - side;
        }
        // A crossfade rather than an add, so at the 0.76 cap only 0.24 of the dry signal remains.
        left[i] = (1.0f - wet) * left[i] + wet * outLeft;
        right[i] = (1.0f - wet) * right[i] + wet * outRight;
        peak = std::max (peak, std::max (std::abs (outLeft), std::abs (outRight)));
    }

    const float inputLevel = dryPeak > silenceThreshold ? wet * dryPeak : 0.0f;
    reverbLevel = clamp01 (std::max (inputLevel, wet * peak));

    // The reverb sounds until what entered it last has come out, however long its pre-delay
    // and lines keep its own output silent.
    if (sendSounds)
        reverbHoldSamples = fullReverbLatency (row, preDelayed, currentSampleRate) + 2;
    else
        reverbHoldSamples = std::max (0, reverbHoldSamples - numSamples);
}

// Returns the reverb to silence: zeroes both rings, the write index and the pre-delay states, and
// clears the level, the hold and the framework reverb.
void QuoraneHalmoAudioProcessor::clearReverb()
{
    std::fill (preDelayRingLeft.begin(), preDelayRingLeft.end(), 0.0f);
    std::fill (preDelayRingRight.begin(), preDelayRingRight.end(), 0.0f);
    preDelayWriteIndex = 0;
    clearPreDelayStates();
    reverbLevel = 0.0f;
    reverbHoldSamples = 0;
    reverbEffect.reset();
}
