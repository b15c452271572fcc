/*
 * Tests how Engine pushes its settings snapshot into its filters, envelopes and reverb through
 * updateEngineSettings, and how resetEngine and releaseEngine return generator and master state to
 * their start. Each test prepares an engine at a chosen rate through the shared test support and
 * writes settings fields directly. It then calls the push, reset or release and reads back the
 * resulting filter, envelope, reverb and engine fields.
 */
#include "engine/Engine.h"
#include "support/PreparedEngine.h"

#include <gtest/gtest.h>

namespace
{
namespace enginesettingstests
{
namespace
{
using FilterType = juce::dsp::StateVariableTPTFilterType;

// Always prepares with a 512-sample block, so only the rate varies between callers.
std::unique_ptr<Engine> preparedEngine (double sampleRate)
{
    auto engine = std::make_unique<Engine>();
    testsupport::prepareEngineToPlay (*engine, sampleRate, 512);
    return engine;
}
} // namespace

TEST (EngineSettingsPush, LimitsCutoffsAndResonanceWhereTheFiltersNeedIt)
{
    struct Case
    {
        double rate;
        float noiseCutoff, expectedNoiseCutoff;
        float cutoff, expectedCutoff;
    };
    // The expected ceilings scale with the rate: 15680 is 0.49 of 32000 and 10804.5 is 0.49 of
    // 22050. At 48000 Hz, 0.49 of the rate would be 23520, so the fixed 20000 Hz ceiling applies
    // instead. A 5 Hz noise cutoff is raised to 20.
    const Case cases[] = {
        { 48000.0, 5.0f, 20.0f, 20000.0f, 20000.0f },
        { 48000.0, 30000.0f, 20000.0f, 3200.0f, 3200.0f },
        // At low rates 20 kHz would sit above Nyquist and the filters would blow up.
        { 32000.0, 20000.0f, 15680.0f, 20000.0f, 15680.0f },
        { 22050.0, 15000.0f, 10804.5f, 12000.0f, 10804.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        auto engine = preparedEngine (c.rate);
        engine->settings.noiseFilterCutoff = c.noiseCutoff;
        engine->settings.cutoff = c.cutoff;
        // A resonance of 0 is expected back as 0.01 on the voice filters, so the push raises it to
        // a floor.
        engine->settings.resonance = 0.0f;
        engine->updateEngineSettings();

        EXPECT_EQ (engine->noiseFilter.getType(), FilterType::lowpass);
        EXPECT_FLOAT_EQ (engine->noiseFilter.getCutoffFrequency(), c.expectedNoiseCutoff);
        // The noise filter's resonance is checked at 0.7 whatever settings.resonance holds.
        EXPECT_FLOAT_EQ (engine->noiseFilter.getResonance(), 0.7f);
        for (const auto& voice : engine->voices)
        {
            EXPECT_FLOAT_EQ (voice.mainFilter.getCutoffFrequency(), c.expectedCutoff);
            EXPECT_FLOAT_EQ (voice.secondFilter.getCutoffFrequency(), c.expectedCutoff);
            EXPECT_FLOAT_EQ (voice.mainFilter.getResonance(), 0.01f);
        }
    }
}

TEST (EngineSettingsPush, VoiceFilterTypeFollowsModelAndMode)
{
    struct Case
    {
        int model, mode;
        FilterType expected;
    };
    // Model 0 maps modes 0, 1 and 2 to lowpass, bandpass and highpass. Model 1 gives lowpass for
    // both modes tried, and the unknown mode 7 falls back to lowpass.
    const Case cases[] = {
        { 0, 0, FilterType::lowpass },  { 0, 1, FilterType::bandpass }, { 0, 2, FilterType::highpass },
        { 1, 1, FilterType::lowpass },  { 1, 2, FilterType::lowpass },  { 0, 7, FilterType::lowpass },
    };

    // One engine serves every case, so each push must also switch the type away from what the
    // previous case set.
    auto engine = preparedEngine (44100.0);
    for (const auto& c : cases)
    {
        engine->settings.filterModel = c.model;
        engine->settings.filterMode = c.mode;
        engine->updateEngineSettings();
        EXPECT_EQ (engine->voices[0].mainFilter.getType(), c.expected) << c.model << "/" << c.mode;
        // Checking voice 31's second filter, as well as voice 0's main filter, shows the push
        // reaches beyond the first voice and into both filters.
        EXPECT_EQ (engine->voices[31].secondFilter.getType(), c.expected) << c.model << "/" << c.mode;
    }
}

TEST (EngineSettingsPush, EnvelopesAndReverbFollowTheSnapshot)
{
    auto engine = preparedEngine (48000.0);
    auto& s = engine->settings;
    s.attack = 0.02f;
    s.decay = 0.3f;
    s.sustain = 0.5f;
    s.release = 1.5f;
    s.reverbType = 0; // "Room"
    s.reverbSize = 0.0f;
    s.reverbDamp = 1.0f;
    engine->reverbParameters.dryLevel = 0.25f;
    engine->updateEngineSettings();

    for (const auto& voice : engine->voices)
    {
        // The stored amp and filter envelope parameters and the amp envelope's own parameters must
        // all equal the snapshot's times and level.
        for (const auto& p : { voice.ampEnvelopeParams, voice.filterEnvelopeParams, voice.ampEnvelope.getParameters() })
        {
            EXPECT_FLOAT_EQ (p.attack, 0.02f);
            EXPECT_FLOAT_EQ (p.decay, 0.3f);
            EXPECT_FLOAT_EQ (p.sustain, 0.5f);
            EXPECT_FLOAT_EQ (p.release, 1.5f);
        }
    }

    // With reverb type 0, size 0 and damping 1, the expected parameters are 0.18, 0.88 and 0.72
    // rather than the raw values. The dry level of 0.25 written straight into reverbParameters
    // must survive the push.
    const auto reverb = engine->reverbEffect.getParameters();
    EXPECT_FLOAT_EQ (reverb.roomSize, 0.18f);
    EXPECT_FLOAT_EQ (reverb.damping, 0.88f);
    EXPECT_FLOAT_EQ (reverb.width, 0.72f);
    EXPECT_FLOAT_EQ (reverb.wetLevel, 1.0f);
    EXPECT_FLOAT_EQ (reverb.dryLevel, 0.25f);
    EXPECT_EQ (reverb.freezeMode, 0.0f);
}

TEST (EngineReset, ReturnsGeneratorsAndMasterStateToTheirStart)
{
    auto engine = preparedEngine (48000.0);
    auto& p = *engine;
    p.driftPhase = 2.0;
    p.breatheTremoloPhase = 1.0;
    p.lfoPhaseAccumulators = { 1.0, 2.0, 3.0 };
    p.lfoSmoothed = { 0.5f, 0.5f, 0.5f };
    p.glintLevel = p.glintOutput = 0.3f;
    p.glintCountdown = 99;
    p.lastOutputLeft = p.lastOutputRight = 0.4f;
    p.rndValues = { 0.2f, 0.2f, 0.2f };
    p.pinkNoiseStates = { 0.1f, 0.1f, 0.1f };
    p.masterTrim = 0.2f;
    p.noteCounters[60] = 3;
    p.settings.gain = 1.3f;

    // The unison cap is unisonVoices limited to 1 through 16: 0 gives 1, 7 stays 7 and 40 gives
    // 16. The same engine is reset three times.
    for (const auto [unisonVoices, expectedCap] : { std::pair { 0, 1 }, { 7, 7 }, { 40, 16 } })
    {
        p.settings.unisonVoices = unisonVoices;
        p.resetEngine();
        EXPECT_EQ (p.unisonCap, expectedCap);
    }

    EXPECT_EQ (p.driftPhase, 0.0);
    EXPECT_EQ (p.breatheTremoloPhase, 0.0);
    EXPECT_EQ (p.lfoPhaseAccumulators, (std::array<double, 3> {}));
    EXPECT_EQ (p.lfoSmoothed, (std::array<float, 3> {}));
    EXPECT_EQ (p.glintLevel, 0.0f);
    EXPECT_EQ (p.glintOutput, 0.0f);
    EXPECT_EQ (p.glintCountdown, 0);
    EXPECT_EQ (p.lastOutputLeft, 0.0f);
    EXPECT_EQ (p.rndValues, (std::array<float, 3> {}));
    EXPECT_EQ (p.pinkNoiseStates, (std::array<float, 3> {}));
    EXPECT_EQ (p.masterTrim, 1.0f);
    // After a reset the smoothed gain starts at settings.gain (1.3) rather than at 1.
    EXPECT_EQ (p.smoothedGain, 1.3f);
    EXPECT_EQ (p.noteCounters[60], 0);

    // Fresh seeds from the clock, never the stuck zero state.
    EXPECT_NE (p.whiteNoiseState, 0u);
    EXPECT_NE (p.glintNoiseState, 0u);
    for (auto state : p.rndGeneratorStates)
        EXPECT_NE (state, 0u);
}

// Release drops the cap to 1 even though unisonVoices is 6. A later prepare at 256 samples must
// size the stereo effect scratch buffer to that block.
TEST (EngineRelease, DropsTheUnisonCapUntilTheNextPrepare)
{
    auto engine = preparedEngine (48000.0);
    engine->settings.unisonVoices = 6;
    engine->releaseEngine();
    EXPECT_EQ (engine->unisonCap, 1);
    EXPECT_EQ (engine->masterTrim, 1.0f);

    testsupport::prepareEngineToPlay (*engine, 48000.0, 256);
    EXPECT_EQ (engine->effectScratch.getNumSamples(), 256);
    EXPECT_EQ (engine->effectScratch.getNumChannels(), 2);
}
} // namespace enginesettingstests
} // namespace
