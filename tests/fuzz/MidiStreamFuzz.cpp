// MIDI as a host may deliver it: notes at any key and velocity byte, controllers, raw byte runs
// (running status, stray data bytes, system-exclusive messages cut short or long) and events at
// any sample position, inside the block or far outside it, in blocks of any length.
//
// Input: session (3 bytes), performance mode (1 byte), then blocks until the input ends, each:
// its length (1 byte), a count of events (1 byte, 0..31), and per event a kind (1 byte), a
// position (1 byte, or 1 + 4 bytes for any 32-bit position) and the kind's bytes.

#include "fuzz/FuzzHarness.h"

namespace
{
constexpr int maximumBlocks = 48;

int readPosition (halmo::fuzz::InputReader& input, int length)
{
    const auto code = input.byte();
    if (code == 0xff)
        return static_cast<int> (input.quad());
    return code % (length + 1);
}

// A raw byte stream as a MIDI port delivers it, split into messages the way JUCE's MIDI input
// does: running status and system-exclusive messages included.
void addByteStream (juce::MidiBuffer& midi, const std::uint8_t* bytes, int count, int position)
{
    juce::uint8 lastStatus = 0;
    while (count > 0)
    {
        int used = 0;
        const juce::MidiMessage message (bytes, count, used, lastStatus, 0.0, false);
        if (used <= 0)
            break;
        if (message.getRawDataSize() > 0)
            midi.addEvent (message, position);
        lastStatus = message.getRawData()[0] < 0xf0 ? message.getRawData()[0] : lastStatus;
        bytes += used;
        count -= used;
    }
}
} // namespace

HALMO_FUZZ_TARGET (input)
{
    using namespace halmo::fuzz;

    auto& processor = freshInstance();
    const auto session = readSession (input);

    auto* mode = processor.parameters.getParameter ("performanceMode");
    mode->setValueNotifyingHost (mode->convertTo0to1 (static_cast<float> (input.byte() % 4)));

    activate (processor, session);
    CheckedHost host (processor, session);

    while (! input.atEnd() && host.blocksProcessed() < maximumBlocks)
    {
        const int length = readBlockLength (input, session);
        juce::MidiBuffer midi;

        for (int events = input.byte() % 32; events > 0 && ! input.atEnd(); --events)
        {
            const auto kind = input.byte();
            const int position = readPosition (input, length);
            const auto channel = static_cast<juce::uint8> (kind >> 4);

            switch (kind % 4)
            {
                case 0: // note-on or note-off, key and velocity bytes as they come (above 127 too)
                {
                    const juce::uint8 bytes[] = { static_cast<juce::uint8> (((kind & 4) != 0 ? 0x80 : 0x90) | channel), input.byte(), input.byte() };
                    midi.addEvent (bytes, 3, position);
                    break;
                }
                case 1: // controller: all-notes-off and all-sound-off among them
                {
                    const juce::uint8 bytes[] = { static_cast<juce::uint8> (0xb0 | channel), input.byte(), input.byte() };
                    midi.addEvent (bytes, 3, position);
                    break;
                }
                case 2: // one event of raw bytes, whatever they are
                {
                    std::size_t count = 1 + input.byte() % 16;
                    const auto* bytes = input.take (count);
                    // Near the input's end nothing may be left; JUCE reads the first byte of
                    // an event whatever its length, so an empty one is never handed over.
                    if (count > 0)
                        midi.addEvent (bytes, static_cast<int> (count), position);
                    break;
                }
                default: // a run of bytes from a MIDI port
                {
                    std::size_t count = input.byte();
                    const auto* bytes = input.take (count);
                    addByteStream (midi, bytes, static_cast<int> (count), position);
                    break;
                }
            }
        }

        host.process (midi, length);
    }

    host.ringOut();
}
