/*
 * Tests how the processor turns a preset record into its parameters. Each stored value is snapped
 * into its parameter's range and steps, and the global settings are left untouched. Every write is
 * wrapped in a begin/set/end gesture of its own. The record becomes the current identity, and its
 * seed waits for the next engine reset. The helpers build a sound on each parameter's grid that
 * differs from a given record, log gestures through a listener, and process one block so that
 * pending requests take effect. A capture taken after an apply must return the applied sound,
 * whether or not a block ran in between.
 */
#include "core/PluginProcessor.h"
#include "presets/RecordComparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
namespace presetapplytests
{
namespace
{
// Reads the atomic plain value the parameter tree holds for `id`. The id must name an existing
// parameter, because getRawParameterValue returns nullptr for unknown ids.
float rawValue (QuoraneHalmoAudioProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

// The parameter's plain value at normalised position `position`, as its range snaps it.
float legalValueAt (QuoraneHalmoAudioProcessor& processor, const char* id, float position)
{
    const auto& range = processor.parameters.getParameter (id)->getNormalisableRange();
    // The position is first mapped into the parameter's range and then snapped to its interval, so
    // the result always lies on the grid the parameter can hold.
    return range.snapToLegalValue (range.convertFrom0to1 (position));
}

// A sound whose every value differs from the current one and lies on its parameter's grid, so that
// the parameters can hold it exactly.
PresetRecord legalSoundAwayFrom (QuoraneHalmoAudioProcessor& processor, const PresetRecord& current)
{
    PresetRecord sound;
    sound.name = "Applied";
    sound.category = "Bowed";
    sound.seed = -987654321012LL;

    // The position advances by 0.137 modulo 1 for each field, which spreads the fields over the
    // range. The first field samples 0.237, the next 0.374, then 0.511.
    float position = 0.1f;
    for (const auto& field : getPresetFields())
    {
        position = std::fmod (position + 0.137f, 1.0f);

        if (field.holdsToggle())
        {
            // Toggles are flipped rather than sampled, so they always differ from the current
            // record.
            field.toggleIn (sound) = ! field.toggleIn (current);
            continue;
        }

        float value = legalValueAt (processor, field.id, position);
        // If the sampled grid value equals the current one, the value is taken from the far end of
        // the range instead. Positions below 0.5 use the top, so 0.237 uses 1.0; higher positions
        // use the bottom.
        if (value == field.parameterValueIn (current))
            value = legalValueAt (processor, field.id, position < 0.5f ? 1.0f : 0.0f);

        // Number fields keep the snapped float, while every other non-toggle kind stores the value
        // rounded to an integer.
        if (field.holdsNumber())
            field.numberIn (sound) = value;
        else
            field.integerIn (sound) = juce::roundToInt (value);
    }
    return sound;
}

// Each parameter gesture and change as "begin id", "set id", "end id".
struct GestureLog : juce::AudioProcessorListener
{
    // Registration lasts exactly as long as the object does, so the log must not outlive the
    // processor. It records only the events raised while it exists.
    explicit GestureLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureLog() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { add ("set", index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { add ("begin", index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { add ("end", index); }

    void add (const char* what, int index)
    {
        // Parameters are logged by their ID when they have one, and by their bare index otherwise.
        const auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]);
        events.add (juce::String (what) + " " + (parameter != nullptr ? parameter->paramID : juce::String (index)));
    }

    juce::AudioProcessor& processor;
    juce::StringArray events;
};

// A single 2-channel, 64-sample block with no MIDI. The tests rely on it to make the processor act
// on a pending engine reset.
void runBlock (QuoraneHalmoAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}
} // namespace

TEST (PresetApply, HoldsEachValueInItsParametersRangeAndSteps)
{
    QuoraneHalmoAudioProcessor processor;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();

    const struct
    {
        const char* id;
        float value;
        float expected;
    } cases[] = {
        { "morphMode", 9.0f, 6.0f },
        { "morphMode", -2.0f, 0.0f },
        { "unisonVoices", 20.0f, 16.0f },
        { "cutoff", 1.0e9f, 20000.0f },
        { "cutoff", 1234.4f, 1234.0f },
        { "matrix1Target", 300.0f, 126.0f },
        { "lfo1Target", 40.0f, 15.0f },
        { "cutoff", nan, 777.0f }, // not a value: the parameter keeps what it had
        { "gain", infinity, 777.0f },
        { "gain", -infinity, 777.0f },
    };

    // Each case writes the raw value into an otherwise default record, applies it, and checks the
    // parameter. For example, morphMode 9 snaps to its top of 6, and a cutoff of 1234.4 becomes
    // 1234.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.value));
        const auto& field = *findPresetField (c.id);

        PresetRecord record;
        // Integer fields receive the case value truncated toward zero, so -2.0 is stored as -2.
        if (field.holdsNumber())
            field.numberIn (record) = c.value;
        else
            field.integerIn (record) = static_cast<juce::int32> (c.value);

        float expected = c.expected;
        // For a non-finite input, the parameter is first moved to 0.3 of its range and that value
        // replaces the table's 777. The check then shows that the apply left the parameter
        // unchanged.
        if (std::isnan (c.value) || std::isinf (c.value))
        {
            processor.setParameterValue (c.id, legalValueAt (processor, c.id, 0.3f));
            expected = rawValue (processor, c.id);
        }

        // Steps are counted from the range's start in floats, so a step value may be an ulp or
        // two away from its decimal.
        processor.applyPresetToParameters (record);
        // The tolerance is relative above magnitude 1 and absolute below it. An expected 20000
        // allows 0.02, while an expected 0 allows 1e-6.
        EXPECT_NEAR (rawValue (processor, c.id), expected, 1.0e-6f * juce::jmax (1.0f, std::abs (expected)));
    }
}

TEST (PresetApply, LeavesTheGlobalSettingsAlone)
{
    QuoraneHalmoAudioProcessor processor;
    const char* const globals[] = { "output", "cpuSaver", "performanceMode", "modulationBypass" };

    // Each global is moved to a chosen value first, so any write the apply makes to it would show
    // up in the value or in the log.
    processor.setParameterValue ("output", 0.3f);
    processor.setParameterBool ("cpuSaver", true);
    processor.setParameterValue ("performanceMode", 3.0f);
    processor.setParameterBool ("modulationBypass", true);

    std::vector<float> before;
    for (const auto* id : globals)
        before.push_back (rawValue (processor, id));

    GestureLog log (processor);
    // A sound away from the defaults and then the default record are applied, so the global
    // settings are checked against writes in both directions.
    processor.applyPresetToParameters (legalSoundAwayFrom (processor, PresetRecord {}));
    processor.applyPresetToParameters (PresetRecord {});

    for (size_t i = 0; i < std::size (globals); ++i)
    {
        EXPECT_EQ (rawValue (processor, globals[i]), before[i]) << globals[i];
        for (const auto& event : log.events)
            EXPECT_FALSE (event.endsWith (juce::String (" ") + globals[i])) << event;
    }
}

TEST (PresetApply, WritesEveryStoredValueInAGestureOfItsOwn)
{
    QuoraneHalmoAudioProcessor processor;
    GestureLog log (processor);
    processor.applyPresetToParameters (legalSoundAwayFrom (processor, PresetRecord {}));

    // The applied sound differs from the default record in every field. Each stored field must
    // therefore produce exactly one begin, set and end triple, and any field written twice or
    // skipped breaks the count.
    ASSERT_EQ (log.events.size(), 3 * numPresetFields);
    juce::StringArray order;
    for (int i = 0; i < log.events.size(); i += 3)
    {
        // The id is the text after the first space of the begin event.
        const auto id = log.events[i].fromFirstOccurrenceOf (" ", false, false);
        EXPECT_EQ (log.events[i], "begin " + id);
        EXPECT_EQ (log.events[i + 1], "set " + id);
        EXPECT_EQ (log.events[i + 2], "end " + id);
        order.add (id);
    }

    // Each stored value once, in the order of a sound's groups: macros and body type first, the
    // routes route by route in one run, the effect and model switches last.
    for (const auto& field : getPresetFields())
        EXPECT_TRUE (order.contains (field.id)) << field.id;
    auto distinct = order;
    distinct.removeDuplicates (false);
    EXPECT_EQ (distinct.size(), numPresetFields);
    EXPECT_EQ (order[0], "aether");
    EXPECT_EQ (order[9], "morphMode");
    EXPECT_EQ (order[10], "chorusAmount");
    EXPECT_EQ (order.indexOf ("matrix2Source"), order.indexOf ("matrix1Amount") + 1);
    // Twelve routes of three fields each span 36 entries, so the last route's amount comes 35
    // places after the first route's source only when all the routes run together.
    EXPECT_EQ (order.indexOf ("matrix12Amount") - order.indexOf ("matrix1Source"), 35);
    // infinite leads the last ten entries, and softClipEnabled is written last.
    EXPECT_EQ (order[numPresetFields - 10], "infinite");
    EXPECT_EQ (order[numPresetFields - 1], "softClipEnabled");
}

TEST (PresetApply, MakesTheRecordCurrentAndHandsItsSeedToTheNextReset)
{
    QuoraneHalmoAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    runBlock (processor);
    // A factory identity is set first so that the apply visibly replaces it with index -1 and a
    // non-factory origin.
    processor.currentPreset.index = 7;
    processor.currentPreset.isFactory = true;

    PresetRecord record;
    record.name = "Night Bow";
    record.category = "Bowed";
    // A seed near the int64 minimum shows that the full 64-bit value is handed over without
    // truncation.
    record.seed = std::numeric_limits<juce::int64>::min() + 5;
    processor.applyPresetToParameters (record);

    EXPECT_EQ (processor.currentPreset.index, -1);
    EXPECT_FALSE (processor.currentPreset.isFactory);
    EXPECT_EQ (processor.currentPreset.name, "Night Bow");
    EXPECT_EQ (processor.currentPreset.category, "Bowed");
    EXPECT_EQ (processor.getPendingSeed(), record.seed);
    EXPECT_TRUE (processor.isEngineResetRequested());

    // The block consumes the reset request and installs the seed in both the engine settings and
    // the engine's random generator.
    runBlock (processor);
    EXPECT_FALSE (processor.isEngineResetRequested());
    EXPECT_EQ (processor.engine.settings.seed, record.seed);
    EXPECT_EQ (processor.engine.engineRandom.getSeed(), record.seed);
    processor.releaseResources();
}

TEST (PresetCapture, ReturnsTheAppliedSoundWithOrWithoutABlockInBetween)
{
    QuoraneHalmoAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    runBlock (processor);

    // The sound is built away from the engine's current settings, so every applied value is a real
    // change.
    auto sound = legalSoundAwayFrom (processor, processor.engine.settings);
    processor.applyPresetToParameters (sound);

    // What any reading of a sound holds: its own name is the caller's to give, the retired masks
    // read 0 and LFO 2 runs.
    sound.name = "Resonant Origin";
    sound.category = "All Sounds";
    sound.lfo1Target = 0;
    sound.lfo2Target = 0;
    sound.lfo2Enabled = true;

    // The capture is checked straight after the apply, before any block has run, and again after
    // one. After the block, the engine settings must also hold the same values.
    expectSameRecord (processor.capturePresetFromParameters(), sound);

    runBlock (processor);
    expectSameRecord (processor.capturePresetFromParameters(), sound);
    expectSameValues (processor.engine.settings, sound);
    processor.releaseResources();
}
} // namespace presetapplytests
} // namespace
