#include "engine/lanes/EngineMath.h"
#include "engine/lanes/InstructionSets.h"
#include "engine/lanes/QuickSin.h"
#include "engine/voice/EngineLayerWeightLanes.h"
#include "engine/voice/EngineLayers.h"
#include "engine/voice/GeneratorLanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <limits>
#include <memory>
#include <vector>

namespace
{
namespace generatorlanestests
{
namespace
{
bool sameBits (double a, double b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

// What one voice does in one sample of a case: its pitch, walks, weights, and whether it sounds.
struct VoiceSample
{
    double pitch = 220.0;
    float walk1 = 0.0f, walk2 = 0.0f;
    engine::EngineLayerWeights weights { 0.3f, 0.4f, 0.3f };
    bool sounds = true;
};

struct Case
{
    const char* name;
    int modes[3];
    bool reducedModal;
    float (*lfo3) (int sample);
    VoiceSample (*voice) (int k, int sample);
};

float still (int)
{
    return 0.0f;
}

double steadyPitch (int k)
{
    return 55.0 * std::pow (1.19, k);
}

const Case cases[] {
    // Held pitches: every pair rotates on and reseeds each time its rotations reach the count.
    { "steady", { 1, 2, 3 }, false, still, [] (int k, int) { return VoiceSample { steadyPitch (k) }; } },
    { "steady, reduced tier", { 1, 2, 3 }, true, still, [] (int k, int) { return VoiceSample { steadyPitch (k) }; } },
    // Glides: the steps change from sample to sample in some voices.
    { "glides", { 2, 2, 4 }, false, still,
      [] (int k, int i) { return VoiceSample { k % 2 == 0 ? steadyPitch (k) * (1.0 + 1.0e-3 * (i % 40)) : steadyPitch (k) }; } },
    // A moving LFO 3 and walks: fresh steps every sample for every voice.
    { "moving modulation", { 4, 1, 3 }, false, [] (int i) { return 0.8f * std::sin (0.05f * static_cast<float> (i)); },
      [] (int k, int i) { return VoiceSample { steadyPitch (k), 0.1f * std::sin (0.07f * static_cast<float> (i + k)), -0.2f, {}, true }; } },
    // Modulation that moves for a few samples, then rests: the pairs reseed with new steps every
    // sample, then rotate by the last of them, whose step sines were not yet taken; generators
    // come and go and voices skip samples meanwhile, and some steps lie beyond the series' range.
    { "modulation in bursts", { 2, 1, 3 }, false,
      [] (int i) { return (i / 7) % 2 == 0 ? 0.8f * std::sin (0.05f * static_cast<float> (i)) : 0.3f; },
      [] (int k, int i)
      {
          const engine::EngineLayerWeights patterns[] { { 0.3f, 0.4f, 0.3f }, { 0.0f, 0.0f, 1.0f }, { 1.0f, 0.0f, 0.0f } };
          const bool moving = (i / 7) % 2 == 0;
          const float walk = moving ? 0.1f * std::sin (0.07f * static_cast<float> (i + k)) : -0.05f;
          return VoiceSample { k % 5 == 4 ? 1.0e9 : steadyPitch (k), walk, moving ? -walk : 0.2f, patterns[(k + i / 13) % 3],
                               (i + k) % 11 != 0 };
      } },
    { "modulation in bursts, reduced tier", { 2, 2, 3 }, true,
      [] (int i) { return (i / 5) % 2 == 0 ? 0.6f * std::sin (0.09f * static_cast<float> (i)) : -0.4f; },
      [] (int k, int i) { return VoiceSample { steadyPitch (k), (i / 5) % 2 == 0 ? 0.01f * static_cast<float> (i % 5 + k) : 0.0f, 0.1f }; } },
    // LFO 3 moving for a few samples, then resting, and moving back over values it took before:
    // the pairs reseed while it moves and rotate on from the last reseed while it rests.
    { "modulation moves and rests", { 4, 1, 3 }, false, [] (int i) { return 0.6f * std::sin (0.4f * static_cast<float> (std::min (i % 24, 9))); },
      [] (int k, int) { return VoiceSample { steadyPitch (k) }; } },
    { "modulation moves and rests, reduced tier", { 4, 2, 3 }, true,
      [] (int i) { return 0.6f * std::sin (0.4f * static_cast<float> (std::min (i % 24, 9))); },
      [] (int k, int) { return VoiceSample { steadyPitch (k) }; } },
    // Steps of a whole turn or more, beyond the series' range, and a pitch that is not a number.
    { "far steps", { 2, 2, 3 }, false, still,
      [] (int k, int i)
      {
          const double pitches[] { 61000.0, 1.0e9, i >= 50 && i < 53 ? std::numeric_limits<double>::quiet_NaN() : 330.0, steadyPitch (k) };
          return VoiceSample { pitches[k % 4] };
      } },
    // Pitches of 0 of either sign and below 0, walks of -0 and LFO 3 at -0 now and then: the steps
    // taken afresh in the lanes keep every sign the one-voice products give.
    { "zero and negative pitches", { 4, 2, 3 }, false, [] (int i) { return i % 9 < 3 ? -0.0f : 0.5f * std::sin (0.04f * static_cast<float> (i)); },
      [] (int k, int i)
      {
          const double pitches[] { 0.0, -0.0, -220.0, steadyPitch (k) };
          const float walk = i % 4 == 0 ? -0.0f : 0.05f * static_cast<float> (k % 3) - 0.04f;
          return VoiceSample { pitches[(k + i / 17) % 4], walk, -walk };
      } },
    // Generators turning on and off with the weights: modal and utility, the utility alone, neither.
    { "generators come and go", { 2, 1, 0 }, false, still,
      [] (int k, int i)
      {
          const engine::EngineLayerWeights patterns[] { { 0.3f, 0.4f, 0.3f }, { 0.0f, 0.0f, 1.0f }, { 1.0f, 0.0f, 0.0f }, { 0.0f, 1.0f, 0.0f } };
          return VoiceSample { steadyPitch (k), 0.0f, 0.0f, patterns[(k + i / 9) % 4], true };
      } },
    { "generators come and go, reduced tier", { 2, 2, 0 }, true, still,
      [] (int k, int i)
      {
          const engine::EngineLayerWeights patterns[] { { 0.3f, 0.4f, 0.3f }, { 0.0f, 0.0f, 1.0f }, { 1.0f, 0.0f, 0.0f } };
          return VoiceSample { steadyPitch (k), 0.0f, 0.0f, patterns[(k + i / 11) % 3], true };
      } },
    // Voices that fall silent for a few samples keep their lanes as they were.
    { "voices skip samples", { 1, 2, 3 }, false, still,
      [] (int k, int i) { return VoiceSample { steadyPitch (k), 0.0f, 0.0f, { 0.3f, 0.4f, 0.3f }, (i + k) % 7 != 0 }; } },
};

// The layers' call values for a case's modes and tier.
engine::EngineLayerCallValues layerCallOf (const Case& c, float shapedBody)
{
    PresetRecord settings;
    settings.engine1Mode = c.modes[0];
    settings.engine2Mode = c.modes[1];
    settings.engine3Mode = c.modes[2];
    MacroScene scene;
    scene.shapedTone = 0.63f;
    scene.shapedBody = shapedBody;
    return engine::makeEngineLayerCallValues (settings, scene, 0.3f, c.reducedModal, 1.0 / 48000.0);
}
} // namespace

// The held lanes against the one-voice form with its rotating sines, for every instruction set the
// processor has, calls of one voice to more than a wide register holds, over enough samples for
// several reseeds: every output and every phase bit for bit, phases starting near a whole turn.
TEST (GeneratorLanes, HeldLanesGiveTheOneVoiceFormBitForBit)
{
    for (const auto set : { engine::InstructionSet::sse2, engine::InstructionSet::avx2, engine::InstructionSet::avx512 })
    {
        if (! engine::instructionSetSupported (set))
            continue;
        for (const auto& c : cases)
        {
            const auto call = layerCallOf (c, 0.4f);

            for (const int count : { 1, 5, 16, 21 })
            {
                std::vector<std::unique_ptr<SynthVoice>> references, held;
                std::vector<SynthVoice*> heldPointers;
                std::vector<engine::GeneratorSines> sines ((size_t) count);
                for (int k = 0; k < count; ++k)
                {
                    auto voice = std::make_unique<SynthVoice>();
                    voice->active = true;
                    voice->modalPhase1 = engine::twoPi - 1.0e-4 * k;
                    voice->modalPhase2 = 0.3 * k;
                    voice->modalPhase3 = engine::twoPi - 1.0e-9;
                    voice->utilityPhase = 0.1 * k;
                    held.push_back (std::make_unique<SynthVoice> (*voice));
                    heldPointers.push_back (held.back().get());
                    references.push_back (std::move (voice));
                }
                auto lanes = std::make_unique<engine::HeldGeneratorLanes> (set);
                lanes->beginCall (heldPointers.data(), count);

                const auto label = ::testing::Message() << c.name << ", " << count << " voices, set " << static_cast<int> (set);
                for (int i = 0; i < 120; ++i)
                {
                    engine::EngineLayerModulation mod;
                    mod.lfo3 = c.lfo3 (i);
                    std::vector<int> callLanes;
                    std::vector<engine::EngineLayerParts> expected, parts;
                    for (int k = 0; k < count; ++k)
                    {
                        const auto sample = c.voice (k, i);
                        if (! sample.sounds)
                            continue;
                        for (auto* voice : { references[(size_t) k].get(), held[(size_t) k].get() })
                        {
                            voice->currentPitch = sample.pitch;
                            voice->walk1 = sample.walk1;
                            voice->walk2 = sample.walk2;
                        }
                        const auto& w = sample.weights;
                        const engine::EngineLayerWeightLanes weights { _mm_setr_ps (w[0], w[1], w[2], 0.0f) };
                        expected.push_back (engine::renderEngineLayerParts (*references[(size_t) k], 0.0f, call, weights, mod, sines[(size_t) k]));
                        parts.push_back (lanes->voiceParts (k, *held[(size_t) k], 0.0f, call, weights, mod));
                        callLanes.push_back (k);
                    }
                    std::vector<engine::EngineLayerParts*> partPointers;
                    for (auto& p : parts)
                        partPointers.push_back (&p);
                    lanes->render (callLanes.data(), partPointers.data(), (int) parts.size(), call);

                    for (size_t j = 0; j < parts.size(); ++j)
                    {
                        ASSERT_TRUE (sameBits (parts[j].modal, expected[j].modal)) << label << ", voice " << callLanes[j] << " at " << i;
                        ASSERT_TRUE (sameBits (parts[j].utility, expected[j].utility)) << label << ", voice " << callLanes[j] << " at " << i;
                        ASSERT_EQ (parts[j].table, expected[j].table) << label;
                        ASSERT_TRUE (sameBits (parts[j].weights[1], expected[j].weights[1])) << label;
                    }
                }

                // A voice that ended during the call keeps what its end left.
                held[0]->active = false;
                held[0]->modalPhase1 = held[0]->modalPhase2 = held[0]->modalPhase3 = held[0]->utilityPhase = 0.0;
                lanes->endCall();
                EXPECT_EQ (held[0]->modalPhase1, 0.0) << label;
                EXPECT_EQ (held[0]->utilityPhase, 0.0) << label;
                for (int k = 1; k < count; ++k)
                {
                    const auto& r = *references[(size_t) k];
                    const auto& h = *held[(size_t) k];
                    ASSERT_TRUE (sameBits (h.modalPhase1, r.modalPhase1)) << label << ", voice " << k;
                    ASSERT_TRUE (sameBits (h.modalPhase2, r.modalPhase2)) << label << ", voice " << k;
                    ASSERT_TRUE (sameBits (h.modalPhase3, r.modalPhase3)) << label << ", voice " << k;
                    ASSERT_TRUE (sameBits (h.utilityPhase, r.utilityPhase)) << label << ", voice " << k;
                }
            }
        }
    }
}
// The kernel alone against the one-voice form's rotating pairs, sample by sample: where it says a
// pair's sines are in the lanes, every double of the pair (sines, cosines, the phase and step it
// belongs to, the rotation count) must be the one-voice pair's; the phases and the outputs of the
// lanes it finished must match too. Lanes it leaves to the one-voice steps take the reference's pairs.
TEST (GeneratorLanes, KernelKeepsThePairsOfTheOneVoiceForm)
{
    for (const auto set : { engine::InstructionSet::sse2, engine::InstructionSet::avx2, engine::InstructionSet::avx512 })
    {
        if (! engine::instructionSetSupported (set))
            continue;
        const auto kernel = engine::generatorLaneKernelFor (set);
        for (const auto& c : cases)
        {
            const auto call = layerCallOf (c, 0.0f);
            constexpr int count = 20;

            std::vector<std::unique_ptr<SynthVoice>> voices;
            std::vector<engine::GeneratorSines> sines ((size_t) count);
            auto state = std::make_unique<engine::GeneratorLaneState>();
            auto& s = *state;
            // The one-voice pairs as a whole seed holds them: a pair seeded on use has taken only
            // its sines, and takes the rest from its phase and step when it next rotates.
            const auto pairsOf = [&sines] (int k)
            {
                std::array<engine::RotatingSinePair, 2> pairs { sines[(size_t) k].modal, sines[(size_t) k].thirdAndUtility };
                for (auto& p : pairs)
                    if (p.seedPending)
                    {
                        engine::quickSinCosInRange (p.phase, p.sine, p.cosine);
                        engine::quickSinCosInRange (p.step, p.stepSine, p.stepCosine);
                        p.seedPending = false;
                    }
                return pairs;
            };
            const auto lane = [] (__m128d v, int half) { return half == 0 ? _mm_cvtsd_f64 (v) : _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); };
            for (int k = 0; k < count; ++k)
            {
                voices.push_back (std::make_unique<SynthVoice>());
                voices.back()->modalPhase1 = engine::twoPi - 1.0e-4 * k;
                voices.back()->utilityPhase = 0.1 * k;
            }
            const auto copyPairs = [&] (int k)
            {
                const auto pairs = pairsOf (k);
                for (int pair = 0; pair < 2; ++pair)
                {
                    const auto& p = pairs[(size_t) pair];
                    for (int half = 0; half < 2; ++half)
                    {
                        const int col = 2 * pair + half;
                        s.pairPhase[col][k] = lane (p.phase, half);
                        s.pairStep[col][k] = lane (p.step, half);
                        s.sine[col][k] = lane (p.sine, half);
                        s.cosine[col][k] = lane (p.cosine, half);
                        s.stepSine[col][k] = lane (p.stepSine, half);
                        s.stepCosine[col][k] = lane (p.stepCosine, half);
                    }
                    s.rotations[pair][k] = p.rotations;
                    s.stepSinesOwed[pair] &= ~(1u << k); // the one-voice pair took its step sines
                }
            };
            for (int k = 0; k < count; ++k)
                copyPairs (k);

            const auto label = ::testing::Message() << c.name << ", set " << static_cast<int> (set);
            for (int i = 0; i < 120; ++i)
            {
                engine::EngineLayerModulation mod;
                mod.lfo3 = c.lfo3 (i);
                s.modalRuns = s.utilityRuns = 0;
                s.reducedModal = call.reducedModal;
                s.modalLevel = call.modalLevel;
                s.utilityLevel = call.utilityLevel;
                std::vector<engine::EngineLayerParts> expected ((size_t) count);
                for (int k = 0; k < count; ++k)
                {
                    auto& voice = *voices[(size_t) k];
                    const auto sample = c.voice (k, i);
                    for (int col = 0; col < 4; ++col)
                        s.phase[col][k] = col == 0 ? voice.modalPhase1 : col == 1 ? voice.modalPhase2 : col == 2 ? voice.modalPhase3 : voice.utilityPhase;
                    if (! sample.sounds)
                        continue;
                    voice.currentPitch = sample.pitch;
                    voice.walk1 = sample.walk1;
                    voice.walk2 = sample.walk2;
                    const auto& w = sample.weights;
                    const int active = (w[0] > 8.0e-4f ? 1 : 0) | (w[1] > 8.0e-4f ? 2 : 0) | (w[2] > 8.0e-4f ? 4 : 0);
                    const auto needs = call.needs[(size_t) active];
                    expected[(size_t) k] = engine::renderEngineLayerParts (voice, 0.0f, call, w, mod, sines[(size_t) k]);
                    if (! needs.modal && ! needs.utility)
                        continue;
                    s.modalRuns |= (needs.modal ? 1u : 0u) << k;
                    s.utilityRuns |= (needs.utility ? 1u : 0u) << k;
                    const auto& steps = sines[(size_t) k].steps;
                    s.step[0][k] = lane (steps.modal, 0);
                    s.step[1][k] = lane (steps.modal, 1);
                    s.step[2][k] = lane (steps.thirdAndUtility, 0);
                    s.step[3][k] = lane (steps.thirdAndUtility, 1);
                }
                kernel (s, count);

                for (int k = 0; k < count; ++k)
                {
                    const auto& voice = *voices[(size_t) k];
                    const auto at = ::testing::Message() << label << ", voice " << k << " at " << i;
                    ASSERT_TRUE (sameBits (s.phase[0][k], voice.modalPhase1)) << at;
                    ASSERT_TRUE (sameBits (s.phase[1][k], voice.modalPhase2)) << at;
                    ASSERT_TRUE (sameBits (s.phase[2][k], voice.modalPhase3)) << at;
                    ASSERT_TRUE (sameBits (s.phase[3][k], voice.utilityPhase)) << at;
                    const auto pairs = pairsOf (k);
                    for (int pair = 0; pair < 2; ++pair)
                    {
                        if (((pair == 0 ? s.rotatedFirst : s.rotatedSecond) >> k & 1) == 0)
                            continue;
                        const auto& p = pairs[(size_t) pair];
                        ASSERT_EQ (s.rotations[pair][k], p.rotations) << at << ", pair " << pair;
                        // Step sines still owed are the series' of the owed step, as the one-voice pair took them.
                        const bool owed = ((s.stepSinesOwed[pair] >> k) & 1) != 0;
                        __m128d owedSine, owedCosine;
                        engine::quickSinCosInRange (_mm_set_pd (s.owedStep[2 * pair + 1][k], s.owedStep[2 * pair][k]), owedSine, owedCosine);
                        for (int half = 0; half < 2; ++half)
                        {
                            const int col = 2 * pair + half;
                            const double stepSine = owed ? lane (owedSine, half) : s.stepSine[col][k];
                            const double stepCosine = owed ? lane (owedCosine, half) : s.stepCosine[col][k];
                            ASSERT_TRUE (sameBits (s.sine[col][k], lane (p.sine, half))) << at << ", column " << col;
                            ASSERT_TRUE (sameBits (s.cosine[col][k], lane (p.cosine, half))) << at << ", column " << col;
                            ASSERT_TRUE (sameBits (stepSine, lane (p.stepSine, half))) << at << ", column " << col << ", owed " << owed;
                            ASSERT_TRUE (sameBits (stepCosine, lane (p.stepCosine, half))) << at << ", column " << col << ", owed " << owed;
                            ASSERT_TRUE (sameBits (s.pairPhase[col][k], lane (p.phase, half))) << at << ", column " << col;
                            ASSERT_TRUE (sameBits (s.pairStep[col][k], lane (p.step, half))) << at << ", column " << col;
                        }
                    }
                    if ((s.oneVoice >> k & 1) != 0)
                    {
                        copyPairs (k);
                        continue;
                    }
                    ASSERT_TRUE (sameBits (s.modal[k], expected[(size_t) k].modal)) << at;
                    ASSERT_TRUE (sameBits (s.utility[k], expected[(size_t) k].utility)) << at;
                }
            }
        }
    }
}
} // namespace generatorlanestests
} // namespace
