/*
 * Tests Engine's note allocation and per-note setup. This covers how noteOn picks, drops, reclaims
 * or steals a voice under each performance mode's voice limit, how noteOff and releaseAllVoices
 * set the held and released flags, and which envelope, filter and unison values a new note copies
 * from the settings. No audio is rendered, so the tests write voice levels and outputs by hand
 * where the allocation reads them. Every engine starts from a fixed seed, so random draws repeat
 * between runs and between instances.
 */
#include "engine/Engine.h"
#include "voice/VoiceStateComparison.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
namespace noteallocationtests
{
namespace
{
// A performance mode's expected voice limit and the level below which a released voice counts as
// quiet enough to reclaim.
struct ModeCase
{
    int mode;
    const char* name;
    int voiceLimit;
    float quietThreshold;
};

// The thresholds differ: the two saver modes reclaim at 0.0035, nearly eight times the level of
// Full and Optimal.
const ModeCase modeCases[] = {
    { 0, "Full", 16, 0.00045f },
    { 1, "Optimal", 12, 0.00045f },
    { 2, "CPU Saver", 3, 0.0035f },
    { 3, "Ultra Saver", 2, 0.0035f },
};

// The engine is never prepared; seed 77 makes every note's random draws repeatable.
std::unique_ptr<Engine> makeEngine (int mode)
{
    auto engine = std::make_unique<Engine>();
    engine->performanceModeSetting = mode;
    engine->engineRandom.setSeed (77);
    return engine;
}

int activeCount (const Engine& p)
{
    int count = 0;
    for (const auto& voice : p.voices)
        count += voice.active ? 1 : 0;
    return count;
}

std::vector<int> voicesOfKey (const Engine& p, int key)
{
    std::vector<int> indices;
    for (int i = 0; i < Engine::numVoices; ++i)
        if (p.voices[(size_t) i].active && p.voices[(size_t) i].note == key)
            indices.push_back (i);
    return indices;
}

// Holds `count` notes from key 40 up; the render would have raised their levels above silence.
void holdNotes (Engine& p, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // Voice i takes key 40 + i on an empty engine. The level of 0.5 keeps each voice well
        // above any mode's quiet threshold.
        p.noteOn (40 + i, 0.8f);
        for (int v : voicesOfKey (p, 40 + i))
            p.voices[(size_t) v].level = 0.5f;
    }
}

void releaseVoiceAtLevel (Engine& p, int index, float level)
{
    auto& voice = p.voices[(size_t) index];
    // Releases the voice by its key, then sets its level, which decides whether it is reclaimed or
    // stolen.
    p.noteOff (voice.note);
    voice.level = level;
}
} // namespace

TEST (NoteAllocation, HeldNotesFillTheLimitAndTheNextNoteIsDropped)
{
    for (const auto& mode : modeCases)
    {
        SCOPED_TRACE (mode.name);
        auto p = makeEngine (mode.mode);
        holdNotes (*p, mode.voiceLimit);

        for (int i = 0; i < mode.voiceLimit; ++i)
            EXPECT_EQ (voicesOfKey (*p, 40 + i), std::vector<int> { i });

        // A copy of the generator taken before the dropped note; drawing once from it and once
        // from the live one must give the same value.
        const auto randomBefore = p->engineRandom;
        p->noteOn (100, 1.0f);

        EXPECT_EQ (activeCount (*p), mode.voiceLimit) << "idle voices beyond the limit stay idle";
        EXPECT_TRUE (voicesOfKey (*p, 100).empty());
        auto randomAfter = p->engineRandom;
        auto expectedRandom = randomBefore;
        EXPECT_EQ (randomAfter.nextInt(), expectedRandom.nextInt()) << "a dropped note draws nothing";

        p->noteOff (100);
        EXPECT_EQ (activeCount (*p), mode.voiceLimit);
    }
}

