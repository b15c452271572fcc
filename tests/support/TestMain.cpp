// Every test process runs with a home folder of its own, inside the one the test runner set, so
// tests never see the user's presets and parallel tests never share a preset folder.

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    const char* runnerHome = std::getenv ("HOME");
    const juce::File root = runnerHome != nullptr ? juce::File (runnerHome) : juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto home = root.getChildFile ("process-" + juce::String (static_cast<int> (getpid())) + "-" + juce::String (juce::Random().nextInt64()));
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
