#pragma once

#include "core/AllocationCounter.h"
#include "core/PluginProcessor.h"

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: an input read as a stream of choices, the one plug-in instance
// of the process put back to a new instance's state for each input, and the checks that every
// case must pass. A failed check prints what broke and aborts; libFuzzer and the plain driver
// both report that as a crash and keep the input.
//
// A target is one source file:
//
//     #include "fuzz/FuzzHarness.h"
//
//     HALMO_FUZZ_TARGET (input)
//     {
//         auto& processor = halmo::fuzz::freshInstance();
//         ... read choices with input.byte(), input.between (lo, hi) ...
//     }
//
// plus one line in tests/fuzz/CMakeLists.txt, with its seed corpus in tests/fuzz/corpus/<name>.
namespace halmo::fuzz
{
// Reads an input front to back. Past its end every read gives 0, so any input is a whole case.
class InputReader
{
public:
    InputReader (const std::uint8_t* bytes, std::size_t count) noexcept : data (bytes), size (count) {}

    bool atEnd() const noexcept { return position >= size; }
    std::size_t remaining() const noexcept { return size - position; }

    std::uint8_t byte() noexcept;
    std::uint16_t word() noexcept;   // little-endian
    std::uint32_t quad() noexcept;   // little-endian
    bool flag() noexcept { return (byte() & 1) != 0; }

    // A whole number in lowest..highest (both included).
    int between (int lowest, int highest) noexcept;

    // A normalised parameter value in 0..1. The two extremes and the values next to them come
    // from codes of their own, so a mutation reaches them as easily as any other value.
    float normalisedValue() noexcept;

    // Up to `count` bytes in place (fewer near the end); `count` becomes the number taken.
    const std::uint8_t* take (std::size_t& count) noexcept;

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

// How the host runs the instance for one input.
struct Session
{
    double sampleRate = 48000.0;
    int maximumBlockSize = 512;
    int channels = 2;
};

// A common sample rate, a largest block of 1 to 4096 samples and a mono or stereo output.
Session readSession (InputReader& input) noexcept;

// The length of the next block: 0 .. the session's largest block, mostly the largest.
int readBlockLength (InputReader& input, const Session& session) noexcept;

// The process's one instance, released and restored to the parameters and preset identity of a
// new instance. It runs with a home folder of its own, so no input touches the user's files.
QuoraneHalmoAudioProcessor& freshInstance();

// Sets the output layout and activates the instance; the first block then starts the engine
// afresh, so no input inherits the last one's voices, noise or smoothing.
void activate (QuoraneHalmoAudioProcessor& processor, const Session& session);

// Sets a parameter as a host's automation does, from the audio thread before a block.
void automate (juce::AudioProcessorParameter& parameter, float normalisedValue);

// Prints what broke and aborts.
[[noreturn]] void fail (const juce::String& what);

// Runs blocks through the audio callback as a host does and checks each one: nothing is
// allocated on the audio thread, every sample is finite and within the largest level the
// master stage and output gain can give, and the MIDI buffer comes back empty.
class CheckedHost
{
public:
    CheckedHost (QuoraneHalmoAudioProcessor& processor, const Session& session);

    // One block of `length` samples (at most the session's largest block). `beforeBlock` runs
    // inside the checked callback first, as a host's parameter changes do.
    template <typename BeforeBlock>
    void process (juce::MidiBuffer& midi, int length, BeforeBlock&& beforeBlock);
    void process (juce::MidiBuffer& midi, int length)
    {
        process (midi, length, [] {});
    }

    // Ends the input as a host ends playback: a note-off for every note still counted, then
    // blocks until the voices have ended and the output is silent. Fails if that takes longer
    // than the longest tail any setting can give.
    void ringOut();

    // The largest absolute sample the output can carry in this session.
    float outputBound() const;

    int blocksProcessed() const noexcept { return blocks; }

private:
    void startBlock (int length);
    void checkBlock (juce::MidiBuffer& midi, long allocations);

    QuoraneHalmoAudioProcessor& processor;
    Session session;
    juce::AudioBuffer<float> storage;
    juce::AudioBuffer<float> block;
    int blocks = 0;
};

template <typename BeforeBlock>
void CheckedHost::process (juce::MidiBuffer& midi, int length, BeforeBlock&& beforeBlock)
{
    startBlock (length);
    long allocations = 0;
    {
        ScopedAllocationCount count;
        beforeBlock();
        processor.processBlock (block, midi);
        allocations = count.count();
    }
    checkBlock (midi, allocations);
}
} // namespace halmo::fuzz

// Defines the target's libFuzzer entry point; the body reads the input through `reader`.
#define HALMO_FUZZ_TARGET(reader)                                                                    \
    static void halmoFuzzOne (halmo::fuzz::InputReader& reader);                                     \
    extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)              \
    {                                                                                                \
        halmo::fuzz::InputReader input (data, size);                                                 \
        halmoFuzzOne (input);                                                                        \
        return 0;                                                                                    \
    }                                                                                                \
    static void halmoFuzzOne (halmo::fuzz::InputReader& reader)