TEST (NoteAllocation, AtTheLimitTheQuietestReleasedVoiceIsStolen)
{
    struct StealCase
    {
        float levelOfVoice0, levelOfVoice1;
        int expectedVoice;
    };

    const StealCase stealCases[] = {
        { 0.3f, 0.2f, 1 },
        { 0.2f, -0.3f, 0 }, // compared by magnitude
        { 0.25f, 0.25f, 0 }, // a tie goes to the lower index
    };

    for (const auto& mode : modeCases)
    {
        for (const auto& steal : stealCases)
        {
            SCOPED_TRACE (juce::String (mode.name) + " levels " + juce::String (steal.levelOfVoice0) + ", " + juce::String (steal.levelOfVoice1));
            auto p = makeEngine (mode.mode);
            holdNotes (*p, mode.voiceLimit);
            releaseVoiceAtLevel (*p, 0, steal.levelOfVoice0);
            releaseVoiceAtLevel (*p, 1, steal.levelOfVoice1);
            // Only the voice expected to be stolen gets a last output of 0.5; the steal must carry
            // 0.08 of it, so the carry is limited.
            p->voices[(size_t) steal.expectedVoice].dcOutput = 0.5f;

            p->noteOn (100, 1.0f);

            const auto& stolen = p->voices[(size_t) steal.expectedVoice];
            EXPECT_EQ (voicesOfKey (*p, 100), std::vector<int> { steal.expectedVoice });
            EXPECT_TRUE (stolen.held);
            EXPECT_EQ (stolen.stealCarry, 0.08f) << "the stolen note's last output, limited";
            EXPECT_EQ (activeCount (*p), mode.voiceLimit);
            EXPECT_TRUE (p->voices[(size_t) (1 - steal.expectedVoice)].released) << "the louder released voice plays on";
        }
    }
}

TEST (NoteAllocation, QuietLetGoVoicesAreReclaimedFirst)
{
    for (const auto& mode : modeCases)
    {
        SCOPED_TRACE (mode.name);
        auto p = makeEngine (mode.mode);
        holdNotes (*p, mode.voiceLimit);

        // Voice 0 sits 10 percent above the threshold and voice 1 10 percent below it in
        // magnitude. The negative sign checks that magnitude is compared, and a stealCarry of 0
        // despite dcOutput 0.05 shows a reclaim carries nothing.
        releaseVoiceAtLevel (*p, 0, mode.quietThreshold * 1.1f);
        releaseVoiceAtLevel (*p, 1, -mode.quietThreshold * 0.9f);
        p->voices[1].dcOutput = 0.05f;

        p->noteOn (100, 1.0f);

        EXPECT_EQ (voicesOfKey (*p, 100), std::vector<int> { 1 }) << "the quiet voice was freed, not stolen";
        EXPECT_EQ (p->voices[1].stealCarry, 0.0f);
        EXPECT_TRUE (p->voices[0].active) << "a voice just above the threshold keeps sounding";
        EXPECT_TRUE (p->voices[0].released);
    }

    // A held voice is never reclaimed, however quiet.
    auto p = makeEngine (3);
    p->noteOn (40, 1.0f);
    p->noteOn (41, 1.0f);
    p->noteOn (42, 1.0f);
    EXPECT_EQ (voicesOfKey (*p, 40), std::vector<int> { 0 });
    EXPECT_EQ (voicesOfKey (*p, 41), std::vector<int> { 1 });
    EXPECT_TRUE (voicesOfKey (*p, 42).empty());

    // The Full mode's threshold keeps a level that the saver modes reclaim.
    for (int mode : { 0, 2 })
    {
        auto q = makeEngine (mode);
        holdNotes (*q, 2);
        releaseVoiceAtLevel (*q, 0, 0.001f);
        q->noteOn (100, 1.0f);
        EXPECT_EQ (q->voices[0].active && q->voices[0].note == 40, mode == 0) << mode;
    }
}

TEST (NoteAllocation, AKeyPressedTwiceAndNoteOff)
{
    for (const auto& mode : modeCases)
    {
        SCOPED_TRACE (mode.name);
        auto p = makeEngine (mode.mode);
        holdNotes (*p, 1);
        p->noteOn (70, 1.0f);
        p->voices[1].level = 0.5f;

        p->noteOff (40);
        // Set after the first release, so the second noteOff below can be seen to leave the age
        // alone.
        p->voices[0].releaseAge = 0.3;
        p->noteOn (40, 1.0f);

        const auto voicesOf40 = voicesOfKey (*p, 40);
        // Limits above two leave voice 2 free for the second press, while Ultra Saver is full and
        // reuses the key's own releasing voice 0.
        ASSERT_EQ (voicesOf40.size(), mode.voiceLimit > 2 ? 2u : 1u);
        if (mode.voiceLimit > 2)
        {
            EXPECT_TRUE (p->voices[0].released) << "the first press keeps releasing";
            EXPECT_TRUE (p->voices[2].held);
        }
        else
        {
            EXPECT_EQ (voicesOf40, std::vector<int> { 0 }) << "the releasing voice of the key is the one to steal";
            EXPECT_TRUE (p->voices[0].held);
        }

        p->noteOff (40);
        for (int v : voicesOf40)
            EXPECT_TRUE (p->voices[(size_t) v].released);
        EXPECT_TRUE (p->voices[1].held) << "other keys are untouched";
        if (mode.voiceLimit > 2)
            EXPECT_EQ (p->voices[0].releaseAge, 0.3) << "a second release keeps the release age";

        p->releaseAllVoices();
        for (const auto& voice : p->voices)
        {
            EXPECT_TRUE (voice.released);
            EXPECT_FALSE (voice.held);
        }
    }
}

