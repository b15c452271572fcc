#include "fuzz/FuzzHarness.h"

#include "core/OutputLevel.h"

#include <algorithm>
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
// within moments of its envelopes. The effects then ring on: the echo feeds back at most 0.78 per
// repeat of at most 1.2 s (plus 6.5 ms of modulation) and stops once its lines and output are
// below -90 dB, which from full level takes under 45 repeats (about 55 s); the reverb, fed until
// the echo stops, loses at least 0.9786 per pass of its longest comb (37 ms), about 5 dB a
// second, and stops at -90 dB of its output, under 30 s from any level it can reach. Past all
// three the output must have fallen silent.
constexpr double longestTailSeconds = 32.0 + 60.0 + 30.0;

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
    float peak = 2.05f * largestCoreGain * mapping;

    // The effects chain, stage by stage, from the largest peak p of its input:
    // - the split stage blends 0.34 of three saturated bands (at most 0.96 + 0.98 + 0.84) into
    //   0.66 of the dry signal: at most max (p, 2.78);
    // - the chorus's wet signal comes from a delay line fed back by 0.06: at most p / 0.94;
    // - ensemble, dimension and glass and glow blend or end in tanh: at most max (p, 1);
    // - the echo adds at most 0.7 of its output, whose lines hold tanh / drive (at most 1),
    //   widened by up to 1.28 and scaled by up to 1.02: p + 0.7 x 2.28 x 1.02;
    // - the full reverb mixes at most 0.76 of its wet signal into 0.24 of the dry one. Its input
    //   is 0.015 (L + R); each of its eight combs feeds back at most 0.9786, so holds at most
    //   0.03 p / 0.0214; each of its four all-passes at most triples its input; the two wet
    //   gains add to 3, and "Cloud" widens the side by 1.16: at most 0.03 / 0.0214 x 8 x 81 x 3
    //   x 2.16 p, about 5900 p. (That is a bound for any input; a musical one stays far below.)
    //   The light reverb stays below it (at most 1.78 p).
    peak = std::max (peak, 2.78f) / 0.94f;
    peak = std::max (peak, 1.0f) + 0.7f * 2.28f * 1.02f;
    if (session.channels == 2)
        peak *= 0.24f + 0.76f * (0.03f / 0.0214f * 8.0f * 81.0f * 3.0f * 2.16f);
    return peak * outputLevelToGain (1.0f) * 1.0001f;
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
    for (int key = 0; key < Engine::numNoteKeys; ++key)
        for (int n = 0; n < processor.engine.noteCounters[static_cast<size_t> (key)]; ++n)
            noteOffs.addEvent (juce::MidiMessage::noteOff (1, key), 0);

    const auto longest = static_cast<std::int64_t> (longestTailSeconds * session.sampleRate);
    const int length = session.maximumBlockSize;
    process (noteOffs, length);

    for (std::int64_t rendered = length; rendered <= longest; rendered += length)
    {
        juce::MidiBuffer none;
        process (none, length);

        const bool voicesEnded = std::none_of (processor.engine.voices.begin(), processor.engine.voices.end(), [] (const SynthVoice& v) { return v.active; });
        if (voicesEnded && block.getMagnitude (0, length) <= silenceLevel)
            return;
    }

    fail ("still sounding " + juce::String (longestTailSeconds) + " s after the last note-off");
}
} // namespace halmo::fuzz
