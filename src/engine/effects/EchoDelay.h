#pragma once

#include "engine/RenderContext.h"
#include "engine/sound/PresetRecord.h"

#include <algorithm>
#include <emmintrin.h>
#include <vector>

// The echo delay: a pair of modulated delay lines, one per side, with filtered, saturated and
// cross-coupled feedback. Its six types differ in timing, feedback, coupling, tone, drive,
// modulation and width.
namespace effects
{
struct DelayTypeRow
{
    float leftRatio, rightRatio;     // of the delay time, per line
    float feedbackScale, feedbackCap;
    float feedbackCross;             // share of each line's feedback taken from the other line
    float inputCross;                // share of the other side fed into each line
    float highPassHz, lowPassHz;     // band of the feedback
    float drive;                     // into the saturation of each line's input
    float modulationDepthMs, modulationRateHz;
    float width;                     // of the echoes' side signal
    float outputGain;
};

namespace delaytype
{
enum : int { stereo, tape, pingPong, diffuse, dub, cloud };
}

// The row of `delayType`, limited to 0..5.
const DelayTypeRow& delayTypeRow (int delayType) noexcept;

// The lines hold 192000 samples; a delay stays within 1 .. this many samples.
constexpr int longestEchoDelay = 191999;

// One echo line: for one channel, what the framework's linearly interpolating delay line does,
// sample for sample the same: a ring one longer than the longest delay, read and written at
// positions that step backwards once per sample, the read `delay` slots ahead of the read
// position. The echo takes one read and one write per line and sample, so the positions step
// with a comparison rather than the division the general form takes.
class EchoLine
{
public:
    explicit EchoLine (int maximumDelayInSamples) : ring (static_cast<size_t> (std::max (4, maximumDelayInSamples + 1)), 0.0f) {}

    int getMaximumDelayInSamples() const noexcept { return size() - 1; }

    void reset() noexcept
    {
        std::fill (ring.begin(), ring.end(), 0.0f);
        readPosition = writePosition = 0;
    }

    // 0 .. the maximum delay; a NaN delay is read as 0.
    void setDelay (float delayInSamples) noexcept
    {
        const float delay = delayInSamples > 0.0f ? std::min (delayInSamples, static_cast<float> (getMaximumDelayInSamples())) : 0.0f;
        delayWhole = static_cast<int> (delay);
        delayFraction = delay - static_cast<float> (delayWhole);
    }

    float popSample() noexcept
    {
        const float value = readAt (readPosition, delayWhole, delayFraction);
        readPosition = readPosition == 0 ? size() - 1 : readPosition - 1;
        return value;
    }

    void pushSample (float sample) noexcept
    {
        ring[(size_t) writePosition] = sample;
        writePosition = writePosition == 0 ? size() - 1 : writePosition - 1;
    }

    // Four samples' reads, one delay per lane, before any of their writes: what setDelay and
    // popSample give sample by sample, provided no read reaches a slot that an earlier one of the
    // four writes (every delay at least 4 samples). The delays are limited as setDelay limits them;
    // the delay of the last lane stays set.
    __m128 popFour (__m128 delaysInSamples) noexcept
    {
        // max first takes a NaN delay to 0, as setDelay does.
        const __m128 delays = _mm_min_ps (_mm_max_ps (delaysInSamples, _mm_setzero_ps()),
                                          _mm_set1_ps (static_cast<float> (getMaximumDelayInSamples())));
        const __m128i whole = _mm_cvttps_epi32 (delays);
        const __m128 fraction = _mm_sub_ps (delays, _mm_cvtepi32_ps (whole));
        alignas (16) int firsts[4], wholes[4];
        alignas (16) float fractions[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (wholes), whole);
        _mm_store_ps (fractions, fraction);
        delayWhole = wholes[3];
        delayFraction = fractions[3];

        // The read position steps back once per sample.
        const __m128i first = _mm_add_epi32 (_mm_sub_epi32 (_mm_set1_epi32 (readPosition), _mm_setr_epi32 (0, 1, 2, 3)), whole);
        _mm_store_si128 (reinterpret_cast<__m128i*> (firsts), first);
        __m128 a, b;
        if (readPosition >= 3 && _mm_movemask_ps (_mm_castsi128_ps (_mm_cmpgt_epi32 (first, _mm_set1_epi32 (size() - 2)))) == 0)
        {
            // No read position and no pair of slots wraps: each lane's pair comes with one load.
            const auto pair = [this] (int index)
            { return _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (ring.data() + index))); };
            const __m128 ab01 = _mm_unpacklo_ps (pair (firsts[0]), pair (firsts[1]));
            const __m128 ab23 = _mm_unpacklo_ps (pair (firsts[2]), pair (firsts[3]));
            a = _mm_movelh_ps (ab01, ab23);
            b = _mm_movehl_ps (ab23, ab01);
            readPosition -= 4;
            if (readPosition < 0)
                readPosition += size();
            return _mm_add_ps (a, _mm_mul_ps (fraction, _mm_sub_ps (b, a)));
        }

