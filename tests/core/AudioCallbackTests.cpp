#include "core/AllocationCounter.h"
#include "core/OutputLevel.h"
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
namespace audiocallbacktests
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

struct Event
{
    std::vector<juce::uint8> bytes;
    int position;
};

Event noteOn (int channel, int key, int velocity, int position)
{
    return { { static_cast<juce::uint8> (0x90 | (channel - 1)), static_cast<juce::uint8> (key), static_cast<juce::uint8> (velocity) }, position };
}

Event noteOff (int channel, int key, int position)
{
    return { { static_cast<juce::uint8> (0x80 | (channel - 1)), static_cast<juce::uint8> (key), 64 }, position };
}

Event controller (int number, int value, int position)
{
    return { { 0xb0, static_cast<juce::uint8> (number), static_cast<juce::uint8> (value) }, position };
}

juce::MidiBuffer midiOf (const std::vector<Event>& events)
{
    juce::MidiBuffer midi;
    for (const auto& event : events)
        midi.addEvent (event.bytes.data(), static_cast<int> (event.bytes.size()), event.position);
    return midi;
}

// A sounding voice as the engine holds it after a block: its key and velocity, how many samples
// it has sounded, and for how many of them it has been released (-1 while its key is held). The
// counts show the sample at which each event reached the engine.
struct Sounding
{
    int key;
    float velocity;
    long samples;
    long releasedFor;

    bool operator== (const Sounding& other) const
    {
        return key == other.key && velocity == other.velocity && samples == other.samples && releasedFor == other.releasedFor;
    }
};

std::ostream& operator<< (std::ostream& out, const Sounding& s)
{
    return out << "{ key " << s.key << ", velocity " << s.velocity << ", " << s.samples << " samples, released for " << s.releasedFor << " }";
}

constexpr float velocity100 = 100.0f / 127.0f;

// A prepared processor whose effects are off and whose clock-seeded generators start from fixed
// states, so that what it outputs is its voices' sum and repeats from instance to instance.
struct CallbackFixture : ::testing::Test
{
    CallbackFixture()
    {
        for (const char* id : { "chorus", "ensemble", "dimension", "reverb", "delayEnabled", "sparkleGlowEnabled" })
            processor.parameters.getParameter (id)->setValueNotifyingHost (0.0f);
        prepare();
    }

    void prepare()
    {
        processor.releaseResources();
        processor.prepareToPlay (sampleRate, blockSize);
        processor.engine.whiteNoiseState = Engine::whiteNoiseSeedConstant;
        processor.engine.glintNoiseState = Engine::glintNoiseSeedConstant;
        processor.engine.rndGeneratorStates = Engine::rndSeedConstants;
    }

    juce::AudioBuffer<float> process (const std::vector<Event>& events, int channels = 2, int samples = blockSize)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        auto midi = midiOf (events);
        processor.processBlock (buffer, midi);
        EXPECT_TRUE (midi.isEmpty());
        return buffer;
    }

    // The engine's active voices, by key and then by age.
    std::vector<Sounding> sounding() const
    {
        std::vector<Sounding> found;
        for (const auto& voice : processor.engine.voices)
            if (voice.active)
                found.push_back ({ voice.note, voice.velocity, std::lround (voice.age * sampleRate),
                                   voice.released ? std::lround (voice.releaseAge * sampleRate) : -1 });
        std::sort (found.begin(), found.end(), [] (const Sounding& a, const Sounding& b)
                   { return a.key != b.key ? a.key < b.key : a.samples > b.samples; });
        return found;
    }

    QuoraneHalmoAudioProcessor processor;
};

// The first sample at which any channel is not exactly 0, or the length when none is.
int firstSoundingSample (const juce::AudioBuffer<float>& buffer)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            if (buffer.getSample (ch, i) != 0.0f)
                return i;
    return buffer.getNumSamples();
}
} // namespace

