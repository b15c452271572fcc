#include "engine/Engine.h"

#include "engine/effects/EffectsLanes.h"
#include "engine/lanes/EngineMath.h"
#include "engine/lanes/Lanes.h"
#include "engine/lanes/QuickSin.h"
#include "engine/modulation/VoiceRouteLanes.h"
#include "engine/modulation/VoiceScene.h"
#include "engine/voice/ControlStepLanes.h"
#include "engine/voice/EngineLayerWeightLanes.h"
#include "engine/voice/HeldVoices.h"
#include "engine/voice/VoiceControlLanes.h"
#include "engine/voice/VoiceNoise.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <type_traits>

namespace
{
float clamp01 (float value) noexcept { return juce::jlimit (0.0f, 1.0f, value); }

// A per-sample smoothing coefficient reaching most of the way in `seconds`.
float timeCoefficient (double rate, double seconds, float lowest) noexcept
{
    return juce::jlimit (lowest, 1.0f, static_cast<float> (1.0 / (rate * seconds)));
}

static_assert (std::is_same_v<decltype (VoiceRoutingScratch::modelOffsets), Engine::ModelOffsets>);

const VoiceModOffsets noVoiceOffsets {};

constexpr int maxVoices = Engine::numVoices;

// The call's voices in call order, as every set of held lanes takes them; `count` is limited to
// the voices there are.
std::array<SynthVoice*, maxVoices> callVoicePointers (std::array<SynthVoice, maxVoices>& voices, const int* callVoiceIndices, int& count) noexcept
{
    std::array<SynthVoice*, maxVoices> laneVoices {};
    count = std::min (count, maxVoices);
    for (int c = 0; c < count; ++c)
        laneVoices[(size_t) c] = &voices[(size_t) callVoiceIndices[c]];
    return laneVoices;
}

// A sample's noise draws (drawVoiceNoise) for one set of the call's audible mixes, `Breath` being
// breath on for the call: the tests stay out of the loop over the voices, and the shared states
// stay in registers through it. Each voice takes its draws from the states after one, two, ...
// steps of the generator, worked out one after another; the next voice's state comes from the
// jump table in one lookup, so the voices' chains of steps overlap instead of adding up.
template <bool White, bool Pink, bool Breath>
void drawNoises (const engine::NoiseCallValues& noise, const int* callIndex, float* callNoiseLowpass, VoiceSourceSample* sources, int count,
                 std::uint32_t& whiteState, engine::PinkNoiseStates& pinkStates) noexcept
{
    constexpr int noiseDraws = (White ? 1 : 0) + (Pink ? 1 : 0);
    constexpr int draws = noiseDraws + (Breath ? 2 : 0);
    std::uint32_t white = whiteState;
    engine::PinkNoiseStates pink = pinkStates;
    for (int k = 0; k < count; ++k)
    {
        alignas (16) float drawn[4] {};
        if constexpr (draws > 0)
        {
            std::uint32_t states[4] {};
            states[0] = engine::noiseStep (white);
            for (int d = 1; d < draws; ++d)
                states[d] = engine::noiseStep (states[d - 1]);
            white = draws > 1 ? engine::noiseJump<draws> (white) : states[0];
            _mm_store_ps (drawn, engine::bipolarOfStates (_mm_set_epi32 ((int) states[3], (int) states[2], (int) states[1], (int) states[0])));
        }
        sources[k].noise = engine::voiceNoiseOfDraws<White, Pink> (callNoiseLowpass[callIndex[k]], noise, drawn, pink);
        sources[k].breath = Breath ? engine::breathNoiseOfDraws (noise, drawn + noiseDraws, pink) : 0.0f;
    }
    whiteState = white;
    pinkStates = pink;
}

using NoiseDraws = void (*) (const engine::NoiseCallValues&, const int*, float*, VoiceSourceSample*, int, std::uint32_t&,
                             engine::PinkNoiseStates&) noexcept;

// A voice that sounds on grows one sample older.
void ageVoice (SynthVoice& voice, const RenderCall& call) noexcept
{
    voice.age += call.dt;
    if (voice.released)
        voice.releaseAge += call.dt;
}

// The last step of a voice's sample: a voice whose envelopes have ended and whose level has died
// away ends here, the others grow older.
void finishVoiceAge (SynthVoice& voice, const RenderCall& call)
{
    if (! voice.ampEnvelope.isActive() && ! voice.filterEnvelope.isActive() && std::abs (voice.level) < 5e-4f)
    {
        voice.reset();
        return;
    }
    ageVoice (voice, call);
}
} // namespace

void Engine::mixVoiceOutputs (const float* outs, const float* pans, const float* sides, int count, bool mono, float& left, float& right) noexcept
{
    if (mono)
    {
        for (int j = 0; j < count; ++j)
        {
            left += 1.15f * 0.98f * outs[j];
            right += 1.15f * 0.98f * outs[j];
        }
        return;
    }

    alignas (16) float toLeft[maxVoices], toRight[maxVoices];
    const __m128 one = _mm_set1_ps (1.0f), half = _mm_set1_ps (0.5f), gain = _mm_set1_ps (1.15f);
    for (int j = 0; j < count; j += 4)
    {
        const __m128 out = _mm_load_ps (outs + j), pan = _mm_load_ps (pans + j), side = _mm_load_ps (sides + j);
        const __m128 leftGain = _mm_sqrt_ps (_mm_mul_ps (_mm_sub_ps (one, pan), half));
        const __m128 rightGain = _mm_sqrt_ps (_mm_mul_ps (_mm_add_ps (one, pan), half));
        _mm_store_ps (toLeft + j, _mm_mul_ps (gain, _mm_add_ps (_mm_mul_ps (out, leftGain), side)));
        _mm_store_ps (toRight + j, _mm_mul_ps (gain, _mm_sub_ps (_mm_mul_ps (out, rightGain), side)));
    }
    for (int j = 0; j < count; ++j)
    {
        left += toLeft[j];
        right += toRight[j];
    }
}

