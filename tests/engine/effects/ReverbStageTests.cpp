#include "EffectsTestRig.h"
#include "core/PluginProcessor.h"

#include "engine/effects/EffectsFrame.h"
#include "engine/effects/ReverbStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
namespace reverbstagetests
{
namespace
{
void reverbOn (EffectsRig& rig, int type, float amount, float mix)
{
    auto& s = rig.settings();
    s.reverb = true;
    s.reverbType = type;
    s.reverbAmount = amount;
    s.reverbMix = mix;
}

juce::AudioBuffer<float> burst (int channels, int length, int burstLength, float level)
{
    juce::AudioBuffer<float> audio (channels, length);
    audio.clear();
    juce::Random random (5);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < burstLength; ++i)
            audio.setSample (ch, i, level * (2.0f * random.nextFloat() - 1.0f));
    return audio;
}

// First sample from `start` on whose magnitude on the left is above `floor`, or -1.
int firstAbove (const juce::AudioBuffer<float>& audio, int start, float floor)
{
    for (int i = start; i < audio.getNumSamples(); ++i)
        if (std::abs (audio.getSample (0, i)) > floor)
            return i;
    return -1;
}
} // namespace

TEST (ReverbStage, TypeRowsSetRoomDampingAndWidth)
{
    struct Case
    {
        int type;
        float size, damp;
        float room, damping, width;
    };
    const Case cases[] = {
        { effects::reverbtype::room, 0.0f, 1.0f, 0.18f, 0.88f, 0.72f },
        { effects::reverbtype::cathedral, 1.0f, 0.0f, 0.995f, 0.38f, 1.0f },
        { effects::reverbtype::plate, 0.5f, 0.0f, 0.71f, 0.08f, 0.94f },
        { 7, 0.0f, 0.0f, 0.74f, 0.16f, 1.0f },   // beyond the last type: "Cloud"
        { -1, 2.0f, -1.0f, 0.62f, 0.42f, 0.72f }, // before the first: "Room", size and damp limited
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        juce::Reverb::Parameters p;
        p.dryLevel = 0.3f;
        applyReverbType (p, reverbTypeRow (c.type), c.size, c.damp);
        EXPECT_FLOAT_EQ (p.roomSize, c.room);
        EXPECT_FLOAT_EQ (p.damping, c.damping);
        EXPECT_FLOAT_EQ (p.width, c.width);
        EXPECT_EQ (p.wetLevel, 1.0f);
        EXPECT_EQ (p.dryLevel, 0.3f);
    }
}

