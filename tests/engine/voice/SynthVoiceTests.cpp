/*
 * Tests for SynthVoice's note-on, release and reset paths. Each start draws from a juce::Random
 * seeded with `seed`, and the tests rebuild every expected value by advancing a second generator
 * with the same seed to the matching draw. The restart and release tests first run the amp
 * envelope forward, then check which state a new start or release clears and which it keeps. The
 * reset test fills the voice's plain fields with a byte pattern, calls reset, and compares the
 * voice field by field with a fresh voice through sameVoiceState.
 */
#include "VoiceStateComparison.h"
#include "engine/voice/SynthVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace
{
namespace synthvoicetests
{
namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
// Both startedVoice and randomBeforeDraw seed from this value, so their draw sequences line up one
// for one.
constexpr juce::int64 seed = 0x5eed1234abcdLL;
constexpr double sampleRate = 48000.0;

// The engine's random source as it stands before draw number `drawNumber` (1-based) of a note.
juce::Random randomBeforeDraw (int drawNumber)
{
    // Each nextInt advances the generator by one draw, so drawNumber - 1 calls leave it where the
    // engine's own draw would read. For example, randomBeforeDraw (1) is the freshly seeded
    // source.
    juce::Random random (seed);
    for (int i = 1; i < drawNumber; ++i)
        random.nextInt();
    return random;
}

// Maps nextFloat's [0, 1) onto [-1, 1); a draw of 0.25 gives -0.5.
float bipolarDraw (int drawNumber) { return randomBeforeDraw (drawNumber).nextFloat() * 2.0f - 1.0f; }

std::unique_ptr<SynthVoice> startedVoice (int note, float velocity, const PresetRecord& settings)
{
    auto voice = std::make_unique<SynthVoice>();
    // The generator is local to this helper, so callers cannot count how many draws the start
    // took.
    juce::Random random (seed);
    voice->start (note, velocity, sampleRate, random, settings);
    return voice;
}
} // namespace

TEST (SynthVoiceStart, PitchAndClampedNoteValues)
{
    PresetRecord settings;
    settings.glideTime = 0.5f;
    settings.velocityToAmp = 1.5f;
    settings.velocityToFilter = -0.2f;

    struct Case { int note; double hz; };
    // Equal-tempered pitch with A4 at 440 Hz: note 0 gives 440 * 2^(-69/12) ≈ 8.1758, and note 127
    // gives 440 * 2^(58/12) ≈ 12543.854.
    for (const auto c : { Case { 69, 440.0 }, Case { 0, 8.175799 }, Case { 127, 12543.854 } })
    {
        const auto voice = startedVoice (c.note, 1.3f, settings);
        EXPECT_NEAR (voice->currentPitch, c.hz, 1e-3) << c.note;
        // A fresh start does not glide, so the target equals the current pitch.
        EXPECT_EQ (voice->targetPitch, voice->currentPitch);
        EXPECT_EQ (voice->note, c.note);
    }

    const auto voice = startedVoice (60, 1.3f, settings);
    // Out-of-range inputs are clamped: velocity 1.3 becomes 1.0, glide 0.5 becomes 0.4,
    // velocityToAmp 1.5 becomes 1.0, and velocityToFilter -0.2 becomes 0.
    EXPECT_EQ (voice->velocity, 1.0f);
    EXPECT_EQ (voice->glideTime, 0.4f);
    EXPECT_EQ (voice->velocityToAmp, 1.0f);
    EXPECT_EQ (voice->velocityToFilter, 0.0f);
    EXPECT_TRUE (voice->active);
    EXPECT_TRUE (voice->held);
    EXPECT_FALSE (voice->released);
}

// A preset's per-note character repeats only if every note takes the same draws in the same order.
TEST (SynthVoiceStart, TakesEightyFiveDrawsInAFixedOrder)
{
    PresetRecord settings;
    settings.aether = 0.6f;
    settings.voiceVariation = 0.8f;
    // Mirrors voiceVariation and sets the spread of the per-note factors below.
    const float c = 0.8f;

    auto voice = std::make_unique<SynthVoice>();
    juce::Random random (seed);
    voice->start (57, 0.7f, sampleRate, random, settings);

    // The first draw after start matches draw 86, so start took exactly draws 1 to 85.
    EXPECT_EQ (random.nextInt(), randomBeforeDraw (86).nextInt()) << "a note takes exactly 85 draws";

    EXPECT_EQ (voice->sinePhase, randomBeforeDraw (1).nextDouble() * twoPi);
    EXPECT_EQ (voice->auraPhaseB, randomBeforeDraw (8).nextDouble() * twoPi);
    EXPECT_EQ (voice->utilityPhase, randomBeforeDraw (12).nextDouble() * twoPi);
    EXPECT_EQ (voice->writeA, randomBeforeDraw (13).nextInt (4096));
    EXPECT_EQ (voice->writeB, randomBeforeDraw (14).nextInt (4096));
    EXPECT_EQ (voice->unisonPhases[0][0], randomBeforeDraw (15).nextDouble() * twoPi);
    EXPECT_EQ (voice->unisonPhases[1][0], randomBeforeDraw (16).nextDouble() * twoPi);
    // Copy k of bank b reads draw 15 + 3k + b, so copy 15 of bank 1 reads draw 61, and the unison
    // phases fill draws 15 to 62.
    EXPECT_EQ (voice->unisonPhases[0][1], randomBeforeDraw (18).nextDouble() * twoPi) << "one unused draw per copy";
    EXPECT_EQ (voice->unisonPhases[1][15], randomBeforeDraw (61).nextDouble() * twoPi);
    // The result lies in 1..2147483646, so the random state is never zero.
    EXPECT_EQ (voice->randomState, (std::uint32_t) randomBeforeDraw (63).nextInt (2147483646) + 1u);
    EXPECT_EQ (voice->texturePhase, randomBeforeDraw (64).nextDouble() * twoPi);
    EXPECT_EQ (voice->noiseTexturePhase, randomBeforeDraw (66).nextDouble() * twoPi);
    EXPECT_EQ (voice->grainClock, randomBeforeDraw (67).nextDouble());
    EXPECT_EQ (voice->nextGrainOffset, randomBeforeDraw (69).nextFloat());
    // The aether setting of 0.6 sets the base. grainMorph starts from 0.42, and nextGrainMorph
    // starts from 0.24 + 0.35 = 0.59, each with up to 0.25 of random spread.
    EXPECT_EQ (voice->grainMorph, juce::jlimit (0.0f, 1.0f, 0.7f * 0.6f + 0.25f * randomBeforeDraw (70).nextFloat()));
    EXPECT_EQ (voice->nextGrainMorph, juce::jlimit (0.0f, 1.0f, 0.4f * 0.6f + 0.35f + 0.25f * randomBeforeDraw (71).nextFloat()));
    EXPECT_EQ (voice->walk1, bipolarDraw (72));
    EXPECT_EQ (voice->walk2Target, bipolarDraw (75));
    EXPECT_EQ (voice->voiceSeed, bipolarDraw (76));
    // The pan reuses voiceSeed's draw 76 scaled by 0.04, so the pan takes no draw of its own.
    EXPECT_EQ (voice->panPosition, 0.04f * bipolarDraw (76));
    // With c = 0.8 the spreads are 4.5 cents of detune, 0.111 on attack, 0.148 on release and
    // 0.154 on texture rate.
    EXPECT_EQ (voice->detuneCents, bipolarDraw (77) * (5.0f * c + 0.5f));
    EXPECT_EQ (voice->attackFactor, 1.0f + bipolarDraw (80) * (0.12f * c + 0.015f));
    EXPECT_EQ (voice->releaseFactor, 1.0f + bipolarDraw (81) * (0.16f * c + 0.02f));
    EXPECT_EQ (voice->textureRateVariation, bipolarDraw (83) * (0.18f * c + 0.01f));
    EXPECT_EQ (voice->slowDrift, bipolarDraw (84));
    EXPECT_EQ (voice->slowDriftTarget, bipolarDraw (85));

    // Start leaves every unison increment at zero.
    for (int bank = 0; bank < 2; ++bank)
        for (double increment : voice->unisonIncrements[(size_t) bank])
            EXPECT_EQ (increment, 0.0);
}

TEST (SynthVoiceStart, EnvelopesRunClampedCopiesAndTheCopiesStay)
{
    PresetRecord settings;
    settings.voiceVariation = 1.0f;

    auto voice = std::make_unique<SynthVoice>();
    voice->ampEnvelopeParams = { 0.5f, 0.3f, 0.4f, 30.0f };
    voice->filterEnvelopeParams = { 30.0f, 0.2f, 0.6f, 0.0005f };
    voice->resonanceEnvelopeParams = { 0.01f, 0.01f, 0.7f, 25.0f };

    juce::Random random (seed);
    voice->start (60, 1.0f, sampleRate, random, settings);

    const auto amp = voice->ampEnvelope.getParameters();
    // Only the amp attack is scaled by the per-note attackFactor; the other checked values come
    // out clamped.
    EXPECT_FLOAT_EQ (amp.attack, 0.5f * voice->attackFactor);
    EXPECT_EQ (amp.decay, 0.3f);
    EXPECT_EQ (amp.sustain, 0.4f);
    // Clamping maps amp release 30 to 18, filter attack 30 to 24, filter release 0.0005 to 0.001,
    // resonance attack 0.01 to 0.02, resonance decay 0.01 to 0.03 and resonance release 25 to 22.
    EXPECT_EQ (amp.release, 18.0f);

    const auto filter = voice->filterEnvelope.getParameters();
    EXPECT_EQ (filter.attack, 24.0f);
    EXPECT_EQ (filter.release, 0.001f);

    const auto resonance = voice->resonanceEnvelope.getParameters();
    EXPECT_EQ (resonance.attack, 0.02f);
    EXPECT_EQ (resonance.decay, 0.03f);
    EXPECT_EQ (resonance.sustain, 0.7f);
    EXPECT_EQ (resonance.release, 22.0f);

    // The stored parameter copies keep the unclamped values, so only the running envelopes see the
    // limits.
    EXPECT_EQ (voice->ampEnvelopeParams.release, 30.0f);
    EXPECT_EQ (voice->filterEnvelopeParams.attack, 30.0f);
    EXPECT_EQ (voice->resonanceEnvelopeParams.attack, 0.01f);
}

// A stolen voice restarts its envelopes from silence but keeps what the next note smooths from.
TEST (SynthVoiceStart, RestartingASoundingVoice)
{
    PresetRecord settings;
    auto voice = std::make_unique<SynthVoice>();
    voice->ampEnvelopeParams = { 0.2f, 0.1f, 0.5f, 0.3f };
    juce::Random random (seed);
    voice->start (60, 1.0f, sampleRate, random, settings);
    // At 48 kHz, 20000 samples is about 0.42 s. That is past the 0.2 s attack and 0.1 s decay, so
    // the envelope sits at its sustain level.
    for (int i = 0; i < 20000; ++i)
        voice->ampEnvelope.getNextSample();

    voice->stealCarry = 0.3f;
    voice->dcOutput = 0.2f;
    voice->ladderCache.fill (0.5f);
    voice->rippleState.fill (0.25f);
    voice->smoothedCutoff = 900.0f;
    voice->level = 0.4f;
    voice->exc3 = 0.1f;
    voice->release();

    voice->start (64, 1.0f, sampleRate, random, settings);

    EXPECT_TRUE (voice->held);
    EXPECT_FALSE (voice->released);
    EXPECT_EQ (voice->releaseAge, 0.0);
    EXPECT_EQ (voice->stealCarry, 0.0f);
    EXPECT_EQ (voice->dcOutput, 0.0f);
    // A restart sets the ladder cache to -1 and zeroes rippleState up to entry 5. It keeps
    // rippleState[6], the smoothed cutoff, the level and exc3.
    EXPECT_EQ (voice->ladderCache[0], -1.0f);
    EXPECT_EQ (voice->rippleState[5], 0.0f);
    EXPECT_EQ (voice->rippleState[6], 0.25f);
    EXPECT_EQ (voice->smoothedCutoff, 900.0f);
    EXPECT_EQ (voice->level, 0.4f);
    EXPECT_EQ (voice->exc3, 0.1f);
    EXPECT_LT (voice->ampEnvelope.getNextSample(), 0.01f) << "attack starts again from 0";
}

TEST (SynthVoiceRelease, FlagsAgeAndEnvelopes)
{
    PresetRecord settings;
    auto voice = std::make_unique<SynthVoice>();
    voice->ampEnvelopeParams = { 0.001f, 0.1f, 0.5f, 1.0f };
    juce::Random random (seed);
    voice->start (60, 1.0f, sampleRate, random, settings);
    // 2000 samples is about 42 ms, which passes the 1 ms attack and lands inside the decay.
    for (int i = 0; i < 2000; ++i)
        voice->ampEnvelope.getNextSample();

    voice->release();
    EXPECT_TRUE (voice->released);
    EXPECT_FALSE (voice->held);
    EXPECT_TRUE (voice->ampEnvelope.isActive());
    const float first = voice->ampEnvelope.getNextSample();
    EXPECT_LT (first, 1.0f);

    voice->releaseAge = 0.25;
    voice->release();
    // A release on a voice that is already released leaves releaseAge as it stands and the
    // envelope running.
    EXPECT_EQ (voice->releaseAge, 0.25) << "a second release keeps the release age";
    EXPECT_TRUE (voice->ampEnvelope.isActive());

    auto idle = std::make_unique<SynthVoice>();
    // Releasing a voice that never started sets the flags but starts no envelope.
    idle->release();
    EXPECT_TRUE (idle->released);
    EXPECT_FALSE (idle->held);
    EXPECT_FALSE (idle->active);
    EXPECT_FALSE (idle->ampEnvelope.isActive());
    EXPECT_FALSE (idle->resonanceEnvelope.isActive());
}

TEST (SynthVoiceReset, EveryFieldReturnsToItsIdleValue)
{
    PresetRecord settings;
    auto voice = std::make_unique<SynthVoice>();
    // These values are not scribbled on, and the expected voice copies them before the comparison.
    voice->ampEnvelopeParams = { 0.2f, 0.3f, 0.4f, 0.5f };
    voice->filterEnvelopeParams = { 0.6f, 0.7f, 0.8f, 0.9f };
    voice->resonanceEnvelopeParams = { 1.1f, 1.2f, 0.3f, 1.4f };
    voice->mainFilter.setCutoffFrequency (1234.0f);
    juce::Random random (seed);
    voice->start (60, 1.0f, sampleRate, random, settings);
    const auto appliedAmp = voice->ampEnvelope.getParameters();
    for (int i = 0; i < 100; ++i)
    {
        voice->ampEnvelope.getNextSample();
        voice->mainFilter.processSample (0, 1.0f);
    }
    voice->release();

    // Scribble over every plain field, so that any field reset leaves alone shows up by name.
    auto* const first = reinterpret_cast<unsigned char*> (&voice->note);
    auto* const end = reinterpret_cast<unsigned char*> (&voice->ampEnvelope);
    // Assumes every plain field lies between `note` and `ampEnvelope` in declaration order.
    std::memset (first, 0x5A, (size_t) (end - first));

    voice->reset();

    auto expected = std::make_unique<SynthVoice>();
    // After reset, grainMorph is 0.2 and nextGrainMorph is 0.7, so the fresh voice is given the
    // same values.
    expected->grainMorph = 0.2f;
    expected->nextGrainMorph = 0.7f;
    expected->ampEnvelopeParams = voice->ampEnvelopeParams;
    expected->filterEnvelopeParams = voice->filterEnvelopeParams;
    expected->resonanceEnvelopeParams = voice->resonanceEnvelopeParams;
    EXPECT_TRUE (sameVoiceState (*voice, *expected));

    EXPECT_EQ (voice->ampEnvelopeParams.attack, 0.2f) << "the note-on path's copies stay";
    EXPECT_FALSE (voice->ampEnvelope.isActive());
    EXPECT_EQ (voice->ampEnvelope.getNextSample(), 0.0f);
    // Reset stops the envelope but keeps the parameters the last start applied.
    EXPECT_EQ (voice->ampEnvelope.getParameters().attack, appliedAmp.attack);
    // The filter's cutoff survives reset; only its processing state is cleared.
    EXPECT_EQ (voice->mainFilter.getCutoffFrequency(), 1234.0f);
    EXPECT_EQ (voice->mainFilter.processSample (0, 0.0f), 0.0f) << "filter state cleared";
}
} // namespace synthvoicetests
} // namespace