TEST_F (CallbackFixture, MidiReachesTheEngineAtItsPositions)
{
    struct Case
    {
        const char* what;
        std::vector<Event> events;
        std::vector<Sounding> voices;
    };

    const Case cases[] = {
        { "note-on with velocity 0 is a note-off",
          { noteOn (1, 60, 100, 0), noteOn (1, 60, 0, 20) },
          { { 60, velocity100, 64, 44 } } },
        { "one key on two channels sounds once and ends with its last note-off",
          { noteOn (1, 60, 127, 0), noteOn (2, 60, 90, 8), noteOff (1, 60, 16), noteOff (2, 60, 24) },
          { { 60, 1.0f, 64, 40 } } },
        { "a note-off for a silent key starts nothing",
          { noteOff (3, 70, 0) },
          {} },
        { "the sustain pedal is ignored",
          { noteOn (1, 60, 1, 0), controller (64, 127, 10), noteOff (1, 60, 20), controller (64, 0, 30) },
          { { 60, 1.0f / 127.0f, 64, 44 } } },
        { "all-notes-off releases every voice and forgets the held keys",
          { noteOn (1, 60, 100, 0), noteOn (2, 60, 100, 0), controller (123, 0, 5), noteOn (1, 60, 100, 10) },
          { { 60, velocity100, 64, 59 }, { 60, velocity100, 54, -1 } } },
        { "all-sound-off releases too",
          { noteOn (1, 61, 100, 0), controller (120, 0, 5), noteOff (1, 61, 6) },
          { { 61, velocity100, 64, 59 } } },
        { "events before the block act at its start, events past it after its end",
          { noteOn (1, 60, 100, -5), noteOff (1, 60, blockSize + 10) },
          { { 60, velocity100, 64, 0 } } },
        { "a note-on and note-off at one position render nothing between them: the note never sounds",
          { noteOn (1, 60, 100, 10), noteOff (1, 60, 10) },
          {} },
        { "a note-off one sample after its note-on leaves that sample between them",
          { noteOn (1, 60, 100, 10), noteOff (1, 60, 11) },
          { { 60, velocity100, 54, 53 } } },
        { "rendering splits exactly at event positions",
          { noteOn (1, 40, 100, 0), noteOn (1, 41, 100, 17), noteOn (1, 42, 100, 17), noteOn (1, 43, 100, 63) },
          { { 40, velocity100, 64, -1 }, { 41, velocity100, 47, -1 }, { 42, velocity100, 47, -1 }, { 43, velocity100, 1, -1 } } },
        { "a key byte beyond 127 plays key 127",
          { { { 0x90, 200, 100 }, 3 } },
          { { 127, velocity100, 61, -1 } } },
        { "other messages are ignored",
          { { { 0xe0, 0, 64 }, 1 }, { { 0xd0, 100 }, 2 }, { { 0xc0, 5 }, 3 }, controller (7, 100, 4), { { 0xf0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xf7 }, 5 } },
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        prepare();

        const auto output = process (c.events);

        EXPECT_EQ (sounding(), c.voices);
        // The output is silent up to the first note's sample and sounds from it on.
        const int firstNote = c.voices.empty() ? blockSize : blockSize - static_cast<int> (std::max_element (c.voices.begin(), c.voices.end(), [] (const Sounding& a, const Sounding& b) { return a.samples < b.samples; })->samples);
        EXPECT_EQ (firstSoundingSample (output), firstNote);
    }
}

TEST_F (CallbackFixture, KeyCountSaturatesAtSixtyFourAndCarriesAcrossBlocks)
{
    std::vector<Event> ons;
    for (int i = 0; i < 65; ++i)
        ons.push_back (noteOn (1 + i % 16, 60, 100, i % blockSize));
    process (ons);
    EXPECT_EQ (sounding(), std::vector<Sounding> ({ { 60, velocity100, 64, -1 } }));
    EXPECT_EQ (processor.engine.noteCounters[60], 64);

    std::vector<Event> offs;
    for (int i = 0; i < 63; ++i)
        offs.push_back (noteOff (1, 60, i));
    process (offs);
    EXPECT_EQ (sounding(), std::vector<Sounding> ({ { 60, velocity100, 128, -1 } }));

    process ({ noteOff (1, 60, 10) });
    EXPECT_EQ (sounding(), std::vector<Sounding> ({ { 60, velocity100, 192, 54 } }));
    EXPECT_EQ (processor.engine.noteCounters[60], 0);
}

// The host may prepare again (a new sample rate or block size) while a key is held, with or
// without a release between and with no note-off for the key: the prepare silences the voices,
// so the key's count must start again too, or its next note-on would count as a second press of
// a key already down and play nothing.
TEST_F (CallbackFixture, AKeyHeldAcrossASecondPreparePlaysAgain)
{
    for (const bool releasedBetween : { false, true })
    {
        SCOPED_TRACE (releasedBetween ? "released between" : "prepared twice");
        prepare();
        process ({ noteOn (1, 60, 100, 0) });
        ASSERT_EQ (sounding(), std::vector<Sounding> ({ { 60, velocity100, 64, -1 } }));

        if (releasedBetween)
            processor.releaseResources();
        processor.prepareToPlay (44100.0, 2 * blockSize);
        EXPECT_TRUE (sounding().empty());

        process ({ noteOn (1, 60, 100, 8) });
        EXPECT_EQ (processor.engine.noteCounters[60], 1);
        ASSERT_EQ (sounding().size(), 1u);
        EXPECT_EQ (sounding()[0].key, 60);
        EXPECT_EQ (sounding()[0].releasedFor, -1);
    }
}

TEST_F (CallbackFixture, ABlockWithoutChannelsHandlesItsMidiButRendersNothing)
{
    process ({ noteOn (1, 60, 100, 0), noteOff (1, 60, 10) }, 0);
    EXPECT_EQ (sounding(), std::vector<Sounding> ({ { 60, velocity100, 0, 0 } }));
}

// The voices render into the host's buffer in place of what it held, the effects run on their
// sum, and the output gain comes last: each output sample is the unity-gain sample times the gain,
// bit for bit, with the effects on.
TEST (AudioCallback, BlockIsRenderedInPlaceThenEffectsThenGain)
{
    const auto render = [] (float outputLevel, bool effectsOn)
    {
        QuoraneHalmoAudioProcessor processor;
        for (const char* id : { "chorus", "reverb", "sparkleGlowEnabled" })
            processor.parameters.getParameter (id)->setValueNotifyingHost (effectsOn ? 1.0f : 0.0f);
        processor.parameters.getParameter ("output")->setValueNotifyingHost (outputLevel);
        processor.prepareToPlay (sampleRate, blockSize);
        processor.engine.whiteNoiseState = Engine::whiteNoiseSeedConstant;
        processor.engine.glintNoiseState = Engine::glintNoiseSeedConstant;
        processor.engine.rndGeneratorStates = Engine::rndSeedConstants;

        juce::AudioBuffer<float> output (2, 8 * blockSize);
        for (int start = 0; start < output.getNumSamples(); start += blockSize)
        {
            // Whatever the host leaves in the buffer is replaced.
            juce::AudioBuffer<float> block (2, blockSize);
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.9f, blockSize);
            auto midi = start == 0 ? midiOf ({ noteOn (1, 60, 100, 10), noteOff (1, 60, 40) }) : juce::MidiBuffer();
            processor.processBlock (block, midi);
            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, start, block, ch, 0, blockSize);
        }
        return output;
    };

    const auto dry = render (outputUnityLevel, false);
    EXPECT_EQ (firstSoundingSample (dry), 10);

    const auto unity = render (outputUnityLevel, true);
    ASSERT_EQ (firstSoundingSample (unity), 10);
    EXPECT_GT (unity.getMagnitude (0, unity.getNumSamples()), 0.0f);
    bool effectsHeard = false;
    for (int ch = 0; ch < 2; ++ch)
        effectsHeard = effectsHeard || std::memcmp (unity.getReadPointer (ch), dry.getReadPointer (ch), sizeof (float) * (size_t) dry.getNumSamples()) != 0;
    EXPECT_TRUE (effectsHeard);

    struct Case
    {
        float level;
        float gain;
    };
    for (const auto& c : { Case { 0.0f, 0.0630957f }, Case { 1.0f, 2.8183829f } })
    {
        SCOPED_TRACE (c.level);
        const float gain = outputLevelToGain (c.level);
        EXPECT_NEAR (gain, c.gain, 1.0e-6f);
        const auto scaled = render (c.level, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < scaled.getNumSamples(); ++i)
                ASSERT_EQ (scaled.getSample (ch, i), unity.getSample (ch, i) * gain) << "channel " << ch << ", sample " << i;
    }
}

