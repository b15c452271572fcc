#include "HostFixture.h"
#include "SoundAnalysis.h"
#include "support/TestWorkload.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace
{
namespace bundlesoundtests
{
// What a host hears from the built bundle: pitches, silence, releases, resets, voice limits and
// the bounds of the output.
namespace
{
constexpr double rate = 48000.0;

enum Mode { full = 0, optimal = 1, cpuSaver = 2, ultraSaver = 3 };
constexpr int voiceLimits[] = { 16, 12, 3, 2 };

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& title)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (128) == title)
            return parameter;
    return nullptr;
}

void setParameter (juce::AudioPluginInstance& instance, const juce::String& title, float normalisedValue)
{
    auto* parameter = findParameter (instance, title);
    ASSERT_NE (parameter, nullptr) << title;
    parameter->setValueNotifyingHost (normalisedValue);
}

void setPerformanceMode (juce::AudioPluginInstance& instance, int mode)
{
    setParameter (instance, "Performance Mode", static_cast<float> (mode) / 3.0f);
}

// Effects off, so that what ends is heard ending.
void turnEffectsOff (juce::AudioPluginInstance& instance)
{
    for (const char* title : { "Chorus", "Ensemble", "Dimension", "Reverb", "Delay Enabled", "Glass & Glow Enabled" })
        setParameter (instance, title, 0.0f);
}

// The pure string type, held notes at full sustain: a steady pitch to measure.
void holdSteadyNotes (juce::AudioPluginInstance& instance)
{
    setParameter (instance, "Resonance Drift", 0.0f);
    setParameter (instance, "Hold", 1.0f);
    setParameter (instance, "Amp Sustain", 1.0f);
}

void setParameterByText (juce::AudioPluginInstance& instance, const juce::String& title, const juce::String& text)
{
    auto* parameter = findParameter (instance, title);
    ASSERT_NE (parameter, nullptr) << title;
    parameter->setValueNotifyingHost (parameter->getValueForText (text));
}

// No engine noise, no glint chirps, no glass stage.
void turnNoiseOff (juce::AudioPluginInstance& instance)
{
    setParameter (instance, "White Mix", 0.0f);
    setParameter (instance, "Pink Mix", 0.0f);
    setParameter (instance, "Glass Amount", 0.0f);
    setParameter (instance, "Glass & Glow Enabled", 0.0f);
    setParameter (instance, "Body Type", 0.5f); // "Hybrid" adds no glass of its own
}

// Nothing in the sound draws on the clock-seeded generators: no noise, and modulation bypassed,
// since the random generators act only while it is live.
void turnClockSeededNoiseOff (juce::AudioPluginInstance& instance)
{
    setParameter (instance, "Modulation Bypass", 1.0f);
    turnNoiseOff (instance);
}

// Every matrix route's amount at 0; the random generators at depth 0.
void clearModulation (juce::AudioPluginInstance& instance)
{
    for (int route = 1; route <= 12; ++route)
        setParameterByText (instance, "Matrix " + juce::String (route) + " Amount", "0");
    for (int n = 1; n <= 3; ++n)
        setParameterByText (instance, "RND" + juce::String (n) + " Depth", "0");
}

struct Note
{
    int key;
    double start, end; // seconds; end < 0: held
};

juce::MidiMessageSequence sequenceOf (const std::vector<Note>& notes)
{
    juce::MidiMessageSequence sequence;
    for (const auto& note : notes)
    {
        sequence.addEvent (juce::MidiMessage::noteOn (1, note.key, 0.8f).withTimeStamp (note.start));
        if (note.end >= 0.0)
            sequence.addEvent (juce::MidiMessage::noteOff (1, note.key).withTimeStamp (note.end));
    }
    sequence.sort();
    sequence.updateMatchedPairs();
    return sequence;
}

juce::AudioBuffer<float> renderAt (juce::AudioPluginInstance& instance, const juce::MidiMessageSequence& sequence,
                                   double tailSeconds, double sampleRate = rate, int blockSize = 512)
{
    halmo::host::RenderSettings settings;
    settings.sampleRate = sampleRate;
    settings.blockSize = blockSize;
    settings.tailSeconds = tailSeconds;
    return halmo::host::render (instance, sequence, settings);
}

int toSample (double seconds, double sampleRate = rate) { return static_cast<int> (std::lround (seconds * sampleRate)); }

bool allZero (const juce::AudioBuffer<float>& audio, int start, int count)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = start; i < start + count; ++i)
            if (audio.getSample (ch, i) != 0.0f)
                return false;
    return true;
}