RenderCall Engine::beginRenderCall (int activeVoices)
{
    RenderCall call;
    call.rate = currentSampleRate > 0.0 ? currentSampleRate : 44100.0;
    call.dt = 1.0 / call.rate;
    call.activeVoices = activeVoices;
    call.tier = chooseRenderTier (performanceModeSetting, activeVoices);
    unisonCap = renderUnisonCap (call.tier, settings.unisonVoices, activeVoices);

    call.scene = computeMacroScene();
    call.modulationOff = modulationOff != 0;

    const auto& scene = call.scene;
    call.motionCompressed = scene.shapedMotion <= 0.45f ? scene.shapedMotion : 0.45f + (scene.shapedMotion - 0.45f) * 0.2f;
    call.driftCompressed = scene.shapedDrift <= 0.55f ? scene.shapedDrift : 0.55f + (scene.shapedDrift - 0.55f) * 0.4f;

    prepareModulationForCall (call);
    prepareSourcesForCall (call);

    const double rate = call.rate;
    const float brightnessRiseSeconds = (1.0f - settings.env2Rate) * (1.2f * scene.shapedDrift + 2.2f) + 0.18f;
    const float filterRiseSeconds = (1.0f - settings.env3Rate) * 3.4f + 0.3f;
    call.riseBrightness = juce::jlimit (1e-6f, 1.0f, static_cast<float> (1.0 / (rate * brightnessRiseSeconds)));
    call.riseFilter = juce::jlimit (1e-6f, 1.0f, static_cast<float> (1.0 / (rate * filterRiseSeconds)));
    call.fallBrightness = 0.22f * call.riseBrightness;
    call.fallFilter = 0.16f * call.riseFilter;

    if (! call.modulationOff)
        buildRenderRouteLists (call);

    call.slowDriftWalk = ! call.modulationOff
                         && (settings.slowDriftAmount > 5e-4f || call.slowMotionRouted || call.sources.texturesNeedSlowDrift);

    if (! call.motionRoutes.empty())
    {
        evaluateMotionMatrix (call);
        followMotionMatrix (call);
    }

    call.walkRate = 0.0014f * call.motionCompressed + 5.5e-4f;
    call.wobbleDepth = 0.012f * call.driftCompressed + 0.014f * call.motionCompressed + 0.01f;
    call.levelAttackTime = 0.0055f - 0.0037f * scene.shapedDrift;

    call.reducedSineStep = engine::twoPi * std::pow (2.0, settings.osc1Coarse / 12.0) * call.dt;
    call.levelAttackCoefficient = timeCoefficient (rate, call.levelAttackTime, 8e-4f);
    call.levelReleaseCoefficient = timeCoefficient (rate, 0.0065, 8e-4f);
    call.fadeInStep = timeCoefficient (rate, 0.0035, 2e-4f);
    call.panCoefficient = timeCoefficient (rate, 0.012, 3e-4f);
    call.sideCoefficient = timeCoefficient (rate, 0.0075, 4e-4f);
    call.sideDepthBase = 0.16f + 0.035f * clamp01 (settings.internalMotion2) + 0.06f * clamp01 (settings.internalMotion3)
                         + 0.025f * clamp01 (settings.env3Rate);
    call.wobbleAmount = 0.01f * clamp01 (settings.internalMotion1) + call.wobbleDepth;
    call.slowDriftPan = 0.08f * clamp01 (settings.slowDriftAmount);
    call.slowDriftWalkRate = clamp01 (settings.slowDriftAmount) * 3.2e-4f + 4e-5f;

    const float drive = (1.13f + 0.035f * scene.bodyBipolar + 0.025f * scene.shapedSpace) * (1.0f - 0.14f * scene.driveNormalised);
    call.masterDrive = 0.96f * drive;
    call.glintTargetDecay = juce::jlimit (0.987f, 0.9996f, 0.994f + 0.003f * scene.shapedSpace + 0.002f * scene.shapedGlass);
    call.glintLevelDecay = juce::jlimit (0.986f, 0.9995f, 0.992f + 0.003f * scene.shapedSpace + 0.002f * scene.shapedGlass);
    return call;
}

