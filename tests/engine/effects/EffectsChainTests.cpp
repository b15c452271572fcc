#include "EffectsTestRig.h"
#include "core/PluginProcessor.h"

#include "core/AllocationCounter.h"

#include "engine/effects/ChorusStage.h"
#include "engine/effects/EffectsFrame.h"
#include "engine/effects/EffectsSplitStage.h"
#include "engine/filters/OnePole.h"
#include "engine/sound/ModulationVocabulary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace
{
namespace effectschaintests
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

juce::AudioBuffer<float> noise (int channels, int length, float level, juce::int64 seed = 7)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> audio (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            audio.setSample (ch, i, level * (2.0f * random.nextFloat() - 1.0f));
    return audio;
}

bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        if (std::memcmp (a.getReadPointer (channel, i), b.getReadPointer (channel, i), sizeof (float)) != 0)
            return false;
    return true;
}

// Every stage of the default sound plus the echo, ensemble and dimension.
void everyStageOn (PresetRecord& s)
{
    s = PresetRecord {};
    s.ensemble = s.dimension = s.delayEnabled = true;
    s.ensembleAmount = s.dimensionAmount = 0.7f;
}
} // namespace

TEST (EffectsFrame, TargetNumbersNameTheEffectParameters)
{
    const std::pair<int, const char*> targets[] = {
        { effects::fx::chorusAmount, "chorusAmount" },   { effects::fx::chorusMix, "chorusMix" },
        { effects::fx::ensembleAmount, "ensembleAmount" }, { effects::fx::ensembleMix, "ensembleMix" },
        { effects::fx::dimensionAmount, "dimensionAmount" }, { effects::fx::dimensionTone, "dimensionTone" },
        { effects::fx::dimensionMix, "dimensionMix" },   { effects::fx::delayTime, "delayTime" },
        { effects::fx::delayMix, "delayMix" },           { effects::fx::reverbAmount, "reverbAmount" },
        { effects::fx::reverbMix, "reverbMix" },         { effects::fx::glassAmount, "sparkleAmount" },
        { effects::fx::glassMix, "sparkleMix" },         { effects::fx::glowAmount, "glowAmount" },
        { effects::fx::glowMix, "glowMix" },
    };
    for (const auto& [number, id] : targets)
        EXPECT_STREQ (matrixTargets[(size_t) number].parameterId, id) << number;
    EXPECT_EQ (effects::fx::glowMix, FxOffsets::firstTarget + FxOffsets::numTargets - 1);
}

TEST (EffectsFrame, AmountsFollowSwitchesOffsetsAndPerformanceMode)
{
    struct Case
    {
        const char* what;
        int mode;
        FxOffsets offsets;
        float chorus, ensemble, dimension, reverb;
    };
    // Chorus 0.64, ensemble 0.5, dimension 0.3, reverb 0.68, all switched on.
    const Case cases[] = {
        { "full", 0, {}, 0.64f, 0.5f, 0.3f, 0.68f },
        { "optimal", 1, {}, 0.64f, 0.5f, 0.3f, 0.68f },
        { "cpu saver keeps only the reverb", 2, {}, 0.0f, 0.0f, 0.0f, 0.68f * 0.35f },
        { "ultra saver", 3, {}, 0.0f, 0.0f, 0.0f, 0.68f * 0.22f },
        { "routed chorus clamps", 0, offsetsWith (effects::fx::chorusAmount, 1.0f), 1.0f, 0.5f, 0.3f, 0.68f },
        { "routed ensemble", 0, offsetsWith (effects::fx::ensembleAmount, -0.5f), 0.64f, 0.3f, 0.3f, 0.68f },
        { "routed dimension", 0, offsetsWith (effects::fx::dimensionAmount, -1.0f), 0.64f, 0.5f, 0.0f, 0.68f },
        { "routed reverb", 0, offsetsWith (effects::fx::reverbAmount, -1.0f), 0.64f, 0.5f, 0.3f, 0.28f },
    };

    PresetRecord s;
    s.ensemble = s.dimension = true;
    s.ensembleAmount = 0.5f;
    s.dimensionAmount = 0.3f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto a = effects::effectAmounts (s, c.offsets, c.mode);
        EXPECT_NEAR (a.chorus, c.chorus, 1.0e-6f);
        EXPECT_NEAR (a.ensemble, c.ensemble, 1.0e-6f);
        EXPECT_NEAR (a.dimension, c.dimension, 1.0e-6f);
        EXPECT_NEAR (a.reverb, c.reverb, 1.0e-6f);
    }

    // Switched off, or a setting that is not a number: nothing.
    s.chorus = false;
    s.reverbAmount = notANumber;
    const auto a = effects::effectAmounts (s, offsetsWith (effects::fx::chorusAmount, 1.0f), 0);
    EXPECT_EQ (a.chorus, 0.0f);
    EXPECT_EQ (a.reverb, 0.0f);
}