// Index of the last sample of any channel that is not exactly zero, or -1.
int lastSoundingSample (const juce::AudioBuffer<float>& audio)
{
    for (int i = audio.getNumSamples() - 1; i >= 0; --i)
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            if (audio.getSample (ch, i) != 0.0f)
                return i;
    return -1;
}

// Sample for sample over the length both have.
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return false;
    return true;
}
} // namespace

TEST_F (BundleTest, KeysSoundAtTheirPitches)
{
    // The default tier: the string model and the oscillator banks with the layers that pass them
    // and the utility sine sound the note's fundamental, within a few cents. (The table and modal
    // layers sit off the note by the tone macro's interval.)
    {
        auto instance = load (rate, 512);
        ASSERT_NE (instance, nullptr);
        holdSteadyNotes (*instance);
        for (const char* layerMode : { "RES1 Mode", "RES2 Mode", "RES3 Mode" })
            setParameter (*instance, layerMode, 0.0f);
        const auto audio = renderAt (*instance, sequenceOf ({ { 69, 0.0, 1.0 } }), 0.1);
        const int start = toSample (0.05), count = toSample (0.5);
        EXPECT_GT (audio.getRMSLevel (0, start, count), 0.005f);
        EXPECT_NEAR (halmo::analysis::strongestFrequency (audio.getReadPointer (0, start), count, rate, 300.0, 600.0), 440.0, 4.4);
    }

    // The single sine of the lightest tier plays the voice pitch itself, from note 0 to note 127.
    const std::pair<int, double> keys[] = { { 0, 8.1758 }, { 69, 440.0 }, { 127, 12543.854 } };
    for (const auto& [key, hz] : keys)
    {
        SCOPED_TRACE (key);
        auto instance = load (rate, 512);
        ASSERT_NE (instance, nullptr);
        holdSteadyNotes (*instance);
        setPerformanceMode (*instance, ultraSaver);
        const auto audio = renderAt (*instance, sequenceOf ({ { key, 0.0, 2.5 } }), 0.1);
        const int start = toSample (0.3), count = toSample (2.0);
        EXPECT_NEAR (halmo::analysis::strongestFrequency (audio.getReadPointer (0, start), count, rate, 0.8 * hz, 1.2 * hz), hz, 0.002 * hz);
    }
}

TEST_F (BundleTest, SilentBeforeTheFirstNoteAndAfterTheTails)
{
    auto instance = load (rate, 512);
    ASSERT_NE (instance, nullptr);

    // The sound as it comes, effects included: a chord between 0.5 s and 1.5 s, then the full
    // tail the plug-in reports.
    const auto audio = renderAt (*instance, sequenceOf ({ { 48, 0.5, 1.5 }, { 55, 0.5, 1.5 }, { 64, 0.5, 1.5 } }),
                                 instance->getTailLengthSeconds());

    // Silent up to the block the chord starts in; within that block the glass layer's trace of
    // noise may precede the chord, far below hearing.
    const int chordBlockStart = toSample (0.5) / 512 * 512;
    EXPECT_TRUE (allZero (audio, 0, chordBlockStart));
    EXPECT_LT (halmo::analysis::peakOf (audio, chordBlockStart, toSample (0.5) - chordBlockStart), 1.0e-5f);
    EXPECT_GT (halmo::analysis::peakOf (audio, toSample (0.5), toSample (0.5)), 0.01f);
    const int lastSecond = audio.getNumSamples() - toSample (1.0);
    EXPECT_TRUE (allZero (audio, lastSecond, toSample (1.0)));
}

TEST_F (BundleTest, AllNotesOffAndAllSoundOffReleaseEveryNote)
{
    const auto chord = [] (const std::vector<juce::MidiMessage>& after)
    {
        std::vector<Note> notes { { 45, 0.0, -1.0 }, { 52, 0.0, -1.0 }, { 60, 0.0, -1.0 }, { 64, 0.05, -1.0 } };
        auto sequence = sequenceOf (notes);
        for (const auto& message : after)
            sequence.addEvent (message.withTimeStamp (0.5));
        sequence.sort();
        return sequence;
    };

    const auto renderChord = [&] (const std::vector<juce::MidiMessage>& after)
    {
        auto instance = load (rate, 256);
        EXPECT_NE (instance, nullptr);
        holdSteadyNotes (*instance);
        turnEffectsOff (*instance);
        return renderAt (*instance, chord (after), 3.5);
    };

    const auto held = renderChord ({});
    const int late = toSample (3.0);
    ASSERT_GT (halmo::analysis::peakOf (held, late, toSample (0.4)), 0.01f);

    for (const auto& message : { juce::MidiMessage::allNotesOff (1), juce::MidiMessage::allSoundOff (5) })
    {
        SCOPED_TRACE (message.getDescription());
        const auto released = renderChord ({ message });
        // They release rather than cut: the chord still sounds just after the message.
        EXPECT_GT (halmo::analysis::peakOf (released, toSample (0.51), toSample (0.05)), 0.01f);
        EXPECT_TRUE (allZero (released, late, toSample (0.4)));
    }
}