void Engine::renderVoices (juce::AudioBuffer<float>& output)
{
    const int numSamples = output.getNumSamples();
    const int numChannels = output.getNumChannels();
    if (numSamples < 1 || numChannels < 1)
        return;

    const auto activeVoices = static_cast<int> (std::count_if (voices.begin(), voices.end(),
                                                               [] (const SynthVoice& v) { return v.active; }));
    if (activeVoices == 0)
        return;

    // A filter type turned while notes sound is heard at once, not only after the next reset.
    const auto filterType = voiceFilterTypeFor (settings);
    if (filterType != voiceFilterType)
    {
        voiceFilterType = filterType;
        for (auto& voice : voices)
        {
            voice.mainFilter.setType (filterType);
            voice.secondFilter.setType (filterType);
        }
    }

    RenderCall call = beginRenderCall (activeVoices);
    SampleModulation modulation;
    std::array<VoiceCallCache, numVoices> voiceCaches;

    // Voices only fall silent within a call, so the ones sounding at its start are all it visits.
    std::array<int, numVoices> callVoices {};
    int callVoiceCount = 0;
    for (int v = 0; v < numVoices; ++v)
        if (voices[(size_t) v].active)
            callVoices[(size_t) callVoiceCount++] = v;
    for (int c = 0; c < callVoiceCount; ++c)
        voiceCaches[(size_t) callVoices[(size_t) c]].callLane = c;

    const auto callVoiceRecords = callVoicePointers (voices, callVoices.data(), callVoiceCount);

    // The voices that sound in one sample, in voice order, with their sources' part of the sample.
    std::array<SynthVoice*, numVoices> soundingVoices {};
    std::array<VoiceSourceSample, numVoices> soundingSources;
    holdVoiceRows (call, callVoices.data(), callVoiceCount);
    if (! call.tier.modelAndLayersOff)
    {
        prepareStringModelForCall (call.scene);
        // With voice routes every voice brings model offsets of its own, which it plays in its lane.
        holdStringModelLanes (callVoices.data(), callVoiceCount, call.modulationOff, ! call.voiceRoutes.empty());
    }

    // The reduced modal tier takes its utility sine from the series in every sample, which the
    // lanes would leave to the one-voice steps lane by lane: it keeps the one-voice form.
    if (! call.tier.modelAndLayersOff && ! call.sources.layers.reducedModal)
        holdGeneratorLanes (callVoices.data(), callVoiceCount);
    holdUnisonBanks (call, callVoices.data(), callVoiceCount);
    if (! call.tier.reducedOscillators)
    {
        holdFilterLanes (callVoices.data(), callVoiceCount);
        holdOutputLanes (call, callVoices.data(), callVoiceCount);
    }

    holdVoiceControl (call, callVoices.data(), callVoiceCount);
    holdVoiceRoutes (call, callVoices.data(), callVoiceCount);

    // The texture layers keep the call's voices in lanes (four, eight or sixteen side by side, as the
    // processor allows) from here to the end. The held output lanes take the texture phases from
    // the textures' row, in the same call order, so the voices' own fields wait for the call's end.
    static_assert (engine::SideBySideTextures::maxVoices >= engine::maxOutputLanes);
    const bool texturesRun = ! call.tier.reducedOscillators;
    if (texturesRun)
    {
        std::array<SynthVoice*, numVoices> textureVoices {};
        for (int c = 0; c < callVoiceCount; ++c)
            textureVoices[(size_t) c] = &voices[(size_t) callVoices[(size_t) c]];
        auto sharing = engine::texturePhaseSharing (call.sources.layers, ! call.tier.modelAndLayersOff);
        sharing.texturePhase = ! heldOutputLanes.holding();
        // The held control lanes keep the followers in rows in the same call order.
        static_assert (engine::HeldVoiceControl::maxLanes >= engine::SideBySideTextures::maxVoices);
        engine::TextureFollowerRows followers;
        if (heldVoiceControl.holding())
            followers = { heldVoiceControl.brightnessFollowers(), heldVoiceControl.filterFollowers() };
        sideBySideTextures.beginCall (textureVoices.data(), callVoiceCount, call.sources.textures, call.scene, ! call.voiceRoutes.empty(),
                                       engine::textureInputsMovedBy (call.voiceRoutes), call.modulationOff, sharing, followers,
                                       heldVoiceRows.rows());
    }
    std::array<int, numVoices> soundingCallIndex {};
    std::array<engine::TextureVoiceInput, numVoices> textureInputs;
    // Without voice routes every voice's texture offsets are 0 and its scene is the call's for the
    // whole call: only the amp envelope changes from sample to sample.
    const bool textureInputsFixed = call.voiceRoutes.empty();
    if (textureInputsFixed)
        for (auto& input : textureInputs)
            input = { &call.scene, { noVoiceOffsets.aura, noVoiceOffsets.glow, noVoiceOffsets.air, noVoiceOffsets.textureNormaliser }, 0.0f };
    // Written for the texturing voices of each sample; the others' values are never mixed in.
    std::array<float, numVoices> textures {};

    const auto controlValues = engine::controlCallValues (call);
    // The call's voices' noise colour filters in call order: the noise loop reads and writes one row
    // instead of a field of each voice's record, the records lying far apart.
    std::array<float, numVoices> noiseLowpass {};
    for (int c = 0; c < callVoiceCount; ++c)
        noiseLowpass[(size_t) c] = callVoiceRecords[(size_t) c]->noiseLowpass;

    // Settled once: the tests below hold for the whole call.
    const bool heldSources = heldSourcesCall (call);
    const bool outputInputs = outputInputsFromVoices (call);

    float* const* channels = output.getArrayOfWritePointers();
    // The voice sums wait here for the master stage, which takes a run of samples at a time so that
    // the saturations of several samples overlap. Nothing else in the sample loop reads the master
    // stage's state (trim, smoothed gain, last outputs) or the output buffer, so finishing a run a
    // few samples late changes no value.
    alignas (16) std::array<float, masterStageRun> sumsLeft {}, sumsRight {};

    for (int i = 0; i < numSamples; ++i)
    {
        float left = 0.0f, right = 0.0f;
        bool anyVoiceAudible = false;

        if (! call.motionRoutes.empty() && i > 0 && (i & call.tier.motionMask) == 0)
        {
            evaluateMotionMatrix (call);
            followMotionMatrix (call);
        }

        advanceGlobalModulation (call, modulation);

        // First every voice's sources, then their noise draws, then the string model of all of
        // them (four side by side), then the rest of every voice's chain, each in voice order: the
        // noise draws chain through the shared generator in that order and the sums add in that
        // order. The model and the second halves touch only their own voice, so splitting the
        // sample changes nothing, but the filter chains of different voices, long runs of
        // dependent steps each, then follow one another closely enough for the processor to
        // overlap them.
        int soundingCount = 0;
        const std::uint32_t soundingLanes = heldVoiceControl.holding() ? heldVoiceControl.stepControl() : 0;
        routeHeldVoices (call, modulation, soundingLanes);
        const auto heldSourcesLoop = [&] (auto live)
        {
            for (std::uint32_t lanes = soundingLanes; lanes != 0; lanes &= lanes - 1)
            {
                const int c = __builtin_ctz (lanes);
                const auto v = (size_t) callVoices[(size_t) c];
                voiceSourcesOf<true, decltype (live)::value> (voices[v], voiceCaches[v], call, modulation, voiceRouting[v], i, c,
                                                              heldVoiceControl.sample (c), soundingSources[(size_t) soundingCount]);
                soundingCallIndex[(size_t) soundingCount] = c;
                soundingVoices[(size_t) soundingCount++] = &voices[v];
            }
        };
        if (heldSources && call.modulationOff)
            heldSourcesLoop (std::false_type {});
        else if (heldSources)
            heldSourcesLoop (std::true_type {});
        else
            for (int c = 0; c < callVoiceCount; ++c)
            {
                const auto v = (size_t) callVoices[(size_t) c];
                auto& voice = voices[v];
                engine::VoiceControlSample control;
                if (heldVoiceControl.holding())
                {
                    if (((soundingLanes >> c) & 1u) == 0)
                        continue;
                    control = heldVoiceControl.sample (c);
                }
                else
                {
                    if (! voice.active)
                        continue;
                    if (! engine::stepVoiceControl (voice, controlValues, control))
                    {
                        voice.reset();
                        continue;
                    }
                }
                renderVoiceSources (voice, voiceCaches[v], call, modulation, voiceRouting[v], i, control, soundingSources[(size_t) soundingCount]);
                soundingCallIndex[(size_t) soundingCount] = c;
                soundingVoices[(size_t) soundingCount++] = &voice;
            }

        renderHeldGenerators (call, soundingCallIndex, soundingSources, soundingCount);
        advanceHeldUnisonBanks();
        if (engine::filterControlInLanes (call, i))
            engine::runFilterControlSteps (call, modulation, driftPhase, soundingVoices.data(), soundingSources.data(), soundingCount, voices.data(),
                                           voiceCaches.data(), heldFilterLanes.holding() ? &heldFilterLanes : nullptr, soundingCallIndex.data());
        drawVoiceNoise (call, soundingCallIndex, noiseLowpass.data(), soundingSources, soundingCount);
        sumVoiceLayers (call, modulation, soundingVoices, soundingSources, soundingCount);
        renderStringModels (call, modulation, soundingVoices, soundingSources, soundingCount);

        // The rest of each voice's chain in passes, each in voice order: the level follower with
        // the end test, the texture layers of the voices still sounding (side by side), the drive
        // and filters, and the output. Neither the level followers nor the textures read what the
        // model's sum or the filters give, and the filters read nothing they write, so the filters
        // may go before or after the textures. In Full mode they go after: the processor works on
        // the textures while the model's last results are still on their way. In the
        // saver tiers they go before, where the textures overlap the filters' own chain instead
        // (each order measured the faster in its tiers). A voice that ends at its follower is
        // reset after the filters and the textures, which read nothing of it.
        const bool filtersFirst = call.tier.mode != RenderTier::full;
        if (filtersFirst && ! call.tier.reducedOscillators)
            filterVoiceSums (call, modulation, soundingVoices, soundingSources, soundingCallIndex, soundingCount);

        std::array<int, numVoices> finishing;
        std::array<bool, numVoices> texturing {};
        int finishingCount = 0;
        std::uint32_t ending = 0; // bit k: sounding voice k ends at its level follower
        static_assert (numVoices <= 32);
        const std::uint32_t endingLanes = heldVoiceControl.holding() ? heldVoiceControl.followLevels (anyVoiceAudible) : 0;
        for (int k = 0; k < soundingCount; ++k)
        {
            const auto& sources = soundingSources[(size_t) k];
            const bool ends = heldVoiceControl.holding()
                                  ? ((endingLanes >> soundingCallIndex[(size_t) k]) & 1u) != 0
                                  : ! engine::followVoiceLevel (*soundingVoices[(size_t) k], controlValues, sources.ampEnvelope, anyVoiceAudible);
            if (ends)
            {
                ending |= 1u << k;
                continue;
            }
            finishing[(size_t) finishingCount++] = k;
            const auto c = (size_t) soundingCallIndex[(size_t) k];
            texturing[c] = true;
            if (textureInputsFixed)
            {
                textureInputs[c].ampEnvelope = sources.ampEnvelope;
                continue;
            }
            const auto& offsets = *sources.offsets;
            textureInputs[c] = { sources.voiceScene, { offsets.aura, offsets.glow, offsets.air, offsets.textureNormaliser }, sources.ampEnvelope };
        }

        if (texturesRun)
            sideBySideTextures.render (texturing.data(), textureInputs.data(), modulation.motion, textures.data());

        if (! filtersFirst && ! call.tier.reducedOscillators)
            filterVoiceSums (call, modulation, soundingVoices, soundingSources, soundingCallIndex, soundingCount);

        for (; ending != 0; ending &= ending - 1)
            soundingVoices[(size_t) __builtin_ctz (ending)]->reset();
        if (outputInputs)
            for (int j = 0; j < finishingCount; ++j)
            {
                const auto k = (size_t) finishing[(size_t) j];
                holdOutputInputs (soundingCallIndex[k], *soundingVoices[k], soundingSources[k], call);
            }

        finishAndMixVoices (call, modulation, soundingVoices, soundingSources, finishing.data(), finishingCount, soundingCallIndex.data(),
                            textures.data(), left, right);

        addGlintChirps (call, modulation, anyVoiceAudible, left, right);
        const int slot = i % masterStageRun;
        sumsLeft[(size_t) slot] = left;
        sumsRight[(size_t) slot] = right;
        if (slot == masterStageRun - 1 || i == numSamples - 1)
            finishMasterRun (call, sumsLeft.data(), sumsRight.data(), slot + 1, channels, numChannels, i - slot);
    }

    engine::writeBackActiveLanes (callVoiceRecords, callVoiceCount,
                                  [&noiseLowpass] (SynthVoice& voice, int c) { voice.noiseLowpass = noiseLowpass[(size_t) c]; });
    if (texturesRun)
        sideBySideTextures.endCall();
    heldVoiceRows.endCall();
    heldFilterLanes.endCall();
    heldOutputLanes.endCall();
    heldVoiceControl.endCall();
    heldVoiceRoutes.endCall();
    heldLayerWeights.endCall();
    heldGeneratorLanes.endCall();
    heldUnisonBanks.endCall();
    finishStringModelCall();
}

