#include "engine/Engine.h"

#include "engine/effects/EffectsFrame.h"
#include "engine/effects/EffectsLanes.h"
#include "engine/effects/ModulatedDelay.h"
#include "engine/effects/ReverbStage.h"
#include "engine/filters/OnePole.h"
#include "engine/lanes/EngineMath.h"

#include <algorithm>
#include <cmath>

#include <xmmintrin.h>

namespace effects
{
float fullReverbWet (const PresetRecord& settings, const FxOffsets& offsets, float amount, const ReverbTypeRow& row) noexcept
{
    return std::min (0.76f, modulated (settings.reverbMix, 0.35f, offsets[fx::reverbMix]) * amount * row.wetGain);
}

LightReverbValues lightReverbValues (const PresetRecord& settings, float amount, double sampleRate) noexcept
{
    LightReverbValues v;
    v.wet = std::min (0.28f, clampTo (settings.reverbMix, 0.25f, 1.0f) * amount);
    const float size = clamp01 (settings.reverbSize);
    v.step = engine::onePoleCoefficient (900.0f + 4200.0f * clamp01 (settings.reverbDamp), sampleRate);
    v.feedback = 0.68f + 0.18f * size;
    v.gain = 0.16f + 0.22f * size;
    return v;
}

// The framework's shortest all-pass is 225 samples and its longest comb 1617 + 23 samples at
// 44.1 kHz, scaled by the whole number of the rate.
bool fullReverbFits (double sampleRate) noexcept
{
    return static_cast<juce::int64> (sampleRate) * 225 / 44100 >= 1;
}

StereoReverb::StereoReverb()
{
    setParameters (Parameters());
    setSampleRate (44100.0);
}

void StereoReverb::setParameters (const Parameters& newParameters) noexcept
{
    const float wet = newParameters.wetLevel * 3.0f;
    dryGain.setTargetValue (newParameters.dryLevel * 2.0f);
    wetGain1.setTargetValue (0.5f * wet * (1.0f + newParameters.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - newParameters.width));

    // Frozen, the lines take no input and keep all they hold, undamped.
    const bool frozen = newParameters.freezeMode >= 0.5f;
    gain = frozen ? 0.0f : 0.015f;
    parameters = newParameters;
    damping.setTargetValue (frozen ? 0.0f : parameters.damping * 0.4f);
    feedback.setTargetValue (frozen ? 1.0f : parameters.roomSize * 0.28f + 0.7f);
}

void StereoReverb::setSampleRate (double sampleRate)
{
    // Line lengths at 44.1 kHz; the right side's are 23 samples longer.
    constexpr int combTunings[numCombs] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    constexpr int allPassTunings[numAllPasses] = { 556, 441, 341, 225 };
    constexpr int stereoSpread = 23;
    const int rate = static_cast<int> (sampleRate);

    std::array<int, numLines> sizes {};
    for (int channel = 0; channel < 2; ++channel)
    {
        for (int j = 0; j < numCombs; ++j)
            sizes[(size_t) combLine (channel, j)] = (rate * (combTunings[j] + channel * stereoSpread)) / 44100;
        for (int j = 0; j < numAllPasses; ++j)
            sizes[(size_t) allPassLine (channel, j)] = (rate * (allPassTunings[j] + channel * stereoSpread)) / 44100;
    }

    // A line whose length changes starts again at its first slot; the others keep their positions.
    int total = 0;
    for (size_t l = 0; l < sizes.size(); ++l)
    {
        if (sizes[l] != lineSize[l])
            linePosition[l] = 0;
        lineSize[l] = sizes[l];
        lineStart[l] = total;
        total += std::max (0, sizes[l]);
    }
    lineStore.assign ((size_t) total, 0.0f);
    combLast.fill (0.0f);

    for (auto* smoothed : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        smoothed->reset (sampleRate, 0.01);
}

void StereoReverb::reset() noexcept
{
    std::fill (lineStore.begin(), lineStore.end(), 0.0f);
    combLast.fill (0.0f);
}

namespace
{
constexpr int reverbChunk = 256;

// A smoothed gain's values for the next `count` samples; a settled gain gives its target for
// each, as stepping it would.
void smoothedRun (juce::SmoothedValue<float>& value, float* const out, const int count) noexcept
{
    if (! value.isSmoothing())
    {
        std::fill (out, out + count, value.getTargetValue());
        return;
    }
    for (int t = 0; t < count; ++t)
        out[t] = value.getNextValue();
}

// The framework's denormal guard: adding and taking away 0.1 flushes tiny values to zero.
inline float guarded (float x) noexcept
{
    x += 0.1f;
    x -= 0.1f;
    return x;
}

inline __m128 guarded (__m128 x) noexcept
{
    const __m128 tenth = _mm_set1_ps (0.1f);
    return _mm_sub_ps (_mm_add_ps (x, tenth), tenth);
}
} // namespace

void StereoReverb::processStereo (float* const left, float* const right, const int numSamples) noexcept
{
    // Below about 196 Hz the shortest line has no length; the stage does not run the reverb there.
    if (*std::min_element (lineSize.begin(), lineSize.end()) < 1)
        return;

    // Within a run no line passes its end, and every line is at least as long as the run: each
    // slot a run reads was written before the run began. So each line's outputs for the whole
    // run are the slots ahead of its position, read four samples to a register; only the combs'
    // damping states form a chain from sample to sample, carried four combs to a register.
    alignas (16) float input[reverbChunk], damp[reverbChunk], keep[reverbChunk], feedbackLevel[reverbChunk];
    alignas (16) float outLeft[reverbChunk], outRight[reverbChunk], dry[reverbChunk], wet1[reverbChunk], wet2[reverbChunk];

    alignas (16) std::array<float, 2 * numCombs> last = combLast;
    const float inputGain = gain;
    float* const store = lineStore.data();
    const __m128 half = _mm_set1_ps (0.5f);

    for (int i = 0; i < numSamples;)
    {
        int run = std::min (numSamples - i, reverbChunk);
        std::array<float*, numLines> at;
        for (size_t l = 0; l < (size_t) numLines; ++l)
        {
            run = std::min (run, lineSize[l] - linePosition[l]);
            at[l] = store + lineStart[l] + linePosition[l];
        }
        const int whole = run & ~3;

        float* const blockLeft = left + i;
        float* const blockRight = right + i;
        for (int t = 0; t < run; ++t)
            input[t] = (blockLeft[t] + blockRight[t]) * inputGain;
        smoothedRun (damping, damp, run);
        smoothedRun (feedback, feedbackLevel, run);
        for (int t = 0; t < run; ++t)
            keep[t] = 1.0f - damp[t];

        // The combs: lines 0-3 and 4-7 of the left, 8-11 and 12-15 of the right, a group of four
        // per register. Four samples of each line are read, summed into the sides' outputs in comb
        // order, turned so that a register holds one sample of a group, stepped, turned back and
        // written.
        __m128 state[4];
        for (int g = 0; g < 4; ++g)
            state[g] = _mm_load_ps (last.data() + 4 * g);

        for (int t = 0; t < whole; t += 4)
        {
            __m128 slot[4][4];
            for (int g = 0; g < 4; ++g)
                for (int k = 0; k < 4; ++k)
                    slot[g][k] = _mm_loadu_ps (at[(size_t) (4 * g + k)] + t);

            __m128 sumLeft = _mm_setzero_ps(), sumRight = _mm_setzero_ps();
            for (int k = 0; k < 8; ++k)
            {
                sumLeft = _mm_add_ps (sumLeft, slot[k / 4][k % 4]);
                sumRight = _mm_add_ps (sumRight, slot[2 + k / 4][k % 4]);
            }
            _mm_store_ps (outLeft + t, sumLeft);
            _mm_store_ps (outRight + t, sumRight);

            for (int g = 0; g < 4; ++g)
                _MM_TRANSPOSE4_PS (slot[g][0], slot[g][1], slot[g][2], slot[g][3]);

            for (int s = 0; s < 4; ++s)
            {
                const __m128 d = _mm_set1_ps (damp[t + s]);
                const __m128 kept = _mm_set1_ps (keep[t + s]);
                const __m128 fb = _mm_set1_ps (feedbackLevel[t + s]);
                const __m128 in = _mm_set1_ps (input[t + s]);
                for (int g = 0; g < 4; ++g)
                {
                    state[g] = guarded (_mm_add_ps (_mm_mul_ps (slot[g][s], kept), _mm_mul_ps (state[g], d)));
                    slot[g][s] = guarded (_mm_add_ps (in, _mm_mul_ps (state[g], fb)));
                }
            }

            for (int g = 0; g < 4; ++g)
            {
                _MM_TRANSPOSE4_PS (slot[g][0], slot[g][1], slot[g][2], slot[g][3]);
                for (int k = 0; k < 4; ++k)
                    _mm_storeu_ps (at[(size_t) (4 * g + k)] + t, slot[g][k]);
            }
        }

        for (int g = 0; g < 4; ++g)
            _mm_store_ps (last.data() + 4 * g, state[g]);

        for (int t = whole; t < run; ++t)
        {
            float sumLeft = 0.0f, sumRight = 0.0f;
            for (int j = 0; j < numCombs; ++j)
            {
                sumLeft += at[(size_t) combLine (0, j)][t];
                sumRight += at[(size_t) combLine (1, j)][t];
            }
            outLeft[t] = sumLeft;
            outRight[t] = sumRight;

            for (size_t line = 0; line < (size_t) (2 * numCombs); ++line)
            {
                float* const slot = at[line] + t;
                last[line] = guarded ((*slot * keep[t]) + (last[line] * damp[t]));
                *slot = guarded (input[t] + (last[line] * feedbackLevel[t]));
            }
        }

        // The all-passes in series, four samples of each side at a time.
        std::array<float*, numAllPasses> passLeft, passRight;
        for (int j = 0; j < numAllPasses; ++j)
        {
            passLeft[(size_t) j] = at[(size_t) allPassLine (0, j)];
            passRight[(size_t) j] = at[(size_t) allPassLine (1, j)];
        }
        for (int t = 0; t < whole; t += 4)
        {
            __m128 x = _mm_load_ps (outLeft + t), y = _mm_load_ps (outRight + t);
            for (int j = 0; j < numAllPasses; ++j)
            {
                float* const slotLeft = passLeft[(size_t) j] + t;
                float* const slotRight = passRight[(size_t) j] + t;
                const __m128 delayedLeft = _mm_loadu_ps (slotLeft), delayedRight = _mm_loadu_ps (slotRight);
                _mm_storeu_ps (slotLeft, guarded (_mm_add_ps (x, _mm_mul_ps (delayedLeft, half))));
                _mm_storeu_ps (slotRight, guarded (_mm_add_ps (y, _mm_mul_ps (delayedRight, half))));
                x = _mm_sub_ps (delayedLeft, x);
                y = _mm_sub_ps (delayedRight, y);
            }
            _mm_store_ps (outLeft + t, x);
            _mm_store_ps (outRight + t, y);
        }
        for (int t = whole; t < run; ++t)
        {
            float x = outLeft[t], y = outRight[t];
            for (int j = 0; j < numAllPasses; ++j)
            {
                float* const slotLeft = passLeft[(size_t) j] + t;
                float* const slotRight = passRight[(size_t) j] + t;
                const float delayedLeft = *slotLeft, delayedRight = *slotRight;
                *slotLeft = guarded (x + (delayedLeft * 0.5f));
                *slotRight = guarded (y + (delayedRight * 0.5f));
                x = delayedLeft - x;
                y = delayedRight - y;
            }
            outLeft[t] = x;
            outRight[t] = y;
        }

        smoothedRun (dryGain, dry, run);
        smoothedRun (wetGain1, wet1, run);
        smoothedRun (wetGain2, wet2, run);
        for (int t = 0; t < run; ++t)
        {
            blockLeft[t] = outLeft[t] * wet1[t] + outRight[t] * wet2[t] + blockLeft[t] * dry[t];
            blockRight[t] = outRight[t] * wet1[t] + outLeft[t] * wet2[t] + blockRight[t] * dry[t];
        }

        for (size_t l = 0; l < (size_t) numLines; ++l)
        {
            linePosition[l] += run;
            if (linePosition[l] == lineSize[l])
                linePosition[l] = 0;
        }
        i += run;
    }

    combLast = last;
}

int fullReverbLatency (const ReverbTypeRow& row, bool withPreDelay, double sampleRate) noexcept
{
    const auto longestComb = static_cast<int> (static_cast<juce::int64> (sampleRate) * (1617 + 23) / 44100);
    const float preDelay = withPreDelay ? static_cast<float> (sampleRate) * (row.preDelayMs + row.preDelayModulationMs) * 0.001f : 0.0f;
    return longestComb + static_cast<int> (std::ceil (preDelay));
}
} // namespace effects

// "Ultra Saver": two one-pole filters, each fed by one side and by the other's feedback. The
// left output is built from the state the right input drives, and the other way round.
void Engine::runLightReverb (float* __restrict left, float* __restrict right, int numSamples, float amount, float dryPeak)
{
    const auto v = effects::lightReverbValues (settings, amount, currentSampleRate);
    float a = preDelayBandLeft, b = preDelayBandRight;
    float peak = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float xL = left[i], xR = right[i];
        const float nextA = a + (v.feedback * b + xR - a) * v.step;
        const float nextB = b + (v.feedback * a + xL - b) * v.step;
        a = nextA;
        b = nextB;

        const float wetLeft = (a - 0.18f * xL) * v.gain;
        const float wetRight = (b - 0.18f * xR) * v.gain;
        left[i] = xL + v.wet * wetLeft;
        right[i] = xR + v.wet * wetRight;
        peak = std::max (peak, std::max (std::abs (wetLeft), std::abs (wetRight)));
    }

