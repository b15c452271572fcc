#include "core/PluginProcessor.h"
#include "support/TestWorkload.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

namespace
{
namespace livemodulationsoundtests
{
// Every factory sound and the default sound with their modulation live, against the same sound
// with the modulation-off switch set: the LFOs, random generators, drift walks and routes may
// colour a sound, never break it, silence it or change its loudness by more than 3 dB. A held
// chord and its release, in "Full".
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256, defaultSound = -1;

struct Peaks
{
    float voices = 0.0f; // the voice sum, after the master stage
    float output = 0.0f; // after the effects chain
    // The highest short-term level after the effects chain: the RMS of both sides over 1024
    // samples (21 ms). A single sample's peak is no measure of loudness here: in a chord's attack
    // it swings by 3 dB and more with the phases of the partials, which the drift walks move.
    float level = 0.0f;
    float voiceBound = 0.0f;
    bool finite = true;
};

Peaks renderChord (int sound, bool modulationLive)
{
    auto processor = std::make_unique<QuoraneHalmoAudioProcessor>();
    if (sound == defaultSound)
        for (auto* parameter : processor->getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
    else
        processor->presetLibrary.loadPresetByIndex (sound);
    auto* mode = processor->parameters.getParameter ("performanceMode");
    mode->setValueNotifyingHost (mode->convertTo0to1 (0.0f));
    processor->prepareToPlay (rate, blockSize);

    processor->engine.modulationOff = modulationLive ? 0 : 1;
    processor->engine.whiteNoiseState = Engine::whiteNoiseSeedConstant;
    processor->engine.glintNoiseState = Engine::glintNoiseSeedConstant;
    processor->engine.rndGeneratorStates = Engine::rndSeedConstants;

    Peaks peaks;
    // The master stage ends each side in 2.05 tanh (x) times the core gain.
    peaks.voiceBound = 2.05f * processor->engine.settings.gain;

    for (int key : { 48, 55, 60, 64 })
        processor->engine.noteOn (key, 0.8f);

    juce::AudioBuffer<float> block (2, blockSize);
    std::array<float, 4> meanSquares {};
    const int releaseAt = (int) (1.5 * rate) / blockSize, end = (int) (2.0 * rate) / blockSize;
    for (int b = 0; b < end; ++b)
    {
        if (b == releaseAt)
            for (int key : { 48, 55, 60, 64 })
                processor->engine.noteOff (key);

        block.clear();
        processor->engine.renderVoices (block);
        const float dry = block.getMagnitude (0, blockSize);
        peaks.voices = std::max (peaks.voices, dry);
        processor->engine.processEffects (block, dry);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                peaks.finite = peaks.finite && std::isfinite (block.getSample (ch, i));
        peaks.output = std::max (peaks.output, block.getMagnitude (0, blockSize));
        // The last four blocks' mean squares, both sides.
        float meanSquare = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            meanSquare += 0.5f * block.getRMSLevel (ch, 0, blockSize) * block.getRMSLevel (ch, 0, blockSize);
        meanSquares[(size_t) (b % 4)] = meanSquare;
        peaks.level = std::max (peaks.level, std::sqrt (0.25f * (meanSquares[0] + meanSquares[1] + meanSquares[2] + meanSquares[3])));
    }
    return peaks;
}

class LiveModulationSound : public testing::TestWithParam<int>
{
};
} // namespace

TEST_P (LiveModulationSound, StaysFiniteBoundedAndNearItsBypassedLevel)
{
    const auto live = renderChord (GetParam(), true);
    const auto bypassed = renderChord (GetParam(), false);

    EXPECT_TRUE (live.finite);
    EXPECT_LE (live.voices, live.voiceBound);
    EXPECT_GT (live.output, 1.0e-3f) << "silent";
    ASSERT_GT (bypassed.output, 1.0e-3f) << "silent when bypassed";
    const float decibels = 20.0f * std::log10 (live.level / bypassed.level);
    EXPECT_LE (std::abs (decibels), 3.0f) << "live level " << live.level << ", bypassed " << bypassed.level;
}

// -1 is every parameter at its default; 0 to 49 the factory sounds.
INSTANTIATE_TEST_SUITE_P (Sounds, LiveModulationSound, testing::Range (-1, 50, testsupport::soundStride));
} // namespace livemodulationsoundtests
} // namespace