// The display the editor reads is published after the block's render.
TEST_F (CallbackFixture, TheDisplayShowsTheVoicesAsTheBlockLeftThem)
{
    process ({ noteOn (1, 60, 100, 24) });
    const auto display = processor.engine.copyVoiceDisplay();
    const auto shown = std::count_if (display.begin(), display.end(), [] (const VoiceDisplayRecord& v) { return v.active; });
    ASSERT_EQ (shown, 1);
    const auto& voice = *std::find_if (display.begin(), display.end(), [] (const VoiceDisplayRecord& v) { return v.active; });
    EXPECT_EQ (voice.note, 60);
    EXPECT_EQ (std::lround (voice.age * sampleRate), 40);
}

// A reset takes effect at the start of the block after its request, before the block's MIDI: the
// voices sounding until then stop, a note of that block sounds, and later blocks reset nothing.
TEST_F (CallbackFixture, ResetRequestedWhileRunningIsTakenByTheNextBlockOnly)
{
    process ({ noteOn (1, 50, 100, 0) });
    EXPECT_EQ (sounding(), std::vector<Sounding> ({ { 50, velocity100, 64, -1 } }));

    processor.requestEngineReset (-77);
    EXPECT_TRUE (processor.isEngineResetRequested());
    EXPECT_NE (processor.engine.settings.seed, -77);

    process ({ noteOn (1, 60, 100, 0) });
    EXPECT_EQ (sounding(), std::vector<Sounding> ({ { 60, velocity100, 64, -1 } }));
    EXPECT_FALSE (processor.isEngineResetRequested());
    EXPECT_EQ (processor.engine.settings.seed, -77);
    EXPECT_EQ (processor.engine.noteCounters[50], 0);

    process ({});
    EXPECT_EQ (sounding(), std::vector<Sounding> ({ { 60, velocity100, 128, -1 } }));
}

