#include "VoiceStateComparison.h"

#include "engine/voice/VoiceControlLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
namespace voicecontrollanestests
{
namespace
{
constexpr double sampleRate = 48000.0;

std::uint32_t bitsOf (float x)
{
    std::uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

using Parameters = juce::ADSR::Parameters;

// Times of 0 skip their stage, a sustain of 1 or 0 leaves the decay or the release nothing to
// cover; the rest are short enough for every stage to pass within a few thousand samples.
const Parameters envelopeCases[] = {
    { 0.002f, 0.05f, 0.8f, 0.02f }, { 0.0f, 0.01f, 0.5f, 0.01f },      { 0.001f, 0.0f, 0.6f, 0.005f },
    { 0.001f, 0.02f, 1.0f, 0.003f }, { 0.0005f, 0.004f, 0.0f, 0.002f }, { 0.001f, 0.002f, 0.7f, 0.0f },
    { 0.0f, 0.0f, 0.3f, 0.0f },      { 1.0e-6f, 3.0e-5f, 0.25f, 1.0e-5f },
};

TEST (VoiceEnvelope, StepsAsTheLibraryEnvelopeDoes)
{
    // Note-offs in every stage, a note-on while releasing, new times while sounding and a reset.
    for (const int offAfter : { 0, 1, 30, 200, 1500 })
        for (size_t c = 0; c < std::size (envelopeCases); ++c)
        {
            SCOPED_TRACE (testing::Message() << "case " << c << ", note-off after " << offAfter);
            juce::ADSR reference;
            engine::VoiceEnvelope envelope;
            int sample = 0;
            const auto step = [&] (int count)
            {
                for (int i = 0; i < count; ++i, ++sample)
                {
                    ASSERT_EQ (bitsOf (envelope.getNextSample()), bitsOf (reference.getNextSample())) << "sample " << sample;
                    ASSERT_EQ (envelope.isActive(), reference.isActive()) << "sample " << sample;
                }
            };
            const auto both = [&] (auto action)
            {
                action (reference);
                action (envelope);
            };

            both ([] (auto& e) { e.setSampleRate (sampleRate); });
            both ([c] (auto& e) { e.setParameters (envelopeCases[c]); });
            both ([] (auto& e) { e.noteOn(); });
            step (offAfter);
            both ([] (auto& e) { e.noteOff(); });
            step (40);
            both ([] (auto& e) { e.noteOn(); });
            step (offAfter + 100);
            both ([c] (auto& e) { e.setParameters (envelopeCases[(c + 3) % std::size (envelopeCases)]); });
            step (300);
            both ([] (auto& e) { e.noteOff(); });
            step (3000);
            both ([] (auto& e) { e.noteOn(); });
            step (20);
            both ([] (auto& e) { e.reset(); });
            step (5);
        }
}

// The lane-major steps against the one-voice steps, over the same voices, as the render loop runs
// them: the control step (a voice may end there), the level followers (ending voices reset after
// them), and the end of each voice's sample, where a voice whose envelopes are idle and whose
// level has died away ends outside the lanes. Voices are let go between calls.
struct Rig
{
    std::vector<SynthVoice> voices;
    engine::VoiceControlCallValues values;

    // Fast followers and levels reach their fixed points within a call, where the lanes stop
    // stepping them.
    Rig (int count, int performanceMode, bool fast) : voices ((size_t) count)
    {
        values.riseBrightness = fast ? 0.3f : 1.0f / 7000.0f;
        values.riseFilter = fast ? 0.2f : 1.0f / 9000.0f;
        values.fallBrightness = 0.22f * values.riseBrightness;
        values.fallFilter = 0.16f * values.riseFilter;
        values.levelAttack = fast ? 0.4f : 0.0052f;
        values.levelRelease = fast ? 0.3f : 0.0032f;
        values.tier = chooseRenderTier (performanceMode, count);

        juce::Random random (77);
        for (int v = 0; v < count; ++v)
        {
            auto& voice = voices[(size_t) v];
            voice.active = voice.held = true;
            voice.velocity = 0.3f + 0.1f * (float) v;
            voice.velocityToAmp = 0.15f * (float) (v % 5);
            voice.level = 0.1f * random.nextFloat();
            voice.env3Smoothed = random.nextFloat();
            voice.brightnessFollower = random.nextFloat();
            int e = v;
            for (auto* envelope : { &voice.ampEnvelope, &voice.filterEnvelope, &voice.resonanceEnvelope })
            {
                envelope->setSampleRate (sampleRate);
                envelope->setParameters (envelopeCases[(size_t) (e++ % (int) std::size (envelopeCases))]);
                envelope->noteOn();
            }
        }
    }

    void finishSample (SynthVoice& voice) const
    {
        if (! voice.ampEnvelope.isActive() && ! voice.filterEnvelope.isActive() && std::abs (voice.level) < 5e-4f)
        {
            voice.reset();
            return;
        }
        voice.age += 1.0 / sampleRate;
        if (voice.released)
            voice.releaseAge += 1.0 / sampleRate;
    }
};

struct SampleRecord
{
    std::uint32_t sounding = 0, ending = 0;
    bool anyAudible = false;
    std::vector<engine::VoiceControlSample> samples;
};

SampleRecord aloneSample (Rig& rig)
{
    SampleRecord r;
    r.samples.resize (rig.voices.size());
    for (size_t v = 0; v < rig.voices.size(); ++v)
    {
        auto& voice = rig.voices[v];
        if (! voice.active)
            continue;
        if (engine::stepVoiceControl (voice, rig.values, r.samples[v]))
            r.sounding |= 1u << v;
        else
            voice.reset();
    }
    for (size_t v = 0; v < rig.voices.size(); ++v)
        if ((r.sounding >> v) & 1u)
            if (! engine::followVoiceLevel (rig.voices[v], rig.values, r.samples[v].amp, r.anyAudible))
                r.ending |= 1u << v;
    return r;
}

SampleRecord togetherSample (Rig& rig, engine::HeldVoiceControl& held)
{
    SampleRecord r;
    r.samples.resize (rig.voices.size());
    r.sounding = held.stepControl();
    for (size_t v = 0; v < rig.voices.size(); ++v)
        if ((r.sounding >> v) & 1u)
            r.samples[v] = held.sample ((int) v);
    r.ending = held.followLevels (r.anyAudible);
    return r;
}

void finishSample (Rig& rig, const SampleRecord& r)
{
    for (size_t v = 0; v < rig.voices.size(); ++v)
    {
        if (((r.sounding >> v) & 1u) == 0)
            continue;
        if ((r.ending >> v) & 1u)
            rig.voices[v].reset();
        else
            rig.finishSample (rig.voices[v]);
    }
}

void expectSameEnvelope (const engine::VoiceEnvelope& a, const engine::VoiceEnvelope& b, const char* name)
{
    EXPECT_EQ (a.currentStage(), b.currentStage()) << name;
    EXPECT_EQ (bitsOf (a.currentValue()), bitsOf (b.currentValue())) << name;
}

TEST (HeldVoiceControl, StepsEveryVoiceAsItsOwnStepsDo)
{
    // Seven voices leave a partly filled group of four; calls of one sample up to several blocks;
    // voices let go from the third call on, or only once all have held for a while.
    struct Case
    {
        int mode;
        bool fast;
        int firstRelease;
    };
    const Case cases[] = { { RenderTier::full, false, 2 },     { RenderTier::optimal, false, 2 }, { RenderTier::cpuSaver, false, 2 },
                           { RenderTier::ultraSaver, false, 2 }, { RenderTier::full, true, 2 },     { RenderTier::full, true, 14 },
                           { RenderTier::cpuSaver, true, 14 } };
    for (const auto& test : cases)
    {
        const int mode = test.mode;
        SCOPED_TRACE (testing::Message() << "mode " << mode << (test.fast ? ", fast" : "") << ", first release " << test.firstRelease);
        constexpr int count = 7;
        Rig alone (count, mode, test.fast), together (count, mode, test.fast);
        engine::HeldVoiceControl held;
        int endedAlongTheWay = 0;
        const int callLengths[] = { 1, 3, 64, 256, 5, 128, 256, 256, 512, 512, 1024, 1024, 2048, 2048, 4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096 };
        for (int call = 0; call < (int) std::size (callLengths); ++call)
        {
            // Voices are let go between calls, a few at a time.
            for (int v = 0; v < count; ++v)
                if (v <= call - test.firstRelease && alone.voices[(size_t) v].active && ! alone.voices[(size_t) v].released)
                {
                    alone.voices[(size_t) v].release();
                    together.voices[(size_t) v].release();
                }

            std::vector<SynthVoice*> callVoices;
            std::vector<int> callIndex;
            for (int v = 0; v < count; ++v)
                if (together.voices[(size_t) v].active)
                {
                    callVoices.push_back (&together.voices[(size_t) v]);
                    callIndex.push_back (v);
                }
            if (callVoices.empty())
                break;
            held.beginCall (callVoices.data(), (int) callVoices.size(), together.values);

            for (int i = 0; i < callLengths[call]; ++i)
            {
                SCOPED_TRACE (testing::Message() << "call " << call << ", sample " << i);
                const auto a = aloneSample (alone);
                const auto t = togetherSample (together, held);
                // The lanes count the call's voices; the one-voice record counts all of them.
                std::uint32_t sounding = 0, ending = 0;
                for (size_t c = 0; c < callIndex.size(); ++c)
                {
                    sounding |= ((t.sounding >> c) & 1u) << callIndex[c];
                    ending |= ((t.ending >> c) & 1u) << callIndex[c];
                }
                ASSERT_EQ (sounding, a.sounding);
                ASSERT_EQ (ending, a.ending);
                ASSERT_EQ (t.anyAudible, a.anyAudible);
                for (size_t c = 0; c < callIndex.size(); ++c)
                    if ((t.sounding >> c) & 1u)
                    {
                        const auto& x = t.samples[c];
                        const auto& y = a.samples[(size_t) callIndex[c]];
                        ASSERT_EQ (bitsOf (x.amp), bitsOf (y.amp)) << "voice " << callIndex[c];
                        ASSERT_EQ (bitsOf (x.filter), bitsOf (y.filter)) << "voice " << callIndex[c];
                        ASSERT_EQ (bitsOf (x.thirdSmoothed), bitsOf (y.thirdSmoothed)) << "voice " << callIndex[c];
                    }
                finishSample (alone, a);
                SampleRecord lanesInVoiceOrder;
                lanesInVoiceOrder.sounding = sounding;
                lanesInVoiceOrder.ending = ending;
                finishSample (together, lanesInVoiceOrder);
            }
            held.endCall();

            for (int v = 0; v < count; ++v)
            {
                SCOPED_TRACE (testing::Message() << "after call " << call << ", voice " << v);
                const auto& a = alone.voices[(size_t) v];
                const auto& t = together.voices[(size_t) v];
                EXPECT_TRUE (sameVoiceState (a, t));
                expectSameEnvelope (a.ampEnvelope, t.ampEnvelope, "amp");
                expectSameEnvelope (a.filterEnvelope, t.filterEnvelope, "filter");
                expectSameEnvelope (a.resonanceEnvelope, t.resonanceEnvelope, "third");
            }
            endedAlongTheWay = 0;
            for (const auto& voice : alone.voices)
                endedAlongTheWay += voice.active ? 0 : 1;
        }
        // The calls must have taken every voice to its end, some of them within a call.
        EXPECT_EQ (endedAlongTheWay, count);
    }
}
} // namespace
} // namespace voicecontrollanestests
} // namespace
