#include "core/AllocationCounter.h"
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace
{
namespace audiocallbacktests
{
namespace
{
// The engine calls of processBlock as text, in order. Notes, releases and render stretches are
// always logged; the frame of the block (reset, settings, effects, publishing) only on request.
struct CallLog : EngineCallObserver
{
    void onResetEngine() override { addFrame ("reset"); }
    void onUpdateEngineSettings() override { addFrame ("settings"); }
    void onNoteOn (int key, float velocity) override { calls.add ("on " + juce::String (key) + " " + juce::String (velocity, 6)); }
    void onNoteOff (int key) override { calls.add ("off " + juce::String (key)); }
    void onReleaseAllVoices() override { calls.add ("release all"); }

    void onRenderVoices (juce::AudioBuffer<float>& stretch, int startSample) override
    {
        calls.add ("render " + juce::String (startSample) + " " + juce::String (stretch.getNumSamples()));
        stretchStarts.push_back (stretch.getNumChannels() > 0 ? stretch.getReadPointer (0) : nullptr);

        // Stands in for the voices, so that what the callback does with the stretch shows
        // whatever the engine rendered into it.
        for (int ch = 0; ch < stretch.getNumChannels(); ++ch)
            for (int i = 0; i < stretch.getNumSamples(); ++i)
                stretch.setSample (ch, i, voiceLevel);
    }

    void onProcessEffects (juce::AudioBuffer<float>&, float peak) override
    {
        dryPeak = peak;
        addFrame ("effects");
    }

    void onPublishDisplayData() override { addFrame ("publish"); }

    void addFrame (const juce::String& call)
    {
        if (logFrame)
            calls.add (call);
    }

    bool logFrame = false;
    float voiceLevel = 0.0f; // what the "voices" leave in each stretch
    juce::StringArray calls;
    std::vector<const float*> stretchStarts;
    float dryPeak = -1.0f;
};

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

// A prepared processor with a log attached.
struct CallbackFixture : ::testing::Test
{
    static constexpr int blockSize = 64;

    CallbackFixture()
    {
        processor.prepareToPlay (48000.0, blockSize);
        processor.engineCallObserver = &log;
    }

    ~CallbackFixture() override { processor.engineCallObserver = nullptr; }

    void process (const std::vector<Event>& events, int channels = 2, int samples = blockSize)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        auto midi = midiOf (events);
        processor.processBlock (buffer, midi);
        EXPECT_TRUE (midi.isEmpty());
    }

    QuoraneHalmoAudioProcessor processor;
    CallLog log;
};
} // namespace

TEST_F (CallbackFixture, MidiReachesTheEngineAtItsPositions)
{
    struct Case
    {
        const char* what;
        std::vector<Event> events;
        std::vector<const char*> calls;
    };

    const Case cases[] = {
        { "note-on with velocity 0 is a note-off",
          { noteOn (1, 60, 100, 0), noteOn (1, 60, 0, 20) },
          { "on 60 0.787402", "render 0 20", "off 60", "render 20 44" } },
        { "one key on two channels sounds once and ends with its last note-off",
          { noteOn (1, 60, 127, 0), noteOn (2, 60, 90, 8), noteOff (1, 60, 16), noteOff (2, 60, 24) },
          { "on 60 1.000000", "render 0 8", "render 8 8", "render 16 8", "off 60", "render 24 40" } },
        { "a note-off for a silent key still reaches the engine",
          { noteOff (3, 70, 0) },
          { "off 70", "render 0 64" } },
        { "the sustain pedal is ignored",
          { noteOn (1, 60, 1, 0), controller (64, 127, 10), noteOff (1, 60, 20), controller (64, 0, 30) },
          { "on 60 0.007874", "render 0 10", "render 10 10", "off 60", "render 20 10", "render 30 34" } },
        { "all-notes-off releases every voice and forgets the held keys",
          { noteOn (1, 60, 100, 0), noteOn (2, 60, 100, 0), controller (123, 0, 5), noteOn (1, 60, 100, 10) },
          { "on 60 0.787402", "render 0 5", "release all", "render 5 5", "on 60 0.787402", "render 10 54" } },
        { "all-sound-off releases too",
          { noteOn (1, 61, 100, 0), controller (120, 0, 5), noteOff (1, 61, 6) },
          { "on 61 0.787402", "render 0 5", "release all", "render 5 1", "off 61", "render 6 58" } },
        { "events before the block act at its start, events past it after its end",
          { noteOn (1, 60, 100, -5), noteOff (1, 60, blockSize + 10) },
          { "on 60 0.787402", "render 0 64", "off 60" } },
        { "a note-on and note-off at one position render nothing between them",
          { noteOn (1, 60, 100, 10), noteOff (1, 60, 10) },
          { "render 0 10", "on 60 0.787402", "off 60", "render 10 54" } },
        { "rendering splits exactly at event positions",
          { noteOn (1, 40, 100, 0), noteOn (1, 41, 100, 17), noteOn (1, 42, 100, 17), noteOn (1, 43, 100, 63) },
          { "on 40 0.787402", "render 0 17", "on 41 0.787402", "on 42 0.787402", "render 17 46", "on 43 0.787402", "render 63 1" } },
        { "a key byte beyond 127 plays key 127",
          { { { 0x90, 200, 100 }, 3 } },
          { "render 0 3", "on 127 0.787402", "render 3 61" } },
        { "other messages are ignored",
          { { { 0xe0, 0, 64 }, 1 }, { { 0xd0, 100 }, 2 }, { { 0xc0, 5 }, 3 }, controller (7, 100, 4), { { 0xf0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xf7 }, 5 } },
          { "render 0 1", "render 1 1", "render 2 1", "render 3 1", "render 4 1", "render 5 59" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.releaseResources();
        processor.prepareToPlay (48000.0, blockSize);
        log.calls.clear();

        process (c.events);

        juce::StringArray expected;
        for (const auto* call : c.calls)
            expected.add (call);
        EXPECT_EQ (log.calls, expected) << log.calls.joinIntoString (" | ");
    }
}

TEST_F (CallbackFixture, KeyCountSaturatesAtSixtyFourAndCarriesAcrossBlocks)
{
    std::vector<Event> ons;
    for (int i = 0; i < 65; ++i)
        ons.push_back (noteOn (1 + i % 16, 60, 100, i % blockSize));
    process (ons);
    const auto noteOns = std::count_if (log.calls.begin(), log.calls.end(), [] (const juce::String& call) { return call.startsWith ("on "); });
    EXPECT_EQ (noteOns, 1);
    EXPECT_EQ (processor.engine.noteCounters[60], 64);

    std::vector<Event> offs;
    for (int i = 0; i < 63; ++i)
        offs.push_back (noteOff (1, 60, i));
    log.calls.clear();
    process (offs);
    EXPECT_EQ (log.calls.indexOf ("off 60"), -1);

    log.calls.clear();
    process ({ noteOff (1, 60, 0) });
    EXPECT_EQ (log.calls, juce::StringArray ({ "off 60", "render 0 64" }));
}

TEST_F (CallbackFixture, ABlockWithoutChannelsHandlesItsMidiButRendersNothing)
{
    process ({ noteOn (1, 60, 100, 0), noteOff (1, 60, 10) }, 0);
    EXPECT_EQ (log.calls, juce::StringArray ({ "on 60 0.787402", "off 60" }));
    EXPECT_EQ (log.dryPeak, 0.0f);
}

TEST_F (CallbackFixture, BlockIsRenderedInPlaceThenEffectsThenGain)
{
    log.logFrame = true;
    log.voiceLevel = 0.5f;

    // With every stage off the chain leaves the block as the voices left it.
    for (const char* id : { "chorus", "reverb", "sparkleGlowEnabled" })
        processor.parameters.getParameter (id)->setValueNotifyingHost (0.0f);

    struct Case
    {
        float outputNormalised;
        float gain;
    };

    auto* output = processor.parameters.getParameter ("output");
    const Case cases[] = { { output->getDefaultValue(), 1.0f }, { 0.0f, 0.0630957f }, { 1.0f, 2.8183829f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.outputNormalised);
        output->setValueNotifyingHost (c.outputNormalised);
        log.calls.clear();
        log.stretchStarts.clear();

        // Whatever the host leaves in the buffer is replaced.
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.9f, blockSize);

        auto midi = midiOf ({ noteOn (1, 60, 100, 10), noteOff (1, 60, 40) });
        processor.processBlock (buffer, midi);

        EXPECT_EQ (log.calls, juce::StringArray ({ "render 0 10", "on 60 0.787402", "render 10 30", "off 60", "render 40 24", "effects", "publish" }));
        ASSERT_EQ (log.stretchStarts.size(), 3u);
        EXPECT_EQ (log.stretchStarts[0], buffer.getReadPointer (0));
        EXPECT_EQ (log.stretchStarts[1], buffer.getReadPointer (0) + 10);
        EXPECT_EQ (log.stretchStarts[2], buffer.getReadPointer (0) + 40);
        EXPECT_EQ (log.dryPeak, 0.5f);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_NEAR (buffer.getSample (ch, i), 0.5f * c.gain, 1.0e-6f) << ch << " " << i;

        // Unity gain leaves the block exactly as the effects left it.
        if (c.gain == 1.0f)
            EXPECT_EQ (buffer.getSample (1, blockSize - 1), 0.5f);
    }
}

TEST_F (CallbackFixture, ResetRequestedWhileRunningIsTakenByTheNextBlockOnly)
{
    log.logFrame = true;
    process ({});
    EXPECT_EQ (log.calls, juce::StringArray ({ "render 0 64", "effects", "publish" }));

    processor.requestEngineReset (-77);
    EXPECT_TRUE (processor.isEngineResetRequested());
    EXPECT_NE (processor.engine.settings.seed, -77);

    log.calls.clear();
    process ({ noteOn (1, 60, 100, 0) });
    EXPECT_EQ (log.calls, juce::StringArray ({ "reset", "settings", "on 60 0.787402", "render 0 64", "effects", "publish" }));
    EXPECT_FALSE (processor.isEngineResetRequested());
    EXPECT_EQ (processor.engine.settings.seed, -77);

    log.calls.clear();
    process ({});
    EXPECT_EQ (log.calls.indexOf ("reset"), -1);
}

TEST (AudioCallback, ResetRequestedBeforeActivationIsTakenByPrepare)
{
    QuoraneHalmoAudioProcessor processor;
    processor.requestEngineReset (1234);

    processor.prepareToPlay (44100.0, 128);

    EXPECT_FALSE (processor.isEngineResetRequested());
    EXPECT_EQ (processor.engine.settings.seed, 1234);
    EXPECT_EQ (processor.engine.engineRandom.getSeed(), 1234);

    CallLog log;
    log.logFrame = true;
    processor.engineCallObserver = &log;
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    processor.engineCallObserver = nullptr;

    EXPECT_EQ (log.calls.indexOf ("reset"), -1);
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