TEST (AudioCallback, ResetRequestedBeforeActivationIsTakenByPrepare)
{
    QuoraneHalmoAudioProcessor processor;
    processor.requestEngineReset (1234);

    processor.prepareToPlay (44100.0, 128);

    EXPECT_FALSE (processor.isEngineResetRequested());
    EXPECT_EQ (processor.engine.settings.seed, 1234);
    EXPECT_EQ (processor.engine.engineRandom.getSeed(), 1234);

    // The first blocks reset nothing: the note of the first still sounds in the second.
    juce::AudioBuffer<float> buffer (2, 128);
    auto midi = midiOf ({ noteOn (1, 60, 100, 0) });
    processor.processBlock (buffer, midi);
    processor.processBlock (buffer, midi);
    const auto& voices = processor.engine.voices;
    ASSERT_EQ (std::count_if (voices.begin(), voices.end(), [] (const SynthVoice& v) { return v.active; }), 1);
    const auto& voice = *std::find_if (voices.begin(), voices.end(), [] (const SynthVoice& v) { return v.active; });
    EXPECT_EQ (voice.note, 60);
    EXPECT_EQ (std::lround (voice.age * 44100.0), 256);
    EXPECT_EQ (processor.engine.settings.seed, 1234);
}

TEST (AudioCallback, PrepareRefreshesTheSnapshot)
{
    QuoraneHalmoAudioProcessor processor;
    auto* mode = processor.parameters.getParameter ("performanceMode");
    mode->setValueNotifyingHost (mode->convertTo0to1 (3.0f));

    auto* bypass = processor.parameters.getParameter ("modulationBypass");
    bypass->setValueNotifyingHost (1.0f);

    processor.prepareToPlay (44100.0, 128);

    EXPECT_EQ (processor.engine.performanceModeSetting, 3);
    EXPECT_EQ (processor.engine.modulationOff, 1);
    EXPECT_TRUE (processor.engine.settings.lfo2Enabled);
}