void Engine::holdVoiceRows (const RenderCall& call, const int* callVoiceIndices, int count)
{
    // Within a sample only the model and texture lanes draw from the voices' random states and
    // touch their sine phases, unless the walks run (modulation on), voice routes send a voice
    // to the one-voice model, or the reduced oscillators step the sine phase: otherwise both
    // lanes take them from the held rows, in call order, until the call's end.
    static_assert (engine::HeldVoiceRows::maxVoices >= stringmodel::HeldModelLanes::maxVoices
                   && engine::HeldVoiceRows::maxVoices >= engine::SideBySideTextures::maxVoices);
    if (! call.modulationOff || ! call.voiceRoutes.empty() || call.tier.reducedOscillators)
        return;
    const auto laneVoices = callVoicePointers (voices, callVoiceIndices, count);
    heldVoiceRows.beginCall (laneVoices.data(), count);
}

void Engine::holdGeneratorLanes (const int* callVoiceIndices, int count)
{
    const auto laneVoices = callVoicePointers (voices, callVoiceIndices, count);
    heldGeneratorLanes.beginCall (laneVoices.data(), count);
}

void Engine::holdUnisonBanks (const RenderCall& call, const int* callVoiceIndices, int count)
{
    // Only where no voice sample of the call can hear the banks: the reduced tier has none, the
    // layers-off tier and layers reading the oscillator render them.
    const auto& tier = call.tier;
    if (tier.reducedOscillators || tier.modelAndLayersOff || engine::engineLayerModesReadOscillator (call.sources.layers))
        return;
    const auto laneVoices = callVoicePointers (voices, callVoiceIndices, count);
    heldUnisonBanks.beginCall (laneVoices.data(), count, unisonBankCallValues (call.scene));
}

void Engine::advanceHeldUnisonBanks()
{
    if (heldUnisonBanks.holding())
        heldUnisonBanks.advance();
}

void Engine::renderHeldGenerators (const RenderCall& call, const std::array<int, numVoices>& soundingCallIndex,
                                                       std::array<VoiceSourceSample, numVoices>& soundingSources, int soundingCount)
{
    if (! heldGeneratorLanes.holding())
        return;
    std::array<engine::EngineLayerParts*, numVoices> parts;
    for (int k = 0; k < soundingCount; ++k)
        parts[(size_t) k] = &soundingSources[(size_t) k].layerParts;
    heldGeneratorLanes.render (soundingCallIndex.data(), parts.data(), soundingCount, call.sources.layers);
}

void Engine::holdOutputLanes (const RenderCall& call, const int* callVoiceIndices, int count)
{
    const auto laneVoices = callVoicePointers (voices, callVoiceIndices, count);

    engine::VoiceOutputCallValues values;
    values.wobbleAmount = call.wobbleAmount;
    values.fadeInStep = call.fadeInStep;
    values.panCoefficient = call.panCoefficient;
    values.sideCoefficient = call.sideCoefficient;
    values.sideDepthBase = call.sideDepthBase;
    values.slowDriftPan = call.slowDriftPan;
    values.panWobbleDepth = 0.18f * call.scene.shapedDrift;
    values.widthOffset = noVoiceOffsets.width;
    values.shapedWidth = call.scene.shapedWidth;
    values.shapedMotion = call.scene.shapedMotion;
    values.breathes = call.scene.breathe;
    values.mono = call.tier.mode == RenderTier::ultraSaver;
    heldOutputLanes.beginCall (laneVoices.data(), count, values);
}

