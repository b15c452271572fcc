#include "EffectsTestRig.h"

#include "engine/effects/EchoDelay.h"
#include "engine/effects/EffectsFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
namespace echodelaytests
{
namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

FxOffsets offsetsWith (int target, float value)
{
    FxOffsets offsets;
    offsets.offset[(size_t) (target - FxOffsets::firstTarget)] = value;
    return offsets;
}

void echoOn (EffectsRig& rig, int type, float time, float feedback, float mix)
{
    auto& s = rig.settings();
    s.delayEnabled = true;
    s.delayType = type;
    s.delayTime = time;
    s.delayFeedback = feedback;
    s.delayMix = mix;
}

// Samples whose magnitude is above `floor`, outside the first.
std::vector<int> soundingAfterStart (const juce::AudioBuffer<float>& audio, int channel, float floor)
{
    std::vector<int> positions;
    for (int i = 1; i < audio.getNumSamples(); ++i)
        if (std::abs (audio.getSample (channel, i)) > floor)
            positions.push_back (i);
    return positions;
}
} // namespace

TEST (EchoDelay, StereoImpulseRepeatsOnceOnEachSideAtItsTimeThenIdles)
{
    EffectsRig rig (48000.0, 512);
    echoOn (rig, effects::delaytype::stereo, 0.5f, 0.0f, 0.5f);
    auto audio = impulse (2, 30000, 0.5f);
    rig.process (audio);

    // Each line takes 0.5 + 0.1 x 0.5, saturated: tanh (0.55); half of it is heard. The right
    // line runs at 0.97 of the time.
    const float repeat = 0.5f * std::tanh (0.55f);
    EXPECT_NEAR (repeat, 0.250260f, 1.0e-6f);
    EXPECT_EQ (audio.getSample (0, 0), 0.5f);
    EXPECT_NEAR (audio.getSample (0, 24000), repeat, 1.0e-6f);
    EXPECT_NEAR (audio.getSample (1, 23280), repeat, 1.0e-6f);
    EXPECT_EQ (soundingAfterStart (audio, 0, 1.0e-7f), std::vector<int> { 24000 });
    EXPECT_EQ (soundingAfterStart (audio, 1, 1.0e-7f), std::vector<int> { 23280 });

    // Without feedback nothing is left after the repeat: the echo has gone off and cleared.
    EXPECT_FALSE (rig.engine->echoWasActive);
    EXPECT_EQ (rig.engine->echoLevel, 0.0f);
}

TEST (EchoDelay, PingPongRepeatsAlternateBetweenTheSides)
{
    EffectsRig rig (48000.0, 256);
    echoOn (rig, effects::delaytype::pingPong, 0.25f, 0.6f, 0.5f);
    auto audio = impulse (2, 5 * 12000, 0.5f);
    rig.process (audio);

    for (int repeat = 1; repeat <= 4; ++repeat)
    {
        SCOPED_TRACE (repeat);
        const int sounding = repeat % 2 == 1 ? 0 : 1;
        const int start = repeat * 12000 - 4;
        EXPECT_GT (peakOf (audio, sounding, start, 400), 0.01f);
        EXPECT_LT (peakOf (audio, 1 - sounding, start, 400), 1.0e-6f);
    }
}

TEST (EchoDelay, ShortNoteKeepsEchoingThroughSecondsOfSilence)
{
    // A 2 ms burst, then silence: the dry input and the echo's own output fall silent for
    // almost all of each 0.5 s, yet every repeat arrives.
    EffectsRig rig (48000.0, 512);
    echoOn (rig, effects::delaytype::stereo, 0.5f, 0.5f, 0.5f);
    juce::AudioBuffer<float> audio (2, 4 * 24000 + 2000);
    audio.clear();
    for (int i = 0; i < 96; ++i)
        for (int ch = 0; ch < 2; ++ch)
            audio.setSample (ch, i, 0.4f * std::sin (0.3f * static_cast<float> (i)));
    rig.process (audio);

    float previous = 1.0f;
    for (int repeat = 1; repeat <= 4; ++repeat)
    {
        SCOPED_TRACE (repeat);
        const float peak = peakOf (audio, 0, repeat * 24000 - 10, 400);
        EXPECT_GT (peak, 0.005f);
        EXPECT_LT (peak, previous);
        previous = peak;
    }
}

