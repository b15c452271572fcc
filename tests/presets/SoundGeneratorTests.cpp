#include "core/PluginProcessor.h"
#include "presets/EvolveGenerator.h"
#include "presets/FactoryBank.h"
#include "presets/GeneratorTestSupport.h"
#include "presets/InspireGenerator.h"
#include "support/TestWorkload.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace soundgeneratortests
{
using generatortests::sameRecord;
using generatortests::spreadSeed;

TEST (SoundGenerators, InspireAndEvolveShareOneCounter)
{
    QuoraneHalmoAudioProcessor processor;
    EXPECT_EQ (processor.presetLibrary.generationCounter, 1);
    processor.prepareToPlay (48000.0, 64); // takes the reset that the first sound's load asked for
    const auto nameBefore = processor.currentPreset.name;
    const auto indexBefore = processor.currentPreset.index;

    const auto first = processor.presetLibrary.createInspiredPreset (spreadSeed (1));
    EXPECT_TRUE (sameRecord (first, patchgen::makeInspiredPatch (spreadSeed (1), 1)));
    EXPECT_TRUE (first.name.endsWith (" 1")) << first.name;

    juce::Random random (42);
    const auto second = processor.presetLibrary.createEvolvedPreset (random);
    EXPECT_EQ (second.name, "Evolved Halmo 2");
    EXPECT_EQ (second.category, "All Sounds");

    const auto third = processor.presetLibrary.createInspiredPreset();
    EXPECT_TRUE (third.name.endsWith (" 3")) << third.name;
    EXPECT_EQ (processor.presetLibrary.createEvolvedPreset().name, "Evolved Halmo 4");
    EXPECT_EQ (processor.presetLibrary.generationCounter, 5);

    // Making a sound changes nothing else: the current sound and its identity stay.
    EXPECT_EQ (processor.currentPreset.name, nameBefore);
    EXPECT_EQ (processor.currentPreset.index, indexBefore);
    EXPECT_FALSE (processor.isEngineResetRequested());

    // Each instance counts on its own.
    QuoraneHalmoAudioProcessor other;
    EXPECT_TRUE (other.presetLibrary.createInspiredPreset (spreadSeed (9)).name.endsWith (" 1"));
}

TEST (SoundGenerators, InspireAndEvolveMakeTheirSoundCurrentUnsaved)
{
    QuoraneHalmoAudioProcessor processor;
    processor.currentPreset.index = 4;
    processor.currentPreset.isFactory = true;

    const auto inspired = processor.presetLibrary.inspireNewSound();
    EXPECT_EQ (processor.currentPreset.index, -1);
    EXPECT_FALSE (processor.currentPreset.isFactory);
    EXPECT_EQ (processor.currentPreset.name, inspired.name);
    EXPECT_EQ (processor.currentPreset.category, inspired.category);
    EXPECT_EQ (processor.getPendingSeed(), inspired.seed);
    EXPECT_TRUE (processor.isEngineResetRequested());
    EXPECT_NEAR (processor.capturePresetFromParameters().cutoff, inspired.cutoff, 0.5f); // on its 1 Hz steps

    // EVOLVE starts from the sound the parameters hold and keeps its seed.
    juce::Random random (77), sameRandom (77);
    const auto expected = patchgen::makeEvolvedPatch (processor.capturePresetFromParameters(), sameRandom, 2);
    EXPECT_TRUE (sameRecord (processor.presetLibrary.createEvolvedPreset (random), expected));
    EXPECT_EQ (expected.seed, inspired.seed);

    processor.currentPreset.index = 4;
    const auto evolved = processor.presetLibrary.evolveCurrentSound();
    EXPECT_EQ (evolved.name, "Evolved Halmo 3");
    EXPECT_EQ (evolved.seed, inspired.seed);
    EXPECT_EQ (processor.currentPreset.index, -1);
    EXPECT_EQ (processor.currentPreset.name, "Evolved Halmo 3");
    EXPECT_EQ (processor.currentPreset.category, "All Sounds");
    EXPECT_EQ (processor.getPendingSeed(), inspired.seed);
}

// Generated sounds, played as a musician would, never produce invalid samples or run away, and
// inspired sounds are never silent.
TEST (SoundGenerators, GeneratedSoundsRenderFiniteAndBounded)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int soundsPerKind = 200;

    QuoraneHalmoAudioProcessor processor;
    auto* mode = processor.parameters.getParameter ("performanceMode");
    mode->setValueNotifyingHost (mode->convertTo0to1 (0.0f));
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);

    // Every sound is applied (an evolution starts from the sound the parameters hold); the
    // sounds at `index` on the tree's stride are rendered.
    auto play = [&] (const PresetRecord& sound, bool mustSound, int index)
    {
        SCOPED_TRACE (sound.name);
        processor.applyPresetToParameters (sound);
        if (index % testsupport::soundStride != 0)
            return;

        float peak = 0.0f;
        bool finite = true;
        constexpr int heldBlocks = 24, totalBlocks = 48;
        for (int block = 0; block < totalBlocks; ++block)
        {
            juce::MidiBuffer midi;
            for (const int note : { 40, 59, 76 })
            {
                if (block == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.95f), note);
                if (block == heldBlocks)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
            }
            buffer.clear();
            processor.processBlock (buffer, midi);

            for (int channel = 0; channel < 2; ++channel)
            {
                for (int s = 0; s < blockSize; ++s)
                {
                    const float x = buffer.getSample (channel, s);
                    finite = finite && std::isfinite (x);
                    peak = std::max (peak, std::abs (x));
                }
            }
        }
        EXPECT_TRUE (finite);
        EXPECT_LT (peak, 2.0f);
        if (mustSound)
            EXPECT_GT (peak, 0.02f) << "silent";
    };

    for (int i = 0; i < soundsPerKind; ++i)
        play (patchgen::makeInspiredPatch (spreadSeed (i + 20000), i + 1), true, i);

    // Chains of evolutions from factory and inspired sounds, as repeated presses would give: each
    // evolves the sound the parameters hold. A variation may be very quiet (a high-pass second
    // filter stage over a bright cutoff), so only its safety is checked.
    juce::Random random (2024);
    for (int i = 0; i < soundsPerKind; ++i)
    {
        if (i % 20 == 0)
            processor.applyPresetToParameters (i % 40 == 0 ? factorybank::makeFactoryPreset ((i / 20) % 6, i / 20)
                                                           : patchgen::makeInspiredPatch (spreadSeed (i), 1));
        play (processor.presetLibrary.createEvolvedPreset (random), false, i);
    }
}
} // namespace soundgeneratortests
} // namespace
