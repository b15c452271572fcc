// The host's state restore with whatever a project file may hold: any bytes as the state block,
// any XML text inside a well-formed block, and real states of the instance with bytes changed.
// After a restore the instance must play within bounds, save a state that restores to the same
// parameters and identity, and fall silent after its notes.
//
// Input: a mode (1 byte), whether the instance is active during the restore (1 byte), the
// session (3 bytes), then by mode:
//   0: the rest is the state block itself;
//   1: the rest is XML text, put into a state block with the right header;
//   2: a count of parameter changes (1 byte) with a parameter (2 bytes) and value each, after
//      which the instance's own state is saved; then a count of byte edits (1 byte) with a
//      position (2 bytes) and a byte each, and the length field replaced by 4 bytes when the
//      next byte is odd.

#include "fuzz/FuzzHarness.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int phraseBlocks = 6;

juce::MemoryBlock stateBlockAround (const void* text, size_t size)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (size));
    out.write (text, size);
    out.writeByte (0);
    return block;
}

juce::MemoryBlock editedRealState (QuoraneHalmoAudioProcessor& processor, halmo::fuzz::InputReader& input)
{
    const auto& parameters = processor.getParameters();
    for (int c = input.byte(); c > 0 && ! input.atEnd(); --c)
        parameters[input.word() % parameters.size()]->setValueNotifyingHost (input.normalisedValue());

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    auto* bytes = static_cast<juce::uint8*> (state.getData());
    for (int e = input.byte(); e > 0 && ! input.atEnd(); --e)
    {
        const auto at = input.word() % state.getSize();
        bytes[at] = input.byte();
    }

    if (input.flag())
    {
        const auto length = input.quad();
        std::memcpy (bytes + 4, &length, 4);
    }
    return state;
}

struct Identity
{
    juce::int32 index;
    juce::String name, category;
    bool isFactory;

    explicit Identity (const QuoraneHalmoAudioProcessor& p)
        : index (p.currentPreset.index), name (p.currentPreset.name), category (p.currentPreset.category), isFactory (p.currentPreset.isFactory)
    {
    }

    bool operator== (const Identity& o) const { return index == o.index && name == o.name && category == o.category && isFactory == o.isFactory; }
};

std::vector<float> parameterValues (QuoraneHalmoAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

// What a restore leaves must survive the host's next save and restore unchanged.
void checkSaveRestoresTheSame (QuoraneHalmoAudioProcessor& processor)
{
    const auto values = parameterValues (processor);
    const Identity identity (processor);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    const auto again = parameterValues (processor);
    for (size_t i = 0; i < values.size(); ++i)
        if (! (again[i] == values[i]) && ! (std::isnan (again[i]) && std::isnan (values[i])))
            halmo::fuzz::fail ("parameter " + processor.getParameters()[(int) i]->getName (64) + " was " + juce::String (values[i], 9)
                               + " and restores as " + juce::String (again[i], 9));
    if (! (Identity (processor) == identity))
        halmo::fuzz::fail ("the preset identity changed in a save and restore");
}
} // namespace

HALMO_FUZZ_TARGET (input)
{
    using namespace halmo::fuzz;

    auto& processor = freshInstance();
    const int mode = input.byte() % 3;
    const bool activeDuringRestore = input.flag();
    const auto session = readSession (input);

    if (activeDuringRestore)
        activate (processor, session);
    CheckedHost host (processor, session);

    juce::MidiBuffer chord;
    for (int key : { 36, 60, 64, 67, 96 })
        chord.addEvent (juce::MidiMessage::noteOn (1, key, 0.8f), 0);
    if (activeDuringRestore)
        host.process (chord, session.maximumBlockSize);

    juce::MemoryBlock state;
    if (mode == 0)
    {
        std::size_t count = input.remaining();
        const auto* bytes = input.take (count);
        state.append (bytes, count);
    }
    else if (mode == 1)
    {
        std::size_t count = input.remaining();
        const auto* bytes = input.take (count);
        state = stateBlockAround (bytes, count);
    }
    else
    {
        state = editedRealState (processor, input);
    }

    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    checkSaveRestoresTheSame (processor);

    if (! activeDuringRestore)
        activate (processor, session);

    for (int b = 0; b < phraseBlocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi = chord;
        host.process (midi, session.maximumBlockSize);
    }

    host.ringOut();
}