void Engine::finishAndMixVoices (const RenderCall& call, const SampleModulation& modulation,
                                                     const std::array<SynthVoice*, numVoices>& soundingVoices,
                                                     const std::array<VoiceSourceSample, numVoices>& soundingSources, const int* finishing,
                                                     int count, const int* soundingCallIndex, const float* textures, float& left, float& right)
{
    if (heldOutputLanes.holding())
    {
        std::uint32_t finishingLanes = 0;
        for (int j = 0; j < count; ++j)
            finishingLanes |= 1u << soundingCallIndex[finishing[j]];
        const bool controlHeld = heldVoiceControl.holding();
        heldOutputLanes.render (finishingLanes, textures,
                                { breatheTremoloPhase, 0.61 * driftPhase, modulation.motion, sideBySideTextures.texturePhases(),
                                  controlHeld ? heldVoiceControl.levels() : nullptr },
                                left, right);
        // Each voice's age after its output: neither reads the other. A voice whose envelopes the
        // control lanes know to be running only ages, without a look at its envelopes.
        const std::uint32_t running = controlHeld ? heldVoiceControl.envelopesActive() : 0;
        for (int j = 0; j < count; ++j)
        {
            const auto k = (size_t) finishing[j];
            if (((running >> soundingCallIndex[k]) & 1u) != 0)
                ageVoice (*soundingVoices[k], call);
            else
                finishVoiceAge (*soundingVoices[k], call);
        }
        return;
    }

    alignas (16) float mixOuts[numVoices], mixPans[numVoices], mixSides[numVoices];
    finishVoiceSamples (call, modulation, soundingVoices, soundingSources, finishing, count, soundingCallIndex, textures, mixOuts, mixPans,
                        mixSides);
    for (int j = count; j < ((count + 3) & ~3); ++j)
        mixOuts[j] = mixPans[j] = mixSides[j] = 0.0f;
    mixVoiceOutputs (mixOuts, mixPans, mixSides, count, call.tier.mode == RenderTier::ultraSaver, left, right);
}

void Engine::holdVoiceControl (const RenderCall& call, const int* callVoiceIndices, int count)
{
    // Voice routes read the followers and envelopes but write none of what the lanes keep, so
    // the lanes hold with or without them.
    heldLayerWeights.beginCall (0);
    const auto laneVoices = callVoicePointers (voices, callVoiceIndices, count);
    heldVoiceControl.beginCall (laneVoices.data(), count, engine::controlCallValues (call));
    if (heldVoiceControl.holding() && ! call.tier.modelAndLayersOff)
        heldLayerWeights.beginCall (count);
}

void Engine::holdVoiceRoutes (const RenderCall& call, const int* callVoiceIndices, int count)
{
    // The routes read the voices' envelopes and followers from the held control's rows.
    if (call.voiceRoutes.empty() || ! heldVoiceControl.holding())
        return;
    const auto laneVoices = callVoicePointers (voices, callVoiceIndices, count);
    std::array<VoiceRoutingScratch*, numVoices> rooms {};
    for (int c = 0; c < count; ++c)
        rooms[(size_t) c] = &voiceRouting[(size_t) callVoiceIndices[c]];
    heldVoiceRoutes.beginCall (call.voiceRoutes, laneVoices.data(), rooms.data(), count, call.scene);
}

void Engine::routeHeldVoices (const RenderCall& call, const SampleModulation& modulation, std::uint32_t soundingLanes)
{
    if (! heldVoiceRoutes.holding() || soundingLanes == 0)
        return;
    const engine::VoiceRouteRows rows { heldVoiceControl.ampEnvelopes(), heldVoiceControl.filterEnvelopes(),
                                        heldVoiceControl.smoothedThirdEnvelopes(), heldVoiceControl.brightnessFollowers(),
                                        heldVoiceControl.filterFollowers() };
    heldVoiceRoutes.evaluate (soundingLanes, rows, modulation, call.scene, settings.sparkleAmount);
}

void Engine::holdFilterLanes (const int* callVoiceIndices, int count)
{
    const auto laneVoices = callVoicePointers (voices, callVoiceIndices, count);
    heldFilterLanes.beginCall (laneVoices.data(), count);
}

void Engine::renderVoiceSources (SynthVoice& voice, VoiceCallCache& cache, const RenderCall& call,
                                                     const SampleModulation& modulation, VoiceRoutingScratch& routing, int sampleIndex,
                                                     const engine::VoiceControlSample& control, VoiceSourceSample& sources)
{
    voiceSourcesOf<false> (voice, cache, call, modulation, routing, sampleIndex, cache.callLane, control, sources);
}