TEST_F (BundleTest, StateRestoreWhileNotesSoundResetsTheEngine)
{
    auto instance = load (rate, 512);
    ASSERT_NE (instance, nullptr);
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    instance->prepareToPlay (rate, 512);

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (int key : { 48, 52, 55, 60 })
        midi.addEvent (juce::MidiMessage::noteOn (1, key, 0.9f), 0);

    float peakBeforeRestore = 0.0f;
    for (int n = 0; n < 8; ++n)
    {
        instance->processBlock (block, midi);
        midi.clear();
        peakBeforeRestore = halmo::analysis::peakOf (block, 0, block.getNumSamples());
    }
    ASSERT_GT (peakBeforeRestore, 0.01f);

    instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    instance->processBlock (block, midi);
    EXPECT_TRUE (allZero (block, 0, block.getNumSamples()));

    // The held keys were forgotten with the reset: their note-offs find nothing, a new note sounds.
    for (int key : { 48, 52, 55, 60 })
        midi.addEvent (juce::MidiMessage::noteOff (1, key), 0);
    instance->processBlock (block, midi);
    EXPECT_TRUE (allZero (block, 0, block.getNumSamples()));

    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOn (1, 67, 0.9f), 0);
    instance->processBlock (block, midi);
    EXPECT_GT (halmo::analysis::peakOf (block, 0, block.getNumSamples()), 0.001f);
    instance->releaseResources();
}

TEST_F (BundleTest, TwoInstancesOfOneSoundRenderAlike)
{
    const auto renderInstance = [&]
    {
        auto instance = load (rate, 256);
        EXPECT_NE (instance, nullptr);
        turnClockSeededNoiseOff (*instance);
        setPerformanceMode (*instance, full);

        // A restored state resets the engine, which reseeds its noise from the clock.
        juce::MemoryBlock state;
        instance->getStateInformation (state);
        instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

        return renderAt (*instance, sequenceOf ({ { 50, 0.0, 0.6 }, { 57, 0.1, 0.7 }, { 62, 0.2, 0.5 }, { 69, 0.3, 0.9 } }), 1.5, rate, 256);
    };

    const auto first = renderInstance();
    juce::Thread::sleep (20); // a different millisecond for the second instance's clock seeds
    const auto second = renderInstance();
    EXPECT_GT (halmo::analysis::peakOf (first, 0, first.getNumSamples()), 0.01f);
    EXPECT_TRUE (identical (first, second));
}

TEST_F (BundleTest, EachPerformanceModeSoundsUpToItsVoiceLimit)
{
    // Notes held one after another; every note past the limit is dropped, so it changes nothing,
    // while the last note within the limit is heard.
    const auto renderHeld = [&] (int mode, int notes)
    {
        auto instance = load (rate, 512);
        EXPECT_NE (instance, nullptr);
        turnClockSeededNoiseOff (*instance);
        setPerformanceMode (*instance, mode);

        std::vector<Note> held;
        for (int i = 0; i < notes; ++i)
            held.push_back ({ 40 + 3 * i, 0.01 * i, -1.0 });
        return renderAt (*instance, sequenceOf (held), 0.4);
    };

    for (int mode : { full, optimal, cpuSaver, ultraSaver })
    {
        SCOPED_TRACE (mode);
        const int limit = voiceLimits[mode];
        const auto atLimit = renderHeld (mode, limit);
        const auto pastLimit = renderHeld (mode, limit + 2);
        const auto belowLimit = renderHeld (mode, limit - 1);

        EXPECT_TRUE (identical (atLimit, pastLimit));
        EXPECT_FALSE (identical (atLimit, belowLimit));
    }
}

