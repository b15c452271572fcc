/*
 * Runs the loaded bundle through every mix of three sample rates, mono and stereo output, and five
 * block sizes including zero. A note is played and then released, and the test stops at the first
 * block holding a non-finite sample, which allFinite finds by scanning every channel and sample.
 */
#include "HostFixture.h"

#include <cmath>

namespace
{
namespace bundleprocessingtests
{
namespace
{
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}
} // namespace

TEST_F (BundleTest, EveryBlockSizeRateAndLayoutGivesFiniteOutput)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (int channels : { 1, 2 })
        {
            // Each rate and layout gets a fresh instance, loaded with a 4096 maximum so the
            // largest block tested fits.
            auto instance = load (rate, 4096);
            ASSERT_NE (instance, nullptr);
            ASSERT_TRUE (halmo::host::setOutputChannels (*instance, channels));

            for (int blockSize : { 0, 1, 64, 512, 4096 })
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (channels) + " channels, block " + juce::String (blockSize));
                // The maximum block passed is at least 1, because a block of zero samples is still
                // processed below.
                instance->prepareToPlay (rate, juce::jmax (1, blockSize));

                juce::AudioBuffer<float> block (channels, blockSize);
                for (int n = 0; n < 8; ++n)
                {
                    juce::MidiBuffer midi;
                    // The note starts in block 0 and ends in block 5, so blocks 6 and 7 run only
                    // the release.
                    if (n == 0)
                        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.9f), 0);
                    if (n == 5)
                        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
                    // The buffer still holds the previous block's output, so it is cleared to give
                    // each call a silent start.
                    block.clear();
                    instance->processBlock (block, midi);
                    ASSERT_TRUE (allFinite (block));
                }

                instance->releaseResources();
            }
        }
    }
}
} // namespace bundleprocessingtests
} // namespace