// HeldCall: the call is a heldSourcesCall, whose tests every voice would otherwise repeat in
// every sample, and Live says whether its modulation is on; each test they settle comes out the
// same as the general form's.
template <bool HeldCall, bool Live>
[[gnu::always_inline]] inline void Engine::voiceSourcesOf (SynthVoice& voice, VoiceCallCache& cache, const RenderCall& call,
                                                                              const SampleModulation& modulation, VoiceRoutingScratch& routing,
                                                                              int sampleIndex, int callLane, const engine::VoiceControlSample& control,
                                                                              VoiceSourceSample& sources)
{
    const auto& tier = call.tier;
    // Without modulation a call has no voice routes (buildRenderRouteLists runs only with it on).
    const bool withoutModulation = HeldCall ? ! Live : call.modulationOff;
    const bool voiceRoutes = (! HeldCall || Live) && ! call.voiceRoutes.empty();
    const bool reducedOscillators = ! HeldCall && tier.reducedOscillators;
    const bool modelAndLayersOff = ! HeldCall && tier.modelAndLayersOff;

    // Glide. A pitch that is not a number compares unequal too, and keeps the voice retrying.
    if (voice.currentPitch != voice.targetPitch)
    {
        const float glide = voice.glideTime;
        const float limitedGlide = std::min (glide, 0.4f);
        const float coefficient = (glide < 0.0f || limitedGlide <= 1e-4f)
                                      ? 1.0f
                                      : juce::jlimit (5e-4f, 1.0f, static_cast<float> (1.0 / (limitedGlide * call.rate)));
        voice.currentPitch += (voice.targetPitch - voice.currentPitch) * coefficient;
        updateUnisonIncrements (voice);
        cache.unisonRatios.stepsCurrent = false;
        if (heldUnisonBanks.holding())
            heldUnisonBanks.takeSteps (callLane, voice);
    }

    if (withoutModulation)
    {
        voice.walk1 = 0.0f;
        voice.walk2 = 0.0f;
        voice.slowDrift = 0.0f;
    }

    if ((! HeldCall || Live) && call.slowDriftWalk)
    {
        if (std::abs (voice.slowDriftTarget - voice.slowDrift) < 0.015f)
            voice.slowDriftTarget = engine::nextBipolar (voice.randomState);
        voice.slowDrift += call.slowDriftWalkRate * (voice.slowDriftTarget - voice.slowDrift);
    }

    // The followers and envelopes have stepped (stepVoiceControl, or the call's held lanes).
    const float amp = control.amp, filter = control.filter, thirdSmoothed = control.thirdSmoothed;

    if (! withoutModulation)
    {
        if (std::abs (voice.walk1Target - voice.walk1) < 0.02f)
            voice.walk1Target = engine::nextBipolar (voice.randomState);
        if (std::abs (voice.walk2Target - voice.walk2) < 0.02f)
            voice.walk2Target = engine::nextBipolar (voice.randomState);
        voice.walk1 += (voice.walk1Target - voice.walk1) * call.walkRate;
        voice.walk2 += (voice.walk2Target - voice.walk2) * call.walkRate;
    }

    // Without voice routes every offset is 0 and the voice scene is the call's scene.
    const VoiceModOffsets* offsets = &noVoiceOffsets;
    const MacroScene* voiceScene = &call.scene;
    const ModelOffsets* modelOffsets = &noModelOffsets;
    if (voiceRoutes)
    {
        // Held, the sample's routes of every sounding voice are in already (routeHeldVoices).
        if (! HeldCall && ! heldVoiceRoutes.holding())
            routeVoiceAlone (voice, call, modulation, amp, filter, thirdSmoothed, routing);
        offsets = &routing.offsets;
        voiceScene = &routing.scene;
        modelOffsets = &routing.modelOffsets;
    }

    const bool controlStep = (sampleIndex & tier.controlMask) == 0 && ! reducedOscillators;
    // Held banks took the voice's steps when they were last written, so only new steps go to them.
    if (controlStep && runControlStep (voice, cache, call, modulation, *offsets, *voiceScene, filter, thirdSmoothed)
        && heldUnisonBanks.holding())
        heldUnisonBanks.takeSteps (callLane, voice);

    const auto& callSources = call.sources;
    const engine::EngineLayerModulation layerModulation { modulation.lfo1,
                                                          modulation.lfo2,
                                                          modulation.lfo3,
                                                          modulation.randomScaled[0],
                                                          modulation.randomScaled[1],
                                                          modulation.randomScaled[2],
                                                          thirdSmoothed };
    engine::EngineLayerWeightLanes layerWeights { _mm_setzero_ps() };
    // Held, the control sample's third envelope is the lane's in the held control's row.
    if (HeldCall || heldLayerWeights.holding())
        layerWeights = heldLayerWeights.lane (callLane, sampleIndex, callSources.layers, layerModulation,
                                              heldVoiceControl.smoothedThirdEnvelopes());
    else if (! modelAndLayersOff)
        layerWeights = engine::cachedEngineLayerWeightLanes (callSources.layers, layerModulation, cache.layerWeights);

    float oscillator = 0.0f;
    if (reducedOscillators)
    {
        voice.sinePhase += call.reducedSineStep * voice.currentPitch;
        engine::wrapPhase (voice.sinePhase);
        oscillator = 0.42f * static_cast<float> (engine::quickSin (voice.sinePhase));
    }
    else if (! heldUnisonBanks.holding())
    {
        // Banks that no one hears still move on, so they are in step when a layer turns to them.
        // Held in lanes, they go unheard all call long and move on after the sample's sources.
        const bool heard = modelAndLayersOff || engine::engineLayersReadOscillator (callSources.layers, layerWeights);
        oscillator = renderOscillatorSource (voice, call.scene, heard);
    }

    // Without the layers the oscillator stands in the first layer's place; with them, sumVoiceLayers
    // completes the layers' sum from their parts once every voice's sources are done.
    if (modelAndLayersOff)
        sources.layerSum = oscillator + 0.0f + 0.0f;
    else
    {
        // Field by field: the parts are in registers here, and a copy of the whole record would go
        // through the stack, whose wide reloads of narrow stores stall.
        // Held generator lanes take the modal and utility generators once every voice's sources are done.
        const auto parts = heldGeneratorLanes.holding()
                               ? heldGeneratorLanes.voiceParts (callLane, voice, oscillator, callSources.layers, layerWeights,
                                                                layerModulation)
                               : engine::renderEngineLayerParts (voice, oscillator, callSources.layers, layerWeights, layerModulation,
                                                                 cache.generatorSines);
        auto& layerParts = sources.layerParts;
        layerParts.oscillator = parts.oscillator;
        layerParts.modal = parts.modal;
        layerParts.utility = parts.utility;
        layerParts.sub = parts.sub;
        layerParts.weights[0] = parts.weights[0];
        layerParts.weights[1] = parts.weights[1];
        layerParts.weights[2] = parts.weights[2];
        layerParts.table = parts.table;
        layerParts.modalRuns = parts.modalRuns;
        layerParts.utilityRuns = parts.utilityRuns;
    }

    // The model itself runs after every voice's sources (renderStringModels), which completes the sum.
    sources.modelRuns = false;
    if (! modelAndLayersOff)
    {
        const bool quietTail = tier.modelTailSkip && voice.released && amp < tier.tailSkipEnvelope
                               && voice.level < tier.tailSkipLevel;
        sources.modelRuns = ! quietTail;
    }
    sources.modelThirdEnvelope = thirdSmoothed;
    sources.modelOffsets = modelOffsets;
    // drawVoiceNoise fills in the noise and breath once every voice's sources are done.
    sources.ampEnvelope = amp;
    sources.offsets = offsets;
    sources.voiceScene = voiceScene;
}

void Engine::drawVoiceNoise (const RenderCall& call, const std::array<int, numVoices>& soundingCallIndex, float* callNoiseLowpass,
                                                 std::array<VoiceSourceSample, numVoices>& soundingSources, int soundingCount)
{
    // Each voice's noise, then its breath noise: they draw on the one noise generator in that
    // order, voice after voice. Nothing else in a voice's sources touches the generator, so
    // drawing after all of them gives the same values.
    // The reduced tier has no voice noise, which is what both mixes silent give.
    const auto& noise = call.sources.noise;
    const bool reduced = call.tier.reducedOscillators;
    const bool white = ! reduced && engine::mixAudible (noise.whiteMix), pink = ! reduced && engine::mixAudible (noise.pinkMix);
    const bool breath = noise.breathAmount > 0.0f;
    static constexpr NoiseDraws draws[8] = { drawNoises<false, false, false>, drawNoises<false, false, true>, drawNoises<false, true, false>,
                                             drawNoises<false, true, true>,   drawNoises<true, false, false>, drawNoises<true, false, true>,
                                             drawNoises<true, true, false>,   drawNoises<true, true, true> };
    draws[(white ? 4 : 0) + (pink ? 2 : 0) + (breath ? 1 : 0)] (noise, soundingCallIndex.data(), callNoiseLowpass, soundingSources.data(),
                                                                 soundingCount, whiteNoiseState, pinkNoiseStates);
}

