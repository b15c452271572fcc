#include "engine/Engine.h"

#include "engine/effects/EchoDelay.h"
#include "engine/effects/EffectsFrame.h"
#include "engine/effects/EffectsLanes.h"
#include "engine/filters/OnePole.h"
#include "engine/lanes/EngineMath.h"

#include <algorithm>
#include <cmath>

namespace effects
{
namespace
{
constexpr DelayTypeRow delayTypeRows[] = {
    // left, right, fb scale, fb cap, fb cross, in cross, HP Hz, LP Hz, drive, depth ms, rate Hz, width, output
    { 1.0f, 0.97f, 1.0f, 0.62f, 0.0f, 0.1f, 20.0f, 20000.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f },        // Stereo
    { 1.0f, 0.995f, 0.96f, 0.70f, 0.04f, 0.04f, 55.0f, 7200.0f, 1.35f, 2.2f, 0.18f, 0.92f, 0.98f }, // Tape
    { 1.0f, 1.0f, 1.0f, 0.68f, 1.0f, 0.0f, 30.0f, 16000.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f },         // Ping Pong
    { 1.0f, 0.82f, 0.93f, 0.70f, 0.36f, 0.06f, 70.0f, 8500.0f, 1.12f, 1.3f, 0.11f, 1.18f, 0.98f },  // Diffuse
    { 1.0f, 0.75f, 1.08f, 0.78f, 0.22f, 0.08f, 140.0f, 4200.0f, 1.65f, 0.6f, 0.08f, 0.92f, 0.94f }, // Dub
    { 1.0f, 0.93f, 1.0f, 0.76f, 0.46f, 0.05f, 80.0f, 12500.0f, 1.16f, 6.5f, 0.07f, 1.28f, 1.02f },  // Cloud
};
} // namespace

const DelayTypeRow& delayTypeRow (int delayType) noexcept
{
    return delayTypeRows[clampTo (delayType, 0, 5)];
}

float echoWet (const PresetRecord& settings, const FxOffsets& offsets) noexcept
{
    return std::min (0.7f, modulated (settings.delayMix, 0.35f, offsets[fx::delayMix]));
}

EchoBlockValues echoBlockValues (const PresetRecord& settings, const FxOffsets& offsets, double sampleRate) noexcept
{
    EchoBlockValues v;
    v.type = clampTo (settings.delayType, 0, 5);
    v.row = &delayTypeRow (v.type);
    const auto& row = *v.row;
    const auto rateAsFloat = static_cast<float> (sampleRate);

    // One unit of modulation moves the time by the ratio of 16 semitones.
    v.time = clampTo (settings.delayTime * std::exp2 (16.0f * offsets[fx::delayTime] / 12.0f), 0.02f, 1.2f);
    const auto delays = echoLineDelays (v.time, row, rateAsFloat);
    v.leftDelay = delays.left;
    v.rightDelay = delays.right;
    v.feedback = std::min (row.feedbackCap, modulated (settings.delayFeedback, 0.35f, offsets[fx::delayFeedback]) * row.feedbackScale);
    v.highPassStep = engine::onePoleCoefficient (row.highPassHz, sampleRate);
    v.lowPassStep = engine::onePoleCoefficient (row.lowPassHz, sampleRate);
    v.modulationStep = static_cast<double> (row.modulationRateHz) * engine::twoPi / std::max (sampleRate, 1.0);
    v.modulationDepth = rateAsFloat * row.modulationDepthMs * 0.001f;
    v.keep = 1.0f - row.feedbackCross;
    v.norm = std::max (row.drive, 1.0f);
    return v;
}

EchoLineDelays echoLineDelays (float time, const DelayTypeRow& row, float sampleRate) noexcept
{
    return { sampleRate * time * row.leftRatio, row.rightRatio * sampleRate * time };
}

float limitEchoDelay (float samples, float lineMaximum) noexcept
{
    return std::min (clampTo (samples, 1.0f, static_cast<float> (longestEchoDelay)), lineMaximum);
}
} // namespace effects