TEST (ReverbStage, StereoReverbGivesTheFrameworkReverbsBits)
{
    // Against the framework's reverb, sample for sample, through glides of every smoothed gain (a
    // change of size, damping, levels and width mid-stream), a freeze and its end, a clear and a
    // new sample rate. Blocks of one sample, of odd lengths and of more than one run of lines make
    // runs end at lines' ends, within blocks and at their edges, with every remainder of four.
    using Parameters = juce::Reverb::Parameters; // room, damping, wet, dry, width, freeze
    const Parameters usual { 0.5f, 0.5f, 0.33f, 0.0f, 1.0f, 0.0f }, wide { 0.9f, 0.1f, 0.7f, 0.2f, 0.4f, 0.0f },
        dark { 0.2f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f }, frozen { 1.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f };
    struct Case
    {
        double rate, nextRate;
        int block;
        Parameters first, second;
        bool sameOnBothSides;
    };
    const Case cases[] = {
        { 48000.0, 48000.0, 1, usual, wide, false },   { 48000.0, 48000.0, 37, wide, dark, false },
        { 48000.0, 44100.0, 256, usual, dark, false }, { 48000.0, 48000.0, 512, dark, usual, true },
        { 44100.0, 44100.0, 256, frozen, usual, false }, { 96000.0, 48000.0, 1000, usual, wide, false },
        { 22050.0, 22050.0, 333, wide, usual, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, blocks of " << c.block);
        juce::Reverb reference;
        effects::StereoReverb reverb;
        auto p = c.first;
        const auto both = [&] (auto&& step)
        {
            step (reference);
            step (reverb);
        };
        both ([&] (auto& r) { r.setParameters (p); r.setSampleRate (c.rate); });

        const auto changeAt = [] (int start, int end, int at) { return start <= at && at < end; };
        juce::Random random (11);
        juce::AudioBuffer<float> expected (2, c.block), actual (2, c.block);
        for (int start = 0; start < 12000; start += c.block)
        {
            const int end = start + c.block;
            if (changeAt (start, end, 3000))
            {
                p = c.second;
                both ([&] (auto& r) { r.setParameters (p); });
            }
            if (changeAt (start, end, 6000) || changeAt (start, end, 7500))
            {
                p.freezeMode = p.freezeMode > 0.5f ? 0.0f : 1.0f;
                both ([&] (auto& r) { r.setParameters (p); });
            }
            if (changeAt (start, end, 9000))
                both ([] (auto& r) { r.reset(); });
            if (changeAt (start, end, 10500))
                both ([&] (auto& r) { r.setSampleRate (c.nextRate); });

            for (int i = 0; i < c.block; ++i)
            {
                const bool sounds = start + i < 4500 || start + i >= 9500;
                const float l = sounds ? random.nextFloat() - 0.5f : 0.0f;
                expected.setSample (0, i, l);
                expected.setSample (1, i, c.sameOnBothSides ? l : (sounds ? random.nextFloat() - 0.5f : 0.0f));
            }
            actual.makeCopyOf (expected);
            reference.processStereo (expected.getWritePointer (0), expected.getWritePointer (1), c.block);
            reverb.processStereo (actual.getWritePointer (0), actual.getWritePointer (1), c.block);
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (std::memcmp (expected.getReadPointer (ch), actual.getReadPointer (ch), sizeof (float) * (size_t) c.block), 0)
                    << "block at " << start << ", channel " << ch;
        }
    }
}

TEST (ReverbStage, WetShareFollowsTheModeAndType)
{
    PresetRecord s;
    s.reverbAmount = 1.0f;
    s.reverbMix = 1.0f;
    const auto amountIn = [&] (int mode) { return effects::effectAmounts (s, {}, mode).reverb; };

    EXPECT_FLOAT_EQ (effects::fullReverbWet (s, {}, amountIn (0), reverbTypeRow (effects::reverbtype::cloud)), 0.76f);
    EXPECT_FLOAT_EQ (effects::fullReverbWet (s, {}, amountIn (2), reverbTypeRow (effects::reverbtype::hall)), 0.35f);

    // The light reverb: the mix counts as at least 0.25.
    s.reverbMix = 0.0f;
    EXPECT_FLOAT_EQ (effects::lightReverbValues (s, amountIn (3), 48000.0).wet, 0.055f);
    s.reverbMix = 1.0f;
    EXPECT_FLOAT_EQ (effects::lightReverbValues (s, amountIn (3), 48000.0).wet, 0.22f);
}

TEST (ReverbStage, FirstBlocksCarryNoDrySignalInTheWetPart)
{
    // Until the reverb's lines and pre-delay bring anything out, the block is its dry share.
    EffectsRig rig (48000.0, 512);
    reverbOn (rig, effects::reverbtype::hall, 1.0f, 1.0f);
    auto audio = burst (2, 1024, 1024, 0.5f);
    const auto dry = audio;
    rig.process (audio);
    for (int i = 0; i < 1024; ++i)
        ASSERT_NEAR (audio.getSample (0, i), 0.24f * dry.getSample (0, i), 1.0e-7f) << i;
}

TEST (ReverbStage, PreDelayOnlyInTheModesThatKeepEveryStage)
{
    // "Hall": 26 ms of pre-delay before the reverb's shortest comb line (1116 samples at 44.1 kHz).
    const int comb = 1116 * 48000 / 44100;
    const int preDelay = static_cast<int> (0.026 * 48000);
    for (int mode : { 0, 2 })
    {
        SCOPED_TRACE (mode);
        EffectsRig rig (48000.0, 256);
        rig.engine->performanceModeSetting = mode;
        reverbOn (rig, effects::reverbtype::hall, 1.0f, 1.0f);
        auto audio = burst (2, 6000, 64, 0.5f);
        rig.process (audio);
        const int onset = firstAbove (audio, 64, 1.0e-6f);
        const int expected = comb + (mode == 0 ? preDelay : 0);
        EXPECT_GE (onset, expected);
        EXPECT_LT (onset, expected + 64);
    }
}

TEST (ReverbStage, ShortSoundStillReverberatesThroughItsPreDelay)
{
    // 10 ms of sound, then silence: the reverb hears nothing of it for longer than that.
    EffectsRig rig (48000.0, 64);
    reverbOn (rig, effects::reverbtype::cloud, 1.0f, 1.0f);
    auto audio = burst (2, 48000, 480, 0.5f);
    rig.process (audio);
    EXPECT_GT (audio.getMagnitude (0, 9600, 4800), 1.0e-3f); // 200 to 300 ms
    EXPECT_TRUE (rig.engine->reverbWasActive);
}

TEST (ReverbStage, PlateWetStaysBelowItsBound)
{
    EffectsRig rig (48000.0, 512);
    reverbOn (rig, effects::reverbtype::plate, 1.0f, 1.0f);
    auto audio = burst (2, 48000, 2400, 8.0f);
    rig.process (audio);
    // After the burst only the wet part is heard: 0.76 of a signal limited to 0.94.
    const float tail = audio.getMagnitude (2400, 48000 - 2400);
    EXPECT_GT (tail, 0.3f);
    EXPECT_LE (tail, 0.76f * 0.94f + 1.0e-6f);
}

TEST (ReverbStage, SwitchingOffStopsTheTailAtOnce)
{
    EffectsRig rig (48000.0, 512);
    reverbOn (rig, effects::reverbtype::hall, 1.0f, 1.0f);
    auto audio = burst (2, 24000, 4800, 0.5f);
    rig.process (audio);
    ASSERT_GT (rig.engine->reverbLevel, 0.001f);

    rig.settings().reverb = false;
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    rig.process (silence);
    EXPECT_EQ (silence.getMagnitude (0, 512), 0.0f);
    EXPECT_EQ (rig.engine->reverbLevel, 0.0f);
    EXPECT_TRUE (std::all_of (rig.engine->preDelayRingLeft.begin(), rig.engine->preDelayRingLeft.end(),
                              [] (float x) { return x == 0.0f; }));

    // On again: nothing of the old sound comes back.
    rig.settings().reverb = true;
    juce::AudioBuffer<float> later (2, 24000);
    later.clear();
    later.setSample (0, 0, 1.0e-4f);
    rig.process (later);
    EXPECT_LT (later.getMagnitude (1, 23999), 1.0e-4f);
}

TEST (ReverbStage, LightReverbInUltraSaverNeedsAStereoBlock)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        EffectsRig rig (48000.0, 512);
        rig.engine->performanceModeSetting = 3;
        reverbOn (rig, effects::reverbtype::hall, 1.0f, 0.0f);
        auto audio = burst (channels, 4096, 512, 0.5f);
        const auto dry = audio;
        rig.process (audio);
        const float wetTail = audio.getMagnitude (0, 512, 4096 - 512);
        if (channels == 2)
            EXPECT_GT (wetTail, 1.0e-4f);
        else
            EXPECT_EQ (wetTail, 0.0f);
    }
}