void Engine::sumVoiceLayers (const RenderCall& call, const SampleModulation& modulation,
                                                 const std::array<SynthVoice*, numVoices>& soundingVoices,
                                                 std::array<VoiceSourceSample, numVoices>& soundingSources, int soundingCount)
{
    if (call.tier.modelAndLayersOff)
        return;
    std::array<const engine::EngineLayerParts*, numVoices> parts;
    std::array<float, numVoices> sums;
    for (int k = 0; k < soundingCount; ++k)
        parts[(size_t) k] = &soundingSources[(size_t) k].layerParts;
    engine::EngineLayerModulation layerModulation;
    layerModulation.lfo1 = modulation.lfo1;
    layerModulation.lfo3 = modulation.lfo3;
    engine::sumEngineLayers (soundingVoices.data(), parts.data(), sums.data(), soundingCount, call.sources.layers, layerModulation);
    for (int k = 0; k < soundingCount; ++k)
        soundingSources[(size_t) k].layerSum = sums[(size_t) k];
}

void Engine::filterVoiceSums (const RenderCall& call, const SampleModulation& modulation,
                                                  const std::array<SynthVoice*, numVoices>& soundingVoices,
                                                  std::array<VoiceSourceSample, numVoices>& soundingSources,
                                                  const std::array<int, numVoices>& soundingCallIndex, int soundingCount)
{
    static_assert (engine::maxFilterLanes == engine::maxOutputLanes && numVoices <= engine::maxFilterLanes);
    if (heldFilterLanes.holding())
    {
        // The filter and output lanes both take the call's voices in call order, so lane c is the
        // call's voice c in each and the sums need no mapping between them.
        const bool toOutputs = heldOutputLanes.holding();
        alignas (64) float ownSums[engine::maxFilterLanes];
        float* const laneSums = toOutputs ? heldOutputLanes.sums() : ownSums;
        std::uint32_t sounding = 0;
        for (int k = 0; k < soundingCount; ++k)
        {
            const auto c = soundingCallIndex[(size_t) k];
            laneSums[c] = soundingSources[(size_t) k].sum;
            sounding |= 1u << c;
        }
        heldFilterLanes.renderLanes (sounding, laneSums, call.sources.filters, modulation.lfo3);
        if (! toOutputs)
            for (int k = 0; k < soundingCount; ++k)
                soundingSources[(size_t) k].sum = laneSums[soundingCallIndex[(size_t) k]];
        return;
    }

    std::array<float, numVoices> sums;
    for (int k = 0; k < soundingCount; ++k)
        sums[(size_t) k] = soundingSources[(size_t) k].sum;
    engine::renderDriveAndFilters (soundingVoices.data(), sums.data(), soundingCount, call.sources.filters, modulation.lfo3);

    for (int k = 0; k < soundingCount; ++k)
        soundingSources[(size_t) k].sum = sums[(size_t) k];
}

// The rest of a voice's chain with its three sines of the sample already taken (each only where
// the chain reads it): the one-voice form and the side-by-side form share every other step.
void Engine::finishVoiceSampleWith (SynthVoice& voice, const RenderCall& call, const SampleModulation& modulation,
                                                        const VoiceSourceSample& sources, float texture, const VoiceFinishSines& sines,
                                                        float& mixOut, float& mixPan, float& mixSide)
{
    const auto& tier = call.tier;
    const VoiceModOffsets* offsets = sources.offsets;
    const MacroScene* voiceScene = sources.voiceScene;

    const float voiceSample = sources.sum;

    float wobble = 1.0f;
    if (tier.reducedOscillators)
        voice.textureSmoothed *= 0.96f;
    else
        wobble = 1.0f + sines.wobble * call.wobbleAmount;

    // The first 3.5 ms of a note ramp in.
    voice.fadeIn = clamp01 (voice.fadeIn + call.fadeInStep);

    float y = voice.level * (tier.reducedOscillators ? 0.92f * voiceSample : wobble * voiceSample + texture);
    if (call.scene.breathe)
        y *= 0.91f + 0.09f * sines.breathe;

    y *= voice.fadeIn;
    if (std::abs (voice.stealCarry) > 1e-6f)
    {
        y += voice.stealCarry;
        voice.stealCarry *= 0.97f;
    }

    const float out = y - voice.dcInput + 0.995f * voice.dcOutput;
    voice.dcInput = y;
    voice.dcOutput = out;

    // Pan and width.
    const bool mono = tier.mode == RenderTier::ultraSaver;
    const float widthOffset = offsets->width;
    const float width = clamp01 (0.35f * widthOffset + voiceScene->shapedWidth);
    float panTarget = 0.0f;
    if (! mono)
    {
        const float panWobble = 0.18f * call.scene.shapedDrift * sines.pan;
        panTarget = juce::jlimit (-0.86f, 0.86f, (voice.panOffset + voice.voiceSeed) * (0.56f * width + 0.16f) + panWobble
                                                     + call.slowDriftPan * voice.slowDrift);
    }
    voice.panPosition += (panTarget - voice.panPosition) * call.panCoefficient;

    const float sideDepth = 0.28f * width + call.sideDepthBase + 0.1f * voiceScene->shapedMotion + 0.08f * widthOffset;
    const float sideTarget = sideDepth * (0.06f * voiceSample * modulation.motion + 0.95f * texture) * voice.level * voice.fadeIn * 0.62f;
    voice.sideSignal += (sideTarget - voice.sideSignal) * call.sideCoefficient;

    mixOut = out;
    mixPan = voice.panPosition;
    mixSide = voice.sideSignal;

    finishVoiceAge (voice, call);
}

void Engine::finishVoiceSample (SynthVoice& voice, const RenderCall& call, const SampleModulation& modulation,
                                                    const VoiceSourceSample& sources, float texture, float& mixOut, float& mixPan,
                                                    float& mixSide)
{
    VoiceFinishSines sines;
    if (! call.tier.reducedOscillators)
        sines.wobble = engine::fastSin (voice.voiceSeed + voice.texturePhase);
    if (call.scene.breathe)
        sines.breathe = engine::fastSin (breatheTremoloPhase + voice.breathePhase);
    if (call.tier.mode != RenderTier::ultraSaver)
        sines.pan = engine::fastSin (2.3 * voice.voiceSeed + 0.61 * driftPhase);
    finishVoiceSampleWith (voice, call, modulation, sources, texture, sines, mixOut, mixPan, mixSide);
}