TEST (NoteAllocation, TwoInstancesWithOneSeedStartIdenticalVoices)
{
    auto a = makeEngine (0);
    auto b = makeEngine (0);
    for (auto* p : { a.get(), b.get() })
    {
        // Both instances are reseeded identically after construction, so their voice states must
        // match draw for draw.
        p->engineRandom.setSeed (-123456789);
        p->noteOn (60, 0.5f);
        p->noteOn (64, 0.7f);
        p->noteOff (60);
        p->noteOn (67, 0.9f);
    }

    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE (sameVoiceState (a->voices[i], b->voices[i])) << i;

    // Voices 0 and 1 start from different phases, so each noteOn draws new values rather than
    // reusing earlier ones.
    EXPECT_NE (a->voices[0].sinePhase, a->voices[1].sinePhase) << "each note takes fresh draws";
}

TEST (NoteOnEnvelopes, TimesClampsAndReleaseCapsPerMode)
{
    struct CapCase
    {
        int mode;
        float amp, filter, resonance;
    };

    // The release caps per mode: Full and Optimal match each other, while the two saver modes
    // shorten each envelope's release.
    for (const auto& caps : { CapCase { 0, 5.0f, 3.0f, 4.0f }, CapCase { 1, 5.0f, 3.0f, 4.0f },
                              CapCase { 2, 1.1f, 0.8f, 1.0f }, CapCase { 3, 0.55f, 0.42f, 0.5f } })
    {
        SCOPED_TRACE (caps.mode);
        auto p = makeEngine (caps.mode);
        auto& s = p->settings;
        s.infinite = true; // no pluck shaping: the copies show the times as written
        s.attack = 20.0f;
        s.decay = 0.0f;
        s.sustain = 1.4f;
        s.release = 5.0f;
        s.env2Attack = 30.0f;
        s.env2Decay = 0.2f;
        s.env2Sustain = -0.1f;
        s.env2Release = 3.0f;
        s.env3Attack = 0.01f;
        s.env3Decay = 0.01f;
        s.env3Sustain = 0.66f;
        s.env3Release = 4.0f;

        p->noteOn (60, 1.0f);
        const auto& voice = p->voices[0];

        // Out-of-range values are clamped: amp attack 20 becomes 12, decay 0 becomes 0.001 and
        // sustain 1.4 becomes 1. The filter envelope's attack 30 becomes 24 and sustain -0.1
        // becomes 0, while the resonance envelope raises attack 0.01 to 0.02 and decay 0.01 to
        // 0.03.
        EXPECT_EQ (voice.ampEnvelopeParams.attack, 12.0f);
        EXPECT_EQ (voice.ampEnvelopeParams.decay, 0.001f);
        EXPECT_EQ (voice.ampEnvelopeParams.sustain, 1.0f);
        EXPECT_EQ (voice.ampEnvelopeParams.release, caps.amp);
        EXPECT_EQ (voice.filterEnvelopeParams.attack, 24.0f);
        EXPECT_EQ (voice.filterEnvelopeParams.decay, 0.2f);
        EXPECT_EQ (voice.filterEnvelopeParams.sustain, 0.0f);
        EXPECT_EQ (voice.filterEnvelopeParams.release, caps.filter);
        EXPECT_EQ (voice.resonanceEnvelopeParams.attack, 0.02f);
        EXPECT_EQ (voice.resonanceEnvelopeParams.decay, 0.03f);
        EXPECT_EQ (voice.resonanceEnvelopeParams.sustain, 0.66f);
        EXPECT_EQ (voice.resonanceEnvelopeParams.release, caps.resonance);
    }
}