TEST_F (BundleTest, SaverModesCutLongReleasesShort)
{
    struct Case
    {
        int mode;
        double shortest, longest; // seconds from the note-off to the last sound
    };
    const Case cases[] = {
        { optimal, 2.5, 30.0 },
        { cpuSaver, 0.3, 1.2 },
        { ultraSaver, 0.2, 0.7 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        auto instance = load (rate, 512);
        ASSERT_NE (instance, nullptr);
        holdSteadyNotes (*instance);
        turnEffectsOff (*instance);
        setParameter (*instance, "Amp Release", (5.0f - 0.01f) / (20.0f - 0.01f));
        setPerformanceMode (*instance, c.mode);

        const double noteOff = 0.3;
        const auto audio = renderAt (*instance, sequenceOf ({ { 57, 0.0, noteOff } }), 8.0);
        const double lastSound = lastSoundingSample (audio) / rate - noteOff;
        EXPECT_GT (lastSound, c.shortest);
        EXPECT_LT (lastSound, c.longest);
    }
}

TEST_F (BundleTest, OutputStaysBoundedAtEveryRateAndBlockSize)
{
    const auto rates = testsupport::sanitizedTree ? std::vector<double> { 22050.0, 48000.0, 192000.0 }
                                                  : std::vector<double> { 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    const int blockSizes[] = { 1, 7, 64, 333, 4096 };
    const auto phrase = sequenceOf ({ { 24, 0.0, 0.25 }, { 36, 0.0, 0.3 }, { 60, 0.02, 0.3 }, { 67, 0.04, 0.2 },
                                      { 76, 0.05, 0.3 }, { 96, 0.06, 0.3 }, { 108, 0.07, 0.25 }, { 127, 0.08, 0.3 } });

    // Bounded, and still sounding near the end of the notes: a stage that ran away would leave
    // its voice silenced by the master's guard.
    const auto expectBounded = [] (const juce::AudioBuffer<float>& audio, double sampleRate)
    {
        ASSERT_GT (halmo::analysis::peakOf (audio, toSample (0.2, sampleRate), toSample (0.04, sampleRate)), 0.001f);
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const float x = audio.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (x)) << i;
                ASSERT_LE (std::abs (x), 4.0f) << i;
                ASSERT_TRUE (x == 0.0f || std::abs (x) >= FLT_MIN) << "denormal at " << i;
            }
    };

    for (double sampleRate : rates)
    {
        auto instance = load (sampleRate, 4096);
        ASSERT_NE (instance, nullptr);
        setPerformanceMode (*instance, full);
        setParameter (*instance, "Core Gain", 1.0f);
        // Every effect stage on, the echo's feedback at its top.
        for (const char* title : { "Chorus", "Ensemble", "Dimension", "Reverb", "Delay Enabled", "Glass & Glow Enabled" })
            setParameter (*instance, title, 1.0f);
        for (const char* title : { "Ensemble Amount", "Dimension Amount", "Delay Feedback", "Delay Mix" })
            setParameter (*instance, title, 1.0f);

        for (int blockSize : blockSizes)
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, block " + juce::String (blockSize));
            expectBounded (renderAt (*instance, phrase, 0.2, sampleRate, blockSize), sampleRate);
        }

        // Every source pushed to its edge: the filters wide open at full resonance and drive, the
        // noise at full mix, the banks heard through the layers.
        SCOPED_TRACE (juce::String (sampleRate) + " Hz, hot sound");
        for (const auto& [title, value] : { std::pair { "Filter Cutoff", 1.0f }, { "Body Resonance", 1.0f }, { "Filter Drive", 1.0f },
                                            { "White Mix", 1.0f }, { "Pink Mix", 1.0f }, { "FILT1 Mode", 1.0f / 3.0f },
                                            { "FILT2 Mode", 1.0f / 3.0f }, { "FILT3 Mode", 2.0f / 3.0f }, { "RES1 Mode", 0.0f },
                                            { "RES2 Mode", 0.0f } })
            setParameter (*instance, title, value);
        expectBounded (renderAt (*instance, phrase, 0.2, sampleRate, 333), sampleRate);
    }
}

// The brightness of each window of 2048 samples: the log of the ratio of the first difference's
// energy to the signal's.
std::vector<double> brightnessOf (const juce::AudioBuffer<float>& audio, int start, int end)
{
    std::vector<double> logs;
    const float* x = audio.getReadPointer (0);
    for (int w = start; w + 2048 <= end; w += 2048)
    {
        double energy = 0.0, difference = 0.0;
        for (int i = w + 1; i < w + 2048; ++i)
        {
            energy += (double) x[i] * x[i];
            difference += (double) (x[i] - x[i - 1]) * (x[i] - x[i - 1]);
        }
        logs.push_back (std::log ((difference + 1.0e-20) / (energy + 1.0e-20)));
    }
    return logs;
}