    preDelayBandLeft = a;
    preDelayBandRight = b;
    const float inputLevel = dryPeak > effects::silenceThreshold ? v.wet * dryPeak : 0.0f;
    reverbLevel = effects::clamp01 (std::max (inputLevel, v.wet * peak));
}

// The reverb on a copy of the block, fed in "Full" and "Optimal" through a modulated,
// band-limited pre-delay, then blended in by the wet share.
[[gnu::noinline]] void Engine::runFullReverb (float* __restrict left, float* __restrict right, int numSamples, const FxOffsets& offsets,
                                                const ReverbTypeRow& row, int mode, float wet, float dryPeak)
{
    using namespace effects;

    applyReverbType (reverbParameters, row, modulated (settings.reverbSize, 0.35f, offsets[fx::reverbSize]),
                     modulated (settings.reverbDamp, 0.35f, offsets[fx::reverbDamp]));
    reverbParameters.dryLevel = 0.0f;
    reverbEffect.setParameters (reverbParameters);

    float* __restrict sendLeft = effectScratch.getWritePointer (0);
    float* __restrict sendRight = effectScratch.getWritePointer (1);
    juce::FloatVectorOperations::copy (sendLeft, left, numSamples);
    juce::FloatVectorOperations::copy (sendRight, right, numSamples);
    const bool sendSounds = std::max (effectScratch.getMagnitude (0, 0, numSamples), effectScratch.getMagnitude (1, 0, numSamples))
                            > silenceThreshold;

    const auto ringLength = static_cast<int> (std::min (preDelayRingLeft.size(), preDelayRingRight.size()));
    const bool preDelayed = allStagesRun (mode) && ringLength >= 3;
    if (preDelayed)
    {
        const double sr = currentSampleRate;
        const auto rateAsFloat = static_cast<float> (sr);
        const float kLow = engine::onePoleCoefficient (row.preDelayHighPassHz, sr);
        const float kBand = engine::onePoleCoefficient (row.preDelayLowPassHz, sr);
        const double step = static_cast<double> (row.preDelayModulationHz) * engine::twoPi / std::max (sr, 1.0);
        float* __restrict ringLeft = preDelayRingLeft.data();
        float* __restrict ringRight = preDelayRingRight.data();
        int w = preDelayWriteIndex < ringLength ? preDelayWriteIndex : 0;

        // The state lives in locals for the block: the stores to the rings and the sends could
        // otherwise reach the members, and every sample would reload them.
        float lowLeft = preDelayLowLeft, lowRight = preDelayLowRight, bandLeft = preDelayBandLeft, bandRight = preDelayBandRight;
        double phase = preDelayPhase;

        // The band filters behind the reads, sample by sample; their outputs replace the sends.
        const auto filterSample = [&] (int i, float a, float b)
        {
            lowLeft += (a - lowLeft) * kLow;
            bandLeft += ((a - lowLeft) - bandLeft) * kBand;
            lowRight += (b - lowRight) * kLow;
            bandRight += ((b - lowRight) - bandRight) * kBand;
            sendLeft[i] = bandLeft;
            sendRight[i] = bandRight;
        };

        // One sample: the ring written first, then read at least one sample back, then filtered.
        const auto oneSample = [&] (int i, float delay)
        {
            ringLeft[w] = sendLeft[i];
            ringRight[w] = sendRight[i];
            const float a = readRing (ringLeft, ringLength, w, delay);
            const float b = readRing (ringRight, ringLength, w, delay);
            w = w + 1 == ringLength ? 0 : w + 1;
            filterSample (i, a, b);
        };

        // Four samples at a time: their modulation four to a register, then all four writes, then
        // the reads, whose slots and weights both rings share. A read `delay` slots back never
        // reaches the slots the later ones of the four write while the delay is at most the ring
        // less 5; otherwise those four go one at a time.
        const __m128 modulationDepth = _mm_set1_ps (row.preDelayModulationMs), baseDelay = _mm_set1_ps (row.preDelayMs);
        const __m128 rate = _mm_set1_ps (rateAsFloat), perMillisecond = _mm_set1_ps (0.001f);
        const float farthestTogether = static_cast<float> (ringLength - 5);
        int i = 0;
        for (; i + 4 <= numSamples; i += 4)
        {
            const __m128 swings = _mm_mul_ps (fastSinOfNextFour (phase, step), modulationDepth);
            const __m128 delays = _mm_mul_ps (_mm_mul_ps (rate, _mm_add_ps (baseDelay, swings)), perMillisecond);
            alignas (16) float delay[4];
            _mm_store_ps (delay, delays);

            // NaN delays fail the test and go one at a time.
            const bool together = ringLength >= 8
                                  && _mm_movemask_ps (_mm_cmple_ps (delays, _mm_set1_ps (farthestTogether))) == 0xf;
            if (! together)
            {
                for (int j = 0; j < 4; ++j)
                    oneSample (i + j, delay[j]);
                continue;
            }

            __m128i writes = _mm_add_epi32 (_mm_set1_epi32 (w), _mm_setr_epi32 (0, 1, 2, 3));
            writes = _mm_sub_epi32 (writes, _mm_and_si128 (_mm_cmpgt_epi32 (writes, _mm_set1_epi32 (ringLength - 1)), _mm_set1_epi32 (ringLength)));
            alignas (16) int at[4];
            _mm_store_si128 (reinterpret_cast<__m128i*> (at), writes);
            for (int j = 0; j < 4; ++j)
            {
                ringLeft[at[j]] = sendLeft[i + j];
                ringRight[at[j]] = sendRight[i + j];
            }
            w = at[3] + 1 == ringLength ? 0 : at[3] + 1;

            const auto points = ringReadPoints (ringLength, _mm_cvtepi32_ps (writes), delays);
            alignas (16) float a[4], b[4];
            _mm_store_ps (a, points.read (ringLeft));
            _mm_store_ps (b, points.read (ringRight));
            for (int j = 0; j < 4; ++j)
                filterSample (i + j, a[j], b[j]);
        }
        for (; i < numSamples; ++i)
        {
            const float swing = engine::fastSin (phase) * row.preDelayModulationMs;
            phase += step;
            wrapOnce (phase, engine::twoPi);
            oneSample (i, rateAsFloat * (row.preDelayMs + swing) * 0.001f);
        }
        preDelayWriteIndex = w;
        preDelayLowLeft = lowLeft;
        preDelayLowRight = lowRight;
        preDelayBandLeft = bandLeft;
        preDelayBandRight = bandRight;
        preDelayPhase = phase;
    }

    reverbEffect.processStereo (sendLeft, sendRight, numSamples);

    // "Plate" saturates its wet signal softly, four samples of a side per register; "Cloud" widens
    // its side.
    const int type = clampTo (settings.reverbType, 0, 5);
    if (type == reverbtype::plate)
    {
        const auto plate = [] (__m128 x) { return _mm_mul_ps (_mm_set1_ps (0.94f), tanh4 (_mm_mul_ps (_mm_set1_ps (1.1f), x))); };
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

    // The wet share glides across the block from where the last block left it, so that a moving
    // route to the reverb's amount or mix never steps its level; a share that holds is taken as
    // it is, without the glide's arithmetic.
    const BlockGlide wetGlide (fullReverbGlides ? fullReverbWetBefore : wet, wet, numSamples);
    float peak = 0.0f;
    const auto blend = [&] (const auto& wetShare)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            float outLeft = sendLeft[i], outRight = sendRight[i];
            if (type == reverbtype::cloud)
            {
                const float mid = (outLeft + outRight) * 0.5f;
                const float side = (outLeft - outRight) * 0.5f * 1.16f;
                outLeft = mid + side;
                outRight = mid - side;
            }
            const float w = wetShare.at (i);
            left[i] = (1.0f - w) * left[i] + w * outLeft;
            right[i] = (1.0f - w) * right[i] + w * outRight;
            peak = std::max (peak, std::max (std::abs (outLeft), std::abs (outRight)));
        }
    };
    if (wetGlide.holds())
        blend (HeldControl { wet });
    else
        blend (wetGlide);

    fullReverbGlides = true;
    fullReverbWetBefore = wet;

    const float inputLevel = dryPeak > silenceThreshold ? wet * dryPeak : 0.0f;
    reverbLevel = clamp01 (std::max (inputLevel, wet * peak));

    // The reverb sounds until what entered it last has come out, however long its pre-delay
    // and lines keep its own output silent.
    if (sendSounds)
        reverbHoldSamples = fullReverbLatency (row, preDelayed, currentSampleRate) + 2;
    else
        reverbHoldSamples = std::max (0, reverbHoldSamples - numSamples);
}

void Engine::clearReverb()
{
    std::fill (preDelayRingLeft.begin(), preDelayRingLeft.end(), 0.0f);
    std::fill (preDelayRingRight.begin(), preDelayRingRight.end(), 0.0f);
    preDelayWriteIndex = 0;
    clearPreDelayStates();
    reverbLevel = 0.0f;
    reverbHoldSamples = 0;
    fullReverbGlides = false;
    reverbEffect.reset();
}
