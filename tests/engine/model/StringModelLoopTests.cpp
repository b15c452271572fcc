/*
 * Tests for the string model's delay loop: how a pitch becomes an integer delay length, how pitch
 * is clamped, how read positions wrap around the ring, how the loop gain is held at its ceiling,
 * and when a sample written into the ring comes back. The last test renders a ringing string and
 * measures its period by autocorrelation. Each expectation either calls the model's own helpers
 * with fixed numbers, or renders through StringModelRig and compares against lengths those same
 * helpers compute.
 */
#include "StringModelTestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
namespace stringmodellooptests
{
using namespace stringmodel;

TEST (StringModelLoop, DelayLengthIsTheRoundedPeriodWithinItsLimits)
{
    struct Case { double frequency; double sampleRate; int length; };
    for (const Case c : {
             // The expected length is the sample rate over the clamped pitch, rounded and kept
             // within 8 to 4094. For example, 48000 / 440 = 109.09 gives 109, and 192000 / 46 =
             // 4173.9 is cut to 4094. The NaN case expects 2205, the same length as a 20 Hz pitch.
             Case { 100.0, 44100.0, 441 },
             Case { 50.0, 44100.0, 882 },      // a bass string at 100 Hz
             Case { 10.0, 44100.0, 2205 },     // below 20 Hz plays as 20 Hz
             Case { 440.0, 48000.0, 109 },
             Case { 1000.0, 96000.0, 96 },
             Case { 46.0, 192000.0, 4094 },    // the longest loop the ring holds
             Case { 30.0, 192000.0, 4094 },
             Case { 47.0, 192000.0, 4085 },
             Case { 160.0, 48080.0, 301 },     // 300.5 rounds away from zero
             Case { 12543.85, 44100.0, 8 },    // never shorter than 8 samples
             Case { 1.0e9, 192000.0, 8 },
             Case { std::numeric_limits<double>::quiet_NaN(), 44100.0, 2205 } })
        EXPECT_EQ (delayLength (c.frequency, c.sampleRate), c.length) << c.frequency << " Hz at " << c.sampleRate;
}

TEST (StringModelLoop, ModelPitchIsFlooredAt20HzAndCappedBelowNyquist)
{
    // The pitch is floored at 20 Hz, and NaN lands on that floor too; 30000 Hz at 44100 is capped
    // at 0.42 of the rate, which is 18522 Hz.
    EXPECT_EQ (modelPitch (8.18, 44100.0), 20.0);
    EXPECT_EQ (modelPitch (440.0, 44100.0), 440.0);
    EXPECT_DOUBLE_EQ (modelPitch (30000.0, 44100.0), 0.42 * 44100.0);
    EXPECT_EQ (modelPitch (std::numeric_limits<double>::quiet_NaN(), 44100.0), 20.0);
    EXPECT_DOUBLE_EQ (pitchFactor (1.0f, 0.0f, 0.0f), 1.035);
    EXPECT_DOUBLE_EQ (pitchFactor (0.0f, -1.0f, 1.0f), 0.998);
}

TEST (StringModelLoop, ReadPositionWrapsAroundTheRing)
{
    // Every expectation here equals (write - length) wrapped into 4096 slots. For instance, 3 - 10
    // = -7 becomes 4089, and 0 - 4094 becomes 2.
    EXPECT_EQ (readPosition (3, 10), 4089);
    EXPECT_EQ (readPosition (100, 8), 92);
    EXPECT_EQ (readPosition (0, 4094), 2);
    EXPECT_EQ (readPosition (4095, 4094), 1);
}

// Where the settings ask the loop for a gain above 1, the ceiling is what it gets, for any level
// of the third envelope: the string then rings on at its longest without growing. (The lanes are
// held to this one-voice form under the same settings.)
TEST (StringModelLoop, LoopGainHeldAtItsCeilingWhereTheSettingsAskForMore)
{
    StringModelRig rig (48000.0, 110.0);
    askForMoreThanTheLoopGainCeiling (rig.settings, rig.scene);
    const auto in = rig.inputs();
    const auto records = buildModelRecords (in);
    ModelCoefficients model;
    // The built coefficients must really ask for more than the ceiling, with base plus offset
    // above 1.05; otherwise the checks below would prove nothing.
    buildModelCoefficients (model, in, records, 0.0f, 0.0f, maxBodyModes);
    EXPECT_GT (model.loop.loopGainBase + model.loop.loopGainOffset, 1.05f);

    // The same output for every level of the third envelope shows that the ceiling, not the
    // envelope, decides the gain.
    for (const float third : { 0.0f, 0.5f, 1.0f })
        EXPECT_EQ (loopFilterStep (0.25f, model.loop, third, *rig.voice), 0.99935f) << third;
}

// What the loop writes comes back exactly one delay length later, on the main string and, at its
// own pitch ratio, on the second string: a twin voice differs from the marked one first then.
TEST (StringModelLoop, AWrittenSampleReturnsExactlyOneDelayLengthLater)
{
    struct Case { double sampleRate; double pitch; int string; };
    for (const Case c : { Case { 44100.0, 220.0, StringType::pure }, Case { 48000.0, 440.0, StringType::harmonic },
                          Case { 96000.0, 100.0, StringType::bass }, Case { 192000.0, 30.0, StringType::dual },
                          Case { 44100.0, 12543.85, StringType::overtone } })
    {
        // Both rigs render the same 500 samples, so any later difference between them can only
        // come from the 0.5 added to the marked rig.
        StringModelRig marked (c.sampleRate, c.pitch), twin (c.sampleRate, c.pitch);
        for (auto* rig : { &marked, &twin })
        {
            rig->settings.drift = typeIndexToValue (c.string);
            for (int i = 0; i < 500; ++i)
                rig->renderSample();
        }

        const auto records = buildModelRecords (marked.inputs());
        const double pitch = modelPitch (c.pitch, c.sampleRate);
        const double factor = pitchFactor (stretch (records.exciter, 0.0f), 0.0f, 0.0f);
        const int mainLength = delayLength (pitch * factor * records.strings.s0, c.sampleRate);
        // The second length repeats the computation in single precision: pitch and factor are
        // rounded to float before multiplying. This way it lands on the same integer as the
        // rendered second string.
        const int secondLength = delayLength (static_cast<double> (static_cast<float> (pitch)) * static_cast<float> (factor) * records.strings.s1, c.sampleRate);

        // writeA - 1, masked by ringSize - 1, is the slot written most recently. The mask only
        // wraps correctly because ringSize is a power of two.
        marked.voice->ringA[static_cast<std::size_t> ((marked.voice->writeA - 1) & (SynthVoice::ringSize - 1))] += 0.5f;
        marked.voice->ringB[static_cast<std::size_t> ((marked.voice->writeB - 1) & (SynthVoice::ringSize - 1))] += 0.5f;

        int mainReturn = 0, secondReturn = 0;
        // The loop stops as soon as both strings have differed, and never runs past the longer of
        // the two lengths. A return that never happens leaves its value at 0, which fails the
        // check.
        for (int step = 1; step <= std::max (mainLength, secondLength) && (mainReturn == 0 || secondReturn == 0); ++step)
        {
            marked.renderSample();
            twin.renderSample();
            if (mainReturn == 0 && marked.voice->pickA != twin.voice->pickA)
                mainReturn = step;
            if (secondReturn == 0 && marked.voice->pickB != twin.voice->pickB)
                secondReturn = step;
        }

        SCOPED_TRACE (testing::Message() << c.pitch << " Hz at " << c.sampleRate << " Hz");
        EXPECT_EQ (mainReturn, mainLength);
        EXPECT_EQ (secondReturn, secondLength);
    }
}

// A ringing string repeats once per loop: the delay length plus the little the loop's one-pole
// filter adds (at most (1 - c) / c samples for filter rate c, less for the upper partials).
TEST (StringModelLoop, RenderedPeriodIsTheDelayLengthPlusTheLoopFiltersDelay)
{
    struct Case { double sampleRate; double pitch; int exciter; int string; };
    for (const Case c : { Case { 44100.0, 220.0, ExciterType::finger, StringType::pure },
                          Case { 44100.0, 100.0, ExciterType::felt, StringType::bass },
                          Case { 48000.0, 440.0, ExciterType::hammer, StringType::bowed },
                          Case { 96000.0, 330.0, ExciterType::pick, StringType::dual },
                          Case { 192000.0, 30.0, ExciterType::wood, StringType::pure },
                          Case { 44100.0, 9000.0, ExciterType::metal, StringType::pure } })
    {
        StringModelRig rig (c.sampleRate, c.pitch);
        rig.settings.aether = typeIndexToValue (c.exciter);
        rig.settings.drift = typeIndexToValue (c.string);

        const auto records = buildModelRecords (rig.inputs());
        const auto shape = exciterShapeFor (records.exciter, rig.voice->velocity);
        // The main string's frequency is built the same way as in the previous test, from its
        // clamped pitch, stretch factor and the s0 ratio.
        const double frequency = modelPitch (c.pitch, c.sampleRate) * pitchFactor (stretch (records.exciter, 0.0f), 0.0f, 0.0f) * records.strings.s0;
        const int length = delayLength (frequency, c.sampleRate);
        const double filterRate = pickCoefficient (records.exciter, shape, records.strings);

        const int settle = static_cast<int> (c.sampleRate * 0.1);
        // The window spans at least 40 periods, so short loops still average many cycles. The
        // extra 2 * length rendered samples keep i + lag inside out for the largest lag.
        const int window = std::max (static_cast<int> (c.sampleRate * 0.3), 40 * length);
        std::vector<float> out;
        for (int i = 0; i < settle + window + 2 * length; ++i)
            out.push_back (rig.renderSample());

        // The vector is sized 2 * length + 2 so that bestLag + 1 stays in range. The largest lag
        // searched is 3 * length / 2 + 1.
        std::vector<double> correlation (static_cast<std::size_t> (2 * length + 2), 0.0);
        int bestLag = 0;
        // Lags from half to one and a half delay lengths cover the expected period without
        // reaching the twice-length peak. Since length is at least 8, bestLag - 1 never falls
        // below 0.
        for (int lag = length / 2; lag <= 3 * length / 2 + 1; ++lag)
        {
            double sum = 0.0;
            for (int i = settle; i < settle + window; ++i)
                sum += static_cast<double> (out[static_cast<std::size_t> (i)]) * out[static_cast<std::size_t> (i + lag)];
            correlation[static_cast<std::size_t> (lag)] = sum;
            if (bestLag == 0 || sum > correlation[static_cast<std::size_t> (bestLag)])
                bestLag = lag;
        }
        const double before = correlation[static_cast<std::size_t> (bestLag - 1)];
        const double peak = correlation[static_cast<std::size_t> (bestLag)];
        const double after = correlation[static_cast<std::size_t> (bestLag + 1)];
        // The vertex of the parabola through the three samples around the peak gives a fractional
        // period. For example, before 1, peak 2 and after 1.5 give bestLag + 0.5 * (-0.5) / (-1.5)
        // = bestLag + 0.167, which leans toward the larger neighbour.
        const double period = bestLag + 0.5 * (before - after) / (before - 2.0 * peak + after);

        SCOPED_TRACE (testing::Message() << c.pitch << " Hz at " << c.sampleRate << ", delay length " << length << ", period " << period);
        EXPECT_GE (period, length - 0.25);
        // The upper bound allows the loop filter's extra delay. For example, filter rate 0.5
        // allows up to one more sample, plus the 0.25 tolerance that both bounds share.
        EXPECT_LE (period, length + (1.0 - filterRate) / filterRate + 0.25);
    }
}
} // namespace stringmodellooptests
} // namespace
