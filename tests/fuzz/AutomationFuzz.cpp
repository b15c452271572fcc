// Parameter automation as a host sends it: normalised values anywhere in 0..1, the extremes
// included, changed before every block while notes sound.
//
// Input: session (3 bytes); the notes held from the first block (a count 0..4, then key and
// velocity bytes each); then blocks until the input ends, each: its length (1 byte), a count of
// changes (1 byte), and per change a parameter (2 bytes, any of them) and a value (1 byte code,
// or 1 + 2 bytes). A count of 255 sets every parameter that block, from a generator seeded by
// the next 4 bytes, a quarter of them at an extreme.

#include "fuzz/FuzzHarness.h"

namespace
{
constexpr int maximumBlocks = 48;
constexpr int maximumNotes = 4;
constexpr int everyParameter = 255;

float generatedValue (juce::Random& random)
{
    const int roll = random.nextInt (8);
    return roll == 0 ? 0.0f : roll == 1 ? 1.0f : random.nextFloat();
}
} // namespace

HALMO_FUZZ_TARGET (input)
{
    using namespace halmo::fuzz;

    auto& processor = freshInstance();
    const auto session = readSession (input);
    activate (processor, session);
    CheckedHost host (processor, session);

    const auto& parameters = processor.getParameters();
    const int parameterCount = parameters.size();

    juce::MidiBuffer notes;
    for (int n = input.byte() % (maximumNotes + 1); n > 0; --n)
    {
        const int key = input.byte() % 128;
        notes.addEvent (juce::MidiMessage::noteOn (1, key, static_cast<juce::uint8> (1 + input.byte() % 127)), 0);
    }
    bool first = true;

    while (! input.atEnd() && host.blocksProcessed() < maximumBlocks)
    {
        const int length = readBlockLength (input, session);
        const int count = input.byte();

        // The changes are read before the block, so the callback itself only applies them.
        std::vector<std::pair<juce::AudioProcessorParameter*, float>> changes;
        if (count == everyParameter)
        {
            juce::Random random (static_cast<juce::int64> (input.quad()));
            for (auto* parameter : parameters)
                changes.emplace_back (parameter, generatedValue (random));
        }
        else
        {
            for (int c = 0; c < count && ! input.atEnd(); ++c)
            {
                auto* parameter = parameters[input.word() % parameterCount];
                changes.emplace_back (parameter, input.normalisedValue());
            }
        }

        juce::MidiBuffer midi;
        if (first)
            midi = notes;
        first = false;

        host.process (midi, length, [&changes] {
            for (const auto& [parameter, value] : changes)
                automate (*parameter, value);
        });
    }

    host.ringOut();
}