TEST (EchoDelay, SwitchingOffClearsTheLinesSoSwitchingOnStartsEmpty)
{
    // The echo goes off with its switch or with a saver mode; either way the next block clears
    // its lines and tail, and switching it back on replays nothing of the old sound.
    struct Case
    {
        const char* name;
        bool switchedOff;
        int mode;
    };
    for (const auto& c : { Case { "switch", true, 0 }, Case { "CPU Saver", false, 2 }, Case { "Ultra Saver", false, 3 } })
    {
        SCOPED_TRACE (c.name);
        EffectsRig rig (48000.0, 512);
        echoOn (rig, effects::delaytype::stereo, 0.1f, 0.5f, 0.5f);
        auto audio = impulse (2, 1024, 0.5f);
        rig.process (audio);
        ASSERT_TRUE (rig.engine->echoWasActive);

        rig.settings().delayEnabled = ! c.switchedOff;
        rig.engine->performanceModeSetting = c.mode;
        juce::AudioBuffer<float> silence (2, 512);
        silence.clear();
        rig.process (silence);
        EXPECT_EQ (rig.engine->echoLevel, 0.0f);
        EXPECT_FALSE (rig.engine->echoWasActive);
        EXPECT_EQ (silence.getMagnitude (0, 512), 0.0f);

        rig.settings().delayEnabled = true;
        rig.engine->performanceModeSetting = 0;
        juce::AudioBuffer<float> later (2, 12000);
        later.clear();
        later.setSample (0, 0, 1.0e-3f); // input that turns the echo on again
        rig.process (later);
        EXPECT_LT (peakOf (later, 0, 1, 11999), 1.0e-3f);
        EXPECT_LT (peakOf (later, 1, 0, 12000), 1.0e-3f);
    }
}

TEST (EchoDelay, MonoBlockIsEchoedFromItsOneChannel)
{
    EffectsRig rig (48000.0, 512);
    echoOn (rig, effects::delaytype::stereo, 0.5f, 0.0f, 0.5f);
    auto audio = impulse (1, 26000, 0.5f);
    rig.process (audio);

    // Both lines hear the one channel; the left output carries the left line's repeat.
    EXPECT_NEAR (audio.getSample (0, 24000), 0.250260f, 1.0e-6f);
    EXPECT_EQ (soundingAfterStart (audio, 0, 1.0e-7f), std::vector<int> { 24000 });
}

