/*
 * Checks the parameters a host sees on the loaded bundle: the count and order of the automatable
 * ones, step counts and defaults, the texts shown for values, and choice texts read back as
 * values. automatableParameters keeps only automatable parameters, in list order, so every index
 * used here is a position among those alone. findByTitle finds a parameter by its name, cut to 128
 * characters.
 */
#include "HostFixture.h"

namespace
{
namespace bundleparametertests
{
namespace
{
// The parameters a host offers for automation, in the order it lists them.
std::vector<juce::AudioProcessorParameter*> automatableParameters (juce::AudioPluginInstance& instance)
{
    std::vector<juce::AudioProcessorParameter*> result;
    for (auto* parameter : instance.getParameters())
        if (parameter->isAutomatable())
            result.push_back (parameter);
    return result;
}

// Returns the first exact name match, or nullptr. If a title appeared twice, only the first would
// be found.
juce::AudioProcessorParameter* findByTitle (const std::vector<juce::AudioProcessorParameter*>& parameters, const juce::String& title)
{
    for (auto* parameter : parameters)
        if (parameter->getName (128) == title)
            return parameter;
    return nullptr;
}
} // namespace

TEST_F (BundleTest, HostSeesTheLayoutThenTheWrappersBypass)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    // The wrapper's own count and the filtered list are checked separately, so both ways of
    // counting must give 244.
    EXPECT_EQ (halmo::host::countAutomatableParameters (*instance), 244);
    const auto parameters = automatableParameters (*instance);
    ASSERT_EQ (parameters.size(), 244u);

    // Index 243 is the last of the 244, so Bypass must come after every parameter of the layout.
    const std::pair<int, const char*> titles[] = {
        { 0, "Exciter Type" }, { 9, "Body Type" }, { 10, "Output" }, { 50, "LFO1 Rate" }, { 57, "LFO2 Enabled" },
        { 110, "Performance Mode" }, { 123, "Matrix 1 Source" }, { 124, "Matrix 1 Target" }, { 158, "Matrix 12 Amount" },
        { 194, "Glass & Glow Enabled" }, { 242, "String Overtone" }, { 243, "Bypass" },
    };
    for (const auto& [index, title] : titles)
        EXPECT_EQ (parameters[static_cast<size_t> (index)]->getName (128), title) << index;
}

TEST_F (BundleTest, HostSeesStepCountsAndDefaults)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    const auto parameters = automatableParameters (*instance);
    // Continuous parameters report AudioProcessor's default step count, so they are compared with
    // that value and not with a fixed number.
    const int continuous = juce::AudioProcessor::getDefaultNumParameterSteps();

    struct Case
    {
        const char* title;
        int steps;
        double defaultValue;
    };

    // Defaults are normalised to 0..1. A choice of n entries has n steps, and entry k sits at
    // k/(n-1): Body Type's 7 steps with a default of 3/6 put it on entry 3, at 0.5. Noise
    // Damping's 9000 in a 20..20000 range gives (9000-20)/19980, about 0.4494.
    const Case cases[] = {
        { "Exciter Type", continuous, 0.35 },
        { "Output", continuous, 8.0 / 11.0 },
        { "Noise Damping", continuous, (9000.0 - 20.0) / 19980.0 },
        { "LFO1 Rate", continuous, 0.0628506 },
        { "Matrix 3 Amount", continuous, (0.26 + 1.0) / 2.0 },
        { "Body Type", 7, 3.0 / 6.0 },
        { "Performance Mode", 4, 1.0 / 3.0 },
        { "Matrix 7 Source", 28, 7.0 / 27.0 },
        { "Matrix 7 Target", 127, 93.0 / 126.0 },
        { "Chorus", 2, 1.0 },
        { "CPU Saver", 2, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        const auto* parameter = findByTitle (parameters, c.title);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getNumSteps(), c.steps);
        EXPECT_NEAR (parameter->getDefaultValue(), c.defaultValue, 1.0e-6);
    }

    // Unity gain needs the exact float, not merely a near one.
    EXPECT_EQ (findByTitle (parameters, "Output")->getDefaultValue(), 0.72727275f);
}

TEST_F (BundleTest, HostReadsValueTextsOfEveryKind)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    const auto parameters = automatableParameters (*instance);

    struct Case
    {
        const char* title;
        float normalised;
        const char* text;
    };

    // Each text is read at a normalised value. Choice and bool parameters give the name of their
    // entry. Numeric ones print with as many decimals as the comment beside them gives for the
    // step, so 0.02 on a 0.0001 grid reads "0.0200".
    const Case cases[] = {
        { "Exciter Type", 0.35f, "0.350" },      // step 0.001
        { "Output", 0.72727275f, "0.727" },
        { "String 1 Fine", 0.75f, "6.00" },      // step 0.01
        { "White Mix", 0.02f, "0.0200" },        // step 0.0001
        { "Filter Cutoff", 0.0f, "20" },         // step 1
        { "String 2 Coarse", 1.0f, "24" },
        { "LFO1 Rate", 0.0628506f, "0.0800000" }, // square law, snapped to its 0.0001 grid
        { "LFO1 Rate", 1.0f, "20.0000000" },
        { "Body Type", 0.5f, "Hybrid" },          // choice
        { "Matrix 1 Target", 1.0f, "FX: Glow Mix" },
        { "Chorus", 1.0f, "On" },                 // bool
        { "Reverb", 0.0f, "Off" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        const auto* parameter = findByTitle (parameters, c.title);
        ASSERT_NE (parameter, nullptr);
        // The whole string is compared, so an extra digit or a unit after the number would fail.
        EXPECT_EQ (parameter->getText (c.normalised, 128), c.text);
    }
}

TEST_F (BundleTest, HostTurnsAChoiceTextIntoItsValue)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    const auto parameters = automatableParameters (*instance);

    const auto* bodyType = findByTitle (parameters, "Body Type");
    ASSERT_NE (bodyType, nullptr);
    // A choice name maps back to its normalised position: Crystal is the last of Body Type's seven
    // entries (1.0), and Glass is entry 1, giving 1/6.
    EXPECT_NEAR (bodyType->getValueForText ("Crystal"), 1.0, 1.0e-6);
    EXPECT_NEAR (bodyType->getValueForText ("Glass"), 1.0 / 6.0, 1.0e-6);

    const auto* source = findByTitle (parameters, "Matrix 2 Source");
    ASSERT_NE (source, nullptr);
    // Macro Glow must be the last of Matrix 2 Source's entries to come back as 1.0.
    EXPECT_NEAR (source->getValueForText ("Macro Glow"), 1.0, 1.0e-6);
}
} // namespace bundleparametertests
} // namespace