TEST (EffectsFrame, EmptyBlocksAndMissingChannelsChangeNothing)
{
    EffectsRig rig;
    everyStageOn (rig.settings());
    auto& p = *rig.engine;
    p.chorusMixSmoothed = 0.3f;
    p.echoLevel = 0.2f;
    p.splitLowLeft = 0.1f;

    juce::AudioBuffer<float> noSamples (2, 0);
    p.processEffects (noSamples, 0.5f);
    juce::AudioBuffer<float> noChannels (0, 512);
    p.processEffects (noChannels, 0.5f);

    EXPECT_EQ (p.chorusMixSmoothed, 0.3f);
    EXPECT_EQ (p.echoLevel, 0.2f);
    EXPECT_EQ (p.splitLowLeft, 0.1f);
    EXPECT_FALSE (p.echoWasActive);
}

TEST (EffectsFrame, ChannelsBeyondTheFirstTwoPassUntouched)
{
    EffectsRig rig;
    everyStageOn (rig.settings());
    auto audio = noise (4, 4096, 0.3f);
    audio.setSample (3, 100, notANumber);
    const auto before = audio;
    rig.process (audio);

    EXPECT_FALSE (sameSamples (audio, before, 0));
    EXPECT_TRUE (sameSamples (audio, before, 2));
    EXPECT_TRUE (sameSamples (audio, before, 3));
}

TEST (EffectsFrame, EverythingOffLeavesTheBlockAsItIs)
{
    for (int mode : { 0, 1, 2, 3 })
    {
        SCOPED_TRACE (mode);
        EffectsRig rig;
        rig.engine->performanceModeSetting = mode;
        auto audio = noise (2, 2048, 0.5f);
        const auto before = audio;
        rig.process (audio);
        EXPECT_TRUE (sameSamples (audio, before, 0));
        EXPECT_TRUE (sameSamples (audio, before, 1));
    }
}

TEST (EffectsFrame, NonFiniteInputBecomesSilenceAndLeavesNoTrace)
{
    EffectsRig rig;
    everyStageOn (rig.settings());
    auto audio = noise (2, 512, 0.3f);
    audio.setSample (0, 10, notANumber);
    audio.setSample (1, 20, std::numeric_limits<float>::infinity());
    audio.setSample (0, 30, -std::numeric_limits<float>::infinity());
    rig.process (audio);

    auto after = noise (2, 48000, 0.3f, 11);
    rig.process (after);
    for (const auto* buffer : { &audio, &after })
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer->getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer->getSample (ch, i))) << ch << ", " << i;
    EXPECT_TRUE (std::isfinite (rig.engine->echoLevel));
    EXPECT_TRUE (std::isfinite (rig.engine->splitLowLeft));
}

TEST (EffectsFrame, ModulationStagesLetTheirMixFadeOnceTheInputStops)
{
    // The chorus is on while notes sound; after the last one its wet share glides down block by
    // block (a 24 Hz step per block), while the split stage keeps colouring what is left.
    EffectsRig rig (48000.0, 512);
    rig.settings().chorus = true;
    auto& p = *rig.engine;
    auto sound = noise (2, 512 * 400, 0.3f);
    rig.process (sound);
    const float sounding = p.chorusMixSmoothed;
    EXPECT_GT (sounding, 0.1f);

    const float step = engine::onePoleCoefficient (24.0f, 48000.0);
    float expected = sounding;
    for (int block = 0; block < 20; ++block)
    {
        juce::AudioBuffer<float> silence (2, 512);
        silence.clear();
        p.processEffects (silence, 0.0f);
        expected += (0.0f - expected) * step;
        EXPECT_FLOAT_EQ (p.chorusMixSmoothed, expected);
    }
}