[[gnu::noinline]] void Engine::runEchoDelay (float* __restrict left, float* __restrict right, int numSamples, const FxOffsets& offsets, float wet, float dryPeak)
{
    const auto v = effects::echoBlockValues (settings, offsets, currentSampleRate);
    const auto& row = *v.row;
    const bool pingPong = v.type == effects::delaytype::pingPong;
    const float cross = row.feedbackCross;
    const float lineMaximum = static_cast<float> (std::min (echoLineLeft.getMaximumDelayInSamples(), echoLineRight.getMaximumDelayInSamples()));

    // The time and the wet share glide across the block from where the last block left them,
    // so that a moving route never steps the lines' read positions or the echoes' level. The
    // time glides in seconds, taken to samples at this block's rate and by this block's type:
    // a new type moves the lines' delays at once, as it moves everything else of the echo.
    const float timeBefore = echoGlides ? echoTimeBefore : v.time;
    const auto delaysBefore = effects::echoLineDelays (timeBefore, row, static_cast<float> (currentSampleRate));
    const effects::BlockGlide leftGlide (delaysBefore.left, v.leftDelay, numSamples);
    const effects::BlockGlide rightGlide (delaysBefore.right, v.rightDelay, numSamples);
    const effects::BlockGlide wetGlide (echoGlides ? echoWetBefore : wet, wet, numSamples);

    // The state lives in locals for the block: the lines' stores could otherwise reach the
    // members, and every sample would reload them.
    float lowLeft = echoLowLeft, lowRight = echoLowRight, bandLeft = echoBandLeft, bandRight = echoBandRight;
    double phase = echoModPhase;
    int hold = echoHoldSamples;

    float peak = 0.0f;
    __m128 peaks = _mm_setzero_ps();

    // One sample's delays, inputs and line outputs. A mono block feeds both lines from its one
    // channel.
    struct Frame
    {
        float delayLeft, delayRight, xL, xR, yL, yR;
    };
    // Both lines read, their feedback filtered; returns the arguments of the two saturations.
    const auto readAndFilter = [&] (Frame& f, int i, float& argLeft, float& argRight)
    {
        echoLineLeft.setDelay (f.delayLeft);
        echoLineRight.setDelay (f.delayRight);
        f.xL = left[i];
        f.xR = right != nullptr ? right[i] : f.xL;
        f.yL = echoLineLeft.popSample();
        f.yR = echoLineRight.popSample();

        // Each line's feedback, partly taken from the other line, high-passed then low-passed.
        const float cL = v.keep * f.yL + cross * f.yR;
        const float cR = v.keep * f.yR + cross * f.yL;
        lowLeft += (cL - lowLeft) * v.highPassStep;
        bandLeft += ((cL - lowLeft) - bandLeft) * v.lowPassStep;
        lowRight += (cR - lowRight) * v.highPassStep;
        bandRight += ((cR - lowRight) - bandRight) * v.lowPassStep;

        // Ping pong feeds the mono sum into the left line only; with full cross feedback the
        // repeats then alternate between the sides.
        const float inL = pingPong ? (f.xL + f.xR) * 0.5f : f.xL + row.inputCross * f.xR;
        const float inR = pingPong ? 0.0f : f.xR + row.inputCross * f.xL;
        argLeft = (v.feedback * bandLeft + inL) * row.drive;
        argRight = (v.feedback * bandRight + inR) * row.drive;
    };

    // The rest of the block takes each sample's delays and wet share from `leftDelay`, `rightDelay`
    // and `wetShare`: the glides, or while none of them moves the values they hold, which give the
    // glides' bits without their arithmetic.
    const auto runBlock = [&] (const auto& leftDelay, const auto& rightDelay, const auto& wetShare)
    {
        // The modulation and both lines' delays of sample i.
        const auto delaysOf = [&] (Frame& f, int i)
        {
            const float s = engine::fastSin (phase) * v.modulationDepth;
            phase += v.modulationStep;
            if (phase >= engine::twoPi)
                phase -= engine::twoPi;
            f.delayLeft = effects::limitEchoDelay (leftDelay.at (i) + s, lineMaximum);
            f.delayRight = effects::limitEchoDelay (rightDelay.at (i) - 0.73f * s, lineMaximum);
        };
        // The saturated inputs into the lines, and the sample's output.
        const auto pushAndMix = [&] (const Frame& f, int i, float pushLeft, float pushRight)
        {
            echoLineLeft.pushSample (pushLeft);
            echoLineRight.pushSample (pushRight);

            // The lines sound until the last audible sample pushed into them has come out again,
            // however quiet the input and the echoes in between.
            if (hold > 0)
                --hold;
            if (std::abs (pushLeft) > effects::silenceThreshold || std::abs (pushRight) > effects::silenceThreshold)
                hold = static_cast<int> (std::max (f.delayLeft, f.delayRight)) + 3; // at least the next whole sample, plus 2

            const float mid = (f.yL + f.yR) * 0.5f;
            const float side = (f.yL - f.yR) * 0.5f * row.width;
            const float outLeft = (mid + side) * row.outputGain;
            const float outRight = (mid - side) * row.outputGain;
            peak = std::max (peak, std::max (std::abs (outLeft), std::abs (outRight)));

            const float w = wetShare.at (i);
            left[i] = f.xL + w * outLeft;
            if (right != nullptr)
                right[i] = f.xR + w * outRight;
        };

        // Four samples at a time while no read of the four reaches a slot that an earlier one of
        // the four writes, that is with at least 4 whole samples of delay on both lines (a read
        // `delay` slots ahead of the read position takes the slot written `delay` samples ago and
        // the one before it). Their reads can then all go first; only the feedback filters step
        // sample by sample, and the rest goes four samples to a register. Otherwise, and for a
        // block's last few, one sample at a time.
        const __m128 norm = _mm_set1_ps (v.norm);
        const __m128 four = _mm_set1_ps (4.0f);
        const auto clearOfWrites = [] (float delay) { return delay >= 4.0f; };
        const auto fourAtOnce = [&] (int at, __m128 delaysLeft, __m128 delaysRight)
        {
            const __m128 yL = echoLineLeft.popFour (delaysLeft);
            const __m128 yR = echoLineRight.popFour (delaysRight);
            const __m128 xL = _mm_loadu_ps (left + at);
            const __m128 xR = right != nullptr ? _mm_loadu_ps (right + at) : xL;

            alignas (16) float crossedLeft[4], crossedRight[4], bandsLeft[4], bandsRight[4];
            _mm_store_ps (crossedLeft, _mm_add_ps (_mm_mul_ps (_mm_set1_ps (v.keep), yL), _mm_mul_ps (_mm_set1_ps (cross), yR)));
            _mm_store_ps (crossedRight, _mm_add_ps (_mm_mul_ps (_mm_set1_ps (v.keep), yR), _mm_mul_ps (_mm_set1_ps (cross), yL)));
            for (int j = 0; j < 4; ++j)
            {
                const float cL = crossedLeft[j], cR = crossedRight[j];
                lowLeft += (cL - lowLeft) * v.highPassStep;
                bandLeft += ((cL - lowLeft) - bandLeft) * v.lowPassStep;
                lowRight += (cR - lowRight) * v.highPassStep;
                bandRight += ((cR - lowRight) - bandRight) * v.lowPassStep;
                bandsLeft[j] = bandLeft;
                bandsRight[j] = bandRight;
            }

            const __m128 inputCross = _mm_set1_ps (row.inputCross);
            const __m128 inL = pingPong ? _mm_mul_ps (_mm_add_ps (xL, xR), _mm_set1_ps (0.5f)) : _mm_add_ps (xL, _mm_mul_ps (inputCross, xR));
            const __m128 inR = pingPong ? _mm_setzero_ps() : _mm_add_ps (xR, _mm_mul_ps (inputCross, xL));
            const __m128 feedback = _mm_set1_ps (v.feedback), drive = _mm_set1_ps (row.drive);
            const __m128 pushLeft = _mm_div_ps (effects::tanh4 (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (feedback, _mm_load_ps (bandsLeft)), inL), drive)), norm);
            const __m128 pushRight = _mm_div_ps (effects::tanh4 (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (feedback, _mm_load_ps (bandsRight)), inR), drive)), norm);
            echoLineLeft.pushFour (pushLeft);
            echoLineRight.pushFour (pushRight);

            // The hold as four samples of the one-sample form leave it: set by the last audible push
            // (to at least 7, so the samples after it only count it down), or counted down four times.
            const __m128 magnitudeBits = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
            const __m128 threshold = _mm_set1_ps (effects::silenceThreshold);
            const int audible = _mm_movemask_ps (_mm_or_ps (_mm_cmpgt_ps (_mm_and_ps (pushLeft, magnitudeBits), threshold),
                                                            _mm_cmpgt_ps (_mm_and_ps (pushRight, magnitudeBits), threshold)));
            if (audible != 0)
            {
                const int last = audible >= 8 ? 3 : audible >= 4 ? 2 : audible >= 2 ? 1 : 0;
                alignas (16) float lastLeft[4], lastRight[4];
                _mm_store_ps (lastLeft, delaysLeft);
                _mm_store_ps (lastRight, delaysRight);
                hold = static_cast<int> (std::max (lastLeft[last], lastRight[last])) + 3 - (3 - last);
            }
            else
            {
                hold = hold >= 4 ? hold - 4 : std::min (hold, 0);
            }

            const __m128 half = _mm_set1_ps (0.5f), gain = _mm_set1_ps (row.outputGain);
            const __m128 mid = _mm_mul_ps (_mm_add_ps (yL, yR), half);
            const __m128 side = _mm_mul_ps (_mm_mul_ps (_mm_sub_ps (yL, yR), half), _mm_set1_ps (row.width));
            const __m128 outLeft = _mm_mul_ps (_mm_add_ps (mid, side), gain);
            const __m128 outRight = _mm_mul_ps (_mm_sub_ps (mid, side), gain);
            // max (b, a) is a < b ? b : a, as std::max (a, b): a NaN output leaves the peak as it was.
            peaks = _mm_max_ps (_mm_max_ps (_mm_and_ps (outRight, magnitudeBits), _mm_and_ps (outLeft, magnitudeBits)), peaks);

            const __m128 w = wetShare.atFour (at);
            _mm_storeu_ps (left + at, _mm_add_ps (xL, _mm_mul_ps (w, outLeft)));
            if (right != nullptr)
                _mm_storeu_ps (right + at, _mm_add_ps (xR, _mm_mul_ps (w, outRight)));
        };

        int i = 0;
        Frame frames[4];
        int framesReady = 0;
        while (i < numSamples)
        {
            const int count = std::min (4, numSamples - i);
            if (framesReady == 0 && count == 4)
            {
                // The four samples' modulation at once: each lane takes the phase before its step.
                const __m128 sines = _mm_mul_ps (effects::fastSinOfNextFour (phase, v.modulationStep), _mm_set1_ps (v.modulationDepth));
                const auto limit = [lineMaximum] (__m128 samples)
                {
                    const __m128 clamped = _mm_min_ps (_mm_max_ps (samples, _mm_set1_ps (1.0f)), _mm_set1_ps (static_cast<float> (effects::longestEchoDelay)));
                    return _mm_min_ps (clamped, _mm_set1_ps (lineMaximum));
                };
                const __m128 delaysLeft = limit (_mm_add_ps (leftDelay.atFour (i), sines));
                const __m128 delaysRight = limit (_mm_sub_ps (rightDelay.atFour (i), _mm_mul_ps (_mm_set1_ps (0.73f), sines)));
                if (_mm_movemask_ps (_mm_and_ps (_mm_cmpge_ps (delaysLeft, four), _mm_cmpge_ps (delaysRight, four))) == 0xf)
                {
                    fourAtOnce (i, delaysLeft, delaysRight);
                    i += 4;
                    continue;
                }
                alignas (16) float lefts[4], rights[4];
                _mm_store_ps (lefts, delaysLeft);
                _mm_store_ps (rights, delaysRight);
                for (int j = 0; j < 4; ++j)
                {
                    frames[j].delayLeft = lefts[j];
                    frames[j].delayRight = rights[j];
                }
                framesReady = 4;
            }
            for (int j = framesReady; j < count; ++j)
                delaysOf (frames[j], i + j);
            framesReady = count;

            bool together = count == 4;
            for (int j = 0; j < count && together; ++j)
                together = clearOfWrites (frames[j].delayLeft) && clearOfWrites (frames[j].delayRight);

            if (together)
            {
                fourAtOnce (i, _mm_setr_ps (frames[0].delayLeft, frames[1].delayLeft, frames[2].delayLeft, frames[3].delayLeft),
                            _mm_setr_ps (frames[0].delayRight, frames[1].delayRight, frames[2].delayRight, frames[3].delayRight));
                i += 4;
                framesReady = 0;
                continue;
            }

            // One sample; the modulation of the samples after it is already worked out.
            float argLeft, argRight;
            readAndFilter (frames[0], i, argLeft, argRight);
            const auto saturated = effects::tanh4 (argLeft, argRight, 0.0f, 0.0f);
            pushAndMix (frames[0], i, saturated.a / v.norm, saturated.b / v.norm);
            for (int j = 1; j < framesReady; ++j)
                frames[j - 1] = frames[j];
            --framesReady;
            ++i;
        }
    };
    if (leftGlide.holds() && rightGlide.holds() && wetGlide.holds())
        runBlock (effects::HeldControl { v.leftDelay }, effects::HeldControl { v.rightDelay }, effects::HeldControl { wet });
    else
        runBlock (leftGlide, rightGlide, wetGlide);

    alignas (16) float lanePeaks[4];
    _mm_store_ps (lanePeaks, peaks);
    for (const float lanePeak : lanePeaks)
        peak = std::max (peak, lanePeak);

    echoLowLeft = lowLeft;
    echoLowRight = lowRight;
    echoBandLeft = bandLeft;
    echoBandRight = bandRight;
    echoModPhase = phase;
    echoHoldSamples = hold;
    echoGlides = true;
    echoTimeBefore = v.time;
    echoWetBefore = wet;

    const float inputLevel = dryPeak > effects::silenceThreshold ? wet * dryPeak : 0.0f;
    echoLevel = effects::clamp01 (std::max (inputLevel, wet * peak));
}

void Engine::clearEchoDelay()
{
    echoLineLeft.reset();
    echoLineRight.reset();
    echoLowLeft = echoLowRight = echoBandLeft = echoBandRight = 0.0f;
    echoModPhase = 0.0;
    echoHoldSamples = 0;
    echoGlides = false;
}
