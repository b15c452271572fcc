/*
 * Checks the processor as a host first meets it: its fixed identity and single program, the output
 * layouts it accepts, how prepareToPlay settles the sample rate, and that processBlock only makes
 * sound between prepareToPlay and releaseResources. Each test builds its own processor, so no
 * state passes between tests. The lifecycle test keeps one processor through prepare, release and
 * a second prepare, and checks the prepared flag and the block contents after each step.
 */
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
namespace processorlifecycletests
{
namespace
{
using BusesLayout = juce::AudioProcessor::BusesLayout;

// The input bus is added only when the input set is not disabled. The default empty set counts as
// disabled, so a call with only an output gives a layout with no input buses.
BusesLayout layoutWithOutput (const juce::AudioChannelSet& output, const juce::AudioChannelSet& input = {})
{
    BusesLayout layout;
    layout.outputBuses.add (output);
    if (! input.isDisabled())
        layout.inputBuses.add (input);
    return layout;
}

// Compares every sample exactly against zero; a buffer with no channels or no samples counts as
// all zero.
bool allZero (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (buffer.getSample (ch, i) != 0.0f)
                return false;
    return true;
}
} // namespace

TEST (ProcessorIdentity, ReportsWhatTheHostReads)
{
    QuoraneHalmoAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Quorane Halmo");
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 12.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
}

TEST (ProcessorIdentity, OneNamedProgramThatCannotChange)
{
    QuoraneHalmoAudioProcessor processor;

    EXPECT_EQ (processor.getNumPrograms(), 1);
    // Program 3 does not exist and renaming is ignored, so the processor stays on program 0 under
    // its original name.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
}

TEST (ProcessorBuses, AcceptsMonoOrStereoOutputWhateverTheInput)
{
    QuoraneHalmoAudioProcessor processor;
    using Set = juce::AudioChannelSet;

    EXPECT_TRUE (processor.isBusesLayoutSupported (layoutWithOutput (Set::mono())));
    EXPECT_TRUE (processor.isBusesLayoutSupported (layoutWithOutput (Set::stereo())));
    // The 5.1 input shows the input bus plays no part in the decision. Only the output set
    // matters, and a layout with no output bus at all is refused.
    EXPECT_TRUE (processor.isBusesLayoutSupported (layoutWithOutput (Set::stereo(), Set::create5point1())));
    EXPECT_FALSE (processor.isBusesLayoutSupported (layoutWithOutput (Set::create5point1())));
    EXPECT_FALSE (processor.isBusesLayoutSupported (layoutWithOutput (Set::disabled())));
    EXPECT_FALSE (processor.isBusesLayoutSupported (BusesLayout {}));

    EXPECT_TRUE (processor.setBusesLayout (layoutWithOutput (Set::mono())));
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 1);
}

TEST (ProcessorLifecycle, UnusableSampleRatesRunAt44100)
{
    // Zero, negative, NaN and infinite rates all fall back to 44100 Hz. The case after the loop
    // shows a block size of 0 does not stop a valid rate being taken.
    for (double rate : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        QuoraneHalmoAudioProcessor processor;
        processor.prepareToPlay (rate, 512);
        EXPECT_DOUBLE_EQ (processor.getCurrentSampleRate(), 44100.0) << "rate " << rate;
    }

    QuoraneHalmoAudioProcessor processor;
    processor.prepareToPlay (96000.0, 0);
    EXPECT_DOUBLE_EQ (processor.getCurrentSampleRate(), 96000.0);
}

TEST (ProcessorLifecycle, ProcessesOnlyBetweenPrepareAndRelease)
{
    QuoraneHalmoAudioProcessor processor;
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    // The glass layer adds its trace of noise to a whole block once anything in it sounds.
    for (const char* id : { "chorus", "reverb", "sparkleGlowEnabled" })
        processor.parameters.getParameter (id)->setValueNotifyingHost (0.0f);

    // Unprepared, the block is silent; prepared, the note sounds from its position on, and
    // what the host left before it is replaced by silence.
    const auto processFilledBlock = [&]
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, buffer.getNumSamples());
        // The same note-on at sample 3 is added before every call. The test expects processBlock
        // to leave the MIDI buffer empty, so events never pile up across calls.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 3);
        processor.processBlock (buffer, midi);
        if (processor.isPreparedToPlay())
        {
            // This buffer refers to the first 3 samples of each channel of the processed block
            // rather than copying them, so samples 0 to 2, the ones before the note, are checked
            // in place.
            juce::AudioBuffer<float> beforeNote (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), 3);
            EXPECT_TRUE (allZero (beforeNote));
        }
        else
        {
            EXPECT_TRUE (allZero (buffer));
        }
        EXPECT_TRUE (midi.isEmpty());
    };

    EXPECT_FALSE (processor.isPreparedToPlay());
    processFilledBlock();

    processor.prepareToPlay (48000.0, 64);
    EXPECT_TRUE (processor.isPreparedToPlay());
    processFilledBlock();

    processor.releaseResources();
    EXPECT_FALSE (processor.isPreparedToPlay());
    // After releaseResources the block is silenced again as when unprepared; the second prepare at
    // a new rate makes the processor sound again at that rate.
    processFilledBlock();

    processor.prepareToPlay (44100.0, 64);
    EXPECT_TRUE (processor.isPreparedToPlay());
    EXPECT_DOUBLE_EQ (processor.getCurrentSampleRate(), 44100.0);
    processFilledBlock();
}
} // namespace processorlifecycletests
} // namespace
