#include "fuzz/FuzzHarness.h"

#include "core/OutputLevel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace halmo::fuzz
{
namespace
{
// The longest envelope release any setting gives is 30 s (the filter envelope's); a voice ends
// within moments of its envelopes. Past that the output must have fallen silent.
constexpr double longestTailSeconds = 32.0;

// Below this every sample of a block counts as silence (-120 dB).
constexpr float silenceLevel = 1.0e-6f;

// The instance of this process, with what it takes to hand it out afresh for each input.
struct FuzzProcess
{
    FuzzProcess()
    {
        // A home folder of its own, so the preset folder and favourites of a real user are
        // never read or written.
        home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("halmo-fuzz-" + juce::String (static_cast<int> (getpid())));
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        juceRuntime = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        instance = std::make_unique<QuoraneHalmoAudioProcessor>();
        instance->getStateInformation (newInstanceState);
    }

    ~FuzzProcess()
    {
        instance.reset();
        juceRuntime.reset();
        home.deleteRecursively();
    }

    // Every parameter and the preset identity as a new instance has them; releasing clears the
    // note counters and voices, and the next activation sizes everything again.
    QuoraneHalmoAudioProcessor& fresh()
    {
        instance->releaseResources();
        instance->setStateInformation (newInstanceState.getData(), static_cast<int> (newInstanceState.getSize()));
        return *instance;
    }

    juce::File home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceRuntime;
    std::unique_ptr<QuoraneHalmoAudioProcessor> instance;
    juce::MemoryBlock newInstanceState;
};
} // namespace

//==============================================================================================
std::uint8_t InputReader::byte() noexcept
{
    return position < size ? data[position++] : 0;
}

std::uint16_t InputReader::word() noexcept
{
    const auto low = byte();
    return static_cast<std::uint16_t> (low | (byte() << 8));
}

std::uint32_t InputReader::quad() noexcept
{
    const std::uint32_t low = word();
    return low | (static_cast<std::uint32_t> (word()) << 16);
}

int InputReader::between (int lowest, int highest) noexcept
{
    const auto span = static_cast<std::uint32_t> (static_cast<std::int64_t> (highest) - lowest) + 1u;
    const std::uint32_t raw = span <= 0x100u ? byte() : span <= 0x10000u ? word() : quad();
    return static_cast<int> (lowest + static_cast<std::int64_t> (span == 0 ? raw : raw % span));
}

float InputReader::normalisedValue() noexcept
{
    switch (byte())
    {
        case 0: return 0.0f;
        case 1: return 1.0f;
        case 2: return std::nextafter (0.0f, 1.0f);
        case 3: return std::nextafter (1.0f, 0.0f);
        default: return static_cast<float> (word()) / 65535.0f;
    }
}

const std::uint8_t* InputReader::take (std::size_t& count) noexcept
{
    count = std::min (count, remaining());
    const auto* start = data + position;
    position += count;
    return start;
}

//==============================================================================================
Session readSession (InputReader& input) noexcept
{
    static constexpr double rates[] = { 44100.0, 48000.0, 96000.0, 22050.0, 88200.0, 192000.0, 32000.0, 16000.0 };
    static constexpr int blockSizes[] = { 512, 64, 128, 256, 1024, 32, 2048, 4096, 1, 2, 3, 7, 100, 441, 480, 997 };

    Session session;
    session.sampleRate = rates[input.byte() % std::size (rates)];
    session.maximumBlockSize = blockSizes[input.byte() % std::size (blockSizes)];
    session.channels = (input.byte() & 1) != 0 ? 1 : 2;
    return session;
}

int readBlockLength (InputReader& input, const Session& session) noexcept
{
    const auto code = input.byte();
    return code < 192 ? session.maximumBlockSize : code % (session.maximumBlockSize + 1);
}

QuoraneHalmoAudioProcessor& freshInstance()
{
    static FuzzProcess process;
    return process.fresh();
}

void activate (QuoraneHalmoAudioProcessor& processor, const Session& session)
{
    const auto layout = session.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    if (! processor.setBusesLayout ({ {}, { layout } }))
        fail ("the output layout was refused");

    processor.prepareToPlay (session.sampleRate, session.maximumBlockSize);
    processor.requestEngineReset (processor.getPendingSeed());
}

void automate (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    parameter.setValue (normalisedValue);
    parameter.sendValueChangedMessageToListeners (normalisedValue);
}

void fail (const juce::String& what)
{
    std::fprintf (stderr, "\n==== fuzz check failed: %s\n", what.toRawUTF8());
    std::fflush (stderr);
    std::abort();
}

//==============================================================================================
CheckedHost::CheckedHost (QuoraneHalmoAudioProcessor& p, const Session& s)
    : processor (p), session (s), storage (s.channels, s.maximumBlockSize)
{
}

float CheckedHost::outputBound() const
{
    // The master stage ends each side in tanh times 2.05 x the core gain (master trim never
    // exceeds 1); a mono output carries 0.7071 (L + R); the output level adds up to +9 dB.
    // An effect that can raise the level must raise this bound with it.
    const float largestCoreGain = processor.parameters.getParameterRange ("gain").end;
    const float mapping = session.channels == 1 ? 2.0f * 0.7071f : 1.0f;
    return 2.05f * largestCoreGain * mapping * outputLevelToGain (1.0f) * 1.0001f;
}

void CheckedHost::startBlock (int length)
{
    if (length < 0 || length > session.maximumBlockSize)
        fail ("block of " + juce::String (length) + " samples outside the session's largest block");

    // Whatever the host leaves in its buffer must be written over.
    for (int ch = 0; ch < storage.getNumChannels(); ++ch)
        juce::FloatVectorOperations::fill (storage.getWritePointer (ch), std::nanf (""), storage.getNumSamples());

    block.setDataToReferTo (storage.getArrayOfWritePointers(), storage.getNumChannels(), 0, length);
}

void CheckedHost::checkBlock (juce::MidiBuffer& midi, long allocations)
{
    const auto where = "block " + juce::String (blocks) + " (" + juce::String (block.getNumSamples()) + " samples at "
                       + juce::String (session.sampleRate) + " Hz, " + juce::String (session.channels) + " channels): ";
    ++blocks;

    if (allocations != 0)
        fail (where + juce::String (allocations) + " allocations in the audio callback");
    if (! midi.isEmpty())
        fail (where + "the MIDI buffer came back with events");

    const float bound = outputBound();
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
    {
        const float* samples = block.getReadPointer (ch);
        for (int i = 0; i < block.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]) || std::abs (samples[i]) > bound)
                fail (where + "sample " + juce::String (i) + " of channel " + juce::String (ch) + " is "
                      + juce::String (samples[i], 9) + ", outside +-" + juce::String (bound));
    }
}

void CheckedHost::ringOut()
{
    juce::MidiBuffer noteOffs;
    for (int key = 0; key < QuoraneHalmoAudioProcessor::numNoteKeys; ++key)
        for (int n = 0; n < processor.noteCounters[static_cast<size_t> (key)]; ++n)
            noteOffs.addEvent (juce::MidiMessage::noteOff (1, key), 0);

    const auto longest = static_cast<std::int64_t> (longestTailSeconds * session.sampleRate);
    const int length = session.maximumBlockSize;
    process (noteOffs, length);

    for (std::int64_t rendered = length; rendered <= longest; rendered += length)
    {
        juce::MidiBuffer none;
        process (none, length);

        const bool voicesEnded = std::none_of (processor.voices.begin(), processor.voices.end(), [] (const SynthVoice& v) { return v.active; });
        if (voicesEnded && block.getMagnitude (0, length) <= silenceLevel)
            return;
    }

    fail ("still sounding " + juce::String (longestTailSeconds) + " s after the last note-off");
}
} // namespace halmo::fuzz