TEST (ChorusMix, TargetAndBlockSmoothing)
{
    PresetRecord s;
    s.chorusMix = 1.0f;
    EXPECT_FLOAT_EQ (effects::chorusMixTarget (s, {}, 1.0f, true), 0.78f);
    EXPECT_FLOAT_EQ (effects::chorusMixTarget (s, {}, 0.5f, true), 0.5f);
    EXPECT_EQ (effects::chorusMixTarget (s, {}, 1.0f, false), 0.0f);
    s.chorusMix = 0.2f;
    EXPECT_FLOAT_EQ (effects::chorusMixTarget (s, offsetsWith (effects::fx::chorusMix, 1.0f), 1.0f, true), 0.55f);

    EXPECT_NEAR (engine::onePoleCoefficient (24.0f, 48000.0), 0.0031367f, 1.0e-7f);
    EXPECT_FLOAT_EQ (effects::smoothChorusMix (0.5f, 0.0f, 48000.0), 0.5f * (1.0f - engine::onePoleCoefficient (24.0f, 48000.0)));
    EXPECT_EQ (effects::smoothChorusMix (0.0000005f, 0.0f, 48000.0), 0.0f);
    EXPECT_GT (effects::smoothChorusMix (0.0000005f, 0.1f, 48000.0), 0.0f);
}

TEST (SplitStage, ConstantInputSettlesOnTheSaturatedLowBand)
{
    const auto k = effects::splitCoefficients (48000.0f);
    float low = 0.0f, mid = 0.0f;
    std::vector<float> samples (48000, 0.5f);
    effects::processSplitChannel (samples.data(), (int) samples.size(), k, low, mid);

    // The low band takes all of a constant (as close as a float step gets); the middle and top
    // bands fall to 0.
    EXPECT_NEAR (samples.back(), 0.34f * 0.98f * std::tanh (1.12f * 0.5f) + 0.66f * 0.5f, 1.0e-6f);
    EXPECT_NEAR (samples.back(), 0.499258f, 1.0e-6f);
    EXPECT_NEAR (low, 0.5f, 1.0e-5f);
    EXPECT_NEAR (mid, 0.0f, 1.0e-5f);

    // After the input stops the output returns to exactly 0 under flush-to-zero, where a
    // decaying state would otherwise stall just above the smallest normal float.
    {
        juce::ScopedNoDenormals noDenormals;
        auto audio = noise (1, 4800, 0.5f);
        effects::processSplitChannel (audio.getWritePointer (0), 4800, k, low, mid);
        std::vector<float> silence (512, 0.0f);
        for (int block = 0; block < 200; ++block)
        {
            std::fill (silence.begin(), silence.end(), 0.0f);
            effects::processSplitChannel (silence.data(), 512, k, low, mid);
        }
        EXPECT_EQ (silence, std::vector<float> (512, 0.0f));
        EXPECT_EQ (low, 0.0f);
    }

    // The band steps stay within their limits at extreme rates.
    EXPECT_FLOAT_EQ (effects::splitCoefficients (1000.0f).low, 0.045f);
    EXPECT_FLOAT_EQ (effects::splitCoefficients (1000.0f).mid, 0.16f);
    EXPECT_FLOAT_EQ (effects::splitCoefficients (384000.0f).low, 0.0012f);
    EXPECT_FLOAT_EQ (effects::splitCoefficients (384000.0f).mid, 2100.0f / 384000.0f);
}

TEST (SplitStage, StereoPassGivesEachChannelsOwnBits)
{
    // Both channels side by side against one channel at a time, over blocks that end on and off a
    // group of four, with the band states carried from block to block.
    const auto k = effects::splitCoefficients (48000.0f);
    auto audio = noise (2, 2 * (1 + 3 + 4 + 5 + 512 + 513), 0.8f);
    auto expected = audio;
    float lowLeft = 0.1f, midLeft = -0.1f, lowRight = 0.2f, midRight = 0.0f;
    float expectedStates[4] = { lowLeft, midLeft, lowRight, midRight };
    int start = 0;
    for (int round = 0; round < 2; ++round)
        for (int length : { 1, 3, 4, 5, 512, 513 })
        {
            SCOPED_TRACE (testing::Message() << "block of " << length << " at " << start);
            effects::processSplitChannels (audio.getWritePointer (0, start), audio.getWritePointer (1, start), length, k, lowLeft, midLeft, lowRight,
                                           midRight);
            effects::processSplitChannel (expected.getWritePointer (0, start), length, k, expectedStates[0], expectedStates[1]);
            effects::processSplitChannel (expected.getWritePointer (1, start), length, k, expectedStates[2], expectedStates[3]);
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (std::memcmp (audio.getReadPointer (ch, start), expected.getReadPointer (ch, start), sizeof (float) * (size_t) length), 0);
            ASSERT_EQ (lowLeft, expectedStates[0]);
            ASSERT_EQ (midLeft, expectedStates[1]);
            ASSERT_EQ (lowRight, expectedStates[2]);
            ASSERT_EQ (midRight, expectedStates[3]);
            start += length;
        }
}