TEST (ReverbStage, UnusableBelowTheRatesItsLinesNeed)
{
    EXPECT_FALSE (effects::fullReverbFits (100.0));
    EXPECT_FALSE (effects::fullReverbFits (195.9));
    EXPECT_TRUE (effects::fullReverbFits (196.0));
    EXPECT_TRUE (effects::fullReverbFits (44100.0));

    // A whole processor at 100 Hz plays a note through every stage without failing.
    QuoraneHalmoAudioProcessor processor;
    for (const char* id : { "delayEnabled", "ensemble", "dimension" })
        processor.parameters.getParameter (id)->setValueNotifyingHost (1.0f);
    processor.prepareToPlay (100.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.9f), 0);
    processor.processBlock (block, midi);
    processor.processBlock (block, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (block.getSample (ch, i)));
}

TEST (ReverbStage, PlateSaturatesTheSameInBlocksOfAnyLength)
{
    // "Plate" saturates its wet signal four samples of a side at a time and the last few of a
    // block alone: blocks of one, of 37 and of 256 give the same samples.
    constexpr int length = 4096;
    const auto& row = reverbTypeRow (effects::reverbtype::plate);
    expectSameSamplesInBlocksOf ({ 1, 37, 256 }, burst (2, length, length, 2.0f),
                                 [] (EffectsRig& rig) { reverbOn (rig, effects::reverbtype::plate, 1.0f, 1.0f); },
                                 [&row] (Engine& p, float* left, float* right, int count)
                                 { p.runFullReverb (left, right, count, {}, row, 0, 0.6f, 1.0f); });
}