// An LFO routed to "Main: Tone" sweeps a held note's brightness up and down against the same note
// without the route while modulation is live; with "Modulation Bypass" on, the route changes no
// sample. (The random generators, the only clock-seeded source, are at depth 0 and unrouted, so
// the live renders repeat.)
TEST_F (BundleTest, AnLfoRoutedToTheToneMovesTheSpectrumUnlessModulationIsBypassed)
{
    const auto renderHeld = [&] (bool bypassed, bool routed)
    {
        auto instance = load (rate, 256);
        EXPECT_NE (instance, nullptr);
        turnNoiseOff (*instance);
        holdSteadyNotes (*instance);
        clearModulation (*instance);
        setParameter (*instance, "Modulation Bypass", bypassed ? 1.0f : 0.0f);
        setPerformanceMode (*instance, full);
        setParameterByText (*instance, "LFO1 Rate", "1.5");
        setParameterByText (*instance, "LFO1 Depth", "1");
        setParameterByText (*instance, "LFO1 Smooth", "0");
        setParameterByText (*instance, "Matrix 1 Source", "LFO 1");
        setParameterByText (*instance, "Matrix 1 Target", "Main: Tone");
        setParameterByText (*instance, "Matrix 1 Amount", routed ? "1" : "0");
        return renderAt (*instance, sequenceOf ({ { 48, 0.0, -1.0 }, { 60, 0.0, -1.0 } }), 1.7, rate, 256);
    };

    // Over two of the LFO's cycles, the routed note is brighter than the plain one in some windows
    // and darker in others, by a clear step each way.
    const int from = toSample (0.3), to = toSample (1.7);
    const auto routed = brightnessOf (renderHeld (false, true), from, to);
    const auto plain = brightnessOf (renderHeld (false, false), from, to);
    double brighter = 0.0, darker = 0.0;
    for (size_t w = 0; w < routed.size(); ++w)
    {
        brighter = std::max (brighter, routed[w] - plain[w]);
        darker = std::max (darker, plain[w] - routed[w]);
    }
    EXPECT_GT (brighter, 0.05) << brighter;
    EXPECT_GT (darker, 0.05) << darker;

    EXPECT_TRUE (identical (renderHeld (true, true), renderHeld (true, false)));
}

// A route to an effect target acts at the effect rate in "Full" and "Optimal", whether or not
// modulation is bypassed, and not at all in the saver modes: "Macro Tone" at its top takes the
// reverb's mix from 0.4 down to 0, so the reverb's tail after a short note falls away. The saver modes run
// a shorter reverb of their own: there the whole render is compared.
TEST_F (BundleTest, AnEffectRouteActsInTheFullModesWhetherOrNotModulationIsBypassed)
{
    const auto tailEnergy = [&] (int mode, bool bypassed, bool routed)
    {
        auto instance = load (rate, 256);
        EXPECT_NE (instance, nullptr);
        turnNoiseOff (*instance);
        turnEffectsOff (*instance);
        clearModulation (*instance);
        setParameter (*instance, "Modulation Bypass", bypassed ? 1.0f : 0.0f);
        setPerformanceMode (*instance, mode);
        setParameterByText (*instance, "Amp Release", "0.01");
        setParameter (*instance, "Reverb", 1.0f);
        setParameterByText (*instance, "Reverb Mix", "0.4");
        setParameterByText (*instance, "Tone", "1");
        setParameterByText (*instance, "Matrix 1 Source", "Macro Tone");
        setParameterByText (*instance, "Matrix 1 Target", "FX: Reverb Mix");
        setParameterByText (*instance, "Matrix 1 Amount", routed ? "-1" : "0");
        const auto audio = renderAt (*instance, sequenceOf ({ { 60, 0.0, 0.1 } }), 1.5, rate, 256);
        const int from = mode == full || mode == optimal ? toSample (0.5) : 0;
        return halmo::analysis::rmsOf (audio, 0, from, audio.getNumSamples() - from);
    };

    for (int mode : { full, optimal, cpuSaver, ultraSaver })
        for (bool bypassed : { false, true })
        {
            SCOPED_TRACE ("mode " + juce::String (mode) + (bypassed ? ", bypassed" : ", live"));
            const float unrouted = tailEnergy (mode, bypassed, false), routed = tailEnergy (mode, bypassed, true);
            EXPECT_GT (unrouted, 0.0f);
            if (mode == full || mode == optimal)
                EXPECT_LT (routed, 0.25f * unrouted) << routed << " against " << unrouted;
            else if (bypassed)
                EXPECT_EQ (routed, unrouted);
            else
                EXPECT_NEAR (routed, unrouted, 0.25f * unrouted);
        }
}
} // namespace bundlesoundtests
} // namespace