TEST (NoteOnEnvelopes, PluckShapingUnlessHoldOrBreathe)
{
    const auto ampAfterNoteOn = [] (int mode, bool infinite, bool breathe)
    {
        auto p = makeEngine (mode);
        auto& s = p->settings;
        s.infinite = infinite;
        s.breathe = breathe;
        s.sustain = 0.0f; // with aether 1 and tone 1 the pluck factor is at its shortest end
        s.aether = 1.0f;
        s.tone = 1.0f;
        s.attack = 2.0f;
        s.decay = 5.0f;
        s.release = 5.0f;
        p->noteOn (60, 1.0f);
        return p->voices[0].ampEnvelopeParams;
    };

    const auto plucked = ampAfterNoteOn (0, false, false);
    // Pluck shaping turns attack 2, decay 5 and release 5 into 0.11, 1.15 and 1.5, so the release
    // here is 0.3 times its written value.
    EXPECT_EQ (plucked.attack, 0.11f);
    EXPECT_FLOAT_EQ (plucked.decay, 1.15f);
    EXPECT_EQ (plucked.sustain, 0.0f);
    EXPECT_FLOAT_EQ (plucked.release, 1.5f);

    // CPU Saver first caps the release at 1.1, and the pluck's 0.3 factor then gives 0.33.
    EXPECT_FLOAT_EQ (ampAfterNoteOn (2, false, false).release, 0.3f * 1.1f) << "shaped after the saver cap";

    for (const auto& held : { ampAfterNoteOn (0, true, false), ampAfterNoteOn (0, false, true) })
    {
        EXPECT_EQ (held.attack, 2.0f);
        EXPECT_EQ (held.decay, 5.0f);
        EXPECT_EQ (held.release, 5.0f);
    }
}

TEST (NoteOnVoiceSettings, AmountsFiltersAndUnisonPhases)
{
    auto p = makeEngine (0);
    auto& s = p->settings;
    s.velocityToAmp = 1.3f;
    s.velocityToFilter = 0.4f;
    s.glideTime = 0.9f;
    s.pulseWidth = 0.3f;
    s.cutoff = 5000.0f;
    s.resonance = 1.2f;
    s.unisonRandomPhaseEnabled = false;
    s.unisonVoices = 4;
    s.unisonPhaseWidth = 1.0f;

    p->noteOn (60, 1.0f);
    const auto& voice = p->voices[0];

    // Velocity-to-amp 1.3 is limited to 1 and a glide of 0.9 to 0.4, while velocity-to-filter and
    // pulse width pass through unchanged.
    EXPECT_EQ (voice.velocityToAmp, 1.0f);
    EXPECT_EQ (voice.velocityToFilter, 0.4f);
    EXPECT_EQ (voice.glideTime, 0.4f);
    EXPECT_EQ (voice.pulseWidth, 0.3f);
    EXPECT_EQ (voice.smoothedCutoff, 5000.0f);
    EXPECT_EQ (voice.smoothedResonance, 1.2f);

    const double pi = juce::MathConstants<double>::pi;
    // Four copies at full phase width are spread evenly from -pi to pi in steps of 2pi/3. The
    // second oscillator's phases are the same spread scaled by 1.37.
    const double expected[] = { -pi, -pi / 3.0, pi / 3.0, pi };
    for (size_t j = 0; j < 4; ++j)
    {
        EXPECT_NEAR (voice.unisonPhases[0][j], expected[j], 1e-12) << j;
        EXPECT_NEAR (voice.unisonPhases[1][j], 1.37 * expected[j], 1e-12) << j;
    }

    // Copies beyond the count keep their random phases; the saver modes spread a single copy.
    auto twin = makeEngine (0);
    twin->settings.unisonRandomPhaseEnabled = true;
    twin->noteOn (60, 1.0f);
    // The twin shares the seed, so copy 4, beyond the count of four, holds the same random phase
    // whether or not random phase is enabled.
    EXPECT_EQ (voice.unisonPhases[0][4], twin->voices[0].unisonPhases[0][4]);
    EXPECT_NE (twin->voices[0].unisonPhases[0][0], expected[0]);

    auto saver = makeEngine (2);
    saver->settings = s;
    saver->noteOn (60, 1.0f);
    // In CPU Saver only copy 0 is set, to phase 0, while copy 1 keeps the same random draw as the
    // Full twin.
    EXPECT_EQ (saver->voices[0].unisonPhases[0][0], 0.0);
    EXPECT_EQ (saver->voices[0].unisonPhases[0][1], twin->voices[0].unisonPhases[0][1]);
}
} // namespace noteallocationtests
} // namespace
