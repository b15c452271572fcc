/*
 * Tests how Engine publishes voice and LFO state for display: publishDisplayData fills the records
 * that copyVoiceDisplay returns and stores LFO phases in lfoDisplayPhases. Voices that are not
 * active are published as blank records whatever leftovers they hold, envelope levels are clamped
 * to 0..1, and phases become fractions of a cycle. The last test drives real notes through noteOn,
 * renderVoices and noteOff to follow one slot through hold, release, steal and end, publishing
 * after each render through renderAndPublish.
 */
#include "engine/Engine.h"
#include "support/PreparedEngine.h"

#include <gtest/gtest.h>

namespace
{
namespace voicedisplaytests
{
TEST (VoiceDisplay, StartsWithEveryVoiceInactive)
{
    Engine engine;
    for (const auto& record : engine.copyVoiceDisplay())
    {
        EXPECT_FALSE (record.active || record.held || record.released);
        EXPECT_EQ (record.note, -1);
        EXPECT_EQ (record.ampEnv, 0.0f);
    }
    for (const auto& phase : engine.lfoDisplayPhases)
        EXPECT_EQ (phase.load(), 0.0f);
}

TEST (VoiceDisplay, PublishesActiveVoicesWithLevelsLimitedAndHidesIdleOnes)
{
    Engine engine;

    auto& sounding = engine.voices[3];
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
    auto& idle = engine.voices[4];
    idle.note = 50;
    idle.held = true;
    idle.ampEnvLevel = 0.9f;
    idle.age = 3.0;

    engine.publishDisplayData();
    const auto records = engine.copyVoiceDisplay();

    const auto& shown = records[3];
    EXPECT_TRUE (shown.active);
    // held was never set on this voice, so it stays false.
    EXPECT_FALSE (shown.held);
    EXPECT_TRUE (shown.released);
    EXPECT_EQ (shown.note, 64);
    // The double ages are published as floats.
    EXPECT_FLOAT_EQ (shown.age, 1.25f);
    EXPECT_FLOAT_EQ (shown.releaseAge, 0.5f);
    EXPECT_EQ (shown.ampEnv, 1.0f);
    EXPECT_EQ (shown.filterEnv, 0.0f);
    EXPECT_FLOAT_EQ (shown.resonanceEnv, 0.4f);
    EXPECT_FLOAT_EQ (shown.brightnessEnv, 0.7f);
    EXPECT_FLOAT_EQ (shown.filterFollower, 0.2f);

    const auto& hidden = records[4];
    // Voice 4 was never made active, so its held flag, note, level and age are all blanked.
    EXPECT_FALSE (hidden.active || hidden.held);
    EXPECT_EQ (hidden.note, -1);
    EXPECT_EQ (hidden.ampEnv, 0.0f);
    EXPECT_EQ (hidden.age, 0.0f);
}

TEST (VoiceDisplay, LfoPhasesAreFractionsOfACycle)
{
    Engine engine;
    const double pi = juce::MathConstants<double>::pi;
    // 2.5 pi wraps to a quarter of a cycle and -0.5 pi to three quarters, so the phase is the
    // accumulator over 2 pi taken into [0, 1).
    engine.lfoPhaseAccumulators = { 2.5 * pi, -0.5 * pi, 0.0 };

    engine.publishDisplayData();

    EXPECT_FLOAT_EQ (engine.lfoDisplayPhases[0].load(), 0.25f);
    EXPECT_FLOAT_EQ (engine.lfoDisplayPhases[1].load(), 0.75f);
    EXPECT_EQ (engine.lfoDisplayPhases[2].load(), 0.0f);
}

namespace
{
// Returns a pointer into the array, so a caller can recover the slot index by subtracting
// records.data(); null when no active record holds the note.
const VoiceDisplayRecord* findNote (const std::array<VoiceDisplayRecord, Engine::numVoices>& records, int note)
{
    for (const auto& record : records)
        if (record.active && record.note == note)
            return &record;
    return nullptr;
}

void renderAndPublish (Engine& engine, int samples)
{
    juce::AudioBuffer<float> buffer (2, samples);
    buffer.clear();
    engine.renderVoices (buffer);
    engine.publishDisplayData();
}
} // namespace

TEST (VoiceDisplay, FollowsNotesThroughReleaseStealAndEnd)
{
    Engine engine;
    testsupport::prepareEngineToPlay (engine, 48000.0, 512);
    engine.performanceModeSetting = 3; // two voices
    engine.modulationOff = 1;

    engine.noteOn (60, 0.8f);
    renderAndPublish (engine, 480);
    auto records = engine.copyVoiceDisplay();
    const auto* first = findNote (records, 60);
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (first->held);
    EXPECT_FALSE (first->released);
    // 480 samples at 48 kHz is 10 ms, so age and, after the note-off, releaseAge are about 0.01.
    EXPECT_NEAR (first->age, 0.01f, 1.0e-4f);
    EXPECT_GT (first->ampEnv, 0.0f);
    const auto firstSlot = first - records.data();

    engine.noteOff (60);
    renderAndPublish (engine, 480);
    records = engine.copyVoiceDisplay();
    first = findNote (records, 60);
    ASSERT_NE (first, nullptr);
    EXPECT_FALSE (first->held);
    EXPECT_TRUE (first->released);
    EXPECT_NEAR (first->releaseAge, 0.01f, 1.0e-4f);

    // Both voices busy: the released one is stolen, and its slot shows the new note from its start.
    engine.noteOn (64, 0.8f);
    engine.noteOn (67, 0.8f);
    // 48 samples is 1 ms, hence the stealer's age of about 0.001.
    renderAndPublish (engine, 48);
    records = engine.copyVoiceDisplay();
    EXPECT_EQ (findNote (records, 60), nullptr);
    ASSERT_NE (findNote (records, 64), nullptr);
    const auto* stealer = findNote (records, 67);
    ASSERT_NE (stealer, nullptr);
    // The stealer sits in the same slot the first note held.
    EXPECT_EQ (stealer - records.data(), firstSlot);
    EXPECT_TRUE (stealer->held);
    EXPECT_NEAR (stealer->age, 0.001f, 1.0e-4f);

    engine.noteOff (64);
    engine.noteOff (67);
    // One second after both releases every voice has ended and shows as blank.
    renderAndPublish (engine, 48000);
    for (const auto& record : engine.copyVoiceDisplay())
    {
        EXPECT_FALSE (record.active);
        EXPECT_EQ (record.note, -1);
    }
}
} // namespace voicedisplaytests
} // namespace
