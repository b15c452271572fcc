/*
 * Checks how the processor turns its parameter tree into the engine's settings snapshot, and how
 * it writes parameters on the editor's behalf. The snapshot tests set parameters through the tree,
 * call updateSettingsFromParameters, then read processor.engine.settings and the engine's separate
 * slots. The write tests attach a HostNotifications listener around setParameterValue and
 * setParameterBool and compare the gesture and value events it records. getPresetFields drives the
 * broad check, so every preset field is covered without being named.
 */
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
namespace settingssnapshottests
{
namespace
{
// A missing id fails the test and returns from this helper only, so the calling test body carries
// on after the failure.
void setNormalised (QuoraneHalmoAudioProcessor& processor, const juce::String& id, float normalised)
{
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (normalised);
}

// Takes a value in the parameter's own units and converts it through the parameter's range, so
// callers can write the values the snapshot will hold, such as 24 semitones or 20000 for cutoff.
void setPlain (QuoraneHalmoAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// updateSettingsFromParameters does not copy these three fields from their parameters. The slot
// test shows lfo1Target and lfo2Target staying 0 and lfo2Enabled staying true whatever the
// parameters hold, so the broad check skips them.
bool heldBySnapshot (const PresetField& field)
{
    return std::strcmp (field.id, "lfo1Target") == 0 || std::strcmp (field.id, "lfo2Target") == 0
        || std::strcmp (field.id, "lfo2Enabled") == 0;
}

// Every gesture and value change the processor reports to the host.
struct HostNotifications : juce::AudioProcessorListener
{
    // Registers on construction and unregisters on destruction, so a listener records only what
    // happens during its own lifetime.
    explicit HostNotifications (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostNotifications() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.add ("value " + juce::String (index) + " " + juce::String (value));
        values.push_back (value);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.add ("begin " + juce::String (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.add ("end " + juce::String (index)); }

    juce::AudioProcessor& processor;
    juce::StringArray events;
    std::vector<float> values; // the normalised value of each value event, exactly as sent
};

int indexOf (QuoraneHalmoAudioProcessor& processor, const juce::String& id)
{
    return processor.parameters.getParameter (id)->getParameterIndex();
}
} // namespace

TEST (SettingsSnapshot, EveryStoredValueFollowsItsParameter)
{
    QuoraneHalmoAudioProcessor processor;
    const auto& fields = getPresetFields();

    // A different legal value for every parameter, so that no field can pass by keeping its
    // previous value or by reading a neighbour's.
    for (size_t i = 0; i < fields.size(); ++i)
    {
        const auto& field = fields[i];
        auto* parameter = processor.parameters.getParameter (field.id);
        ASSERT_NE (parameter, nullptr) << field.id;
        // Toggles are flipped from their current value so that each one changes. Other fields step
        // by 0.618034 modulo 1 from 0.137, giving 0.137, 0.755 and 0.373 for the first three
        // fields, so neighbouring fields get clearly different values.
        const float normalised = field.holdsToggle() ? 1.0f - parameter->getValue()
                                                     : static_cast<float> (std::fmod (0.137 + 0.618034 * static_cast<double> (i), 1.0));
        parameter->setValueNotifyingHost (normalised);
    }

    processor.updateSettingsFromParameters();

    for (const auto& field : fields)
    {
        if (heldBySnapshot (field))
            continue;

        SCOPED_TRACE (field.id);
        // The raw value is the plain value in the parameter's units. Numbers must match it
        // exactly, toggles read as on from 0.5 up, and choices and integers are rounded to the
        // nearest whole number.
        const float raw = processor.parameters.getRawParameterValue (field.id)->load();

        if (field.holdsNumber())
            EXPECT_EQ (field.numberIn (processor.engine.settings), raw);
        else if (field.holdsToggle())
            EXPECT_EQ (field.toggleIn (processor.engine.settings), raw >= 0.5f);
        else
            EXPECT_EQ (field.integerIn (processor.engine.settings), juce::roundToInt (raw));
    }
}

TEST (SettingsSnapshot, SlotsOutsideTheSoundAndHeldFields)
{
    QuoraneHalmoAudioProcessor processor;
    EXPECT_EQ (processor.engine.modulationOff, 0);
    EXPECT_EQ (processor.engine.performanceModeSetting, 1);

    setPlain (processor, "lfo1Target", 7.0f);
    setPlain (processor, "lfo2Target", 15.0f);
    setNormalised (processor, "lfo2Enabled", 0.0f);
    setNormalised (processor, "modulationBypass", 1.0f);
    setPlain (processor, "performanceMode", 3.0f);
    // Seed and name are written straight into the snapshot, not through parameters. The update
    // must leave them as written, and category still reads "All Sounds".
    processor.engine.settings.seed = 99;
    processor.engine.settings.name = "Something Else";

    processor.updateSettingsFromParameters();

    EXPECT_EQ (processor.engine.modulationOff, 1);
    EXPECT_EQ (processor.engine.performanceModeSetting, 3);
    EXPECT_EQ (processor.engine.settings.lfo1Target, 0);
    EXPECT_EQ (processor.engine.settings.lfo2Target, 0);
    EXPECT_TRUE (processor.engine.settings.lfo2Enabled);
    EXPECT_EQ (processor.engine.settings.seed, 99);
    EXPECT_EQ (processor.engine.settings.name, "Something Else");
    EXPECT_EQ (processor.engine.settings.category, "All Sounds");

    // The switch follows the bypass parameter both ways.
    setNormalised (processor, "modulationBypass", 0.0f);
    processor.updateSettingsFromParameters();
    EXPECT_EQ (processor.engine.modulationOff, 0);
}

TEST (SettingsSnapshot, ConversionsAtTheEdgesOfTheRanges)
{
    QuoraneHalmoAudioProcessor processor;

    setPlain (processor, "unisonVoices", 16.0f);
    setPlain (processor, "osc2Coarse", -24.0f);
    setPlain (processor, "osc1Coarse", 24.0f);
    setPlain (processor, "morphMode", 6.0f);
    setPlain (processor, "matrix4Source", 0.0f);
    setPlain (processor, "matrix4Target", 126.0f);
    setPlain (processor, "matrix4Amount", -1.0f);
    setPlain (processor, "matrix12Source", 27.0f);
    setPlain (processor, "cutoff", 20000.0f);
    setPlain (processor, "reverbType", 5.0f);
    setNormalised (processor, "reverb", 0.0f);

    processor.updateSettingsFromParameters();
    const auto& settings = processor.engine.settings;

    EXPECT_EQ (settings.unisonVoices, 16);
    EXPECT_EQ (settings.osc2Coarse, -24);
    EXPECT_EQ (settings.osc1Coarse, 24);
    EXPECT_EQ (settings.morphMode, 6);
    // Parameter names count matrix slots from 1 while the snapshot arrays count from 0, so matrix4
    // lands at index 3 and matrix12 at index 11.
    EXPECT_EQ (settings.routeSources[3], 0);
    EXPECT_EQ (settings.routeTargets[3], 126);
    EXPECT_EQ (settings.routeAmounts[3], -1.0f);
    EXPECT_EQ (settings.routeSources[11], 27);
    EXPECT_EQ (settings.cutoff, 20000.0f);
    EXPECT_EQ (settings.reverbType, 5);
    // The reverb switch at normalised 0 reads as off even though a reverb type was set.
    EXPECT_FALSE (settings.reverb);
}

TEST (SettingsSnapshot, OutputGainFromTheOutputLevel)
{
    QuoraneHalmoAudioProcessor processor;

    // The default output level gives unity gain. The two ends give 10^(-24/20) ≈ 0.0630957 and
    // 10^(9/20) ≈ 2.8183829, matching the -24 dB and +9 dB that outputLevelText shows for slider
    // values 0 and 1.
    processor.updateSettingsFromParameters();
    EXPECT_EQ (processor.engine.outputGain, 1.0f);

    setNormalised (processor, "output", 0.0f);
    processor.updateSettingsFromParameters();
    EXPECT_NEAR (processor.engine.outputGain, 0.0630957f, 1.0e-7f);

    setNormalised (processor, "output", 1.0f);
    processor.updateSettingsFromParameters();
    EXPECT_NEAR (processor.engine.outputGain, 2.8183829f, 1.0e-6f);

    auto* output = processor.parameters.getParameter ("output");
    output->setValueNotifyingHost (output->getDefaultValue());
    processor.updateSettingsFromParameters();
    EXPECT_EQ (processor.engine.outputGain, 1.0f);
}

TEST (ParameterWrites, ValuesAreSnappedAndSentAsOneGesture)
{
    QuoraneHalmoAudioProcessor processor;

    struct Case
    {
        const char* id;
        float value, expected;
    };

    // Each case asks for a value off the parameter's range or grid. 20 voices clamp to 16, cutoff
    // 10 rises to 20, and amount -3 clamps to -1. Fine tuning snaps to the nearest 0.01, so 0.004
    // becomes 0 and 0.006 becomes 0.01, and morph mode 5.4 rounds to 5.
    const Case cases[] = {
        { "unisonVoices", 20.0f, 16.0f },
        { "osc1Fine", 0.004f, 0.0f },
        { "osc1Fine", 0.006f, 0.01f },
        { "cutoff", 10.0f, 20.0f },
        { "morphMode", 5.4f, 5.0f },
        { "matrix2Amount", -3.0f, -1.0f },
        { "lfo1Rate", 0.08004f, 0.08f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.value));
        // Built inside the loop so each case starts with an empty record and its own three events.
        HostNotifications host (processor);
        processor.setParameterValue (c.id, c.value);

        EXPECT_NEAR (processor.parameters.getRawParameterValue (c.id)->load(), c.expected, 1.0e-6f);
        const auto index = juce::String (indexOf (processor, c.id));
        ASSERT_EQ (host.events.size(), 3) << host.events.joinIntoString (", ");
        EXPECT_EQ (host.events[0], "begin " + index);
        EXPECT_TRUE (host.events[1].startsWith ("value " + index + " "));
        EXPECT_EQ (host.events[2], "end " + index);
        // The host records the value the parameter holds, the snapped one, not the one asked for.
        ASSERT_EQ (host.values.size(), 1u);
        EXPECT_EQ (host.values[0], processor.parameters.getParameter (c.id)->getValue());
    }
}

TEST (ParameterWrites, SwitchesAreSentAsOneGesture)
{
    QuoraneHalmoAudioProcessor processor;
    HostNotifications host (processor);

    // Switches are written as normalised 0 or 1, so the value event carries exactly "0".
    processor.setParameterBool ("reverb", false);

    const auto index = juce::String (indexOf (processor, "reverb"));
    EXPECT_EQ (processor.parameters.getParameter ("reverb")->getValue(), 0.0f);
    EXPECT_EQ (host.events.joinIntoString (", "), "begin " + index + ", value " + index + " 0, end " + index);

    host.events.clear();
    processor.setParameterBool ("reverb", true);
    EXPECT_EQ (processor.parameters.getParameter ("reverb")->getValue(), 1.0f);
    EXPECT_EQ (host.events.size(), 3);
}

TEST (ParameterWrites, UnknownIdsChangeNothingAndSendNothing)
{
    QuoraneHalmoAudioProcessor processor;
    const float cutoffBefore = processor.parameters.getRawParameterValue ("cutoff")->load();
    HostNotifications host (processor);

    processor.setParameterValue ("noSuchParameter", 0.5f);
    processor.setParameterBool ("noSuchSwitch", true);
    // Ids match exactly, so "Cutoff" finds nothing and, like the unknown ids, produces no event
    // and no change.
    processor.setParameterValue ("Cutoff", 100.0f);

    EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (", ");
    EXPECT_EQ (processor.parameters.getRawParameterValue ("cutoff")->load(), cutoffBefore);
}
} // namespace settingssnapshottests
} // namespace