// The modulation-off switch follows "Modulation Bypass" from the block after each change: clear
// by default, set while the bypass is on, clear again once it is off, and as a restored state
// leaves the parameter.
TEST (AudioCallback, TheModulationSwitchFollowsTheBypassFromBlockToBlock)
{
    QuoraneHalmoAudioProcessor processor;
    auto* bypass = processor.parameters.getParameter ("modulationBypass");
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    const auto switchAfterABlock = [&]
    {
        processor.processBlock (buffer, midi);
        return processor.engine.modulationOff;
    };

    EXPECT_EQ (switchAfterABlock(), 0);
    bypass->setValueNotifyingHost (1.0f);
    EXPECT_EQ (processor.engine.modulationOff, 0); // not before the next block
    EXPECT_EQ (switchAfterABlock(), 1);
    EXPECT_EQ (switchAfterABlock(), 1);
    bypass->setValueNotifyingHost (0.0f);
    EXPECT_EQ (switchAfterABlock(), 0);

    juce::MemoryBlock bypassed, live;
    processor.getStateInformation (live);
    bypass->setValueNotifyingHost (1.0f);
    processor.getStateInformation (bypassed);

    processor.setStateInformation (live.getData(), (int) live.getSize());
    EXPECT_EQ (switchAfterABlock(), 0);
    processor.setStateInformation (bypassed.getData(), (int) bypassed.getSize());
    EXPECT_EQ (switchAfterABlock(), 1);
    processor.setStateInformation (live.getData(), (int) live.getSize());
    EXPECT_EQ (switchAfterABlock(), 0);
}

TEST (AudioCallback, ProcessingABlockAllocatesNothing)
{
    // Modulation live (the default) in stereo and mono, and bypassed.
    for (auto [channels, bypass] : { std::pair { 2, 0.0f }, std::pair { 1, 0.0f }, std::pair { 2, 1.0f } })
    {
        QuoraneHalmoAudioProcessor processor;
        ASSERT_TRUE (processor.setBusesLayout ({ {}, { channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo() } }));
        processor.parameters.getParameter ("modulationBypass")->setValueNotifyingHost (bypass);
        // Every effect stage on, then off for the last block, so that the stages' switch-off
        // clears run too.
        const auto setEffects = [&] (float value)
        {
            for (const char* id : { "chorus", "ensemble", "dimension", "reverb", "delayEnabled", "sparkleGlowEnabled" })
                processor.parameters.getParameter (id)->setValueNotifyingHost (value);
        };
        setEffects (1.0f);
        processor.prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> buffer (channels, 512);
        std::vector<juce::MidiBuffer> blocks (4);
        for (int note = 0; note < 40; ++note)
        {
            blocks[0].addEvent (juce::MidiMessage::noteOn (1 + note % 16, 30 + note, 0.7f), note * 12);
            blocks[1].addEvent (juce::MidiMessage::noteOff (1 + note % 16, 30 + note), 600 - note * 12);
        }
        blocks[1].addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 7);
        blocks[1].addEvent (juce::MidiMessage::pitchWheel (1, 9000), 9);
        const juce::uint8 sysex[] = { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xf7 };
        blocks[1].addEvent (sysex, sizeof (sysex), 11);
        blocks[2].addEvent (juce::MidiMessage::allNotesOff (1), 100);
        blocks[2].addEvent (juce::MidiMessage::allSoundOff (2), 200);

        processor.requestEngineReset (5);

        for (auto& midi : blocks)
        {
            if (&midi == &blocks.back())
                setEffects (0.0f);
            ScopedAllocationCount allocations;
            processor.processBlock (buffer, midi);
            EXPECT_EQ (allocations.count(), 0) << channels << " channels, bypass " << bypass;
        }
    }
}

TEST (AllocationCounter, SeesOperatorNewAndTheHeapBlocksOfJuce)
{
    // Calls the optimiser cannot drop: a direct operator new and a buffer that grows inside JUCE.
    long fromNew = 0, fromJuce = 0;
    {
        ScopedAllocationCount allocations;
        ::operator delete (::operator new (64));
        fromNew = allocations.count();
    }
    {
        juce::MidiBuffer midi;
        ScopedAllocationCount allocations;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);
        fromJuce = allocations.count();
    }
    EXPECT_EQ (fromNew, 1);
    EXPECT_GE (fromJuce, 1);
}
} // namespace audiocallbacktests
} // namespace