TEST (SplitStage, RunsOnlyOnStereoBlocksInTheModesThatKeepEveryStage)
{
    // A chorus still fading keeps the split stage going; with no input the chorus itself does
    // not run, so what changes the block is the split stage alone.
    struct Case
    {
        int mode, channels;
        bool runs;
    };
    const Case cases[] = { { 0, 2, true }, { 1, 2, true }, { 2, 2, false }, { 3, 2, false }, { 0, 1, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " / " + juce::String (c.channels));
        EffectsRig rig;
        rig.engine->performanceModeSetting = c.mode;
        rig.engine->chorusMixSmoothed = 0.5f;
        juce::AudioBuffer<float> audio (c.channels, 512);
        for (int ch = 0; ch < c.channels; ++ch)
            juce::FloatVectorOperations::fill (audio.getWritePointer (ch), 0.5f, 512);
        rig.engine->processEffects (audio, 0.0f);

        std::vector<float> expected (512, 0.5f);
        float low = 0.0f, mid = 0.0f;
        effects::processSplitChannel (expected.data(), 512, effects::splitCoefficients (48000.0f), low, mid);
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_EQ (audio.getSample (ch, 511), c.runs ? expected.back() : 0.5f);
    }
}

// Notes played in one performance mode ring out after a switch to another: whichever reverb is
// left on, the chain lets go of every stage in silence within the tail the plug-in declares.
TEST (EffectsFrame, ChainGoesIdleAfterAModeSwitch)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    const std::pair<int, int> switches[] = { { 0, 3 }, { 1, 3 }, { 2, 3 }, { 3, 0 }, { 3, 1 } };
    for (const auto& [from, to] : switches)
    {
        SCOPED_TRACE (testing::Message() << "mode " << from << " to " << to);
        QuoraneHalmoAudioProcessor processor; // on the first factory sound: reverb, echo and chorus on
        auto* mode = processor.parameters.getParameter ("performanceMode");
        mode->setValueNotifyingHost (mode->convertTo0to1 (static_cast<float> (from)));
        processor.prepareToPlay (rate, block);

        juce::AudioBuffer<float> audio (2, block);
        juce::MidiBuffer midi, none;
        for (const int note : { 48, 55, 60, 64 })
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), 0);
        processor.processBlock (audio, midi);
        for (int b = 0; b < 100; ++b)
            processor.processBlock (audio, none);
        midi.clear();
        for (const int note : { 48, 55, 60, 64 })
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        processor.processBlock (audio, midi);
        ASSERT_TRUE (processor.engine.reverbWasActive);

        mode->setValueNotifyingHost (mode->convertTo0to1 (static_cast<float> (to)));
        const auto idle = [&processor]
        {
            return ! processor.engine.reverbWasActive && ! processor.engine.echoWasActive && processor.engine.ensembleMixSmoothed <= 0.0001f
                   && processor.engine.dimensionMixSmoothed <= 0.0001f && processor.engine.glassMixSmoothed <= 0.0001f
                   && processor.engine.glowMixSmoothed <= 0.0001f;
        };
        const int tailBlocks = static_cast<int> (std::ceil (processor.getTailLengthSeconds() * rate / block));
        int blocks = 0;
        for (; blocks < tailBlocks && ! idle(); ++blocks)
            processor.processBlock (audio, none);
        EXPECT_TRUE (idle()) << "still active after " << blocks << " blocks";

        // And it stays idle.
        processor.processBlock (audio, none);
        EXPECT_TRUE (idle());
    }
}

