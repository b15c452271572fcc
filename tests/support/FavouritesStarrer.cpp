// A process of its own for the favourites tests: stars factory sounds one after another, as a
// user clicking the star in an instance of the plug-in would, while another such process does the
// same. Usage: halmo_favourites_starrer <first index> <count> <start file>. It builds its
// processor (under the HOME it was started with), creates "<start file>.ready-<first index>",
// waits for the start file to exist, then loads and stars sounds first .. first + count - 1.
// Exits with 0 when every toggle added its star.

#include "core/PluginProcessor.h"

#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    if (argc != 4)
        return 2;

    const int first = juce::String (argv[1]).getIntValue();
    const int count = juce::String (argv[2]).getIntValue();
    const juce::File start (juce::String::fromUTF8 (argv[3]));

    const juce::ScopedJuceInitialiser_GUI juce;
    QuoraneHalmoAudioProcessor processor;

    if (! start.getSiblingFile (start.getFileName() + ".ready-" + juce::String (first)).create())
        return 3;

    // Bounded: a test that never gives the start leaves no process behind.
    for (int waited = 0; ! start.exists(); ++waited)
    {
        if (waited > 30000)
            return 4;
        juce::Thread::sleep (1);
    }

    bool allAdded = true;
    for (int index = first; index < first + count; ++index)
    {
        processor.presetLibrary.loadPresetByIndex (index);
        allAdded = processor.presetLibrary.toggleCurrentPresetFavourite() && allAdded;
    }
    return allAdded ? 0 : 1;
}