TEST (ReverbStage, PreDelayFourAtATimeGivesTheSamplesOfOneAtATime)
{
    // Blocks of three or fewer take the pre-delay one sample at a time; longer blocks four at a
    // time, unless a read could reach a slot a later one of the four writes. Blocks of one against
    // blocks of 256: the same output and state, with the rings as prepared, with rings short
    // enough that the four writes wrap within a group, and with rings so short for the delay that
    // some or all groups go one at a time and the reads hit the length limit.
    struct Case
    {
        double rate;
        int type;
        int ringLength; // 0: as prepared
    };
    const Case cases[] = {
        { 48000.0, effects::reverbtype::cloud, 0 },     { 48000.0, effects::reverbtype::cloud, 2790 },
        { 1000.0, effects::reverbtype::cathedral, 50 }, { 1000.0, effects::reverbtype::room, 9 },
        { 2000.0, effects::reverbtype::room, 10 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, type " << c.type << ", ring " << c.ringLength);
        const auto& row = reverbTypeRow (c.type);
        EffectsRig one (c.rate, 256), four (c.rate, 256);
        for (auto* rig : { &one, &four })
        {
            reverbOn (*rig, c.type, 1.0f, 1.0f);
            auto& p = *rig->engine;
            if (c.ringLength > 0)
            {
                p.preDelayRingLeft.assign ((size_t) c.ringLength, 0.0f);
                p.preDelayRingRight.assign ((size_t) c.ringLength, 0.0f);
            }
        }

        constexpr int length = 4096;
        auto expected = burst (2, length, length, 1.0f);
        auto actual = expected;
        const auto run = [&row] (EffectsRig& rig, juce::AudioBuffer<float>& audio, int start, int count)
        { rig.engine->runFullReverb (audio.getWritePointer (0, start), audio.getWritePointer (1, start), count, {}, row, 0, 0.6f, 1.0f); };
        for (int i = 0; i < length; ++i)
            run (one, expected, i, 1);
        for (int start = 0; start < length; start += 256)
            run (four, actual, start, 256);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (actual.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << ", sample " << i;
        const auto& a = *four.engine;
        const auto& e = *one.engine;
        EXPECT_EQ (a.preDelayWriteIndex, e.preDelayWriteIndex);
        EXPECT_EQ (a.preDelayPhase, e.preDelayPhase);
        EXPECT_EQ (a.preDelayLowLeft, e.preDelayLowLeft);
        EXPECT_EQ (a.preDelayBandRight, e.preDelayBandRight);
    }
}
} // namespace reverbstagetests
} // namespace