        alignas (16) float values[4];
        for (int j = 0; j < 4; ++j)
        {
            values[j] = readAt (readPosition, wholes[j], fractions[j]);
            readPosition = readPosition == 0 ? size() - 1 : readPosition - 1;
        }
        return _mm_load_ps (values);
    }

    // Four samples' writes, lane 0 first.
    void pushFour (__m128 samples) noexcept
    {
        if (writePosition >= 3)
        {
            // The positions step backwards: the four slots run from lane 3 up to lane 0.
            _mm_storeu_ps (ring.data() + writePosition - 3, _mm_shuffle_ps (samples, samples, _MM_SHUFFLE (0, 1, 2, 3)));
            writePosition = writePosition == 3 ? size() - 1 : writePosition - 4;
            return;
        }
        alignas (16) float values[4];
        _mm_store_ps (values, samples);
        for (const float sample : values)
            pushSample (sample);
    }

private:
    int size() const noexcept { return static_cast<int> (ring.size()); }

    // The value `whole` + `fraction` slots ahead of `position`, the slot after the last wrapping
    // to the first.
    float readAt (int position, int whole, float fraction) const noexcept
    {
        int first = position + whole, second = first + 1;
        if (second >= size())
        {
            first -= first >= size() ? size() : 0;
            second -= size();
        }
        const float a = ring[(size_t) first], b = ring[(size_t) second];
        return a + fraction * (b - a);
    }

    std::vector<float> ring;
    int readPosition = 0, writePosition = 0;
    int delayWhole = 0;
    float delayFraction = 0.0f;
};

// The wet share of the echo while it is on: "delayMix" moved by its route, never above 0.7.
float echoWet (const PresetRecord& settings, const FxOffsets& offsets) noexcept;

// Everything a processed block of the echo works from, worked out once per block.
struct EchoBlockValues
{
    int type = delaytype::stereo;
    const DelayTypeRow* row = nullptr;
    float time = 0.0f;              // seconds, 0.02 .. 1.2
    float leftDelay = 0.0f;         // samples, before modulation
    float rightDelay = 0.0f;
    float feedback = 0.0f;          // capped by the type
    float highPassStep = 0.0f, lowPassStep = 0.0f;
    double modulationStep = 0.0;    // radians per sample
    float modulationDepth = 0.0f;   // samples
    float keep = 1.0f;              // 1 - the row's feedback cross
    float norm = 1.0f;              // divides the saturated line input
};

EchoBlockValues echoBlockValues (const PresetRecord& settings, const FxOffsets& offsets, double sampleRate) noexcept;

// Both lines' delays in samples, before modulation, for a time in seconds: the block values'
// `leftDelay` and `rightDelay` for their time, bit for bit.
struct EchoLineDelays
{
    float left, right;
};

EchoLineDelays echoLineDelays (float time, const DelayTypeRow& row, float sampleRate) noexcept;

// A modulated delay as a line takes it: 1 .. longestEchoDelay samples, and never beyond what the
// line holds.
float limitEchoDelay (float samples, float lineMaximum) noexcept;
} // namespace effects