TEST (EffectsFrame, AllocatesNothingWithEveryStageInAnyMode)
{
    for (int channels : { 1, 2 })
        for (int mode : { 0, 1, 2, 3 })
        {
            SCOPED_TRACE (juce::String (channels) + " channels, mode " + juce::String (mode));
            EffectsRig rig (48000.0, 512);
            everyStageOn (rig.settings());
            rig.engine->performanceModeSetting = mode;

            // Sound, then silence with every stage still on, then every stage switched off.
            auto sound = noise (channels, 512 * 20, 0.4f);
            juce::AudioBuffer<float> silence (channels, 512 * 20);
            silence.clear();
            const auto allocationsIn = [&] (juce::AudioBuffer<float>& audio)
            {
                ScopedAllocationCount allocations;
                rig.process (audio);
                return allocations.count();
            };
            EXPECT_EQ (allocationsIn (sound), 0);
            EXPECT_EQ (allocationsIn (silence), 0);
            auto& s = rig.settings();
            s.chorus = s.ensemble = s.dimension = s.reverb = s.delayEnabled = s.sparkleGlowEnabled = false;
            EXPECT_EQ (allocationsIn (sound), 0);
        }
}

namespace
{
// One held note through the voices and the chain in blocks of 256 in "Full", with only the stage
// of `target` on and one route: LFO 1, a 2 Hz sine at full depth, at full amount to `target`.
// Returns what the chain adds to the left side (its output less the voices' sum).
std::vector<float> chainPartWithRoutedLfo (int target, bool bypassed, int blocks)
{
    constexpr int block = 256;
    EffectsRig rig (48000.0, block);
    auto& p = *rig.engine;
    p.modulationOff = bypassed ? 1 : 0;
    auto& s = rig.settings();
    s.routeSources.fill (0);
    s.routeTargets.fill (0);
    s.routeAmounts.fill (0.0f);
    s.routeSources[0] = 1; // LFO 1
    s.routeTargets[0] = target;
    s.routeAmounts[0] = 1.0f;
    s.lfo1Rate = 2.0f;
    s.lfo1Depth = 1.0f;
    s.lfo1Shape = 0;
    const bool echo = target == effects::fx::delayTime || target == effects::fx::delayMix;
    s.delayEnabled = echo;
    s.reverb = ! echo;
    s.delayTime = 0.35f;
    s.delayFeedback = 0.35f;
    s.delayMix = 0.35f;
    s.reverbAmount = 0.5f;
    s.reverbMix = 0.5f;
    p.noteOn (60, 0.8f);

    std::vector<float> part;
    juce::AudioBuffer<float> audio (2, block);
    for (int b = 0; b < blocks; ++b)
    {
        audio.clear();
        p.renderVoices (audio);
        const std::vector<float> dry (audio.getReadPointer (0), audio.getReadPointer (0) + block);
        p.processEffects (audio, audio.getMagnitude (0, block));
        for (int i = 0; i < block; ++i)
            part.push_back (audio.getSample (0, i) - dry[(size_t) i]);
    }
    return part;
}

// The mean size of the second differences that take a block's first sample (centred on the
// block's last sample or on its first) over their mean size within the blocks, from block `from`
// on. A signal that steps at block starts stands out; a smooth one gives about 1.
float blockStartRoughness (const std::vector<float>& x, int block, int from)
{
    const auto d2 = [&x] (size_t i) { return std::abs ((double) x[i + 1] - 2.0 * x[i] + x[i - 1]); };
    double atStarts = 0.0, within = 0.0;
    int starts = 0, others = 0;
    for (size_t start = (size_t) (from * block); start + (size_t) block < x.size(); start += (size_t) block)
    {
        atStarts += d2 (start - 1) + d2 (start);
        starts += 2;
        for (size_t i = start + 1; i + 1 < start + (size_t) block; ++i, ++others)
            within += d2 (i);
    }
    return static_cast<float> ((atStarts / starts) / (within / others));
}
} // namespace

// The echo and the reverb take their route offsets once per block, as every effect stage does;
// a moving route must still glide through the block, not step at its first sample (a click at
// the block rate). Bypassed, the LFO stands still and nothing moves.
TEST (EffectRouteGlide, MovingRoutesToTheEchoAndTheReverbDoNotStepAtBlockStarts)
{
    const std::pair<int, const char*> targets[] = {
        { effects::fx::delayTime, "delay time" },
        { effects::fx::delayMix, "delay mix" },
        { effects::fx::reverbAmount, "reverb amount" },
        { effects::fx::reverbMix, "reverb mix" },
    };
    constexpr int blocks = 375, measuredFrom = 190; // 2 s; the second one, once the echoes sound
    for (const auto& [target, name] : targets)
        for (const bool bypassed : { false, true })
        {
            SCOPED_TRACE (testing::Message() << name << (bypassed ? ", bypassed" : ", live"));
            const auto part = chainPartWithRoutedLfo (target, bypassed, blocks);
            const float roughness = blockStartRoughness (part, 256, measuredFrom);
            EXPECT_LT (roughness, 1.5f);
        }
}