void Engine::finishVoiceSamples (const RenderCall& call, const SampleModulation& modulation,
                                                     const std::array<SynthVoice*, numVoices>& soundingVoices,
                                                     const std::array<VoiceSourceSample, numVoices>& soundingSources,
                                                     const int* finishing, int count, const int* soundingCallIndex,
                                                     const float* textures, float* mixOuts, float* mixPans, float* mixSides)
{
    // Four voices at a time: their sines (fastSin4 gives fastSin's bits), then the rest of the
    // chain with the same float operations in the same order as finishVoiceSampleWith, so each
    // voice comes out bit for bit as on its own. Lanes past the last voice repeat it and are never
    // written back. The reduced tier keeps the one-voice steps.
    const bool reduced = call.tier.reducedOscillators, breathes = call.scene.breathe, mono = call.tier.mode == RenderTier::ultraSaver;
    namespace lanes = engine::lanes;
    using lanes::F4;
    const auto sinesOf = [] (bool wanted, const double* phases)
    {
        if (! wanted)
            return lanes::splat (0.0f);
        const auto values = effects::fastSin4 (phases[0], phases[1], phases[2], phases[3]);
        return F4 { _mm_setr_ps (values.a, values.b, values.c, values.d) };
    };

    for (int j = 0; j < count; j += 4)
    {
        const int n = std::min (4, count - j);
        SynthVoice* laneVoices[4];
        const VoiceSourceSample* laneSources[4];
        float laneTextures[4];
        for (int l = 0; l < 4; ++l)
        {
            const auto k = (size_t) finishing[j + std::min (l, n - 1)];
            laneVoices[l] = soundingVoices[k];
            laneSources[l] = &soundingSources[k];
            laneTextures[l] = textures[(size_t) soundingCallIndex[k]];
        }
        double wobblePhase[4], breathePhase[4], panPhase[4];
        for (int l = 0; l < 4; ++l)
        {
            const auto& voice = *laneVoices[l];
            wobblePhase[l] = voice.voiceSeed + voice.texturePhase;
            breathePhase[l] = breatheTremoloPhase + voice.breathePhase;
            panPhase[l] = 2.3 * voice.voiceSeed + 0.61 * driftPhase;
        }
        const F4 wobbleSine = sinesOf (! reduced, wobblePhase), breatheSine = sinesOf (breathes, breathePhase),
                 panSine = sinesOf (! mono, panPhase);

        if (reduced)
        {
            float wobble[4], breathe[4], pan[4];
            lanes::store (wobble, wobbleSine);
            lanes::store (breathe, breatheSine);
            lanes::store (pan, panSine);
            for (int l = 0; l < n; ++l)
                finishVoiceSampleWith (*laneVoices[l], call, modulation, *laneSources[l], laneTextures[l], { wobble[l], breathe[l], pan[l] },
                                       mixOuts[j + l], mixPans[j + l], mixSides[j + l]);
            continue;
        }

        const auto gather = [&laneVoices] (float SynthVoice::*field)
        {
            return F4 { _mm_setr_ps (laneVoices[0]->*field, laneVoices[1]->*field, laneVoices[2]->*field, laneVoices[3]->*field) };
        };
        const auto gatherFrom = [] (auto read) { return F4 { _mm_setr_ps (read (0), read (1), read (2), read (3)) }; };

        const F4 voiceSample = gatherFrom ([&laneSources] (int l) { return laneSources[l]->sum; });
        const F4 texture = lanes::load (laneTextures);
        const F4 level = gather (&SynthVoice::level);

        const F4 wobble = 1.0f + wobbleSine * call.wobbleAmount;
        const F4 fadeIn = lanes::clamp01 (gather (&SynthVoice::fadeIn) + call.fadeInStep);

        F4 y = level * (wobble * voiceSample + texture);
        if (breathes)
            y = y * (0.91f + 0.09f * breatheSine);
        y = y * fadeIn;

        F4 stealCarry = gather (&SynthVoice::stealCarry);
        const auto carries = lanes::abs (stealCarry) > 1e-6f;
        y = lanes::select (carries, y + stealCarry, y);
        stealCarry = lanes::select (carries, stealCarry * 0.97f, stealCarry);

        const F4 out = y - gather (&SynthVoice::dcInput) + 0.995f * gather (&SynthVoice::dcOutput);

        const F4 widthOffset = gatherFrom ([&laneSources] (int l) { return laneSources[l]->offsets->width; });
        const F4 width = lanes::clamp01 (0.35f * widthOffset + gatherFrom ([&laneSources] (int l) { return laneSources[l]->voiceScene->shapedWidth; }));
        F4 panTarget = lanes::splat (0.0f);
        if (! mono)
        {
            const F4 panWobble = (0.18f * call.scene.shapedDrift) * panSine;
            const F4 spread = (gather (&SynthVoice::panOffset) + gather (&SynthVoice::voiceSeed)) * (0.56f * width + 0.16f);
            panTarget = lanes::clamp (spread + panWobble + call.slowDriftPan * gather (&SynthVoice::slowDrift), -0.86f, 0.86f);
        }
        F4 panPosition = gather (&SynthVoice::panPosition);
        panPosition = panPosition + (panTarget - panPosition) * call.panCoefficient;

        const F4 sideDepth = 0.28f * width + call.sideDepthBase
                             + 0.1f * gatherFrom ([&laneSources] (int l) { return laneSources[l]->voiceScene->shapedMotion; })
                             + 0.08f * widthOffset;
        const F4 sideSource = 0.06f * voiceSample * modulation.motion + 0.95f * texture;
        const F4 sideTarget = sideDepth * sideSource * level * fadeIn * 0.62f;
        F4 sideSignal = gather (&SynthVoice::sideSignal);
        sideSignal = sideSignal + (sideTarget - sideSignal) * call.sideCoefficient;

        float fadeIns[4], carried[4], ys[4], outs[4], pans[4], sides[4];
        lanes::store (fadeIns, fadeIn);
        lanes::store (carried, stealCarry);
        lanes::store (ys, y);
        lanes::store (outs, out);
        lanes::store (pans, panPosition);
        lanes::store (sides, sideSignal);
        for (int l = 0; l < n; ++l)
        {
            auto& voice = *laneVoices[l];
            voice.fadeIn = fadeIns[l];
            voice.stealCarry = carried[l];
            voice.dcInput = ys[l];
            voice.dcOutput = outs[l];
            voice.panPosition = pans[l];
            voice.sideSignal = sides[l];
            mixOuts[j + l] = outs[l];
            mixPans[j + l] = pans[l];
            mixSides[j + l] = sides[l];
            finishVoiceAge (voice, call);
        }
    }
}
