#include "engine/Engine.h"
#include "engine/lanes/EngineMath.h"
#include "engine/lanes/InstructionSets.h"
#include "engine/voice/UnisonBankLanes.h"
#include "support/PreparedEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
namespace unisonbanklanestests
{
namespace
{
bool sameBits (const SynthVoice& a, const SynthVoice& b)
{
    return std::memcmp (&a.unisonPhases, &b.unisonPhases, sizeof a.unisonPhases) == 0
           && std::memcmp (&a.pulseWidth, &b.pulseWidth, sizeof a.pulseWidth) == 0;
}

// One render call of a case: the engine's settings and scene for it, and what each voice does.
struct Call
{
    int copies;      // the unison cap
    float mix;       // the scene's oscillator mix: 0 moves bank 1 alone, 1 bank 2 alone
    int waves[2];    // wave types of the two banks (4: pulse)
    int samples;
};

struct Case
{
    const char* name;
    int voices;
    Call calls[2];
    // Voice `lane`'s step for copy j of `bank` from sample `i` of the case on.
    double (*step) (int lane, int bank, int j, int i);
    // Whether the voice writes new steps at sample i (its control step or its glide).
    bool (*newSteps) (int lane, int i);
    // The sample of the case from which the voice no longer sounds; it is reset there.
    int (*endsAt) (int lane);
};

double plainStep (int lane, int bank, int j, int)
{
    return 0.011 + 0.0037 * lane + 0.0009 * j + 0.002 * bank;
}

bool never (int, int)
{
    return false;
}

int sounding (int)
{
    return 1 << 30;
}

const Case cases[] {
    // Both banks, four copies, a register of 16 filled and one of 32 partly filled.
    { "both banks", 16, { { 4, 0.5f, { 0, 2 }, 300 }, { 4, 0.5f, { 1, 3 }, 200 } }, plainStep, never, sounding },
    { "partly filled", 13, { { 4, 0.5f, { 0, 2 }, 300 }, { 4, 0.5f, { 0, 2 }, 100 } }, plainStep, never, sounding },
    // One bank alone, at either end of the mix; odd and full copy counts.
    { "first bank alone", 5, { { 5, 0.0f, { 2, 4 }, 250 }, { 1, 0.002f, { 3, 2 }, 250 } }, plainStep, never, sounding },
    { "second bank alone", 9, { { 16, 1.0f, { 4, 0 }, 250 }, { 3, 0.998f, { 0, 1 }, 250 } }, plainStep, never, sounding },
    // Pulse banks ease the width once per copy each; the settings change between the calls.
    { "pulse", 11, { { 4, 0.5f, { 4, 4 }, 300 }, { 6, 0.5f, { 4, 1 }, 300 } }, plainStep, never, sounding },
    // Voices ending mid-call keep the phases their last sample left, and are reset.
    { "voices end", 19, { { 4, 0.5f, { 4, 2 }, 200 }, { 4, 0.5f, { 4, 2 }, 200 } }, plainStep, never,
      [] (int lane) { return lane % 3 == 0 ? 37 * lane + 5 : (lane == 7 ? 230 : 1 << 30); } },
    // New steps in some voices at the control rate, in one voice every sample (a glide).
    { "new steps", 16, { { 4, 0.5f, { 0, 4 }, 300 }, { 4, 0.5f, { 0, 4 }, 300 } },
      [] (int lane, int bank, int j, int i) { return plainStep (lane, bank, j, i) * (1.0 + 0.01 * ((i / 2 + lane) % 7)); },
      [] (int lane, int i) { return lane == 3 || (lane % 2 == 0 && i % 2 == 0); }, sounding },
    // Steps of a whole turn or more (fmod after the one subtraction), negative and not a number.
    { "far steps", 32, { { 5, 0.5f, { 0, 4 }, 200 }, { 5, 0.5f, { 4, 0 }, 100 } },
      [] (int lane, int bank, int j, int i)
      {
          switch (lane % 5)
          {
              case 0: return 7.5 + 9.0 * bank + j;
              case 1: return engine::twoPi * (1 + j);
              case 2: return -0.05 * (j + 1);
              case 3: return i >= 40 && i < 43 && j == 2 ? std::numeric_limits<double>::quiet_NaN() : 0.3;
              default: return plainStep (lane, bank, j, i);
          }
      },
      [] (int, int i) { return i % 2 == 0; }, [] (int lane) { return lane == 31 ? 150 : 1 << 30; } },
};

// Held lanes against the one-voice advance (renderOscillatorSource with its output unused) on
// the same voices, call by call.
void checkCase (const Case& c, engine::InstructionSet set)
{
    auto engine = std::make_unique<Engine>();
    testsupport::prepareEngineToPlay (*engine, 48000.0, 512);
    engine->settings = PresetRecord {};
    engine->settings.pulseWidth = 0.83f;

    std::vector<SynthVoice> plain ((size_t) c.voices), held ((size_t) c.voices);
    for (int lane = 0; lane < c.voices; ++lane)
    {
        auto& voice = plain[(size_t) lane];
        voice.active = true;
        voice.pulseWidth = 0.1f + 0.03f * static_cast<float> (lane);
        for (int bank = 0; bank < SynthVoice::numBanks; ++bank)
            for (int j = 0; j < SynthVoice::maxUnison; ++j)
            {
                voice.unisonPhases[(size_t) bank][(size_t) j] = 0.7 * j - 2.0 + 0.13 * lane + bank;
                voice.unisonIncrements[(size_t) bank][(size_t) j] = c.step (lane, bank, j, 0);
            }
        held[(size_t) lane] = voice;
    }

    engine::HeldUnisonBanks lanes (set);
    int caseSample = 0;
    for (const auto& call : c.calls)
    {
        engine->unisonCap = call.copies;
        engine->settings.waveType = call.waves[0];
        engine->settings.osc2WaveType = call.waves[1];
        MacroScene scene;
        scene.oscillatorMix = call.mix;

        std::vector<SynthVoice*> callVoices;
        for (auto& voice : held)
            if (voice.active)
                callVoices.push_back (&voice);
        // The lanes are the call's voices in order: voices that ended before the call take none.
        std::vector<int> laneOf ((size_t) c.voices, -1);
        for (int lane = 0, k = 0; lane < c.voices; ++lane)
            if (held[(size_t) lane].active)
                laneOf[(size_t) lane] = k++;
        lanes.beginCall (callVoices.data(), (int) callVoices.size(), engine->unisonBankCallValues (scene));

        for (int i = 0; i < call.samples; ++i, ++caseSample)
        {
            for (int lane = 0; lane < c.voices; ++lane)
            {
                auto& one = plain[(size_t) lane];
                auto& other = held[(size_t) lane];
                if (! one.active)
                    continue;
                if (caseSample >= c.endsAt (lane))
                {
                    one.reset();
                    other.reset();
                    continue;
                }
                if (c.newSteps (lane, caseSample))
                {
                    for (int bank = 0; bank < SynthVoice::numBanks; ++bank)
                        for (int j = 0; j < SynthVoice::maxUnison; ++j)
                            one.unisonIncrements[(size_t) bank][(size_t) j] = other.unisonIncrements[(size_t) bank][(size_t) j]
                                = c.step (lane, bank, j, caseSample);
                    lanes.takeSteps (laneOf[(size_t) lane], other);
                }
                engine->renderOscillatorSource (one, scene, false);
            }
            lanes.advance();
        }
        lanes.endCall();

        for (int lane = 0; lane < c.voices; ++lane)
            EXPECT_TRUE (sameBits (plain[(size_t) lane], held[(size_t) lane]))
                << c.name << ", voice " << lane << ", after sample " << caseSample << ", set " << static_cast<int> (set);
    }
}

TEST (UnisonBankLanes, HeldBanksMoveAsTheOneVoiceAdvanceMovesThem)
{
    for (const auto set : { engine::InstructionSet::sse2, engine::InstructionSet::avx2, engine::InstructionSet::avx512 })
    {
        if (! engine::instructionSetSupported (set))
            continue;
        for (const auto& c : cases)
            checkCase (c, set);
    }
}
} // namespace
} // namespace unisonbanklanestests
} // namespace