// The glides start from the last block's value only where the stage played that block. Two
// chains play a control at different values, then the stage misses a block (switched off, its
// wet share 0, dropped by "Ultra Saver") or the engine is reset or prepared again (at a new rate
// too), then both play one value: from there on their samples are the same. Blocks of 2048 let
// the echo's short times bring the lines' material out within the first block after the break.
TEST (EffectRouteGlide, AStageThatMissedABlockOrWasResetStartsItsGlideAfresh)
{
    constexpr int block = 2048;
    struct Target
    {
        const char* name;
        float PresetRecord::*control;
        float before[2], after;
    };
    const Target targets[] = {
        { "delay time", &PresetRecord::delayTime, { 0.02f, 0.06f }, 0.03f },
        { "delay mix", &PresetRecord::delayMix, { 0.1f, 0.6f }, 0.35f },
        { "reverb amount", &PresetRecord::reverbAmount, { 0.2f, 0.9f }, 0.5f },
        { "reverb mix", &PresetRecord::reverbMix, { 0.2f, 0.9f }, 0.5f },
    };
    const auto play = [] (EffectsRig& rig, juce::Random& random)
    {
        juce::AudioBuffer<float> audio (2, block);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                audio.setSample (ch, i, 0.3f * (2.0f * random.nextFloat() - 1.0f));
        rig.process (audio);
        return audio;
    };
    using Break = void (*) (EffectsRig&);
    const std::pair<const char*, Break> breaks[] = {
        { "switched off", [] (EffectsRig& rig) { rig.settings().delayEnabled = rig.settings().reverb = false; } },
        { "wet share 0", [] (EffectsRig& rig) { rig.settings().delayMix = rig.settings().reverbMix = 0.0f; } },
        { "Ultra Saver", [] (EffectsRig& rig) { rig.engine->performanceModeSetting = 3; } },
        { "engine reset", [] (EffectsRig& rig) { rig.engine->resetEngine(); } },
        { "prepared at 44.1 kHz", [] (EffectsRig& rig) { testsupport::prepareEngineToPlay (*rig.engine, 44100.0, block); } },
    };

    for (const auto& target : targets)
        for (const auto& [breakName, interrupt] : breaks)
        {
            SCOPED_TRACE (testing::Message() << target.name << ", " << breakName);
            const bool echo = target.control == &PresetRecord::delayTime || target.control == &PresetRecord::delayMix;
            const auto settle = [&] (EffectsRig& rig, float value)
            {
                auto& s = rig.settings();
                s.delayEnabled = echo;
                s.reverb = ! echo;
                s.delayType = effects::delaytype::stereo;
                s.delayTime = 0.03f;
                s.delayFeedback = 0.0f; // the lines then hold the same input whatever the time
                s.delayMix = 0.35f;
                s.reverbAmount = s.reverbMix = 0.5f;
                s.*target.control = value;
                rig.engine->performanceModeSetting = 0;
            };

            std::vector<juce::AudioBuffer<float>> before, after;
            for (const float value : target.before)
            {
                EffectsRig rig (48000.0, block);
                juce::Random random (3);
                settle (rig, value);
                for (int b = 0; b < 7; ++b)
                    before.push_back (play (rig, random));
                settle (rig, target.after);
                interrupt (rig);
                after.push_back (play (rig, random));
                settle (rig, target.after);
                for (int b = 0; b < 2; ++b)
                    after.push_back (play (rig, random));
            }
            ASSERT_FALSE (sameSamples (before[6], before[13], 0)) << "the two values sound alike";
            for (size_t b = 0; b < 3; ++b)
                for (int ch = 0; ch < 2; ++ch)
                    EXPECT_TRUE (sameSamples (after[b], after[b + 3], ch)) << "block " << b << " from the break, channel " << ch;
        }
}
} // namespace effectschaintests
} // namespace
