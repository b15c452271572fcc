#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
namespace voicedisplaytests
{
TEST (VoiceDisplay, StartsWithEveryVoiceInactive)
{
    QuoraneHalmoAudioProcessor processor;
    for (const auto& record : processor.copyVoiceDisplay())
    {
        EXPECT_FALSE (record.active || record.held || record.released);
        EXPECT_EQ (record.note, -1);
        EXPECT_EQ (record.ampEnv, 0.0f);
    }
    for (const auto& phase : processor.lfoDisplayPhases)
        EXPECT_EQ (phase.load(), 0.0f);
}

TEST (VoiceDisplay, PublishesActiveVoicesWithLevelsLimitedAndHidesIdleOnes)
{
    QuoraneHalmoAudioProcessor processor;

    auto& sounding = processor.voices[3];
    sounding.active = true;
    sounding.released = true;
    sounding.note = 64;
    sounding.age = 1.25;
    sounding.releaseAge = 0.5;
    sounding.ampEnvLevel = 1.2f;
    sounding.filterEnvLevel = -0.3f;
    sounding.env3Level = 0.4f;
    sounding.brightnessFollower = 0.7f;
    sounding.filterFollower = 0.2f;

    // Leftovers in an idle voice must not reach the editor.
    auto& idle = processor.voices[4];
    idle.note = 50;
    idle.held = true;
    idle.ampEnvLevel = 0.9f;
    idle.age = 3.0;

    processor.publishDisplayData();
    const auto records = processor.copyVoiceDisplay();

    const auto& shown = records[3];
    EXPECT_TRUE (shown.active);
    EXPECT_FALSE (shown.held);
    EXPECT_TRUE (shown.released);
    EXPECT_EQ (shown.note, 64);
    EXPECT_FLOAT_EQ (shown.age, 1.25f);
    EXPECT_FLOAT_EQ (shown.releaseAge, 0.5f);
    EXPECT_EQ (shown.ampEnv, 1.0f);
    EXPECT_EQ (shown.filterEnv, 0.0f);
    EXPECT_FLOAT_EQ (shown.resonanceEnv, 0.4f);
    EXPECT_FLOAT_EQ (shown.brightnessEnv, 0.7f);
    EXPECT_FLOAT_EQ (shown.filterFollower, 0.2f);

    const auto& hidden = records[4];
    EXPECT_FALSE (hidden.active || hidden.held);
    EXPECT_EQ (hidden.note, -1);
    EXPECT_EQ (hidden.ampEnv, 0.0f);
    EXPECT_EQ (hidden.age, 0.0f);
}

TEST (VoiceDisplay, LfoPhasesAreFractionsOfACycle)
{
    QuoraneHalmoAudioProcessor processor;
    const double pi = juce::MathConstants<double>::pi;
    processor.lfoPhaseAccumulators = { 2.5 * pi, -0.5 * pi, 0.0 };

    processor.publishDisplayData();

    EXPECT_FLOAT_EQ (processor.lfoDisplayPhases[0].load(), 0.25f);
    EXPECT_FLOAT_EQ (processor.lfoDisplayPhases[1].load(), 0.75f);
    EXPECT_EQ (processor.lfoDisplayPhases[2].load(), 0.0f);
}

namespace
{
const VoiceDisplayRecord* findNote (const std::array<VoiceDisplayRecord, QuoraneHalmoAudioProcessor::numVoices>& records, int note)
{
    for (const auto& record : records)
        if (record.active && record.note == note)
            return &record;
    return nullptr;
}

void renderAndPublish (QuoraneHalmoAudioProcessor& processor, int samples)
{
    juce::AudioBuffer<float> buffer (2, samples);
    buffer.clear();
    processor.renderVoices (buffer);
    processor.publishDisplayData();
}
} // namespace

TEST (VoiceDisplay, FollowsNotesThroughReleaseStealAndEnd)
{
    QuoraneHalmoAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.performanceModeSetting = 3; // two voices
    processor.modulationOff = 1;

    processor.noteOn (60, 0.8f);
    renderAndPublish (processor, 480);
    auto records = processor.copyVoiceDisplay();
    const auto* first = findNote (records, 60);
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (first->held);
    EXPECT_FALSE (first->released);
    EXPECT_NEAR (first->age, 0.01f, 1.0e-4f);
    EXPECT_GT (first->ampEnv, 0.0f);
    const auto firstSlot = first - records.data();

    processor.noteOff (60);
    renderAndPublish (processor, 480);
    records = processor.copyVoiceDisplay();
    first = findNote (records, 60);
    ASSERT_NE (first, nullptr);
    EXPECT_FALSE (first->held);
    EXPECT_TRUE (first->released);
    EXPECT_NEAR (first->releaseAge, 0.01f, 1.0e-4f);

    // Both voices busy: the released one is stolen, and its slot shows the new note from its start.
    processor.noteOn (64, 0.8f);
    processor.noteOn (67, 0.8f);
    renderAndPublish (processor, 48);
    records = processor.copyVoiceDisplay();
    EXPECT_EQ (findNote (records, 60), nullptr);
    ASSERT_NE (findNote (records, 64), nullptr);
    const auto* stealer = findNote (records, 67);
    ASSERT_NE (stealer, nullptr);
    EXPECT_EQ (stealer - records.data(), firstSlot);
    EXPECT_TRUE (stealer->held);
    EXPECT_NEAR (stealer->age, 0.001f, 1.0e-4f);

    processor.noteOff (64);
    processor.noteOff (67);
    renderAndPublish (processor, 48000);
    for (const auto& record : processor.copyVoiceDisplay())
    {
        EXPECT_FALSE (record.active);
        EXPECT_EQ (record.note, -1);
    }
}
} // namespace voicedisplaytests
} // namespace
