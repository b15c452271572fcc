#include "host/SoundAnalysis.h"

#include "engine/Engine.h"
#include "support/PreparedEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
namespace voicesourcerendertests
{
// The oscillator banks, engine layers, noise and filters as the render loop runs them: which tier
// hears which source, and what the banks play where they sound alone.
namespace
{
constexpr double sampleRate = 48000.0;

enum Mode { full = 0, optimal = 1, cpuSaver = 2, ultraSaver = 3 };

using Adjustment = std::function<void (PresetRecord&)>;

// A sounding engine whose only differences from another built the same way are `adjust`'s: the
// sound's sources are set explicitly and the clock-seeded generators start alike.
std::unique_ptr<Engine> soundingEngine (int mode, const std::vector<int>& keys, const Adjustment& adjust)
{
    auto engine = std::make_unique<Engine>();
    auto& p = *engine;
    testsupport::prepareEngineToPlay (p, sampleRate, 512);
    p.performanceModeSetting = mode;
    p.modulationOff = 1;

    auto& s = p.settings;
    s.sustain = 1.0f;
    s.engine1Mode = 1;
    s.engine2Mode = 2;
    s.engine3Mode = 1;
    s.waveType = 0;
    s.osc2WaveType = 2;
    s.whiteNoiseMix = 0.0f;
    s.pinkNoiseMix = 0.0f;
    s.filter1Mode = 3;
    s.filter2Mode = 1;
    s.filter3Mode = 2;
    s.filterBypass = false;
    adjust (s);
    p.updateEngineSettings();

    p.whiteNoiseState = Engine::whiteNoiseSeedConstant;
    p.glintNoiseState = Engine::glintNoiseSeedConstant;
    p.rndGeneratorStates = Engine::rndSeedConstants;

    for (int key : keys)
        p.noteOn (key, 0.8f);
    return engine;
}

// Renders in blocks, as the audio callback calls the render between events.
juce::AudioBuffer<float> render (Engine& engine, int samples)
{
    constexpr int block = 512;
    juce::AudioBuffer<float> out (2, samples);
    out.clear();
    for (int start = 0; start < samples; start += block)
    {
        const int count = std::min (block, samples - start);
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, start, count);
        engine.renderVoices (view);
    }
    return out;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return largest;
}
} // namespace

TEST (VoiceSources, EachSourceIsHeardExactlyInTheTiersThatRunIt)
{
    struct Tier
    {
        const char* name;
        int mode;
        std::vector<int> keys;
    };
    const Tier tiers[] = {
        { "full", full, { 48, 55 } },                          // every source; the default layers leave the banks unheard
        { "optimal, five notes", optimal, { 45, 50, 55, 60, 65 } }, // banks, noise and filters; no layers, no string model
        { "CPU saver", cpuSaver, { 48, 55, 60 } },             // one sine through the layers; no noise, no filters
        { "ultra saver", ultraSaver, { 48, 55 } },             // the one sine alone
    };

    struct Case
    {
        const char* name;
        Adjustment change;
        bool heard[4];
    };
    // The string model's exciter takes the noise mixes too: noise changes what it plays wherever
    // it runs.
    const Case cases[] = {
        { "white noise", [] (PresetRecord& s) { s.whiteNoiseMix = 1.0f; }, { true, true, true, false } },
        { "pink noise", [] (PresetRecord& s) { s.pinkNoiseMix = 1.0f; }, { true, true, true, false } },
        { "filter stages",
          [] (PresetRecord& s)
          {
              s.filter1Mode = 2;
              s.filter2Mode = 3;
              s.filter3Mode = 1;
          },
          { true, true, false, false } },
        { "filter bypass", [] (PresetRecord& s) { s.filterBypass = true; }, { true, true, false, false } },
        { "layer modes",
          [] (PresetRecord& s)
          {
              s.engine1Mode = 2;
              s.engine2Mode = 4;
              s.engine3Mode = 3;
          },
          { true, false, true, false } },
        { "layer modes reading the banks",
          [] (PresetRecord& s)
          {
              s.engine1Mode = 0;
              s.engine2Mode = 0;
          },
          { true, false, true, false } },
        { "bank waveform", [] (PresetRecord& s) { s.waveType = 1; }, { false, true, false, false } },
    };

    constexpr int samples = 6000;
    for (size_t t = 0; t < std::size (tiers); ++t)
    {
        const auto& tier = tiers[t];
        const auto plain = render (*soundingEngine (tier.mode, tier.keys, [] (PresetRecord&) {}), samples);
        ASSERT_GT (halmo::analysis::peakOf (plain, 0, samples), 0.01f) << tier.name;

        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (tier.name) + ": " + c.name);
            const auto changed = render (*soundingEngine (tier.mode, tier.keys, c.change), samples);
            if (c.heard[t])
                EXPECT_GT (largestDifference (plain, changed), 1.0e-3f);
            else
                EXPECT_EQ (largestDifference (plain, changed), 0.0f);
        }
    }
}

// With five notes in "Optimal" the string model and the layers rest and each voice is its two
// unison banks of one copy each: the first at the note moved by the voice's detune and the first
// bank's fine tune, the second a fourth above that, shifted by the tone macro, without the first
// bank's fine tune. The notes lie far enough apart that no partial of one voice falls near
// another's.
TEST (VoiceSources, BanksPlayingAloneSoundTheirPitchAndDetune)
{
    const std::vector<int> keys { 40, 50, 60, 70, 80 };
    auto engine = soundingEngine (optimal, keys,
                                     [] (PresetRecord& s)
                                     {
                                         s.osc1Fine = 12.0f;
                                         s.osc2Coarse = 5;
                                         s.filterBypass = true;
                                     });
    auto& p = *engine;
    for (auto& voice : p.voices)
        if (voice.active)
            voice.detuneCents = 30.0f - 0.5f * static_cast<float> (voice.note - 40); // 30 to 10 cents

    const int lead = static_cast<int> (0.1 * sampleRate), count = static_cast<int> (0.5 * sampleRate);
    const auto audio = render (p, lead + count);
    const float* left = audio.getReadPointer (0, lead);
    const double toneShift = std::pow (2.0, 4.0 * (p.computeMacroScene().shapedTone - 0.5) / 12.0);

    for (const auto& voice : p.voices)
    {
        if (! voice.active)
            continue;
        SCOPED_TRACE (voice.note);
        const double noteHz = 440.0 * std::pow (2.0, (voice.note - 69) / 12.0);
        const double first = noteHz * std::pow (2.0, (voice.detuneCents + 12.0) / 1200.0);
        const double second = first * std::pow (2.0, (5.0 - 0.12) / 12.0) * toneShift;

        EXPECT_NEAR (halmo::analysis::strongestFrequency (left, count, sampleRate, 0.98 * first, 1.02 * first), first, 5.0e-4 * first);
        EXPECT_NEAR (halmo::analysis::strongestFrequency (left, count, sampleRate, 0.98 * second, 1.02 * second), second, 5.0e-4 * second);
    }
}
} // namespace voicesourcerendertests
} // namespace