TEST (EchoDelay, BlockValuesFollowSettingsOffsetsAndLimits)
{
    struct Case
    {
        const char* what;
        int type;
        float time, feedback, mix;
        FxOffsets offsets;
        float expectedTime, expectedFeedback, expectedWet;
    };
    const Case cases[] = {
        { "plain", effects::delaytype::stereo, 0.46f, 0.28f, 0.12f, {}, 0.46f, 0.28f, 0.12f },
        { "time up 16 semitones", effects::delaytype::stereo, 0.46f, 0.28f, 0.12f, offsetsWith (effects::fx::delayTime, 1.0f), 1.159127f, 0.28f, 0.12f },
        { "time limited above", effects::delaytype::stereo, 1.0f, 0.28f, 0.12f, offsetsWith (effects::fx::delayTime, 1.0f), 1.2f, 0.28f, 0.12f },
        { "time limited below", effects::delaytype::stereo, 0.05f, 0.28f, 0.12f, offsetsWith (effects::fx::delayTime, -1.0f), 0.02f, 0.28f, 0.12f },
        { "dub caps feedback", effects::delaytype::dub, 0.46f, 0.9f, 0.12f, {}, 0.46f, 0.78f, 0.12f },
        { "stereo caps feedback", effects::delaytype::stereo, 0.46f, 0.9f, 0.12f, {}, 0.46f, 0.62f, 0.12f },
        { "feedback scaled by the type", effects::delaytype::diffuse, 0.46f, 0.5f, 0.12f, {}, 0.46f, 0.465f, 0.12f },
        { "routed feedback", effects::delaytype::stereo, 0.46f, 0.2f, 0.12f, offsetsWith (effects::fx::delayFeedback, 0.5f), 0.46f, 0.375f, 0.12f },
        { "wet limited", effects::delaytype::stereo, 0.46f, 0.28f, 0.7f, offsetsWith (effects::fx::delayMix, 1.0f), 0.46f, 0.28f, 0.7f },
        { "NaN settings", effects::delaytype::stereo, notANumber, notANumber, notANumber, {}, 0.02f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PresetRecord s;
        s.delayType = c.type;
        s.delayTime = c.time;
        s.delayFeedback = c.feedback;
        s.delayMix = c.mix;
        const auto v = effects::echoBlockValues (s, c.offsets, 48000.0);
        EXPECT_NEAR (v.time, c.expectedTime, 1.0e-5f);
        EXPECT_NEAR (v.leftDelay, 48000.0f * c.expectedTime, 0.05f);
        EXPECT_NEAR (v.rightDelay, effects::delayTypeRow (c.type).rightRatio * 48000.0f * c.expectedTime, 0.05f);
        EXPECT_NEAR (v.feedback, c.expectedFeedback, 1.0e-6f);
        EXPECT_NEAR (effects::echoWet (s, c.offsets), c.expectedWet, 1.0e-6f);
    }

    // Out-of-range types take the nearest row.
    EXPECT_EQ (&effects::delayTypeRow (-1), &effects::delayTypeRow (effects::delaytype::stereo));
    EXPECT_EQ (&effects::delayTypeRow (9), &effects::delayTypeRow (effects::delaytype::cloud));

    // At 192 kHz the longest time is more than the lines hold.
    PresetRecord longest;
    longest.delayTime = 1.2f;
    const auto v = effects::echoBlockValues (longest, {}, 192000.0);
    EXPECT_NEAR (v.leftDelay, 230400.0f, 0.05f);
    EXPECT_EQ (effects::limitEchoDelay (v.leftDelay, 192000.0f), 191999.0f);
    EXPECT_EQ (effects::limitEchoDelay (0.25f, 192000.0f), 1.0f);
    EXPECT_EQ (effects::limitEchoDelay (5000.0f, 4000.0f), 4000.0f);
}

TEST (EchoDelay, LinesReadAndWriteAsTheFrameworksDelayLine)
{
    // Both kinds of line through the same pushes and modulated delays, wrapping several times.
    constexpr int capacity = 1000;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> reference (capacity);
    reference.prepare ({ 48000.0, 64, 1 });
    effects::EchoLine line (capacity);
    juce::Random random (9);

    for (int i = 0; i < 20000; ++i)
    {
        const float delay = i % 500 == 0 ? static_cast<float> (capacity) : 1.0f + 998.0f * random.nextFloat();
        reference.setDelay (delay);
        line.setDelay (delay);
        const float expected = reference.popSample (0);
        ASSERT_EQ (line.popSample(), expected) << i;
        const float x = 2.0f * random.nextFloat() - 1.0f;
        reference.pushSample (0, x);
        line.pushSample (x);
    }
    EXPECT_EQ (line.getMaximumDelayInSamples(), reference.getMaximumDelayInSamples());
}

TEST (EchoDelay, FourSamplesAtATimeGiveTheSamplesOfOneAtATime)
{
    // A block of three or fewer takes its samples one at a time; longer blocks take four at a time
    // wherever both lines' delays allow. Blocks of one against blocks of 256: the same output and
    // state, for delays far above the four-sample limit, around it (low rates, short times, deep
    // modulation) and for a mono block. A lone impulse in the second sample of a group of four
    // leaves the hold counting down from the middle of the group.
    struct Case
    {
        double rate;
        int type;
        float time;
        int channels;
        int impulseAt; // -1: noise throughout
    };
    const Case cases[] = {
        { 48000.0, effects::delaytype::tape, 0.25f, 2, -1 },  { 48000.0, effects::delaytype::cloud, 0.02f, 2, -1 },
        { 200.0, effects::delaytype::cloud, 0.02f, 2, -1 },   { 200.0, effects::delaytype::dub, 0.03f, 2, -1 },
        { 1000.0, effects::delaytype::pingPong, 0.02f, 2, -1 }, { 48000.0, effects::delaytype::diffuse, 0.1f, 1, -1 },
        { 48000.0, effects::delaytype::stereo, 0.25f, 2, 4001 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, type " << c.type << ", " << c.time << " s, " << c.channels << " channels");
        EffectsRig one (c.rate, 256), four (c.rate, 256);
        for (auto* rig : { &one, &four })
            echoOn (*rig, c.type, c.time, 0.8f, 0.5f);

        constexpr int length = 4096;
        juce::AudioBuffer<float> expected (c.channels, length);
        juce::Random random (13);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < length; ++i)
                expected.setSample (ch, i, c.impulseAt < 0 ? random.nextFloat() - 0.5f : (i == c.impulseAt ? 0.5f : 0.0f));
        auto actual = expected;
        const auto run = [&] (EffectsRig& rig, juce::AudioBuffer<float>& audio, int start, int count)
        {
            float* right = c.channels == 2 ? audio.getWritePointer (1, start) : nullptr;
            rig.engine->runEchoDelay (audio.getWritePointer (0, start), right, count, {}, 0.5f, 0.5f);
        };
        for (int i = 0; i < length; ++i)
            run (one, expected, i, 1);
        for (int start = 0; start < length; start += 256)
            run (four, actual, start, 256);

        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (actual.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << ", sample " << i;
        const auto& a = *four.engine;
        const auto& e = *one.engine;
        EXPECT_EQ (a.echoLowLeft, e.echoLowLeft);
        EXPECT_EQ (a.echoBandRight, e.echoBandRight);
        EXPECT_EQ (a.echoModPhase, e.echoModPhase);
        EXPECT_EQ (a.echoHoldSamples, e.echoHoldSamples);
    }
}
} // namespace echodelaytests
} // namespace
